#include "platform/audio/pulse/PulseAudioSystem.h"

#include <algorithm>

namespace platform::audio::pulse {

namespace {

constexpr const char* kClientName = "Plovik_Controller";

void release(pa_operation* operation) {
    if (operation) pa_operation_unref(operation);
}

}  // namespace

std::shared_ptr<PulseAudioSystem> PulseAudioSystem::create() {
    auto connection = PulseConnection::connect(kClientName);
    if (!connection) return nullptr;
    std::shared_ptr<PulseAudioSystem> system(new PulseAudioSystem(std::move(connection)));
    system->start();
    return system;
}

PulseAudioSystem::PulseAudioSystem(std::shared_ptr<PulseConnection> connection)
    : connection_(std::move(connection)) {}

PulseAudioSystem::~PulseAudioSystem() {
    {
        MainloopLock lock(*connection_);
        // No more events reach this object once the lock is given back.
        pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
        connection_->setLostHandler({});
        std::lock_guard guard(mutex_);
        for (const auto& device : known_) device->markGone();
    }
    connection_.reset();
}

void PulseAudioSystem::start() {
    MainloopLock lock(*connection_);
    pa_context* context = connection_->context();
    // The server went away: every source with it. Reset under the lock in the destructor.
    connection_->setLostHandler([this] { serverGone(); });
    // Subscribe before listing, so a source that arrives in between is not missed; the
    // index check drops the duplicate.
    pa_context_set_subscribe_callback(context, &PulseAudioSystem::onEvent, this);
    release(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr));
    pa_operation* listing = pa_context_get_source_info_list(context, &PulseAudioSystem::onSourceListed, this);
    while (listing && pa_operation_get_state(listing) == PA_OPERATION_RUNNING) {
        pa_threaded_mainloop_wait(connection_->loop());
    }
    release(listing);
    listed_ = true;
}

void PulseAudioSystem::onSourceListed(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* self = static_cast<PulseAudioSystem*>(data);
    if (eol || !info) {
        pa_threaded_mainloop_signal(self->connection_->loop(), 0);
        return;
    }
    self->sourceArrived(*info, false);
}

void PulseAudioSystem::onSourceAdded(pa_context*, const pa_source_info* info, int eol, void* data) {
    if (eol || !info) return;
    static_cast<PulseAudioSystem*>(data)->sourceArrived(*info, true);
}

void PulseAudioSystem::onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                               void* data) {
    auto* self = static_cast<PulseAudioSystem*>(data);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SOURCE) return;
    switch (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) {
    case PA_SUBSCRIPTION_EVENT_NEW:
        release(pa_context_get_source_info_by_index(context, index, &PulseAudioSystem::onSourceAdded, self));
        break;
    case PA_SUBSCRIPTION_EVENT_REMOVE: self->sourceRemoved(index); break;
    default: break;
    }
}

void PulseAudioSystem::sourceArrived(const pa_source_info& info, bool announce) {
    if (info.monitor_of_sink != PA_INVALID_INDEX) return;
    {
        std::lock_guard lock(mutex_);
        if (byIndex_.count(info.index)) return;
    }
    const PulseSource source = PulseSource::from(info);
    // A source back under a known name is the same device again.
    std::shared_ptr<PulseAudioDevice> device = absentDeviceNamed(source.name);
    {
        std::lock_guard lock(mutex_);
        if (!device) {
            device = PulseAudioDevice::create(nextId_++, source, connection_, weak_from_this());
            known_.push_back(device);
        }
        present_.push_back(device);
        byIndex_[source.index] = device;
    }
    device->sourceArrived(source);
    if (announce && listed_) postDeviceListChanged({device});
}

void PulseAudioSystem::sourceRemoved(std::uint32_t index) {
    std::shared_ptr<PulseAudioDevice> device;
    {
        std::lock_guard lock(mutex_);
        auto it = byIndex_.find(index);
        if (it == byIndex_.end()) return;
        device = it->second;
        byIndex_.erase(it);
        present_.erase(std::remove(present_.begin(), present_.end(), device), present_.end());
    }
    device->sourceRemoved();
    postDeviceListChanged({});
}

void PulseAudioSystem::serverGone() {
    std::vector<std::uint32_t> indices;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [index, device] : byIndex_) indices.push_back(index);
    }
    for (std::uint32_t index : indices) sourceRemoved(index);
}

std::shared_ptr<PulseAudioDevice> PulseAudioSystem::absentDeviceNamed(const std::string& name) const {
    if (name.empty()) return nullptr;
    std::lock_guard lock(mutex_);
    for (const auto& known : known_) {
        if (known->sourceName() == name && std::find(present_.begin(), present_.end(), known) == present_.end()) {
            return known;
        }
    }
    return nullptr;
}

DeviceList PulseAudioSystem::devices() const {
    std::lock_guard lock(mutex_);
    DeviceList list;
    for (const auto& device : present_) list.append(device);
    return list;
}

std::shared_ptr<CaptureFanout> PulseAudioSystem::captureFor(ObjectId id) {
    std::lock_guard lock(mutex_);
    for (const auto& device : present_) {
        if (device->id() == id) return device->capture();
    }
    return nullptr;
}

std::optional<std::uint32_t> PulseAudioSystem::bufferFrameSizeOf(ObjectId id) {
    std::shared_ptr<AudioDevice> device = deviceWithId(id);
    if (!device) return std::nullopt;
    return device->bufferFrameSize(Scope::input);
}

}  // namespace platform::audio::pulse
