/*
 * Checks the meter that follows the default output device. Buffers are first handed straight to
 * its level function, covering the scaling and the inputs that must leave the level alone. Then a
 * meter is started on the simulated device, fed with rendered blocks and direct notifications, and
 * stopped. The last test builds one with no device at all and expects logged failures instead of a
 * crash.
 */
#include "core/audio/QAVAudioEngine.h"
#include "platform/sim/SimulatedAudioSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using platform::audio::AudioBuffer;
using platform::audio::AudioBufferList;

namespace {

class DefaultOutputMeter : public ::testing::Test {
protected:
    DefaultOutputMeter() : hardware(platform::sim::SimulatedInterface::Identity{}) {
        hardware.plug();
        system = platform::sim::SimulatedAudioSystem::create(hardware, platform::sim::Pacing::manual);
    }
    // Builds a new meter for each call, so no level carries over between cases. The samples come
    // by value because the buffer needs a writable pointer that stays valid during the call.
    double levelOf(std::vector<float> samples, std::uint32_t frameCount) {
        QAVAudioEngine meter(*system, 0);
        AudioBuffer buffer{1, static_cast<std::uint32_t>(samples.size() * 4), samples.data()};
        AudioBufferList list{1, &buffer};
        meter.getVolumeIntensityFromBuffer(&list, frameCount);
        return meter.volumeIntensity.load();
    }

    testing_support::CleanState clean;
    testing_support::LogCapture log;
    platform::sim::SimulatedInterface hardware;
    std::shared_ptr<platform::sim::SimulatedAudioSystem> system;
};

}  // namespace

TEST_F(DefaultOutputMeter, LevelIsTheScaledMeanAbsoluteValue) {
    struct Case {
        std::vector<float> samples;
        std::uint32_t frames;
        double level;
    };
    // The expected values fit a factor of about 101000 on the mean absolute value, plus 0.1 once
    // the product reaches 0.05, capped at 1. A mean of 1e-6 gives 0.101 + 0.1 = 0.201, 1e-7 gives
    // 0.0101 without the offset, and 1e-5 gives 1.01, cut to 1.0.
    const Case cases[] = {
        {{1e-6f, -1e-6f, 1e-6f, -1e-6f}, 4, 0.201},
        {{0, 0, 0, 0}, 4, 0.0},
        {{1e-5f, -1e-5f}, 2, 1.0},
        {{1e-7f, 1e-7f}, 2, 0.0101},              // below 0.05: no offset
        {{1e-6f, 1.0f}, 1, 0.201},                // only the first frameCount samples count
    };
    for (const Case& c : cases) EXPECT_NEAR(levelOf(c.samples, c.frames), c.level, 1e-4) << c.samples.size();
}

TEST_F(DefaultOutputMeter, EmptyInputLeavesTheLevel) {
    QAVAudioEngine meter(*system, 0);
    // A preset that none of the calls below would produce: had one of them written a level, even
    // 0, the final check would show it.
    meter.volumeIntensity = 0.5;
    std::vector<float> samples{1.0f};
    AudioBuffer none{1, 4, nullptr};
    AudioBuffer one{1, 4, samples.data()};
    AudioBufferList withoutData{1, &none};
    AudioBufferList withData{1, &one};
    AudioBufferList empty{0, nullptr};
    meter.getVolumeIntensityFromBuffer(nullptr, 4);
    meter.getVolumeIntensityFromBuffer(&withData, 0);
    meter.getVolumeIntensityFromBuffer(&empty, 4);
    meter.getVolumeIntensityFromBuffer(&withoutData, 4);
    EXPECT_EQ(meter.volumeIntensity.load(), 0.5);
}

TEST_F(DefaultOutputMeter, MetersTheDefaultOutputDeviceAndAcceptsAnyPostRenderFlags) {
    QAVAudioEngine meter(*system, 3);
    EXPECT_EQ(meter.format.sampleRate, 48000);
    ASSERT_TRUE(meter.engine);
    EXPECT_FLOAT_EQ(meter.engine->outputVolume(), QAVAudioEngine::kMixerVolume);
    meter.startEngine();
    EXPECT_NE(log.systemLog().find("Audio engine started successfully"), std::string::npos);
    system->device()->renderBlocks(1);
    EXPECT_GT(meter.volumeIntensity.load(), 0.0);  // OTG in 4: a tone

    std::vector<float> samples(4, 1e-6f);
    AudioBuffer buffer{1, 16, samples.data()};
    AudioBufferList list{1, &buffer};
    // This meter tests for bit 8 alone, so 8 | 16 passes here although Engine refuses it, and 4 is
    // ignored. The null time stamp does not stop the level from being computed.
    for (std::uint32_t flags : {8u | 16u, 4u}) {
        // Set again on each pass so that an ignored notification is seen as an unchanged 0.9.
        meter.volumeIntensity = 0.9;
        QAVAudioEngine::renderNotification(&meter, &flags, nullptr, 0, 4, &list);
        EXPECT_NEAR(meter.volumeIntensity.load(), flags & 8 ? 0.201 : 0.9, 1e-4) << flags;
    }
    // Stopping also puts the level back to 0 and the sample time back to -1, so no stale reading
    // is left.
    meter.stop();
    EXPECT_EQ(meter.volumeIntensity.load(), 0.0);
    EXPECT_EQ(meter.lastSampleTime.load(), -1.0);
    EXPECT_FALSE(meter.engine->isRunning());
}

TEST_F(DefaultOutputMeter, WithoutDefaultOutputEveryStepLogsAndNothingCrashes) {
    // The unplug comes before construction, so each set-up step of the meter runs without a
    // device.
    hardware.unplug();
    QAVAudioEngine meter(*system, 1);
    const std::string logged = log.systemLog();
    // The texts are looked up anywhere in the log, so their order is free but their wording and
    // status numbers are not.
    for (const char* text : {"获取ID失败: -2", "设置为当前设备失败: -2", "获取采样路失败: -3", "映射失败: -2", "设置回调函数失败: -2"})
        EXPECT_NE(logged.find(text), std::string::npos) << text;
    meter.startEngine();
    EXPECT_NE(log.systemLog().find("Failed to start audio engine: "), std::string::npos);
    meter.stop();
}
