// The capture path: one ALSA stream read on its own thread, converted, and handed to
// every engine as its two mapped channels.
#include "platform/audio/alsa/AlsaAudioDevice.h"
#include "platform/audio/alsa/AlsaCaptureStream.h"
#include "tests/platform/audio/alsa/AlsaTestPcms.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <thread>

using namespace platform::audio;
using namespace platform::audio::alsa;

namespace {

constexpr std::uint32_t kChannels = 16;
// Twice what a RecordingSink keeps, so the kept frames lie within a single pass of the signal
// file.
constexpr std::uint32_t kSignalFrames = 4096;

// Records what an engine's render notification receives, up to a fixed number of
// frames (preallocated: the notification runs on the capture thread).
struct RecordingSink {
    static constexpr std::uint32_t kKeep = 2048;
    std::vector<float> left = std::vector<float>(kKeep);
    std::vector<float> right = std::vector<float>(kKeep);
    // Stored after both copies. A test that sees the full count can therefore read the samples
    // below it, although the vectors themselves are not atomic.
    std::atomic<std::uint32_t> kept{0};
    std::atomic<int> calls{0};
    std::atomic<bool> contiguous{true};
    std::atomic<bool> allPostRender{true};
    // Touched by notify alone, so it needs no atomic. Starting at 0 also demands that the first
    // block a sink receives is stamped 0; an engine attached late would count as not contiguous.
    double nextSampleTime = 0;

    static Status notify(void* context, std::uint32_t* flags, const AudioTimeStamp* stamp, std::uint32_t,
                         std::uint32_t frames, AudioBufferList* list) {
        auto* self = static_cast<RecordingSink*>(context);
        self->calls.fetch_add(1);
        if (*flags != kRenderActionPostRender || list->numberBuffers != 2) self->allPostRender = false;
        if (stamp->sampleTime != self->nextSampleTime) self->contiguous = false;
        self->nextSampleTime = stamp->sampleTime + frames;
        const std::uint32_t at = self->kept.load();
        // Clamps to the room left: four blocks of 512 fill the 2048 frames, and later blocks copy
        // nothing but are still counted and checked for their stamps. at never exceeds kKeep, so
        // the unsigned subtraction cannot wrap.
        const std::uint32_t take = std::min(frames, kKeep - at);
        std::memcpy(self->left.data() + at, list->buffers[0].data, take * sizeof(float));
        std::memcpy(self->right.data() + at, list->buffers[1].data, take * sizeof(float));
        self->kept.store(at + take);
        return kNoError;
    }
};

// Stands in for the audio system: id 7 leads to one shared fanout and other ids to none. Engines
// attach to that fanout while a test's stream feeds it, with no device object in between.
class FixedSource : public CaptureSource {
public:
    std::shared_ptr<CaptureFanout> fanout = std::make_shared<CaptureFanout>();
    std::shared_ptr<CaptureFanout> captureFor(ObjectId device) override { return device == 7 ? fanout : nullptr; }
    std::optional<std::uint32_t> bufferFrameSizeOf(ObjectId) override { return 512; }
};

// Polls every 2 ms and asks the condition before looking at the clock, so a result that is already
// there counts even with no time left. It runs no event loop, so it suits results that come from
// other threads.
bool waitFor(const std::function<bool()>& done, int ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class AlsaCapture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const std::string in = dir_.filePath("in.raw").toStdString();
        alsa_test::writeSignalFile(in, kChannels, kSignalFrames);
        config_ = AlsaConfig::fromText(
            alsa_test::filePcmConfig("meter_in", kChannels, in, dir_.filePath("out.raw").toStdString()));
        ASSERT_TRUE(config_);
        source_ = std::make_shared<FixedSource>();
    }

    AlsaCaptureStream::Settings settings(const std::string& pcm = "meter_in") {
        return {pcm, config_, kChannels, 512};
    }

    // Builds a prepared engine that is not yet started. The map has one entry per device channel,
    // but just its first two are used, as the client's left and right; -1 leaves a side silent.
    // The sink is registered by address and must outlive the engine.
    std::unique_ptr<FanoutInputEngine> engineFor(std::int32_t first, std::int32_t second, RecordingSink& sink) {
        auto engine = std::make_unique<FanoutInputEngine>(source_);
        EXPECT_EQ(engine->setCurrentDevice(7), kNoError);
        std::vector<std::int32_t> map(kChannels, -1);
        map[0] = first;
        map[1] = second;
        engine->setChannelMap(map.data(), kChannels);
        engine->connect({48000, 2, false});
        engine->addRenderNotify(&RecordingSink::notify, &sink);
        engine->prepare();
        return engine;
    }

    QTemporaryDir dir_;
    std::shared_ptr<AlsaConfig> config_;
    std::shared_ptr<FixedSource> source_;
};

TEST_F(AlsaCapture, EachEngineGetsItsMappedChannelFromTheOneStream) {
    struct Case {
        std::int32_t map0, map1;
        int silentSide;  // client channel that must stay zero, -1 for none
    };
    const Case cases[] = {{0, -1, 1}, {-1, 5, 0}, {-1, 15, 0}, {12, 3, -1}};
    // Created at its final size, so the addresses given to the engines stay valid, and declared
    // before the engines, so it is destroyed after them.
    std::vector<RecordingSink> sinks(std::size(cases));
    std::vector<std::unique_ptr<FanoutInputEngine>> engines;
    // The engines start before the stream does, so each one receives the block stamped 0 and frame
    // f of a sink is frame f of the signal.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        engines.push_back(engineFor(cases[i].map0, cases[i].map1, sinks[i]));
        std::string error;
        ASSERT_TRUE(engines.back()->start(&error)) << error;
    }
    AlsaCaptureStream stream(settings(), source_->fanout);
    std::string error;
    ASSERT_TRUE(stream.start(48000, &error)) << error;
    ASSERT_TRUE(waitFor([&] {
        for (auto& s : sinks) {
            if (s.kept.load() < RecordingSink::kKeep) return false;
        }
        return true;
    }));
    // Ends the capture before the sample vectors are compared.
    stream.stop();

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const RecordingSink& sink = sinks[i];
        EXPECT_TRUE(sink.allPostRender.load());
        EXPECT_TRUE(sink.contiguous.load());
        // The step of 97 samples 22 frames, from 0 to 2037. It shares no factor with the block
        // size of 512, so the frames fall at different places within their blocks.
        for (std::uint32_t f = 0; f < RecordingSink::kKeep; f += 97) {
            const std::vector<float>* sides[2] = {&sink.left, &sink.right};
            const std::int32_t mapped[2] = {cases[i].map0, cases[i].map1};
            for (int k = 0; k < 2; ++k) {
                // For the map {12, 3}, frame 97 must hold 13 * 100000 + 97 = 1300097 on the left
                // and 400097 on the right. An exact comparison works because the signal's values
                // are whole numbers that a float holds exactly.
                const float expected =
                    mapped[k] < 0 ? 0.0f : alsa_test::signalSample(static_cast<std::uint32_t>(mapped[k]), f);
                ASSERT_EQ((*sides[k])[f], expected) << "frame " << f << " side " << k;
            }
        }
    }
}

TEST_F(AlsaCapture, StoppedEngineGetsNoMoreNotifications) {
    RecordingSink kept, stopped;
    auto keptEngine = engineFor(0, 1, kept);
    auto stoppedEngine = engineFor(2, 3, stopped);
    ASSERT_TRUE(keptEngine->start(nullptr));
    ASSERT_TRUE(stoppedEngine->start(nullptr));
    AlsaCaptureStream stream(settings(), source_->fanout);
    ASSERT_TRUE(stream.start(48000));
    // Makes sure the engine was really being served; otherwise an unchanged count after stop()
    // would prove nothing.
    ASSERT_TRUE(waitFor([&] { return stopped.calls.load() > 0; }));
    stoppedEngine->stop();
    // Read straight after stop() returns, so a notification that was still running at that point
    // would fail the comparison below.
    const int callsAtStop = stopped.calls.load();
    const int keptBefore = kept.calls.load();
    // At least six more blocks for the other engine show that the stream went on and that the
    // stopped one was passed over.
    ASSERT_TRUE(waitFor([&] { return kept.calls.load() > keptBefore + 5; }));
    EXPECT_EQ(stopped.calls.load(), callsAtStop);
    stream.stop();
}

TEST_F(AlsaCapture, ReopenAtAnotherRateKeepsTimeRunning) {
    RecordingSink sink;
    auto engine = engineFor(0, -1, sink);
    ASSERT_TRUE(engine->start(nullptr));
    AlsaCaptureStream stream(settings(), source_->fanout);
    ASSERT_TRUE(stream.start(48000));
    // Some frames must have been captured at the first rate, or the reopening would have no
    // running time to carry on.
    ASSERT_TRUE(waitFor([&] { return stream.framesCaptured() > 0; }));
    std::string error;
    ASSERT_TRUE(stream.reopen(96000, &error)) << error;
    EXPECT_TRUE(stream.isRunning());
    EXPECT_EQ(stream.rate(), 96000u);
    // Taken after the reopening, so growth from here on can come from the reopened stream alone.
    const std::uint64_t before = stream.framesCaptured();
    ASSERT_TRUE(waitFor([&] { return stream.framesCaptured() > before; }));
    stream.stop();
    // The sink compares each stamp with the end of the block before it, so a gap forward fails
    // just as a step back does.
    EXPECT_TRUE(sink.contiguous.load()) << "time stamps must not step back over a reopen";
}

TEST_F(AlsaCapture, OpenFailuresAreReportedNotRun) {
    std::string error;
    AlsaCaptureStream missing(settings("no_such_pcm"), source_->fanout);
    EXPECT_FALSE(missing.start(48000, &error));
    EXPECT_NE(error.find("no_such_pcm"), std::string::npos);
    EXPECT_FALSE(missing.isRunning());

    auto tooMany = settings();
    // Asks for 18 channels of a PCM whose multi layer binds 16, so opening has to fail instead of
    // running with another width.
    tooMany.channels = kChannels + 2;
    AlsaCaptureStream wrongWidth(tooMany, source_->fanout);
    EXPECT_FALSE(wrongWidth.start(48000, &error));
    EXPECT_FALSE(wrongWidth.isRunning());
}

// A listener that is still running when its device is destroyed must see the whole
// device: destruction waits for it before any member goes.
TEST_F(AlsaCapture, DestroyingADeviceWaitsForItsRunningListenerFirst) {
    const auto caps = probePcm("meter_in", SND_PCM_STREAM_CAPTURE, config_.get());
    ASSERT_TRUE(caps);
    SoundCardInfo card;
    card.cardIndex = 3;
    card.name = "meter";
    auto device = AlsaAudioDevice::create(1, card, CardEndpoints{"meter_in", "", config_, 512}, caps,
                                          std::nullopt, source_);
    // The listener reports that it has started, then stays inside its call for 150 ms, long enough
    // for the test to release the device meanwhile.
    struct Probe {
        std::atomic<bool> entered{false};
        std::atomic<bool> sawCapture{false};
        static Status proc(AudioDevice* object, const PropertyAddress*, std::uint32_t, void* client) {
            auto* self = static_cast<Probe*>(client);
            self->entered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            // capture() belongs to the derived class, so this late call needs the AlsaAudioDevice
            // part to be still intact, not just its base.
            self->sawCapture = static_cast<AlsaAudioDevice*>(object)->capture() != nullptr;
            return kNoError;
        }
    } probe;
    ASSERT_EQ(device->addPropertyListener({Selector::nominalSampleRate, Scope::global, 0}, &Probe::proc, &probe),
              kNoError);
    // Picks a rate that differs from the present one, because setting the same rate again would
    // not call the listener.
    const double other = device->nominalSampleRate() == 44100.0 ? 48000.0 : 44100.0;
    ASSERT_EQ(device->setNominalSampleRate(other), kNoError);
    ASSERT_TRUE(waitFor([&] { return probe.entered.load(); }));
    // Releases the test's reference while the listener sleeps. It must not return before the
    // listener has finished, or sawCapture would still be false below.
    device.reset();
    EXPECT_TRUE(probe.sawCapture.load());
}

// The input is ordered by frame and the expected values by channel, so a mix-up of the two orders
// shows. The largest int32 sample is expected as exactly 1.0f because a float's 24-bit mantissa
// cannot hold 2147483647 / 2147483648; the 24-bit maximum still fits and stays just below 1.
TEST(AlsaSampleConversion, FormatsBecomePlanarFloats) {
    // Two channels, two frames each: (ch0 f0, ch1 f0, ch0 f1, ch1 f1).
    const unsigned char s16[] = {0x00, 0x40, 0x00, 0x80, 0xff, 0x7f, 0x00, 0x00};
    const unsigned char s24[] = {0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0xff, 0xff, 0x7f, 0x00, 0x00, 0x00};
    const unsigned char s32[] = {0, 0, 0, 0x40, 0, 0, 0, 0x80, 0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0};
    const float f32[] = {0.5f, -1.0f, 0.25f, 0.0f};
    struct Case {
        SampleFormat format;
        const void* data;
        float expected[4];  // ch0 f0, ch0 f1, ch1 f0, ch1 f1
    };
    const Case cases[] = {
        {SampleFormat::int16, s16, {0.5f, 32767.0f / 32768.0f, -1.0f, 0.0f}},
        {SampleFormat::int24Packed, s24, {0.5f, 8388607.0f / 8388608.0f, -1.0f, 0.0f}},
        {SampleFormat::int32, s32, {0.5f, 1.0f, -1.0f, 0.0f}},
        {SampleFormat::float32, f32, {0.5f, 0.25f, -1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        float ch0[2], ch1[2];
        float* planar[2] = {ch0, ch1};
        deinterleaveToFloat(c.format, c.data, 2, 2, planar);
        // The format is cast to int so that a failure can print which row it belongs to.
        EXPECT_FLOAT_EQ(ch0[0], c.expected[0]) << static_cast<int>(c.format);
        EXPECT_FLOAT_EQ(ch0[1], c.expected[1]) << static_cast<int>(c.format);
        EXPECT_FLOAT_EQ(ch1[0], c.expected[2]) << static_cast<int>(c.format);
        EXPECT_FLOAT_EQ(ch1[1], c.expected[3]) << static_cast<int>(c.format);
    }
}

}  // namespace
