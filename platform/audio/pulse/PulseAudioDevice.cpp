#include "platform/audio/pulse/PulseAudioDevice.h"

#include "platform/foundation/Log.h"

#include <cmath>

namespace platform::audio::pulse {

namespace {

constexpr std::uint32_t kBlockFrames = 512;

QString hex4(std::uint16_t value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

std::shared_ptr<PulseAudioDevice> PulseAudioDevice::create(ObjectId id, const PulseSource& source,
                                                           std::weak_ptr<PulseConnection> connection,
                                                           std::weak_ptr<CaptureSource> captureSource) {
    std::shared_ptr<PulseAudioDevice> device(
        new PulseAudioDevice(id, source, std::move(connection), std::move(captureSource)));
    // The hooks hold the device weakly: engines may outlive it.
    std::weak_ptr<PulseAudioDevice> weak = device;
    device->fanout_ = std::make_shared<CaptureFanout>(
        [weak] {
            if (auto d = weak.lock()) d->startCapture();
        },
        [weak] {
            if (auto d = weak.lock()) d->stopCapture();
        });
    return device;
}

PulseAudioDevice::PulseAudioDevice(ObjectId id, const PulseSource& source, std::weak_ptr<PulseConnection> connection,
                                   std::weak_ptr<CaptureSource> captureSource)
    : id_(id),
      uid_(uidFor(source)),
      modelUid_(modelUidFor(source)),
      name_(QString::fromStdString(source.displayName)),
      isUsb_(source.isUsb),
      sourceName_(source.name),
      connection_(std::move(connection)),
      captureSource_(std::move(captureSource)),
      listeners_(this),
      source_(source) {
    channels_.store(source.channels.channels);
    rate_.store(source.rate);
}

PulseAudioDevice::~PulseAudioDevice() {
    listeners_.stop();
    if (!stream_) return;
    if (auto connection = connection_.lock()) {
        MainloopLock lock(*connection);
        stream_.reset();
    } else {
        (void)stream_.release();  // its connection, and every object of it, is gone already
    }
}

QString PulseAudioDevice::uidFor(const PulseSource& source) {
    const QString name = QString::fromStdString(source.name);
    if (!source.isUsb) return QStringLiteral("Pulse:") + name;
    return QStringLiteral("USB:%1:%2:%3").arg(name, hex4(source.usbVendor), hex4(source.usbProduct));
}

QString PulseAudioDevice::modelUidFor(const PulseSource& source) {
    QString name = QString::fromStdString(source.displayName);
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    return QStringLiteral("%1:%2:%3").arg(name, hex4(source.usbVendor), hex4(source.usbProduct));
}

std::optional<QString> PulseAudioDevice::modelUid() const {
    if (!isUsb_) return std::nullopt;
    return modelUid_;
}

TransportType PulseAudioDevice::transportType() const { return isUsb_ ? TransportType::usb : TransportType::builtIn; }

std::optional<double> PulseAudioDevice::nominalSampleRate() const {
    const double rate = rate_.load();
    if (rate <= 0) return std::nullopt;
    return rate;
}

Status PulseAudioDevice::setNominalSampleRate(double rate) {
    if (!present_.load()) return kErrorUnsupported;
    if (!(rate > 0) || rate != std::floor(rate) || rate > PA_RATE_MAX) return kErrorInvalidArgument;
    {
        std::lock_guard one(rateMutex_);
        if (rate == rate_.load()) return kNoError;  // unchanged: nothing to tell
        auto connection = connection_.lock();
        if (!connection) return kErrorUnsupported;
        MainloopLock lock(*connection);
        rate_.store(rate);
        if (stream_ && stream_->isStarted()) startStreamLocked();
    }
    listeners_.fire({Selector::nominalSampleRate, Scope::global, 0});
    return kNoError;
}

std::optional<std::uint32_t> PulseAudioDevice::bufferFrameSize(Scope) const { return kBlockFrames; }

std::uint32_t PulseAudioDevice::channelCount(Scope scope) const {
    return scope == Scope::input ? channels_.load() : 0;
}

std::optional<float> PulseAudioDevice::volumeScalar(Scope, std::uint32_t) const { return std::nullopt; }

Status PulseAudioDevice::addPropertyListener(const PropertyAddress& address, ListenerProc proc, void* clientData) {
    return listeners_.add(address, proc, clientData);
}

Status PulseAudioDevice::removePropertyListener(const PropertyAddress& address, ListenerProc proc,
                                                void* clientData) {
    return listeners_.remove(address, proc, clientData);
}

std::unique_ptr<InputEngine> PulseAudioDevice::makeInputEngine() {
    return std::make_unique<FanoutInputEngine>(captureSource_);
}

void PulseAudioDevice::sourceArrived(const PulseSource& source) {
    source_ = source;
    channels_.store(source.channels.channels);
    present_.store(true);
    if (wanted_ && !gone_) startStreamLocked();
}

void PulseAudioDevice::sourceRemoved() {
    present_.store(false);
    if (stream_) {
        resumeSampleTime_ = stream_->sampleTime();
        stream_->stop();
    }
}

void PulseAudioDevice::markGone() {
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
    if (stream_ && stream_->isStarted()) resumeSampleTime_ = stream_->sampleTime();
    if (!stream_) stream_ = std::make_unique<PulseCaptureStream>(connection, fanout_);
    std::string error;
    if (!stream_->start(source_, static_cast<std::uint32_t>(rate_.load()), resumeSampleTime_, &error)) {
        log::printLine("Error: cannot start the capture of " + name_.toStdString() + ": " + error);
    }
}

}  // namespace platform::audio::pulse
