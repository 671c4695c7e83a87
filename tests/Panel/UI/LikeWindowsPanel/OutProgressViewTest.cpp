/*
 * Checks one output column: a title, an editable name field and two level bars for a pair of
 * channels. Levels go in through the setters and are verified both as gradient geometry and as
 * pixels of the drawn bar. Names pass between the field and UserDefaults under a key made from the
 * pair's lower channel, and are read again when a preset import is announced. Hover notices
 * outline the bar of the matching channel. A last test puts three columns in one window to follow
 * the keyboard focus between their fields.
 */
#include "Panel/UI/LikeWindowsPanel/LevelBarView.h"
#include "Panel/UI/LikeWindowsPanel/QAVOutProgressView.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/XQTextField.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::NotificationCenter;
using platform::UserDefaults;

class OutProgressView : public ::testing::Test {
protected:
    void SetUp() override
    {
        column = std::make_unique<QAVOutProgressView>();
        column->resize(345, 57);
        column->show();  // a hidden widget lays out only when shown
    }

    // Renders the bar alone, so pixel positions are in its own 190 by 7 area and y = 3 is the
    // middle line.
    QImage barImage(LevelBarView* bar) { return bar->grab().toImage(); }

    // Declared before the column, so it is set up first and torn down after the column is gone.
    testing_support::CleanState state;
    std::unique_ptr<QAVOutProgressView> column;
};

TEST_F(OutProgressView, laysOutTitleFieldAndBarsAroundTheCentre)
{
    EXPECT_EQ(column->topL()->geometry().left(), 20);
    EXPECT_EQ(column->topL()->width(), 90);
    EXPECT_EQ(column->botL()->geometry().left(), 20);
    EXPECT_EQ(column->botL()->width(), 90);
    // The bar at y 13 is 7 high, so its middle is 16.5. QRect::center() gives whole pixels, hence
    // the tolerance of 1.
    EXPECT_NEAR(column->topL()->geometry().center().y(), 16.5, 1);
    EXPECT_NEAR(column->botL()->geometry().center().y(), 40.5, 1);
    EXPECT_EQ(column->topView()->geometry(), QRect(130, 13, 190, 7));
    EXPECT_EQ(column->botView()->geometry(), QRect(130, 37, 190, 7));
    EXPECT_EQ(column->botL()->text(), QStringLiteral("</>"));
    EXPECT_TRUE(column->botL()->isReadOnly());
    // No level yet: plain gray bars.
    EXPECT_FALSE(column->topView()->gradient().attached);
    EXPECT_EQ(barImage(column->topView()).pixel(95, 3), LevelBarView::trackColor().rgb());
}

TEST_F(OutProgressView, levelSetsLitWidthAndRampStretch)
{
    // The lit width is the level times the bar's 190 pixels, with the level held to 0 to 1: 0.61
    // gives 115.9 and 1.7 gives 190. The ramp's end stays at 5 up to and including 0.6; above that
    // the rows fit 2 minus the held level, so 0.61 gives 1.39 and 1.7 gives 1.
    struct Case {
        double level;
        double litWidth;
        double endX;
    };
    const Case cases[] = {
        {0.0, 0.0, 5.0},
        {0.3, 57.0, 5.0},
        {0.6, 114.0, 5.0},
        {0.61, 115.9, 1.39},
        {1.0, 190.0, 1.0},
        {1.7, 190.0, 1.0},   // beyond the meters' range: shown full
        {-0.2, 0.0, 5.0},
    };
    for (const Case& c : cases) {
        // Names the level in a failure message, as the checks below are shared by all the cases.
        SCOPED_TRACE(c.level);
        column->setTopLevel(c.level);
        column->setBottomLevel(c.level);
        for (LevelBarView* bar : {column->topView(), column->botView()}) {
            const auto& g = bar->gradient();
            EXPECT_TRUE(g.attached);
            EXPECT_NEAR(g.frame.width(), c.litWidth, 1e-9);
            EXPECT_EQ(g.frame.height(), 7);
            EXPECT_EQ(g.frame.left(), 0);
            EXPECT_NEAR(g.endPoint.x(), c.endX, 1e-9);
            EXPECT_EQ(g.startPoint, QPointF(0, 0.5));
        }
    }
}

TEST_F(OutProgressView, litEndShowsGreenUpToSixTenthsAndWarmerAbove)
{
    LevelBarView* bar = column->topView();
    // Samples two pixels inside the lit end: 0.6 reads x = 112 and 1.0 reads x = 188. It suits
    // only levels whose end lies on the bar; 0 would give x = -2, so the unlit checks below read
    // fixed pixels instead.
    const auto litEnd = [&](double level) {
        column->setTopLevel(level);
        return barImage(bar).pixelColor(int(190 * level) - 2, 3);
    };
    const QColor green = litEnd(0.6);
    EXPECT_LT(green.red(), 130);
    EXPECT_GT(green.green(), 200);
    EXPECT_EQ(green.blue(), 0);
    // Just above the limit the end lies between yellow and orange.
    const QColor amber = litEnd(0.61);
    EXPECT_GT(amber.red(), 240);
    EXPECT_GT(amber.green(), 170);
    EXPECT_LT(amber.green(), 250);
    const QColor orange = litEnd(1.0);
    EXPECT_GT(orange.red(), 240);
    EXPECT_LT(orange.green(), 170);
    // The unlit rest stays gray.
    column->setTopLevel(0.5);
    // At 0.5 the lit part ends at 95, well short of the pixel at 150.
    EXPECT_EQ(barImage(bar).pixel(150, 3), LevelBarView::trackColor().rgb());
    column->setTopLevel(0);
    EXPECT_EQ(barImage(bar).pixel(2, 3), LevelBarView::trackColor().rgb());
}

TEST_F(OutProgressView, relayoutResetsGradientToFullWidth)
{
    // Gives the gradient a narrow frame, 57 wide, so that the reset by the new layout is visible.
    // The wider column leaves the bar 400 - 345 = 55 more pixels, 245 in all, and the gradient
    // fills them until the next level arrives.
    column->setTopLevel(0.3);
    column->resize(400, 57);
    const auto& g = column->topView()->gradient();
    EXPECT_EQ(g.frame, QRectF(0, 0, 245, 7));
    EXPECT_EQ(g.endPoint, QPointF(1, 0.5));
    EXPECT_FALSE(column->botView()->gradient().attached);
}

TEST_F(OutProgressView, showsStoredNameOfItsPair)
{
    auto& defaults = UserDefaults::standard();
    // The name belongs to the pair and is stored under its lower channel: a top index of 3 reads
    // channelName4.
    defaults.setValue(QStringLiteral("channelName4"), QStringLiteral("Phone"));
    column->setActTopChannelIndex(3);
    EXPECT_EQ(column->botL()->text(), QStringLiteral("Phone"));

    // No stored name: the field keeps what it shows.
    QAVOutProgressView other;
    other.setActTopChannelIndex(5);
    EXPECT_EQ(other.botL()->text(), QStringLiteral("</>"));

    // A preset import reloads every column; a column whose key is absent keeps its text.
    defaults.setValue(QStringLiteral("channelName4"), QStringLiteral("Stream"));
    // Storing the new name does not touch the field here; the notice is what makes the columns
    // read their keys again.
    NotificationCenter::defaultCenter().post(QStringLiteral("entranceFileSuccesName"));
    EXPECT_EQ(column->botL()->text(), QStringLiteral("Stream"));
    EXPECT_EQ(other.botL()->text(), QStringLiteral("</>"));
}

TEST_F(OutProgressView, typingStoresEveryStageOfTheName)
{
    testing_support::LogCapture log;
    column->setActTopChannelIndex(1);
    column->activateWindow();
    // Keyboard focus needs an active window, so the test stops here if the window never becomes
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(column.get()));
    XQTextField* field = column->botL();
    field->grab();  // drawn once, the field takes edits
    field->setFocus();
    // Selecting the whole text lets the first key replace the old name instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Studio"));
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("channelName2")), QStringLiteral("Studio"));
    std::string expected;
    // Each store prints its key, so six lines for the six letters show that the name is saved at
    // every key and not once at the end.
    for (int i = 0; i < 6; ++i)
        expected += "channelName2\n";
    EXPECT_EQ(log.standardOutput(), expected);

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(column->hasFocus());
}

TEST_F(OutProgressView, hoverHighlightsTheBarOfTheHoveredColumn)
{
    column->setActTopChannelIndex(3);
    auto& center = NotificationCenter::defaultCenter();
    // Posts an enter and an exit with the same object, and returns which bars were outlined in
    // between. The exit must leave both borders fully transparent, so each call starts from a
    // clear state.
    const auto hover = [&](const QVariant& object) {
        center.post(QStringLiteral("mouseEnteredChannelLabel"), object);
        const bool top = column->topView()->borderColor() == QColor(Qt::white);
        const bool bottom = column->botView()->borderColor() == QColor(Qt::white);
        center.post(QStringLiteral("mouseExitedChannelLabel"), object);
        EXPECT_EQ(column->topView()->borderColor().alpha(), 0);
        EXPECT_EQ(column->botView()->borderColor().alpha(), 0);
        return std::pair{top, bottom};
    };
    using Lit = std::pair<bool, bool>;
    // The pair is columns 3 and 4, so col 4 lights the lower bar and col 3 the upper one. Rows 2
    // and 9 both work: the row does not choose the bar.
    EXPECT_EQ(hover(QVariantMap{{"row", 2}, {"col", 4}}), Lit(false, true));
    EXPECT_EQ(hover(QVariantMap{{"row", 9}, {"col", 3}}), Lit(true, false));
    EXPECT_EQ(hover(QVariantMap{{"col", 5}}), Lit(false, false));
    EXPECT_EQ(hover(QVariantMap{{"row", 4}}), Lit(false, false));
    EXPECT_EQ(hover(QVariantMap{}), Lit(false, false));
    // Not a dictionary of integers: someone else's notice.
    EXPECT_EQ(hover(QVariantMap{{"row", QVariant()}, {"col", 4}}), Lit(false, false));
    // A text 4 is not converted to a number, so it matches nothing.
    EXPECT_EQ(hover(QVariantMap{{"col", QStringLiteral("4")}}), Lit(false, false));
    EXPECT_EQ(hover(QVariant(4)), Lit(false, false));
    EXPECT_EQ(hover(QVariant()), Lit(false, false));
}

}  // namespace

// Moving from one column's name to another's ends the first edit; the field just
// clicked keeps the focus the click gave it.
TEST(OutProgressViewFocus, aClickStartsAnEditInAnyColumnsNameField)
{
    // The state outlives the window and its columns, being declared first.
    testing_support::CleanState state;
    testing_support::LogCapture log;
    QWidget window;
    window.resize(345, 180);
    std::vector<QAVOutProgressView*> columns;
    for (int k = 0; k < 3; ++k) {
        auto* column = new QAVOutProgressView(&window);
        column->setGeometry(0, 60 * k, 345, 57);
        column->setActTopChannelIndex(2 * k + 1);
        columns.push_back(column);
    }
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Ends on column 0 again, so a field that has already been left is also entered a second time.
    for (int k : {0, 1, 2, 0}) {
        XQTextField* field = columns[k]->botL();
        // The click goes to the native window, not to the field, so Qt finds the widget under the
        // pointer and moves the focus as it would for a user. The position is therefore mapped to
        // window coordinates.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, field->mapTo(&window, QPoint(10, field->height() / 2)));
        EXPECT_TRUE(field->hasFocus()) << "column " << k;
    }
    // Return still ends the edit, with the focus on the column.
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(columns[0]->hasFocus());
}
