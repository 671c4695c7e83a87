#pragma once
// The ALSA + udev audio system: every sound card with a PCM is a device, in card
// order at start and in order of arrival after that. A udev monitor on the main
// thread adds and removes cards as they come and go. A USB card whose capture does not
// open (busy, access not granted yet) is listed without inputs and probed again until
// it opens; then a new device object with the inputs replaces it, announced as added.
// The default output is the card behind alsa-lib's "default" playback PCM, or the
// first card that can play when "default" leads to no card (a sound server, or no
// such PCM).
#include "platform/audio/AudioSystem.h"
#include "platform/audio/CaptureFanout.h"
#include "platform/audio/alsa/AlsaAudioDevice.h"
#include "platform/audio/alsa/UdevSoundCards.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::audio::alsa {

class AlsaAudioSystem final : public AudioSystem,
                              public CaptureSource,
                              public std::enable_shared_from_this<AlsaAudioSystem> {
public:
    struct Options {
        // Null: alsa-lib's global configuration.
        std::shared_ptr<const AlsaConfig> config;
        // The PCM and the mixer of a card; by default "hw:<card index>" for both.
        std::function<std::string(const SoundCardInfo&)> pcmNameFor;
        std::function<std::string(const SoundCardInfo&)> mixerNameFor;
        std::uint32_t periodFrames = 512;
        // A card whose PCMs are not ready when it is announced is probed again.
        int probeRetries = 10;
        double probeRetryDelaySeconds = 0.3;
        // A USB card whose capture node exists but cannot be opened (busy, access not
        // granted yet) is probed again at this interval until its capture opens; any
        // card is probed again at a udev "change".
        double captureRetrySeconds = 1.0;
    };

    // Call on the main thread with an event loop (the monitor lives there).
    static std::shared_ptr<AlsaAudioSystem> create();
    static std::shared_ptr<AlsaAudioSystem> create(Options options);
    ~AlsaAudioSystem() override;

    DeviceList devices() const override;
    std::shared_ptr<CaptureFanout> captureFor(ObjectId device) override;
    std::optional<std::uint32_t> bufferFrameSizeOf(ObjectId device) override;

    bool isWatchingHotplug() const { return monitor_ != nullptr; }

private:
    explicit AlsaAudioSystem(Options options);
    void start();
    void handleCardEvent(UdevCardMonitor::Action action, const SoundCardInfo& card);
    // Lists the card when it can play or capture; true when it needs no further probe
    // (listed, and a USB card with its capture). A known card that had no capture and
    // now has one gets a new device object, announced as added.
    bool addCard(const SoundCardInfo& card, bool announce);
    void watchCapture(const SoundCardInfo& card);
    void unwatchCapture(const SoundCardInfo& card);
    void probeCardsWithoutCapture();
    void addCardWhenReady(const SoundCardInfo& card, int attemptsLeft);
    void removeCard(const SoundCardInfo& card);
    void updateDefaultOutput(bool announce);
    std::shared_ptr<AlsaAudioDevice> findBySyspath(const std::string& syspath) const;
    std::string pcmNameFor(const SoundCardInfo& card) const;
    std::string mixerNameFor(const SoundCardInfo& card) const;

    Options options_;
    std::shared_ptr<UdevContext> udev_;
    std::unique_ptr<UdevCardMonitor> monitor_;
    QObject retryContext_;  // drops pending probes with the system
    QTimer captureRetryTimer_;
    std::vector<SoundCardInfo> withoutCapture_;  // USB cards present whose capture did not open; main thread
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<AlsaAudioDevice>> devices_;
    ObjectId nextId_ = 1;
    ObjectId defaultOutputId_ = 0;
};

}  // namespace platform::audio::alsa
