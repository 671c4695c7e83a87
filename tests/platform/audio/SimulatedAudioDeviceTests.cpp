/*
 * Drives a simulated USB audio interface with vendor control requests and checks the audio device
 * that the simulated system builds on it. The fixture uses manual pacing, so the level tests send
 * requests, render one block by hand and compare the strength of its 16 channels. Other tests
 * cover rate listeners, plug and unplug notifications, and an engine that outlives its device. The
 * last test uses real-time pacing, where blocks arrive on a separate thread, so its results pass
 * through atomics.
 */
#include "platform/audio/CaptureFanout.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sim/SimulatedAudioSystem.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

using namespace platform::audio;
using platform::sim::Pacing;
using platform::sim::SimulatedAudioDevice;
using platform::sim::SimulatedAudioSystem;
using platform::sim::SimulatedInterface;

namespace {

SimulatedInterface::Identity identity() {
    SimulatedInterface::Identity id;
    id.vendorId = 0x1A2B;
    id.productId = 0x00C4;
    id.productName = "Plovik Mixer";
    return id;
}

// The 16 input channels of one rendered block, with the root of each one's sum of
// squares (what a meter would see before its level law).
struct Roots {
    std::array<float, 16> value{};
};

// The root is not divided by the frame count: a sine of amplitude a over 512 frames gives about
// sqrt(512 * a * a / 2) = 16a. Each call renders a new block, so values that must match closely
// have to come from one Roots.
Roots render(SimulatedAudioDevice& device) {
    std::array<std::vector<float>, 16> block;
    for (auto& channel : block) channel.assign(SimulatedAudioDevice::kBufferFrameSize, 0.0f);
    device.renderInto(block);
    Roots roots;
    for (int c = 0; c < 16; ++c) {
        float sum = 0;
        for (float x : block[c]) sum += x * x;
        roots.value[c] = std::sqrt(sum);
    }
    return roots;
}

// The vendor requests the panels send, straight to the interface.
void send(SimulatedInterface& hw, std::uint16_t wIndex, std::uint16_t wValue, std::uint8_t byte) {
    // The packet takes wValue before wIndex, the reverse of this function's parameters; the final
    // 1 is the length of the single data byte. A failed assertion leaves this helper but does not
    // end the calling test.
    platform::sim::SetupPacket setup{0x40, 0x03, wValue, wIndex, 1};
    ASSERT_EQ(hw.controlTransfer(setup, &byte), SimulatedInterface::kSuccess);
}
// The level travels as its complement: 18 is sent as 0xED and 255 as 0x00. hi and lo share wValue,
// so (1, 1) becomes 0x0101.
void setLevel(SimulatedInterface& hw, int hi, int lo, std::uint8_t level) {
    send(hw, 0x00, static_cast<std::uint16_t>(hi << 8 | lo), static_cast<std::uint8_t>(~level));
}
// Unlike a level, the flag is sent as it is, 1 for muted and 0 for open.
void setMute(SimulatedInterface& hw, int hi, int lo, bool on) { send(hw, 0x01, static_cast<std::uint16_t>(hi << 8 | lo), on); }
// Crosspoints are numbered bus by bus with 12 channels to a bus: channel 10 on bus 4 is 10 + 48 =
// 58.
void setCrosspoint(SimulatedInterface& hw, int channel, int bus, std::uint8_t level) {
    send(hw, 0x1E, static_cast<std::uint16_t>(channel + 12 * bus), level);
}

class SimulatedAudio : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::ensureCoreApplication();
        // Plugged before the system is created, so the tests find a device without waiting for an
        // arrival.
        hardware.plug();
        system = SimulatedAudioSystem::create(hardware, Pacing::manual);
    }
    testing_support::CleanState clean;
    // Declared before system and therefore destroyed after it; the system is created on this
    // object.
    SimulatedInterface hardware{identity()};
    std::shared_ptr<SimulatedAudioSystem> system;
};

}  // namespace

TEST_F(SimulatedAudio, DescribesAUsbDeviceWithSixteenInputs) {
    auto device = system->device();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->transportType(), TransportType::usb);
    EXPECT_EQ(device->modelUid(), QString("Plovik Mixer:1A2B:00C4"));
    ASSERT_TRUE(device->uid());
    EXPECT_TRUE(device->uid()->contains("USB"));
    const DeviceList devices = system->devices();
    ASSERT_EQ(devices.size(), 1);
    ASSERT_TRUE(devices[0]);
    EXPECT_EQ(devices[0]->uid(), device->uid());
    EXPECT_EQ(device->channelCount(Scope::input), 16u);
    EXPECT_EQ(device->bufferFrameSize(Scope::output), 512u);
    EXPECT_EQ(device->nominalSampleRate(), 48000.0);
    EXPECT_TRUE(device->isDefaultOutputDevice());
    EXPECT_EQ(system->defaultOutputDevice(), device);
    EXPECT_EQ(system->deviceWithId(device->id()), device);
}

TEST_F(SimulatedAudio, MixerBusesSumTheirRoutedSourcesAtTheCrosspointLevels) {
    auto device = system->device();
    Roots silent = render(*device);
    for (int c = 4; c < 16; ++c) EXPECT_EQ(silent.value[c], 0.0f) << c;  // every crosspoint off
    EXPECT_GT(silent.value[2], 0.5f);  // OTG in 3 carries its tone

    // Source channels 10 and 11 are heard at inputs 2 and 3, and buses 4 to 6 at the inputs of the
    // same number. The expectations below compare those pairs.
    setCrosspoint(hardware, 10, 4, 0x80);  // OTG in 3 -> mixer 1, full
    setCrosspoint(hardware, 11, 5, 0xC0);  // OTG in 4 -> mixer 2, 50 %
    setCrosspoint(hardware, 10, 6, 0x80);  // OTG in 3 and 4 -> mixer 3
    setCrosspoint(hardware, 11, 6, 0x80);
    Roots routed = render(*device);
    EXPECT_NEAR(routed.value[4], routed.value[2], 1e-3);
    const float half = SimulatedInterface::crosspointGain(0xC0);
    EXPECT_NEAR(routed.value[5], half * routed.value[3], 1e-3);
    // Just "greater" is asked for, because the roots of two different tones do not simply add:
    // their squares do, so two equal roots r would give about 1.41r.
    EXPECT_GT(routed.value[6], routed.value[4]);  // two tones add up
    EXPECT_EQ(routed.value[7], 0.0f);
}

TEST_F(SimulatedAudio, MicGainAndMuteShapeTheMicInputs) {
    auto device = system->device();
    const float atZeroDb = render(*device).value[0];
    setLevel(hardware, 1, 1, 18);  // 60 dB
    const float at60 = render(*device).value[0];
    // 60 dB is a factor of 10^(60/20) = 1000. The two values come from separate blocks, hence a
    // tolerance of 6 % instead of the 1e-3 used within one block.
    EXPECT_NEAR(at60 / atZeroDb, 1000.0f, 60.0f);  // blocks differ a little in phase
    setMute(hardware, 1, 1, true);
    EXPECT_EQ(render(*device).value[0], 0.0f);
    EXPECT_GT(render(*device).value[1], 0.0f);  // mic 2 untouched
}

TEST_F(SimulatedAudio, HeadphoneAndOtgOutputsFollowTheirLevelsAndMute) {
    auto device = system->device();
    // Buses 0 to 3 are heard at inputs 12 to 15, and all four get the same source at full level,
    // so differences below come from the output levels alone.
    for (int bus = 0; bus < 4; ++bus) setCrosspoint(hardware, 10, bus, 0x80);
    EXPECT_EQ(render(*device).value[12], 0.0f);  // output levels start at 0
    setLevel(hardware, 0, 1, 255);
    setLevel(hardware, 0, 2, 255);
    setLevel(hardware, 0, 3, 128);
    Roots r = render(*device);
    EXPECT_NEAR(r.value[12], r.value[2], 1e-3);
    EXPECT_NEAR(r.value[13], r.value[2], 1e-3);
    // The output level acts linearly: 128 of 255 leaves about 0.502 of the source.
    EXPECT_NEAR(r.value[14], r.value[2] * 128 / 255, 1e-3);
    // The fourth output is routed like the others but its level was never raised, so it stays
    // silent.
    EXPECT_EQ(r.value[15], 0.0f);
    setMute(hardware, 0, 1, true);
    setMute(hardware, 0, 2, true);
    r = render(*device);
    EXPECT_EQ(r.value[12], 0.0f);
    EXPECT_EQ(r.value[13], 0.0f);
}

namespace {
// Shared by the whole process, so a test that counts has to reset it first. Atomic because
// listeners do not run on the test's thread.
std::atomic<int> rateCalls{0};
Status countRate(AudioDevice*, const PropertyAddress*, std::uint32_t, void*) {
    ++rateCalls;
    return 0;
}
}  // namespace

TEST_F(SimulatedAudio, SettingTheRateFiresTheListenerOnlyForAChange) {
    auto device = system->device();
    rateCalls = 0;
    device->addPropertyListener({Selector::nominalSampleRate, Scope::global, 0}, &countRate, nullptr);
    struct Case {
        double rate;
        Status status;
        int calls;
    };
    // The rows build on each other, and calls is the running total. The second 96000 changes
    // nothing and stays at 1, 44100 makes it 2, the two refused rates leave both rate and total
    // alone, and 88200 makes it 3.
    const Case cases[] = {{96000, kNoError, 1}, {96000, kNoError, 1}, {44100, kNoError, 2},
                          {50000, kErrorInvalidArgument, 2}, {192000, kErrorInvalidArgument, 2}, {88200, kNoError, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(device->setNominalSampleRate(c.rate), c.status) << c.rate;
        // Without draining, a call still under way could be missed here and counted in the next
        // row.
        device->listeners().drain();
        EXPECT_EQ(rateCalls.load(), c.calls) << c.rate;
    }
    EXPECT_EQ(device->nominalSampleRate(), 88200.0);
}

TEST_F(SimulatedAudio, PlugAndUnplugPostTheListChangesOnTheMainThread) {
    std::vector<DeviceList> added;
    int defaultChanges = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(kDeviceListChangedNotification, [&](const platform::Notification& n) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        EXPECT_EQ(AudioSystem::senderOf(n.object), system.get());
        added.push_back(AudioSystem::addedDevicesOf(n.userInfo));
    });
    center.addObserver(kDefaultOutputChangedNotification, [&](const platform::Notification&) { ++defaultChanges; });

    // Holding the object keeps it alive over the unplugging, so its state as a gone device can
    // still be asked for.
    auto first = system->device();
    hardware.unplug();
    EXPECT_TRUE(first->isGone());
    EXPECT_TRUE(system->devices().isEmpty());
    EXPECT_EQ(system->defaultOutputDevice(), nullptr);
    hardware.plug();
    // The observers are called from the event loop, so the changes made above are not counted
    // until it has run.
    testing_support::spinEventLoop(20);

    // Unplugging posts a change with no added device, and plugging in again posts one with the new
    // device.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_TRUE(added[0].isEmpty());
    ASSERT_EQ(added[1].size(), 1);
    EXPECT_EQ(added[1][0], system->device());
    // Plugging in again makes a new object with a new id, so an id kept from before cannot reach
    // the new device by accident.
    EXPECT_NE(system->device()->id(), first->id());
    // Once when the default device went away and once when one came back.
    EXPECT_EQ(defaultChanges, 2);

    FanoutInputEngine stale(system);
    EXPECT_EQ(stale.setCurrentDevice(first->id()), kErrorBadObject);  // the old object is gone
    EXPECT_EQ(first->nominalSampleRate(), std::nullopt);
}

TEST_F(SimulatedAudio, EngineThatOutlivesItsUnpluggedDeviceStopsWithoutTouchingIt) {
    std::unique_ptr<InputEngine> engine;
    std::weak_ptr<SimulatedAudioDevice> device;
    {
        auto plugged = system->device();
        // The weak pointer watches the device without owning it. Once plugged leaves this block,
        // the test holds no owner, so unplugging must free the device unless the engine keeps it.
        device = plugged;
        engine = plugged->makeInputEngine();
        ASSERT_EQ(engine->setCurrentDevice(plugged->id()), kNoError);
        ASSERT_TRUE(engine->prepare());
        ASSERT_TRUE(engine->start(nullptr));
    }
    hardware.unplug();
    ASSERT_TRUE(device.expired());  // the engine keeps the capture, not the device
    engine->stop();                 // the last detach must not reach the freed device
    EXPECT_FALSE(engine->isRunning());
}

TEST(SimulatedAudioRealTime, RendersBlocksInRealTimeOnItsOwnThreadWhileEnginesRun) {
    SimulatedInterface hardware(identity());
    hardware.plug();
    auto system = SimulatedAudioSystem::create(hardware, Pacing::realTime);
    auto device = system->device();

    // Written by the render thread and read by the test. caller is set where the object is made,
    // on the test's thread.
    struct Seen {
        std::atomic<int> blocks{0};
        std::atomic<double> lastTime{-1};
        std::atomic<bool> onCallerThread{false};
        std::thread::id caller = std::this_thread::get_id();
    } seen;
    auto engine = device->makeInputEngine();
    ASSERT_EQ(engine->setCurrentDevice(device->id()), kNoError);
    // Device inputs 2 and 3 become the engine's channels 0 and 1.
    const std::int32_t map[] = {2, 3};
    engine->setChannelMap(map, 2);
    engine->addRenderNotify(
        [](void* context, std::uint32_t*, const AudioTimeStamp* stamp, std::uint32_t, std::uint32_t, AudioBufferList*) {
            auto* s = static_cast<Seen*>(context);
            if (std::this_thread::get_id() == s->caller) s->onCallerThread = true;
            s->lastTime = stamp->sampleTime;
            ++s->blocks;
            return Status{0};
        },
        &seen);
    ASSERT_TRUE(engine->prepare());
    ASSERT_TRUE(engine->start(nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine->stop();
    const int blocks = seen.blocks.load();
    // 300 ms at 48 kHz in blocks of 512 frames is about 28 blocks.
    EXPECT_GE(blocks, 5);  // a loaded machine may starve the thread for a while
    // 40 blocks are about 427 ms, which leaves room for a sleep that runs over its 300 ms.
    EXPECT_LE(blocks, 40);
    // The first block is stamped 0, so the last of 28 blocks would carry 512 * 27 = 13824. A lost
    // or repeated stamp breaks this equation.
    EXPECT_EQ(seen.lastTime.load(), 512.0 * (blocks - 1));
    EXPECT_FALSE(seen.onCallerThread.load());
    // A block lasts about 10.7 ms, so a thread that still ran would add two or more in this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(seen.blocks.load(), blocks);  // nothing after stop
}
