/*
 * Checks what happens when a loaded preset is announced: the values in QAVShareHelper and
 * UserDefaults are pushed to the device, the stored settings and the panel. A test fills the
 * shared state, calls push(), and compares the requests taken from the fixture with exact text, in
 * order. Routes are pushed as the step from the live outputUnits to the loaded channel map.
 * Parameterised suites cover mic gain and headphone scaling, further tests feed in damaged values,
 * and the last suite adds a simulated audio device for the sample rate.
 */
#include "support/MainPanelFixture.h"

#include "Panel/UI/LikeWindowsPanel/QAVBLView.h"
#include "Panel/UI/LikeWindowsPanel/QAVDragView.h"
#include "Panel/UI/LikeWindowsPanel/QAVHardwareOutView.h"
#include "Panel/UI/LikeWindowsPanel/QAVInputProgressView.h"
#include "Panel/UI/LikeWindowsPanel/QAVMicINView.h"
#include "Panel/utiles/QAVButtonView.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/view/XQCircularView.h"
#include "core/audio/Output.h"
#include "core/preset/QAVExportFileHelper.h"
#include "core/usb/HexPercentageConverter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimulatedAudioSystem.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

// Builds one column of 16 flags. The numbers are zero-based indexes, so flags({1, 2}) routes
// source rows 2 and 3. The entries are real Booleans, which matters because a column with another
// type in it counts as damaged.
QVariantList flags(std::initializer_list<int> onRows)
{
    QVariantList list;
    for (int row = 0; row < 16; ++row) list << (std::find(onRows.begin(), onRows.end(), row) != onRows.end());
    return list;
}

// A routing map: one list of flags per destination column.
QVariantList mapOf(std::initializer_list<QVariantList> columns)
{
    // Each column is wrapped as a single element, so the map stays a list of lists and an empty
    // set of rows still takes up its column.
    QVariantList map;
    for (const QVariantList& column : columns) map.push_back(QVariant(column));
    return map;
}

// Pads to two lower-case digits, as the requests are written: 9 becomes 09. The value must lie
// within 0 to 255 to fit.
QString hex2(int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')); }

class PresetPushTest : public MainPanelFixture {
protected:
    void SetUp() override
    {
        attach();
        makePanel();
        // Drops the requests sent while the panel was set up, so that a later takeSent() starts
        // with those of push().
        takeSent();
    }
    void push()
    {
        // The notice is handled before post() returns, so the tests check results at once.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("entranceFileSuccesName"));
    }
    QList<XQLabel*> chipsOf(int column) const
    {
        // The column is a zero-based index here: chipsOf(0) looks in the cell of column 1. The
        // panel must exist, since it fills the shared list.
        auto* cell = qobject_cast<QWidget*>(QAVShareHelper::shared().channelViewArray->at(column));
        return cell->findChildren<XQLabel*>(Qt::FindDirectChildrenOnly);
    }
    static std::vector<std::shared_ptr<Output>> records()
    {
        std::vector<std::shared_ptr<Output>> units;
        // Made one by one, so that each column gets its own record; filling the vector with a
        // single pointer would make all 16 share their routes.
        for (int i = 0; i < 16; ++i) units.push_back(std::make_shared<Output>());
        return units;
    }
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
};

TEST_F(PresetPushTest, SendsEveryLoadedValueInOrder)
{
    auto& shared = QAVShareHelper::shared();
    shared.micIn1Volume = 18;
    shared.micIn2Volume = 1;
    shared.micOTGOutVolume = 50;
    shared.mic48VState = 1;
    shared.micMuteState = 0;
    shared.mic2MuteState = 1;
    shared.mic2HizState = 1;
    shared.hpMuteState = 0;
    shared.hpHiState = 0;
    // The fraction shows the rounding: 100.4 is sent, stored and written back as 100.
    shared.micOutVolume = 100.4;
    // Before: rows 1 and 2 routed to column 1. Loaded: rows 2 and 3.
    shared.outputUnits = records();
    // Index 0 is row 1 and index 1 is row 2. Against the loaded rows 2 and 3, row 1 has to go off,
    // row 2 stays and row 3 comes on.
    shared.outputUnits->at(0)->enableArray[0] = true;
    shared.outputUnits->at(0)->enableArray[1] = true;
    shared.setChannelMapArray(mapOf({flags({1, 2})}));
    // The key is the row followed by the column: volume21 is the level of row 2 on column 1.
    defaults.setValue(QStringLiteral("volume21"), 40.0);
    defaults.setValue(QStringLiteral("volume31"), 60.0);

    push();

    const QString levelOn40 = hex2(HexPercentageConverter::percentToLevelCode(40));
    const QString levelOn60 = hex2(HexPercentageConverter::percentToLevelCode(60));
    // Volumes travel inverted: level 18 is 0xed, OTG level 64 is 0xbf, headphone 100 is 0x9b.
    EXPECT_EQ(takeSent(), QStringList({"set 00 0101 ed", "set 00 0102 fe", "set 00 0003 bf", "set 00 0004 bf",
                                       "set 02 0001 01", "set 01 0101 00", "set 01 0102 01", "set 6b 0001 01",
                                       "set 01 0001 00", "set 01 0002 00", "set 04 0001 00", "set 00 0001 9b",
                                       "set 00 0002 9b", "set 1e 0008 ff", "set 1e 0009 " + levelOn40,
                                       "set 1e 000a " + levelOn60}));
    EXPECT_EQ(shared.otgratio, 0.5f);
    EXPECT_EQ(shared.micOutVolume, 100);
    std::vector<bool> routed(16, false);
    routed[1] = routed[2] = true;
    EXPECT_EQ(shared.outputUnits->at(0)->enableArray, routed);
    EXPECT_TRUE(shared.outputUnits->at(0)->isStart);

    // Stored switch states, each under its own key.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("48vKey")), 1);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("MicM1Key")), 0);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("MicM2Key")), 1);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("HizKey")), 1);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("HPMKey")), 0);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("HIKey")), 0);
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("MicIn1VolumeKey")), 18);
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("OTGOutVolume")), 50);
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("HPOutVolume")), QVariant(100)) << "stored as the knob stores it";

    // The panels show the loaded switches.
    EXPECT_EQ(panel->micInView->btn48V()->state(), 1);
    EXPECT_EQ(panel->micInView->btn2Mute()->state(), 1);
    EXPECT_EQ(panel->micInView->bnt2HIZ()->state(), 1);
    EXPECT_EQ(panel->outputView->hiBtn()->state(), 0);
}

TEST_F(PresetPushTest, ChipsAreRebuiltFromTheLoadedMapAlone)
{
    auto& shared = QAVShareHelper::shared();
    shared.setChannelMapArray(mapOf({flags({0, 5}), flags({3})}));
    push();
    ASSERT_EQ(chipsOf(0).size(), 2);
    shared.setChannelMapArray(mapOf({flags({5})}));
    // Fresh records hold no routes, so the chips checked below can come only from the loaded map
    // and not from what the first push left live.
    shared.outputUnits = records();
    push();
    ASSERT_EQ(chipsOf(0).size(), 1);
    // Index 5 in the map is source row 6.
    EXPECT_EQ(chipsOf(0)[0]->actRowIndex, 6);
    // The remaining chip sits at the left edge; no space is kept for the chip of row 1 that was
    // there before.
    EXPECT_EQ(chipsOf(0)[0]->geometry().x(), 0);
    EXPECT_TRUE(chipsOf(1).isEmpty());
    // These counts are per source, with a zero-based index. Row 6 is routed in both presets and
    // must read 1, not 2, so the first push's chip has to be taken off the count before the new
    // one is added.
    EXPECT_EQ(shared.indexQuoteArray[0], 0);
    EXPECT_EQ(shared.indexQuoteArray[3], 0);
    EXPECT_EQ(shared.indexQuoteArray[5], 1);
}

// Clearing the chips is a removal of each: a source the loaded map leaves unrouted
// gets its handle's own colour back, a routed one stays framed.
TEST_F(PresetPushTest, HandlesOfSourcesThePresetUnroutesShowTheirOwnColourAgain)
{
    auto& shared = QAVShareHelper::shared();
    QAVDragView* mic1 = panel->micInView->micIn()->topBtn();
    QAVDragView* otg4 = panel->micInView->otgIn()->botBtn();
    QAVDragView* playback2 = panel->botL->channel12->botBtn();  // row 6
    shared.setChannelMapArray(mapOf({flags({0, 5}), flags({3})}));
    push();
    // Confirms the white frame first; without it the colour checks after the second push could
    // pass on handles that were never framed.
    for (QAVDragView* handle : {mic1, otg4, playback2})
        ASSERT_EQ(handle->layerBorderColor(), QColor(Qt::white)) << handle->actRowIndex;

    shared.setChannelMapArray(mapOf({flags({5})}));
    push();
    EXPECT_EQ(mic1->layerBorderColor(), QColor(98, 55, 68));
    EXPECT_EQ(otg4->layerBorderColor(), QColor(98, 55, 68));
    EXPECT_EQ(playback2->layerBorderColor(), QColor(Qt::white));
}

TEST_F(PresetPushTest, CrosspointOnBeforeAndAfterIsSentItsLevelAgain)
{
    auto& shared = QAVShareHelper::shared();
    shared.outputUnits = records();
    shared.outputUnits->at(3)->enableArray[4] = true;
    // The three empty columns put the route on column 4, matching the live one set above, so
    // nothing changes in the routing itself.
    shared.setChannelMapArray(mapOf({flags({}), flags({}), flags({}), flags({4})}));
    defaults.setValue(QStringLiteral("volume54"), 80.0);
    push();
    // Row 5 is device channel 0; column 4 is bus 3.
    EXPECT_EQ(only(takeSent(), "set 1e"),
              QStringList({QStringLiteral("set 1e 0024 ") + hex2(HexPercentageConverter::percentToLevelCode(80))}));
}

TEST_F(PresetPushTest, RoutesOfADamagedOrShortColumnGoOffAsTheMatrixShowsThem)
{
    // In the first case a number among the Booleans spoils the whole column, so even the true at
    // index 0 does not count as a route. In the second, the live route at index 4 lies past the
    // end of the list, and a missing flag counts as off.
    const struct {
        const char* name;
        QVariant column;
    } cases[] = {
        {"not all Booleans", QVariant(QVariantList{true, 1, true})},
        {"shorter than the live route's row", QVariant(QVariantList{false, false})},
    };
    auto& shared = QAVShareHelper::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shared.outputUnits = records();
        shared.outputUnits->at(0)->enableArray[0] = true;  // mic 1 live on column 1
        shared.outputUnits->at(0)->enableArray[4] = true;  // playback 1 too
        shared.outputUnits->at(0)->isStart = true;
        shared.setChannelMapArray(QVariantList{c.column});
        // Clears requests left from the previous case before the push under test.
        takeSent();
        push();
        // Exactly two requests go out, in row order: row 1 at address 8, then row 5 at address 0,
        // both with the off code.
        EXPECT_EQ(only(takeSent(), "set 1e"), QStringList({"set 1e 0008 ff", "set 1e 0000 ff"}));
        EXPECT_EQ(shared.outputUnits->at(0)->enableArray, std::vector<bool>(16, false));
        EXPECT_FALSE(shared.outputUnits->at(0)->isStart);
        EXPECT_TRUE(chipsOf(0).isEmpty());
    }
}

struct MicGainCase {
    double loaded;
    QString label;
    QString sent;
};

// PresetPushTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MicGainPushTest : public PresetPushTest, public ::testing::WithParamInterface<MicGainCase> {};

TEST_P(MicGainPushTest, GainCodeIsSentAndLabelledInDecibels)
{
    const MicGainCase c = GetParam();
    QAVShareHelper::shared().micIn1Volume = c.loaded;
    QAVShareHelper::shared().micIn2Volume = c.loaded;
    push();
    const QStringList sent = takeSent();
    // Both inputs are loaded with the same value, so each must send the same code to its own
    // address.
    EXPECT_EQ(only(sent, "set 00 0101"), QStringList({"set 00 0101 " + c.sent}));
    EXPECT_EQ(only(sent, "set 00 0102"), QStringList({"set 00 0102 " + c.sent}));
    EXPECT_EQ(panel->micInView->micVolumeLabel()->text(), "Mic 1：" + c.label + "dB");
    EXPECT_EQ(panel->micInView->mic2VolumeLabel()->text(), "Mic 2：" + c.label + "dB");
}

INSTANTIATE_TEST_SUITE_P(Codes, MicGainPushTest,
                         ::testing::Values(MicGainCase{0, "0", "ff"}, MicGainCase{1.9, "9", "fe"},
                                           MicGainCase{18, "60", "ed"}, MicGainCase{18.9, "60", "ed"}));

// A loaded level outside what its input or output takes is skipped: nothing is sent for
// it, nothing stored, and its knob and text keep what they showed. It never goes out at
// the loudest end.
TEST_F(PresetPushTest, DamagedLevelsAreSkippedNotClamped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row names the field to damage through a member pointer, so one loop serves all three
    // levels. The limits are tested closely: a mic gain of 18.9 is still taken elsewhere in these
    // tests but 19 is not, and a headphone level of 127 is taken but 127.5 is not. NaN needs its
    // own rows because it compares false with any bound.
    const struct {
        double QAVShareHelper::*field;
        double loaded;
        const char* skippedRequests;  // the prefix of the requests that must not go out
    } cases[] = {
        {&QAVShareHelper::micIn1Volume, 19, "set 00 0101"},
        {&QAVShareHelper::micIn1Volume, 25, "set 00 0101"},
        {&QAVShareHelper::micIn1Volume, 1e300, "set 00 0101"},
        {&QAVShareHelper::micIn1Volume, -4, "set 00 0101"},
        {&QAVShareHelper::micIn1Volume, nan, "set 00 0101"},
        {&QAVShareHelper::micOTGOutVolume, 100.5, "set 00 0003"},
        {&QAVShareHelper::micOTGOutVolume, 1e300, "set 00 0003"},
        {&QAVShareHelper::micOTGOutVolume, -1, "set 00 0003"},
        {&QAVShareHelper::micOutVolume, 127.5, "set 00 0001"},
        {&QAVShareHelper::micOutVolume, 1e308, "set 00 0001"},
        {&QAVShareHelper::micOutVolume, -1e300, "set 00 0001"},
        {&QAVShareHelper::micOutVolume, nan, "set 00 0001"},
    };
    auto& shared = QAVShareHelper::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.skippedRequests) + " with " + std::to_string(c.loaded));
        // Every case starts from a push of good levels, which gives the stored values, labels and
        // knobs something to keep and clears the damage of the case before.
        shared.micIn1Volume = 3;
        shared.micOTGOutVolume = 40;
        shared.micOutVolume = 50;
        push();
        takeSent();
        const QString mic1Label = panel->micInView->micVolumeLabel()->text();
        const QString headphoneLabel = panel->outputView->output12VolumeView()->label()->text();
        const double otgKnob = panel->outputView->output34VolumeView()->progress();
        const float hpratio = shared.hpratio;

        // Only this one field is damaged; the other two still hold their good levels and are
        // pushed as usual.
        shared.*c.field = c.loaded;
        push();
        const QStringList sent = takeSent();
        EXPECT_TRUE(only(sent, c.skippedRequests).isEmpty()) << sent.join(", ").toStdString();
        EXPECT_EQ(defaults.doubleForKey(QStringLiteral("MicIn1VolumeKey")), 3);
        EXPECT_EQ(defaults.doubleForKey(QStringLiteral("OTGOutVolume")), 40);
        EXPECT_EQ(panel->micInView->micVolumeLabel()->text(), mic1Label);
        EXPECT_EQ(panel->outputView->output12VolumeView()->label()->text(), headphoneLabel);
        EXPECT_EQ(panel->outputView->output34VolumeView()->progress(), otgKnob);
        // Compared exactly, since a skipped level must leave the ratio untouched and not merely
        // close.
        EXPECT_EQ(shared.hpratio, hpratio);
    }
}

// A hostile preset file, loaded as a user loads it: the damaged numbers change nothing
// on the interface, and a text "1" does not turn phantom power on.
TEST_F(PresetPushTest, AHostilePresetFileTurnsNothingUp)
{
    auto& shared = QAVShareHelper::shared();
    // Matches the name written into the preset below.
    shared.deviceName = QStringLiteral("Plovik One");
    shared.micIn1Volume = 3;
    shared.micOTGOutVolume = 40;
    shared.micOutVolume = 50;
    push();
    // Sets the baseline on the simulated hardware: if the good level had not arrived, an unchanged
    // value later would prove nothing.
    ASSERT_EQ(hardware->level(0, 1), 50);
    const std::uint8_t otgBefore = hardware->level(0, 3), gainBefore = hardware->level(1, 1);

    const QString file = clean.dir() + QStringLiteral("/hostile.qav");
    // The file itself is well formed and is accepted; the damage lies in the values. Three numbers
    // are far out of range, and the switch state is a text where a number is expected.
    const QJsonObject preset{{"name", "Plovik One"},     {"micOutVolume", 1e308}, {"micOTGOutVolume", 1e308},
                             {"micIn1volume", 1e300},    {"mic48VState", "1"}};
    QAVExportFileHelper::shared().encryptAndWrite(QJsonDocument(preset).toJson(QJsonDocument::Compact),
                                                  QUrl::fromLocalFile(file));
    ASSERT_EQ(QAVExportFileHelper::shared().importPreset(QAVExportFileHelper::okResponse, QUrl::fromLocalFile(file)),
              PresetImportResult::accepted);

    EXPECT_EQ(hardware->level(0, 1), 50);
    EXPECT_EQ(hardware->level(0, 2), 50);
    EXPECT_EQ(hardware->level(0, 3), otgBefore);
    EXPECT_EQ(hardware->level(1, 1), gainBefore);
    EXPECT_FALSE(hardware->phantom48V());
    // The shared level must also read 50 after the import, so the damaged number does not remain
    // there for later use.
    EXPECT_EQ(shared.micOutVolume, 50);
}

// One headphone level in one display mode. With hi at 0 the full scale is 117: 58.5 is rounded to
// 59, sent as c4, and 59 / 117 shows as 50%. The case with hi at 1 loads 127 and shows 100%.
// Outside percent mode the label reads the level minus 127, so 100 gives -27db.
struct HeadphoneCase {
    const char* name;
    double loaded;
    bool percent;
    int hi;
    QString sent;
    qint64 avgCount;
    QString label;
    float ratio;
};

class HeadphonePushTest : public PresetPushTest, public ::testing::WithParamInterface<HeadphoneCase> {};

TEST_P(HeadphonePushTest, KnobShowsTheLevelInTheStoredMode)
{
    const HeadphoneCase c = GetParam();
    // Stored before the push, which reads the mode when it sets the knob's number of steps and its
    // label.
    defaults.setValue(QStringLiteral("isPercent"), c.percent);
    QAVShareHelper::shared().micOutVolume = c.loaded;
    QAVShareHelper::shared().hpHiState = c.hi;
    push();
    const QStringList sent = takeSent();
    EXPECT_EQ(only(sent, "set 00 0001"), QStringList({"set 00 0001 " + c.sent}));
    EXPECT_EQ(only(sent, "set 00 0002"), QStringList({"set 00 0002 " + c.sent}));
    XQCircularView* knob = panel->outputView->output12VolumeView();
    EXPECT_EQ(knob->avgCount, c.avgCount);
    EXPECT_EQ(knob->label()->text(), c.label);
    EXPECT_FLOAT_EQ(QAVShareHelper::shared().hpratio, c.ratio);
}

// The generator passes on each case's name, which must consist of letters, digits or underscores
// to be valid in a test name.
INSTANTIATE_TEST_SUITE_P(Modes, HeadphonePushTest,
                         ::testing::Values(HeadphoneCase{"RawHiOff", 100.4, false, 0, "9b", 117, "-27db", 100.0f / 117},
                                           HeadphoneCase{"PercentHiOn", 127, true, 1, "80", 100, "100%", 1.0f},
                                           HeadphoneCase{"PercentHiOff", 58.5, true, 0, "c4", 100, "50%", 59.0f / 117}),
                         [](const auto& info) { return std::string(info.param.name); });

class SampleRatePushTest : public PresetPushTest {
protected:
    void SetUp() override
    {
        // Runs first because the audio system is built on the hardware that the base fixture sets
        // up.
        PresetPushTest::SetUp();
        audio = platform::sim::SimulatedAudioSystem::create(*hardware, platform::sim::Pacing::manual);
        QAVShareHelper::shared().hardwareDevice = audio->device();
        audio->device()->setNominalSampleRate(48000);
        // Records the device's rate at the moment of each notice, which tells whether the
        // announcement came before or after the change. Added after the rate is set to 48000, so
        // that step is not recorded.
        platform::NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("changeSampeRate"),
            [this](const platform::Notification&) { ratesAtPost.push_back(*audio->device()->nominalSampleRate()); },
            this);
    }
    void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }

    std::shared_ptr<platform::sim::SimulatedAudioSystem> audio;
    std::vector<double> ratesAtPost;
};

TEST_F(SampleRatePushTest, AnotherRateIsAnnouncedThenSet)
{
    QAVShareHelper::shared().sampleRate = QStringLiteral("44100Hz");
    push();
    // One notice, posted while the device still ran at 48000, so listeners can prepare before the
    // rate changes.
    EXPECT_EQ(ratesAtPost, std::vector<double>{48000});
    EXPECT_EQ(audio->device()->nominalSampleRate(), 44100);
}

TEST_F(SampleRatePushTest, TheCurrentOrAnUnreadableRateChangesNothing)
{
    // The first text is the rate the device already has, and fastHz contains no number; neither
    // may cause a notice or a change. The cases can share one device because each must leave it at
    // 48000.
    for (const char* text : {"48000Hz", "fastHz", ""}) {
        QAVShareHelper::shared().sampleRate = QString::fromLatin1(text);
        push();
        EXPECT_TRUE(ratesAtPost.empty()) << text;
        EXPECT_EQ(audio->device()->nominalSampleRate(), 48000) << text;
    }
}

}  // namespace
