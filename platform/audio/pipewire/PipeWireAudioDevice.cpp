/*
 * Runs one capture node's stream while engines want it and the node is there, and turns a rate
 * request into a question to the graph that blocks its caller until the answer shows.
 * startCapture(), stopCapture() and the system's node calls change the stream under the loop lock.
 * clockChanged() and streamRateChanged() bring the graph's answers: with a request open they only
 * wake the setter, otherwise they report the new rate themselves. requestedRate_ under
 * requestMutex_ decides between the two, so one change gives one notification.
 */
#include "platform/audio/pipewire/PipeWireAudioDevice.h"

#include "platform/audio/UsbIdentity.h"
#include "platform/foundation/Log.h"

#include <chrono>
#include <cmath>

namespace platform::audio::pipewire {

namespace {

constexpr double kLowestRate = 8000;
constexpr double kHighestRate = 768000;
// How long a rate change waits for the graph (and a running stream) to take it.
constexpr auto kRateAnswerTimeout = std::chrono::seconds(3);

}  // namespace

std::shared_ptr<PipeWireAudioDevice> PipeWireAudioDevice::create(ObjectId id, const PipeWireNode& node,
                                                                 std::weak_ptr<PipeWireConnection> connection,
                                                                 std::weak_ptr<CaptureSource> source,
                                                                 ForceRate forceRate, ReadClock readClock) {
    std::shared_ptr<PipeWireAudioDevice> device(new PipeWireAudioDevice(
        id, node, std::move(connection), std::move(source), std::move(forceRate), std::move(readClock)));
    // Needs an owning shared_ptr, which does not exist yet while the constructor runs.
    attachFanout(device);
    return device;
}

PipeWireAudioDevice::PipeWireAudioDevice(ObjectId id, const PipeWireNode& node,
                                         std::weak_ptr<PipeWireConnection> connection,
                                         std::weak_ptr<CaptureSource> source, ForceRate forceRate,
                                         ReadClock readClock)
    : CaptureOnlyDevice(
          id, {uidFor(node), modelUidFor(node), QString::fromStdString(node.displayName), node.isUsb, node.nodeName},
          std::move(source)),
      connection_(std::move(connection)),
      forceRate_(std::move(forceRate)),
      readClock_(std::move(readClock)),
      node_(node) {
    channels_.store(static_cast<std::uint32_t>(node.channels.size()));
    // Either callable may be empty; the clock then reads as nothing forced and a default of 48000.
    // A forced rate of 0 means unset, so forced 96000 wins over default 48000, and forced 0 gives
    // 48000.
    const ClockSettings clock = readClock_ ? readClock_() : ClockSettings{};
    rate_.store(clock.forcedRate > 0 ? clock.forcedRate : clock.defaultRate);
}

PipeWireAudioDevice::~PipeWireAudioDevice() {
    listeners_.stop();
    if (!stream_) return;
    // The stream holds the connection, so the lock always succeeds while it exists.
    auto connection = connection_.lock();
    // Declared after `connection`, so the loop is unlocked before that reference goes; resetting
    // the stream may drop the only other one.
    LoopLock lock(*connection);
    stream_.reset();
}

QString PipeWireAudioDevice::uidFor(const PipeWireNode& node) {
    // node.name is unique among the nodes and stays the same across a re-plug (the
    // ALSA monitor builds it from the card's USB path and serial number).
    return deviceUidFor(QStringLiteral("PipeWire"), QString::fromStdString(node.nodeName), node.isUsb, node.usbVendor,
                        node.usbProduct);
}

QString PipeWireAudioDevice::modelUidFor(const PipeWireNode& node) {
    return usbModelUidFor(QString::fromStdString(node.displayName), node.usbVendor, node.usbProduct);
}

// Blocks for up to kRateAnswerTimeout while the loop thread delivers the answers that settle the
// request, so it must not run on that thread or with the loop locked.
Status PipeWireAudioDevice::setNominalSampleRate(double rate) {
    if (!present_.load()) return kErrorUnsupported;
    // The range test is negated so that NaN, which fails both comparisons, is refused too. A
    // fraction such as 44100.5 fails the floor test.
    if (!(rate >= kLowestRate && rate <= kHighestRate) || rate != std::floor(rate)) return kErrorInvalidArgument;
    std::lock_guard one(rateMutex_);
    // Compared with rateMutex_ held: a caller that waited out another change sees the rate which
    // that one left.
    if (rate == rate_.load()) return kNoError;  // unchanged: nothing to tell
    const auto wanted = static_cast<std::uint32_t>(rate);
    {
        // Set before asking, so that an answer arriving at once counts as this request's. It is
        // not lost either: wait_for() tests its condition before it sleeps.
        std::lock_guard lock(requestMutex_);
        requestedRate_ = wanted;
    }
    // Asked without requestMutex_. The system's forceRate() takes the loop lock, and
    // clockChanged() takes requestMutex_ under that lock, so holding it here could deadlock.
    const bool asked = forceRate_ && forceRate_(wanted);
    bool taken = false;
    {
        std::unique_lock lock(requestMutex_);
        if (asked) taken = requestAnswered_.wait_for(lock, kRateAnswerTimeout, [&] { return rateRequestSettled(wanted); });
        requestedRate_ = 0;
    }
    if (!asked) return kErrorUnsupported;
    // After a timeout the setting alone decides: with 96000 asked and forced but the stream still
    // at 48000, the call succeeds after three seconds. Without readClock_ the 0 never matches, as
    // `wanted` is at least 8000.
    if (!taken && (readClock_ ? readClock_().forcedRate : 0) != wanted) {
        log::printLine("Error: the sound server did not take the rate " + std::to_string(wanted));
        return kErrorUnsupported;
    }
    reportRate(rate);
    return kNoError;
}

// Tested by the waiting setter with requestMutex_ held. With 96000 forced, a started stream still
// at 48000, or at 0 before its first format, keeps the setter waiting.
bool PipeWireAudioDevice::rateRequestSettled(std::uint32_t rate) const {
    const ClockSettings clock = readClock_ ? readClock_() : ClockSettings{};
    if (clock.forcedRate != rate) return false;
    // A running stream shows that the graph, and the node with it, follows.
    return !streamStarted_.load() || streamRate_.load() == rate;
}

void PipeWireAudioDevice::reportRate(double rate) {
    // The exchange compares and stores in one step, so two threads reporting the same rate fire
    // one notification. An unset rate of 0 is dropped.
    if (rate <= 0 || rate_.exchange(rate) == rate) return;
    listeners_.fire({Selector::nominalSampleRate, Scope::global, 0});
}

std::optional<std::uint32_t> PipeWireAudioDevice::bufferFrameSize(Scope) const {
    const ClockSettings clock = readClock_ ? readClock_() : ClockSettings{};
    return clock.quantum > 0 ? clock.quantum : 1024;
}

void PipeWireAudioDevice::nodeArrived(const PipeWireNode& node) {
    // start() targets the node by the serial in this copy, so it is renewed before the stream
    // starts again. wanted_ outlasts a removal, which lets capture resume without a new
    // startCapture().
    node_ = node;
    channels_.store(static_cast<std::uint32_t>(node.channels.size()));
    present_.store(true);
    if (wanted_ && !gone_) startStreamLocked();
}

void PipeWireAudioDevice::nodeRemoved() {
    present_.store(false);
    if (stream_) {
        // Kept so that the sample time runs on when the node returns: a stream ended at 480000
        // starts its next block there instead of at 0.
        resumeSampleTime_ = stream_->sampleTime();
        stream_->stop();
    }
    streamStarted_.store(false);
    streamRate_.store(0);
}

void PipeWireAudioDevice::markGone() {
    // Stays set: startCapture() and nodeArrived() start nothing after it, even if engines still
    // hold the device.
    gone_ = true;
    present_.store(false);
    stream_.reset();
    streamStarted_.store(false);
}

void PipeWireAudioDevice::clockChanged(const ClockSettings& clock) {
    {
        std::lock_guard lock(requestMutex_);
        if (requestedRate_ != 0) {
            requestAnswered_.notify_all();
            return;
        }
    }
    // A running stream reports the graph's rate itself when its format changes.
    if (streamStarted_.load() && streamRate_.load() != 0) return;
    reportRate(clock.forcedRate > 0 ? clock.forcedRate : clock.defaultRate);
}

void PipeWireAudioDevice::streamRateChanged(std::uint32_t rate) {
    // Stored before the setter is woken, because its condition reads this value.
    streamRate_.store(rate);
    {
        std::lock_guard lock(requestMutex_);
        if (requestedRate_ != 0) {
            requestAnswered_.notify_all();
            return;
        }
    }
    reportRate(rate);
}

void PipeWireAudioDevice::startCapture() {
    auto connection = connection_.lock();
    if (!connection) return;
    LoopLock lock(*connection);
    if (gone_) return;
    // Noted even while the node is absent; nodeArrived() then starts the stream.
    wanted_ = true;
    resumeSampleTime_ = 0;
    if (present_.load()) startStreamLocked();
}

void PipeWireAudioDevice::stopCapture() {
    auto connection = connection_.lock();
    if (!connection) return;
    LoopLock lock(*connection);
    wanted_ = false;
    if (stream_) stream_->stop();
    streamStarted_.store(false);
    streamRate_.store(0);
}

// The caller holds the loop lock. The stream object is made once and reused by later starts; its
// callback can hold a plain `this` because the device owns the stream and ends it before going.
void PipeWireAudioDevice::startStreamLocked() {
    auto connection = connection_.lock();
    if (!connection) return;
    if (!stream_) {
        stream_ = std::make_unique<PipeWireCaptureStream>(connection, capture(),
                                                          [this](std::uint32_t rate) { streamRateChanged(rate); });
    }
    // Cleared first, so the previous run's rate is not taken for the new stream's.
    streamRate_.store(0);
    std::string error;
    const bool started = stream_->start(node_, resumeSampleTime_, &error);
    streamStarted_.store(started);
    if (!started) log::printLine("Error: cannot start the capture of " + name().toStdString() + ": " + error);
}

}  // namespace platform::audio::pipewire
