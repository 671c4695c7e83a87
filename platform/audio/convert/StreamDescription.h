#pragma once
// Stream formats and packet descriptions of the sample-format converter, and an owner
// for buffer-list arrays (the buffer list itself is the audio layer's view type).
#include "platform/audio/AudioTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::audio {

// Owns the buffer array of a list (and optionally the sample storage), for tests and
// for setting up lists ahead of a real-time thread.
class AudioBufferListStorage {
public:
    AudioBufferListStorage() = default;
    explicit AudioBufferListStorage(std::size_t bufferCount) : buffers_(bufferCount) {}

    // Points buffer i at caller-owned memory of byteSize bytes.
    void set(std::size_t i, void* data, std::uint32_t byteSize, std::uint32_t channels = 1) {
        buffers_.at(i) = AudioBuffer{channels, byteSize, data};
    }
    AudioBuffer& operator[](std::size_t i) { return buffers_.at(i); }
    std::size_t size() const { return buffers_.size(); }
    AudioBufferList list() {
        return AudioBufferList{static_cast<std::uint32_t>(buffers_.size()), buffers_.data()};
    }

private:
    std::vector<AudioBuffer> buffers_;
};

// What a converter input procedure hands over: every buffer of `list` takes the data
// and byte size of the same buffer of `source`; buffers that `source` lacks, or all of
// them without a source, are left empty.
inline void handBuffersOver(const AudioBufferList* source, AudioBufferList& list) {
    for (std::uint32_t i = 0; i < list.numberBuffers; ++i) {
        list.buffers[i].data = nullptr;
        list.buffers[i].dataByteSize = 0;
    }
    if (source == nullptr) return;
    for (std::uint32_t i = 0; i < list.numberBuffers && i < source->numberBuffers; ++i) {
        list.buffers[i].data = source->buffers[i].data;
        list.buffers[i].dataByteSize = source->buffers[i].dataByteSize;
    }
}

// Four-character codes, as the converter's property and format identifiers are.
constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

constexpr std::uint32_t kAudioFormatLinearPCM = fourCharCode("lpcm");

// Format flag bits of linear PCM streams.
constexpr std::uint32_t kAudioFormatFlagIsFloat = 1u << 0;
constexpr std::uint32_t kAudioFormatFlagIsSignedInteger = 1u << 2;
constexpr std::uint32_t kAudioFormatFlagIsPacked = 1u << 3;
constexpr std::uint32_t kAudioFormatFlagIsNonInterleaved = 1u << 5;

struct AudioStreamBasicDescription {
    double mSampleRate = 0;
    std::uint32_t mFormatID = 0;
    std::uint32_t mFormatFlags = 0;
    std::uint32_t mBytesPerPacket = 0;
    std::uint32_t mFramesPerPacket = 0;
    std::uint32_t mBytesPerFrame = 0;
    std::uint32_t mChannelsPerFrame = 0;
    std::uint32_t mBitsPerChannel = 0;
    std::uint32_t mReserved = 0;

    bool operator==(const AudioStreamBasicDescription&) const = default;
};

struct AudioStreamPacketDescription {
    std::int64_t mStartOffset = 0;
    std::uint32_t mVariableFramesInPacket = 0;
    std::uint32_t mDataByteSize = 0;
};

}  // namespace platform::audio
