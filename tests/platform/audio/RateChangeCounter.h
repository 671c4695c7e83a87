/*
 * Registers a static procedure on a device with the address of an atomic counter as client data,
 * and removes it with the same three values, so the procedure needs no access to the object
 * itself.
 */
#pragma once
// Counts the calls a device makes to a listener of its nominal rate, from registering
// until stop() (or the counter's end).
#include "platform/audio/AudioDevice.h"

#include <atomic>

namespace testing_support {

class RateChangeCounter {
public:
    explicit RateChangeCounter(platform::audio::AudioDevice& device) : device_(device) {
        registered_ = device_.addPropertyListener(kAddress, &count, &calls_) == platform::audio::kNoError;
    }
    ~RateChangeCounter() { stop(); }
    // The device was given the address of calls_, so a copy would hold a counter that is not the
    // registered one.
    RateChangeCounter(const RateChangeCounter&) = delete;
    RateChangeCounter& operator=(const RateChangeCounter&) = delete;

    bool isRegistered() const { return registered_; }
    int calls() const { return calls_.load(); }
    void stop() {
        // Skipped when registering failed or an earlier stop() has run, so the destructor may
        // follow an explicit stop().
        if (registered_) device_.removePropertyListener(kAddress, &count, &calls_);
        registered_ = false;
    }

private:
    static constexpr platform::audio::PropertyAddress kAddress{platform::audio::Selector::nominalSampleRate,
                                                               platform::audio::Scope::global, 0};
    static platform::audio::Status count(platform::audio::AudioDevice*, const platform::audio::PropertyAddress*,
                                         std::uint32_t, void* calls) {
        static_cast<std::atomic<int>*>(calls)->fetch_add(1);
        return platform::audio::kNoError;
    }

    // Used again by the destructor, so the device must outlive the counter.
    platform::audio::AudioDevice& device_;
    std::atomic<int> calls_{0};
    bool registered_ = false;
};

}  // namespace testing_support
