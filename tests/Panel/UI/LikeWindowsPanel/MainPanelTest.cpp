/*
 * Checks the main panel on a simulated interface: its layout, its level bars, the polling of the
 * front-panel switches and the chips that show routes. The tests mostly call the panel's two tick
 * methods directly: timerFired() copies engine levels into the bars, and timerStateFired() reads
 * the switches into QAVShareHelper::shared(). Results are then read back from the widgets, from
 * that shared state and from the interface's request log, which takeSent() empties. Order matters:
 * a stored routing map must be in place before makePanel(), because the chips are rebuilt while
 * the panel is made, and requests left over from setup must be taken before a tick is checked.
 */
#include "support/MainPanelFixture.h"

#include "Panel/UI/LikeWindowsPanel/InputLevelBar.h"
#include "Panel/UI/LikeWindowsPanel/LevelBarView.h"
#include "Panel/UI/LikeWindowsPanel/QAVBLView.h"
#include "Panel/UI/LikeWindowsPanel/QAVBMidView.h"
#include "Panel/UI/LikeWindowsPanel/QAVBRView.h"
#include "Panel/UI/LikeWindowsPanel/QAVBottomView.h"
#include "Panel/UI/LikeWindowsPanel/QAVHardwareOutView.h"
#include "Panel/UI/LikeWindowsPanel/QAVInputProgressView.h"
#include "Panel/UI/LikeWindowsPanel/QAVMicINView.h"
#include "Panel/UI/LikeWindowsPanel/QAVOutProgressView.h"
#include "Panel/UI/LikeWindowsPanel/QAVTMidView.h"
#include "Panel/utiles/XQLabel.h"
#include "core/audio/Engine.h"
#include "core/usb/NoAnswerBackoff.h"
#include "core/usb/HexPercentageConverter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimulatedAudioSystem.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QVariantMap>

// Readable rectangles in failure messages.
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

// Share of the bar's width that is lit, from 0 to 1. The -1 for a bar without a fill keeps "not
// built yet" apart from a level of zero.
double lit(const InputLevelBar* bar) { return bar->fill() ? bar->fill()->frame.width() / bar->width() : -1; }
// The same share for the bars that show a gradient, again with -1 while none is attached, so
// bars() can mix both kinds in one list.
double lit(const LevelBarView* bar) { return bar->gradient().attached ? bar->gradient().frame.width() / bar->width() : -1; }

// The column counts from 0 here, while a chip's actColIndex and the "col" of a notification count
// from 1: chipsOf(2) returns the chips of column 3. The cell list has to exist, so make the panel
// first. Only direct children are taken, in the order they were added to the cell.
QList<XQLabel*> chipsOf(int column)
{
    auto* cell = qobject_cast<QWidget*>(QAVShareHelper::shared().channelViewArray->at(column));
    return cell->findChildren<XQLabel*>(Qt::FindDirectChildrenOnly);
}

// Builds one column's flags from zero-based positions, so flags({0, 2, 6}) switches on source rows
// 1, 3 and 7. The default length of 16 is longer than the twelve source rows.
QVariantList flags(std::initializer_list<int> onRows, int length = 16)
{
    QVariantList list;
    for (int row = 0; row < length; ++row) list << (std::find(onRows.begin(), onRows.end(), row) != onRows.end());
    return list;
}

// A routing map: one list of flags per destination column.
QVariantList mapOf(std::initializer_list<QVariantList> columns)
{
    // Each column is wrapped in a QVariant so that it stays one nested entry of the map.
    QVariantList map;
    for (const QVariantList& column : columns) map.push_back(QVariant(column));
    return map;
}

// The request log line for one crosspoint. Channel and bus both count from 0, with twelve channels
// per bus: channel 0 on bus 5 gives 0 + 12 * 5 = 60, logged as "set 1e 003c" followed by the level
// byte. The digits are lower-case hex, so code 0xFF reads "ff".
QString crosspointSet(int channel, int bus, std::uint8_t code)
{
    return QStringLiteral("set 1e %1 %2").arg(channel + 12 * bus, 4, 16, QLatin1Char('0')).arg(code, 2, 16, QLatin1Char('0'));
}

class MainPanelTest : public MainPanelFixture {};

// One window height and the positions it must give. The status bar takes the last 42 pixels, and
// the two equal rows share what is left after a top margin of 10 and a gap of 4. For 722 that is
// (722 - 42 - 10 - 4) / 2 = 333, the lower row starts at 10 + 333 + 4 = 347, and the status bar at
// 680.
struct LayoutCase {
    int height;
    int rowHeight;
    int lowerTop;
    int statusTop;
};

class MainPanelLayoutTest : public MainPanelFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MainPanelLayoutTest, PanelsAndStatusBarFollowTheContentHeight)
{
    const LayoutCase c = GetParam();
    auto& view = makePanel();
    view.resize(945, c.height);
    view.show();
    // Only vertical values depend on the height. Across, the columns stay 345, 243 and 345 wide
    // with gaps and margins of 3, which adds up to 945.
    EXPECT_EQ(view.micInView->geometry(), QRect(3, 10, 345, c.rowHeight));
    EXPECT_EQ(view.outputView->geometry(), QRect(597, 10, 345, c.rowHeight));
    EXPECT_EQ(view.topMiddleView()->geometry(), QRect(351, 10, 243, c.rowHeight));
    EXPECT_EQ(view.botL->geometry(), QRect(3, c.lowerTop, 345, c.rowHeight));
    EXPECT_EQ(view.botR->geometry(), QRect(597, c.lowerTop, 345, c.rowHeight));
    EXPECT_EQ(view.bottomMiddleView()->geometry(), QRect(351, c.lowerTop, 243, c.rowHeight));
    EXPECT_EQ(view.bottomVew->geometry(), QRect(0, c.statusTop, 945, 42));
}

// The second case is 28 pixels taller, so each row gains 14. The generator names the cases H722
// and H750.
INSTANTIATE_TEST_SUITE_P(ContentHeights, MainPanelLayoutTest,
                         ::testing::Values(LayoutCase{722, 333, 347, 680}, LayoutCase{750, 347, 361, 708}),
                         [](const auto& info) { return "H" + std::to_string(info.param.height); });

// Qt keeps sibling widgets in stacking order, so the list of direct children shows which panel
// lies above which. An extra direct child widget would fail the comparison too.
TEST_F(MainPanelTest, PanelsStackInOrderAndTheCellListRunsTopMiddleFirst)
{
    auto& view = makePanel();
    const QList<QWidget*> expected{view.micInView, view.outputView, view.topMiddleView(), view.botL,
                                   view.botR,      view.bottomMiddleView(), view.bottomVew};
    EXPECT_EQ(view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly), expected);

    const auto& cells = QAVShareHelper::shared().channelViewArray;
    ASSERT_TRUE(cells.has_value());
    ASSERT_EQ(cells->size(), 12);
    for (int column = 0; column < 12; ++column) {
        auto* cell = qobject_cast<QWidget*>(cells->at(column));
        // Columns 1-4 belong to the top middle panel and 5-12 to the bottom one. Code that looks
        // up a cell by column number depends on this order.
        QWidget* owner = column < 4 ? static_cast<QWidget*>(view.topMiddleView()) : view.bottomMiddleView();
        EXPECT_TRUE(owner->isAncestorOf(cell)) << "column " << column + 1;
    }
}

// Levels 0.05, 0.10, ... 0.80 for engines 0..15, so each bar shows which engine fed it.
class MeterCopyTest : public MainPanelFixture {
protected:
    void SetUp() override
    {
        audio = platform::sim::SimulatedAudioSystem::create(*hardware, platform::sim::Pacing::manual);
        auto& view = makePanel();
        view.show();
        view.grab();  // the input strips build their fills at the first draw
    }
    // Replaces the whole shared engine list, and the bars follow at the next timerFired(). Engine
    // i gets 0.05 * (i + 1), so engine 11 gets 0.60; sixteen engines stay within 0.80.
    void makeEngines(int count)
    {
        std::vector<std::shared_ptr<Engine>> engines;
        for (int i = 0; i < count; ++i) {
            engines.push_back(std::make_shared<Engine>(audio->device(), i));
            engines.back()->setLevel(0.05 * (i + 1));
        }
        QAVShareHelper::shared().inputUnits = std::move(engines);
    }
    // The 16 bars in engine order.
    std::vector<double> bars() const
    {
        const auto& v = *panel;
        // The position in this list must equal the engine's index, since the tests compare them
        // one to one: 0-3 are the mic and OTG inputs, 4-11 the four pairs in botR, 12-13 micOut
        // and 14-15 otgOut.
        return {lit(v.micInView->micIn()->topView()),   lit(v.micInView->micIn()->botView()),
                lit(v.micInView->otgIn()->topView()),   lit(v.micInView->otgIn()->botView()),
                lit(v.botR->channel12->topView()),    lit(v.botR->channel12->botView()),
                lit(v.botR->channel34->topView()),    lit(v.botR->channel34->botView()),
                lit(v.botR->channel56->topView()),    lit(v.botR->channel56->botView()),
                lit(v.botR->channel78->topView()),    lit(v.botR->channel78->botView()),
                lit(v.outputView->micOut()->topView()), lit(v.outputView->micOut()->botView()),
                lit(v.outputView->otgOut()->topView()), lit(v.outputView->otgOut()->botView())};
    }

    // A member because makeEngines() takes the device from it after SetUp() has returned.
    std::shared_ptr<platform::sim::SimulatedAudioSystem> audio;
};

TEST_F(MeterCopyTest, EachEngineFeedsItsBarAndTheOutputsAreScaled)
{
    makeEngines(16);
    QAVShareHelper::shared().hpratio = 0.5f;
    QAVShareHelper::shared().otgratio = 0.25f;
    panel->timerFired();
    const std::vector<double> shown = bars();
    for (int i = 0; i < 16; ++i) {
        // The higher range is tested first, because 14 and 15 would also pass the test for 12.
        // Engine 12 should show 0.65 * 0.5 = 0.325 and engine 14 should show 0.75 * 0.25 = 0.1875.
        // On the unscaled bars the tolerance of 0.02 is below the step of 0.05, so a bar fed by a
        // neighbouring engine fails.
        const double ratio = i >= 14 ? 0.25 : i >= 12 ? 0.5 : 1.0;
        EXPECT_NEAR(shown[i], 0.05 * (i + 1) * ratio, 0.02) << "engine " << i;
    }
}

TEST_F(MeterCopyTest, MissingEnginesLeaveTheirBarsAlone)
{
    // Taken before any tick and later compared exactly, since a bar without an engine must not be
    // redrawn at zero or at any other level.
    const std::vector<double> before = bars();
    panel->timerFired();  // no engines at all
    EXPECT_EQ(bars(), before);

    // A list shorter than the number of bars: engines 0-2 feed their bars, and the other thirteen
    // must keep their old values.
    makeEngines(3);
    panel->timerFired();
    const std::vector<double> shown = bars();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(shown[i], 0.05 * (i + 1), 0.02) << i;
    for (int i = 3; i < 16; ++i) EXPECT_EQ(shown[i], before[i]) << i;
}

TEST_F(MeterCopyTest, TheTimersRunOnTheirOwn)
{
    attach();
    makeEngines(16);
    // Waits, with room for a loaded machine, until both timers have fired once.
    QStringList sent;
    // The loop ends once a switch read has been logged and the first bar has passed 0.04, just
    // under the 0.05 that engine 0 feeds it. takeSent() empties the log, so the reads are gathered
    // in sent from one round to the next.
    for (int waited = 0; waited < 3000 && (sent.isEmpty() || bars()[0] < 0.04); waited += 50) {
        testing_support::spinEventLoop(50);
        sent << only(takeSent(), "get 02");
    }
    EXPECT_NEAR(bars()[0], 0.05, 0.02);
    EXPECT_FALSE(sent.isEmpty()) << "the poll ran";
}

// The interface is attached before the panel is made, and then both the requests and the output of
// that setup are dropped. What a test finds afterwards comes from its own ticks.
class SwitchPollTest : public MainPanelFixture {
protected:
    void SetUp() override
    {
        attach();
        makePanel();
        takeSent();
        log.clear();
    }
};

TEST_F(SwitchPollTest, ReadsEverySwitchIntoTheSharedState)
{
    hardware->setOtgVaroConnected(true);
    hardware->pressFrontPanelSwitch(0x02, 0x0001, true);   // 48 V
    hardware->pressFrontPanelSwitch(0x01, 0x0102, true);   // mic 2 mute
    hardware->pressFrontPanelSwitch(0x04, 0x0001, true);   // HI
    panel->timerStateFired();
    // One tick makes seven reads in this order. The OTG VARO read comes first, which decides what
    // is still sent when an interface hangs.
    EXPECT_EQ(takeSent(), QStringList({"get 67 0001", "get 02 0001", "get 01 0101", "get 01 0102", "get 6b 0001",
                                       "get 04 0001", "get 01 0001"}));
    // The expected values alternate between 1 and 0 in the order of these fields, so a reply
    // stored one field too early or too late shows up.
    const auto& shared = QAVShareHelper::shared();
    EXPECT_EQ(shared.mic48VState, 1);
    EXPECT_EQ(shared.micMuteState, 0);
    EXPECT_EQ(shared.mic2MuteState, 1);
    EXPECT_EQ(shared.mic2HizState, 0);
    EXPECT_EQ(shared.hpHiState, 1);
    EXPECT_EQ(shared.hpMuteState, 0);
    EXPECT_EQ(panel->bottomVew->statuel->text(), QStringLiteral("OTG VARO:已连接"));

    hardware->setOtgVaroConnected(false);
    panel->timerStateFired();
    EXPECT_EQ(panel->bottomVew->statuel->text(), QStringLiteral("OTG VARO:未连接"));
}

// The Chinese status texts are keys: under another language they are shown in English.
TEST_F(SwitchPollTest, OtgStatusIsShownInTheUsersLanguage)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/plovik_en.qm")));
    // The panel was made before the translator was installed, so the poll itself has to look up
    // the text in the current language.
    QCoreApplication::installTranslator(&english);
    hardware->setOtgVaroConnected(true);
    panel->timerStateFired();
    EXPECT_EQ(panel->bottomVew->statuel->text(), QStringLiteral("OTG VARO:Connected"));
    hardware->setOtgVaroConnected(false);
    panel->timerStateFired();
    EXPECT_EQ(panel->bottomVew->statuel->text(), QStringLiteral("OTG VARO:Not connected"));
    // A translator applies to the whole application, so it is taken out again before another test
    // compares the Chinese text.
    QCoreApplication::removeTranslator(&english);
}

TEST_F(SwitchPollTest, WithoutOtgVaroTheOtgReadAndTextAreLeftOut)
{
    QAVShareHelper::shared().isHasOTGVaro = false;
    // Neither status text, so a write of either one would be noticed.
    panel->bottomVew->statuel->setText(QStringLiteral("untouched"));
    panel->timerStateFired();
    const QStringList sent = takeSent();
    // The usual seven reads less the OTG one.
    EXPECT_EQ(sent.size(), 6);
    EXPECT_TRUE(only(sent, "get 67").isEmpty());
    EXPECT_EQ(panel->bottomVew->statuel->text(), QStringLiteral("untouched"));
}

TEST_F(SwitchPollTest, NothingIsReadUntilTheMonitorRuns)
{
    QAVShareHelper::shared().isInitMonDevice = false;
    // A switch reads as 0 or 1, so 7 can only survive if nothing was stored. Other tests here use
    // it the same way.
    QAVShareHelper::shared().mic48VState = 7;
    panel->timerStateFired();
    EXPECT_TRUE(takeSent().isEmpty());
    EXPECT_EQ(QAVShareHelper::shared().mic48VState, 7);
}

// The issue seen in the field: 48 V on and the mic 1 mute read refused recorded mic 1 as
// muted, because the failed read left the 48 V byte behind.
TEST_F(SwitchPollTest, AFailedReadLeavesItsFieldAsItWas)
{
    auto& shared = QAVShareHelper::shared();
    shared.micMuteState = 0;
    hardware->pressFrontPanelSwitch(0x02, 0x0001, true);  // 48 V on
    // Only the mic 1 mute read is refused. The 48 V read just before it returns 1, so a byte
    // carried over would turn the 0 set above into 1.
    hardware->injectFaultFor(0x01, 0x0101, Sim::Fault::stall);
    panel->timerStateFired();
    EXPECT_EQ(takeSent().size(), 7) << "a refused read is not a hang: the tick goes on";
    EXPECT_EQ(shared.mic48VState, 1);
    EXPECT_EQ(shared.micMuteState, 0);
    EXPECT_EQ(log.standardOutput(), "do request error");

    // Every read refused: every field and the OTG text keep what they had.
    shared.mic48VState = shared.micMuteState = shared.mic2MuteState = 7;
    shared.mic2HizState = shared.hpHiState = shared.hpMuteState = 7;
    panel->bottomVew->statuel->setText(QStringLiteral("OTG VARO:已连接"));
    // With -1 the fault stays on for all seven reads of the tick, until it is set back to none
    // below.
    hardware->injectFault(Sim::Fault::stall, -1);
    panel->timerStateFired();
    hardware->injectFault(Sim::Fault::none, 0);
    EXPECT_EQ(takeSent().size(), 7);
    for (long long field : {shared.mic48VState, shared.micMuteState, shared.mic2MuteState, shared.mic2HizState,
                            shared.hpHiState, shared.hpMuteState})
        EXPECT_EQ(field, 7);
    EXPECT_EQ(panel->bottomVew->statuel->text(), QStringLiteral("OTG VARO:已连接"));
}

TEST_F(SwitchPollTest, NoPollWhileDetachedAndItResumesAtTheNextAttach)
{
    auto& shared = QAVShareHelper::shared();
    shared.mic48VState = shared.hpHiState = 1;
    hardware->unplug();
    testing_support::spinEventLoop(20);  // the removal is announced from the event loop
    // Drops what the removal itself printed, so the empty output checked below speaks for the
    // polls alone.
    log.clear();
    testing_support::spinEventLoop(600);  // the poll timer fires three times or more
    panel->timerStateFired();
    EXPECT_EQ(log.standardOutput(), "");
    EXPECT_EQ(shared.mic48VState, 1);
    EXPECT_EQ(shared.hpHiState, 1);

    // The switch changes while the device is away. The shared state still holds 1, so the 0 at the
    // end can only come from a fresh read after the attach.
    hardware->pressFrontPanelSwitch(0x02, 0x0001, false);
    hardware->plug();
    testing_support::spinEventLoop(20);
    // Clears away requests sent by the attach and by any timer tick during the wait, leaving the
    // one tick called next to be counted.
    takeSent();
    panel->timerStateFired();
    EXPECT_EQ(only(takeSent(), "get ").size(), 7);
    EXPECT_EQ(shared.mic48VState, 0);
}

// Timeouts are instant on the simulated bus, so this follows what is asked, tick by
// tick; the time a hung device holds the event loop is measured on the libusb path.
TEST_F(SwitchPollTest, AHungInterfaceIsAskedOnceAfterEachRetryInterval)
{
    // The back-off takes its time from this variable, so the test moves the clock by changing it
    // and needs no real waiting.
    auto now = std::chrono::steady_clock::now();
    usb_link::setNoAnswerClockForTesting([&now] { return now; });
    auto& shared = QAVShareHelper::shared();
    shared.mic48VState = 7;
    panel->bottomVew->statuel->setText(QStringLiteral("OTG VARO:已连接"));
    hardware->injectFault(Sim::Fault::timeout, -1);

    panel->timerStateFired();
    // Unlike a refused read, a timeout ends the tick: the other six reads would each have to wait
    // out a timeout as well.
    EXPECT_EQ(takeSent(), QStringList{"get 67 0001"}) << "the tick stops at its first timed-out read";
    EXPECT_EQ(log.standardOutput(), "do request error");
    EXPECT_EQ(panel->bottomVew->statuel->text(), QStringLiteral("OTG VARO:已连接"));

    log.clear();
    // One millisecond short of the interval, so the three ticks must send nothing, not even the
    // first read.
    now += usb_link::kNoAnswerRetryInterval - std::chrono::milliseconds(1);
    for (int tick = 0; tick < 3; ++tick) panel->timerStateFired();
    EXPECT_TRUE(takeSent().isEmpty()) << "backed off";
    EXPECT_EQ(log.standardOutput(), "");

    // The interval is now exactly reached, which is enough for a new try. That try times out too,
    // so the wait starts again.
    now += std::chrono::milliseconds(1);
    panel->timerStateFired();
    EXPECT_EQ(takeSent(), QStringList{"get 67 0001"}) << "one try per retry interval";

    hardware->injectFault(Sim::Fault::none, 0);
    hardware->pressFrontPanelSwitch(0x02, 0x0001, true);
    now += usb_link::kNoAnswerRetryInterval;
    panel->timerStateFired();
    panel->timerStateFired();
    // Two ticks of seven reads. The clock does not move between them, so the first answer must
    // have ended the back-off for the second tick to read at all.
    EXPECT_EQ(only(takeSent(), "get ").size(), 14) << "answered: back to every tick";
    EXPECT_EQ(shared.mic48VState, 1);
}

// Leaves makePanel() to the tests, because each must store its map before the panel reads it.
class RouteChipTest : public MainPanelFixture {
protected:
    void SetUp() override { attach(); }
};

TEST_F(RouteChipTest, StoredMapRebuildsChipsAndSendsTheirLevels)
{
    auto& defaults = platform::UserDefaults::standard();
    QVariantList map = mapOf({flags({0, 2, 6})});  // column 1: mic 1, OTG in 3, playback 3
    map << QVariant(QStringLiteral("damaged"));    // column 2: not a list of flags
    // Without the QVariant around it, << would append the sixteen flags one by one instead of one
    // column. Column 6 gets flag 4, which is row 5, the first playback source.
    for (int column = 3; column <= 12; ++column) map << QVariant(column == 6 ? flags({4}) : flags({}));
    map << QVariant(flags({0}));                   // a 13th column is not restored
    QAVShareHelper::shared().setChannelMapArray(map);
    // The key is "volume", then the row, then the column, so this is row 1 in column 1. Row 3 gets
    // no value on purpose and must be sent as off, 0xFF.
    defaults.setValue(QStringLiteral("volume11"), 50.0);
    // The fraction is dropped: the level sent is the code for 99.
    defaults.setValue(QStringLiteral("volume71"), 99.9);
    // Far outside any percentage, and sent as off.
    defaults.setValue(QStringLiteral("volume56"), 1e300);

    makePanel();

    const QList<XQLabel*> first = chipsOf(0);
    ASSERT_EQ(first.size(), 3);
    // Hardware rows 1-4 show their own number, and playback rows start again at 1, so row 7 reads
    // 7 - 4 = "3". The chip's text is therefore not unique, and the colour tells the two groups
    // apart.
    const struct {
        int row;
        QString text;
        QColor colour;
    } expected[] = {{1, "1", QColor(98, 55, 68)}, {3, "3", QColor(98, 55, 68)}, {7, "3", QColor(31, 101, 47)}};
    for (int k = 0; k < 3; ++k) {
        XQLabel* chip = first[k];
        EXPECT_EQ(chip->actRowIndex, expected[k].row);
        EXPECT_EQ(chip->actColIndex, 1);
        EXPECT_EQ(chip->text(), expected[k].text);
        EXPECT_EQ(chip->geometry(), QRect(18 * k, 1, 18, 18));
        EXPECT_EQ(chip->layerBorderColor(), expected[k].colour);
        QColor fill = expected[k].colour;
        fill.setAlphaF(0.5);
        EXPECT_EQ(chip->layerBackgroundColor(), fill);
        EXPECT_TRUE(chip->canDrag);
    }
    // The damaged entry leaves its own column empty but does not stop the restore, as column 6
    // still gets its chip.
    EXPECT_TRUE(chipsOf(1).isEmpty());
    ASSERT_EQ(chipsOf(5).size(), 1);
    EXPECT_EQ(chipsOf(5)[0]->text(), QStringLiteral("1"));

    // Counts the routes of each source, indexed by row - 1: rows 1, 3, 5 and 7 have one each.
    const auto& counts = QAVShareHelper::shared().indexQuoteArray;
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[2], 1);
    EXPECT_EQ(counts[4], 1);
    EXPECT_EQ(counts[6], 1);

    // Rows 1-4 are device channels 8-11, playback rows channels 0-7; no level is off.
    EXPECT_EQ(only(takeSent(), "set 1e"),
              QStringList({crosspointSet(8, 0, HexPercentageConverter::percentToLevelCode(50)),
                           crosspointSet(10, 0, 0xFF),
                           crosspointSet(2, 0, HexPercentageConverter::percentToLevelCode(99)),
                           crosspointSet(0, 5, 0xFF)}));
}

TEST_F(RouteChipTest, FlagsPastTheTwelveSourceRowsAddNoChip)
{
    // Flag 11 is row 12, the last source, shown as playback 8 and sent on channel 12 - 5 = 7.
    // Flags 12 and 15 lie beyond it and must add neither a chip nor a request.
    QAVShareHelper::shared().setChannelMapArray(mapOf({flags({11, 12, 15})}));
    makePanel();
    ASSERT_EQ(chipsOf(0).size(), 1);
    EXPECT_EQ(chipsOf(0)[0]->text(), QStringLiteral("8"));
    EXPECT_EQ(only(takeSent(), "set 1e"), QStringList({crosspointSet(7, 0, 0xFF)}));
}

TEST_F(RouteChipTest, SwitchedOnCrosspointAddsAChipRightOfTheOthers)
{
    // Column 3 starts with two chips, so the next one belongs in the third place, at x = 2 * 18 =
    // 36.
    QAVShareHelper::shared().setChannelMapArray(mapOf({flags({}), flags({}), flags({0, 1})}));
    makePanel();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(QStringLiteral("gridViewBtnIsOnName"), QVariantMap{{"row", 7}, {"col", 3}});
    const QList<XQLabel*> chips = chipsOf(2);
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[2]->geometry(), QRect(36, 1, 18, 18));
    EXPECT_EQ(chips[2]->text(), QStringLiteral("3"));
    EXPECT_EQ(chips[2]->layerBorderColor(), QColor(31, 101, 47));
    EXPECT_EQ(chips[2]->actRowIndex, 7);
    EXPECT_EQ(chips[2]->actColIndex, 3);
    EXPECT_EQ(QAVShareHelper::shared().indexQuoteArray[6], 1);

    center.post(QStringLiteral("gridViewBtnIsOnName"), QVariantMap{{"row", 4}, {"col", 3}});
    EXPECT_EQ(chipsOf(2).last()->layerBorderColor(), QColor(98, 55, 68)) << "row 4 is a hardware source";

    // Without a dictionary, or pointing past the cells, nothing is added.
    center.post(QStringLiteral("gridViewBtnIsOnName"), QVariant(5));
    // Columns 13 and 0 are the nearest values outside the valid 1-12, one past each end.
    center.post(QStringLiteral("gridViewBtnIsOnName"), QVariantMap{{"row", 1}, {"col", 13}});
    center.post(QStringLiteral("gridViewBtnIsOnName"), QVariantMap{{"row", 1}, {"col", 0}});
    // Only integers count, and a column that does not fit an int names no cell.
    center.post(QStringLiteral("gridViewBtnIsOnName"), QVariantMap{{"row", "1"}, {"col", "3"}});
    center.post(QStringLiteral("gridViewBtnIsOnName"), QVariantMap{{"row", 1.0}, {"col", 3}});
    // Cut down to 32 bits this value would become 3, a real column, and a chip would wrongly
    // appear there. The range has to be checked on the full value.
    center.post(QStringLiteral("gridViewBtnIsOnName"),
                QVariantMap{{"row", 1}, {"col", QVariant::fromValue((qint64(1) << 32) + 3)}});
    // Two chips from the stored map plus the two valid posts make four. Counting all twelve cells
    // also catches a chip that landed in the wrong column.
    int total = 0;
    for (int column = 0; column < 12; ++column) total += static_cast<int>(chipsOf(column).size());
    EXPECT_EQ(total, 4);
}

}  // namespace
