// The main panel as a shown window on the simulated interface, driven through Qt's
// event routing: what a restart brings back of the stored crosspoint levels, wheel
// events that carry no vertical step, a knob restored before it was first painted,
// and a preset file loaded end to end.
#include "support/MainPanelFixture.h"
#include "support/WindowInput.h"

#include "Panel/UI/LikeWindowsPanel/QAVBMidView.h"
#include "Panel/UI/LikeWindowsPanel/QAVGridView.h"
#include "Panel/UI/LikeWindowsPanel/QAVHardwareOutView.h"
#include "Panel/UI/LikeWindowsPanel/QAVMicINView.h"
#include "Panel/UI/LikeWindowsPanel/QAVTMidView.h"
#include "Panel/UI/LikeWindowsPanel/PanelImageButton.h"
#include "Panel/utiles/HoverButton.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/view/XQCircularView.h"
#include "core/audio/QAVAudioHelper.h"
#include "core/preset/QAVExportFileHelper.h"
#include "core/usb/HexPercentageConverter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimulatedAudioSystem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

using window_input::hover;
using window_input::wheel;

const QString kMapKey = QStringLiteral("N5VorkelchannelMapArray");

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

QString hex2(int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')); }

// The request that sets crosspoint (row, column), both 1-based, to a level byte.
QString crosspointSet(int row, int column, int code)
{
    const int channel = row <= 4 ? row + 7 : row - 5;
    return QStringLiteral("set 1e %1 %2").arg(channel + 12 * (column - 1), 4, 16, QLatin1Char('0')).arg(hex2(code));
}

QString percentCode(int row, int column, int percent)
{
    return crosspointSet(row, column, HexPercentageConverter::percentToLevelCode(percent));
}

// A routing map of 16 columns of 16 flags with the given (row, column) routes, 1-based.
QVariantList mapWithRoutes(std::initializer_list<std::pair<int, int>> routes)
{
    QVariantList map;
    for (int column = 1; column <= 16; ++column) {
        QVariantList flags;
        for (int row = 1; row <= 16; ++row)
            flags << (std::find(routes.begin(), routes.end(), std::pair{row, column}) != routes.end());
        map << QVariant(flags);
    }
    return map;
}

class StoredRoutingWindowTest : public MainPanelFixture {
protected:
    ~StoredRoutingWindowTest() override
    {
        panel.reset();
        QAVShareHelper::shared().audio = nullptr;
        helper.reset();
        audio.reset();
    }

    // What the program does at start: attach, bind the audio device, show the panel.
    void start(bool shown = true)
    {
        attach();
        audio = platform::sim::SimulatedAudioSystem::create(*hardware, platform::sim::Pacing::manual);
        helper = std::make_unique<QAVAudioHelper>(audio->device());
        QAVShareHelper::shared().audio = helper.get();
        makePanel();
        if (shown)
            showPanel();
    }

    void showPanel()
    {
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    // The program ends and starts again; only the settings store remains.
    void restart()
    {
        panel.reset();
        QAVShareHelper::shared().audio = nullptr;
        helper.reset();
        audio.reset();
        resetUsbMonitorForTesting();
        setUsbBus(bus);
        QAVShareHelper::shared().resetForTesting();
        start();
    }

    // Both middle panels follow the top panel's matrix button.
    void showMatrices()
    {
        window_input::click(panel->topMiddleView()->rightBtn);
        ASSERT_TRUE(panel->topMiddleView()->gridView->isVisible());
        ASSERT_TRUE(panel->bottomMiddleView()->gridView->isVisible());
    }

    HoverButton* crosspoint(int row, int column) const
    {
        const QAVGridView* grid = row <= 4 ? panel->topMiddleView()->gridView : panel->bottomMiddleView()->gridView;
        for (HoverButton* button : grid->buttonArray)
            if (button->row() == row && button->col() == column)
                return button;
        return nullptr;
    }

    // The creation restores of the panels go out one second after the panel is made.
    // The panels send their stored settings a second after they are made; on a busy
    // machine later. Waits for them, then until the interface has heard nothing new for
    // a while.
    void letTheCreationRestoresPass()
    {
        testing_support::spinEventLoop(1000);
        for (int quietRounds = 0, rounds = 0; quietRounds < 3 && rounds < 50; ++rounds) {
            const auto before = hardware->requestLog().size();
            testing_support::spinEventLoop(100);
            quietRounds = hardware->requestLog().size() == before ? quietRounds + 1 : 0;
        }
        takeSent();
    }

    // Every request since the log was last taken, leaving the log as it is.
    QStringList sentSoFar() const
    {
        QStringList lines;
        for (const auto& request : hardware->requestLog()) lines << describe(request);
        return lines;
    }

    std::shared_ptr<platform::sim::SimulatedAudioSystem> audio;
    std::unique_ptr<QAVAudioHelper> helper;
};

TEST_F(StoredRoutingWindowTest, ARestartShowsTheStoredLevelsAndOneNotchStepsFromThem)
{
    // Stored by an older build: the joined keys only.
    defaults().setValue(kMapKey, mapWithRoutes({{1, 1}, {7, 3}}));
    defaults().setValue(QStringLiteral("volume11"), 30.0f);
    defaults().setValue(QStringLiteral("volume73"), 55.0f);
    start();
    showMatrices();
    takeSent();

    HoverButton* mic1 = crosspoint(1, 1);
    ASSERT_TRUE(mic1->isChecked());
    hover(mic1);
    EXPECT_EQ(mic1->label->text(), QStringLiteral("30"));
    EXPECT_TRUE(mic1->label->isVisible());
    wheel(mic1, {0, 120});
    EXPECT_EQ(only(takeSent(), "set 1e"), QStringList{percentCode(1, 1, 31)});
    EXPECT_EQ(mic1->label->text(), QStringLiteral("31"));
    EXPECT_FLOAT_EQ(defaults().floatForKey(QStringLiteral("volume11")), 31);
    EXPECT_FLOAT_EQ(defaults().floatForKey(QStringLiteral("volume1_1")), 31);

    HoverButton* playback3 = crosspoint(7, 3);
    hover(playback3);
    wheel(playback3, {0, -120});
    EXPECT_EQ(only(takeSent(), "set 1e"), QStringList{percentCode(7, 3, 54)});
}

TEST_F(StoredRoutingWindowTest, TheTwoCrosspointsOfASharedKeyComeBackAtTheirOwnLevels)
{
    start();
    showMatrices();
    // (1, 11) with (11, 1), and (1, 12) with (11, 2): each pair shares a joined key.
    const struct {
        int row, column, notchesDown;
    } crosspoints[] = {{1, 11, 10}, {11, 1, 3}, {1, 12, 20}, {11, 2, 5}};
    for (const auto& c : crosspoints) {
        HoverButton* button = crosspoint(c.row, c.column);
        window_input::click(button);
        ASSERT_TRUE(button->isChecked());
        for (int i = 0; i < c.notchesDown; ++i)
            wheel(button, {0, -120});
    }

    restart();
    QStringList expected;
    for (const auto& c : crosspoints) {
        expected << percentCode(c.row, c.column, 100 - c.notchesDown);
        HoverButton* button = crosspoint(c.row, c.column);
        EXPECT_TRUE(button->isChecked());
        EXPECT_FLOAT_EQ(button->volume, 100 - c.notchesDown) << c.row << "/" << c.column;
    }
    // The chips' rebuild sends every stored route, column by column.
    QStringList sent = only(takeSent(), "set 1e");
    std::sort(sent.begin(), sent.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sent, expected);
}

TEST_F(StoredRoutingWindowTest, WheelEventsWithoutAVerticalStepChangeNoLevel)
{
    defaults().setValue(kMapKey, mapWithRoutes({{2, 5}}));
    defaults().setValue(QStringLiteral("volume25"), 40.0f);
    start();
    showMatrices();
    letTheCreationRestoresPass();

    HoverButton* button = crosspoint(2, 5);
    XQCircularView* knob = panel->outputView->output12VolumeView();
    const QPoint aboveKnobLabel(knob->width() / 2, knob->height() / 4);
    const double knobBefore = knob->progress();
    const struct {
        const char* name;
        QPoint angle;
        QPoint pixels;
        Qt::ScrollPhase phase;
    } events[] = {
        {"tilted wheel", {120, 0}, {}, Qt::NoScrollPhase},
        {"sideways swipe", {96, 0}, {24, 0}, Qt::ScrollUpdate},
        {"gesture begins", {}, {}, Qt::ScrollBegin},
        {"gesture ends", {}, {}, Qt::ScrollEnd},
        {"part of a fine notch", {0, 40}, {}, Qt::NoScrollPhase},
    };
    for (const auto& e : events) {
        SCOPED_TRACE(e.name);
        hover(button);
        wheel(button, e.angle, e.pixels, e.phase);
        hover(knob, aboveKnobLabel);
        wheel(knob, e.angle, e.pixels, e.phase, aboveKnobLabel);
        EXPECT_TRUE(takeSent().isEmpty());
        EXPECT_TRUE(button->isChecked());
        EXPECT_FLOAT_EQ(button->volume, 40);
        EXPECT_DOUBLE_EQ(knob->progress(), knobBefore);
    }
    EXPECT_FLOAT_EQ(defaults().floatForKey(QStringLiteral("volume25")), 40);
}

TEST_F(StoredRoutingWindowTest, AKnobRestoredBeforeItsFirstPaintStepsFromTheRestoredValue)
{
    defaults().setValue(QStringLiteral("MicIn1VolumeKey"), 5.0);
    start(/*shown=*/false);  // as when the program starts minimised
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return hardware->storedVolumeByte(1, 1) == (0xFF & ~5); }, 3000))
        << "the restore sends gain 5";
    takeSent();
    XQCircularView* knob = panel->micInView->inputVolumeView();
    ASSERT_FALSE(knob->hasLayers()) << "not painted yet";

    showPanel();
    ASSERT_TRUE(knob->hasLayers());
    EXPECT_EQ(knob->label()->text(), QStringLiteral("21"));  // gain code 5 is 21 dB
    EXPECT_DOUBLE_EQ(knob->progress(), 5.0 / 18);
    const QPoint aboveLabel(knob->width() / 2, knob->height() / 4);
    hover(knob, aboveLabel);
    wheel(knob, {0, 120}, {}, Qt::NoScrollPhase, aboveLabel);
    EXPECT_EQ(only(takeSent(), "set 00 0101"), QStringList{"set 00 0101 " + hex2(0xFF & ~6)});
}

class PresetWindowTest : public StoredRoutingWindowTest {
protected:
    QUrl writePreset(const QJsonObject& preset)
    {
        const QUrl url = QUrl::fromLocalFile(clean.dir() + QStringLiteral("/loaded.qav"));
        QAVExportFileHelper::shared().encryptAndWrite(QJsonDocument(preset).toJson(QJsonDocument::Compact), url);
        return url;
    }
};

TEST_F(PresetWindowTest, APresetFileReachesTheInterfaceAndTheNextAttach)
{
    // Before: mic 1 routed to column 1 together with a stale row-13 flag, which has no
    // source of its own; headphone level 40 stored.
    QVariantList before = mapWithRoutes({{1, 1}, {13, 1}});
    defaults().setValue(kMapKey, before);
    defaults().setValue(QStringLiteral("volume11"), 70.0f);
    defaults().setValue(QStringLiteral("volume21"), 20.0f);
    defaults().setValue(QStringLiteral("volume73"), 60.0f);
    defaults().setValue(QStringLiteral("HPOutVolume"), 40);
    start();
    ASSERT_TRUE(QAVShareHelper::shared().outputUnits->at(0)->enableArray[12]);
    letTheCreationRestoresPass();

    // Loaded: mic 1 and mic 2 to column 1, playback 3 to column 3, headphone level 90.
    QJsonArray array;
    for (const QVariant& column : mapWithRoutes({{1, 1}, {2, 1}, {7, 3}}))
        array.append(QJsonArray::fromVariantList(column.toList()));
    const QUrl file = writePreset({{"name", QAVShareHelper::shared().deviceName},
                                   {"version", "6.72"},
                                   {"array", array},
                                   {"sampleRate", "44100Hz"},
                                   {"micOutVolume", 90},
                                   {"hpHiState", 0},
                                   {"isPercent", false}});
    ASSERT_EQ(QAVExportFileHelper::shared().importPreset(QAVExportFileHelper::okResponse, file),
              PresetImportResult::accepted);

    const QStringList sent = takeSent();
    EXPECT_EQ(only(sent, "set 00 0001"), QStringList{"set 00 0001 " + hex2(0xFF & ~90)});
    EXPECT_EQ(only(sent, "set 00 0002"), QStringList{"set 00 0002 " + hex2(0xFF & ~90)});
    // Mic 1 stays on without a drop; mic 2 and playback 3 come on at their stored levels.
    EXPECT_EQ(only(sent, "set 1e"),
              (QStringList{percentCode(1, 1, 70), percentCode(2, 1, 20), percentCode(7, 3, 60)}));
    EXPECT_EQ(audio->device()->nominalSampleRate(), 44100.0);
    // The matrix shows the loaded routes at the levels just sent.
    EXPECT_TRUE(crosspoint(2, 1)->isChecked());
    EXPECT_FLOAT_EQ(crosspoint(2, 1)->volume, 20);
    EXPECT_FLOAT_EQ(crosspoint(7, 3)->volume, 60);

    // The next attach sends the preset's headphone level again, not the old one.
    hardware->unplug();
    testing_support::spinEventLoop(50);
    hardware->plug();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !only(sentSoFar(), "set 00 0001").isEmpty(); }, 3000));
    EXPECT_EQ(only(takeSent(), "set 00 0001"), QStringList{"set 00 0001 " + hex2(0xFF & ~90)});
}

}  // namespace
