/*
 * Keeps a table of capture devices in step with a PulseAudio server. start() subscribes to source
 * events and lists the sources already there; both paths end in sourceArrived(), while removal
 * events and a lost connection end in sourceRemoved(). The callbacks run on the connection's loop
 * thread and change the table under the loop's lock, which start() and the destructor take as
 * well.
 */
#include "platform/audio/pulse/PulseAudioSystem.h"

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
    // Owned by a shared_ptr before start() runs, because sourceArrived() hands weak_from_this() to
    // new devices and that is empty without an owner.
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
        for (const auto& device : devices_.known()) device->markGone();
    }
    // Outside the lock: this may be the last reference, and ~PulseConnection() stops the loop,
    // which must not be done with the lock held.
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
    // The wait gives up the lock so the callbacks can run, and any signal on the loop wakes it, so
    // the operation's state is checked again each time.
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
    // A lookup by index also ends with an eol call; if the source has vanished meanwhile, that is
    // the only call and nothing is added.
    if (eol || !info) return;
    static_cast<PulseAudioSystem*>(data)->sourceArrived(*info, true);
}

void PulseAudioSystem::onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                               void* data) {
    auto* self = static_cast<PulseAudioSystem*>(data);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SOURCE) return;
    switch (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) {
    case PA_SUBSCRIPTION_EVENT_NEW:
        // The event carries just an index, so name and format need a query. Releasing gives up our
        // reference; the request still completes.
        release(pa_context_get_source_info_by_index(context, index, &PulseAudioSystem::onSourceAdded, self));
        break;
    case PA_SUBSCRIPTION_EVENT_REMOVE: self->sourceRemoved(index); break;
    default: break;
    }
}

void PulseAudioSystem::sourceArrived(const pa_source_info& info, bool announce) {
    if (info.monitor_of_sink != PA_INVALID_INDEX) return;
    if (devices_.hasIndex(info.index)) return;
    const PulseSource source = PulseSource::from(info);
    // A source back under a known name is the same device again.
    std::shared_ptr<PulseAudioDevice> device = devices_.absentNamed(source.name);
    if (!device) {
        device = PulseAudioDevice::create(devices_.nextId(), source, connection_, weak_from_this());
        devices_.addKnown(device);
    }
    devices_.markPresent(source.index, device);
    device->sourceArrived(source);
    // Nothing is posted until listed_ is set, even for a source that came by event during the
    // listing.
    if (announce && listed_) postDeviceListChanged({device});
}

void PulseAudioSystem::sourceRemoved(std::uint32_t index) {
    std::shared_ptr<PulseAudioDevice> device = devices_.removePresent(index);
    // Monitors and sources already removed have no entry, so their events post nothing.
    if (!device) return;
    device->sourceRemoved();
    postDeviceListChanged({});
}

void PulseAudioSystem::serverGone() {
    for (std::uint32_t index : devices_.presentIndices()) sourceRemoved(index);
}

DeviceList PulseAudioSystem::devices() const { return devices_.present(); }

std::shared_ptr<CaptureFanout> PulseAudioSystem::captureFor(ObjectId id) { return devices_.captureOfPresent(id); }

std::optional<std::uint32_t> PulseAudioSystem::bufferFrameSizeOf(ObjectId id) {
    std::shared_ptr<AudioDevice> device = deviceWithId(id);
    if (!device) return std::nullopt;
    return device->bufferFrameSize(Scope::input);
}

}  // namespace platform::audio::pulse
