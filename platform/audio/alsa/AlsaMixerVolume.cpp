/*
 * Follows a card's playback volume through alsa-lib's simple mixer interface. open() loads the
 * mixer, picks one element, stores its first scalar and only then starts the thread that runs
 * watch(). From that moment until the destructor joins the thread, the mixer handle is used on
 * that thread alone; other threads see just the atomic scalar.
 */
#include "platform/audio/alsa/AlsaMixerVolume.h"

#include "platform/crash/ThreadSignalStack.h"

#include <poll.h>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace platform::audio::alsa {

const char* const kPreferredVolumeElements[4] = {"Master", "PCM", "Speaker", "Headphone"};

// The share is taken from the bottom of the range, which need not be 0: value 10 in -10..30 gives
// 20 / 40 = 0.5.
float volumeScalarFromRaw(long value, long minimum, long maximum) {
    if (maximum <= minimum) return 0.0f;
    if (value <= minimum) return 0.0f;
    if (value >= maximum) return 1.0f;
    return static_cast<float>(static_cast<double>(value - minimum) / static_cast<double>(maximum - minimum));
}

namespace {

// The names form the outer loop, so a "Master" at the end of the card's list still wins over a
// "PCM" at its head.
snd_mixer_elem_t* findVolumeElement(snd_mixer_t* mixer) {
    for (const char* wanted : kPreferredVolumeElements) {
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e; e = snd_mixer_elem_next(e)) {
            if (snd_mixer_selem_has_playback_volume(e) && std::strcmp(snd_mixer_selem_get_name(e), wanted) == 0)
                return e;
        }
    }
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e; e = snd_mixer_elem_next(e)) {
        if (snd_mixer_selem_has_playback_volume(e)) return e;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<AlsaMixerVolume> AlsaMixerVolume::open(const std::string& mixerName, ChangeHandler onChange) {
    std::unique_ptr<AlsaMixerVolume> volume(new AlsaMixerVolume);
    if (snd_mixer_open(&volume->mixer_, 0) < 0) return nullptr;
    if (snd_mixer_attach(volume->mixer_, mixerName.c_str()) < 0 ||
        snd_mixer_selem_register(volume->mixer_, nullptr, nullptr) < 0 || snd_mixer_load(volume->mixer_) < 0) {
        return nullptr;  // the destructor closes the mixer
    }
    volume->element_ = findVolumeElement(volume->mixer_);
    if (!volume->element_) return nullptr;
    volume->elementName_ = snd_mixer_selem_get_name(volume->element_);
    // Stored before the thread starts, so the first mixer event is compared with the real volume
    // and not with the initial 0.
    volume->scalar_.store(volume->readScalar());
    volume->onChange_ = std::move(onChange);
    volume->wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (volume->wakeFd_ < 0) return nullptr;
    AlsaMixerVolume* self = volume.get();
    volume->thread_ = platform::crash::startThread([self] { self->watch(); });
    return volume;
}

AlsaMixerVolume::~AlsaMixerVolume() {
    // Not joinable when open() gave up early. Otherwise the write makes the eventfd readable,
    // which ends a poll that has no timeout; both descriptors are closed only after the join
    // because the thread polls them.
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (wakeFd_ >= 0) close(wakeFd_);
    if (mixer_) snd_mixer_close(mixer_);
}

float AlsaMixerVolume::readScalar() const {
    long minimum = 0;
    long maximum = 0;
    long value = 0;
    if (snd_mixer_selem_get_playback_volume_range(element_, &minimum, &maximum) < 0) return 0.0f;
    // The front left channel stands for the whole element, so a change of another channel alone is
    // not reported.
    if (snd_mixer_selem_get_playback_volume(element_, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0) return 0.0f;
    return volumeScalarFromRaw(value, minimum, maximum);
}

void AlsaMixerVolume::watch() {
    const int count = snd_mixer_poll_descriptors_count(mixer_);
    if (count <= 0) return;
    std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
    if (snd_mixer_poll_descriptors(mixer_, fds.data(), static_cast<unsigned int>(count)) < 0) return;
    // The wake descriptor sits behind alsa-lib's own, so passing count to the mixer calls leaves
    // it out.
    fds[static_cast<std::size_t>(count)] = {wakeFd_, POLLIN, 0};
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds.back().revents & POLLIN) return;
        unsigned short revents = 0;
        snd_mixer_poll_descriptors_revents(mixer_, fds.data(), static_cast<unsigned int>(count), &revents);
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) return;  // the card went away
        if (!(revents & POLLIN)) continue;
        // Takes the pending events off the mixer and refreshes the element's values; without it
        // poll would return at once again and readScalar() would see the old volume.
        snd_mixer_handle_events(mixer_);
        const float now = readScalar();
        // Events that leave the scalar as it was stay silent. The handler must not destroy this
        // object, since the destructor would join the very thread it runs on.
        if (now != scalar_.exchange(now) && onChange_) onChange_();
    }
}

}  // namespace platform::audio::alsa
