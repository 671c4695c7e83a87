/*
 * Checks labels and hover views in three roles: a chip that can be dragged, a plain label and a
 * view that reports the pointer coming and going. A drag starts with a press on a chip whose
 * canDrag is set. The first move outside the chip creates a ghost in the window's content, later
 * moves shift that ghost, and the release hands ghost and chip to labelMouseUp before the ghost is
 * destroyed. The remaining tests cover the layer's colours, the ghost's layouts and the vertical
 * place of the text.
 */
#include "Panel/utiles/HoverView.h"
#include "Panel/utiles/QAVSubDragView.h"
#include "Panel/utiles/XQLabel.h"

#include "WidgetEvents.h"

#include <QImage>
#include <QPointer>

#include <gtest/gtest.h>

#include <vector>

using namespace widget_events;

namespace {

// A window's content with one channel cell at (100, 100) holding a chip at (18, 1).
struct ChipFixture {
    // The order of these three members matters: each is built as the parent of the next. The
    // content owns the cell and the cell owns the chip, so the fixture deletes neither itself, and
    // a test may delete the chip early.
    QWidget content;
    HoverView* cell = new HoverView(&content);
    XQLabel* chip = new XQLabel(cell);

    ChipFixture()
    {
        content.resize(400, 300);
        cell->setGeometry(100, 100, 100, 20);
        chip->setGeometry(18, 1, 18, 18);
        chip->canDrag = true;
        chip->actRowIndex = 3;
        chip->actColIndex = 5;
        chip->setText(QStringLiteral("3"));
        // The layer must come before the background, because a background set without a layer does
        // not reach it, and the ghost's colours are compared with the layer colours given here.
        chip->setWantsLayer(true);
        chip->setLayerBorderColor(QColor(98, 55, 68));
        chip->setBackgroundColor(QColor(98, 55, 68, 128));
    }
};

}  // namespace

// The chip's corner is at (118, 101) in the content, so chip point (30, 9) is (148, 110) there.
// The ghost's left edge is 148 - 9 = 139 and its top 110 + 9 - 17 = 102. The way back to (5, 5) is
// (123, 106), which puts the ghost at (114, 98).
TEST(RouteChip, ghostAppearsOnlyOutsideAndFollowsPointerBackInside)
{
    ChipFixture f;
    ASSERT_TRUE(press(f.chip, {9, 9}));

    drag(f.chip, {12, 14});
    EXPECT_EQ(f.chip->dragOneView(), nullptr);
    EXPECT_FALSE(f.chip->isDraging);

    // Out of the chip: the pointer is at (148, 110) in the content.
    drag(f.chip, {30, 9});
    // A guarded pointer turns null when the ghost is destroyed, which the last check of this test
    // relies on.
    QPointer<QAVSubDragView> ghost = f.chip->dragOneView();
    ASSERT_TRUE(ghost);
    EXPECT_TRUE(f.chip->isDraging);
    EXPECT_EQ(ghost->parentWidget(), &f.content);
    // isHidden() and not isVisible(): the content is never shown, so isVisible() would be false
    // even for a ghost that has been shown.
    EXPECT_FALSE(ghost->isHidden());
    // Lower-left corner 9 left of and 9 below the pointer.
    EXPECT_EQ(ghost->geometry(), QRect(139, 110 + 9 - 17, 17, 17));
    EXPECT_EQ(ghost->toplabel()->text(), QStringLiteral("3"));
    EXPECT_EQ(ghost->toplabel()->layerBorderColor(), QColor(98, 55, 68));
    EXPECT_EQ(ghost->toplabel()->layerBackgroundColor(), QColor(98, 55, 68, 128));
    EXPECT_TRUE(ghost->botlabel()->isHidden());

    // Back over the chip: still dragging, the same ghost keeps following.
    drag(f.chip, {5, 5});
    EXPECT_TRUE(f.chip->isDraging);
    EXPECT_EQ(f.chip->dragOneView(), ghost.data());
    EXPECT_EQ(ghost->geometry().topLeft(), QPoint(123 - 9, 106 + 9 - 17));

    bool ghostOnScreenAtDrop = false;
    XQLabel* dropped = nullptr;
    f.chip->labelMouseUp = [&](QAVSubDragView* g, XQLabel* label) {
        // Recorded inside the handler, because the ghost is gone once release() returns. At the
        // drop it must still be a shown child of the content, so the owner can use its position.
        ghostOnScreenAtDrop = g == ghost && g->parentWidget() == &f.content && !g->isHidden();
        dropped = label;
    };
    release(f.chip, {5, 5});
    EXPECT_TRUE(ghostOnScreenAtDrop);
    EXPECT_EQ(dropped, f.chip);
    EXPECT_FALSE(f.chip->isDraging);
    EXPECT_EQ(f.chip->dragOneView(), nullptr);
    // No event loop has run since the release, so a ghost left to deleteLater() would still exist
    // here.
    EXPECT_TRUE(ghost.isNull());
}

TEST(RouteChip, releaseWithoutLeavingChipReportsNothing)
{
    ChipFixture f;
    int drops = 0;
    f.chip->labelMouseUp = [&](QAVSubDragView*, XQLabel*) { ++drops; };
    press(f.chip, {9, 9});
    // (17, 17) is the last pixel inside the 18 by 18 chip, so no ghost is made and the release is
    // a plain click.
    drag(f.chip, {17, 17});
    release(f.chip, {17, 17});
    EXPECT_EQ(drops, 0);
    EXPECT_EQ(f.content.findChildren<QAVSubDragView*>().size(), 0);
}

TEST(RouteChip, ownerMayRemoveChipAtTheDrop)
{
    ChipFixture f;
    // Deletes the chip while it is still handling its own release. After this callback the chip's
    // code must not touch its members, yet the ghost, a child of the content, still has to go.
    // From here f.chip dangles, so the checks search the parents instead of using it.
    f.chip->labelMouseUp = [](QAVSubDragView*, XQLabel* label) { delete label; };
    press(f.chip, {9, 9});
    drag(f.chip, {60, 40});
    XQLabel* chip = f.chip;
    release(chip, {60, 40});
    EXPECT_EQ(f.content.findChildren<QAVSubDragView*>().size(), 0);
    EXPECT_EQ(f.cell->findChildren<XQLabel*>().size(), 0);
}

TEST(PlainLabel, takesNoPartInDrags)
{
    QWidget content;
    content.resize(200, 100);
    auto* label = new XQLabel(&content);
    label->setGeometry(10, 10, 50, 20);
    int drops = 0;
    label->labelMouseUp = [&](QAVSubDragView*, XQLabel*) { ++drops; };
    EXPECT_FALSE(press(label, {5, 5}));  // left to the parent, as any plain label
    drag(label, {150, 80});
    release(label, {150, 80});
    EXPECT_EQ(label->dragOneView(), nullptr);
    EXPECT_EQ(content.findChildren<QAVSubDragView*>().size(), 0);
    EXPECT_EQ(drops, 0);
}

// Follows Qt's order for a double click, where the second press arrives as a double-click event:
// press, release, double click, release. The first click and the last release must not report.
TEST(Label, doubleClickReportedOnce)
{
    ChipFixture f;
    int doubleClicks = 0;
    f.chip->labelDoubleClick = [&](XQLabel* label) {
        EXPECT_EQ(label, f.chip);
        ++doubleClicks;
    };
    press(f.chip, {9, 9});
    release(f.chip, {9, 9});
    EXPECT_EQ(doubleClicks, 0);
    doubleClick(f.chip, {9, 9});
    release(f.chip, {9, 9});
    EXPECT_EQ(doubleClicks, 1);
}

TEST(HoverAware, enterThenLeaveReportedInOrder)
{
    std::vector<MouseMoveEvent> labelEvents;
    XQLabel label;
    label.observer = [&](MouseMoveEvent e, XQLabel* l) {
        EXPECT_EQ(l, &label);
        labelEvents.push_back(e);
    };
    enter(&label);
    EXPECT_EQ(label.lastMouseMoveEvent, MouseMoveEvent::entered);
    leave(&label);
    EXPECT_EQ(labelEvents, (std::vector{MouseMoveEvent::entered, MouseMoveEvent::exited}));
    EXPECT_EQ(label.lastMouseMoveEvent, MouseMoveEvent::exited);

    std::vector<MouseMoveEvent> cellEvents;
    HoverView cell;
    enter(&cell);  // no observer yet: only the state changes
    EXPECT_EQ(cell.lastMouseMoveEvent, MouseMoveEvent::entered);
    cell.observer = [&](MouseMoveEvent e, HoverView* v) {
        EXPECT_EQ(v, &cell);
        cellEvents.push_back(e);
    };
    enter(&cell);
    leave(&cell);
    EXPECT_EQ(cellEvents, (std::vector{MouseMoveEvent::entered, MouseMoveEvent::exited}));
    EXPECT_EQ(int(MouseMoveEvent::exited), 0);
    EXPECT_EQ(int(MouseMoveEvent::entered), 1);
}

TEST(Label, clearingBackgroundClearsLayerToo)
{
    XQLabel label;
    // The colour is kept in the label's own field, so backgroundColor() and layerBackgroundColor()
    // can differ until a layer exists.
    label.setBackgroundColor(QColor(1, 2, 3));  // no layer yet: the field only
    EXPECT_FALSE(label.layerBackgroundColor().has_value());
    label.setWantsLayer(true);
    label.setBackgroundColor(QColor(4, 5, 6));
    EXPECT_EQ(label.layerBackgroundColor(), QColor(4, 5, 6));
    label.setBackgroundColor(std::nullopt);
    EXPECT_FALSE(label.backgroundColor().has_value());
    EXPECT_FALSE(label.layerBackgroundColor().has_value());
}

TEST(DragGhost, layoutsPlaceTagsAndTakeColour)
{
    QAVSubDragView one;
    one.layoutOneChannel();
    EXPECT_EQ(one.size(), QSize(17, 17));
    EXPECT_EQ(one.toplabel()->geometry(), QRect(0, 0, 17, 17));
    EXPECT_FALSE(one.toplabel()->isHidden());
    EXPECT_TRUE(one.botlabel()->isHidden());

    QAVSubDragView two;
    two.layoutTwoChannels();
    EXPECT_EQ(two.size(), QSize(17, 41));
    EXPECT_EQ(two.toplabel()->geometry(), QRect(0, 0, 17, 17));
    // The lower tag starts at 24, a gap of 7 under the 17 high upper one, and ends at 41, the
    // height of the view.
    EXPECT_EQ(two.botlabel()->geometry(), QRect(0, 24, 17, 17));
    EXPECT_EQ(two.botlabel()->layerBorderColor(), QColor(31, 101, 47));
    EXPECT_EQ(two.botlabel()->textColor(), QColor(Qt::white));

    // One colour sets both tags: the border takes it as it is and the background takes it at half
    // alpha. Passing no colour clears the border and the background.
    two.setLabelColor(QColor(98, 55, 68));
    EXPECT_EQ(two.toplabel()->layerBorderColor(), QColor(98, 55, 68));
    EXPECT_EQ(two.botlabel()->layerBackgroundColor()->rgb(), QColor(98, 55, 68).rgb());
    EXPECT_NEAR(two.botlabel()->layerBackgroundColor()->alphaF(), 0.5, 1e-3);
    two.setLabelColor(std::nullopt);
    EXPECT_FALSE(two.toplabel()->layerBorderColor().has_value());
    EXPECT_FALSE(two.toplabel()->layerBackgroundColor().has_value());
}

TEST(Label, textCentredVerticallyWhateverTheAlignment)
{
    XQLabel label;
    label.setText(QStringLiteral("Input 1"));
    label.setAlignment(Qt::AlignHCenter);  // horizontal only, as the owners give it
    label.resize(120, 60);
    const int textHeight = label.fontMetrics().height();
    const QRect r = label.textRect();
    EXPECT_EQ(r.height(), textHeight);
    // One pixel of slack, because halving an odd amount of spare height rounds.
    EXPECT_LE(std::abs(r.center().y() - 30), 1);

    // The ink, too, lies around the middle rather than at the top.
    label.setTextColor(Qt::black);
    QImage shot(label.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so without the white fill the search for dark ones
    // could find ink that was never drawn.
    shot.fill(Qt::white);
    label.render(&shot);
    int top = -1, bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 128) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    // Half a text height is allowed, since the letters do not fill the font's full height evenly.
    // The check before it stops the test when no dark pixel was found and top is still -1.
    EXPECT_LE(std::abs((top + bottom) / 2 - 30), textHeight / 2);
    EXPECT_GT(top, 30 - textHeight);

    // No spare height: the text starts at the top.
    label.resize(120, textHeight - 2);
    // The label is 2 lower than the text, so plain centring would start at -1 and cut off the top;
    // the start is held at 0 and the bottom is cut instead.
    EXPECT_EQ(label.textRect().top(), 0);
}
