/*
 * Presents one sound card as a device with an identity, a rate, channel counts and a volume, and
 * feeds its capture to consumers. create() sets up the fanout, the stream that delivers into it,
 * and the volume watch, in that order. The fanout's hooks lead to startCapture() and
 * stopCapture(), which run the stream at rate_. rateMutex_ keeps starts and rate changes apart,
 * while volumeMutex_ guards the volume_ pointer. After markGone() the object still answers queries
 * about the card, but without a volume or a running stream.
 */
#include "platform/audio/alsa/AlsaAudioDevice.h"

#include "platform/audio/UsbIdentity.h"
#include "platform/foundation/Log.h"

#include <cmath>

namespace platform::audio::alsa {

std::shared_ptr<AlsaAudioDevice> AlsaAudioDevice::create(ObjectId id, SoundCardInfo card, CardEndpoints endpoints,
                                                         std::optional<PcmCapabilities> capture,
                                                         std::optional<PcmCapabilities> playback,
                                                         std::weak_ptr<CaptureSource> source) {
    // The shared_ptr has to exist before the hooks are made, because they capture a weak_ptr to
    // it, which the constructor could not supply.
    std::shared_ptr<AlsaAudioDevice> device(new AlsaAudioDevice(id, std::move(card), std::move(endpoints), capture,
                                                                playback, std::move(source)));
    // The hooks hold the device weakly: engines may outlive it.
    std::weak_ptr<AlsaAudioDevice> weak = device;
    device->fanout_ = std::make_shared<CaptureFanout>(
        [weak] {
            if (auto d = weak.lock()) d->startCapture();
        },
        [weak] {
            if (auto d = weak.lock()) d->stopCapture();
        });
    // A card that can only play keeps a null stream_, so the methods below test the pointer before
    // using it.
    if (device->captureCaps_) {
        AlsaCaptureStream::Settings settings{device->endpoints_.pcmName, device->endpoints_.config,
                                             device->captureCaps_->channels, device->endpoints_.periodFrames};
        device->stream_ = std::make_unique<AlsaCaptureStream>(std::move(settings), device->fanout_);
    }
    device->openVolume();
    return device;
}

AlsaAudioDevice::AlsaAudioDevice(ObjectId id, SoundCardInfo card, CardEndpoints endpoints,
                                 std::optional<PcmCapabilities> capture, std::optional<PcmCapabilities> playback,
                                 std::weak_ptr<CaptureSource> source)
    : id_(id),
      card_(std::move(card)),
      endpoints_(std::move(endpoints)),
      captureCaps_(capture),
      playbackCaps_(playback),
      source_(std::move(source)),
      listeners_(this) {
    // Capture decides the rate when the card has both directions. With neither, rate_ stays 0 and
    // nominalSampleRate() returns nothing.
    if (captureCaps_) {
        rate_.store(initialRateFor(*captureCaps_));
    } else if (playbackCaps_) {
        rate_.store(initialRateFor(*playbackCaps_));
    }
}

AlsaAudioDevice::~AlsaAudioDevice() {
    // Stop the threads that call into this object before its members go; a running
    // listener may still use any of them.
    listeners_.stop();
    // This joins the capture thread. The volume follows while listeners_, which its watch callback
    // uses, still exists as an object even though it is stopped.
    stream_.reset();
    std::lock_guard lock(volumeMutex_);
    volume_.reset();
}

QString AlsaAudioDevice::uidFor(const SoundCardInfo& card) {
    const QString id = QString::fromStdString(card.cardId.empty() ? "card" + std::to_string(card.cardIndex) : card.cardId);
    return deviceUidFor(QStringLiteral("ALSA"), id, card.isUsb, card.usbVendor, card.usbProduct);
}

QString AlsaAudioDevice::modelUidFor(const SoundCardInfo& card) {
    return usbModelUidFor(QString::fromStdString(card.name), card.usbVendor, card.usbProduct);
}

double AlsaAudioDevice::initialRateFor(const PcmCapabilities& caps) {
    if (caps.acceptsRate(48000)) return 48000;
    if (caps.acceptsRate(44100)) return 44100;
    // A PCM that begins at 96000 Hz starts there; 48000 is assumed when no lowest rate is known.
    return caps.minRate > 0 ? caps.minRate : 48000;
}

QString AlsaAudioDevice::name() const { return QString::fromStdString(card_.name); }

std::optional<QString> AlsaAudioDevice::uid() const { return uidFor(card_); }

std::optional<QString> AlsaAudioDevice::modelUid() const {
    if (!card_.isUsb) return std::nullopt;
    return modelUidFor(card_);
}

TransportType AlsaAudioDevice::transportType() const {
    return card_.isUsb ? TransportType::usb : TransportType::builtIn;
}

std::optional<double> AlsaAudioDevice::nominalSampleRate() const {
    const double rate = rate_.load();
    if (rate <= 0) return std::nullopt;
    return rate;
}

Status AlsaAudioDevice::setNominalSampleRate(double rate) {
    // As in the constructor, the capture side speaks for the card and playback is asked only when
    // there is no capture.
    const PcmCapabilities* caps = captureCaps_ ? &*captureCaps_ : (playbackCaps_ ? &*playbackCaps_ : nullptr);
    if (!caps || gone_.load()) return kErrorUnsupported;
    // Writing the test as !(rate > 0) also rejects NaN. A fractional rate such as 44100.5 fails
    // the floor comparison, so the integer casts below lose nothing.
    if (!(rate > 0) || rate != std::floor(rate) || !caps->acceptsRate(rate)) return kErrorInvalidArgument;
    {
        std::lock_guard lock(rateMutex_);
        if (rate == rate_.load()) return kNoError;  // unchanged: nothing to tell
        // A stopped stream only records the new rate in reopen() and cannot tell whether the
        // hardware takes it, so the PCM is asked here. A running stream finds out by reopening.
        if (!isCaptureRunning()) {
            const snd_pcm_stream_t direction = captureCaps_ ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
            const auto exact = pcmAcceptsRate(endpoints_.pcmName, direction, endpoints_.config.get(),
                                              static_cast<unsigned int>(rate));
            if (exact == false) return kErrorInvalidArgument;
        }
        if (stream_) {
            std::string error;
            // On failure the stream itself tries to go back to its old rate, and rate_ is left as
            // it was because the store comes afterwards.
            if (!stream_->reopen(static_cast<std::uint32_t>(rate), &error)) {
                log::printLine("Error: cannot capture at the new rate: " + error);
                return kErrorInvalidArgument;
            }
        }
        rate_.store(rate);
    }
    // Reached only after a real change and once rateMutex_ is released; refusals and an unchanged
    // rate have returned by now.
    listeners_.fire({Selector::nominalSampleRate, Scope::global, 0});
    return kNoError;
}

std::optional<std::uint32_t> AlsaAudioDevice::bufferFrameSize(Scope) const {
    if (!captureCaps_ && !playbackCaps_) return std::nullopt;
    // The hardware may grant another period than the one asked for. If 512 was requested and 480
    // granted, a running stream reports 480 and a stopped one 512.
    if (stream_ && stream_->isRunning()) return stream_->periodFrames();
    return endpoints_.periodFrames;
}

std::uint32_t AlsaAudioDevice::channelCount(Scope scope) const {
    switch (scope) {
    case Scope::input: return captureCaps_ ? captureCaps_->channels : 0;
    case Scope::output: return playbackCaps_ ? playbackCaps_->channels : 0;
    case Scope::global: return 0;
    }
    return 0;
}

std::optional<float> AlsaAudioDevice::volumeScalar(Scope scope, std::uint32_t element) const {
    // Output and global scope both give the card's one main volume, under element 0 only.
    if (scope == Scope::input || element != 0) return std::nullopt;
    std::lock_guard lock(volumeMutex_);
    if (!volume_) return std::nullopt;
    return volume_->scalar();
}

Status AlsaAudioDevice::addPropertyListener(const PropertyAddress& address, ListenerProc proc, void* clientData) {
    return listeners_.add(address, proc, clientData);
}

Status AlsaAudioDevice::removePropertyListener(const PropertyAddress& address, ListenerProc proc,
                                               void* clientData) {
    return listeners_.remove(address, proc, clientData);
}

std::unique_ptr<InputEngine> AlsaAudioDevice::makeInputEngine() {
    return std::make_unique<FanoutInputEngine>(source_);
}

void AlsaAudioDevice::markGone() {
    // Set before the stop, so that a start hook arriving later leaves the stream closed. Rate
    // changes are refused from here on as well.
    gone_.store(true);
    if (stream_) stream_->stop();
    std::lock_guard lock(volumeMutex_);
    volume_.reset();
}

void AlsaAudioDevice::startCapture() {
    if (!stream_ || gone_.load()) return;
    // Without this lock a rate change could fall between reading rate_ and starting, and the
    // stream would run at the old rate.
    std::lock_guard lock(rateMutex_);
    std::string error;
    // The hook has no way to return a failure, so it is only logged. The stream stays closed and a
    // later start tries again.
    if (!stream_->start(static_cast<std::uint32_t>(rate_.load()), &error)) {
        log::printLine("Error: cannot start the capture of " + card_.name + ": " + error);
    }
}

void AlsaAudioDevice::stopCapture() {
    if (stream_) stream_->stop();
}

void AlsaAudioDevice::openVolume() {
    if (endpoints_.mixerName.empty()) return;
    // Called on the mixer's watch thread, which ends before the listeners do; the
    // listeners queue the calls for their own thread.
    auto volume = AlsaMixerVolume::open(endpoints_.mixerName, [this] {
        listeners_.fire({Selector::virtualMainVolume, Scope::output, 0});
    });
    // The mixer is opened before the lock is taken, so volumeScalar() waits only for the pointer
    // to be moved in.
    std::lock_guard lock(volumeMutex_);
    volume_ = std::move(volume);
}

}  // namespace platform::audio::alsa
