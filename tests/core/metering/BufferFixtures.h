/*
 * Keeps one vector per channel and a buffer list whose entries point into those vectors, so a ring
 * reads and writes the samples directly. The pointers are set once, at construction, so a channel
 * must not be resized or reallocated later.
 */
#pragma once
// Buffer lists over owned sample vectors, for feeding and reading the rings in tests.
#include "platform/audio/convert/StreamDescription.h"

#include <cstdint>
#include <numeric>
#include <vector>

template <typename T>
class ChannelBuffers {
public:
    ChannelBuffers(std::size_t channels, std::size_t frames) : samples_(channels, std::vector<T>(frames)) {
        rebuild();
    }

    // Channel c holds values first, first + 1, ... (plus 1000 x c, so channels differ).
    static ChannelBuffers ramp(std::size_t channels, std::int64_t first, std::size_t frames) {
        ChannelBuffers b(channels, frames);
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t f = 0; f < frames; ++f) b.samples_[c][f] = T(first + std::int64_t(f) + 1000 * std::int64_t(c));
        return b;
    }

    static ChannelBuffers filled(std::size_t channels, std::size_t frames, T value) {
        ChannelBuffers b(channels, frames);
        // Assigning the same number of frames reuses the vector's memory, so the pointers already
        // in storage_ stay valid.
        for (auto& channel : b.samples_) channel.assign(frames, value);
        return b;
    }

    std::vector<T>& channel(std::size_t c) { return samples_[c]; }
    platform::audio::AudioBufferList list() { return storage_.list(); }
    // Lets a test shorten dataByteSize or null the data pointer of one entry while the samples
    // behind it stay intact.
    platform::audio::AudioBuffer& buffer(std::size_t c) { return storage_[c]; }

private:
    void rebuild() {
        storage_ = platform::audio::AudioBufferListStorage(samples_.size());
        for (std::size_t c = 0; c < samples_.size(); ++c)
            storage_.set(c, samples_[c].data(), std::uint32_t(samples_[c].size() * sizeof(T)));
    }

    std::vector<std::vector<T>> samples_;
    platform::audio::AudioBufferListStorage storage_;
};
