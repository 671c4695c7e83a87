// The crosspoint button on its own: the scroll-wheel law, the level request it sends,
// the stored level and the hover label.
#include "Panel/utiles/HoverButton.h"
#include "Panel/utiles/XQLabel.h"
#include "core/usb/HexPercentageConverter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/Panel/UI/LikeWindowsPanel/support/CrosspointFixture.h"
#include "tests/Panel/utiles/WidgetEvents.h"

#include <QWidget>

namespace {

// host is the parent of the buttons, so they stay alive for the whole test and go with it, before
// the base fixture's members.
class CrosspointButtonTest : public CrosspointFixture {
protected:
    HoverButton& button(QVariant row, QVariant col, bool on)
    {
        auto* b = new HoverButton(&host);
        b->setRow(row);
        b->setCol(col);
        b->setChecked(on);
        return *b;
    }

    // deltaY as a touchpad reports it: 10 pixels are 1.0.
    static void scroll(HoverButton& b, double deltaY)
    {
        // The cast drops any fraction of a pixel: 0.3 becomes 3 pixels and 10.5 becomes 105, so
        // deltas here need at most one decimal.
        widget_events::wheel(&b, {}, QPoint(0, int(deltaY * 10)));
    }

    static float stored(const QString& key) { return platform::UserDefaults::standard().floatForKey(key); }

    QWidget host;
};

// The level byte of a percent between the ends, by the converter the wire uses.
constexpr int kConverted = -1;
int code(int percent) { return HexPercentageConverter::percentToLevelCode(percent); }

struct ScrollCase {
    int row;
    int col;
    float start;
    double deltaY;
    float level;      // after the step
    // In the cases listed this is (row + 7) % 12: row 1 gives 8, row 4 gives 11 and row 7 gives 2.
    // The column sent is col - 1.
    int channel;      // device channel of the row
    int code;         // level byte sent, or kConverted
    const char* key;
};

TEST_F(CrosspointButtonTest, ScrollStepsClampsSendsShowsAndStoresTheLevel)
{
    // The step count in these cases is the size of the delta divided by 10 and rounded up: 10.0
    // moves one, 10.5 and 20.0 move two. The sum is then held within 0 and 100, so 99 + 2 gives
    // 100. The end codes are written out as bytes, which checks them without relying on the
    // converter.
    const ScrollCase cases[] = {
        {1, 1, 50, 0.3, 51, 8, kConverted, "volume11"},      // any upward delta is one step
        {1, 1, 50, 10.0, 51, 8, kConverted, "volume11"},
        {1, 1, 50, 10.5, 52, 8, kConverted, "volume11"},
        {1, 1, 50, -10.0, 49, 8, kConverted, "volume11"},
        {1, 1, 50, -10.5, 48, 8, kConverted, "volume11"},
        {2, 5, 100, 3.0, 100, 9, 0x81, "volume25"},         // held at 100, still sent
        {4, 12, 0, -3.0, 0, 11, 0xFF, "volume412"},         // held at 0: the off code
        {7, 3, 1, -20.0, 0, 2, 0xFF, "volume73"},           // 1 - 2 clamps to 0
        {12, 4, 99, 20.0, 100, 7, 0x81, "volume124"},
        {11, 1, 60, 1.0, 61, 6, kConverted, "volume111"},    // shares the key of row 1 / col 11
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.key);
        HoverButton& b = button(c.row, c.col, true);
        // Assigning volume directly sends nothing, so the single request expected below comes from
        // the scroll alone.
        b.volume = c.start;
        scroll(b, c.deltaY);
        EXPECT_FLOAT_EQ(b.volume, c.level);
        const int sentCode = c.code == kConverted ? code(int(c.level)) : c.code;
        EXPECT_EQ(takeCrosspoints(), (std::vector<Crosspoint>{{c.channel, c.col - 1, sentCode}}));
        EXPECT_EQ(b.label->text(), QString::number(int(c.level)));
        EXPECT_FLOAT_EQ(stored(c.key), c.level);
    }
}

TEST_F(CrosspointButtonTest, RowElevenColumnOneAndRowOneColumnElevenShareOneStoredLevel)
{
    HoverButton& first = button(11, 1, true);
    HoverButton& second = button(1, 11, true);
    first.volume = 30;
    first.applyVolume();
    // The key joins row and column without a separator, so 11 and 1 spell volume111 just as 1 and
    // 11 do; the later write, 70, replaces 30.
    EXPECT_FLOAT_EQ(stored("volume111"), 30);
    second.volume = 70;
    second.applyVolume();
    EXPECT_FLOAT_EQ(stored("volume111"), 70);
    // Both still go to their own crosspoints on the wire.
    EXPECT_EQ(takeCrosspoints(), (std::vector<Crosspoint>{{6, 0, code(30)}, {8, 10, code(70)}}));
}

TEST_F(CrosspointButtonTest, ScrollOverAnOffButtonChangesAndSendsNothing)
{
    HoverButton& b = button(3, 3, false);
    scroll(b, 5);
    scroll(b, -15);
    // 100 is the level a new button starts with, as nothing here sets it.
    EXPECT_FLOAT_EQ(b.volume, 100);
    EXPECT_TRUE(takeCrosspoints().empty());
    // Asks for the object rather than the float, because a missing key has to be told from a
    // stored number.
    EXPECT_FALSE(platform::UserDefaults::standard().objectForKey("volume33").isValid());
    EXPECT_TRUE(b.label->text().isEmpty());
}

TEST_F(CrosspointButtonTest, WithoutBothIntegerTagsTheLevelMovesButNothingIsSentShownOrStored)
{
    // Each pair fails in one tag: no row, no column, a string, and a double. 4.0 shows that the
    // type must be an integer, not just the value.
    const std::pair<QVariant, QVariant> tags[] = {
        {QVariant(), 4}, {2, QVariant()}, {QStringLiteral("2"), 4}, {2, 4.0},
    };
    for (const auto& [row, col] : tags) {
        HoverButton& b = button(row, col, true);
        EXPECT_FALSE(b.row() && b.col());
        scroll(b, -1);
        EXPECT_FLOAT_EQ(b.volume, 99);
        EXPECT_TRUE(takeCrosspoints().empty());
        EXPECT_TRUE(b.label->text().isEmpty());
    }
    EXPECT_FALSE(platform::UserDefaults::standard().objectForKey("volume24").isValid());
}

TEST_F(CrosspointButtonTest, NoInterfaceHandleStillShowsAndStoresTheLevel)
{
    // With no handle the request goes nowhere, but the label and the stored level must not depend
    // on it.
    resetUsbMonitorForTesting();
    HoverButton& b = button(5, 6, true);
    b.volume = 42;
    b.applyVolume();
    EXPECT_TRUE(takeCrosspoints().empty());
    EXPECT_EQ(b.label->text(), "42");
    EXPECT_FLOAT_EQ(stored("volume56"), 42);
}

TEST_F(CrosspointButtonTest, HoverTellsTheObserverAndShowsTheLabelOnlyOverAnOnButton)
{
    HoverButton& b = button(1, 2, false);
    QList<MouseMoveEvent> seen;
    b.observer = [&](MouseMoveEvent event, HoverButton* sender) {
        EXPECT_EQ(sender, &b);
        seen << event;
    };
    widget_events::enter(&b);
    EXPECT_EQ(b.labelAlpha(), 0);
    widget_events::leave(&b);
    b.setChecked(true);
    widget_events::enter(&b);
    EXPECT_EQ(b.labelAlpha(), 1);
    EXPECT_EQ(b.lastMouseMoveEvent, MouseMoveEvent::entered);
    widget_events::leave(&b);
    EXPECT_EQ(b.labelAlpha(), 0);
    EXPECT_EQ(b.lastMouseMoveEvent, MouseMoveEvent::exited);
    // Four events, not two: the observer hears of the pass over the off button as well, though its
    // label stayed hidden.
    EXPECT_EQ(seen, (QList<MouseMoveEvent>{MouseMoveEvent::entered, MouseMoveEvent::exited,
                                           MouseMoveEvent::entered, MouseMoveEvent::exited}));
}

TEST_F(CrosspointButtonTest, AClickTogglesAndTheLabelNeverTakesThePress)
{
    host.resize(100, 100);
    HoverButton& b = button(1, 1, false);
    b.setGeometry(10, 10, 25, 20);
    host.show();
    int clicks = 0;
    QObject::connect(&b, &QAbstractButton::clicked, [&] { ++clicks; });
    b.setLabelAlpha(1);  // the label covers the whole button
    EXPECT_EQ(b.label->geometry(), QRect(0, 0, 25, 20));
    widget_events::press(&b, {12, 10});
    widget_events::release(&b, {12, 10});
    EXPECT_TRUE(b.isChecked());
    // Qt passes mouse events over a widget with this attribute to the one beneath, so the label
    // cannot swallow the click.
    EXPECT_TRUE(b.label->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(b.label->labelDoubleClick);
    widget_events::press(&b, {12, 10});
    widget_events::release(&b, {12, 10});
    EXPECT_FALSE(b.isChecked());
    EXPECT_EQ(clicks, 2);
}

}  // namespace
