/*
 * Keeps the device table in step with the PipeWire registry and carries the graph's clock settings
 * to the devices. The node watch calls in with the loop locked; nodes become devices that stay
 * known after removal, so a returning node finds its old object. The clock has its own mutex,
 * because rate setters read it from their own threads while they wait for the graph.
 */
#include "platform/audio/pipewire/PipeWireAudioSystem.h"

#include "platform/audio/pipewire/PipeWireNodeWatch.h"

#include <chrono>
#include <cstdlib>

namespace platform::audio::pipewire {

namespace {

constexpr const char* kClientName = "Plovik_Controller";
constexpr double kSettleTimeoutSeconds = 3.0;

std::uint32_t parseRate(const std::string& value) {
    // The clock keys hold plain numbers ("96000"); anything else reads as unset.
    char* end = nullptr;
    const unsigned long rate = std::strtoul(value.c_str(), &end, 10);
    // `end` still at the start means that no digit was read, as for an empty value.
    return end && end != value.c_str() && rate <= 0xFFFFFFFFul ? static_cast<std::uint32_t>(rate) : 0;
}

}  // namespace

std::shared_ptr<PipeWireAudioSystem> PipeWireAudioSystem::create() {
    auto connection = PipeWireConnection::connect(kClientName);
    if (!connection) return nullptr;
    std::shared_ptr<PipeWireAudioSystem> system(new PipeWireAudioSystem(std::move(connection)));
    // Kept out of the constructor: nodeReady() uses weak_from_this(), which is empty until a
    // shared_ptr owns the system.
    system->start();
    return system;
}

PipeWireAudioSystem::PipeWireAudioSystem(std::shared_ptr<PipeWireConnection> connection)
    : connection_(std::move(connection)) {}

// Devices may outlive the system in other hands, so their streams are ended here. The inner scope
// unlocks the loop before the connection is let go.
PipeWireAudioSystem::~PipeWireAudioSystem() {
    {
        LoopLock lock(*connection_);
        for (const auto& device : devices_.known()) device->markGone();
        watch_.reset();
    }
    connection_.reset();
}

void PipeWireAudioSystem::start() {
    LoopLock lock(*connection_);
    PipeWireNodeWatch::Callbacks callbacks;
    // The watch dies with the system, under the loop's lock: the callbacks never see a
    // destroyed system.
    callbacks.nodeReady = [this](const PipeWireNode& node) { nodeReady(node); };
    callbacks.nodeRemoved = [this](std::uint32_t id) { nodeRemoved(id); };
    callbacks.setting = [this](const std::string& key, const std::string& value) { settingChanged(key, value); };
    callbacks.disconnected = [this] { serverGone(); };
    watch_ = std::make_unique<PipeWireNodeWatch>(connection_, std::move(callbacks));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSettleTimeoutSeconds);
    // The wait gives up the loop lock while it sleeps, which lets the watch's callbacks run. Each
    // wait lasts up to a second, so one begun just before the 3 s deadline can stretch the start
    // to nearly 4 s.
    while (!watch_->isSettled() && std::chrono::steady_clock::now() < deadline) {
        pw_thread_loop_timed_wait(connection_->loop(), 1);
    }
    // From now on every node that becomes ready is announced.
    settled_ = true;
}

DeviceList PipeWireAudioSystem::devices() const { return devices_.present(); }

std::shared_ptr<CaptureFanout> PipeWireAudioSystem::captureFor(ObjectId id) { return devices_.captureOfPresent(id); }

std::optional<std::uint32_t> PipeWireAudioSystem::bufferFrameSizeOf(ObjectId id) {
    std::shared_ptr<AudioDevice> device = deviceWithId(id);
    if (!device) return std::nullopt;
    return device->bufferFrameSize(Scope::input);
}

void PipeWireAudioSystem::nodeReady(const PipeWireNode& node) {
    // A node back under a known node.name is the same device again.
    std::shared_ptr<PipeWireAudioDevice> device = devices_.absentNamed(node.nodeName);
    if (!device) {
        // The device's callables hold the system weakly; a strong pointer would close a ring
        // through devices_ and keep both alive. Once the system is gone, rate requests fail and
        // the clock reads as its defaults.
        std::weak_ptr<PipeWireAudioSystem> weak = weak_from_this();
        device = PipeWireAudioDevice::create(
            devices_.nextId(), node, connection_, weak,
            [weak](std::uint32_t rate) {
                auto system = weak.lock();
                return system && system->forceRate(rate);
            },
            [weak] {
                auto system = weak.lock();
                return system ? system->clock() : ClockSettings{};
            });
        devices_.addKnown(device);
    }
    devices_.markPresent(node.globalId, device);
    device->nodeArrived(node);
    // Posted after nodeArrived(), so that a listener finds the device present. Nodes found during
    // start() are not announced.
    if (settled_) postDeviceListChanged({device});
}

void PipeWireAudioSystem::nodeRemoved(std::uint32_t globalId) {
    std::shared_ptr<PipeWireAudioDevice> device = devices_.removePresent(globalId);
    if (!device) return;
    device->nodeRemoved();
    postDeviceListChanged({});
}

void PipeWireAudioSystem::serverGone() {
    // Takes the same path as single removals, so that streams stop and keep their sample time for
    // a server that comes back.
    for (std::uint32_t id : devices_.presentIndices()) nodeRemoved(id);
}

// An empty value means the key is unset: nothing forced, a default rate of 48000 or a quantum of
// 1024. Other keys leave the clock alone and tell no device.
void PipeWireAudioSystem::settingChanged(const std::string& key, const std::string& value) {
    ClockSettings now;
    {
        std::lock_guard lock(clockMutex_);
        if (key == "clock.force-rate") {
            clock_.forcedRate = parseRate(value);
        } else if (key == "clock.rate") {
            clock_.defaultRate = value.empty() ? 48000 : parseRate(value);
        } else if (key == "clock.quantum") {
            clock_.quantum = value.empty() ? 1024 : parseRate(value);
        } else {
            return;
        }
        now = clock_;
    }
    // Runs on a copy with clockMutex_ released. clockChanged() takes requestMutex_, and a waiting
    // setter holds that one while it reads the clock, so keeping both here could deadlock.
    for (const auto& device : devices_.known()) device->clockChanged(now);
}

bool PipeWireAudioSystem::forceRate(std::uint32_t rate) {
    LoopLock lock(*connection_);
    // watch_ is null once the destructor has dropped it; the request then counts as not asked.
    return watch_ && watch_->setSetting("clock.force-rate", "Spa:Int", std::to_string(rate).c_str());
}

ClockSettings PipeWireAudioSystem::clock() const {
    std::lock_guard lock(clockMutex_);
    return clock_;
}

}  // namespace platform::audio::pipewire
