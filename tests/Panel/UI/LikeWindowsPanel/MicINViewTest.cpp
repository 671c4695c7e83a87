/*
 * Drives the microphone input panel against a simulated USB interface and checks three things
 * together: the vendor writes that reach the device, the values kept in user defaults, and what
 * the knobs, switches and labels show. A panel sends its stored settings as six ordered writes one
 * second after it is created and again one second after each attach notice, while knob and switch
 * changes are sent at once. Tests that need a device call attach() before makePanel(), and they
 * read the traffic back from the device's request log, which they clear before the step they
 * measure.
 */
#include "BuildSettings.h"
#include "Panel/UI/LikeWindowsPanel/QAVInputProgressView.h"
#include "Panel/UI/LikeWindowsPanel/QAVMicINView.h"
#include "Panel/utiles/QAVButtonView.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/XQTextField.h"
#include "Panel/utiles/view/XQCircularView.h"
#include "core/state/QAVShareHelper.h"
#include "core/usb/USBMonitor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimulatedInterface.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/TestSupport.h"
#include "tests/support/SimulatedDevice.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Sim = platform::sim::SimulatedInterface;

// A vendor write as it reached the interface.
struct Write {
    int wValue;
    // Selects the setting together with wValue. 0x0101 and 0x0102 address inputs 1 and 2, where
    // index 0x00 is the gain and 0x01 the mute; 0x0001 carries phantom power at 0x02 and HiZ at
    // 0x6B.
    int wIndex;
    int data;
    // Memberwise equality lets whole vectors of writes be compared, so a wrong order or an extra
    // write fails as well as a wrong value.
    bool operator==(const Write&) const = default;
};

// Declared in the same namespace as Write so that GoogleTest finds it. std::hex stays set on a
// stream, so std::dec puts it back for whatever is printed next.
std::ostream& operator<<(std::ostream& out, const Write& w)
{
    return out << "{0x" << std::hex << w.wValue << ", 0x" << w.wIndex << ", 0x" << w.data << std::dec << "}";
}

// The restore's six writes, in their fixed order, for the given values.
std::vector<Write> restoreWrites(int phantom, int mute1, int mute2, int gain1, int gain2, int hiz)
{
    // The mask keeps the inverted gain to one byte, as ~ on an int gives a negative number. Gain 0
    // goes out as 0xFF, 5 as 0xFA and 18 as 0xED.
    return {{0x0001, 0x02, phantom},
            {0x0101, 0x01, mute1},
            {0x0102, 0x01, mute2},
            {0x0101, 0x00, 0xFF & ~gain1},  // gains go out inverted
            {0x0102, 0x00, 0xFF & ~gain2},
            {0x0001, 0x6B, hiz}};
}

class MicInPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device is added to the bus but not plugged in; attach() does that, so a test can
        // also run with no interface present.
        bus_ = testing_support::useSimulatedBus();
        hardware_ = testing_support::addConfiguredDevice(*bus_, false);
    }

    void TearDown() override
    {
        // The panel goes first, while the monitor, the bus and the device still exist.
        panel_.reset();
        resetUsbMonitorForTesting();
    }

    void attach()
    {
        // The device is plugged in before monitoring starts, and the loop then gets time to handle
        // the attach. Clearing the log last keeps requests made on the way out of the test's
        // counts.
        hardware_->plug();
        initMonDevice();
        testing_support::spinEventLoop(5);
        hardware_->clearRequestLog();
    }

    QAVMicINView& makePanel()
    {
        // When a panel already exists, the new one is built before the assignment destroys the old
        // one. References returned by an earlier call dangle from then on.
        panel_ = std::make_unique<QAVMicINView>();
        panel_->resize(300, 347);
        return *panel_;
    }

    std::vector<Write> writes() const
    {
        std::vector<Write> sent;
        for (const auto& request : hardware_->requestLog()) {
            // 0x40 is a vendor request from host to device, addressed to the device. Reads have
            // the top bit set and are left out, so polling does not disturb the counts.
            if (request.setup.bmRequestType == 0x40)
                sent.push_back({request.setup.wValue, request.setup.wIndex, request.data});
        }
        return sent;
    }

    // Runs the event loop until count writes have gone out; false after timeoutMs.
    bool waitForWrites(std::size_t count, int timeoutMs = 8000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (writes().size() < count && timer.elapsed() < timeoutMs)
            testing_support::spinEventLoop(10);
        // Counted afresh, so writes that arrive during the last spin still count after the time
        // has run out. More writes than asked for also pass; callers compare writes() to pin the
        // exact list.
        return writes().size() >= count;
    }

    static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

    testing_support::CleanState clean_;
    std::shared_ptr<platform::usb::SimulatedUsbBus> bus_;
    std::shared_ptr<Sim> hardware_;
    std::unique_ptr<QAVMicINView> panel_;
};

}  // namespace

TEST_F(MicInPanel, firstLaunchSendsDefaultsOneSecondAfterCreation)
{
    attach();
    // Started before the panel is built, so the elapsed time covers the whole delay.
    QElapsedTimer sinceCreation;
    sinceCreation.start();
    auto& panel = makePanel();
    EXPECT_TRUE(writes().empty());
    // isHidden() tells whether a child was explicitly hidden. isVisible() would be false here in
    // any case, as the panel itself is not shown.
    EXPECT_FALSE(panel.containView()->isHidden());
    EXPECT_FALSE(panel.bnt2HIZ()->isHidden());
    // The text set at construction has a full-width colon, unlike the restore's, so the colon
    // tells which of the two wrote a label.
    EXPECT_EQ(panel.micVolumeLabel()->text(), QStringLiteral("Mic 1：0dB"));

    ASSERT_TRUE(waitForWrites(6));
    // The lower limit leaves 50 ms for a timer that fires a little early.
    EXPECT_GE(sinceCreation.elapsed(), 950);
    EXPECT_EQ(writes(), restoreWrites(0, 0, 0, 0, 0, 0));
    // The restore writes its texts with a plain colon.
    EXPECT_EQ(panel.micVolumeLabel()->text(), QStringLiteral("Mic 1:0dB"));
    EXPECT_EQ(panel.mic2VolumeLabel()->text(), QStringLiteral("Mic 2:0dB"));
    EXPECT_FALSE(defaults().hasKey(QStringLiteral("48vKey"))) << "the restore writes no key";
}

TEST_F(MicInPanel, storedSettingsAreSentAndShownCountingOnlyOneAsOn)
{
    defaults().setValue(QStringLiteral("48vKey"), 1);
    defaults().setValue(QStringLiteral("MicM1Key"), 2);
    defaults().setValue(QStringLiteral("MicM2Key"), 1);
    defaults().setValue(QStringLiteral("MicIn1VolumeKey"), 5);
    defaults().setValue(QStringLiteral("MicIn2VolumeKey"), 18);
    defaults().setValue(QStringLiteral("HizKey"), 1);
    attach();
    auto& panel = makePanel();
    ASSERT_TRUE(waitForWrites(6));

    // The stored 2 for MicM1Key counts as off, so mute 1 goes out as 0 while the stored 1 for
    // MicM2Key goes out as 1.
    EXPECT_EQ(writes(), restoreWrites(1, 0, 1, 5, 18, 1));
    EXPECT_EQ(panel.btn48V()->state(), 1);
    EXPECT_EQ(panel.inbutn()->state(), 0);
    EXPECT_EQ(panel.btn2Mute()->state(), 1);
    EXPECT_EQ(panel.bnt2HIZ()->state(), 1);
    // Progress is the gain code over the top code 18, so code 18 fills the second knob.
    EXPECT_DOUBLE_EQ(panel.inputVolumeView()->progress(), 5.0 / 18);
    EXPECT_DOUBLE_EQ(panel.inputVolumeView2()->progress(), 1.0);
    auto& shared = QAVShareHelper::shared();
    EXPECT_EQ(shared.micIn1Volume, 5);
    EXPECT_EQ(shared.micIn2Volume, 18);
    EXPECT_EQ(shared.mic2HizState, 0) << "switch fields are left to the state poll";
    EXPECT_EQ(panel.micVolumeLabel()->text(), QStringLiteral("Mic 1:21dB"));
    EXPECT_EQ(panel.mic2VolumeLabel()->text(), QStringLiteral("Mic 2:60dB"));
}

// A damaged stored gain is skipped: nothing goes out for it, and the knob, its text and
// the shared gain keep what they had; it is never sent as the loudest gain. A switch
// is on only for the stored integer 1.
TEST_F(MicInPanel, damagedStoredValuesNeverTurnAnythingUp)
{
    const std::vector<Write> gain2Skipped = [] {
        // Index 4 is the gain of input 2, which leaves five writes.
        std::vector<Write> all = restoreWrites(0, 0, 0, 0, 0, 0);
        all.erase(all.begin() + 4);
        return all;
    }();
    // The gain cases cover wrong sizes, a negative number, text and a boolean; only 17.9 is
    // accepted, cut to 17. The switch cases come close to 1 without being the integer 1, so 48V
    // stays off and the complete default restore goes out.
    const struct {
        const char* key;
        QVariant stored;
        std::vector<Write> sent;
    } cases[] = {
        {"MicIn2VolumeKey", 25, gain2Skipped},
        {"MicIn2VolumeKey", 100000, gain2Skipped},
        {"MicIn2VolumeKey", -3, gain2Skipped},
        {"MicIn2VolumeKey", 1e300, gain2Skipped},
        {"MicIn2VolumeKey", QStringLiteral("5"), gain2Skipped},
        {"MicIn2VolumeKey", true, gain2Skipped},
        {"MicIn2VolumeKey", 17.9, restoreWrites(0, 0, 0, 0, 17, 0)},
        {"48vKey", QStringLiteral("1"), restoreWrites(0, 0, 0, 0, 0, 0)},
        {"48vKey", true, restoreWrites(0, 0, 0, 0, 0, 0)},
        {"48vKey", 1.5, restoreWrites(0, 0, 0, 0, 0, 0)},
        {"48vKey", -1, restoreWrites(0, 0, 0, 0, 0, 0)},
    };
    attach();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        // Removes the previous case's key. Otherwise the 17.9 stored just before the first 48vKey
        // case would still send gain 17 there.
        for (const QString& key : defaults().allKeys())
            defaults().removeObjectForKey(key);
        defaults().setValue(QString::fromLatin1(c.key), c.stored);
        // A value no case stores and different from the default 0, so that any overwrite of the
        // shared gain shows.
        QAVShareHelper::shared().micIn2Volume = 7;
        hardware_->clearRequestLog();
        auto& panel = makePanel();
        ASSERT_TRUE(waitForWrites(c.sent.size()));
        // Waiting stops at the expected count, so this gives a surplus write time to show up, such
        // as a sixth one where the gain should be skipped.
        testing_support::spinEventLoop(20);
        EXPECT_EQ(writes(), c.sent);
        EXPECT_EQ(panel.btn48V()->state(), 0);
        // Selected by the expected writes, so these checks run just for the cases whose gain is
        // skipped. The full-width colon in the label proves that the restore left the text alone.
        if (c.sent == gain2Skipped) {
            EXPECT_EQ(QAVShareHelper::shared().micIn2Volume, 7);
            EXPECT_DOUBLE_EQ(panel.inputVolumeView2()->progress(), 0.0);
            EXPECT_EQ(panel.mic2VolumeLabel()->text(), QStringLiteral("Mic 2：0dB"));
        }
    }
}

TEST_F(MicInPanel, everyAttachGetsItsOwnRestoreOneSecondLater)
{
    attach();
    makePanel();
    ASSERT_TRUE(waitForWrites(6));
    hardware_->clearRequestLog();
    // Changed after the first restore, so the later ones must read the defaults again to send mute
    // 2 as 1.
    defaults().setValue(QStringLiteral("MicM2Key"), 1);

    auto& center = platform::NotificationCenter::defaultCenter();
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    // Posted by hand without replugging, so each notice stands for an attach and nothing else
    // changes.
    center.post(QStringLiteral("rawDeviceAdded"));
    testing_support::spinEventLoop(500);
    if (sinceFirst.elapsed() < 900) {  // a loaded machine may have slept past the first restore
        EXPECT_TRUE(writes().empty());
    }
    center.post(QStringLiteral("rawDeviceAdded"));
    ASSERT_TRUE(waitForWrites(6));
    EXPECT_GE(sinceFirst.elapsed(), 950);
    ASSERT_TRUE(waitForWrites(12));
    // The second notice comes at least 500 ms after the first, so its restore is due at about 1500
    // ms. If it replaced the pending restore instead of adding one, only six writes would come and
    // the wait for twelve would fail.
    EXPECT_GE(sinceFirst.elapsed(), 1450);

    std::vector<Write> twice = restoreWrites(0, 0, 1, 0, 0, 0);
    // A copy is needed because a vector must not insert a range of its own elements into itself.
    const auto once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(writes(), twice);
}

TEST_F(MicInPanel, reattachedDeviceGetsTheStoredSettingsAgain)
{
    attach();
    makePanel();
    ASSERT_TRUE(waitForWrites(6));
    // Stored without touching the panel, so HiZ can only reach the device through the restore that
    // follows the attach.
    defaults().setValue(QStringLiteral("HizKey"), 1);
    hardware_->unplug();
    testing_support::spinEventLoop(20);
    hardware_->clearRequestLog();
    hardware_->plug();  // the monitor posts the attach notice itself
    ASSERT_TRUE(waitForWrites(6));
    testing_support::spinEventLoop(50);
    EXPECT_EQ(writes(), restoreWrites(0, 0, 0, 0, 0, 1));
    EXPECT_TRUE(hardware_->hiz());
}

TEST_F(MicInPanel, gainKnobsSendStoreAndShowTheGainLaw)
{
    attach();
    auto& panel = makePanel();
    struct Knob {
        XQCircularView* view;
        const char* key;
        int wValue;
        XQLabel* label;
        QString prefix;
        // A pointer to member lets one loop check micIn1Volume for the first knob and micIn2Volume
        // for the second.
        double QAVShareHelper::*shared;
    };
    const Knob knobs[] = {
        {panel.inputVolumeView(), "MicIn1VolumeKey", 0x0101, panel.micVolumeLabel(), QStringLiteral("Mic 1："),
         &QAVShareHelper::micIn1Volume},
        {panel.inputVolumeView2(), "MicIn2VolumeKey", 0x0102, panel.mic2VolumeLabel(), QStringLiteral("Mic 2："),
         &QAVShareHelper::micIn2Volume},
    };
    struct Step {
        int code;
        const char* decibels;
    };
    for (const Knob& knob : knobs) {
        // From code 1 up the label shows 3 x code + 6 dB: 1 gives 9, 5 gives 21 and 18 gives 60.
        // Code 0 stands apart and shows 0, not 6.
        for (const Step step : {Step{1, "9"}, Step{5, "21"}, Step{18, "60"}, Step{0, "0"}}) {
            hardware_->clearRequestLog();
            knob.view->callBack(step.code);
            // The event loop does not run between the callback and this check, so the write must
            // go out inside the callback, and the panel's delayed restore cannot mix in.
            EXPECT_EQ(writes(), (std::vector<Write>{{knob.wValue, 0x00, 0xFF & ~step.code}}));
            EXPECT_EQ(defaults().objectForKey(QString::fromLatin1(knob.key)).toInt(), step.code);
            EXPECT_EQ(QAVShareHelper::shared().*knob.shared, step.code);
            EXPECT_EQ(knob.label->text(), knob.prefix + QString::fromLatin1(step.decibels) + "dB");
        }
    }

    // Turning the knob itself: five steps up from 0 end at code 5.
    hardware_->clearRequestLog();
    for (int i = 0; i < 5; ++i)
        panel.inputVolumeView()->stepProgress(1);
    // Each step sends its own write, so five steps give five, the last one carrying code 5 as
    // 0xFA.
    ASSERT_EQ(writes().size(), 5u);
    EXPECT_EQ(writes().back(), (Write{0x0101, 0x00, 0xFF & ~5}));
    EXPECT_EQ(panel.micVolumeLabel()->text(), QStringLiteral("Mic 1：21dB"));
}

TEST_F(MicInPanel, gainCallbackIgnoresCodesItCannotSend)
{
    attach();
    auto& panel = makePanel();
    hardware_->clearRequestLog();
    // Neither 300 nor -1 fits in a byte, so they are dropped before anything is stored or sent.
    panel.inputVolumeView()->callBack(300);
    panel.inputVolumeView()->callBack(-1);
    EXPECT_FALSE(defaults().hasKey(QStringLiteral("MicIn1VolumeKey")));
    // Beyond the knob's range but a byte: kept for the restore, which sends it as 18.
    panel.inputVolumeView()->callBack(19);
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("MicIn1VolumeKey")), 19);
    // Covers the three calls together: even 19, which was stored, is neither sent at once nor
    // shown on the label.
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(panel.micVolumeLabel()->text(), QStringLiteral("Mic 1：0dB"));
}

TEST_F(MicInPanel, switchesSendAndStoreTheirState)
{
    attach();
    auto& panel = makePanel();
    panel.show();
    struct Switch {
        QAVButtonView* button;
        const char* key;
        // The write expected for switching on; the loop replaces its data with 0 for switching
        // off.
        Write on;
    };
    const Switch switches[] = {
        {panel.btn48V(), "48vKey", {0x0001, 0x02, 1}},
        {panel.inbutn(), "MicM1Key", {0x0101, 0x01, 1}},
        {panel.btn2Mute(), "MicM2Key", {0x0102, 0x01, 1}},
        {panel.bnt2HIZ(), "HizKey", {0x0001, 0x6B, 1}},
    };
    for (const Switch& s : switches) {
        // Each click toggles, so this order relies on the switch starting off, and it leaves it
        // off again.
        for (int on : {1, 0}) {
            hardware_->clearRequestLog();
            QTest::mouseClick(s.button->button(), Qt::LeftButton);
            Write expected = s.on;
            expected.data = on;
            EXPECT_EQ(writes(), std::vector<Write>{expected}) << s.key;
            const QVariant stored = defaults().objectForKey(QString::fromLatin1(s.key));
            EXPECT_EQ(stored.toInt(), on) << s.key;
            EXPECT_EQ(stored.typeId(), QMetaType::LongLong) << "switches are stored as integers";
        }
    }
    // The loop left HiZ off, so a single click turns it on. The shared field follows at once,
    // without waiting for a poll.
    QTest::mouseClick(panel.bnt2HIZ()->button(), Qt::LeftButton);
    EXPECT_EQ(QAVShareHelper::shared().mic2HizState, 1);
    EXPECT_TRUE(hardware_->hiz());
}

TEST_F(MicInPanel, withoutAnInterfaceChangesAreStillStoredAndShown)
{
    // Created before the panel, so output from its construction is captured too.
    testing_support::LogCapture log;
    auto& panel = makePanel();
    panel.show();
    panel.inputVolumeView2()->callBack(2);
    QTest::mouseClick(panel.btn2Mute()->button(), Qt::LeftButton);
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("MicIn2VolumeKey")), 2);
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("MicM2Key")), 1);
    EXPECT_EQ(panel.mic2VolumeLabel()->text(), QStringLiteral("Mic 2：12dB"));
    // Longer than the one second delay, so the restore has run by the time the checks below are
    // made.
    testing_support::spinEventLoop(1200);  // the restore runs with nothing to send to
    EXPECT_TRUE(hardware_->requestLog().empty());
    EXPECT_EQ(log.standardOutput(), "");
    // The restore also reads the defaults without a device, so the mute stored by the click stays
    // on.
    EXPECT_EQ(panel.btn2Mute()->state(), 1);
}

TEST_F(MicInPanel, failedRequestIsReportedAndTheSettingKept)
{
    attach();
    testing_support::LogCapture log;
    auto& panel = makePanel();
    panel.show();
    // One fault only: it hits the write of the click below, and the later restore goes through.
    hardware_->injectFault(Sim::Fault::stall, 1);
    QTest::mouseClick(panel.btn48V()->button(), Qt::LeftButton);
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("48vKey")), 1);
    EXPECT_NE(log.standardOutput().find("do request error"), std::string::npos);
    // Defaults and device now disagree: the key holds 1, yet the stalled write did not switch
    // phantom power on.
    EXPECT_FALSE(hardware_->phantom48V());
    // The next restore puts it right.
    ASSERT_TRUE(waitForWrites(6 + 1));
    // The stalled write is logged as well, so seven means the click's plus the six of the restore,
    // whose first write carries the stored 1.
    EXPECT_TRUE(hardware_->phantom48V());
}

TEST_F(MicInPanel, stripsStandForTheMicrophoneAndOtgPairs)
{
    // Row 4 is the lower row of the OTG pair, so the name shows on that strip and the microphone
    // strip keeps "</>".
    defaults().setValue(QStringLiteral("channelRowName4"), QStringLiteral("Phone"));
    auto& panel = makePanel();
    struct Expect {
        QAVInputProgressView* strip;
        const char* title;
        int topRow;
        const char* name;
    };
    for (const Expect& e : {Expect{panel.micIn(), "Mic In 1-2", 1, "</>"}, Expect{panel.otgIn(), "OTG In 3-4", 3, "Phone"}}) {
        EXPECT_EQ(e.strip->topL()->text(), QString::fromLatin1(e.title));
        EXPECT_EQ(e.strip->topBtn()->actRowIndex, e.topRow);
        EXPECT_EQ(e.strip->botBtn()->actRowIndex, e.topRow + 1);
        // On these strips the tag is the row number itself, unlike on the playback strips, whose
        // tags run four behind their rows.
        EXPECT_EQ(e.strip->topBtn()->titleText, QString::number(e.topRow));
        EXPECT_EQ(e.strip->botL()->text(), QString::fromLatin1(e.name));
        EXPECT_EQ(e.strip->type, layoutType::TL);
        EXPECT_EQ(e.strip->topBtn()->labelColor(), QColor(98, 55, 68));
        EXPECT_EQ(e.strip->botBtn()->labelColor(), QColor(98, 55, 68));
    }
    EXPECT_EQ(panel.titleLb()->text(), QStringLiteral("硬件输入"));
}

TEST_F(MicInPanel, layoutOfAPanelOfTheWindowsHeight)
{
    auto& panel = makePanel();
    panel.show();
    // Rendering once settles pending layout work before the geometries are read.
    panel.grab();
    EXPECT_EQ(panel.imaegView()->geometry(), QRect(0, 35, 300, 347 - 35));
    EXPECT_EQ(panel.inputVolumeView()->geometry(), QRect(30, 30, 55, 55));
    EXPECT_EQ(panel.btn48V()->geometry(), QRect(95, 35, 23, 23));
    EXPECT_EQ(panel.inbutn()->geometry(), QRect(128, 35, 23, 23));
    // Starts at a fixed 191 and runs to the right edge, which leaves 109 pixels of the 300.
    EXPECT_EQ(panel.containView()->geometry(), QRect(191, 30, 300 - 191, 55));
    EXPECT_EQ(panel.bnt2HIZ()->geometry(), QRect(98, 5, 23, 23));
    // Strips a quarter of the panel less 30 high, below knob 1 and 25 apart.
    EXPECT_EQ(panel.micIn()->geometry(), QRect(0, 35 + 85 + 50, 300, 57));
    // The height 347 / 4 - 30 = 56.75 rounds to 57, so the microphone strip covers rows 170 to 226
    // and this one starts at 227 + 25 = 252.
    EXPECT_EQ(panel.otgIn()->geometry().top(), panel.micIn()->geometry().bottom() + 1 + 25);
    // The knobs draw without their centre gain text; the panel's labels show it.
    EXPECT_TRUE(panel.inputVolumeView()->label()->isHidden());
    EXPECT_TRUE(panel.inputVolumeView2()->label()->isHidden());
}
