// The PipeWire backend against a private PipeWire + WirePlumber (with-pipewire.sh):
// the interface's node found by its USB ids, its channels reaching the engines
// through one shared stream while another program records the same node, the graph
// rate forced through the settings metadata, and the node's removal and return.
#include "BuildSettings.h"
#include "platform/audio/InputEngine.h"
#include "platform/audio/pipewire/PipeWireAudioSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/platform/audio/pipewire/FakeInterfaceNode.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

using namespace platform::audio;
using namespace platform::audio::pipewire;
using pipewire_test::FakeInterfaceNode;

namespace {

constexpr std::uint32_t kChannels = 16;
constexpr float kTolerance = 1e-3f;
const auto kVendor = static_cast<std::uint16_t>(build::usbVendorId);
const auto kProduct = static_cast<std::uint16_t>(build::usbProductId);

QString hex4(std::uint32_t value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

// What one engine's render notification receives, checked on the capture thread
// against the fake node's constants: a block counts as matched when every frame of
// both client channels holds what the engine's channel map asks for.
struct CheckingSink {
    float expected[2] = {0, 0};
    std::atomic<std::uint64_t> matchedBlocks{0};
    std::atomic<std::uint64_t> wrongBlocks{0};
    std::atomic<double> endSampleTime{0};
    std::atomic<bool> allPostRender{true};

    static Status notify(void* context, std::uint32_t* flags, const AudioTimeStamp* stamp, std::uint32_t,
                         std::uint32_t frames, AudioBufferList* list) {
        auto* self = static_cast<CheckingSink*>(context);
        if (*flags != kRenderActionPostRender || list->numberBuffers != 2) self->allPostRender = false;
        bool matched = frames > 0;
        for (int k = 0; k < 2 && matched; ++k) {
            const auto* samples = static_cast<const float*>(list->buffers[k].data);
            for (std::uint32_t f = 0; f < frames && matched; ++f) {
                matched = std::fabs(samples[f] - self->expected[k]) <= kTolerance;
            }
        }
        (matched ? self->matchedBlocks : self->wrongBlocks).fetch_add(1);
        self->endSampleTime.store(stamp->sampleTime + frames);
        return kNoError;
    }
};

struct Snapshot {
    std::uint64_t matched, wrong;
};

bool waitFor(const std::function<bool()>& done, int ms = 8000) {
    return testing_support::waitUntil(done, ms);
}

// The global id of the node of that node.name, from pw-dump; 0 when there is none.
int nodeIdNamed(const QString& name) {
    QProcess dump;
    dump.start(QStringLiteral("pw-dump"), {});
    if (!dump.waitForFinished(5000)) return 0;
    for (const QJsonValue& object : QJsonDocument::fromJson(dump.readAllStandardOutput()).array()) {
        const QJsonObject props = object[QStringLiteral("info")][QStringLiteral("props")].toObject();
        if (props[QStringLiteral("node.name")].toString() == name) return object[QStringLiteral("id")].toInt();
    }
    return 0;
}

class PipeWireBackend : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::ensureCoreApplication();
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            kDeviceListChangedNotification,
            [this](const platform::Notification& n) { lists_.push_back(AudioSystem::addedDevicesOf(n.userInfo)); });
    }
    void TearDown() override {
        engines_.clear();
        system_.reset();
        platform::NotificationCenter::defaultCenter().removeObserver(token_);
    }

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

    std::shared_ptr<AudioDevice> deviceNamed(const QString& modelUid) {
        for (const auto& d : system_->devices()) {
            if (d->modelUid() == modelUid) return d;
        }
        return nullptr;
    }
    QString interfaceModelUid(const QString& name = QStringLiteral("Plovik Test")) const {
        return name + ':' + hex4(kVendor) + ':' + hex4(kProduct);
    }
    std::shared_ptr<AudioDevice> waitForInterface() {
        std::shared_ptr<AudioDevice> found;
        waitFor([&] { return (found = deviceNamed(interfaceModelUid())) != nullptr; });
        return found;
    }

    // One engine per input channel, each with the channel map the meter engines use:
    // channel i lands in client channel i % 2.
    void meterEveryChannel(AudioDevice& device) {
        sinks_ = std::vector<CheckingSink>(device.channelCount(Scope::input));
        for (std::uint32_t i = 0; i < sinks_.size(); ++i) {
            std::vector<std::int32_t> map(sinks_.size(), -1);
            map[i % 2] = static_cast<std::int32_t>(i);
            sinks_[i].expected[i % 2] = FakeInterfaceNode::sample(i);
            auto engine = device.makeInputEngine();
            ASSERT_EQ(engine->setCurrentDevice(device.id()), kNoError);
            engine->setChannelMap(map.data(), static_cast<std::uint32_t>(map.size()));
            ASSERT_TRUE(engine->connect({device.nominalSampleRate().value_or(48000), 2, false}));
            engine->addRenderNotify(&CheckingSink::notify, &sinks_[i]);
            ASSERT_TRUE(engine->prepare());
            std::string error;
            ASSERT_TRUE(engine->start(&error)) << error;
            engines_.push_back(std::move(engine));
        }
    }
    std::vector<Snapshot> snapshot() const {
        std::vector<Snapshot> s;
        for (const auto& sink : sinks_) s.push_back({sink.matchedBlocks.load(), sink.wrongBlocks.load()});
        return s;
    }
    // Every engine gets matching blocks (after the node's leading silence), then a
    // further stretch of blocks in which none is wrong.
    void expectEveryEngineMeters(const char* when) {
        SCOPED_TRACE(when);
        const std::vector<Snapshot> before = snapshot();
        ASSERT_TRUE(waitFor([&] {
            for (std::size_t i = 0; i < sinks_.size(); ++i) {
                if (sinks_[i].matchedBlocks.load() < before[i].matched + 3) return false;
            }
            return true;
        })) << "not every engine got its channel";
        const std::vector<Snapshot> settled = snapshot();
        ASSERT_TRUE(waitFor([&] {
            for (std::size_t i = 0; i < sinks_.size(); ++i) {
                if (sinks_[i].matchedBlocks.load() < settled[i].matched + 10) return false;
            }
            return true;
        }));
        for (std::size_t i = 0; i < sinks_.size(); ++i) {
            EXPECT_EQ(sinks_[i].wrongBlocks.load(), settled[i].wrong) << "engine " << i;
            EXPECT_TRUE(sinks_[i].allPostRender.load());
        }
    }
    std::uint64_t totalBlocks() const {
        std::uint64_t n = 0;
        for (const auto& sink : sinks_) n += sink.matchedBlocks.load() + sink.wrongBlocks.load();
        return n;
    }
    // Frames per second of wall time that reach engine 0.
    double measuredRate() {
        const double startFrames = sinks_[0].endSampleTime.load();
        const auto start = std::chrono::steady_clock::now();
        testing_support::spinEventLoop(1000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return (sinks_[0].endSampleTime.load() - startFrames) / seconds;
    }

    std::shared_ptr<PipeWireAudioSystem> system_;
    std::vector<CheckingSink> sinks_;
    std::vector<std::unique_ptr<InputEngine>> engines_;
    std::vector<DeviceList> lists_;
    platform::NotificationCenter::Token token_{};
};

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
        ASSERT_TRUE(node.isRegistered() && other.isRegistered() && otherUsb.isRegistered());
        startSystem();

        std::shared_ptr<AudioDevice> device;
        ASSERT_TRUE(waitFor([&] { return (device = deviceNamed(interfaceModelUid(c.name))) != nullptr; }));
        EXPECT_EQ(device->transportType(), TransportType::usb);
        EXPECT_TRUE(device->uid()->contains(QLatin1String("USB"))) << device->uid()->toStdString();
        EXPECT_TRUE(device->uid()->endsWith(':' + hex4(kVendor) + ':' + hex4(kProduct)));
        EXPECT_EQ(device->name(), c.name);
        EXPECT_EQ(device->channelCount(Scope::input), kChannels);
        EXPECT_EQ(device->nominalSampleRate(), 48000.0);

        std::shared_ptr<AudioDevice> plainDevice;
        ASSERT_TRUE(waitFor([&] {
            for (const auto& d : system_->devices()) {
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
        ASSERT_TRUE(waitFor([&] { return (webcamDevice = deviceNamed(QStringLiteral("Webcam:046D:0825"))) != nullptr; }));
        EXPECT_EQ(webcamDevice->transportType(), TransportType::usb);
        EXPECT_NE(webcamDevice->uid(), device->uid());
        EXPECT_TRUE(webcamDevice->uid()->endsWith(QLatin1String(":046D:0825")));
        system_.reset();
    }
}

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
    for (std::uint32_t c = 0; c < kChannels; ++c) map << QStringLiteral("AUX%1").arg(c);
    QProcess recorder;
    recorder.start(QStringLiteral("pw-record"),
                   {QStringLiteral("--target"), QStringLiteral("test-iface-in"), QStringLiteral("--channels"),
                    QString::number(kChannels), QStringLiteral("--format"), QStringLiteral("f32"),
                    QStringLiteral("--rate"), QStringLiteral("48000"), QStringLiteral("--channel-map"),
                    map.join(','), file});
    ASSERT_TRUE(recorder.waitForStarted());
    expectEveryEngineMeters("while pw-record records the same node");
    testing_support::spinEventLoop(500);
    ::kill(static_cast<pid_t>(recorder.processId()), SIGINT);
    ASSERT_TRUE(recorder.waitForFinished(5000));

    // The recording holds the node's channels too: the panel took nothing away.
    QFile wav(file);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    const qsizetype data = bytes.indexOf("data");
    ASSERT_GT(data, 0);
    const auto* samples = reinterpret_cast<const float*>(bytes.constData() + data + 8);
    const qsizetype frames = (bytes.size() - data - 8) / static_cast<qsizetype>(kChannels * sizeof(float));
    qsizetype first = 0;
    while (first < frames && samples[first * kChannels] == 0.0f) ++first;
    std::uint64_t good = 0, wrong = 0;
    for (qsizetype f = first; f < frames; ++f) {
        bool ok = true;
        for (std::uint32_t c = 0; c < kChannels; ++c) {
            ok = ok && std::fabs(samples[f * kChannels + c] - FakeInterfaceNode::sample(c)) <= kTolerance;
        }
        (ok ? good : wrong) += 1;
    }
    EXPECT_GT(good, 4800u) << "pw-record captured " << frames << " frames";
    EXPECT_EQ(wrong, 0u);
}

TEST_F(PipeWireBackend, SettingTheRateForcesTheGraphAndTheNodeFollows) {
    FakeInterfaceNode node(interfaceNode());
    startSystem();
    auto device = waitForInterface();
    ASSERT_TRUE(device);
    std::atomic<int> rateCalls{0};
    auto listener = [](AudioDevice*, const PropertyAddress*, std::uint32_t, void* calls) -> Status {
        static_cast<std::atomic<int>*>(calls)->fetch_add(1);
        return kNoError;
    };
    const PropertyAddress rateAddress{Selector::nominalSampleRate, Scope::global, 0};
    ASSERT_EQ(device->addPropertyListener(rateAddress, listener, &rateCalls), kNoError);
    meterEveryChannel(*device);
    expectEveryEngineMeters("at 48 kHz");
    EXPECT_LT(measuredRate(), 72000);

    EXPECT_EQ(device->setNominalSampleRate(96000), kNoError);
    EXPECT_EQ(device->nominalSampleRate(), 96000.0);
    ASSERT_TRUE(waitFor([&] { return rateCalls.load() == 1; }));

    QProcess metadata;
    metadata.start(QStringLiteral("pw-metadata"), {QStringLiteral("-n"), QStringLiteral("settings")});
    ASSERT_TRUE(metadata.waitForFinished(5000));
    EXPECT_TRUE(metadata.readAllStandardOutput().contains("key:'clock.force-rate' value:'96000'"));

    // The shared stream follows the graph: blocks now come at 96 kHz, still right.
    expectEveryEngineMeters("at 96 kHz");
    EXPECT_GT(measuredRate(), 72000);

    // Asking for the rate the device runs at changes nothing and tells nobody.
    EXPECT_EQ(device->setNominalSampleRate(96000), kNoError);
    EXPECT_EQ(device->setNominalSampleRate(12.5), kErrorInvalidArgument);
    testing_support::spinEventLoop(200);
    EXPECT_EQ(rateCalls.load(), 1);
    device->removePropertyListener(rateAddress, listener, &rateCalls);
    // The forced rate outlives its client: give the next test a graph that is not forced.
    QProcess::execute(QStringLiteral("pw-metadata"),
                      {QStringLiteral("-n"), QStringLiteral("settings"), QStringLiteral("0"),
                       QStringLiteral("clock.force-rate"), QStringLiteral("0")});
}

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
    ASSERT_TRUE(waitFor([&] { return (stream = nodeIdNamed(QStringLiteral("Plovik_Controller meter"))) != 0; }));
    QStringList halves;
    for (std::uint32_t c = 0; c < kChannels; ++c) halves << QStringLiteral("0.5");
    ASSERT_EQ(QProcess::execute(QStringLiteral("pw-cli"),
                                {QStringLiteral("set-param"), QString::number(stream), QStringLiteral("Props"),
                                 QStringLiteral("{ \"channelVolumes\": [ %1 ] }").arg(halves.join(','))}),
              0);
    testing_support::spinEventLoop(500);
    engines_.clear();  // the stream goes with the last engine
    meterEveryChannel(*device);
    expectEveryEngineMeters("second stream");
}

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
    lists_.clear();

    node.reset();
    ASSERT_TRUE(waitFor([&] { return !lists_.empty(); }));
    EXPECT_TRUE(lists_.front().isEmpty());
    EXPECT_FALSE(deviceNamed(interfaceModelUid()));
    EXPECT_FALSE(system_->captureFor(device->id()));
    // Gone means gone: nothing reaches the engines from the other source meanwhile.
    testing_support::spinEventLoop(300);
    const std::uint64_t blocksWhileGone = totalBlocks();
    testing_support::spinEventLoop(700);
    EXPECT_EQ(totalBlocks(), blocksWhileGone);

    lists_.clear();
    node = std::make_unique<FakeInterfaceNode>(interfaceNode());
    ASSERT_TRUE(waitFor([&] { return !lists_.empty(); }));
    ASSERT_EQ(lists_.front().size(), 1);
    EXPECT_EQ(lists_.front().front(), device);  // the same device object, listed again
    EXPECT_EQ(deviceNamed(interfaceModelUid()), device);
    expectEveryEngineMeters("after the node came back");
}

TEST_F(PipeWireBackend, NodeThatAppearsLaterIsAnnouncedAndMeteredFromThen) {
    startSystem();
    EXPECT_FALSE(deviceNamed(interfaceModelUid()));
    FakeInterfaceNode node(interfaceNode());
    ASSERT_TRUE(waitFor([&] { return !lists_.empty() && !lists_.back().isEmpty(); }));
    const auto device = lists_.back().front();
    EXPECT_EQ(device->modelUid(), interfaceModelUid());
    EXPECT_EQ(device->channelCount(Scope::input), kChannels);
    meterEveryChannel(*device);
    expectEveryEngineMeters("the late node");
}

}  // namespace
