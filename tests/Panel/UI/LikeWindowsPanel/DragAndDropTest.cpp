// Dropping source tags on destination cells and removing route chips, on a small window
// with two stereo destinations (columns 1-4) and the simulated interface bound.
#include "Panel/UI/LikeWindowsPanel/QAVDestinationView.h"
#include "Panel/UI/LikeWindowsPanel/QAVDragView.h"
#include "Panel/UI/LikeWindowsPanel/RouteChips.h"
#include "Panel/utiles/QAVSubDragView.h"
#include "Panel/utiles/XQLabel.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/Panel/utiles/WidgetEvents.h"
#include "tests/core/audio/AudioBindingFixture.h"

#include <QCoreApplication>
#include <QPushButton>

#include <tuple>

namespace {

struct Post {
    QString name;
    qint64 row;
    qint64 col;
    bool operator==(const Post&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Post; a failed comparison then prints name(row,col) instead of raw bytes.
void PrintTo(const Post& p, std::ostream* os)
{
    *os << p.name.toStdString() << "(" << p.row << "," << p.col << ")";
}

// The wValue of a crosspoint request: hardware rows 1-4 are device channels 8-11,
// playback rows 5-12 channels 0-7; twelve channels per destination bus.
int crosspoint(int row, int col)
{
    // Row 3 is channel 10, so with column 2 the value is 10 + 12 = 22; row 5 is channel 0, so with
    // column 3 it is 0 + 24 = 24.
    const int channel = row <= 4 ? row + 7 : row - 5;
    return channel + 12 * (col - 1);
}

class DragAndDropTest : public AudioBindingFixture {
protected:
    void SetUp() override
    {
        AudioBindingFixture::SetUp();
        // Binding comes before the log is cleared, so that no request made while binding is
        // counted as the result of a drop.
        bind();
        QAVShareHelper::shared().audio = helper.get();
        hardware->clearRequestLog();

        window.resize(500, 300);
        for (int k = 0; k < 2; ++k) {
            auto* view = new QAVDestinationView(&window);
            // The views span x 20-207 and 220-407, which leaves free space between them and below
            // them for drops that must miss.
            view->setGeometry(20 + 200 * k, 20, 188, 57);
            view->actTopChannelIndex = 2 * k + 1;
            // Columns are 1-based and run on across the views: k = 0 gives 1 and 2, k = 1 gives 3
            // and 4.
            view->channelTop->actColIndex = 2 * k + 1;
            view->channelBot->actColIndex = 2 * k + 2;
            views.append(view);
        }
        QList<QObject*> cells;
        for (QAVDestinationView* view : views)
            cells << view->channelTop << view->channelBot;
        // The shared helper outlives the fixture while these widgets belong to the window member,
        // so TearDown has to reset both lists.
        QAVShareHelper::shared().detiNationViewArray = views;
        QAVShareHelper::shared().channelViewArray = cells;

        link = new QPushButton(&window);
        // The checked state of this button decides whether a tag is dragged alone or as a stereo
        // pair; it starts unchecked, which means mono.
        link->setCheckable(true);
        link->setGeometry(60, 250, 20, 41);
        window.show();

        auto& center = platform::NotificationCenter::defaultCenter();
        for (const char* name : {"dropZoneAddDragName", "dropZoneRemoveDragName", "mouseEnteredChannelLabel",
                                 "mouseExitedChannelLabel", "indexQuoteAdditionName", "indexQuoteSubtractionName"}) {
            const QString n = QString::fromLatin1(name);
            center.addObserver(n, [this, n](const platform::Notification& note) {
                const QVariantMap route = note.object.toMap();
                // Two kinds of payload arrive here. Route notices carry a map with row and col;
                // the count notices carry a bare number, whose toMap() is empty, so it is stored
                // as the row with column 0.
                if (route.isEmpty())
                    posts.push_back({n, note.object.toLongLong(), 0});
                else
                    posts.push_back({n, route.value("row").toLongLong(), route.value("col").toLongLong()});
            }, this);
        }
    }

    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserversOf(this);
        // Objects handed to deleteLater() wait for an event loop, which a test body need not run.
        // Delivering the deletions here destroys them while the window and the audio fixture still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // removed chips
        // The helper must not keep a pointer to the fixture's audio object once the base class has
        // torn it down.
        QAVShareHelper::shared().audio = nullptr;
        QAVShareHelper::shared().channelViewArray.reset();
        QAVShareHelper::shared().detiNationViewArray.reset();
        AudioBindingFixture::TearDown();
    }

    // A tag of an input strip for a source row showing number, linked to the strip's button.
    QAVDragView* tag(qint64 row, int number, int x = 20)
    {
        // Row and number differ for playback sources: row 7 is shown as 3, because playback
        // numbering starts again at row 5.
        auto* t = new QAVDragView(&window);
        t->setGeometry(x, 250, 17, 17);
        t->actRowIndex = row;
        t->titleText = QString::number(number);
        t->label()->setText(t->titleText);
        t->linkedBtn = link;
        t->show();
        return t;
    }

    // Presses on the widget, drags the pointer to a point of the window and releases there.
    static void dragTo(QWidget* widget, QPoint inWindow)
    {
        // Mouse events take positions local to the widget that was pressed, even when the pointer
        // is far outside it, so the window point is converted first.
        const QPointF to = widget->mapFrom(widget->window(), QPointF(inWindow));
        widget_events::press(widget, QPointF(5, 5));
        widget_events::drag(widget, to);
        widget_events::release(widget, to);
    }

    // A point over the first chip place of a cell: the mono ghost lands inside it.
    QPoint overCell(QWidget* cell, int dx = 20) const
    {
        // With the pointer at (20, 10) the 17 x 17 ghost has its upper-left corner at (11, 2) and
        // ends at y 19, within the cell's height of 20.
        return cell->mapTo(&window, QPoint(dx, 10));
    }

    static QList<XQLabel*> chipsOf(const QWidget* cell)
    {
        // Children come back in the order they were added, so the index of a chip in this list is
        // also its place from the left; the tests rely on that.
        return cell->findChildren<XQLabel*>(Qt::FindDirectChildrenOnly);
    }

    std::vector<Post> postsNamed(const QString& name) const
    {
        std::vector<Post> named;
        for (const Post& p : posts)
            if (p.name == name)
                named.push_back(p);
        return named;
    }

    // Rows are 1-based, the count array is 0-based.
    qint64 chipCount(int row) const { return QAVShareHelper::shared().indexQuoteArray.at(row - 1); }

    QWidget window;
    QList<QAVDestinationView*> views;
    QPushButton* link = nullptr;
    std::vector<Post> posts;
};

TEST_F(DragAndDropTest, MonoDropOnCellAddsChipCountsRowAndSwitchesRouteOn)
{
    QAVDragView* source = tag(3, 3);
    HoverView* cell = views[0]->channelBot;  // column 2

    dragTo(source, overCell(cell));

    const QList<XQLabel*> chips = chipsOf(cell);
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips[0]->geometry(), QRect(0, 1, 18, 18));
    EXPECT_EQ(std::tie(chips[0]->actRowIndex, chips[0]->actColIndex), std::make_tuple(qint64(3), qint64(2)));
    EXPECT_EQ(chips[0]->text(), "3");
    EXPECT_TRUE(chips[0]->canDrag);
    EXPECT_TRUE(chips[0]->isVisible());
    EXPECT_EQ(chipCount(3), 1);
    // The count notice precedes the route notice, and comparing the whole list also proves that no
    // hover notice was posted on the way.
    const std::vector<Post> expected{{"indexQuoteAdditionName", 3, 0}, {"dropZoneAddDragName", 3, 2}};
    EXPECT_EQ(posts, expected);
    // 0x80 is the value that switches a route on; exactly one request goes out for a mono drop.
    EXPECT_EQ(crosspointRequests(), (std::vector<std::pair<int, int>>{{crosspoint(3, 2), 0x80}}));
    // The ghost went with the release.
    EXPECT_FALSE(source->isDraging);
    EXPECT_EQ(source->dragOneView(), nullptr);
    EXPECT_TRUE(window.findChildren<QAVSubDragView*>().isEmpty());
}

TEST_F(DragAndDropTest, ChipsOfACellLineUpAtEighteenPointSteps)
{
    HoverView* cell = views[1]->channelTop;  // column 3
    // Rows 1, 6 and 9 show 1, 2 and 5. They are all released at the same point, so a chip's place
    // comes from the number of chips already there and not from the pointer: the third sits at x =
    // 36.
    for (int row : {1, 6, 9})
        dragTo(tag(row, row > 4 ? row - 4 : row), overCell(cell));

    const QList<XQLabel*> chips = chipsOf(cell);
    ASSERT_EQ(chips.size(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(chips[k]->geometry(), QRect(18 * k, 1, 18, 18)) << "chip " << k;
    EXPECT_EQ(postsNamed("dropZoneAddDragName").size(), 3u);
}

TEST_F(DragAndDropTest, SecondDropOfTheSameRowOnACellChangesNothing)
{
    QAVDragView* source = tag(7, 3);
    HoverView* cell = views[1]->channelBot;
    dragTo(source, overCell(cell));
    // Both logs are emptied after the first drop, so whatever they hold at the end was caused by
    // the second.
    posts.clear();
    hardware->clearRequestLog();

    // Released 40 points further right, clear of the existing chip: the duplicate check goes by
    // the row in the cell, not by the spot that was hit.
    dragTo(source, overCell(cell, 60));

    EXPECT_EQ(chipsOf(cell).size(), 1);
    EXPECT_EQ(chipCount(7), 1);
    EXPECT_TRUE(posts.empty());
    EXPECT_TRUE(crosspointRequests().empty());
    EXPECT_TRUE(window.findChildren<QAVSubDragView*>().isEmpty());
}

TEST_F(DragAndDropTest, DropsThatHitNoCellAndPlainClicksDoNothing)
{
    QAVDragView* source = tag(2, 2);
    // For the last point the ghost's corner is at (8, 14), while the upper cell begins at (20, 27)
    // in the window, or (15, 22) with the tolerance of 5 points.
    const std::vector<QPoint> misses{
        QPoint(300, 200),                        // empty window space
        views[0]->mapTo(&window, QPoint(-30, 10)),  // left of the cells
        QPoint(17, 22),                          // half the ghost above the upper cell
    };
    for (const QPoint& target : misses)
        dragTo(source, target);
    widget_events::press(source, QPointF(5, 5));  // press and release on the tag itself
    // (10, 10) is still inside the 17 x 17 tag, so the drag has not begun and the release has
    // nothing to drop.
    widget_events::drag(source, QPointF(10, 10));
    EXPECT_EQ(source->dragOneView(), nullptr);  // no ghost while the pointer stays on the tag
    widget_events::release(source, QPointF(10, 10));

    for (QObject* cell : *QAVShareHelper::shared().channelViewArray)
        EXPECT_TRUE(chipsOf(static_cast<QWidget*>(cell)).isEmpty());
    EXPECT_TRUE(posts.empty());
    EXPECT_TRUE(crosspointRequests().empty());
    EXPECT_TRUE(window.findChildren<QAVSubDragView*>().isEmpty());
}

TEST_F(DragAndDropTest, GhostFollowsThePointerOnceItLeftTheTag)
{
    QAVDragView* source = tag(2, 2);
    widget_events::press(source, QPointF(5, 5));
    // The first position outside the tag creates the ghost; the press alone does not.
    widget_events::drag(source, QPointF(40, -40));
    QAVSubDragView* ghost = source->dragOneView();
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(source->isDraging);
    EXPECT_EQ(ghost->toplabel()->text(), "2");
    EXPECT_EQ(ghost->toplabel()->actRowIndex, 2);
    // Lower-left corner 9 points left of and 9 below the pointer.
    const QPoint pointer = source->mapTo(&window, QPoint(40, -40));
    // The ghost is placed by its lower-left corner, hence the subtraction of its height: its top
    // lies 8 points above the pointer.
    EXPECT_EQ(ghost->geometry(), QRect(pointer.x() - 9, pointer.y() + 9 - 17, 17, 17));

    widget_events::drag(source, QPointF(8, 8));  // back over the tag: still following
    EXPECT_EQ(source->dragOneView(), ghost);
    EXPECT_EQ(ghost->pos(), source->mapTo(&window, QPoint(8 - 9, 8 + 9 - 17)));
    widget_events::release(source, QPointF(8, 8));
    // Releasing over the tag itself still takes the ghost away, although nothing was dropped.
    EXPECT_EQ(source->dragOneView(), nullptr);
}

TEST_F(DragAndDropTest, StereoDropOfAnEvenTagRoutesThePairToBothCells)
{
    link->setChecked(true);
    // An even row is the second half of its pair, so the drag starts from row 5 and the ghost
    // shows 1 above 2 even though tag 2 was grabbed.
    QAVDragView* source = tag(6, 2);  // playback 2 of the pair 1-2 (rows 5 and 6)
    widget_events::press(source, QPointF(5, 5));
    const QPoint pointer = views[1]->channelBot->mapTo(&window, QPoint(20, 10));
    const QPointF local = source->mapFrom(&window, QPointF(pointer));
    widget_events::drag(source, local);
    // A stereo drag has its own ghost with two labels, kept apart from the mono one that
    // dragOneView() returns.
    QAVSubDragView* ghost = source->dragTwoView();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(std::make_pair(ghost->toplabel()->text(), ghost->botlabel()->text()), std::make_pair(QString("1"), QString("2")));
    // The pointer sits over the ghost's lower tag.
    EXPECT_TRUE(ghost->botlabel()->geometry().translated(ghost->pos()).contains(pointer));
    widget_events::release(source, local);

    const QList<XQLabel*> top = chipsOf(views[1]->channelTop);
    const QList<XQLabel*> bottom = chipsOf(views[1]->channelBot);
    ASSERT_EQ(top.size(), 1);
    ASSERT_EQ(bottom.size(), 1);
    EXPECT_EQ(std::make_tuple(top[0]->text(), top[0]->actRowIndex, top[0]->actColIndex), std::make_tuple(QString("1"), qint64(5), qint64(3)));
    EXPECT_EQ(std::make_tuple(bottom[0]->text(), bottom[0]->actRowIndex, bottom[0]->actColIndex), std::make_tuple(QString("2"), qint64(6), qint64(4)));
    // The pair keeps its order whichever half was grabbed: the upper cell gets the odd row first,
    // then the lower cell the even one, in the notices as well as in the requests below.
    const std::vector<Post> added{{"dropZoneAddDragName", 5, 3}, {"dropZoneAddDragName", 6, 4}};
    EXPECT_EQ(postsNamed("dropZoneAddDragName"), added);
    const std::vector<std::pair<int, int>> sent{{crosspoint(5, 3), 0x80}, {crosspoint(6, 4), 0x80}};
    EXPECT_EQ(crosspointRequests(), sent);
    EXPECT_EQ(source->dragTwoView(), nullptr);
}

TEST_F(DragAndDropTest, StereoDropSkipsOnlyTheCellThatAlreadyHoldsItsRow)
{
    QAVDragView* odd = tag(1, 1);
    // The button is still unchecked here, so this places a single chip, and the lower cell already
    // holds row 1 when the pair arrives.
    dragTo(odd, overCell(views[0]->channelBot));  // mono: row 1 into column 2
    posts.clear();
    hardware->clearRequestLog();

    link->setChecked(true);
    // An odd tag puts the pointer over the ghost's upper tag.
    dragTo(odd, views[0]->channelTop->mapTo(&window, QPoint(20, 10)));

    ASSERT_EQ(chipsOf(views[0]->channelTop).size(), 1);
    EXPECT_EQ(chipsOf(views[0]->channelTop)[0]->actRowIndex, 1);
    ASSERT_EQ(chipsOf(views[0]->channelBot).size(), 2);
    EXPECT_EQ(chipsOf(views[0]->channelBot)[1]->actRowIndex, 2);
    // Duplicates are judged for one row in one cell. Row 1 in column 2 stops neither row 1 from
    // entering column 1 nor row 2 from joining it in column 2, so both halves are routed.
    const std::vector<Post> added{{"dropZoneAddDragName", 1, 1}, {"dropZoneAddDragName", 2, 2}};
    EXPECT_EQ(postsNamed("dropZoneAddDragName"), added);
    EXPECT_EQ(crosspointRequests().size(), 2u);
}

TEST_F(DragAndDropTest, HiddenCellsTakeNoDropAndNoBoundDeviceSkipsTheRequest)
{
    // Without an audio object a drop still adds its chip and posts its notice, but no crosspoint
    // request is sent.
    QAVShareHelper::shared().audio = nullptr;
    QAVDragView* source = tag(4, 4);
    // The cells stay registered in the shared list, so it is their visibility that has to rule
    // them out; after show() the same drop succeeds.
    views[0]->hide();  // the matrix presentation hides the stacked destinations
    dragTo(source, overCell(views[0]->channelTop));
    EXPECT_TRUE(chipsOf(views[0]->channelTop).isEmpty());
    EXPECT_TRUE(posts.empty());
    EXPECT_TRUE(window.findChildren<QAVSubDragView*>().isEmpty());

    views[0]->show();
    dragTo(source, overCell(views[0]->channelTop));
    EXPECT_EQ(chipsOf(views[0]->channelTop).size(), 1);
    EXPECT_EQ(postsNamed("dropZoneAddDragName"), (std::vector<Post>{{"dropZoneAddDragName", 4, 1}}));
    EXPECT_TRUE(crosspointRequests().empty());
}

TEST_F(DragAndDropTest, GhostHitsACellGrownByFivePoints)
{
    HoverView* cell = views[0]->channelTop;  // 188 x 20
    // Lives on the stack with the window as parent: it is destroyed at the end of the test and
    // leaves the window's children before the window itself goes.
    QAVSubDragView ghost(&window);
    ghost.layoutOneChannel();
    struct Case {
        QPoint lowerLeftFromCellLowerLeft;  // y grows downwards
        bool hits;
    };
    // Each edge is tried at 5 points and at 6. On the right, 188 + 5 - 17 = 176 puts the ghost's
    // right edge 5 past the cell; at the top, -20 + 17 - 5 = -8 puts its upper edge at -25, 5
    // above the cell.
    const Case cases[] = {
        {{-5, 5}, true}, {{-6, 5}, false}, {{-5, 6}, false},
        {{188 + 5 - 17, 5}, true}, {{188 + 6 - 17, 5}, false},
        {{0, -20 + 17 - 5}, true}, {{0, -20 + 17 - 6}, false},
    };
    const QPoint cellLowerLeft = cell->mapTo(&window, QPoint(0, cell->height()));
    for (const Case& c : cases) {
        const QPoint lowerLeft = cellLowerLeft + c.lowerLeftFromCellLowerLeft;
        // move() takes the upper-left corner, so the height is taken off the lower-left position
        // used by the cases.
        ghost.move(lowerLeft.x(), lowerLeft.y() - ghost.height());
        EXPECT_EQ(route_chips::ghostHits(&ghost, cell, route_chips::monoGhostHeight), c.hits)
            << "offset " << c.lowerLeftFromCellLowerLeft.x() << "," << c.lowerLeftFromCellLowerLeft.y();
    }
}

class ChipRemovalTest : public DragAndDropTest {
protected:
    void SetUp() override
    {
        DragAndDropTest::SetUp();
        cell = views[0]->channelTop;
        for (int row : {2, 7}) {
            // The factory takes 0-based rows and columns, so these chips are rows 2 and 7 of
            // column 1. The current number of chips is passed as the place, giving x = 0 and x =
            // 18.
            XQLabel* chip = route_chips::makeRouteChip(row - 1, 0, row < 5, int(chipsOf(cell).size()), cell);
            chip->setParent(cell);
            // A child added to a window that is already visible stays hidden until it is shown.
            chip->show();
        }
        // Making a chip raises its row's count, so the tests start with a count of 1 for rows 2
        // and 7 but with empty logs.
        posts.clear();
        hardware->clearRequestLog();
    }

    HoverView* cell = nullptr;
};

TEST_F(ChipRemovalTest, DoubleClickRemovesRouteAndClosesTheGap)
{
    widget_events::doubleClick(chipsOf(cell)[0], QPointF(5, 5));

    const QList<XQLabel*> left = chipsOf(cell);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]->actRowIndex, 7);
    // The remaining chip was at x = 18 and moves into the first place.
    EXPECT_EQ(left[0]->pos(), QPoint(0, 1));
    EXPECT_EQ(chipCount(2), 0);
    const std::vector<Post> expected{{"indexQuoteSubtractionName", 2, 0},
                                     {"mouseExitedChannelLabel", 2, 1},
                                     {"dropZoneRemoveDragName", 2, 1}};
    EXPECT_EQ(posts, expected);
    // Row 2 in column 1 is the value 9; 0xFF switches the route off.
    EXPECT_EQ(crosspointRequests(), (std::vector<std::pair<int, int>>{{crosspoint(2, 1), 0xFF}}));
}

TEST_F(ChipRemovalTest, DraggingOutRemovesOnlyOffItsOwnCell)
{
    XQLabel* first = chipsOf(cell)[0];
    dragTo(first, cell->mapTo(&window, QPoint(100, 10)));  // released within its own cell
    EXPECT_EQ(chipsOf(cell).size(), 2);
    EXPECT_TRUE(posts.empty());

    dragTo(first, overCell(views[1]->channelTop));  // onto another cell: removed, not moved
    testing_support::spinEventLoop(1);

    const QList<XQLabel*> left = chipsOf(cell);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]->pos(), QPoint(0, 1));
    // A drag that starts on a chip can only take its route away; the cell under the pointer gains
    // nothing.
    EXPECT_TRUE(chipsOf(views[1]->channelTop).isEmpty());
    EXPECT_EQ(chipCount(2), 0);
    // The pointer left the chip with it: its highlight goes before the route does.
    const std::vector<Post> expected{{"indexQuoteSubtractionName", 2, 0},
                                     {"mouseExitedChannelLabel", 2, 1},
                                     {"dropZoneRemoveDragName", 2, 1}};
    EXPECT_EQ(posts, expected);
    EXPECT_EQ(crosspointRequests(), (std::vector<std::pair<int, int>>{{crosspoint(2, 1), 0xFF}}));
    EXPECT_TRUE(window.findChildren<QAVSubDragView*>().isEmpty());
}

TEST_F(ChipRemovalTest, HoverReportsTheChipsRoute)
{
    XQLabel* chip = chipsOf(cell)[1];
    widget_events::enter(chip);
    widget_events::leave(chip);
    const std::vector<Post> expected{{"mouseEnteredChannelLabel", 7, 1}, {"mouseExitedChannelLabel", 7, 1}};
    EXPECT_EQ(posts, expected);
}

TEST_F(ChipRemovalTest, FactoryChipsShowTheNumberWithinTheirGroup)
{
    // The text is the row within its group: 0-based row 2 is hardware 3, row 6 is playback 6 - 4 +
    // 1 = 3, and row 11 is playback 8. The border colour follows the group, not the number.
    struct Case {
        int row;  // 0-based
        QString text;
        QColor border;
    };
    const Case cases[] = {{2, "3", QColor(98, 55, 68)}, {6, "3", QColor(31, 101, 47)}, {11, "8", QColor(31, 101, 47)}};
    for (const Case& c : cases) {
        const qint64 before = chipCount(c.row + 1);
        // The cell is the parent, yet the unique_ptr deletes the chip at the end of each pass; a
        // destroyed child removes itself from its parent, so it is not deleted twice.
        std::unique_ptr<XQLabel> chip(route_chips::makeRouteChip(c.row, 4, c.row < 4, 2, cell));
        EXPECT_EQ(chip->text(), c.text);
        EXPECT_EQ(chip->layerBorderColor(), c.border);
        QColor fill = c.border;
        fill.setAlphaF(0.5f);
        EXPECT_EQ(chip->layerBackgroundColor(), fill);
        // Place 2 gives x = 2 * 18 = 36.
        EXPECT_EQ(chip->geometry(), QRect(36, 1, 18, 18));
        EXPECT_EQ(std::make_pair(chip->actRowIndex, chip->actColIndex), std::make_pair(qint64(c.row + 1), qint64(5)));
        // Creating the chip counts the row by itself, so callers must not count it again.
        EXPECT_EQ(chipCount(c.row + 1), before + 1);
    }
}

}  // namespace
