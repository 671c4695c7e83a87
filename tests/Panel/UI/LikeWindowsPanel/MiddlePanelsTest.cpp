/*
 * Checks how the top and bottom middle panels work together through QAVShareHelper's shared lists,
 * and how one pair of buttons switches both between a stack of channel views and a matrix of
 * crosspoints. Most tests build the top panel first, because it starts the shared cell and view
 * lists and the bottom panel appends to them. Geometry, matrix rows and visibility are then read
 * straight from the panels' members. The fixture can also record the notices posted on a switch,
 * and it resets the shared state after each test.
 */
#include "Panel/UI/LikeWindowsPanel/PanelImageButton.h"
#include "Panel/UI/LikeWindowsPanel/QAVBMidView.h"
#include "Panel/UI/LikeWindowsPanel/QAVDestinationView.h"
#include "Panel/UI/LikeWindowsPanel/QAVGridView.h"
#include "Panel/UI/LikeWindowsPanel/QAVTMidView.h"
#include "Panel/utiles/HoverButton.h"
#include "Panel/utiles/XQLabel.h"
#include "core/state/QAVShareHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QMap>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so it stands in the global namespace
// beside QRect; inside the anonymous namespace below, a failed geometry check would not use it.
static void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

class MiddlePanelsTest : public ::testing::Test {
protected:
    ~MiddlePanelsTest() override
    {
        // The recorded observers capture the fixture and a panel local to the test, so none may
        // outlive this object.
        platform::NotificationCenter::defaultCenter().removeObserversOf(this);
        QAVShareHelper::shared().resetForTesting();
    }

    // Records the presentation notices, with whether the top panel's stack was still
    // shown at the moment of each.
    void recordPresentationNotices(const QAVTMidView* top)
    {
        // Call this after building the panels, so that only later notices are recorded. The top
        // panel must stay alive as long as notices can be posted.
        auto& center = platform::NotificationCenter::defaultCenter();
        for (const char* name : {"leftBtnClickName", "rightBtnClickName"}) {
            const QString notice = QString::fromLatin1(name);
            center.addObserver(notice, [this, notice, top](const platform::Notification& n) {
                EXPECT_FALSE(n.object.isValid());
                notices.push_back({notice, !top->micInView->isHidden()});
            }, this);
        }
    }

    // Everything the stack presentation shows, in both panels.
    static std::vector<QWidget*> stackViews(const QAVTMidView& top, const QAVBMidView& bottom)
    {
        return {top.micInView,     top.otgInView,     top.HPImageView,     top.phoneImageView,
                bottom.channle12, bottom.channle34, bottom.channle56, bottom.channle78};
    }

    // The source rows the crosspoints of a list carry, each with how many columns.
    static QMap<qint64, int> rowsOf(const QList<HoverButton*>& buttons)
    {
        // A button without a row is counted under -1, so it shows up as an extra key and fails the
        // comparison instead of being passed over.
        QMap<qint64, int> rows;
        for (HoverButton* button : buttons)
            ++rows[button->row().value_or(-1)];
        return rows;
    }

    // The cell must be a HoverView: the cast yields null for another type, and the result is
    // dereferenced unchecked.
    static qint64 columnOf(QObject* cell) { return qobject_cast<HoverView*>(cell)->actColIndex; }

    struct Notice {
        QString name;
        bool stackShownWhenPosted;
        bool operator==(const Notice&) const = default;
    };

    testing_support::CleanState clean;
    std::vector<Notice> notices;
};

TEST_F(MiddlePanelsTest, TopPanelReplacesTheSharedListsWithColumnsOneToFour)
{
    auto& shared = QAVShareHelper::shared();
    QObject stale;
    // Two plain objects stand in for an earlier panel's cells. If the constructor appended instead
    // of replacing, the list would hold 6 entries, not 4.
    shared.channelViewArray = QList<QObject*>{&stale, &stale};
    shared.detiNationViewArray = QList<QAVDestinationView*>{nullptr};

    QAVTMidView top;
    ASSERT_TRUE(shared.channelViewArray && shared.detiNationViewArray);
    ASSERT_EQ(shared.channelViewArray->size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(columnOf(shared.channelViewArray->at(i)), i + 1);
    EXPECT_EQ(*shared.detiNationViewArray, (QList<QAVDestinationView*>{top.micInView, top.otgInView}));
    EXPECT_EQ(top.micInView->actTopChannelIndex, 1);
    EXPECT_EQ(top.otgInView->actTopChannelIndex, 3);
}

TEST_F(MiddlePanelsTest, BottomPanelAfterTopGivesTwelveCellsInColumnOrder)
{
    // The order of construction matters: the bottom panel adds its 8 cells and 4 views to the top
    // panel's 4 cells and 2 views.
    QAVTMidView top;
    QAVBMidView bottom;
    const auto& shared = QAVShareHelper::shared();
    ASSERT_EQ(shared.channelViewArray->size(), 12);
    ASSERT_EQ(shared.detiNationViewArray->size(), 6);
    const QList<QAVDestinationView*> views{top.micInView,     top.otgInView,     bottom.channle12,
                                           bottom.channle34, bottom.channle56, bottom.channle78};
    EXPECT_EQ(*shared.detiNationViewArray, views);
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(columnOf(shared.channelViewArray->at(k - 1)), k) << "cell " << k - 1;
    // Each view's cells sit at its own pair of indexes, and its top column is the odd one.
    for (int v = 0; v < views.size(); ++v) {
        EXPECT_EQ(shared.channelViewArray->at(2 * v), views[v]->channelTop);
        EXPECT_EQ(shared.channelViewArray->at(2 * v + 1), views[v]->channelBot);
        // For v = 3, channle34, the cells are at indexes 6 and 7 and the top column is 7.
        EXPECT_EQ(views[v]->actTopChannelIndex, 2 * v + 1);
    }
}

// The matrix finds a route's chip through the shared cell list by column, so a chip of
// the bottom panel is found only when both panels registered in column order.
TEST_F(MiddlePanelsTest, SwitchingABottomCrosspointOffRemovesTheChipOfItsColumn)
{
    QAVTMidView top;
    QAVBMidView bottom;
    // The chip is parented to the cell for column 7, the upper half of channle34, so row and
    // column match the crosspoint looked up below.
    auto* chip = new XQLabel(bottom.channle34->channelTop);
    chip->actRowIndex = 5;
    chip->actColIndex = 7;
    HoverButton* crosspoint = nullptr;
    for (HoverButton* button : bottom.gridView->buttonArray)
        if (button->row() == 5 && button->col() == 7)
            crosspoint = button;
    ASSERT_NE(crosspoint, nullptr);
    // Checked first, so that the click is a switch-off.
    crosspoint->setChecked(true);

    crosspoint->click();
    EXPECT_FALSE(crosspoint->isChecked());
    // Looked up right after the click with no event loop turn between, so the chip must have left
    // the cell by then; a deferred deletion alone would not do.
    EXPECT_TRUE(bottom.channle34->channelTop->findChildren<XQLabel*>().isEmpty());
}

TEST_F(MiddlePanelsTest, BottomPanelWithoutTheTopPanelsListsLeavesThemAbsent)
{
    QAVBMidView bottom;
    EXPECT_FALSE(QAVShareHelper::shared().channelViewArray.has_value());
    EXPECT_FALSE(QAVShareHelper::shared().detiNationViewArray.has_value());
}

TEST_F(MiddlePanelsTest, TopPanelPlacesButtonsStackAndIconsInAFullSizePanel)
{
    QAVTMidView top;
    top.resize(243, 347);
    top.show();
    // Rows at 170 and 251.75, each 56.75 high; edges on their nearest pixels.
    EXPECT_EQ(top.leftBtn->geometry(), QRect(181, 10, 21, 18));
    EXPECT_EQ(top.rightBtn->geometry(), QRect(212, 10, 21, 18));
    EXPECT_EQ(top.micInView->geometry(), QRect(40, 170, 188, 57));
    EXPECT_EQ(top.otgInView->geometry(), QRect(40, 252, 188, 57));
    // The icon is centred on its row: 170 + 56.75 / 2 - 15 / 2 = 190.875, which lands on 191.
    EXPECT_EQ(top.HPImageView->geometry(), QRect(15, 191, 15, 15));
    EXPECT_EQ(top.phoneImageView->geometry(), QRect(15, 273, 15, 15));
    EXPECT_EQ(top.gridView->geometry(), QRect(109, 38, 125, 260));
    EXPECT_TRUE(top.titleLb()->isHidden());
}

TEST_F(MiddlePanelsTest, BottomPanelStacksFourViewsFromThirtyToTenAboveTheBottom)
{
    QAVTMidView top;
    QAVBMidView bottom;
    bottom.resize(243, 347);
    bottom.show();
    // The four views share 347 - 30 - 10 = 307 pixels, 76.75 each. Their edges fall at 30, 106.75,
    // 183.5, 260.25 and 337, and rounding the edges rather than the heights makes the third view
    // 76 high without leaving a gap.
    EXPECT_EQ(bottom.channle12->geometry(), QRect(40, 30, 188, 77));
    EXPECT_EQ(bottom.channle34->geometry(), QRect(40, 107, 188, 77));
    EXPECT_EQ(bottom.channle56->geometry(), QRect(40, 184, 188, 76));
    EXPECT_EQ(bottom.channle78->geometry(), QRect(40, 260, 188, 77));
    EXPECT_EQ(bottom.gridView->geometry(), QRect(9, 30, 225, 260));
    EXPECT_TRUE(bottom.titleLb()->isHidden());
}

TEST_F(MiddlePanelsTest, MatrixButtonsOfEachPanelReplaceTheSharedButtonLists)
{
    auto& shared = QAVShareHelper::shared();
    shared.buttonTmindArray = {nullptr};
    shared.buttonBmindArray = {nullptr, nullptr};
    QAVTMidView top;
    QAVBMidView bottom;
    EXPECT_EQ(shared.buttonTmindArray, top.gridView->buttonArray);
    EXPECT_EQ(shared.buttonBmindArray, bottom.gridView->buttonArray);
    // Sources 1 to 4 belong to the top matrix and 5 to 12 to the bottom one, each with a
    // crosspoint for all 12 columns.
    EXPECT_EQ(rowsOf(shared.buttonTmindArray), (QMap<qint64, int>{{1, 12}, {2, 12}, {3, 12}, {4, 12}}));
    const QMap<qint64, int> playbackRows{{5, 12}, {6, 12}, {7, 12},  {8, 12},
                                         {9, 12}, {10, 12}, {11, 12}, {12, 12}};
    EXPECT_EQ(rowsOf(shared.buttonBmindArray), playbackRows);
}

TEST_F(MiddlePanelsTest, StackIsShownAtStart)
{
    QAVTMidView top;
    QAVBMidView bottom;
    // The panels are never shown here, so isVisible() would be false throughout; isHidden() reads
    // each widget's own flag instead.
    EXPECT_TRUE(top.gridView->isHidden());
    EXPECT_TRUE(bottom.gridView->isHidden());
    EXPECT_EQ(top.leftBtn->imageName(), "stack_a");
    EXPECT_EQ(top.rightBtn->imageName(), "matrix_b");
    for (QWidget* view : stackViews(top, bottom))
        EXPECT_FALSE(view->isHidden());
}

TEST_F(MiddlePanelsTest, MatrixButtonTwiceThenStackButtonSwitchBothPanelsAndPostEachTime)
{
    QAVTMidView top;
    QAVBMidView bottom;
    recordPresentationNotices(&top);

    // The second click shows that the button selects the matrix rather than toggling it: the view
    // stays, yet a second notice is posted.
    QTest::mouseClick(top.rightBtn, Qt::LeftButton);
    QTest::mouseClick(top.rightBtn, Qt::LeftButton);
    EXPECT_EQ(top.rightBtn->imageName(), "matrix_a");
    EXPECT_EQ(top.leftBtn->imageName(), "stack_b");
    EXPECT_FALSE(top.gridView->isHidden());
    EXPECT_FALSE(bottom.gridView->isHidden());
    for (QWidget* view : stackViews(top, bottom))
        EXPECT_TRUE(view->isHidden());

    QTest::mouseClick(top.leftBtn, Qt::LeftButton);
    EXPECT_EQ(top.leftBtn->imageName(), "stack_a");
    EXPECT_EQ(top.rightBtn->imageName(), "matrix_b");
    EXPECT_TRUE(top.gridView->isHidden());
    EXPECT_TRUE(bottom.gridView->isHidden());
    for (QWidget* view : stackViews(top, bottom))
        EXPECT_FALSE(view->isHidden());

    // The matrix notice follows the switch; the stack notice comes before it.
    const std::vector<Notice> expected{{"rightBtnClickName", false},
                                       {"rightBtnClickName", false},
                                       {"leftBtnClickName", false}};
    EXPECT_EQ(notices, expected);
}

}  // namespace
