#pragma once
// Converts linear PCM between sample formats (16- and 32-bit signed integers, 32- and
// 64-bit floats), between interleaved and non-interleaved layouts and between channel
// counts, at one sample rate. Shaped like a pull converter: the output is filled by
// asking an input procedure for packets (one frame per packet) until the output is
// full or the procedure has nothing more. Not for real-time threads: it allocates.
#include "platform/audio/AudioTypes.h"
#include "platform/audio/convert/StreamDescription.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::audio {

// Largest packet the converter can write, in bytes (4-byte unsigned).
constexpr std::uint32_t kConverterPropertyMaximumOutputPacketSize = fourCharCode("xops");

class SampleConverter;

// Hands the converter up to *ioNumberDataPackets packets: points ioData's buffers at
// them and sets *ioNumberDataPackets to how many there are (0: no more input).
using ConverterInputProc = Status (*)(SampleConverter* converter, std::uint32_t* ioNumberDataPackets,
                                      AudioBufferList* ioData, AudioStreamPacketDescription** outPacketDescriptions,
                                      void* userData);

class SampleConverter {
public:
    // kErrorUnsupported for formats it cannot convert (not linear PCM, other sample
    // sizes, not packed, different sample rates); *converter is then empty.
    static Status create(const AudioStreamBasicDescription& input, const AudioStreamBasicDescription& output,
                         std::unique_ptr<SampleConverter>& converter);

    Status getProperty(std::uint32_t propertyId, std::uint32_t& ioSize, void* outData) const;

    // *ioOutputPackets: packets wanted in, packets written out. Each output buffer gets
    // its byte size set to what was written. Writes never go past an output buffer's
    // byte size. An error of the input procedure stops the fill and is returned.
    Status fillComplexBuffer(ConverterInputProc inputProc, void* userData, std::uint32_t& ioOutputPackets,
                             AudioBufferList& output, AudioStreamPacketDescription* outPacketDescriptions);

    const AudioStreamBasicDescription& inputFormat() const { return input_; }
    const AudioStreamBasicDescription& outputFormat() const { return output_; }

private:
    SampleConverter(const AudioStreamBasicDescription& input, const AudioStreamBasicDescription& output)
        : input_(input), output_(output) {}

    std::uint32_t framesThatFit(const AudioBufferList& output) const;
    std::uint32_t framesAvailable(const AudioBufferList& input, std::uint32_t offered) const;
    bool readFrames(const AudioBufferList& input, std::uint32_t frames);
    void writeFrames(AudioBufferList& output, std::uint32_t firstFrame, std::uint32_t frames) const;

    AudioStreamBasicDescription input_;
    AudioStreamBasicDescription output_;
    std::vector<double> pending_;  // frames read, interleaved, as doubles in -1..1
    std::vector<AudioBuffer> inputBuffers_;
};

}  // namespace platform::audio
