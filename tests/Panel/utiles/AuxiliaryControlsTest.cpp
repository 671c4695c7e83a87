/*
 * Pins how wheel movement becomes whole steps and how the slider and the gauge apply them. One
 * table covers wheelStep on its own; the widget tests then send wheel events and collect what the
 * callbacks report, so clamping at the range ends shows up as repeated values. Drawing is checked
 * by grabbing a widget and reading pixels, or the gauge's title and pointer angle.
 */
#include "Panel/utiles/HWDashBoardPostionView.h"
#include "Panel/utiles/QAVSlider.h"
#include "Panel/utiles/WheelStep.h"

#include "WidgetEvents.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace widget_events;

TEST(WheelStep, dampsLargeDeltasAndScalesFineOnes)
{
    // The mapping is neither monotonic nor symmetric, so pairs are pinned one by one: 10 gives 5
    // but 11 gives 2, and 0.11 gives 1 while -0.11 gives 0.
    const struct {
        double delta;
        int step;
    } cases[] = {
        {12, 2},   {30, 3},    {10, 5},    {11, 2},    {6, 3},    {5, 5},   {1, 1},
        {0.1, 1},  {0.11, 1},  {0.05, 0},  {0.5, 0},   {0, 0},    {-0.1, -1},
        {-0.11, 0}, {-0.05, 0}, {-1, -1},  {-12, -2},  {-30, -3},
        {std::nan(""), 0},
        {1e300, std::numeric_limits<int>::max()},
        {-1e300, std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wheelStep(c.delta), c.step) << c.delta;
}

TEST(Slider, wheelStepsValueClampsAtEndsAndAlwaysReports)
{
    QAVSlider slider;
    slider.setRange(0, 10);
    slider.setValue(8);
    std::vector<int> told;
    slider.wheelCallBack = [&](QAVSlider* s) { told.push_back(s->value()); };
    wheel(&slider, {0, 120});
    wheel(&slider, {0, 120});
    wheel(&slider, {0, 120});
    wheel(&slider, {0, 0}, {0, 300});  // a touchpad flick: delta 30, step 3
    EXPECT_EQ(told, (std::vector<int>{9, 10, 10, 10}));
    wheel(&slider, {0, 0}, {0, -120});  // delta -12: step -2
    EXPECT_EQ(slider.value(), 8);
    slider.setValue(0);
    wheel(&slider, {0, -120});
    EXPECT_EQ(slider.value(), 0);
    // Six wheel events, six reports: the ones at 10 and at 0 that changed nothing count too.
    EXPECT_EQ(told.size(), 6u);
}

TEST(Slider, barShowsAccentFromKnobDownAndPictureKnob)
{
    QAVSlider slider;
    slider.resize(30, 200);
    slider.setRange(0, 100);
    slider.setValue(50);
    QPixmap knob(12, 12);
    knob.fill(Qt::magenta);
    slider.setKnobImage(knob);
    const QImage shot = slider.grab().toImage();
    const QRectF bar = slider.cell().barRect();
    ASSERT_FALSE(bar.isEmpty());
    const int x = int(bar.x() + 2.5);
    const QColor accent = slider.palette().color(QPalette::Highlight);
    EXPECT_EQ(shot.pixelColor(x, int(bar.y() + 10)), QColor(204, 204, 204));
    EXPECT_EQ(shot.pixelColor(x, int(bar.bottom() - 10)), accent);
    const QRectF k = slider.cell().currentKnobRect();
    bool knobDrawn = false;
    // Only the column is fixed; the scan over y leaves the knob's exact height open.
    for (int y = 0; y < shot.height() && !knobDrawn; ++y)
        knobDrawn = shot.pixelColor(int(k.x() + 10), y) == QColor(Qt::magenta);
    EXPECT_TRUE(knobDrawn);
}

TEST(Gauge, showsValueAndPointsAlongTheScale)
{
    HWDashBoardPostionView gauge;
    gauge.resize(200, 200);
    gauge.grab();
    ASSERT_NE(gauge.title(), nullptr);
    EXPECT_EQ(gauge.title()->text(), QStringLiteral("0"));
    // The scale runs clockwise over 270 degrees, 2.7 for each unit: 225 - 2.7 * 50 = 90 at the
    // middle, and -45 at 100.
    EXPECT_NEAR(gauge.pointerAngle(), 225 * M_PI / 180, 1e-6);
    gauge.progress(50);
    EXPECT_EQ(gauge.title()->text(), QStringLiteral("50"));
    EXPECT_NEAR(gauge.pointerAngle(), M_PI / 2, 1e-6);  // straight up
    gauge.progress(100);
    EXPECT_NEAR(gauge.pointerAngle(), -45 * M_PI / 180, 1e-6);
    // A repaint keeps the value shown.
    gauge.grab();
    EXPECT_EQ(gauge.title()->text(), QStringLiteral("100"));
}

TEST(Gauge, wheelClampsToRangeAndReports)
{
    HWDashBoardPostionView gauge;
    gauge.resize(200, 200);
    gauge.grab();
    std::vector<qint32> told;
    gauge.callBack = [&](qint32 v) { told.push_back(v); };
    gauge.progress(99);
    wheel(&gauge, {0, 120});
    wheel(&gauge, {0, 120});
    wheel(&gauge, {0, 0}, {0, -300});  // -3
    EXPECT_EQ(told, (std::vector<qint32>{100, 100, 97}));
    EXPECT_EQ(gauge.title()->text(), QStringLiteral("97"));
    gauge.progress(1);
    wheel(&gauge, {0, 0}, {0, -300});
    EXPECT_EQ(told.back(), 0);
    gauge.canResWheel = false;
    wheel(&gauge, {0, 120});
    // Three reports from before plus one for the clamp from 1 to 0; neither progress() nor the
    // wheel with canResWheel off adds one.
    EXPECT_EQ(told.size(), 4u);
}
