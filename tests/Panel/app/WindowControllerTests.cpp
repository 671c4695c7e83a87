// The window controller and the delegate on the simulated interface.
#include "ShellFixture.h"

#include "BuildSettings.h"
#include "Panel/UI/QAVUnconnectedView.h"
#include "platform/audio/AudioSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/StubAudioDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTest>
#include <QTranslator>

using testing_support::spinEventLoop;

namespace {

// The observer lives only while work runs, so posts from timers or queued events count only if
// work itself spins the event loop. The handler holds a reference to the local count, which is why
// the token has to be removed before the function returns.
int countPosts(const QString& name, const std::function<void()>& work) {
    int count = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(name, [&count](const platform::Notification&) { ++count; });
    work();
    center.removeObserver(token);
    return count;
}

}  // namespace

TEST_F(ShellFixture, LaunchAttachedBindsInsideTheMonitorStartAndEnablesTheMenuTwoSecondsLater) {
    rig_.plug();
    // Started before launch(), so the time measured covers the whole span from the binding to the
    // enabled menu, and a slow launch() cannot make the lower bound below fail.
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
    launch();

    // Load work first, with the device identity still empty; the device is bound inside
    // the monitor's start; the launcher notice comes last.
    EXPECT_EQ(calls_, (QStringList{"login item", "bug report, serial ''", "usb monitor", "main view shown",
                                   "launcher notice"}));
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(QStringLiteral("startup")));
    EXPECT_EQ(audioHelpersMade_, 1);
    EXPECT_EQ(QAVShareHelper::shared().audio, controller().audio);
    EXPECT_FALSE(anyMenuActionEnabled());
    EXPECT_TRUE(tickedRateItems().isEmpty());

    spinEventLoop(1500);
    EXPECT_FALSE(anyMenuActionEnabled());
    ASSERT_TRUE(waitForEnabledMenu());
    // 2 s from the binding, less the 5 % a coarse timer may fire early.
    EXPECT_GE(sinceLaunch.elapsed(), 1850);
    EXPECT_EQ(tickedRateItems(), QStringList{"48000Hz"});
}

TEST_F(ShellFixture, LaunchWithoutTheInterfaceKeepsTheMenuDisabled) {
    launch();
    // Longer than the 2 s delay, so a menu enabled by a timer that does not look for a device
    // would show here.
    spinEventLoop(2200);
    EXPECT_FALSE(anyMenuActionEnabled());
    EXPECT_EQ(controller().panelText(), ViewController::kNotConnectedText);
    EXPECT_EQ(controller().qavMainContaiView, nullptr);
    EXPECT_EQ(audioHelpersMade_, 0);
}

TEST_F(ShellFixture, UnplugAndReplugReuseTheBindingAndTheMainView) {
    rig_.plug();
    launch();
    ASSERT_TRUE(waitForEnabledMenu());
    // Kept as plain pointers to compare identity after the replug: the same objects must come
    // back, not equal new ones.
    QAVAudioHelper* const firstAudio = controller().audio;
    QWidget* const firstMainView = controller().qavMainContaiView;
    // A rate chosen from the menu; the next plug-in brings it back.
    delegate().clickOutline(rateItem("96000Hz"));
    ASSERT_EQ(tickedRateItems(), QStringList{"96000Hz"});

    rig_.unplug();
    spinEventLoop(50);
    EXPECT_FALSE(mainViewShown());
    EXPECT_TRUE(controller().uncontectView->isVisibleTo(&controller()));
    EXPECT_EQ(controller().panelText(), ViewController::kNotConnectedText);
    EXPECT_FALSE(anyMenuActionEnabled());
    EXPECT_FALSE(QAVShareHelper::shared().isInit.load());
    EXPECT_TRUE(QAVShareHelper::shared().timestamp().has_value());
    EXPECT_EQ(controller().hardwareDevice, nullptr);

    rig_.plug();
    spinEventLoop(50);
    EXPECT_TRUE(mainViewShown());
    EXPECT_EQ(audioHelpersMade_, 1);
    EXPECT_EQ(controller().audio, firstAudio);
    EXPECT_EQ(controller().qavMainContaiView, firstMainView);
    EXPECT_EQ(mainViewCount(), 1);
    EXPECT_EQ(controller().hardwareDevice, rig_.audioSystem()->device());

    EXPECT_TRUE(waitForEnabledMenu());
    // The expected tick is built from the rate the device reports, so menu and device have to
    // agree: 96000.0 becomes 96000Hz.
    const double rate = rig_.audioSystem()->device()->nominalSampleRate().value();
    EXPECT_EQ(tickedRateItems(), QStringList{QStringLiteral("%1Hz").arg(rate)});
}

TEST_F(ShellFixture, BothAttachPathsForOnePlugInBindOnce) {
    launch();
    int bindings = countPosts(QStringLiteral("initFinish"), [this] {
        rig_.plug();  // the USB monitor and the audio system both announce it
        // The spin belongs inside the counted work: a second binding arriving through the event
        // loop would otherwise come after the observer is gone.
        spinEventLoop(100);
    });
    EXPECT_EQ(bindings, 1);
    EXPECT_EQ(audioHelpersMade_, 1);
    EXPECT_TRUE(mainViewShown());
    EXPECT_TRUE(QAVShareHelper::shared().timestamp().has_value());
}

TEST_F(ShellFixture, UsbAttachWithAnUnknownOrMissingUidLeavesTheInitializingText) {
    launch();
    auto& center = platform::NotificationCenter::defaultCenter();
    // No uid, an empty one, a number in place of text, and a uid no device has. The checks follow
    // each post without an event loop in between, so the text has to be set while the post is
    // being delivered.
    for (const QVariantMap& userInfo : {QVariantMap{}, QVariantMap{{"uid", ""}}, QVariantMap{{"uid", 7}},
                                        QVariantMap{{"uid", "USB-no-such-device"}}}) {
        center.post(QStringLiteral("rawDeviceAdded"), {}, userInfo);
        EXPECT_EQ(controller().panelText(), ViewController::kInitializingText);
        EXPECT_EQ(controller().hardwareDevice, nullptr);
    }
    EXPECT_EQ(audioHelpersMade_, 0);
}

// The panel's Chinese texts are keys: under another language they are shown in English.
TEST_F(ShellFixture, NotConnectedAndInitializingTextsAreShownInTheUsersLanguage) {
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/plovik_en.qm")));
    // Installed before launch() so that the first panel text is already looked up through it, and
    // removed at the end so that later tests see the Chinese keys again.
    QCoreApplication::installTranslator(&english);
    launch();
    EXPECT_EQ(controller().panelText(), QStringLiteral("No device connected. Please connect the device to use it!"));
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("rawDeviceAdded"), {}, QVariantMap{});
    EXPECT_EQ(controller().panelText(), QStringLiteral("Initializing..."));
    QCoreApplication::removeTranslator(&english);
}

TEST_F(ShellFixture, DetachInsideTheDelayLeavesTheMenuDisabled) {
    rig_.plug();
    launch();
    spinEventLoop(500);
    rig_.unplug();
    // 0.5 s and 2 s make 2.5 s since the launch, past the moment the menu would have been enabled
    // had the device stayed.
    spinEventLoop(2000);
    EXPECT_FALSE(anyMenuActionEnabled());
    EXPECT_TRUE(tickedRateItems().isEmpty());
}

TEST_F(ShellFixture, RateChoiceWithoutADeviceChangesNothing) {
    launch();
    // clickOutline is called directly, which bypasses the disabled state of the menu item: the
    // delegate itself has to refuse the choice.
    const int posts = countPosts(QStringLiteral("changeSampeRate"), [this] { delegate().clickOutline(rateItem("48000Hz")); });
    EXPECT_EQ(posts, 0);
    EXPECT_TRUE(QAVShareHelper::shared().sampleRate.isEmpty());
    EXPECT_TRUE(tickedRateItems().isEmpty());
}

TEST_F(ShellFixture, RateChoiceWithADevice) {
    rig_.plug();
    launch();
    ASSERT_TRUE(waitForEnabledMenu());
    auto device = rig_.audioSystem()->device();
    // The first choice below depends on this start rate: only at 48000 does it pick the rate
    // already in use.
    ASSERT_EQ(device->nominalSampleRate(), 48000.0);
    auto choose = [this](const char* title) {
        return countPosts(QStringLiteral("changeSampeRate"), [this, title] { delegate().clickOutline(rateItem(title)); });
    };

    // The rate the device runs at: text stored and posted, its tick stays.
    EXPECT_EQ(choose("48000Hz"), 1);
    EXPECT_EQ(QAVShareHelper::shared().sampleRate, "48000Hz");
    EXPECT_EQ(tickedRateItems(), QStringList{"48000Hz"});

    // Another rate: set on the device, the tick moves.
    EXPECT_EQ(choose("96000Hz"), 1);
    EXPECT_EQ(device->nominalSampleRate(), 96000.0);
    EXPECT_EQ(tickedRateItems(), QStringList{"96000Hz"});

    // The device left that rate behind the menu's back; choosing the ticked item
    // again sets it and keeps its tick.
    device->setNominalSampleRate(44100.0);
    EXPECT_EQ(choose("96000Hz"), 1);
    EXPECT_EQ(device->nominalSampleRate(), 96000.0);
    EXPECT_EQ(tickedRateItems(), QStringList{"96000Hz"});
}

TEST_F(ShellFixture, MenuShortcutsAreDeadWhileDetached) {
    launch();
    QMainWindow& window = program().window();
    window.activateWindow();
    // Shortcuts reach only the active window, so without this the zero counts below would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(imports_ + exports_, 0);

    rig_.plug();
    ASSERT_TRUE(waitForEnabledMenu());
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(imports_, 1);
    EXPECT_EQ(exports_, 1);

    rig_.unplug();
    spinEventLoop(50);
    // The menu was enabled once by now, so this shows that the unplug takes the shortcut away
    // again.
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(imports_, 1);
}

TEST_F(ShellFixture, TheWindowKeepsItsContentSize) {
    launch();
    QMainWindow& window = program().window();
    EXPECT_EQ(controller().size(), QSize(945, 722));
    // Equal limits pin the window, and QWidget::resize stays within them, so asking for 1200 by
    // 900 leaves the content at 945 by 722.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    window.resize(1200, 900);
    spinEventLoop(20);
    EXPECT_EQ(controller().size(), QSize(945, 722));
    EXPECT_EQ(controller().uncontectView->size(), QSize(945, 722));
}

// --- the Core Audio attach path, with devices the simulated interface cannot make ---

namespace {

// Only the model uid and the transport vary. Id, name and device uid are the same for each stub,
// so tests must tell two of them apart by pointer, as with first and second below.
std::shared_ptr<testing_support::StubAudioDevice> listedDevice(std::optional<QString> modelUid,
                                                               platform::audio::TransportType transport) {
    auto device = std::make_shared<testing_support::StubAudioDevice>();
    device->objectId = 900;
    device->deviceName = QStringLiteral("listed");
    device->deviceUid = QStringLiteral("listed-USB");
    device->deviceModelUid = std::move(modelUid);
    device->transport = transport;
    return device;
}

// Packs the list into a QVariant under the added-devices key; the tests hand the result straight
// to the controller, without the notification center.
platform::Notification deviceListNotification(const platform::audio::DeviceList& added) {
    return {QString::fromUtf8(platform::audio::kDeviceListChangedNotification), {},
            QVariantMap{{platform::audio::kAddedDevicesKey, QVariant::fromValue(added)}}};
}

// Pads to at least four digits and turns them to upper case: 0x1a becomes 001A. The case matters,
// since the table below expects a lower-case model uid to be refused.
QString hex4(std::uint32_t value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

TEST_F(ShellFixture, DeviceListAttachMatchesOnlyThreePartModelUidsOfTheInterface) {
    const QString vid = hex4(build::usbVendorId);
    const QString pid = hex4(build::usbProductId);
    struct Case {
        std::optional<QString> modelUid;
        platform::audio::TransportType transport;
        bool binds;
    };
    // Each refused row differs from the first in one respect: number of parts, letter case, order
    // of the ids, transport, or no model uid at all. The lower-case row needs a letter A to F in
    // at least one id, and the swapped row needs two different ids; otherwise they would equal the
    // first row, which binds.
    const Case cases[] = {
        {"Plovik:" + vid + ":" + pid, platform::audio::TransportType::usb, true},
        {vid + ":" + pid, platform::audio::TransportType::usb, false},                      // two parts
        {"Plovik:" + vid + ":" + pid + ":0", platform::audio::TransportType::usb, false},   // four parts
        {"Plovik:" + vid.toLower() + ":" + pid.toLower(), platform::audio::TransportType::usb, false},
        {"Plovik:" + pid + ":" + vid, platform::audio::TransportType::usb, false},
        {"Plovik:" + vid + ":" + pid, platform::audio::TransportType::builtIn, false},
        {std::nullopt, platform::audio::TransportType::usb, false},
    };
    launch();
    for (const Case& c : cases) {
        auto device = listedDevice(c.modelUid, c.transport);
        // Clears the binding of the row before, so that a refused device is compared with null and
        // not with an earlier match.
        controller().hardwareDevice.reset();
        controller().onDeviceListChanged(deviceListNotification({device}));
        EXPECT_EQ(controller().hardwareDevice == device, c.binds) << c.modelUid.value_or("(none)").toStdString();
    }

    // Two matching devices in one list are bound in turn; the last one stays.
    const QString modelUid = "Plovik:" + vid + ":" + pid;
    auto first = listedDevice(modelUid, platform::audio::TransportType::usb);
    auto second = listedDevice(modelUid, platform::audio::TransportType::usb);
    controller().hardwareDevice.reset();
    const int bindings = countPosts(QStringLiteral("initFinish"), [&] {
        controller().onDeviceListChanged(deviceListNotification({first, second}));
    });
    EXPECT_EQ(bindings, 2);
    EXPECT_EQ(controller().hardwareDevice, second);
    // Three bindings by now, the table's first row and these two, yet a single audio helper: it is
    // made once and used again.
    EXPECT_EQ(audioHelpersMade_, 1);
}

TEST_F(ShellFixture, DefaultOutputChangeRebindsOnlyTheBoundDevice) {
    launch();
    const QString modelUid = QStringLiteral("Plovik:%1:%2").arg(hex4(build::usbVendorId), hex4(build::usbProductId));
    auto device = listedDevice(modelUid, platform::audio::TransportType::usb);
    controller().onDeviceListChanged(deviceListNotification({device}));
    ASSERT_EQ(controller().hardwareDevice, device);
    // Binding alone must leave the count at 0, so that the 1 further down can come only from the
    // default output change.
    ASSERT_EQ(setDeviceCalls_, 0);

    controller().onDefaultOutputChanged();
    EXPECT_EQ(setDeviceCalls_, 0);
    device->isDefault = true;
    controller().onDefaultOutputChanged();
    EXPECT_EQ(setDeviceCalls_, 1);
    // The stub still says it is the default output; the count stays at 1 because the controller no
    // longer holds it.
    controller().removeDeviceFunc();
    controller().onDefaultOutputChanged();
    EXPECT_EQ(setDeviceCalls_, 1);
}
