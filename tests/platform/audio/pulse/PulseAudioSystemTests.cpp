// The PulseAudio backend against a private PulseAudio server (with-pulseaudio.sh):
// the interface's source found by its USB ids, its channels reaching the engines
// through one shared record stream while another program records the same source, a
// rate change, and the source's removal and return.
#include "platform/audio/pulse/PulseAudioSystem.h"
#include "tests/platform/audio/RateChangeCounter.h"
#include "tests/platform/audio/SoundServerFixture.h"
#include "tests/platform/audio/pulse/FakePulseInterface.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <optional>

using namespace platform::audio;
using namespace platform::audio::pulse;
using pulse_test::FakePulseInterface;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 8000) { return testing_support::waitUntil(done, ms); }

// Holds the source and the device for tests that want the source on the server before the system
// exists. A test about a source that comes later calls startSystem() alone and makes its own
// FakePulseInterface.
class PulseBackend : public testing_support::SoundServerFixture<PulseAudioSystem> {
protected:
    void TearDown() override {
        // As a test's own locals would at its end: the device let go, then the source removed.
        device_.reset();
        fake_.reset();
        SoundServerFixture::TearDown();
    }

    void startSystem() {
        system_ = PulseAudioSystem::create();
        ASSERT_TRUE(system_) << "no PulseAudio server answered";
    }
    // The interface's source on the server, then the system, which finds it at start.
    void startWithInterface() {
        fake_.emplace(kVendor, kProduct);
        ASSERT_TRUE(fake_->isReady());
        // An ASSERT inside a helper leaves only that helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_NO_FATAL_FAILURE(startSystem());
        device_ = interfaceDevice();
        ASSERT_TRUE(device_);
    }
    // The expected levels come from the same function that fills the sink: channel 0 carries 0.05
    // and channel 15 carries 0.8. As no two channels share a value, swapped channels would show.
    void meterEveryChannel(AudioDevice& device) { meter_.start(device, &FakePulseInterface::sample); }

    std::optional<FakePulseInterface> fake_;
    std::shared_ptr<AudioDevice> device_;  // the interface's, once startWithInterface() found it
};

TEST_F(PulseBackend, FindsTheInterfaceByItsUsbIdsAndLeavesMonitorsOut) {
    ASSERT_NO_FATAL_FAILURE(startWithInterface());
    const auto device = device_;
    EXPECT_EQ(device->transportType(), TransportType::usb);
    EXPECT_TRUE(device->uid()->contains(QLatin1String("USB")));
    EXPECT_TRUE(device->uid()->endsWith(usbIdsSuffix()));
    EXPECT_EQ(device->name(), QStringLiteral("Plovik Test"));
    EXPECT_EQ(device->channelCount(Scope::input), FakePulseInterface::kChannels);
    // This is the null sink's rate; the remap source is loaded without a rate of its own and takes
    // its master's.
    EXPECT_EQ(device->nominalSampleRate(), 48000.0);
    EXPECT_EQ(system_->devices().size(), 1) << "the null sink's monitor is no device";
}

TEST_F(PulseBackend, EachEngineMetersItsChannelWhileAnotherProgramRecordsTheSource) {
    ASSERT_NO_FATAL_FAILURE(startWithInterface());
    const auto device = device_;
    meterEveryChannel(*device);
    meter_.expectEveryEngineMeters("the panel alone");

    // Declared before the recorder, so the directory is still there until the process object is
    // gone.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rec.wav"));
    QStringList map;
    // The same position names as in the source's map, so that the server hands parecord the
    // channels one to one instead of remixing them.
    for (std::uint32_t c = 0; c < FakePulseInterface::kChannels; ++c) map << QStringLiteral("aux%1").arg(c);
    QProcess recorder;
    recorder.start(QStringLiteral("parecord"),
                   {QStringLiteral("--device=") + FakePulseInterface::kSourceName,
                    QStringLiteral("--channels=%1").arg(FakePulseInterface::kChannels),
                    QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                    QStringLiteral("--channel-map=") + map.join(','), QStringLiteral("--file-format=wav"), file});
    ASSERT_TRUE(recorder.waitForStarted());
    meter_.expectEveryEngineMeters("while parecord records the same source");
    testing_support::spinEventLoop(500);
    ::kill(static_cast<pid_t>(recorder.processId()), SIGINT);
    // On SIGINT parecord closes its file and exits by itself. The WAV file is read only after
    // that, when it is complete.
    ASSERT_TRUE(recorder.waitForFinished(5000));
    testing_support::expectRecordingHolds(file, FakePulseInterface::kChannels, &FakePulseInterface::sample);
}

TEST_F(PulseBackend, SettingTheRateOpensTheStreamAgainAtThatRate) {
    ASSERT_NO_FATAL_FAILURE(startWithInterface());
    const auto device = device_;
    testing_support::RateChangeCounter rateCalls(*device);
    ASSERT_TRUE(rateCalls.isRegistered());
    meterEveryChannel(*device);
    meter_.expectEveryEngineMeters("at 48 kHz");
    // 72000 lies midway between 48000 and 96000, so a roughly measured rate is enough to tell
    // which of the two the stream runs at.
    EXPECT_LT(meter_.measuredRate(), 72000);

    EXPECT_EQ(device->setNominalSampleRate(96000), kNoError);
    EXPECT_EQ(device->nominalSampleRate(), 96000.0);
    ASSERT_TRUE(waitFor([&] { return rateCalls.calls() == 1; }));
    meter_.expectEveryEngineMeters("at 96 kHz");
    EXPECT_GT(meter_.measuredRate(), 72000);

    // Setting the current rate again succeeds but must not notify, and 12.5 is refused. The event
    // loop then runs for 200 ms so that a stray call could still arrive before the count is
    // compared with 1.
    EXPECT_EQ(device->setNominalSampleRate(96000), kNoError);
    EXPECT_EQ(device->setNominalSampleRate(12.5), kErrorInvalidArgument);
    testing_support::spinEventLoop(200);
    EXPECT_EQ(rateCalls.calls(), 1);
    rateCalls.stop();
}

TEST_F(PulseBackend, AVolumeTheServerRestoresDoesNotScaleTheMeters) {
    ASSERT_NO_FATAL_FAILURE(startWithInterface());
    const auto device = device_;
    meterEveryChannel(*device);
    meter_.expectEveryEngineMeters("first stream");
    // Someone turns the meter's stream down; the server stores that volume for the
    // streams of this application and gives it to the next one.
    QProcess list;
    list.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    ASSERT_TRUE(list.waitForFinished(5000));
    // The remap source reads its master through a source output of no client: skip it.
    QString index;
    for (const QString& line : QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList columns = line.split(QLatin1Char('\t'));
        // The short listing has tab-separated columns: index, source, client and more. The third
        // is "-" for an output without a client, and the size test drops the empty piece after the
        // last newline.
        if (columns.size() > 2 && columns[2] != QLatin1String("-")) index = columns[0];
    }
    ASSERT_FALSE(index.isEmpty());
    ASSERT_EQ(QProcess::execute(QStringLiteral("pactl"),
                                {QStringLiteral("set-source-output-volume"), index, QStringLiteral("50%")}),
              0);
    testing_support::spinEventLoop(300);
    meter_.stop();  // the stream goes with the last engine
    // The expected levels are unchanged. PulseAudio's volume scale is cubic, so a restored 50%
    // would scale samples by 0.125 and channel 15 would read 0.1 instead of 0.8.
    meterEveryChannel(*device);
    meter_.expectEveryEngineMeters("second stream");
}

TEST_F(PulseBackend, SourceRemovalAndReturnDriveTheDeviceListAndTheStreamIsMadeAgain) {
    ASSERT_NO_FATAL_FAILURE(startWithInterface());
    const auto device = device_;
    meterEveryChannel(*device);
    meter_.expectEveryEngineMeters("before the unplug");
    // Forgets earlier announcements, so that the first list seen below is the one the removal
    // caused.
    lists_.clear();

    fake_->removeSource();
    ASSERT_TRUE(waitFor([&] { return !lists_.empty(); }));
    EXPECT_TRUE(lists_.front().isEmpty());
    EXPECT_FALSE(interfaceDevice());
    EXPECT_FALSE(system_->captureFor(device->id()));
    // Blocks already on their way get 300 ms to arrive. After that the count has to stand still
    // for 700 ms.
    testing_support::spinEventLoop(300);
    const std::uint64_t blocksWhileGone = meter_.totalBlocks();
    testing_support::spinEventLoop(700);
    EXPECT_EQ(meter_.totalBlocks(), blocksWhileGone) << "the stream went to another source";

    lists_.clear();
    fake_->addSource();
    ASSERT_TRUE(waitFor([&] { return !lists_.empty(); }));
    ASSERT_EQ(lists_.front().size(), 1);
    // The same device object has to come back, not a new one for the same hardware, because the
    // test and the running meter still hold the old one.
    EXPECT_EQ(lists_.front().front(), device);
    // The meter was not started again: the engines from before the unplug must get audio once more
    // without help.
    meter_.expectEveryEngineMeters("after the source came back");
}

TEST_F(PulseBackend, SourceThatAppearsLaterIsAnnouncedAndMeteredFromThen) {
    startSystem();
    EXPECT_FALSE(interfaceDevice());
    FakePulseInterface fake(kVendor, kProduct);
    ASSERT_TRUE(fake.isReady());
    // Searches all lists received so far, since the interface need not be in the first one.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& list : lists_) {
            for (const auto& d : list) {
                if (d->modelUid() == interfaceModelUid()) return true;
            }
        }
        return false;
    }));
    const auto device = interfaceDevice();
    ASSERT_TRUE(device);
    meterEveryChannel(*device);
    meter_.expectEveryEngineMeters("the late source");
}

}  // namespace
