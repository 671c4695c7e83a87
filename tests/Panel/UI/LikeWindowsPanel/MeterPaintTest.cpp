// What the meters cost the window: paint events counted on every widget of a shown
// main panel while its meter timer and switch poll run on their own.
#include "support/MainPanelFixture.h"

#include "Panel/UI/LikeWindowsPanel/InputLevelBar.h"
#include "Panel/UI/LikeWindowsPanel/LevelBarView.h"
#include "Panel/UI/LikeWindowsPanel/QAVBRView.h"
#include "Panel/UI/LikeWindowsPanel/QAVHardwareOutView.h"
#include "Panel/UI/LikeWindowsPanel/QAVInputProgressView.h"
#include "Panel/UI/LikeWindowsPanel/QAVMicINView.h"
#include "Panel/UI/LikeWindowsPanel/QAVOutProgressView.h"
#include "core/audio/Engine.h"
#include "Panel/utiles/XQLabel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimulatedAudioSystem.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>

#include <cmath>
#include <map>

namespace {

class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    void reset() { painted.clear(); }
    int paintsOf(const QWidget* widget) const
    {
        const auto it = painted.find(widget);
        return it == painted.end() ? 0 : it->second;
    }
    // "ClassName x count" for every widget painted, for failure messages.
    std::string describe() const
    {
        std::string text;
        for (const auto& [widget, count] : painted)
            text += std::string(widget->metaObject()->className()) + " x " + std::to_string(count) + "; ";
        return text;
    }

    std::map<const QObject*, int> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) ++painted[watched];
        return false;
    }
};

// Five meter ticks or more, and a switch poll.
constexpr int kTicksMs = 300;

class MeterPaintTest : public MainPanelFixture {
protected:
    void SetUp() override
    {
        attach();
        QAVShareHelper::shared().isHasOTGVaro = true;  // the poll rewrites the OTG status text
        audio = platform::sim::SimulatedAudioSystem::create(*hardware, platform::sim::Pacing::manual);
        // Route chips on screen: sources 1 and 5 to destination 1, source 3 to destination 6.
        QVariantList map;
        for (int column = 0; column < 6; ++column) {
            QVariantList flags;
            for (int row = 0; row < 16; ++row)
                flags << ((column == 0 && (row == 0 || row == 4)) || (column == 5 && row == 2));
            map << QVariant(flags);
        }
        platform::UserDefaults::standard().setValue(QStringLiteral("N5VorkelchannelMapArray"), map);
        auto& view = makePanel();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        for (int i = 0; i < 16; ++i) {
            engines.push_back(std::make_shared<Engine>(audio->device(), i));
            engines.back()->setLevel(0.05 * (i + 1));
        }
        QAVShareHelper::shared().inputUnits = engines;
        // Past the panels' delayed restore of the stored settings (1 s after creation),
        // which redraws knobs and switches; then the output meters at full scale.
        testing_support::spinEventLoop(1200);
        QAVShareHelper::shared().hpratio = 1.0f;
        QAVShareHelper::shared().otgratio = 1.0f;
        testing_support::spinEventLoop(kTicksMs);
    }

    std::vector<QWidget*> bars() const
    {
        const auto& v = *panel;
        return {v.micInView->micIn()->topView(),    v.micInView->micIn()->botView(),
                v.micInView->otgIn()->topView(),    v.micInView->otgIn()->botView(),
                v.botR->channel12->topView(),       v.botR->channel12->botView(),
                v.botR->channel34->topView(),       v.botR->channel34->botView(),
                v.botR->channel56->topView(),       v.botR->channel56->botView(),
                v.botR->channel78->topView(),       v.botR->channel78->botView(),
                v.outputView->micOut()->topView(),  v.outputView->micOut()->botView(),
                v.outputView->otgOut()->topView(),  v.outputView->otgOut()->botView()};
    }

    std::shared_ptr<platform::sim::SimulatedAudioSystem> audio;
    std::vector<std::shared_ptr<Engine>> engines;
    PaintCounter counter;
};

TEST_F(MeterPaintTest, TicksWithSteadyLevelsPaintNothing)
{
    const auto* cell = qobject_cast<QWidget*>(QAVShareHelper::shared().channelViewArray->at(0));
    ASSERT_EQ(cell->findChildren<XQLabel*>(Qt::FindDirectChildrenOnly).size(), 2) << "chips on screen";
    counter.reset();
    testing_support::spinEventLoop(kTicksMs);
    EXPECT_TRUE(counter.painted.empty()) << counter.describe();
}

TEST_F(MeterPaintTest, AChangedLevelRepaintsItsOwnBarAndNothingElse)
{
    for (std::size_t engine : {0u, 6u, 13u}) {  // an input strip, a mixer column, the headphone column
        counter.reset();
        engines[engine]->setLevel(0.9);
        testing_support::spinEventLoop(kTicksMs);
        QWidget* bar = bars()[engine];
        EXPECT_EQ(counter.paintsOf(bar), 1) << engine;
        EXPECT_EQ(counter.painted.size(), 1u) << engine << ": " << counter.describe();
    }
}

// Levels given in pixels of the bar's width, so that a case can move the lit edge by a
// known part of a pixel. The fixture's screen has one device pixel per pixel.
TEST_F(MeterPaintTest, ALevelChangeTooSmallToMoveAPixelPaintsNothing)
{
    const struct {
        const char* name;
        double fromShare;  // of the bar's width, rounded to a whole pixel
        double byPixels;
        int paints;
    } cases[] = {{"green, a hundredth of a pixel", 0.3, 0.01, 0},
                 {"orange, a hundredth of a pixel", 0.8, 0.01, 0},
                 {"orange, two pixels", 0.8, 2, 1},
                 {"across 0.6, where the ramp's end jumps", 0.6, 0.01, 1}};
    for (std::size_t engine : {0u, 6u}) {  // an input strip, a mixer column
        const double width = bars()[engine]->width();
        for (const auto& c : cases) {
            const double from = c.fromShare == 0.6 ? 0.6 : std::round(c.fromShare * width) / width;
            // The ramp's end must not sit on a rounding boundary of its own.
            const double rampEnd = (from > 0.6 ? 2 - from : 5.0) * from * width;
            ASSERT_GT(std::abs(rampEnd - std::floor(rampEnd) - 0.5), 0.05) << c.name;
            engines[engine]->setLevel(from);
            testing_support::spinEventLoop(kTicksMs);
            counter.reset();
            engines[engine]->setLevel(from + c.byPixels / width);
            testing_support::spinEventLoop(kTicksMs);
            EXPECT_EQ(counter.paintsOf(bars()[engine]), c.paints) << engine << ", " << c.name;
        }
    }
}

TEST_F(MeterPaintTest, AHiddenOrMinimisedWindowPaintsNoMeterAndCatchesUpWhenShown)
{
    const struct {
        const char* name;
        void (*away)(QWidget&);
        void (*back)(QWidget&);
    } cases[] = {{"minimised", [](QWidget& w) { w.showMinimized(); }, [](QWidget& w) { w.showNormal(); }},
                 {"hidden", [](QWidget& w) { w.hide(); }, [](QWidget& w) { w.show(); }}};
    double level = 0.5;
    for (const auto& c : cases) {
        c.away(*panel);
        testing_support::spinEventLoop(kTicksMs);
        counter.reset();
        level += 0.1;
        for (auto& engine : engines) engine->setLevel(level);
        testing_support::spinEventLoop(kTicksMs);
        for (QWidget* bar : bars()) EXPECT_EQ(counter.paintsOf(bar), 0) << c.name;

        c.back(*panel);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get())) << c.name;
        testing_support::spinEventLoop(kTicksMs);
        for (QWidget* bar : bars()) EXPECT_GE(counter.paintsOf(bar), 1) << c.name << " shows the new level";
    }
}

}  // namespace
