// The two attach paths on the simulated interface: the routing reaches the interface
// whichever path comes first, and the UID attach binds the interface, not another card.
#include "ShellFixture.h"

#include "BuildSettings.h"
#include "Panel/app/CompositionRoot.h"
#include "core/audio/QAVAudioHelper.h"
#include "platform/audio/AudioSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/StubAudioDevice.h"

#include <map>

using testing_support::spinEventLoop;
using testing_support::waitUntil;

namespace {

// wValue (channel + 12 x bus) -> level byte.
using Matrix = std::map<int, int>;

// Three routes at stored levels, with the bytes the interface must hold for them:
// mic 1 -> H1 at 50 %, playback 3 -> O3 at 100 %, playback 1 -> M8 at 30 %.
void storeRouting() {
    QVariantList map;
    for (int column = 0; column < 16; ++column) {
        QVariantList flags;
        for (int row = 0; row < 16; ++row)
            flags.append((column == 0 && row == 0) || (column == 2 && row == 6) || (column == 11 && row == 4));
        map.append(QVariant(flags));
    }
    auto& defaults = platform::UserDefaults::standard();
    defaults.setValue(QStringLiteral("N5VorkelchannelMapArray"), map);
    defaults.setValue(QStringLiteral("volume11"), 50.0);
    defaults.setValue(QStringLiteral("volume73"), 100.0);
    defaults.setValue(QStringLiteral("volume512"), 30.0);
}

const Matrix kStoredRouting = {{8, 0xC0}, {2 + 24, 0x81}, {0 + 132, 0xD9}};

}  // namespace

class AttachFixture : public ShellFixture {
protected:
    // Every crosspoint that is not off.
    Matrix interfaceMatrix() {
        Matrix on;
        for (int wValue = 0; wValue < 144; ++wValue) {
            if (rig_.hardware().crosspoint(wValue) != 0xFF) on[wValue] = rig_.hardware().crosspoint(wValue);
        }
        return on;
    }
    // The crosspoint requests in the interface's log, the last value per crosspoint.
    Matrix crosspointRequests() {
        Matrix sent;
        for (const auto& request : rig_.hardware().requestLog()) {
            if (request.setup.bmRequestType == 0x40 && request.setup.wIndex == 0x1E)
                sent[request.setup.wValue] = request.data;
        }
        return sent;
    }
    void plugAndSettle() {
        rig_.plug();
        ASSERT_TRUE(waitUntil([this] { return mainViewShown(); }, 3000));
        spinEventLoop(300);  // both paths have been heard
    }
};

struct AttachOrder {
    const char* what;
    bool launchPlugged;        // else the plug-in is the first after the start
    double audioArrivalDelay;  // > 0: the USB attach comes first
};
void PrintTo(const AttachOrder& order, std::ostream* out) { *out << order.what; }

class TheStoredRoutingReachesTheInterface : public AttachFixture,
                                            public ::testing::WithParamInterface<AttachOrder> {};

TEST_P(TheStoredRoutingReachesTheInterface, WhicheverAttachPathComesFirst) {
    const AttachOrder& order = GetParam();
    storeRouting();
    if (order.launchPlugged) {
        rig_.plug();
        launch();
        ASSERT_TRUE(waitForEnabledMenu());
        ASSERT_EQ(interfaceMatrix(), kStoredRouting);
        rig_.unplug();
        spinEventLoop(50);
        ASSERT_TRUE(interfaceMatrix().empty()) << "the interface forgets its matrix without power";
    } else {
        launch();
    }
    rig_.audioSystem()->setArrivalDelay(order.audioArrivalDelay);
    rig_.hardware().clearRequestLog();
    plugAndSettle();

    EXPECT_EQ(interfaceMatrix(), kStoredRouting);
    EXPECT_EQ(crosspointRequests(), kStoredRouting) << "no other crosspoint is touched";
}

INSTANTIATE_TEST_SUITE_P(
    AttachOrders, TheStoredRoutingReachesTheInterface,
    ::testing::Values(AttachOrder{"ReplugAudioDeviceFirst", true, 0}, AttachOrder{"ReplugUsbAttachFirst", true, 0.2},
                      AttachOrder{"FirstPlugInAudioDeviceFirst", false, 0},
                      AttachOrder{"FirstPlugInUsbAttachFirst", false, 0.2}),
    [](const ::testing::TestParamInfo<AttachOrder>& info) { return std::string(info.param.what); });

namespace {

// A USB webcam with a microphone: its UID contains "USB" as every USB card's does.
std::shared_ptr<testing_support::StubAudioDevice> usbWebcam() {
    auto webcam = std::make_shared<testing_support::StubAudioDevice>();
    webcam->objectId = 7;
    webcam->deviceName = QStringLiteral("HD Pro Webcam C920");
    webcam->deviceUid = QStringLiteral("USB:C920:046D:0825");
    webcam->deviceModelUid = QStringLiteral("HD Pro Webcam C920:046D:0825");
    webcam->rate = 32000.0;
    webcam->setRateAnswer = platform::audio::kErrorInvalidArgument;
    webcam->inputs = 2;
    return webcam;
}

// The simulated interface's audio system with the webcam listed before it; the
// interface's arrivals are announced as this system's own.
class WithWebcamFirst final : public platform::audio::AudioSystem {
public:
    explicit WithWebcamFirst(std::shared_ptr<platform::audio::AudioSystem> inner)
        : inner_(std::move(inner)), webcam_(usbWebcam()) {
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromUtf8(platform::audio::kDeviceListChangedNotification),
            [this](const platform::Notification& n) {
                if (senderOf(n.object) == inner_.get()) postDeviceListChanged(addedDevicesOf(n.userInfo));
            });
    }
    ~WithWebcamFirst() override { platform::NotificationCenter::defaultCenter().removeObserver(token_); }
    platform::audio::DeviceList devices() const override {
        platform::audio::DeviceList list{webcam_};
        list += inner_->devices();
        return list;
    }

private:
    std::shared_ptr<platform::audio::AudioSystem> inner_;
    std::shared_ptr<testing_support::StubAudioDevice> webcam_;
    platform::NotificationCenter::Token token_{};
};

}  // namespace

TEST_F(AttachFixture, AnotherUsbCardListedFirstIsNeverBound) {
    auto system = std::make_shared<WithWebcamFirst>(rig_.audioSystem());
    services_ = shell::withDevices(services_, system, rig_.usbBus());
    storeRouting();
    rig_.plug();
    launch();
    EXPECT_EQ(controller().hardwareDevice, rig_.audioSystem()->device()) << "at the start";
    ASSERT_TRUE(waitForEnabledMenu());

    rig_.unplug();
    spinEventLoop(50);
    // The interface's audio device comes after its USB attach, so the UID path is the
    // one that can bind.
    rig_.audioSystem()->setArrivalDelay(0.2);
    plugAndSettle();
    EXPECT_EQ(controller().hardwareDevice, rig_.audioSystem()->device()) << "at the re-plug";
    EXPECT_EQ(controller().audio->inputUnits.size(), 16u);
    // Reads stop at the matrix's 12 columns; a webcam's channel count must not cut it further.
    EXPECT_EQ(QAVShareHelper::shared().channelMapArray().size(), 12) << "the stored map keeps its columns";
}

namespace {

// The interface's audio device as a sound system lists it while its capture cannot be
// opened yet: the identity of the simulated device, no inputs.
class WithoutCaptureYet final : public testing_support::StubAudioDevice {
public:
    WithoutCaptureYet(std::shared_ptr<platform::audio::AudioDevice> real, std::uint32_t inputsSoFar)
        : real_(std::move(real)) {
        inputs = inputsSoFar;
        setRateAnswer = platform::audio::kErrorUnsupported;
    }
    QString name() const override { return real_->name(); }
    std::optional<QString> uid() const override { return real_->uid(); }
    std::optional<QString> modelUid() const override { return real_->modelUid(); }
    platform::audio::TransportType transportType() const override { return real_->transportType(); }
    std::optional<double> nominalSampleRate() const override { return real_->nominalSampleRate(); }
    std::uint32_t channelCount(platform::audio::Scope scope) const override {
        return scope == platform::audio::Scope::input ? inputs : real_->channelCount(scope);
    }

private:
    std::shared_ptr<platform::audio::AudioDevice> real_;
};

// Lists the capture-less object until the capture opens, then the simulated device
// in its place, announced as added.
class CaptureOpensLater final : public platform::audio::AudioSystem {
public:
    CaptureOpensLater(std::shared_ptr<platform::audio::AudioDevice> real, std::uint32_t inputsSoFar)
        : real_(std::move(real)), current_(std::make_shared<WithoutCaptureYet>(real_, inputsSoFar)) {}
    platform::audio::DeviceList devices() const override { return {current_}; }
    void captureOpens() {
        current_ = real_;
        postDeviceListChanged({real_});
    }

private:
    std::shared_ptr<platform::audio::AudioDevice> real_;
    std::shared_ptr<platform::audio::AudioDevice> current_;
};

// The device is first listed with no inputs, or with only some of them.
class CaptureGrowsLater : public AttachFixture, public testing::WithParamInterface<std::uint32_t> {};

}  // namespace

TEST_P(CaptureGrowsLater, TheBindingTakesTheInputsOfADeviceWhoseCaptureOpensLater) {
    const std::uint32_t inputsSoFar = GetParam();
    storeRouting();
    const QVariantList storedMap = QAVShareHelper::shared().channelMapArray();
    rig_.plug();
    spinEventLoop(20);
    auto system = std::make_shared<CaptureOpensLater>(rig_.audioSystem()->device(), inputsSoFar);
    services_ = shell::withDevices(services_, system, rig_.usbBus());
    launch();
    ASSERT_EQ(controller().hardwareDevice, system->devices().front());
    EXPECT_EQ(controller().audio->inputUnits.size(), inputsSoFar) << "engines only for the capture there is";

    system->captureOpens();
    ASSERT_TRUE(waitUntil([&] { return controller().hardwareDevice == rig_.audioSystem()->device(); }, 2000));
    EXPECT_EQ(audioHelpersMade_, 1);
    EXPECT_EQ(controller().audio->inputUnits.size(), 16u);
    EXPECT_EQ(rig_.audioSystem()->captureFor(rig_.audioSystem()->device()->id())->attachedCount(), 16u)
        << "every engine meters the new device";
    // The routing records take the stored routing wherever there was no record to carry over.
    const auto& records = controller().audio->outputUnits;
    ASSERT_EQ(records.size(), 16u);
    EXPECT_TRUE(records[0]->isStart && records[0]->enableArray[0]);
    EXPECT_TRUE(records[2]->isStart && records[2]->enableArray[6]);
    EXPECT_TRUE(records[11]->isStart && records[11]->enableArray[4]);
    EXPECT_FALSE(records[1]->isStart);
    EXPECT_EQ(QAVShareHelper::shared().channelMapArray(), storedMap);
}

INSTANTIATE_TEST_SUITE_P(InputsFirstListed, CaptureGrowsLater, testing::Values(0u, 2u));
