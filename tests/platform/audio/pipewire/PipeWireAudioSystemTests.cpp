// The PipeWire backend against a private PipeWire + WirePlumber (with-pipewire.sh):
// the interface's node found by its USB ids, its channels reaching the engines
// through one shared stream while another program records the same node, the graph
// rate forced through the settings metadata, and the node's removal and return.
#include "platform/audio/InputEngine.h"
#include "platform/audio/pipewire/PipeWireAudioSystem.h"
#include "tests/platform/audio/RateChangeCounter.h"
#include "tests/platform/audio/SoundServerFixture.h"
#include "tests/platform/audio/pipewire/FakeInterfaceNode.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

using namespace platform::audio;
using namespace platform::audio::pipewire;
using pipewire_test::FakeInterfaceNode;

namespace {

// Must equal the default of FakeInterfaceNode::Options::channels, which interfaceNode() leaves
// untouched.
constexpr std::uint32_t kChannels = 16;
bool waitFor(const std::function<bool()>& done, int ms = 8000) {
    return testing_support::waitUntil(done, ms);
}

// The global id of the node of that node.name, from pw-dump; 0 when there is none.
int nodeIdNamed(const QString& name) {
    QProcess dump;
    dump.start(QStringLiteral("pw-dump"), {});
    // A dump that takes too long counts as "no such node", so a caller that polls simply tries
    // again.
    if (!dump.waitForFinished(5000)) return 0;
    for (const QJsonValue& object : QJsonDocument::fromJson(dump.readAllStandardOutput()).array()) {
        // Objects without info or props give an empty object here, and so an empty name that does
        // not match.
        const QJsonObject props = object[QStringLiteral("info")][QStringLiteral("props")].toObject();
        if (props[QStringLiteral("node.name")].toString() == name) return object[QStringLiteral("id")].toInt();
    }
    return 0;
}

// Adds the PipeWire parts to the shared fixture: the fake node's options, the creation of the
// system, and metering against the constants the fake node plays. A test keeps its
// FakeInterfaceNode as a local, so the node's lifetime decides when the interface is plugged in.
class PipeWireBackend : public testing_support::SoundServerFixture<PipeWireAudioSystem> {
protected:
    // Sets only the placement and the USB ids; the names and the channel count stay at the
    // defaults that the tests compare with.
    static FakeInterfaceNode::Options interfaceNode(FakeInterfaceNode::Ids ids = FakeInterfaceNode::Ids::onDevice) {
        FakeInterfaceNode::Options o;
        o.ids = ids;
        o.vendor = kVendor;
        o.product = kProduct;
        return o;
    }

    void startSystem() {
        system_ = PipeWireAudioSystem::create();
        ASSERT_TRUE(system_) << "no PipeWire server answered";
    }

    // Polls, because the device turns up some time after the system is created. Returns null when
    // the wait runs out, so callers assert on the result.
    std::shared_ptr<AudioDevice> waitForInterface() {
        std::shared_ptr<AudioDevice> found;
        waitFor([&] { return (found = interfaceDevice()) != nullptr; });
        return found;
    }

    // Channel c is expected to read 0.05 x (c + 1), so channel 3 reads 0.2. As the values differ,
    // a swapped or shifted channel shows up as a wrong level.
    void meterEveryChannel(AudioDevice& device) { meter_.start(device, &FakeInterfaceNode::sample); }
    void expectEveryEngineMeters(const char* when) { meter_.expectEveryEngineMeters(when); }
};

// Puts three sources on the server at once, the interface, one without ids and another USB card,
// and checks that each is described by its own properties. The loop repeats this with the
// interface's ids on the Device and then on the node.
TEST_F(PipeWireBackend, FindsTheInterfaceByItsUsbIdsOnTheNodeOrOnItsDevice) {
    struct Case {
        FakeInterfaceNode::Ids ids;
        QString name;  // the Device's product name, else the node's description
    };
    const Case cases[] = {{FakeInterfaceNode::Ids::onDevice, QStringLiteral("Plovik Test")},
                          {FakeInterfaceNode::Ids::onNode, QStringLiteral("Test interface")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ids));
        FakeInterfaceNode node(interfaceNode(c.ids));
        FakeInterfaceNode::Options plain;
        plain.nodeName = "plain-source";
        plain.description = "Plain source";
        plain.ids = FakeInterfaceNode::Ids::none;
        plain.channels = 2;
        FakeInterfaceNode other(plain);
        FakeInterfaceNode::Options webcam;
        webcam.nodeName = "webcam-mic";
        webcam.description = "Webcam";
        webcam.ids = FakeInterfaceNode::Ids::onNode;
        webcam.vendor = 0x046d;
        webcam.product = 0x0825;
        webcam.channels = 1;
        FakeInterfaceNode otherUsb(webcam);
        // The constructors report failure only through this flag, so without the check a missing
        // node would look like a fault of the backend.
        ASSERT_TRUE(node.isRegistered() && other.isRegistered() && otherUsb.isRegistered());
        startSystem();

        std::shared_ptr<AudioDevice> device;
        // Kept from the predicate's last call, so the device examined below is the one that ended
        // the wait.
        ASSERT_TRUE(waitFor([&] { return (device = deviceNamed(interfaceModelUid(c.name))) != nullptr; }));
        EXPECT_EQ(device->transportType(), TransportType::usb);
        EXPECT_TRUE(device->uid()->contains(QLatin1String("USB"))) << device->uid()->toStdString();
        EXPECT_TRUE(device->uid()->endsWith(usbIdsSuffix()));
        EXPECT_EQ(device->name(), c.name);
        EXPECT_EQ(device->channelCount(Scope::input), kChannels);
        EXPECT_EQ(device->nominalSampleRate(), 48000.0);

        std::shared_ptr<AudioDevice> plainDevice;
        ASSERT_TRUE(waitFor([&] {
            for (const auto& d : system_->devices()) {
                // Looked up by its name, since a node without USB ids has no model uid to search
                // for.
                if (d->name() == QLatin1String("Plain source")) plainDevice = d;
            }
            return plainDevice != nullptr;
        }));
        EXPECT_NE(plainDevice->transportType(), TransportType::usb);
        EXPECT_FALSE(plainDevice->uid()->contains(QLatin1String("USB")));
        EXPECT_FALSE(plainDevice->modelUid());
        EXPECT_EQ(plainDevice->channelCount(Scope::input), 2u);

        // Another USB card keeps its own ids, so it can be told from the interface.
        std::shared_ptr<AudioDevice> webcamDevice;
        // The name is the node's description followed by the ids in upper-case hex without the
        // prefix: the property "0x046d" appears as 046D.
        ASSERT_TRUE(waitFor([&] { return (webcamDevice = deviceNamed(QStringLiteral("Webcam:046D:0825"))) != nullptr; }));
        EXPECT_EQ(webcamDevice->transportType(), TransportType::usb);
        EXPECT_NE(webcamDevice->uid(), device->uid());
        EXPECT_TRUE(webcamDevice->uid()->endsWith(QLatin1String(":046D:0825")));
        // The system goes while the three nodes still exist, and the next case starts with a new
        // one that has to discover its nodes afresh.
        system_.reset();
    }
}

// Meters the node alone, then with pw-record attached, and finally checks the recorded file, so
// both readers must get the full set of channels at the same time.
TEST_F(PipeWireBackend, EachEngineMetersItsChannelWhileAnotherProgramRecordsTheNode) {
    FakeInterfaceNode node(interfaceNode());
    startSystem();
    auto device = waitForInterface();
    ASSERT_TRUE(device);
    meterEveryChannel(*device);
    expectEveryEngineMeters("the panel alone");

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rec.wav"));
    QStringList map;
    // Gives AUX0 to AUX15, the same positions the fake node declares, so that channel 3 of the
    // file is channel 3 of the node and nothing is remixed.
    for (std::uint32_t c = 0; c < kChannels; ++c) map << QStringLiteral("AUX%1").arg(c);
    QProcess recorder;
    recorder.start(QStringLiteral("pw-record"),
                   {QStringLiteral("--target"), QStringLiteral("test-iface-in"), QStringLiteral("--channels"),
                    QString::number(kChannels), QStringLiteral("--format"), QStringLiteral("f32"),
                    QStringLiteral("--rate"), QStringLiteral("48000"), QStringLiteral("--channel-map"),
                    map.join(','), file});
    ASSERT_TRUE(recorder.waitForStarted());
    expectEveryEngineMeters("while pw-record records the same node");
    // Lets the recorder collect half a second of sound for the check of the file.
    testing_support::spinEventLoop(500);
    ::kill(static_cast<pid_t>(recorder.processId()), SIGINT);
    // SIGINT makes pw-record end in an orderly way and finish the file; reading it before the
    // process has exited could find it incomplete.
    ASSERT_TRUE(recorder.waitForFinished(5000));

    // The recording holds the node's channels too: the panel took nothing away.
    testing_support::expectRecordingHolds(file, kChannels, &FakeInterfaceNode::sample);
}

// Follows a rate change through each place where it shows: the device's own answer, the listener,
// the server's metadata, and the pace at which blocks reach the engines.
TEST_F(PipeWireBackend, SettingTheRateForcesTheGraphAndTheNodeFollows) {
    FakeInterfaceNode node(interfaceNode());
    startSystem();
    auto device = waitForInterface();
    ASSERT_TRUE(device);
    testing_support::RateChangeCounter rateCalls(*device);
    ASSERT_TRUE(rateCalls.isRegistered());
    meterEveryChannel(*device);
    expectEveryEngineMeters("at 48 kHz");
    // 72000 lies midway between 48000 and 96000, so a rough measurement is enough to tell the two
    // rates apart.
    EXPECT_LT(meter_.measuredRate(), 72000);

    EXPECT_EQ(device->setNominalSampleRate(96000), kNoError);
    // Read straight after the call, without waiting: the device must already report the new rate,
    // while the notification may come later.
    EXPECT_EQ(device->nominalSampleRate(), 96000.0);
    ASSERT_TRUE(waitFor([&] { return rateCalls.calls() == 1; }));

    // Asks the server through a separate program, so the check does not rest on what the backend
    // says about itself.
    QProcess metadata;
    metadata.start(QStringLiteral("pw-metadata"), {QStringLiteral("-n"), QStringLiteral("settings")});
    ASSERT_TRUE(metadata.waitForFinished(5000));
    EXPECT_TRUE(metadata.readAllStandardOutput().contains("key:'clock.force-rate' value:'96000'"));

    // The shared stream follows the graph: blocks now come at 96 kHz, still right.
    expectEveryEngineMeters("at 96 kHz");
    EXPECT_GT(meter_.measuredRate(), 72000);

    // Asking for the rate the device runs at changes nothing and tells nobody.
    EXPECT_EQ(device->setNominalSampleRate(96000), kNoError);
    // An impossible rate is refused with an error, whereas the repeated rate above succeeds;
    // neither may add a notification.
    EXPECT_EQ(device->setNominalSampleRate(12.5), kErrorInvalidArgument);
    // Gives an unwanted notification time to arrive before the count is checked. It must still be
    // 1, from the change to 96000.
    testing_support::spinEventLoop(200);
    EXPECT_EQ(rateCalls.calls(), 1);
    rateCalls.stop();
    // The forced rate outlives its client: give the next test a graph that is not forced.
    QProcess::execute(QStringLiteral("pw-metadata"),
                      {QStringLiteral("-n"), QStringLiteral("settings"), QStringLiteral("0"),
                       QStringLiteral("clock.force-rate"), QStringLiteral("0")});
}

// Halves the volume of the first meter stream, ends that stream and meters again. If the restored
// volume were applied, channel 3 would read 0.1 instead of 0.2.
TEST_F(PipeWireBackend, AVolumeTheSessionManagerRestoresDoesNotScaleTheMeters) {
    FakeInterfaceNode node(interfaceNode());
    startSystem();
    auto device = waitForInterface();
    ASSERT_TRUE(device);
    meterEveryChannel(*device);
    expectEveryEngineMeters("first stream");
    // Someone turns the meter stream down; the session manager keeps that volume for
    // the streams of this application and gives it to the next one.
    int stream = 0;
    // The stream may not be listed yet, so its id is polled for; 0 means not found and keeps the
    // wait going.
    ASSERT_TRUE(waitFor([&] { return (stream = nodeIdNamed(QStringLiteral("Plovik_Controller meter"))) != 0; }));
    QStringList halves;
    // One value for each channel, because channelVolumes is an array with an entry per channel.
    for (std::uint32_t c = 0; c < kChannels; ++c) halves << QStringLiteral("0.5");
    ASSERT_EQ(QProcess::execute(QStringLiteral("pw-cli"),
                                {QStringLiteral("set-param"), QString::number(stream), QStringLiteral("Props"),
                                 QStringLiteral("{ \"channelVolumes\": [ %1 ] }").arg(halves.join(','))}),
              0);
    // Leaves the session manager time to notice and store the volume before the stream disappears.
    testing_support::spinEventLoop(500);
    meter_.stop();  // the stream goes with the last engine
    meterEveryChannel(*device);
    expectEveryEngineMeters("second stream");
}

// Unplugs and replugs the interface while it is being metered. A second source stays present
// throughout, so a stream that was moved to it would be noticed by the blocks it delivers.
TEST_F(PipeWireBackend, NodeRemovalAndReturnDriveTheDeviceListAndTheStreamIsMadeAgain) {
    auto node = std::make_unique<FakeInterfaceNode>(interfaceNode());
    FakeInterfaceNode::Options plain;
    plain.nodeName = "default-source";
    plain.ids = FakeInterfaceNode::Ids::none;
    FakeInterfaceNode otherSource(plain);  // where a stream without its target would go
    startSystem();
    auto device = waitForInterface();
    ASSERT_TRUE(device);
    meterEveryChannel(*device);
    expectEveryEngineMeters("before the unplug");
    // Drops earlier announcements, so that the first entry after the unplug is the one it caused.
    lists_.clear();

    node.reset();
    ASSERT_TRUE(waitFor([&] { return !lists_.empty(); }));
    // Empty although the other source is still running: the announced list holds the interface,
    // not every source.
    EXPECT_TRUE(lists_.front().isEmpty());
    EXPECT_FALSE(interfaceDevice());
    // The test still holds the device object, but its id must no longer lead to a capture.
    EXPECT_FALSE(system_->captureFor(device->id()));
    // Gone means gone: nothing reaches the engines from the other source meanwhile.
    testing_support::spinEventLoop(300);
    // The count is taken after 300 ms, so blocks already under way do not matter, and must then
    // stand still for 700 ms.
    const std::uint64_t blocksWhileGone = meter_.totalBlocks();
    testing_support::spinEventLoop(700);
    EXPECT_EQ(meter_.totalBlocks(), blocksWhileGone);

    lists_.clear();
    // The new node has the same names and USB ids as the old one, which lets it be recognised as
    // the same interface.
    node = std::make_unique<FakeInterfaceNode>(interfaceNode());
    ASSERT_TRUE(waitFor([&] { return !lists_.empty(); }));
    ASSERT_EQ(lists_.front().size(), 1);
    // Compares pointers, not contents: a holder of the old device can go on using it after the
    // replug.
    EXPECT_EQ(lists_.front().front(), device);  // the same device object, listed again
    EXPECT_EQ(interfaceDevice(), device);
    // Metering is not started again here, so the engines from before the unplug must get their
    // blocks from a newly made stream.
    expectEveryEngineMeters("after the node came back");
}

// The reverse order of the other tests: the system runs first and the interface arrives
// afterwards, so it must be found through an announcement and not by the initial scan.
TEST_F(PipeWireBackend, NodeThatAppearsLaterIsAnnouncedAndMeteredFromThen) {
    startSystem();
    EXPECT_FALSE(interfaceDevice());
    FakeInterfaceNode node(interfaceNode());
    // Looks at the latest list, since an empty one may have been announced before the node
    // appeared.
    ASSERT_TRUE(waitFor([&] { return !lists_.empty() && !lists_.back().isEmpty(); }));
    const auto device = lists_.back().front();
    EXPECT_EQ(device->modelUid(), interfaceModelUid());
    EXPECT_EQ(device->channelCount(Scope::input), kChannels);
    meterEveryChannel(*device);
    expectEveryEngineMeters("the late node");
}

}  // namespace
