/*
 * Checks the sample converter and the metering helper that builds on it, using small inputs whose
 * results can be worked out by hand. The format builders describe the two sides, convert() creates
 * a converter, wraps plain vectors as buffer lists and lets the converter pull its input through
 * OneShotInput's callback. The buffer lists only point at the vectors, so these must stay alive
 * until the conversion has returned. The later tests go through AudioConverterHelper and also
 * capture standard error, because failures there are printed while the call still returns a list.
 */
#include "core/metering/AudioConverterHelper.h"
#include "platform/audio/convert/SampleConverter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform::audio;

namespace {

// Builds a packed linear PCM format with one frame per packet, so packet and frame counts are the
// same number throughout these tests. The byte sizes describe one buffer: 16-bit stereo gives 4
// bytes per frame when interleaved, but 2 when planar, since each planar buffer carries a single
// channel.
AudioStreamBasicDescription pcm(std::uint32_t flags, std::uint32_t bits, std::uint32_t channels, bool interleaved,
                                double rate = 48000) {
    AudioStreamBasicDescription f;
    f.mSampleRate = rate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = flags | kAudioFormatFlagIsPacked | (interleaved ? 0 : kAudioFormatFlagIsNonInterleaved);
    f.mBitsPerChannel = bits;
    f.mChannelsPerFrame = channels;
    f.mFramesPerPacket = 1;
    f.mBytesPerFrame = f.mBytesPerPacket = bits / 8 * (interleaved ? channels : 1);
    return f;
}
AudioStreamBasicDescription int16(std::uint32_t ch, bool il) { return pcm(kAudioFormatFlagIsSignedInteger, 16, ch, il); }
AudioStreamBasicDescription int32(std::uint32_t ch, bool il) { return pcm(kAudioFormatFlagIsSignedInteger, 32, ch, il); }
AudioStreamBasicDescription float32(std::uint32_t ch, bool il) { return pcm(kAudioFormatFlagIsFloat, 32, ch, il); }

// Hands its list once, then reports the end of the input.
struct OneShotInput {
    // Holds buffer descriptions that point at the test's own vectors, which must therefore outlive
    // the conversion.
    AudioBufferList list;
    bool handed = false;
    static Status proc(SampleConverter*, std::uint32_t* packets, AudioBufferList* io, AudioStreamPacketDescription**,
                       void* user) {
        auto* self = static_cast<OneShotInput*>(user);
        // Zero packets together with kNoError marks the end of the input. Without this branch the
        // same samples would be handed out again on each further call.
        if (self->handed) {
            *packets = 0;
            return kNoError;
        }
        // The first call leaves *packets as it came in, so the stored list has to hold at least
        // that many packets.
        self->handed = true;
        // Passes on pointers and byte sizes, not samples. The count comes from the converter's
        // list, so the stored list needs at least as many buffers.
        for (std::uint32_t i = 0; i < io->numberBuffers; ++i) io->buffers[i] = self->list.buffers[i];
        return kNoError;
    }
};

// Runs one whole conversion and returns one vector per output buffer. In and Out must match the
// sample types of the two formats, because the byte sizes are computed from them. The input has
// one vector when interleaved and one per channel when planar.
template <typename Out, typename In>
std::vector<std::vector<Out>> convert(const AudioStreamBasicDescription& from, const AudioStreamBasicDescription& to,
                                      std::vector<std::vector<In>> input, std::uint32_t frames) {
    std::unique_ptr<SampleConverter> converter;
    EXPECT_EQ(SampleConverter::create(from, to, converter), kNoError);
    // EXPECT_EQ records a refusal but carries on, so the null converter has to be caught here
    // before it is used.
    if (!converter) return {};
    AudioBufferListStorage in(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) in.set(i, input[i].data(), std::uint32_t(input[i].size() * sizeof(In)));
    const bool toInterleaved = !(to.mFormatFlags & kAudioFormatFlagIsNonInterleaved);
    const std::size_t buffers = toInterleaved ? 1 : to.mChannelsPerFrame;
    // For 3 stereo frames this gives one buffer of 6 samples when interleaved, or two buffers of 3
    // when planar.
    const std::size_t perBuffer = toInterleaved ? frames * to.mChannelsPerFrame : frames;
    std::vector<std::vector<Out>> output(buffers, std::vector<Out>(perBuffer));
    AudioBufferListStorage out(buffers);
    for (std::size_t i = 0; i < buffers; ++i) out.set(i, output[i].data(), std::uint32_t(perBuffer * sizeof(Out)));
    OneShotInput source{in.list()};
    std::uint32_t packets = frames;
    AudioBufferList outList = out.list();
    EXPECT_EQ(converter->fillComplexBuffer(&OneShotInput::proc, &source, packets, outList, nullptr), kNoError);
    // The output vectors start out as zeros, so a conversion that stopped early could pass for
    // silence if the packet count were not compared.
    EXPECT_EQ(packets, frames);
    return output;
}

// The scale is 32768 in both directions: -32768 becomes -1, 16384 becomes 0.5 and 32767 becomes
// 32767/32768. A float holds each of these exactly, which is why exact comparison works and the
// way back returns the very same integers.
TEST(SampleConverter, Int16InterleavedToFloatPlanarAndBack) {
    const std::vector<std::int16_t> interleaved{0, -32768, 16384, 32767, -1, 100};
    auto planar = convert<float, std::int16_t>(int16(2, true), float32(2, false), {interleaved}, 3);
    ASSERT_EQ(planar.size(), 2u);
    EXPECT_EQ(planar[0], (std::vector<float>{0.f, 0.5f, -1 / 32768.f}));
    EXPECT_EQ(planar[1], (std::vector<float>{-1.f, 32767 / 32768.f, 100 / 32768.f}));
    auto back = convert<std::int16_t, float>(float32(2, false), int16(2, true), planar, 3);
    EXPECT_EQ(back[0], interleaved);
}

// 0.5 scales to 2^30 for 32 bits and to 16384 for 16 bits. 1.0 would scale to 2^31 or 32768, one
// more than the type can hold, so it must stop at the maximum just as 1.5 does, and -2 stops at
// the minimum.
TEST(SampleConverter, FloatToIntegersRoundsAndClamps) {
    const std::vector<float> samples{0.5f, -0.5f, 1.5f, -2.f, 1.f};
    auto ints = convert<std::int32_t, float>(float32(1, true), int32(1, true), {samples}, 5);
    EXPECT_EQ(ints[0], (std::vector<std::int32_t>{1 << 30, -(1 << 30), INT32_MAX, INT32_MIN, INT32_MAX}));
    auto shorts = convert<std::int16_t, float>(float32(1, true), int16(1, true), {samples}, 5);
    EXPECT_EQ(shorts[0], (std::vector<std::int16_t>{16384, -16384, 32767, -32768, 32767}));
}

TEST(SampleConverter, ChannelCounts) {
    auto stereo = convert<float, float>(float32(1, true), float32(2, true), {{0.25f, -0.75f}}, 2);
    EXPECT_EQ(stereo[0], (std::vector<float>{0.25f, 0.25f, -0.75f, -0.75f}));  // mono feeds both
    // Going from two channels to one keeps the first channel and does not mix: an average would
    // give 0.5 for both frames.
    auto mono = convert<float, float>(float32(2, false), float32(1, true), {{0.1f, 0.2f}, {0.9f, 0.8f}}, 2);
    EXPECT_EQ(mono[0], (std::vector<float>{0.1f, 0.2f}));
    // An output channel without a matching input channel is silent, unlike the mono case above
    // where the single channel is repeated.
    auto widened = convert<float, float>(float32(2, true), float32(3, true), {{0.1f, 0.2f}}, 1);
    EXPECT_EQ(widened[0], (std::vector<float>{0.1f, 0.2f, 0.f}));
}

TEST(SampleConverter, RefusesWhatItCannotConvert) {
    auto aac = float32(2, true);
    aac.mFormatID = fourCharCode("aac ");
    auto odd = float32(2, true);
    odd.mBitsPerChannel = 24;
    auto unpacked = int16(2, true);
    // Two packed 16-bit channels take 4 bytes, so a declared frame size of 8 contradicts the
    // layout and has to be refused.
    unpacked.mBytesPerFrame = unpacked.mBytesPerPacket = 8;
    const AudioStreamBasicDescription refused[][2] = {
        {float32(2, true), pcm(kAudioFormatFlagIsFloat, 32, 2, true, 44100)},  // needs resampling
        {aac, float32(2, true)}, {odd, float32(2, true)}, {float32(2, true), unpacked}};
    for (const auto& pair : refused) {
        std::unique_ptr<SampleConverter> converter;
        EXPECT_EQ(SampleConverter::create(pair[0], pair[1], converter), kErrorUnsupported);
        // A refusal must also leave the pointer null, so that callers may test either the status
        // or the pointer.
        EXPECT_EQ(converter, nullptr);
    }
}

TEST(SampleConverter, NeverWritesPastTheOutputBuffer) {
    std::unique_ptr<SampleConverter> converter;
    ASSERT_EQ(SampleConverter::create(int16(1, true), float32(1, true), converter), kNoError);
    std::vector<std::int16_t> input(8, 1000);
    AudioBufferListStorage in(1);
    in.set(0, input.data(), 16);
    // Two floats more than the list will declare. They keep the marker -9 unless the converter
    // runs past its room.
    std::vector<float> output(6, -9.f);
    AudioBufferListStorage out(1);
    out.set(0, output.data(), 4 * sizeof(float));  // room for 4 of the 8 frames
    OneShotInput source{in.list()};
    std::uint32_t packets = 8;
    AudioBufferList list = out.list();
    ASSERT_EQ(converter->fillComplexBuffer(&OneShotInput::proc, &source, packets, list, nullptr), kNoError);
    // The count comes back as what was really produced: 8 frames were asked for, but 16 bytes of
    // room hold 4 floats.
    EXPECT_EQ(packets, 4u);
    EXPECT_EQ(out[0].dataByteSize, 16u);
    EXPECT_EQ(output[4], -9.f);
    // The size argument states the room at the result pointer in bytes, here one 32-bit integer.
    // The expected answer is 4 because a mono float packet is 4 bytes.
    std::uint32_t size = 4, maximum = 0;
    EXPECT_EQ(converter->getProperty(kConverterPropertyMaximumOutputPacketSize, size, &maximum), kNoError);
    EXPECT_EQ(maximum, 4u);
}

// Swaps file descriptor 2 for a temporary file while the action runs, so the text is caught
// however it is written to standard error. The first flush sends earlier buffered text to the real
// destination instead of into the capture.
std::string stderrOf(const std::function<void()>& action) {
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    const int saved = dup(2);
    dup2(fileno(capture), 2);
    action();
    // Has to come before the descriptor is restored, otherwise text still buffered would miss the
    // temporary file.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::rewind(capture);
    std::string text;
    // The character is kept in an int so that EOF stays distinct from a byte of value 255.
    for (int c; (c = std::fgetc(capture)) != EOF;) text.push_back(char(c));
    std::fclose(capture);
    return text;
}

// A plain status is printed as a decimal number, one made of four readable characters is printed
// as those characters in quotes, and 0 prints nothing at all.
TEST(CheckError, ReportsFailedStatusesOnStandardError) {
    EXPECT_EQ(stderrOf([] { checkError(-50, "AudioConveterNew failed"); }), "Error: AudioConveterNew failed (-50)\n");
    EXPECT_EQ(stderrOf([] { checkError(0, "fine"); }), "");
    EXPECT_EQ(stderrOf([] { checkError(Status(fourCharCode("fmt?")), "open"); }), "Error: open ('fmt?')\n");
}

// The output block is 32768 bytes whatever the input length. At 4 bytes per packet that is 8192
// packets, so the 4 input samples are expected 2048 times over.
TEST(AudioConverterHelper, InterleavedOutputRepeatsTheInputThroughTheWholeBlock) {
    std::vector<float> mono{0.5f, -0.25f, 0.125f, 1.f};  // 4 bytes per packet
    AudioBufferListStorage in(1);
    in.set(0, mono.data(), 16);
    AudioBufferList inList = in.list();
    AudioConverterHelper helper;
    const AudioBufferList out = helper.conver(float32(1, true), float32(1, true), &inList, true, 4);
    // The helper keeps the caller's pointer and not a copy, so the list must stay valid for as
    // long as the helper may read it.
    EXPECT_EQ(helper.ioData, &inList);
    EXPECT_EQ(helper.aspd, nullptr);
    ASSERT_EQ(out.numberBuffers, 1u);
    EXPECT_EQ(out.buffers[0].numberChannels, 1u);
    ASSERT_EQ(out.buffers[0].dataByteSize, 32768u);  // 8192 packets
    const float* samples = static_cast<const float*>(out.buffers[0].data);
    for (int k = 0; k < 8192; ++k) ASSERT_EQ(samples[k], mono[k % 4]) << k;
}

// Without interleaving the result replaces the input in place. That fits here because float and
// 32-bit integer samples are both 4 bytes wide.
TEST(AudioConverterHelper, PlanarConversionIsWrittenIntoTheInputBuffers) {
    std::vector<float> left{0.5f, -0.5f}, right{0.25f, 1.f};
    AudioBufferListStorage in(2);
    in.set(0, left.data(), 8);
    in.set(1, right.data(), 8);
    AudioBufferList inList = in.list();
    AudioConverterHelper helper;
    const AudioBufferList out = helper.conver(float32(2, false), int32(2, false), &inList, false, 2);
    ASSERT_EQ(out.numberBuffers, 2u);
    EXPECT_EQ(out.buffers[1].data, right.data());
    const auto* l = reinterpret_cast<const std::int32_t*>(left.data());
    const auto* r = reinterpret_cast<const std::int32_t*>(right.data());
    EXPECT_EQ(l[0], 1 << 30);
    EXPECT_EQ(l[1], -(1 << 30));
    // 0.25 scales to 2^29, while the 1.0 after it would be 2^31 and is held at the maximum.
    EXPECT_EQ(r[0], 1 << 29);
    EXPECT_EQ(r[1], INT32_MAX);
}

TEST(AudioConverterHelper, UnconvertibleFormatsReportAndReturnAnUnfilledList) {
    std::vector<float> data(4, 0.5f);
    AudioBufferListStorage in(1);
    in.set(0, data.data(), 16);
    AudioBufferList inList = in.list();
    auto variable = float32(1, true);
    variable.mBytesPerPacket = 0;  // no fixed packet size: the converter is refused
    AudioConverterHelper helper;
    AudioBufferList out;
    const std::string printed = stderrOf([&] { out = helper.conver(variable, float32(1, true), &inList, true, 4); });
    // The helper carries on after the refused creation, so the size query on the absent converter
    // fails too and prints a second line.
    EXPECT_EQ(printed,
              "Error: AudioConveterNew failed (-3)\n"
              "Error: Couldn't get kAudioConverterPropertyMaximumOutputPacketSize (-2)\n");
    // The list still has its normal shape and size, so a caller cannot tell from dataByteSize that
    // nothing was converted.
    ASSERT_EQ(out.numberBuffers, 1u);
    EXPECT_EQ(out.buffers[0].dataByteSize, 32768u);
}

// The helper has never been given a list, so the callback clears the buffers it was passed to null
// and zero bytes. The packet count stays at 7 and the status reports no error, so the empty
// buffers are the only sign of missing input.
TEST(AudioConverterHelper, InputProcedureWithoutInputHandsNothing) {
    AudioConverterHelper helper;
    std::vector<float> junk(2, 1.f);
    AudioBufferListStorage io(2);
    io.set(0, junk.data(), 8);
    io.set(1, junk.data(), 8);
    AudioBufferList list = io.list();
    std::uint32_t packets = 7;
    EXPECT_EQ(AudioConverterHelper::inputProc(nullptr, &packets, &list, nullptr, &helper), kNoError);
    EXPECT_EQ(io[0].data, nullptr);
    EXPECT_EQ(io[1].dataByteSize, 0u);
    EXPECT_EQ(packets, 7u);
}

}  // namespace
