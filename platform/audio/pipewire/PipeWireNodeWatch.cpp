/*
 * Registry globals arrive one at a time, so nodes, Devices and ports are collected in maps keyed
 * by global id, and evaluate() runs again when a piece arrives that could complete a node. A
 * complete node goes to nodeReady once, as describe() merges it from its own properties, its
 * Device's and its ports. Two chained core syncs end the first enumeration and set settled_, which
 * also decides whether an unknown Device is still waited for. The static functions are C callbacks
 * that get the watch, or a Bound, back through their data pointer. The maps have no lock of their
 * own and rely on the loop's.
 */
#include "platform/audio/pipewire/PipeWireNodeWatch.h"

#include "platform/audio/UsbIdentity.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::audio::pipewire {

namespace {

using Props = std::map<std::string, std::string>;

// A null dict leaves the earlier copy in place. Otherwise the copy is replaced whole, so a key
// that is gone from the new dict is gone here too. The text is copied because the dict is only
// lent for the length of the callback.
void copyProps(const spa_dict* dict, Props& into) {
    if (!dict) return;
    into.clear();
    const spa_dict_item* item;
    spa_dict_for_each(item, dict) {
        if (item->key && item->value) into[item->key] = item->value;
    }
}

// A missing key reads the same as an empty value, which lets describe() choose its fallbacks with
// a plain empty() test.
std::string lookup(const Props& props, const char* key) {
    auto it = props.find(key);
    return it == props.end() ? std::string() : it->second;
}

// The result points into the dict, so it must not be kept past the callback that lent the dict.
const char* lookup(const spa_dict* props, const char* key) {
    return props ? spa_dict_lookup(props, key) : nullptr;
}

bool isCaptureClass(const char* mediaClass) {
    return mediaClass && (std::strcmp(mediaClass, "Audio/Source") == 0 ||
                          std::strcmp(mediaClass, "Audio/Source/Virtual") == 0);
}

}  // namespace

// The library holds this object's address as listener data and links its hook into a list, so it
// must not move: the maps own it through a unique_ptr.
struct PipeWireNodeWatch::Bound {
    PipeWireNodeWatch* watch = nullptr;
    std::uint32_t id = 0;
    pw_proxy* proxy = nullptr;
    spa_hook listener{};
    Props props;
    bool infoArrived = false;
    // The count the node itself states; evaluate() compares it with the ports collected so far.
    std::uint32_t outputPorts = 0;
    // Prevents a second nodeReady, and tells onGlobalRemove whether the removal has to be
    // reported.
    bool announced = false;

    ~Bound() {
        // Without a proxy no listener was added, so there is nothing to unhook.
        if (!proxy) return;
        spa_hook_remove(&listener);
        pw_proxy_destroy(proxy);
    }
};

PipeWireNodeWatch::PipeWireNodeWatch(std::shared_ptr<PipeWireConnection> connection, Callbacks callbacks)
    : connection_(std::move(connection)), callbacks_(std::move(callbacks)) {
    // The library keeps a pointer to the event table, so it has to outlive the listener, hence
    // static. Slots left null are skipped.
    static const pw_core_events coreEvents = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.done = &PipeWireNodeWatch::onDone;
        events.error = &PipeWireNodeWatch::onError;
        return events;
    }();
    static const pw_registry_events registryEvents = [] {
        pw_registry_events events{};
        events.version = PW_VERSION_REGISTRY_EVENTS;
        events.global = &PipeWireNodeWatch::onGlobal;
        events.global_remove = &PipeWireNodeWatch::onGlobalRemove;
        return events;
    }();
    pw_core_add_listener(connection_->core(), &coreListener_, &coreEvents, this);
    registry_ = pw_core_get_registry(connection_->core(), PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(registry_, &registryListener_, &registryEvents, this);
    // First round trip: every global present has been announced and bound. Second:
    // the info of the bound objects has arrived.
    whenSynced([this] {
        whenSynced([this] {
            // Set before evaluateAll(), which reads it: nodes that name a Device nobody announced
            // pass from now on. The signal comes last, so a thread it wakes finds the present
            // nodes already reported.
            settled_ = true;
            evaluateAll();
            pw_thread_loop_signal(connection_->loop(), false);
        });
    });
}

PipeWireNodeWatch::~PipeWireNodeWatch() {
    // The bound proxies go first, each unhooked by its Bound, while the registry and the core they
    // came from still exist.
    nodes_.clear();
    devices_.clear();
    if (settings_) {
        spa_hook_remove(&settingsListener_);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(settings_));
    }
    spa_hook_remove(&registryListener_);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    spa_hook_remove(&coreListener_);
}

bool PipeWireNodeWatch::setSetting(const char* key, const char* type, const char* value) {
    if (!settings_) return false;
    pw_metadata_set_property(settings_, 0, key, type, value);
    return true;
}

void PipeWireNodeWatch::whenSynced(std::function<void()> then) {
    // The answer cannot be handled before the entry below is stored, because the caller is on the
    // loop thread or holds its lock.
    const int seq = pw_core_sync(connection_->core(), PW_ID_CORE, 0);
    pendingSyncs_.emplace_back(seq, std::move(then));
}

void PipeWireNodeWatch::onDone(void* data, std::uint32_t id, int seq) {
    auto* self = static_cast<PipeWireNodeWatch*>(data);
    if (id != PW_ID_CORE) return;
    auto it = std::find_if(self->pendingSyncs_.begin(), self->pendingSyncs_.end(),
                           [seq](const auto& pending) { return pending.first == seq; });
    if (it == self->pendingSyncs_.end()) return;
    // Moved out and erased before the call, since the function may call whenSynced() itself, as
    // the constructor's first one does, and that can reallocate the vector.
    std::function<void()> then = std::move(it->second);
    self->pendingSyncs_.erase(it);
    then();
}

void PipeWireNodeWatch::onError(void* data, std::uint32_t id, int, int res, const char*) {
    auto* self = static_cast<PipeWireNodeWatch*>(data);
    // Errors on single objects are ignored. Only a broken pipe on the core means that the
    // connection itself is lost.
    if (id != PW_ID_CORE || res != -EPIPE) return;
    // No further done event will come, so a thread waiting for isSettled() is released here.
    self->settled_ = true;
    pw_thread_loop_signal(self->connection_->loop(), false);
    if (self->callbacks_.disconnected) self->callbacks_.disconnected();
}

void PipeWireNodeWatch::onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                                 const spa_dict* props) {
    auto* self = static_cast<PipeWireNodeWatch*>(data);
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
        if (isCaptureClass(lookup(props, PW_KEY_MEDIA_CLASS))) self->addNode(id);
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Device) == 0) {
        self->addDevice(id);
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
        self->addPort(id, props);
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0) {
        const char* name = lookup(props, PW_KEY_METADATA_NAME);
        if (name && std::strcmp(name, "settings") == 0 && !self->settings_) self->bindSettings(id);
    }
}

void PipeWireNodeWatch::onGlobalRemove(void* data, std::uint32_t id) {
    auto* self = static_cast<PipeWireNodeWatch*>(data);
    if (auto it = self->nodes_.find(id); it != self->nodes_.end()) {
        // Read before the erase destroys the node. A node that never reached nodeReady disappears
        // without a callback.
        const bool announced = it->second->announced;
        self->nodes_.erase(it);
        if (announced && self->callbacks_.nodeRemoved) self->callbacks_.nodeRemoved(id);
        return;
    }
    // A global id names one object at a time, so at most one of these finds anything; erasing an
    // absent id does nothing.
    self->devices_.erase(id);
    self->ports_.erase(id);
    if (self->settings_ && id == self->settingsId_) {
        spa_hook_remove(&self->settingsListener_);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(self->settings_));
        // Cleared so that setSetting() returns false and a later "settings" object can be bound
        // again.
        self->settings_ = nullptr;
    }
}

void PipeWireNodeWatch::addNode(std::uint32_t id) {
    static const pw_node_events events = [] {
        pw_node_events e{};
        e.version = PW_VERSION_NODE_EVENTS;
        e.info = &PipeWireNodeWatch::onNodeInfo;
        return e;
    }();
    // A refused bind leaves no entry. The info event is dispatched by the loop later, after the
    // node has its place in the map.
    if (auto node = bind(id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, &events)) nodes_[id] = std::move(node);
}

void PipeWireNodeWatch::addDevice(std::uint32_t id) {
    static const pw_device_events events = [] {
        pw_device_events e{};
        e.version = PW_VERSION_DEVICE_EVENTS;
        e.info = &PipeWireNodeWatch::onDeviceInfo;
        return e;
    }();
    if (auto device = bind(id, PW_TYPE_INTERFACE_Device, PW_VERSION_DEVICE, &events)) {
        devices_[id] = std::move(device);
    }
}

std::unique_ptr<PipeWireNodeWatch::Bound> PipeWireNodeWatch::bind(std::uint32_t id, const char* type,
                                                                  std::uint32_t version, const void* events) {
    auto bound = std::make_unique<Bound>();
    bound->watch = this;
    bound->id = id;
    bound->proxy = static_cast<pw_proxy*>(pw_registry_bind(registry_, id, type, version, 0));
    if (!bound->proxy) return nullptr;
    pw_proxy_add_object_listener(bound->proxy, &bound->listener, events, bound.get());
    return bound;
}

void PipeWireNodeWatch::addPort(std::uint32_t id, const spa_dict* props) {
    const char* direction = lookup(props, PW_KEY_PORT_DIRECTION);
    const char* node = lookup(props, PW_KEY_NODE_ID);
    const char* index = lookup(props, PW_KEY_PORT_ID);
    const char* monitor = lookup(props, PW_KEY_PORT_MONITOR);
    // Ports are not bound, as their registry properties already hold all that is needed. Inputs
    // and monitor ports are left out, and so is a port without a node id or an index.
    if (!direction || std::strcmp(direction, "out") != 0 || !node || !index) return;
    if (monitor && std::strcmp(monitor, "true") == 0) return;
    const char* channel = lookup(props, PW_KEY_AUDIO_CHANNEL);
    Port port{static_cast<std::uint32_t>(std::strtoul(node, nullptr, 10)),
              static_cast<std::uint32_t>(std::strtoul(index, nullptr, 10)), channel ? channel : ""};
    // Kept even if its node is not known yet: evaluate() counts from this map once the node's info
    // arrives.
    ports_[id] = port;
    if (auto it = nodes_.find(port.node); it != nodes_.end()) evaluate(*it->second);
}

void PipeWireNodeWatch::bindSettings(std::uint32_t id) {
    static const pw_metadata_events events = [] {
        pw_metadata_events e{};
        e.version = PW_VERSION_METADATA_EVENTS;
        e.property = &PipeWireNodeWatch::onMetadataProperty;
        return e;
    }();
    settings_ = static_cast<pw_metadata*>(
        pw_registry_bind(registry_, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
    if (!settings_) return;
    settingsId_ = id;
    pw_metadata_add_listener(settings_, &settingsListener_, &events, this);
}

void PipeWireNodeWatch::onNodeInfo(void* data, const pw_node_info* info) {
    auto* node = static_cast<Bound*>(data);
    // Info events repeat for other changes too, so the properties are copied only when the mask
    // flags them.
    if (info->change_mask & PW_NODE_CHANGE_MASK_PROPS) copyProps(info->props, node->props);
    node->outputPorts = info->n_output_ports;
    node->infoArrived = true;
    node->watch->evaluate(*node);
}

void PipeWireNodeWatch::onDeviceInfo(void* data, const pw_device_info* info) {
    auto* device = static_cast<Bound*>(data);
    if (info->change_mask & PW_DEVICE_CHANGE_MASK_PROPS) copyProps(info->props, device->props);
    device->infoArrived = true;
    // A Device does not know its nodes, so each is tried; those already announced return at once.
    device->watch->evaluateAll();
}

int PipeWireNodeWatch::onMetadataProperty(void* data, std::uint32_t subject, const char* key, const char*,
                                          const char* value) {
    auto* self = static_cast<PipeWireNodeWatch*>(data);
    if (subject != 0 || !self->callbacks_.setting) return 0;
    if (!key) {
        // Every key was removed.
        for (const char* clock : {"clock.force-rate", "clock.rate", "clock.quantum"}) self->callbacks_.setting(clock, "");
        return 0;
    }
    self->callbacks_.setting(key, value ? value : "");
    return 0;
}

void PipeWireNodeWatch::evaluateAll() {
    for (auto& [id, node] : nodes_) evaluate(*node);
}

// Reports the node if its info, its Device's info and its full set of ports are there, else
// returns and leaves it to a later event. With outputPorts at 2, the first port gives a count of 1
// and returns; the second gives 2 and the node is announced.
void PipeWireNodeWatch::evaluate(Bound& node) {
    if (node.announced || !node.infoArrived || node.outputPorts == 0) return;
    const Bound* device = nullptr;
    const std::string deviceId = lookup(node.props, PW_KEY_DEVICE_ID);
    if (!deviceId.empty()) {
        auto it = devices_.find(static_cast<std::uint32_t>(std::strtoul(deviceId.c_str(), nullptr, 10)));
        if (it != devices_.end()) {
            // The Device is known but not its properties, which may hold the USB ids; onDeviceInfo
            // tries again.
            if (!it->second->infoArrived) return;
            device = it->second.get();
        } else if (!settled_) {
            return;  // its Device may still be announced
        }
    }
    std::uint32_t ports = 0;
    for (const auto& [id, port] : ports_) ports += port.node == node.id ? 1 : 0;
    if (ports != node.outputPorts) return;
    // Set before the callback, so an evaluation started from inside it cannot report the node
    // twice.
    node.announced = true;
    if (callbacks_.nodeReady) callbacks_.nodeReady(describe(node, device));
}

PipeWireNode PipeWireNodeWatch::describe(const Bound& node, const Bound* device) const {
    // The node's own value wins; the Device only fills in what is missing or empty.
    auto fromEither = [&](const char* key) {
        std::string value = lookup(node.props, key);
        if (value.empty() && device) value = lookup(device->props, key);
        return value;
    };
    PipeWireNode out;
    out.globalId = node.id;
    out.serial = lookup(node.props, PW_KEY_OBJECT_SERIAL);
    out.nodeName = lookup(node.props, PW_KEY_NODE_NAME);
    const std::string bus = fromEither(PW_KEY_DEVICE_BUS);
    // "0x1fc9" as the ALSA monitor writes it, or a plain number: strtoul's base 0.
    const UsbIds ids = usbIdsFrom(fromEither(PW_KEY_DEVICE_VENDOR_ID), fromEither(PW_KEY_DEVICE_PRODUCT_ID), bus, 0);
    out.isUsb = ids.isUsb;
    out.usbVendor = ids.vendor;
    out.usbProduct = ids.product;
    out.displayName = fromEither(PW_KEY_DEVICE_PRODUCT_NAME);
    if (out.displayName.empty()) out.displayName = lookup(node.props, PW_KEY_NODE_DESCRIPTION);
    if (out.displayName.empty() && device) out.displayName = lookup(device->props, PW_KEY_DEVICE_DESCRIPTION);
    if (out.displayName.empty()) out.displayName = out.nodeName;

    std::vector<const Port*> ports;
    for (const auto& [id, port] : ports_) {
        if (port.node == node.id) ports.push_back(&port);
    }
    // The map is ordered by global id, which need not be port order: ids 60 and 61 with indexes 1
    // and 0 come out as 61, 60. A port without a channel name still adds an empty string, so
    // positions keep matching the ports.
    std::sort(ports.begin(), ports.end(), [](const Port* a, const Port* b) { return a->index < b->index; });
    for (const Port* port : ports) out.channels.push_back(port->channel);
    return out;
}

}  // namespace platform::audio::pipewire
