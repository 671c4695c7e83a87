/*
 * Drives a rotary knob with synthetic wheel and mouse events and checks what it tells its owner,
 * what its label says and what it paints. The owner sets whole or broken values from 0 up to
 * avgCount, while the knob keeps them as a fraction, so 50 of 100 reads back as 0.5. Steps from
 * the wheel, a drag or stepProgress move that fraction and report a whole number through callBack;
 * setProgress moves it without a report. The arcs and pointer exist only after a first draw, which
 * is why the helper struct grabs the view before a test uses it.
 */
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/view/XQCircularView.h"

#include "WidgetEvents.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace widget_events;

namespace {

constexpr double pi = 3.14159265358979323846;

// A knob that has been drawn once, reporting every value it tells its owner.
struct Knob {
    XQCircularView view;
    std::vector<qint64> told;

    explicit Knob(qint64 steps, QColor froColor = QColor(117, 251, 253))
        : view(std::nullopt, froColor, steps, QRect(0, 0, 60, 60))
    {
        view.grab();  // the first draw builds the arcs and the pointer
        // Connected after the draw, so told starts empty and holds just what the test itself
        // causes.
        view.callBack = [this](qint64 v) { told.push_back(v); };
    }

    // Sends one event of 120 units, a full wheel notch, for each step. A single event with the
    // summed delta would not do the same: the 360-unit flick further down moves the knob by one
    // step.
    void wheelUp(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            wheel(&view, {0, 120});
    }
    void wheelDown(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            wheel(&view, {0, -120});
    }
};

// Both ends are included; the result is empty when from is greater than to.
std::vector<qint64> range(qint64 from, qint64 to)
{
    std::vector<qint64> values;
    for (qint64 v = from; v <= to; ++v)
        values.push_back(v);
    return values;
}

}  // namespace

// Steps of 1/117 or 1/127 have no exact binary form, so a plain running sum can end a hair below a
// whole number, and cutting off its fraction would then report the number before. A full turn up
// and down shows that no value is skipped or told twice.
TEST(Knob, everyWheelStepLandsOnTheNextWholeValue)
{
    for (qint64 steps : {18, 100, 117, 127}) {
        SCOPED_TRACE(steps);
        Knob knob(steps);
        knob.wheelUp(int(steps));
        EXPECT_EQ(knob.told, range(1, steps));
        knob.told.clear();
        knob.wheelDown(int(steps));
        std::vector<qint64> down = range(0, steps - 1);
        std::reverse(down.begin(), down.end());
        EXPECT_EQ(knob.told, down);
    }
}

TEST(Knob, stepFromRestoredWholeValueIsExact)
{
    Knob knob(117);
    // Starts from values set by the owner instead of reached by steps; the last one, 116, steps
    // exactly onto the end at 117.
    for (int v : {16, 17, 58, 116}) {
        knob.view.setProgress(v);
        knob.view.stepProgress(1);
        EXPECT_EQ(knob.told.back(), v + 1);
    }
}

TEST(Knob, endsClampAndStillReportEveryStep)
{
    Knob knob(100);
    knob.wheelDown(3);
    EXPECT_EQ(knob.told, (std::vector<qint64>{0, 0, 0}));
    EXPECT_DOUBLE_EQ(knob.view.progress(), 0);

    knob.told.clear();
    knob.view.setProgress(100);
    // Told holds two entries, not three: setProgress(100) reported nothing, and each step against
    // the end did, though the knob did not move.
    knob.wheelUp(2);
    EXPECT_EQ(knob.told, (std::vector<qint64>{100, 100}));
    EXPECT_DOUBLE_EQ(knob.view.progress(), 1);

    // Values set beyond the ends are shown as they are until a step clamps them.
    knob.view.setProgress(130);
    EXPECT_DOUBLE_EQ(knob.view.progress(), 1.3);
    knob.view.stepProgress(-1);  // 1.29 is still past the end
    EXPECT_EQ(knob.told.back(), 100);
}

TEST(Knob, wheelDeltaSignChoosesDirection)
{
    Knob knob(100);
    knob.view.setProgress(50);
    wheel(&knob.view, {0, -120});
    EXPECT_EQ(knob.told, (std::vector<qint64>{49}));
    // Events without a vertical step move nothing: sideways scrolls, gesture markers
    // and half a notch of a fine wheel (which waits for the other half).
    wheel(&knob.view, {120, 0});
    wheel(&knob.view, {}, {15, 0}, Qt::ScrollUpdate);
    wheel(&knob.view, {0, 0}, {0, 0}, Qt::ScrollBegin);
    wheel(&knob.view, {0, 0}, {0, 0}, Qt::ScrollEnd);
    wheel(&knob.view, {0, 60});
    EXPECT_EQ(knob.told.size(), 1u);
    wheel(&knob.view, {0, 60});
    EXPECT_EQ(knob.told.back(), 50);
    wheel(&knob.view, {0, 360}, {0, 90}, Qt::ScrollUpdate);  // a touchpad flick: one step
    EXPECT_EQ(knob.told.back(), 51);
    // A NaN step counts as one step down, so 51 becomes 50 and the progress does not turn into
    // NaN.
    knob.view.stepProgress(std::nan(""));
    EXPECT_EQ(knob.told.back(), 50);
}

// A move counts when its y differs from the previous one. The first three that count are y 28, 27
// and 20, giving 51. Two more follow before the release, and neither the release nor the new press
// clears the count or counts as a move itself, so y 31 is the third again and gives 50.
TEST(Knob, everyThirdVerticalDragEventStepsAndCountCarriesOver)
{
    Knob knob(100);
    knob.view.setProgress(50);
    press(&knob.view, {30, 30});
    drag(&knob.view, {30, 28});
    drag(&knob.view, {40, 28});  // sideways only: not counted
    drag(&knob.view, {40, 27});
    EXPECT_TRUE(knob.told.empty());
    drag(&knob.view, {40, 20});  // third vertical event, upward: up one, whatever the size
    EXPECT_EQ(knob.told, (std::vector<qint64>{51}));

    drag(&knob.view, {40, 21});
    drag(&knob.view, {40, 22});
    release(&knob.view, {40, 22});
    press(&knob.view, {30, 30});
    drag(&knob.view, {30, 31});  // the first event of the new drag is the third
    EXPECT_EQ(knob.told, (std::vector<qint64>{51, 50}));
}

TEST(Knob, rightButtonReleaseTellsOwner)
{
    Knob knob(100);
    int rightUps = 0;
    knob.view.rightMouseUpCallBack = [&] { ++rightUps; };
    press(&knob.view, {30, 30}, Qt::RightButton);
    release(&knob.view, {30, 30}, Qt::RightButton);
    press(&knob.view, {30, 30});
    release(&knob.view, {30, 30});
    EXPECT_EQ(rightUps, 1);
    EXPECT_TRUE(knob.told.empty());
}

// Changing avgCount rescales nothing: 58.5 of 117 is 0.5 and stays 0.5 with 127 steps. The next
// step has the new size, giving 0.5 + 1/127, and the value told is 0.5 * 127 + 1 = 64.5 cut to 64.
// The fraction is not pulled onto a whole step on the way.
TEST(Knob, progressSurvivesStepCountChange)
{
    Knob knob(117);
    knob.view.setProgress(58.5);
    const double before = knob.view.progress();
    const double pointer = knob.view.pointerAngle();
    knob.view.avgCount = 127;
    EXPECT_DOUBLE_EQ(knob.view.progress(), before);
    EXPECT_DOUBLE_EQ(knob.view.pointerAngle(), pointer);
    knob.view.stepProgress(1);
    EXPECT_NEAR(knob.view.progress(), before + 1.0 / 127, 1e-12);
    EXPECT_EQ(knob.told.back(), qint64(std::trunc(before * 127 + 1)));

    knob.view.avgCount = 117;
    knob.view.setProgress(100);
    knob.view.avgCount = 127;
    knob.view.stepProgress(-1);
    EXPECT_NEAR(knob.view.progress(), 100.0 / 117 - 1.0 / 127, 1e-12);
}

TEST(Knob, labelShowsGainForEighteenStepsAndNumberOtherwise)
{
    Knob gain(18);
    // From 1 upward the text is 6 + 3 * v, so 1 gives 9 and 18 gives 60; 0 stands apart as 0. A
    // value past the end, such as 19, keeps the last entry.
    const char* expected[] = {"0", "9", "12", "15", "18", "21", "24", "27", "30", "33",
                              "36", "39", "42", "45", "48", "51", "54", "57", "60"};
    for (int v = 0; v <= 18; ++v) {
        gain.view.setProgress(v);
        EXPECT_EQ(gain.view.label()->text(), QString::fromLatin1(expected[v])) << v;
    }
    gain.view.setProgress(19);
    EXPECT_EQ(gain.view.label()->text(), QStringLiteral("60"));

    Knob level(100);
    level.view.setProgress(42.9);
    EXPECT_EQ(level.view.label()->text(), QStringLiteral("42"));
}

TEST(Knob, pointerAndArcFollowValueAfterFirstDraw)
{
    XQCircularView knob(std::nullopt, std::nullopt, 100, QRect(0, 0, 60, 60));
    EXPECT_EQ(knob.froColor, QColor(230, 150, 162));
    EXPECT_EQ(knob.bgCcolor, QColor(Qt::black));
    knob.setProgress(50);  // before the first draw: only label and progress
    EXPECT_FALSE(knob.hasLayers());
    EXPECT_EQ(knob.label()->text(), QStringLiteral("50"));
    // grab() paints the widget into a pixmap without showing it, and that paint builds the layers.
    knob.grab();
    EXPECT_TRUE(knob.hasLayers());
    EXPECT_DOUBLE_EQ(knob.progress(), 0.5);  // the first draw keeps the value set before it
    EXPECT_EQ(knob.label()->text(), QStringLiteral("50"));
    // Angles run counterclockwise from the right, and the pointer sits at 240 - 300 * progress
    // degrees: 0.5 gives 90 (straight up), 1 gives -60 and 0.25 gives 165.
    EXPECT_NEAR(knob.pointerAngle(), 90 * pi / 180, 1e-12);
    EXPECT_DOUBLE_EQ(knob.strokeEnd(), 0.5);
    XQCircularView neverSet(std::nullopt, std::nullopt, 100, QRect(0, 0, 60, 60));
    neverSet.grab();
    EXPECT_EQ(neverSet.label()->text(), QStringLiteral("0"));

    knob.setProgress(100);
    EXPECT_NEAR(knob.pointerAngle(), -60 * pi / 180, 1e-12);
    EXPECT_DOUBLE_EQ(knob.strokeEnd(), 1);
    knob.setProgress(25);
    EXPECT_NEAR(knob.pointerAngle(), 165 * pi / 180, 1e-12);
    EXPECT_DOUBLE_EQ(knob.strokeEnd(), 0.25);
    // The label sits 10 points below the centre.
    EXPECT_LE(std::abs(knob.label()->geometry().center().y() - 40), 1);
    EXPECT_LE(std::abs(knob.label()->geometry().center().x() - 30), 1);
}

TEST(Knob, valueArcPaintedFromTheStartOfTheTrack)
{
    const QColor arc(0, 200, 0);
    XQCircularView knob(QColor(Qt::black), arc, 100, QRect(0, 0, 100, 100));
    knob.grab();
    // Just inside the track's two ends, at 235 degrees (lower left) and -55 (lower right).
    const QPoint startEnd(24, 88), finishEnd(76, 88);
    // Uses limits instead of an exact colour, because smoothed edges can mix the arc's green with
    // what lies under it.
    const auto isArc = [&](const QImage& image, QPoint p) {
        const QColor c = image.pixelColor(p);
        return c.green() > 150 && c.red() < 80;
    };
    knob.setProgress(0);
    QImage shot = knob.grab().toImage();
    EXPECT_FALSE(isArc(shot, startEnd));
    knob.setProgress(50);
    shot = knob.grab().toImage();
    EXPECT_TRUE(isArc(shot, startEnd));
    EXPECT_FALSE(isArc(shot, finishEnd));
    knob.setProgress(100);
    shot = knob.grab().toImage();
    EXPECT_TRUE(isArc(shot, finishEnd));
}
