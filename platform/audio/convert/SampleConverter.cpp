/*
 * Converts linear PCM between sample kinds, channel counts and interleaved or per-channel layouts,
 * at an unchanged sample rate. create() admits only formats that the rest can handle, so the later
 * steps do not check them again. fillComplexBuffer() pulls input through the caller's callback,
 * readFrames() decodes it to doubles in pending_, and writeFrames() encodes it from there.
 * pending_ and inputBuffers_ belong to the converter, so two calls must not run on it at once.
 */
#include "platform/audio/convert/SampleConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::audio {
namespace {

enum class SampleKind { int16, int32, float32, float64 };

// Takes 32 and 64 bit floats and signed 16 and 32 bit integers. A format flagged as both float and
// signed is refused, and on false kind is left unset.
bool sampleKind(const AudioStreamBasicDescription& f, SampleKind& kind) {
    const bool isFloat = f.mFormatFlags & kAudioFormatFlagIsFloat;
    const bool isSigned = f.mFormatFlags & kAudioFormatFlagIsSignedInteger;
    if (isFloat && !isSigned && f.mBitsPerChannel == 32) kind = SampleKind::float32;
    else if (isFloat && !isSigned && f.mBitsPerChannel == 64) kind = SampleKind::float64;
    else if (isSigned && !isFloat && f.mBitsPerChannel == 16) kind = SampleKind::int16;
    else if (isSigned && !isFloat && f.mBitsPerChannel == 32) kind = SampleKind::int32;
    else return false;
    return true;
}

bool nonInterleaved(const AudioStreamBasicDescription& f) { return f.mFormatFlags & kAudioFormatFlagIsNonInterleaved; }

bool supported(const AudioStreamBasicDescription& f) {
    SampleKind kind;
    if (f.mFormatID != kAudioFormatLinearPCM || !sampleKind(f, kind)) return false;
    if (!(f.mFormatFlags & kAudioFormatFlagIsPacked) || f.mFramesPerPacket != 1 || f.mChannelsPerFrame == 0)
        return false;
    const std::uint32_t sampleBytes = f.mBitsPerChannel / 8;
    // In a non-interleaved format each buffer carries one channel, so a frame counts the bytes of
    // a single sample: stereo float32 has 4 bytes per frame there and 8 when interleaved. The
    // frame counts further down divide by this size, which cannot be 0 once the format passed.
    const std::uint32_t frameBytes = nonInterleaved(f) ? sampleBytes : sampleBytes * f.mChannelsPerFrame;
    return f.mBytesPerFrame == frameBytes && f.mBytesPerPacket == frameBytes;
}

// Integers are divided by a power of two, which a double holds exactly, so a 16 or 32 bit sample
// written back in its own kind returns unchanged. memcpy avoids any demand on the alignment of p.
double readSample(const std::uint8_t* p, SampleKind kind) {
    switch (kind) {
    case SampleKind::int16: { std::int16_t v; std::memcpy(&v, p, 2); return v / 32768.0; }
    case SampleKind::int32: { std::int32_t v; std::memcpy(&v, p, 4); return v / 2147483648.0; }
    case SampleKind::float32: { float v; std::memcpy(&v, p, 4); return v; }
    case SampleKind::float64: { double v; std::memcpy(&v, p, 8); return v; }
    }
    return 0;
}

template <typename Int>
Int toInteger(double v, double scale) {
    // Converting NaN to an integer is undefined, so it becomes silence.
    if (std::isnan(v)) return 0;
    const double scaled = std::nearbyint(v * scale);
    // Clamped while still a double, because an out-of-range conversion is undefined too. For 16
    // bits, 1.0 scales to 32768 and is held at 32767, while -1.0 reaches -32768.
    return Int(std::clamp(scaled, -scale, scale - 1));
}

void writeSample(std::uint8_t* p, SampleKind kind, double v) {
    switch (kind) {
    case SampleKind::int16: { const auto s = toInteger<std::int16_t>(v, 32768.0); std::memcpy(p, &s, 2); break; }
    case SampleKind::int32: { const auto s = toInteger<std::int32_t>(v, 2147483648.0); std::memcpy(p, &s, 4); break; }
    // Floats are not clamped, so levels beyond -1..1 survive.
    case SampleKind::float32: { const float s = float(v); std::memcpy(p, &s, 4); break; }
    case SampleKind::float64: std::memcpy(p, &v, 8); break;
    }
}

// The buffer and byte position of channel c of a frame in a list of the given format.
struct Location {
    std::uint32_t buffer;
    std::size_t byteOffset;
};
// For 16-bit stereo, frame 3 of channel 1 lies in buffer 0 at 3 x 4 + 2 = 14 when interleaved, and
// in buffer 1 at 3 x 2 = 6 when not.
Location locate(const AudioStreamBasicDescription& f, std::uint32_t frame, std::uint32_t channel) {
    const std::uint32_t sampleBytes = f.mBitsPerChannel / 8;
    if (nonInterleaved(f)) return {channel, std::size_t(frame) * sampleBytes};
    return {0, std::size_t(frame) * f.mBytesPerFrame + std::size_t(channel) * sampleBytes};
}

std::uint32_t buffersNeeded(const AudioStreamBasicDescription& f) { return nonInterleaved(f) ? f.mChannelsPerFrame : 1; }

}  // namespace

Status SampleConverter::create(const AudioStreamBasicDescription& input, const AudioStreamBasicDescription& output,
                               std::unique_ptr<SampleConverter>& converter) {
    // Cleared first, so after a failure the caller holds no converter, not even an earlier one.
    converter.reset();
    // Frames map one to one from input to output, which is why the rates have to be equal.
    if (!supported(input) || !supported(output) || input.mSampleRate != output.mSampleRate) return kErrorUnsupported;
    converter.reset(new SampleConverter(input, output));
    return kNoError;
}

Status SampleConverter::getProperty(std::uint32_t propertyId, std::uint32_t& ioSize, void* outData) const {
    if (propertyId != kConverterPropertyMaximumOutputPacketSize) return kErrorUnsupported;
    if (outData == nullptr || ioSize < sizeof(std::uint32_t)) return kErrorInvalidArgument;
    // Each output packet is one frame of fixed size, so the largest packet is simply that size.
    // For non-interleaved output it counts one buffer's share.
    const std::uint32_t size = output_.mBytesPerPacket;
    std::memcpy(outData, &size, sizeof size);
    ioSize = sizeof size;
    return kNoError;
}

std::uint32_t SampleConverter::framesThatFit(const AudioBufferList& output) const {
    const std::uint32_t needed = buffersNeeded(output_);
    if (output.numberBuffers < needed || output.buffers == nullptr) return 0;
    // Only a starting value for min: a supported format needs at least one buffer, so the loop
    // always lowers it or returns 0.
    std::uint32_t frames = UINT32_MAX;
    for (std::uint32_t b = 0; b < needed; ++b) {
        if (output.buffers[b].data == nullptr) return 0;
        // dataByteSize is the room in the buffer here. The smallest buffer decides, and a partial
        // frame is left out: 1003 bytes at 8 per frame give 125.
        frames = std::min(frames, output.buffers[b].dataByteSize / output_.mBytesPerFrame);
    }
    return frames;
}

std::uint32_t SampleConverter::framesAvailable(const AudioBufferList& input, std::uint32_t offered) const {
    const std::uint32_t needed = buffersNeeded(input_);
    if (input.numberBuffers < needed || input.buffers == nullptr) return 0;
    std::uint32_t frames = offered;
    for (std::uint32_t b = 0; b < needed; ++b) {
        if (input.buffers[b].data == nullptr) return 0;
        // The callback's count is not taken at its word: 512 frames offered with 1024 bytes at 4
        // per frame yield 256.
        frames = std::min(frames, input.buffers[b].dataByteSize / input_.mBytesPerFrame);
    }
    return frames;
}

bool SampleConverter::readFrames(const AudioBufferList& input, std::uint32_t frames) {
    SampleKind kind;
    sampleKind(input_, kind);
    const std::uint32_t channels = input_.mChannelsPerFrame;
    // pending_ is laid out frame by frame with the input's channel count, whatever layout the
    // input has; writeFrames() relies on that.
    pending_.assign(std::size_t(frames) * channels, 0.0);
    for (std::uint32_t f = 0; f < frames; ++f)
        for (std::uint32_t c = 0; c < channels; ++c) {
            const Location at = locate(input_, f, c);
            pending_[std::size_t(f) * channels + c] =
                readSample(static_cast<const std::uint8_t*>(input.buffers[at.buffer].data) + at.byteOffset, kind);
        }
    return true;
}

// Output channel c takes input channel c; a mono input feeds every output channel, and
// output channels the input lacks otherwise stay silent.
void SampleConverter::writeFrames(AudioBufferList& output, std::uint32_t firstFrame, std::uint32_t frames) const {
    SampleKind kind;
    sampleKind(output_, kind);
    const std::uint32_t inChannels = input_.mChannelsPerFrame;
    for (std::uint32_t f = 0; f < frames; ++f)
        for (std::uint32_t c = 0; c < output_.mChannelsPerFrame; ++c) {
            double v = 0;
            if (c < inChannels) v = pending_[std::size_t(f) * inChannels + c];
            else if (inChannels == 1) v = pending_[std::size_t(f) * inChannels];
            // firstFrame places this block behind those that earlier rounds of the same call
            // wrote.
            const Location at = locate(output_, firstFrame + f, c);
            writeSample(static_cast<std::uint8_t*>(output.buffers[at.buffer].data) + at.byteOffset, kind, v);
        }
}

Status SampleConverter::fillComplexBuffer(ConverterInputProc inputProc, void* userData, std::uint32_t& ioOutputPackets,
                                          AudioBufferList& output, AudioStreamPacketDescription* outPacketDescriptions) {
    // With no room in the output this is 0 and the callback is never asked.
    const std::uint32_t wanted = std::min(ioOutputPackets, framesThatFit(output));
    std::uint32_t written = 0;
    Status status = kNoError;
    // Starts with null data pointers, so a callback that fills in nothing counts as having no
    // frames.
    inputBuffers_.assign(buffersNeeded(input_), AudioBuffer{});
    // Each round asks for what is still missing. With 512 wanted, a callback that delivers 200 is
    // asked for 312 next, and those land from frame 200 on.
    while (written < wanted && inputProc != nullptr) {
        std::uint32_t offered = wanted - written;
        AudioBufferList in{std::uint32_t(inputBuffers_.size()), inputBuffers_.data()};
        AudioStreamPacketDescription* inputDescriptions = nullptr;
        status = inputProc(this, &offered, &in, &inputDescriptions, userData);
        // An error ends the loop but keeps the frames already converted: the caller gets both the
        // status and their count.
        if (status != kNoError) break;
        const std::uint32_t frames = framesAvailable(in, std::min(offered, wanted - written));
        // No frames with a good status means the input has run out for now; the call then succeeds
        // with fewer packets than asked.
        if (frames == 0) break;
        // Read everything first: the output may be the very memory the input came from.
        readFrames(in, frames);
        writeFrames(output, written, frames);
        written += frames;
    }
    // dataByteSize changes from room to bytes written, so the caller has to set it back before
    // using the list again.
    for (std::uint32_t b = 0; b < buffersNeeded(output_) && b < output.numberBuffers; ++b)
        if (output.buffers[b].data != nullptr) output.buffers[b].dataByteSize = written * output_.mBytesPerFrame;
    // One entry per written frame, so the array needs room for as many packets as were requested.
    // With 8-byte packets the third one starts at 16.
    if (outPacketDescriptions != nullptr)
        for (std::uint32_t p = 0; p < written; ++p)
            outPacketDescriptions[p] = {std::int64_t(p) * output_.mBytesPerPacket, 0, output_.mBytesPerPacket};
    ioOutputPackets = written;
    return status;
}

}  // namespace platform::audio
