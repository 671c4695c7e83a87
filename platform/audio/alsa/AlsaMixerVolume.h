#pragma once
// The main playback volume of a card from its mixer, as a scalar 0..1, and a watch on
// it: a thread of its own polls the mixer and reports every change of the scalar.
#include <alsa/asoundlib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace platform::audio::alsa {

// Raw mixer steps to a scalar: the share of the range, clamped; 0 for an empty range.
float volumeScalarFromRaw(long value, long minimum, long maximum);

// Element names tried first, in order, before any other element with a playback volume.
extern const char* const kPreferredVolumeElements[4];

class AlsaMixerVolume {
public:
    using ChangeHandler = std::function<void()>;  // called on the watch thread

    // Null when the card has no mixer or no playback volume control.
    static std::unique_ptr<AlsaMixerVolume> open(const std::string& mixerName, ChangeHandler onChange);
    ~AlsaMixerVolume();
    AlsaMixerVolume(const AlsaMixerVolume&) = delete;
    AlsaMixerVolume& operator=(const AlsaMixerVolume&) = delete;

    // The last value read (the watch thread refreshes it).
    float scalar() const { return scalar_.load(); }
    const std::string& elementName() const { return elementName_; }

private:
    AlsaMixerVolume() = default;
    float readScalar() const;
    void watch();

    snd_mixer_t* mixer_ = nullptr;
    snd_mixer_elem_t* element_ = nullptr;
    std::string elementName_;
    ChangeHandler onChange_;
    std::atomic<float> scalar_{0.0f};
    int wakeFd_ = -1;  // eventfd that ends the watch
    std::thread thread_;
};

}  // namespace platform::audio::alsa
