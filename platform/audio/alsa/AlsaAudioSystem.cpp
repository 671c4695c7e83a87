/*
 * Keeps a device object for each usable sound card and chooses the default output among them.
 * start() begins the udev watch and then lists the cards already present; later events pass
 * through handleCardEvent() to addCardWhenReady() or removeCard(). Two kinds of retry lead back to
 * addCard(): a limited series after an event, and a repeating timer for the USB cards in
 * withoutCapture_. mutex_ guards the device list, the next id and the default id, and is released
 * before PCMs are probed or notifications posted. withoutCapture_ has no lock and must stay on the
 * main thread.
 */
#include "platform/audio/alsa/AlsaAudioSystem.h"

#include <QTimer>

#include <algorithm>

namespace platform::audio::alsa {

std::shared_ptr<AlsaAudioSystem> AlsaAudioSystem::create() { return create(Options{}); }

std::shared_ptr<AlsaAudioSystem> AlsaAudioSystem::create(Options options) {
    std::shared_ptr<AlsaAudioSystem> system(new AlsaAudioSystem(std::move(options)));
    // Kept out of the constructor because addCard() hands weak_from_this() to the devices, and
    // that is empty until a shared_ptr owns the system.
    system->start();
    return system;
}

AlsaAudioSystem::AlsaAudioSystem(Options options) : options_(std::move(options)) {}

AlsaAudioSystem::~AlsaAudioSystem() {
    // The timer and the monitor go first, so neither can bring in a card while the devices are
    // being shut down.
    captureRetryTimer_.stop();
    monitor_.reset();
    std::lock_guard lock(mutex_);
    // Others may still hold these objects, so their capture and volume watch are ended explicitly
    // rather than left to the destructor.
    for (auto& device : devices_) device->markGone();
}

void AlsaAudioSystem::start() {
    udev_ = UdevContext::create();
    // Without udev the system stays usable but has no devices and watches nothing.
    if (!udev_) return;
    captureRetryTimer_.setInterval(static_cast<int>(options_.captureRetrySeconds * 1000));
    QObject::connect(&captureRetryTimer_, &QTimer::timeout, &retryContext_, [this] { probeCardsWithoutCapture(); });
    // Watch before listing, so a card that arrives in between is not missed; the
    // syspath check drops the duplicate.
    monitor_ = UdevCardMonitor::create(udev_, [this](UdevCardMonitor::Action action, const SoundCardInfo& card) {
        handleCardEvent(action, card);
    });
    // The result is not used: a card that is not ready here gets no series of delayed probes, only
    // the capture timer if it qualifies, or the next udev event.
    for (const SoundCardInfo& card : enumerateSoundCards(*udev_)) addCard(card, false);
    updateDefaultOutput(false);
}

DeviceList AlsaAudioSystem::devices() const {
    std::lock_guard lock(mutex_);
    DeviceList list;
    for (const auto& device : devices_) list.append(device);
    return list;
}

std::shared_ptr<CaptureFanout> AlsaAudioSystem::captureFor(ObjectId id) {
    std::lock_guard lock(mutex_);
    for (const auto& device : devices_) {
        if (device->id() == id) return device->capture();
    }
    return nullptr;
}

std::optional<std::uint32_t> AlsaAudioSystem::bufferFrameSizeOf(ObjectId id) {
    std::shared_ptr<AudioDevice> device = deviceWithId(id);
    if (!device) return std::nullopt;
    return device->bufferFrameSize(Scope::input);
}

std::string AlsaAudioSystem::pcmNameFor(const SoundCardInfo& card) const {
    if (options_.pcmNameFor) return options_.pcmNameFor(card);
    return "hw:" + std::to_string(card.cardIndex);
}

std::string AlsaAudioSystem::mixerNameFor(const SoundCardInfo& card) const {
    if (options_.mixerNameFor) return options_.mixerNameFor(card);
    return "hw:" + std::to_string(card.cardIndex);
}

std::shared_ptr<AlsaAudioDevice> AlsaAudioSystem::findBySyspath(const std::string& syspath) const {
    std::lock_guard lock(mutex_);
    for (const auto& device : devices_) {
        if (device->card().syspath == syspath) return device;
    }
    return nullptr;
}

bool AlsaAudioSystem::addCard(const SoundCardInfo& card, bool announce) {
    const std::shared_ptr<AlsaAudioDevice> known = findBySyspath(card.syspath);
    // Ends the work for a card that already has its inputs, which covers both a duplicate arrival
    // and a "change" event.
    if (known && known->channelCount(Scope::input) > 0) return true;
    const std::string pcm = pcmNameFor(card);
    auto capture = probePcm(pcm, SND_PCM_STREAM_CAPTURE, options_.config.get());
    // A PCM that opens but offers no channels counts as having no such direction.
    if (capture && capture->channels == 0) capture.reset();
    // Only a capture node that exists can open later without a udev event (busy, no
    // access yet); a card without one is probed again when udev reports a change.
    if (card.isUsb && !capture && hasCaptureNode(*udev_, card)) {
        watchCapture(card);
    } else {
        unwatchCapture(card);
    }
    // The existing playback-only object stays listed; false lets addCardWhenReady() go on probing.
    if (known && !capture) return false;  // still without inputs
    auto playback = probePcm(pcm, SND_PCM_STREAM_PLAYBACK, options_.config.get());
    if (playback && playback->channels == 0) playback.reset();
    if (!capture && !playback) return false;  // no audio (yet): MIDI-only, or nodes not ready

    CardEndpoints endpoints{pcm, mixerNameFor(card), options_.config, options_.periodFrames};
    ObjectId id = 0;
    {
        std::lock_guard lock(mutex_);
        // Ids rise from 1 and are not reused, so 0 can stand for "no device" and a replacement
        // never shares an id with its predecessor. The lock is dropped again before the device
        // opens its mixer.
        id = nextId_++;
    }
    auto device = AlsaAudioDevice::create(id, card, std::move(endpoints), capture, playback, weak_from_this());
    {
        std::lock_guard lock(mutex_);
        // Erasing and adding under one lock means devices() sees either the old object or the new
        // one, never both or neither.
        if (known) std::erase(devices_, known);
        devices_.push_back(device);
    }
    if (known) {
        // The capture-less object goes as a removed card does; its binding moves to
        // the new one, which the notification announces.
        known->markGone();
        known->setDefaultOutput(false);
    }
    // Cards found at start are added silently, and start() chooses the default once after them
    // all. A replacement is always announced, since holders of the old object must learn of it.
    if (announce || known) {
        postDeviceListChanged({device});
        updateDefaultOutput(true);
    }
    // A USB card listed with playback alone still returns false, so its capture is probed again;
    // other cards are finished once listed.
    return capture || !card.isUsb;
}

void AlsaAudioSystem::watchCapture(const SoundCardInfo& card) {
    const bool watched = std::any_of(withoutCapture_.begin(), withoutCapture_.end(),
                                     [&](const SoundCardInfo& c) { return c.syspath == card.syspath; });
    // Each timer tick comes back here through addCard() while the capture stays closed, so without
    // this check the list would grow every time.
    if (!watched) withoutCapture_.push_back(card);
    // Starting an active QTimer restarts its interval, which would put off the probe the other
    // cards are waiting for.
    if (!captureRetryTimer_.isActive()) captureRetryTimer_.start();
}

void AlsaAudioSystem::unwatchCapture(const SoundCardInfo& card) {
    std::erase_if(withoutCapture_, [&](const SoundCardInfo& c) { return c.syspath == card.syspath; });
    if (withoutCapture_.empty()) captureRetryTimer_.stop();
}

void AlsaAudioSystem::probeCardsWithoutCapture() {
    const std::vector<SoundCardInfo> cards = withoutCapture_;  // addCard edits the list
    for (const SoundCardInfo& card : cards) addCard(card, true);
}

void AlsaAudioSystem::addCardWhenReady(const SoundCardInfo& card, int attemptsLeft) {
    // With the default 10 retries at 300 ms a card is probed up to 11 times, the last about 3
    // seconds after the event.
    if (addCard(card, true) || attemptsLeft <= 0) return;
    // Udev events arrive on the main thread, so the timer can be set here directly; it
    // dies with retryContext_.
    QTimer::singleShot(static_cast<int>(options_.probeRetryDelaySeconds * 1000), &retryContext_,
                       [this, card, attemptsLeft] { addCardWhenReady(card, attemptsLeft - 1); });
}

void AlsaAudioSystem::removeCard(const SoundCardInfo& card) {
    // Done before the lookup because a watched card may have no device object at all, in which
    // case the function returns early below.
    unwatchCapture(card);
    std::shared_ptr<AlsaAudioDevice> gone;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(devices_.begin(), devices_.end(),
                               [&](const auto& device) { return device->card().syspath == card.syspath; });
        if (it == devices_.end()) return;
        gone = *it;
        devices_.erase(it);
    }
    // Runs after the lock is released: markGone() waits for the capture thread, and devices() or
    // captureFor() would be held up meanwhile.
    gone->markGone();
    gone->setDefaultOutput(false);
    postDeviceListChanged({});
    updateDefaultOutput(true);
}

void AlsaAudioSystem::handleCardEvent(UdevCardMonitor::Action action, const SoundCardInfo& card) {
    switch (action) {
    case UdevCardMonitor::Action::added:
    case UdevCardMonitor::Action::changed: addCardWhenReady(card, options_.probeRetries); break;
    case UdevCardMonitor::Action::removed: removeCard(card); break;
    }
}

void AlsaAudioSystem::updateDefaultOutput(bool announce) {
    // Where "default" leads; -1 for a sound server or no such PCM.
    int defaultCard = -1;
    bool anyPlays = false;
    {
        std::lock_guard lock(mutex_);
        for (const auto& device : devices_) anyPlays = anyPlays || device->channelCount(Scope::output) > 0;
    }
    // Opening "default" is pointless when no listed card can play; the choice then ends as 0.
    if (anyPlays) {
        if (auto caps = probePcm("default", SND_PCM_STREAM_PLAYBACK, options_.config.get())) defaultCard = caps->card;
    }
    ObjectId chosen = 0;
    {
        std::lock_guard lock(mutex_);
        for (const auto& device : devices_) {
            // Suppose cards 1 and 2 can play. If "default" leads to card 2, that one is chosen; if
            // it leads to -1, nothing matches here and the loop below takes card 1, when it comes
            // first in the list.
            if (device->channelCount(Scope::output) > 0 && device->card().cardIndex == defaultCard) {
                chosen = device->id();
                break;
            }
        }
        if (chosen == 0) {
            for (const auto& device : devices_) {
                if (device->channelCount(Scope::output) > 0) {
                    chosen = device->id();
                    break;
                }
            }
        }
        // The flags are written even when the choice is unchanged, so they always agree with it. A
        // choice of 0 matches no id and clears them all.
        for (const auto& device : devices_) device->setDefaultOutput(device->id() == chosen);
        if (chosen == defaultOutputId_) return;
        defaultOutputId_ = chosen;
    }
    if (announce) postDefaultOutputChanged();
}

}  // namespace platform::audio::alsa
