#pragma once
// Meters every input channel of a device through its InputEngines, as the meter engines
// do (channel i lands in client channel i % 2), and checks on the capture thread that
// each engine gets its own channel: the sound-server tests feed a constant per channel.
#include "platform/audio/AudioDevice.h"
#include "platform/audio/InputEngine.h"
#include "platform/crash/ThreadSignalStack.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace testing_support {

class EveryChannelMeter {
public:
    // The value every frame of a channel carries.
    using Expected = std::function<float(std::uint32_t channel)>;
    static constexpr float kTolerance = 1e-3f;

    // A block counts as matched when every frame of both client channels holds what
    // the engine's channel map asks for, and as silent when it holds only zeros (the
    // graph delivers a silent block now and then while it starts or links a client);
    // anything else is wrong.
    struct Sink {
        float expected[2] = {0, 0};
        std::atomic<std::uint64_t> matchedBlocks{0};
        std::atomic<std::uint64_t> silentBlocks{0};
        std::atomic<std::uint64_t> wrongBlocks{0};
        std::atomic<double> endSampleTime{0};
        std::atomic<bool> allPostRender{true};
        // The capture thread can run the crash handlers should it overflow its stack.
        std::atomic<bool> onThreadWithSignalStack{true};

        static platform::audio::Status notify(void* context, std::uint32_t* flags,
                                              const platform::audio::AudioTimeStamp* stamp, std::uint32_t,
                                              std::uint32_t frames, platform::audio::AudioBufferList* list) {
            auto* self = static_cast<Sink*>(context);
            if (!platform::crash::ThreadSignalStack::threadHasOne()) self->onThreadWithSignalStack = false;
            if (*flags != platform::audio::kRenderActionPostRender || list->numberBuffers != 2) {
                self->allPostRender = false;
            }
            bool matched = frames > 0;
            bool silent = true;
            for (int k = 0; k < 2; ++k) {
                const auto* samples = static_cast<const float*>(list->buffers[k].data);
                for (std::uint32_t f = 0; f < frames; ++f) {
                    matched = matched && std::fabs(samples[f] - self->expected[k]) <= kTolerance;
                    silent = silent && samples[f] == 0.0f;
                }
            }
            (matched ? self->matchedBlocks : silent ? self->silentBlocks : self->wrongBlocks).fetch_add(1);
            self->endSampleTime.store(stamp->sampleTime + frames);
            return platform::audio::kNoError;
        }
    };

    // Starts one engine per input channel of the device.
    void start(platform::audio::AudioDevice& device, const Expected& expected) {
        using namespace platform::audio;
        sinks_ = std::vector<Sink>(device.channelCount(Scope::input));
        for (std::uint32_t i = 0; i < sinks_.size(); ++i) {
            std::vector<std::int32_t> map(sinks_.size(), -1);
            map[i % 2] = static_cast<std::int32_t>(i);
            sinks_[i].expected[i % 2] = expected(i);
            auto engine = device.makeInputEngine();
            ASSERT_EQ(engine->setCurrentDevice(device.id()), kNoError);
            engine->setChannelMap(map.data(), static_cast<std::uint32_t>(map.size()));
            ASSERT_TRUE(engine->connect({device.nominalSampleRate().value_or(48000), 2, false}));
            engine->addRenderNotify(&Sink::notify, &sinks_[i]);
            ASSERT_TRUE(engine->prepare());
            std::string error;
            ASSERT_TRUE(engine->start(&error)) << error;
            engines_.push_back(std::move(engine));
        }
    }
    void stop() { engines_.clear(); }

    // Every engine gets matching blocks (after the source's leading silence), then a
    // further stretch of blocks in which none is wrong (silent ones may pass).
    void expectEveryEngineMeters(const char* when) {
        SCOPED_TRACE(when);
        const std::vector<Counts> before = counts();
        ASSERT_TRUE(waitForEach(before, 3)) << "not every engine got its channel; engine 0 had "
                                            << sinks_[0].matchedBlocks.load() << " matched, "
                                            << sinks_[0].silentBlocks.load() << " silent and "
                                            << sinks_[0].wrongBlocks.load() << " wrong blocks";
        const std::vector<Counts> settled = counts();
        ASSERT_TRUE(waitForEach(settled, 10));
        for (std::size_t i = 0; i < sinks_.size(); ++i) {
            EXPECT_EQ(sinks_[i].wrongBlocks.load(), settled[i].wrong) << "engine " << i;
            EXPECT_TRUE(sinks_[i].allPostRender.load());
            EXPECT_TRUE(sinks_[i].onThreadWithSignalStack.load()) << "engine " << i;
        }
    }
    std::uint64_t totalBlocks() const {
        std::uint64_t n = 0;
        for (const auto& sink : sinks_) n += sink.matchedBlocks.load() + sink.silentBlocks.load() + sink.wrongBlocks.load();
        return n;
    }
    // Frames per second of wall time that reach the first engine.
    double measuredRate() {
        const double startFrames = sinks_[0].endSampleTime.load();
        const auto start = std::chrono::steady_clock::now();
        spinEventLoop(1000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return (sinks_[0].endSampleTime.load() - startFrames) / seconds;
    }

private:
    struct Counts {
        std::uint64_t matched, wrong;
    };
    std::vector<Counts> counts() const {
        std::vector<Counts> c;
        for (const auto& sink : sinks_) c.push_back({sink.matchedBlocks.load(), sink.wrongBlocks.load()});
        return c;
    }
    bool waitForEach(const std::vector<Counts>& from, std::uint64_t moreMatched) {
        return waitUntil(
            [&] {
                for (std::size_t i = 0; i < sinks_.size(); ++i) {
                    if (sinks_[i].matchedBlocks.load() < from[i].matched + moreMatched) return false;
                }
                return true;
            },
            8000);
    }

    std::vector<Sink> sinks_;
    std::vector<std::unique_ptr<platform::audio::InputEngine>> engines_;
};

// Another program's recording (a WAV file of float frames) of the same source: silent
// frames come while the server starts and links the recorder; every other frame must
// hold the source's channels, and half a second of them at least.
inline void expectRecordingHolds(const QString& path, std::uint32_t channels,
                                 const EveryChannelMeter::Expected& expected) {
    QFile wav(path);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    const qsizetype data = bytes.indexOf("data");
    ASSERT_GT(data, 0);
    const auto* samples = reinterpret_cast<const float*>(bytes.constData() + data + 8);
    const qsizetype frames = (bytes.size() - data - 8) / static_cast<qsizetype>(channels * sizeof(float));
    std::uint64_t good = 0, wrong = 0;
    qsizetype firstWrong = -1;
    for (qsizetype f = 0; f < frames; ++f) {
        bool ok = true, silent = true;
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float sample = samples[f * channels + c];
            ok = ok && std::fabs(sample - expected(c)) <= EveryChannelMeter::kTolerance;
            silent = silent && sample == 0.0f;
        }
        if (ok) ++good;
        if (!ok && !silent && wrong++ == 0) firstWrong = f;
    }
    if (firstWrong >= 0) {
        std::string values;
        for (std::uint32_t c = 0; c < channels; ++c) values += std::to_string(samples[firstWrong * channels + c]) + " ";
        ADD_FAILURE() << "frame " << firstWrong << " of " << frames << ": " << values;
    }
    EXPECT_GT(good, 12000u) << "the recording holds " << frames << " frames";
    EXPECT_EQ(wrong, 0u);
}

}  // namespace testing_support
