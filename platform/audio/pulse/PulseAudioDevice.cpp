/*
 * Ties a record stream to two conditions that change independently: wanted_, set while capture is
 * asked for, and present_, set while the source exists. Whichever becomes true last starts the
 * stream through startStreamLocked(), and losing either stops it. The sample time is carried over
 * restarts within one capture, so it goes on counting through a rate change or a re-plug. Stream
 * state is touched under the mainloop's lock, which the public calls take themselves and the
 * system's calls expect to be held.
 */
#include "platform/audio/pulse/PulseAudioDevice.h"

#include "platform/audio/UsbIdentity.h"
#include "platform/foundation/Log.h"

#include <cmath>

namespace platform::audio::pulse {

namespace {

// Reported for both scopes whatever the rate; the stream's start is not given this value.
constexpr std::uint32_t kBlockFrames = 512;

}  // namespace

std::shared_ptr<PulseAudioDevice> PulseAudioDevice::create(ObjectId id, const PulseSource& source,
                                                           std::weak_ptr<PulseConnection> connection,
                                                           std::weak_ptr<CaptureSource> captureSource) {
    std::shared_ptr<PulseAudioDevice> device(
        new PulseAudioDevice(id, source, std::move(connection), std::move(captureSource)));
    // Needs the finished shared pointer, so it cannot be done in the constructor.
    attachFanout(device);
    return device;
}

PulseAudioDevice::PulseAudioDevice(ObjectId id, const PulseSource& source, std::weak_ptr<PulseConnection> connection,
                                   std::weak_ptr<CaptureSource> captureSource)
    : CaptureOnlyDevice(id,
                        {uidFor(source), modelUidFor(source), QString::fromStdString(source.displayName), source.isUsb,
                         source.name},
                        std::move(captureSource)),
      connection_(std::move(connection)),
      source_(source) {
    channels_.store(source.channels.channels);
    rate_.store(source.rate);
}

PulseAudioDevice::~PulseAudioDevice() {
    listeners_.stop();
    // Nothing to release if capture never started or markGone() already dropped the stream.
    if (!stream_) return;
    // The stream holds the connection, so the lock always succeeds while it exists.
    auto connection = connection_.lock();
    MainloopLock lock(*connection);
    stream_.reset();
}

QString PulseAudioDevice::uidFor(const PulseSource& source) {
    return deviceUidFor(QStringLiteral("Pulse"), QString::fromStdString(source.name), source.isUsb, source.usbVendor,
                        source.usbProduct);
}

QString PulseAudioDevice::modelUidFor(const PulseSource& source) {
    return usbModelUidFor(QString::fromStdString(source.displayName), source.usbVendor, source.usbProduct);
}

Status PulseAudioDevice::setNominalSampleRate(double rate) {
    if (!present_.load()) return kErrorUnsupported;
    // Written as a negation so that NaN fails too. A fraction such as 44100.5 is refused, because
    // the stream takes a whole number.
    if (!(rate > 0) || rate != std::floor(rate) || rate > PA_RATE_MAX) return kErrorInvalidArgument;
    {
        // Taken before the mainloop's lock. Both are released before the listeners are told, so a
        // listener may call back into the device.
        std::lock_guard one(rateMutex_);
        if (rate == rate_.load()) return kNoError;  // unchanged: nothing to tell
        auto connection = connection_.lock();
        if (!connection) return kErrorUnsupported;
        MainloopLock lock(*connection);
        // Stored first, because startStreamLocked() reads it. With no stream running, the new rate
        // simply applies at the next start.
        rate_.store(rate);
        if (stream_ && stream_->isStarted()) startStreamLocked();
    }
    listeners_.fire({Selector::nominalSampleRate, Scope::global, 0});
    return kNoError;
}

std::optional<std::uint32_t> PulseAudioDevice::bufferFrameSize(Scope) const { return kBlockFrames; }

void PulseAudioDevice::sourceArrived(const PulseSource& source) {
    // The returning source may have another index or layout, so the description is replaced; the
    // nominal rate stays as it was set.
    source_ = source;
    channels_.store(source.channels.channels);
    present_.store(true);
    if (wanted_ && !gone_) startStreamLocked();
}

void PulseAudioDevice::sourceRemoved() {
    present_.store(false);
    if (stream_) {
        // Saved so that the stream made when the source returns goes on from here.
        resumeSampleTime_ = stream_->sampleTime();
        stream_->stop();
    }
}

void PulseAudioDevice::markGone() {
    // Nothing clears this flag, so no later call starts a stream again.
    gone_ = true;
    present_.store(false);
    stream_.reset();
}

void PulseAudioDevice::startCapture() {
    auto connection = connection_.lock();
    if (!connection) return;
    MainloopLock lock(*connection);
    if (gone_) return;
    wanted_ = true;
    // A new capture counts from zero; only restarts within it resume.
    resumeSampleTime_ = 0;
    if (present_.load()) startStreamLocked();
}

void PulseAudioDevice::stopCapture() {
    auto connection = connection_.lock();
    if (!connection) return;
    MainloopLock lock(*connection);
    wanted_ = false;
    if (stream_) stream_->stop();
}

void PulseAudioDevice::startStreamLocked() {
    auto connection = connection_.lock();
    if (!connection) return;
    // A running stream is being replaced, so its position is taken over: stopped at 96000, it
    // continues at 96000. For a stopped one the value saved earlier stands.
    if (stream_ && stream_->isStarted()) resumeSampleTime_ = stream_->sampleTime();
    if (!stream_) stream_ = std::make_unique<PulseCaptureStream>(connection, capture());
    std::string error;
    if (!stream_->start(source_, static_cast<std::uint32_t>(rate_.load()), resumeSampleTime_, &error)) {
        log::printLine("Error: cannot start the capture of " + name().toStdString() + ": " + error);
    }
}

}  // namespace platform::audio::pulse
