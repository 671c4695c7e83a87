#pragma once
// One sound card as an AudioDevice. Identity comes from udev (USB vendor and product),
// abilities from probing its PCMs, the volume from its mixer; metering goes through
// one capture stream that opens when the first engine starts and closes when the last
// one stops.
#include "platform/audio/AudioDevice.h"
#include "platform/audio/CaptureFanout.h"
#include "platform/audio/PropertyListeners.h"
#include "platform/audio/alsa/AlsaCaptureStream.h"
#include "platform/audio/alsa/AlsaMixerVolume.h"
#include "platform/audio/alsa/AlsaPcm.h"
#include "platform/audio/alsa/SoundCardInfo.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace platform::audio::alsa {

// How a card is reached through alsa-lib.
struct CardEndpoints {
    std::string pcmName;    // capture and playback PCM, e.g. "hw:1"
    std::string mixerName;  // mixer device, e.g. "hw:1"; empty: no volume
    std::shared_ptr<const AlsaConfig> config;
    std::uint32_t periodFrames = 512;
};

class AlsaAudioDevice final : public AudioDevice, public std::enable_shared_from_this<AlsaAudioDevice> {
public:
    static std::shared_ptr<AlsaAudioDevice> create(ObjectId id, SoundCardInfo card, CardEndpoints endpoints,
                                                   std::optional<PcmCapabilities> capture,
                                                   std::optional<PcmCapabilities> playback,
                                                   std::weak_ptr<CaptureSource> source);
    ~AlsaAudioDevice() override;

    // "USB:<card id>:VVVV:PPPP" for USB cards, "ALSA:<card id>" otherwise.
    static QString uidFor(const SoundCardInfo& card);
    // "<name>:VVVV:PPPP", the name with any ':' replaced so the text keeps three parts.
    static QString modelUidFor(const SoundCardInfo& card);
    // 48 kHz when the PCM takes it, else 44.1 kHz, else its lowest rate.
    static double initialRateFor(const PcmCapabilities& caps);

    ObjectId id() const override { return id_; }
    QString name() const override;
    std::optional<QString> uid() const override;
    std::optional<QString> modelUid() const override;
    TransportType transportType() const override;
    bool isDefaultOutputDevice() const override { return isDefault_.load(); }

    std::optional<double> nominalSampleRate() const override;
    Status setNominalSampleRate(double rate) override;
    std::optional<std::uint32_t> bufferFrameSize(Scope scope) const override;
    std::uint32_t channelCount(Scope scope) const override;
    std::optional<float> volumeScalar(Scope scope, std::uint32_t element) const override;

    Status addPropertyListener(const PropertyAddress& address, ListenerProc proc, void* clientData) override;
    Status removePropertyListener(const PropertyAddress& address, ListenerProc proc, void* clientData) override;
    std::unique_ptr<InputEngine> makeInputEngine() override;

    // Used by the system.
    const SoundCardInfo& card() const { return card_; }
    std::shared_ptr<CaptureFanout> capture() const { return fanout_; }
    bool isCaptureRunning() const { return stream_ && stream_->isRunning(); }
    void setDefaultOutput(bool isDefault) { isDefault_.store(isDefault); }
    // The card went away: capture and volume watch end; the object stays valid.
    void markGone();
    // Waits until queued listener calls have run (tests).
    void drainListeners() { listeners_.drain(); }

private:
    AlsaAudioDevice(ObjectId id, SoundCardInfo card, CardEndpoints endpoints, std::optional<PcmCapabilities> capture,
                    std::optional<PcmCapabilities> playback, std::weak_ptr<CaptureSource> source);
    void startCapture();
    void stopCapture();
    void openVolume();

    const ObjectId id_;
    const SoundCardInfo card_;
    const CardEndpoints endpoints_;
    const std::optional<PcmCapabilities> captureCaps_;
    const std::optional<PcmCapabilities> playbackCaps_;
    std::weak_ptr<CaptureSource> source_;
    std::atomic<double> rate_{0.0};  // 0: the card has no rate
    std::atomic<bool> isDefault_{false};
    std::atomic<bool> gone_{false};
    std::mutex rateMutex_;           // one rate change at a time
    PropertyListeners listeners_;
    std::shared_ptr<CaptureFanout> fanout_;
    std::unique_ptr<AlsaCaptureStream> stream_;
    mutable std::mutex volumeMutex_;
    std::unique_ptr<AlsaMixerVolume> volume_;
};

}  // namespace platform::audio::alsa
