/*
 * Checks the meter engine from its arithmetic outwards. The first tests call the static level and
 * channel map functions on hand-made data. The later ones pass blocks to the render notification
 * and look at the three things an accepted block changes: the ring buffer, the level and the last
 * sample time. The last ones build engines on live and unplugged devices and let the device itself
 * deliver the audio.
 */
#include "EngineFixture.h"

#include <cmath>

using platform::audio::AudioBuffer;
using platform::audio::AudioBufferList;

namespace {

// A single buffer whose samples give a root of the sum of squares of `root`.
double levelForRoot(float root) {
    std::vector<float> samples(4, root / 2.0f);  // 4 x (root/2)^2 = root^2
    // The second field is a size in bytes: four float samples of 4 bytes each.
    AudioBuffer buffer{1, 16, samples.data()};
    return Engine::levelOf(AudioBufferList{1, &buffer});
}

}  // namespace

TEST(EngineLevelLaw, FollowsTheRootOfTheSumOfSquaresInSteps) {
    struct Case {
        float root;
        double level;
    };
    // The expected levels show the steps: a root up to 1 is the level itself, up to 2 it is
    // halved, up to 4 divided by 4, up to 8 divided by 8, and beyond that the level is 1. So 3.0
    // gives 3 / 4 = 0.75 and 6.0 gives 6 / 8 = 0.75. The level is not monotonic: it drops from 1.0
    // to 0.6 as the root goes from 1.0 to 1.2.
    const Case cases[] = {{0.0f, 0.0}, {0.5f, 0.5}, {1.0f, 1.0}, {1.2f, 0.6}, {2.0f, 1.0}, {3.0f, 0.75},
                          {4.0f, 1.0}, {6.0f, 0.75}, {8.0f, 1.0}, {10.0f, 1.0}, {100.0f, 1.0}};
    for (const Case& c : cases) EXPECT_NEAR(levelForRoot(c.root), c.level, 1e-6) << c.root;
}

TEST(EngineLevelLaw, CountsEveryBufferWithDataAndWholeSamplesOnly) {
    std::vector<float> a(4, 0.5f);   // sum 1.0
    std::vector<float> b(4, 0.25f);  // sum 0.25
    AudioBuffer buffers[3] = {{1, 16, a.data()}, {1, 16, nullptr}, {1, 15, b.data()}};  // 15 bytes: 3 samples
    // The null buffer adds nothing and the 15-byte one adds three samples: 1.0 + 0.1875 = 1.1875,
    // whose root of about 1.09 falls in the halved step and gives about 0.545.
    const double expected = std::sqrt(1.0 + 3 * 0.0625);
    EXPECT_NEAR(Engine::levelOf(AudioBufferList{3, buffers}), expected / 2, 1e-6);  // above 1: halved
    EXPECT_EQ(Engine::levelOf(AudioBufferList{0, nullptr}), 0.0);
    // One NaN makes the whole sum NaN; the level must then be 0 and not pass the NaN on to
    // readers.
    std::vector<float> bad{NAN, 0.0f};
    AudioBuffer nan{1, 8, bad.data()};
    EXPECT_EQ(Engine::levelOf(AudioBufferList{1, &nan}), 0.0);
}

// Silent buffers are skipped; the level must stay that of the plain ordered sum of
// every sample, bit for bit, whatever sits where in the buffers.
TEST(EngineLevelLaw, SkippingSilentBuffersKeepsTheOrderedSumBitForBit) {
    // Float addition depends on order and precision, so the reference adds in a float, buffer
    // after buffer; a double sum or another order could differ in the last bits.
    const auto orderedRoot = [](const std::vector<std::vector<float>>& channels) {
        float sum = 0.0f;
        for (const auto& channel : channels)
            for (float x : channel) sum += x * x;
        return std::sqrt(sum);
    };
    std::vector<float> tone(512);
    for (std::size_t k = 0; k < tone.size(); ++k) tone[k] = 0.03f * std::sin(0.05f * static_cast<float>(k));
    std::vector<float> lateSample(130, 0.0f);
    lateSample.back() = 0.7f;  // past the first chunks of zeros
    std::vector<float> negativeZeros(512, -0.0f);
    std::vector<float> tiny(512, 1e-30f);  // squares underflow to zero, yet not silent
    std::vector<float> nanAmongZeros(200, 0.0f);
    nanAmongZeros[150] = NAN;
    const std::vector<std::vector<float>> cases[] = {
        {tone, std::vector<float>(512, 0.0f)}, {std::vector<float>(512, 0.0f), tone}, {tone, negativeZeros},
        {lateSample, tone},  {tiny, tone},  {tone, nanAmongZeros},  {std::vector<float>(3, 0.0f), lateSample}};
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        std::vector<AudioBuffer> buffers;
        // The loop variable must be a reference: the buffers keep pointers into the vectors held
        // by cases, and a copy would be gone after its pass.
        for (const auto& channel : cases[c])
            buffers.push_back({1, static_cast<std::uint32_t>(channel.size() * 4), const_cast<float*>(channel.data())});
        const float root = orderedRoot(cases[c]);
        const double level = Engine::levelOf(AudioBufferList{static_cast<std::uint32_t>(buffers.size()), buffers.data()});
        // NaN compares unequal to everything, itself included, so this case needs its own branch.
        if (std::isnan(root)) {
            EXPECT_EQ(level, 0.0) << c;
        } else {
            // The loudest case is the late sample with the tone: 0.49 plus about 0.23 is 0.72, a
            // root of about 0.85, still under the first step.
            ASSERT_LE(root, 1.0f) << c;  // below the steps, the level is the root itself
            EXPECT_EQ(level, static_cast<double>(root)) << c;
        }
    }
}

TEST(EngineChannelMap, PlacesTheChannelInClientChannelZeroOrOneByParity) {
    struct Case {
        int channel;
        std::uint32_t deviceChannels;
        std::vector<std::int32_t> map;
    };
    // Channel 5 is odd, so its number goes into entry 1 and the other entries stay -1, which marks
    // an entry with no source. The map has one entry per device channel but never fewer than two.
    std::vector<std::int32_t> five(16, -1);
    five[1] = 5;
    std::vector<std::int32_t> zero(16, -1);
    zero[0] = 0;
    const Case cases[] = {
        {5, 16, five}, {0, 16, zero}, {14, 16, [] { std::vector<std::int32_t> m(16, -1); m[0] = 14; return m; }()},
        {1, 1, {-1, 1}},   // one device channel: still room for client channel 1
        {0, 0, {0, -1}},
    };
    for (const Case& c : cases) EXPECT_EQ(Engine::channelMap(c.channel, c.deviceChannels), c.map) << c.channel;
}

TEST_F(EngineFixture, AcceptedRenderStoresSetsTheLevelAndTheSampleTime) {
    auto engine = makeEngine();
    Block silent(512);
    // The fractional sample time must come back unrounded.
    EXPECT_EQ(render(*engine, 8, 1024.75, silent), 0);
    EXPECT_EQ(engine->level(), 0.0);
    EXPECT_EQ(engine->lastSampleTime.load(), 1024.75);

    Block loud(4, 0.5f, 0.0f);  // sum 1.0
    render(*engine, 8, 1536, loud);
    EXPECT_DOUBLE_EQ(engine->level(), 1.0);

    // The stored frames are the rendered ones, under their sample times.
    std::vector<float> left(4), right(4);
    AudioBuffer out[2] = {{1, 16, left.data()}, {1, 16, right.data()}};
    // The end of the range is exclusive: 1536 to 1540 asks for exactly the four frames just
    // rendered.
    ASSERT_EQ(engine->buffer.fetch(AudioBufferList{2, out}, 1536, 1540), CircularBufferError::noError);
    EXPECT_EQ(left, std::vector<float>(4, 0.5f));
}

TEST_F(EngineFixture, OnlyAPostRenderFlagWordOfExactlyEightIsAccepted) {
    auto engine = makeEngine();
    Block loud(4, 0.5f, 0.0f);
    // The word is compared as a whole and not masked: 8 | 16 = 24 contains the accepted bit and is
    // still refused. Refusal returns status 0 and leaves the sample time at its initial -1.
    for (std::uint32_t flags : {0u, 4u, 8u | 16u, 8u | 4u, 16u, 0xFFFFFFFFu}) {
        EXPECT_EQ(render(*engine, flags, 100, loud), 0);
        EXPECT_EQ(engine->level(), 0.0) << flags;
        EXPECT_EQ(engine->lastSampleTime.load(), -1.0) << flags;
    }
}

TEST_F(EngineFixture, RenderLongerThanTheRingChangesNothing) {
    auto engine = makeEngine();
    // The ring holds kRingBlocks blocks of 512 frames, and this is also the longest single render
    // it accepts.
    const std::int64_t capacity = 512 * Engine::kRingBlocks;
    EXPECT_EQ(engine->buffer.capacity, capacity);
    Block first(4, 0.3f);
    render(*engine, 8, 0, first);
    // Four samples of 0.3 give a sum of 0.36 and so a level of about 0.6, clearly different from
    // what the oversized block would produce.
    const double before = engine->level();

    Block tooLong(static_cast<std::uint32_t>(capacity + 1), 0.9f, 0.9f);
    render(*engine, 8, 4, tooLong);
    EXPECT_EQ(engine->level(), before);
    // The refused block was stamped 4, so a sample time still at 0 shows that it was dropped
    // before any state changed.
    EXPECT_EQ(engine->lastSampleTime.load(), 0.0);

    // Exactly the capacity is accepted; its silence brings the level down to 0, which proves that
    // the block was processed.
    Block exact(static_cast<std::uint32_t>(capacity), 0.0f);
    render(*engine, 8, 4, exact);
    EXPECT_EQ(engine->level(), 0.0);
}

TEST_F(EngineFixture, NotificationWithoutBufferListOrTimeStampChangesNothing) {
    auto engine = makeEngine();
    std::uint32_t flags = 8;
    platform::audio::AudioTimeStamp stamp{10, 0};
    EXPECT_EQ(Engine::renderNotification(engine.get(), &flags, &stamp, 0, 4, nullptr), 0);
    EXPECT_EQ(Engine::renderNotification(engine.get(), &flags, nullptr, 0, 4, nullptr), 0);
    EXPECT_EQ(engine->lastSampleTime.load(), -1.0);
}

TEST_F(EngineFixture, BuildsAMutedEngineBoundToTheDeviceAtItsRate) {
    // The rate has to be set before the engine is built, since the check is that the format takes
    // the device's rate at construction.
    ASSERT_EQ(system->device()->setNominalSampleRate(88200), 0);
    auto engine = makeEngine(3);
    EXPECT_EQ(engine->format.sampleRate, 88200);
    EXPECT_EQ(engine->format.channelCount, 2u);
    EXPECT_FALSE(engine->format.interleaved);
    EXPECT_EQ(engine->engine->outputVolume(), 0.0f);
    EXPECT_EQ(engine->device, system->device());
    EXPECT_TRUE(log.standardOutput().empty()) << log.standardOutput();
    // Destruction prints the marker line; the check just before shows that building printed
    // nothing.
    engine.reset();
    EXPECT_EQ(log.standardOutput(), "11111111111\n");
}

TEST_F(EngineFixture, BindingAGoneDevicePrintsTheStatusAndStillBuilds) {
    // The device is fetched before the unplug so that the engine can be handed one that has
    // already gone.
    auto device = system->device();
    hardware.unplug();
    auto engine = std::make_unique<Engine>(device, 0);
    const std::string out = log.standardOutput();
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test.
    EXPECT_EQ(out.rfind("Error: -2 ->  ", 0), 0u) << out;
    EXPECT_NE(out.find("Engine.cpp:"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
    EXPECT_EQ(engine->buffer.capacity, 512 * Engine::kRingBlocks);
}

TEST_F(EngineFixture, CapturedChannelReachesTheEngineThroughTheDevice) {
    auto otgIn3 = makeEngine(2);  // even: client channel 0
    auto otgIn4 = makeEngine(3);  // odd: client channel 1
    auto mic1 = makeEngine(0);
    for (auto* e : {otgIn3.get(), otgIn4.get(), mic1.get()}) ASSERT_TRUE(e->engine->prepare() && e->engine->start(nullptr));
    system->device()->renderBlocks(3);
    // Three blocks of 512 frames start at 0, 512 and 1024; the stored time is the start of the
    // last one.
    EXPECT_EQ(otgIn3->lastSampleTime.load(), 1024.0);
    EXPECT_GT(otgIn3->level(), 0.5);  // tone of 0.05 over 512 frames: root 0.8
    EXPECT_NEAR(otgIn4->level(), otgIn3->level(), 0.02);
    // -60 dBFS is an amplitude of 0.001; over 512 frames the root is at most about 0.001 * 22.6 =
    // 0.023, well under the limit.
    EXPECT_LT(mic1->level(), 0.05);  // -60 dBFS at gain code 0
}
