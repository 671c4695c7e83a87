/*
 * Tests drive the hardware output panel against a simulated USB interface and compare the requests
 * it sends, the settings it stores, the shared state it updates and what its controls show. The
 * fixture attaches the device first; a test then builds the panel, whose delayed restore replays
 * stored settings as requests, and follows with knob, switch and notification events. Reading the
 * request log also empties it, so a check covers only what was sent since the last read. Volume
 * bytes run backwards, 255 minus the level: 80 hex is level 127 and FF is level 0.
 */
#include "BuildSettings.h"
#include "Panel/UI/LikeWindowsPanel/QAVHardwareOutView.h"
#include "Panel/UI/LikeWindowsPanel/QAVOutProgressView.h"
#include "Panel/utiles/QAVButtonView.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/XQTextField.h"
#include "Panel/utiles/view/XQCircularView.h"
#include "core/state/QAVShareHelper.h"
#include "core/usb/USBMonitor.h"
#include "core/usb/UsbRequestEncoding.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimulatedInterface.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/TestSupport.h"
#include "tests/support/SimulatedDevice.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

// Readable failure output for the request lines.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using platform::UserDefaults;
using Sim = platform::sim::SimulatedInterface;

// The panel on a simulated interface attached through the USB monitor. The interface's
// request log reads back as short lines: "vol hi,lo BYTE", "mute hi,lo ON", "hi W ON".
class HardwareOutView : public ::testing::Test {
protected:
    // The device is on the bus before the monitor starts, and the event loop then runs briefly so
    // the attachment can be handled. The log is cleared last, which keeps requests made while
    // attaching out of a test's first check.
    void SetUp() override
    {
        bus = testing_support::useSimulatedBus();
        hardware = testing_support::addConfiguredDevice(*bus);
        initMonDevice();
        testing_support::spinEventLoop(5);
        hardware->clearRequestLog();
    }

    // The panel goes first, so none is left alive when the monitor is reset.
    void TearDown() override
    {
        panel.reset();
        resetUsbMonitorForTesting();
    }

    // Makes the panel at the size the main panel gives it and waits out its first restore.
    void makePanel()
    {
        panel = std::make_unique<QAVHardwareOutView>();
        panel->resize(345, 347);
        panel->show();
        waitPastRestore();
        // The restore's own requests are dropped here, so the first sent() in a test shows just
        // what the test itself caused.
        hardware->clearRequestLog();
    }

    // A new case of a table: no panel, none of the panel's settings, a fresh shared state.
    void freshSettings()
    {
        // Destroying the panel first drops a restore still waiting on its timer, which would
        // otherwise send into the next case's log.
        panel.reset();
        for (const char* key : {"HPOutVolume", "OTGOutVolume", "HIKey", "HPMKey", "isPercent"})
            defaults().removeObjectForKey(QString::fromUtf8(key));
        // The shared state outlives the panel, so the levels and ratios of the previous case would
        // otherwise still be there.
        shared().resetForTesting();
    }

    // A restore sends seven requests; waits for them (a loaded machine may run the
    // one-second timer late).
    void waitPastRestore() const
    {
        QElapsedTimer clock;
        clock.start();
        // The seven are two OTG volumes, one HI, two mutes and two headphone volumes. Requests
        // already in the log count too, so it has to be empty on entry. After ten seconds the loop
        // gives up without failing; the caller's comparison then shows what is missing.
        while (hardware->requestLog().size() < 7 && clock.elapsed() < 10000)
            testing_support::spinEventLoop(10);
    }

    // Turns the logged vendor writes into text lines in the order sent and then empties the log,
    // so a call whose result is ignored simply discards what is pending. It can be const and still
    // clear the log because only the pointer to the device is const here, not the device.
    QStringList sent() const
    {
        QStringList lines;
        for (const auto& request : hardware->requestLog()) {
            const auto& s = request.setup;
            if (s.bmRequestType != usb_wire::kVendorOutType)
                continue;
            // The unit is read from the two bytes of wValue, so 0x0003 becomes 0,3.
            const QString unit = QStringLiteral("%1,%2").arg(s.wValue >> 8).arg(s.wValue & 0xFF);
            // The level byte is written as two hex digits with a leading zero, so 10 reads 0A.
            // toUpper() covers only this line; upper() brings the mute and HI lines to the same
            // case.
            if (s.wIndex == usb_wire::setting::volume)
                lines << QStringLiteral("vol %1 %2").arg(unit).arg(request.data, 2, 16, QChar('0')).toUpper();
            else if (s.wIndex == usb_wire::setting::mute)
                lines << QStringLiteral("mute %1 %2").arg(unit).arg(request.data);
            else if (s.wIndex == usb_wire::setting::hiMode)
                lines << QStringLiteral("hi %1 %2").arg(s.wValue).arg(request.data);
            else
                lines << QStringLiteral("other %1 %2").arg(s.wIndex).arg(s.wValue);
        }
        hardware->clearRequestLog();
        return lines;
    }

    // Both sides carry the same level, so one headphone change is two requests, unit 1 before unit
    // 2. The byte is given as upper-case hex text: 8A stands for level 117, as 255 - 117 = 138.
    static QStringList headphone(const char* byte)
    {
        return {QStringLiteral("VOL 0,1 %1").arg(byte), QStringLiteral("VOL 0,2 %1").arg(byte)};
    }
    // The OTG pair is units 3 and 4, in that order, with the byte built the same way: BF is level
    // 64.
    static QStringList otg(const char* byte)
    {
        return {QStringLiteral("VOL 0,3 %1").arg(byte), QStringLiteral("VOL 0,4 %1").arg(byte)};
    }
    static QStringList mute(int on)
    {
        return {QStringLiteral("MUTE 0,1 %1").arg(on), QStringLiteral("MUTE 0,2 %1").arg(on)};
    }
    static QStringList hi(int on) { return {QStringLiteral("HI 1 %1").arg(on)}; }

    XQCircularView* hpKnob() const { return panel->output12VolumeView(); }
    QString hpLabel() const { return hpKnob()->label()->text(); }
    static UserDefaults& defaults() { return UserDefaults::standard(); }
    static QAVShareHelper& shared() { return QAVShareHelper::shared(); }

    // Members are destroyed in reverse order, so the clean state, declared first, goes last, after
    // the panel, the device and the bus.
    testing_support::CleanState clean;
    testing_support::LogCapture log;
    std::shared_ptr<platform::usb::SimulatedUsbBus> bus;
    std::shared_ptr<Sim> hardware;
    std::unique_ptr<QAVHardwareOutView> panel;
};

// Works on its own copy, so the caller's list keeps its case. The expected lists are already in
// upper case.
QStringList upper(QStringList lines)
{
    for (QString& line : lines)
        line = line.toUpper();
    return lines;
}

TEST_F(HardwareOutView, restoresStoredSettingsOneSecondAfterCreationAndEveryArrival)
{
    defaults().setValue(QStringLiteral("OTGOutVolume"), 50);
    defaults().setValue(QStringLiteral("HIKey"), 1);
    defaults().setValue(QStringLiteral("HPMKey"), 1);
    defaults().setValue(QStringLiteral("HPOutVolume"), 127);
    QElapsedTimer clock;
    clock.start();
    panel = std::make_unique<QAVHardwareOutView>();
    // At 900 ms nothing may have gone out yet, and the clock check below sets the lower bound at
    // 1000 ms.
    testing_support::spinEventLoop(900);
    EXPECT_TRUE(sent().isEmpty());
    waitPastRestore();
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(upper(sent()), otg("BF") + hi(1) + mute(1) + headphone("80"));

    defaults().setValue(QStringLiteral("HPMKey"), 0);
    clock.restart();
    // A device arrival starts a new one-second wait. The mute setting changed just before shows
    // that the values are read again and not remembered from the first restore.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("rawDeviceAdded"));
    testing_support::spinEventLoop(900);
    EXPECT_TRUE(sent().isEmpty());
    waitPastRestore();
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(upper(sent()), otg("BF") + hi(1) + mute(0) + headphone("80"));
}

TEST_F(HardwareOutView, restoreDropsWhenThePanelIsGone)
{
    panel = std::make_unique<QAVHardwareOutView>();
    panel.reset();
    // 1500 ms runs past the moment the restore would have fired, so an empty log means it was
    // dropped and not merely late.
    testing_support::spinEventLoop(1500);
    EXPECT_TRUE(sent().isEmpty());
}

// Level 100.4 becomes 100, sent as 9B and shown as 100 - 127 = -27db. In percent mode the label is
// the level's share of the range without decimals, so 59 of 117 (50.4) reads 50%, while the knob
// keeps the exact fraction 59/117.
TEST_F(HardwareOutView, restoreBringsControlsAndSharedStateInLine)
{
    struct Case {
        const char* name;
        QVariantMap stored;
        QStringList requests;
        QString label;
        // The knob has 117 steps with HI off and 127 with HI on, but 100 in percent mode whatever
        // HI is.
        qint64 steps;
        double progress;  // the knob's position as a fraction of its travel
        float hpratio;
        bool hiOn, muteOn;
    };
    const Case cases[] = {
        {"nothing stored", {}, otg("FF") + hi(0) + mute(0) + headphone("FF"), "-127db", 117, 0, 0, false, false},
        {"dB mode, HI on",
         {{"OTGOutVolume", 25}, {"HIKey", 1}, {"HPMKey", 1}, {"HPOutVolume", 117.0}},
         otg("DF") + hi(1) + mute(1) + headphone("8A"), "-10db", 127, 117.0 / 127, 117.0f / 127, true, true},
        // Only 1 counts as on.
        {"switches other than 1",
         {{"HIKey", 2}, {"HPMKey", -1}, {"HPOutVolume", 100.4}},
         otg("FF") + hi(0) + mute(0) + headphone("9B"), "-27db", 117, 100.0 / 117, 100.0f / 117, false, false},
        {"percent mode",
         {{"HPOutVolume", 59}, {"isPercent", true}},
         otg("FF") + hi(0) + mute(0) + headphone("C4"), "50%", 100, 59.0 / 117, 59.0f / 117, false, false},
        {"percent mode, HI on",
         {{"HPOutVolume", 127}, {"HIKey", 1}, {"isPercent", true}},
         otg("FF") + hi(1) + mute(0) + headphone("80"), "100%", 100, 1, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshSettings();
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            defaults().setValue(it.key(), it.value());
        panel = std::make_unique<QAVHardwareOutView>();
        hardware->clearRequestLog();
        waitPastRestore();
        EXPECT_EQ(upper(sent()), c.requests);
        EXPECT_EQ(hpLabel(), c.label);
        EXPECT_EQ(hpKnob()->avgCount, c.steps);
        EXPECT_NEAR(hpKnob()->progress(), c.progress, 1e-9);
        EXPECT_FLOAT_EQ(shared().hpratio, c.hpratio);
        EXPECT_EQ(panel->hiBtn()->state(), c.hiOn ? 1 : 0);
        EXPECT_EQ(panel->hiBtn()->button()->isChecked(), c.hiOn);
        EXPECT_EQ(panel->out12butn()->state(), c.muteOn ? 1 : 0);
        EXPECT_EQ(panel->isPercent(), c.stored.value("isPercent").toBool());
    }
}

// A damaged stored level (from outside the program) is skipped: nothing goes out for
// that output, and the knob and the shared level keep what they had; it is never sent
// at the loudest end. A switch is on only for the stored integer 1.
TEST_F(HardwareOutView, damagedStoredValuesNeverTurnAnOutputUp)
{
    // Neither switch is stored in the level cases, so both go out as off.
    const QStringList bothSkipped = hi(0) + mute(0);
    const struct {
        const char* key;
        QVariant stored;
        QStringList requests;
    } cases[] = {
        {"HPOutVolume", 300, otg("FF") + bothSkipped},
        {"HPOutVolume", 128, otg("FF") + bothSkipped},
        {"HPOutVolume", 1e300, otg("FF") + bothSkipped},
        {"HPOutVolume", -5, otg("FF") + bothSkipped},
        {"HPOutVolume", QStringLiteral("100"), otg("FF") + bothSkipped},
        {"HPOutVolume", true, otg("FF") + bothSkipped},
        {"OTGOutVolume", 1e300, bothSkipped + headphone("FF")},
        {"OTGOutVolume", 150, bothSkipped + headphone("FF")},
        {"OTGOutVolume", -5, bothSkipped + headphone("FF")},
        {"OTGOutVolume", QStringLiteral("50"), bothSkipped + headphone("FF")},
        {"HIKey", QStringLiteral("1"), otg("FF") + hi(0) + mute(0) + headphone("FF")},
        {"HPMKey", true, otg("FF") + hi(0) + mute(0) + headphone("FF")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        freshSettings();
        defaults().setValue(QString::fromLatin1(c.key), c.stored);
        // Values other than 0, so that a skipped level can be told from a missing one, which is
        // restored as 0.
        shared().micOutVolume = 50;
        shared().micOTGOutVolume = 30;
        panel = std::make_unique<QAVHardwareOutView>();
        hardware->clearRequestLog();
        // A skipped output leaves five requests, so waitPastRestore() would sit out its ten
        // seconds here. This wait ends at the first request instead.
        ASSERT_TRUE(testing_support::waitUntil([&] { return !hardware->requestLog().empty(); }, 10000));
        EXPECT_EQ(upper(sent()), c.requests);
        const bool headphoneSkipped = QLatin1String(c.key) == QLatin1String("HPOutVolume");
        const bool otgSkipped = QLatin1String(c.key) == QLatin1String("OTGOutVolume");
        EXPECT_EQ(shared().micOutVolume, headphoneSkipped ? 50 : 0);
        // The kept level 50 reads 50 - 127 = -77db; a level restored as 0 reads -127db.
        EXPECT_EQ(hpLabel(), headphoneSkipped ? QStringLiteral("-77db") : QStringLiteral("-127db"));
        EXPECT_EQ(shared().micOTGOutVolume, otgSkipped ? 30 : 0);
        // The OTG knob stands at 0 in each case: a missing level restores it to 0, and a skipped
        // one leaves it there although the shared level is 30.
        EXPECT_NEAR(panel->output34VolumeView()->progress(), 0, 1e-9);
        EXPECT_EQ(panel->hiBtn()->state(), 0);
        EXPECT_EQ(panel->out12butn()->state(), 0);
    }
}

// OTG levels are percentages up to the point of sending: a stored 40 gives knob position 0.4, a
// label of 40 without a unit, ratio 0.4 and shared level 40. Only the request is scaled to 127.
TEST_F(HardwareOutView, otgRestoreSetsKnobAndRatio)
{
    defaults().setValue(QStringLiteral("OTGOutVolume"), 40.0);
    makePanel();
    EXPECT_NEAR(panel->output34VolumeView()->progress(), 0.4, 1e-9);
    EXPECT_EQ(panel->output34VolumeView()->label()->text(), QStringLiteral("40"));
    EXPECT_FLOAT_EQ(shared().otgratio, 0.4f);
    EXPECT_EQ(shared().micOTGOutVolume, 40.0);
}

TEST_F(HardwareOutView, headphoneKnobInDbModeSendsRawLevel)
{
    makePanel();
    struct Case {
        qint64 position;
        const char* byte;
        const char* label;
    };
    // With HI off the knob has 117 steps and its position is the level itself. Position 60 goes
    // out as 255 - 60 = 195, or C3, and reads 60 - 127 = -67db.
    for (const Case& c : {Case{117, "8A", "-10db"}, Case{60, "C3", "-67db"}, Case{0, "FF", "-127db"}}) {
        SCOPED_TRACE(c.position);
        hpKnob()->callBack(c.position);
        EXPECT_EQ(upper(sent()), headphone(c.byte));
        EXPECT_EQ(hpLabel(), QString::fromUtf8(c.label));
        EXPECT_EQ(defaults().integerForKey(QStringLiteral("HPOutVolume")), c.position);
        EXPECT_EQ(shared().micOutVolume, double(c.position));
        EXPECT_FLOAT_EQ(shared().hpratio, float(c.position / 117.0)) << "the level's share of the range";
    }
    // A real step of the knob reaches the interface.
    hpKnob()->setProgress(60);
    // Placing the knob at 60 sends nothing; the step to 61 does, as 255 - 61 = 194, or C2.
    hpKnob()->stepProgress(1);
    EXPECT_EQ(upper(sent()), headphone("C2"));
    EXPECT_EQ(hpLabel(), QStringLiteral("-66db"));
}

TEST_F(HardwareOutView, headphoneKnobInPercentModeScalesToTheRange)
{
    makePanel();
    hpKnob()->callBack(0);
    QTest::mouseClick(hpKnob(), Qt::RightButton);
    ASSERT_TRUE(panel->isPercent());
    // Drops the two requests made by callBack(0), so the table starts with an empty log.
    sent();
    struct Case {
        bool hiOn;
        qint64 percent;
        qint64 level;
        const char* byte;
        const char* label;
    };
    // The level is the percentage of 117, or of 127 with HI on, rounded to the nearest: 50 gives
    // 58.5, so 59, and 25 gives 29.25, so 29. The label is worked back from the rounded level and
    // cut off: 29/117 is 24.8 percent, shown as 24%, and level 1 shows 0%.
    const Case cases[] = {
        {false, 100, 117, "8A", "100%"}, {false, 50, 59, "C4", "50%"}, {false, 25, 29, "E2", "24%"},
        {false, 1, 1, "FE", "0%"},       {false, 0, 0, "FF", "0%"},    {true, 100, 127, "80", "100%"},
        {true, 50, 64, "BF", "50%"},     {true, 25, 32, "DF", "25%"},  {true, 1, 1, "FE", "0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << (c.hiOn ? " hi" : ""));
        // setChecked() changes the range the knob scales to without the work of a click: the check
        // below finds headphone volumes and no HI request.
        panel->hiBtn()->button()->setChecked(c.hiOn);
        log.clear();
        hpKnob()->callBack(c.percent);
        EXPECT_EQ(upper(sent()), headphone(c.byte));
        EXPECT_EQ(hpLabel(), QString::fromUtf8(c.label));
        EXPECT_EQ(log.standardOutput(), "callBack isPercent value == " + std::to_string(c.level) + "\n");
        EXPECT_EQ(defaults().objectForKey(QStringLiteral("HPOutVolume")).toLongLong(), c.level);
        EXPECT_EQ(shared().micOutVolume, double(c.level));
        // The ratio comes from the percentage, 0.5 for 50, and not from the rounded level, which
        // would give 59/117.
        EXPECT_FLOAT_EQ(shared().hpratio, float(c.percent / 100.0));
    }
}

// The level 59 is kept while the knob moves to the other scale: 59/117 is 50.4 percent, which
// lands on step 50 of 100, and switching back gives 59 of 117 again. No request goes out, and the
// device's level and the meter's ratio stay as they were.
TEST_F(HardwareOutView, percentToggleChangesOnlyTheKnobsScale)
{
    makePanel();
    hpKnob()->callBack(59);
    sent();
    const float ratio = shared().hpratio;

    QTest::mouseClick(hpKnob(), Qt::RightButton);
    EXPECT_TRUE(panel->isPercent());
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("isPercent")));
    EXPECT_EQ(hpKnob()->avgCount, 100);
    EXPECT_NEAR(hpKnob()->progress(), 0.5, 1e-9);
    EXPECT_EQ(hpLabel(), QStringLiteral("50%"));

    QTest::mouseClick(hpKnob(), Qt::RightButton);
    EXPECT_FALSE(panel->isPercent());
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("isPercent")));
    EXPECT_EQ(hpKnob()->avgCount, 117);
    EXPECT_NEAR(hpKnob()->progress(), 59.0 / 117, 1e-9);
    EXPECT_EQ(hpLabel(), QStringLiteral("-68db"));

    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(hardware->level(0, 1), 59);
    EXPECT_EQ(shared().hpratio, ratio);
}

// Percentages are scaled to 127 even with HI off, where the headphones stop at 117: 25 gives
// 31.75, sent as level 32, or DF. The percentage is what gets stored, so a restore has to scale it
// again.
TEST_F(HardwareOutView, otgKnobSendsLevelOfTheFullRange)
{
    makePanel();
    panel->hiBtn()->button()->setChecked(false);
    struct Case {
        qint64 percent;
        const char* byte;
    };
    for (const Case& c : {Case{100, "80"}, Case{50, "BF"}, Case{25, "DF"}, Case{1, "FE"}, Case{0, "FF"}}) {
        SCOPED_TRACE(c.percent);
        panel->output34VolumeView()->callBack(c.percent);
        EXPECT_EQ(upper(sent()), otg(c.byte));
        EXPECT_EQ(defaults().objectForKey(QStringLiteral("OTGOutVolume")).toLongLong(), c.percent);
        EXPECT_FLOAT_EQ(shared().otgratio, float(c.percent / 100.0));
        EXPECT_EQ(shared().micOTGOutVolume, double(c.percent));
    }
}

TEST_F(HardwareOutView, muteSwitchMutesBothHeadphoneSides)
{
    makePanel();
    QTest::mouseClick(panel->out12butn()->button(), Qt::LeftButton);
    EXPECT_EQ(upper(sent()), mute(1));
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("HPMKey")), 1);
    // Asking the device as well as the log shows that the requests took effect on both units.
    EXPECT_TRUE(hardware->mute(0, 1) && hardware->mute(0, 2));

    QTest::mouseClick(panel->out12butn()->button(), Qt::LeftButton);
    EXPECT_EQ(upper(sent()), mute(0));
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("HPMKey")), 0);
    EXPECT_EQ(shared().hpMuteState, 0);  // the poll keeps that one
}

// Switching on adds 10 and switching off takes 10 away, stopping at 0: level 5 becomes 0, not -5.
// In percent mode the label follows both level and range: 59 + 10 = 69 of 127 is 54%, and 127 - 10
// = 117 of 117 is still 100%.
TEST_F(HardwareOutView, hiSwitchMovesTheLevelByTenWithinTheRange)
{
    struct Case {
        const char* name;
        bool percentMode;
        qint64 startLevel;
        bool on;
        QStringList requests;
        double stored;
        QString label;
        qint64 steps;
    };
    const Case cases[] = {
        {"on at 117", false, 117, true, hi(1) + headphone("80"), 127, "0db", 127},
        {"off at 127", false, 127, false, hi(0) + headphone("8A"), 117, "-10db", 117},
        {"off at 5", false, 5, false, hi(0) + headphone("FF"), 0, "-127db", 117},
        {"on in percent mode at 59", true, 59, true, hi(1) + headphone("BA"), 69, "54%", 100},
        {"off in percent mode at 127", true, 127, false, hi(0) + headphone("8A"), 117, "100%", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshSettings();
        defaults().setValue(QStringLiteral("HPOutVolume"), c.startLevel);
        // The opposite state is stored and restored first, so the single click below ends in the
        // state the case asks for.
        defaults().setValue(QStringLiteral("HIKey"), c.on ? 0 : 1);
        defaults().setValue(QStringLiteral("isPercent"), c.percentMode);
        makePanel();
        QTest::mouseClick(panel->hiBtn()->button(), Qt::LeftButton);
        EXPECT_EQ(upper(sent()), c.requests);
        EXPECT_EQ(defaults().doubleForKey(QStringLiteral("HPOutVolume")), c.stored);
        EXPECT_EQ(defaults().integerForKey(QStringLiteral("HIKey")), c.on ? 1 : 0);
        EXPECT_EQ(shared().hpHiState, c.on ? 1 : 0);
        EXPECT_EQ(hardware->hiMode(), c.on);
        EXPECT_EQ(hpLabel(), c.label);
        EXPECT_EQ(hpKnob()->avgCount, c.steps);
    }
}

TEST_F(HardwareOutView, levelStoredByKnobOrHiSwitchRestoresAlike)
{
    makePanel();
    hpKnob()->callBack(100);
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("rawDeviceAdded"));
    // The restore is still a second away, so this drops only the knob's two requests. Left in the
    // log, they would count toward the seven and turn up in the comparison.
    sent();
    waitPastRestore();
    EXPECT_EQ(upper(sent()), otg("FF") + hi(0) + mute(0) + headphone("9B"));

    QTest::mouseClick(panel->hiBtn()->button(), Qt::LeftButton);  // 110, stored as a double
    QTest::mouseClick(panel->hiBtn()->button(), Qt::LeftButton);  // back to 100
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("rawDeviceAdded"));
    // The two clicks left six requests, one HI and two volumes for each, which have to go before
    // the wait.
    sent();
    waitPastRestore();
    EXPECT_EQ(upper(sent()), otg("FF") + hi(0) + mute(0) + headphone("9B"));
}

// The meter's scale is the level's share of its range after a wheel step and after
// the restore of the next start alike.
TEST_F(HardwareOutView, headphoneMeterKeepsItsScaleAcrossARestart)
{
    for (int hiKey : {0, 1}) {
        SCOPED_TRACE(hiKey ? "HI on" : "HI off");
        freshSettings();
        defaults().setValue(QStringLiteral("HIKey"), hiKey);
        defaults().setValue(QStringLiteral("HPOutVolume"), 100);
        makePanel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        const QPoint knob = hpKnob()->mapTo(panel.get(), hpKnob()->rect().center());
        // 120 is one notch of a standard wheel. The event is sent to the window and not to the
        // knob, so it takes Qt's own routing to the widget at that position.
        QWheelEvent notch(knob, panel->mapToGlobal(knob), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel->windowHandle(), &notch);
        ASSERT_NE(shared().micOutVolume, 100.0) << "the notch reached the knob";
        const float afterStep = shared().hpratio;
        EXPECT_FLOAT_EQ(afterStep, float(shared().micOutVolume / (hiKey ? 127 : 117)));

        panel.reset();  // the next start restores what the step stored
        // No level gives a share of -1, so a ratio equal to afterStep must have been written by
        // the restore.
        shared().hpratio = -1;
        makePanel();
        EXPECT_FLOAT_EQ(shared().hpratio, afterStep);
    }
}

TEST_F(HardwareOutView, muteSwitchStartsOnItsOwnDarkBackgroundUntilTheRestoreSetsIt)
{
    panel = std::make_unique<QAVHardwareOutView>();
    // Read before the timer fires, so these are the colours from construction. With nothing stored
    // the restore sets mute to off, and the off colour takes over.
    EXPECT_EQ(panel->out12butn()->backgroundColor(), QColor(34, 34, 34));
    EXPECT_EQ(panel->hiBtn()->backgroundColor(), QAVButtonView::offColor());
    waitPastRestore();
    EXPECT_EQ(panel->out12butn()->backgroundColor(), QAVButtonView::offColor()) << "the restored state shows";
}

TEST_F(HardwareOutView, laysOutKnobsSwitchesAndMeterColumns)
{
    // The key ends in 2, the lower row of the headphone pair, so that column shows the name; the
    // OTG column has none stored and shows the placeholder.
    defaults().setValue(QStringLiteral("channelName2"), QStringLiteral("Desk"));
    makePanel();
    const auto inPanel = [&](QWidget* w) { return QRect(w->mapTo(panel.get(), QPoint(0, 0)), w->size()); };
    // Allows one pixel either way in position and size to absorb rounding. A quarter of the width,
    // 86.25, less half a knob, 27.5, is 58.75 against the expected 59.
    const auto near = [](QRect actual, QRect expected) -> testing::AssertionResult {
        if (std::abs(actual.x() - expected.x()) <= 1 && std::abs(actual.y() - expected.y()) <= 1
               && std::abs(actual.width() - expected.width()) <= 1
               && std::abs(actual.height() - expected.height()) <= 1)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << actual.x() << "," << actual.y() << " " << actual.width() << "x"
                                           << actual.height();
    };
    EXPECT_TRUE(near(inPanel(panel->imaegView()), QRect(0, 35, 345, 312)));
    EXPECT_TRUE(near(inPanel(hpKnob()), QRect(59, 60, 55, 55)));
    EXPECT_TRUE(near(inPanel(panel->output34VolumeView()), QRect(231, 60, 55, 55)));
    EXPECT_TRUE(near(inPanel(panel->out12butn()), QRect(50, 120, 23, 23)));
    EXPECT_TRUE(near(inPanel(panel->hiBtn()), QRect(100, 120, 23, 23)));
    EXPECT_TRUE(near(inPanel(panel->micOut()), QRect(0, 170, 345, 57)));
    EXPECT_TRUE(near(inPanel(panel->otgOut()), QRect(0, 252, 345, 57)));
    EXPECT_EQ(panel->hpNameLb()->geometry().center().x(), hpKnob()->geometry().center().x());
    EXPECT_EQ(panel->hpNameLb()->y(), 5);
    EXPECT_TRUE(hpKnob()->isVisible());
    EXPECT_TRUE(panel->hiBtn()->isVisible());

    // The top index is the first unit of the column's pair, in line with the requests: 1 and 2 for
    // the headphones, 3 and 4 for OTG.
    EXPECT_EQ(panel->micOut()->actTopChannelIndex(), 1);
    EXPECT_EQ(panel->otgOut()->actTopChannelIndex(), 3);
    EXPECT_EQ(panel->micOut()->topL()->text(), QStringLiteral("HP"));
    EXPECT_EQ(panel->otgOut()->topL()->text(), QStringLiteral("OTG Out"));
    EXPECT_EQ(panel->micOut()->botL()->text(), QStringLiteral("Desk"));
    EXPECT_EQ(panel->otgOut()->botL()->text(), QStringLiteral("</>"));
    EXPECT_EQ(panel->hiBtn()->titleText(), QStringLiteral("Hi"));
    EXPECT_EQ(panel->out12butn()->titleText(), QStringLiteral("M"));
}

}  // namespace
