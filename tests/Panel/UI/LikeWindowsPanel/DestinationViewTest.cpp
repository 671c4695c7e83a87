/*
 * Checks the stacked pair of destination cells: their geometry in a 188 x 57 view and the notices
 * that pointer movement over them posts. The fixture observes both hover notices and appends each
 * to one list as name and column, so a test compares names, columns and order in a single step.
 */
#include "Panel/UI/LikeWindowsPanel/QAVDestinationView.h"

#include "platform/foundation/NotificationCenter.h"
#include "tests/Panel/utiles/WidgetEvents.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Post = std::pair<QString, qint64>;


class DestinationViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& center = platform::NotificationCenter::defaultCenter();
        for (const char* name : {"mouseEnteredColChannelLabel", "mouseExitedColChannelLabel"}) {
            const QString n = QString::fromLatin1(name);
            center.addObserver(n, [this, n](const platform::Notification& note) {
                posts.emplace_back(n, note.object.toLongLong());
            }, this);
        }
    }
    // The observers capture this and the notification centre is shared, so they must go before the
    // fixture does.
    void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }

    testing_support::CleanState clean;
    std::vector<Post> posts;
};

TEST_F(DestinationViewTest, CellsStackFourPointsApartAroundTheCentre)
{
    QAVDestinationView view;
    view.resize(188, 57);
    view.show();
    // Two cells of 20 and a gap of 4 take 44 of the 57 points; half of the remaining 13 is 6.5,
    // which lands on 7. The lower cell then starts at 7 + 20 + 4 = 31.
    EXPECT_EQ(view.channelTop->geometry(), QRect(0, 7, 188, 20));
    EXPECT_EQ(view.channelBot->geometry(), QRect(0, 31, 188, 20));
    EXPECT_EQ(view.actTopChannelIndex, 0);
}

TEST_F(DestinationViewTest, MovingFromUpperToLowerCellPostsExitThenEnterWithColumns)
{
    QAVDestinationView view;
    view.channelTop->actColIndex = 3;
    view.channelBot->actColIndex = 4;
    widget_events::enter(view.channelTop);
    // Drops the notice of entering the upper cell, leaving just the crossing to compare.
    posts.clear();
    widget_events::leave(view.channelTop);
    widget_events::enter(view.channelBot);
    const std::vector<Post> expected{{"mouseExitedColChannelLabel", 3},
                                     {"mouseEnteredColChannelLabel", 4}};
    EXPECT_EQ(posts, expected);
}

TEST_F(DestinationViewTest, CellWithoutColumnPostsZero)
{
    QAVDestinationView view;
    widget_events::enter(view.channelBot);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0], Post("mouseEnteredColChannelLabel", 0));
}

}  // namespace
