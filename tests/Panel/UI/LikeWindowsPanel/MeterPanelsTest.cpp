/*
 * Checks the geometry and the wording of two meter panels that each stack four strips. The
 * geometry tests resize and show a panel, then read back where its strips landed, while the
 * wording tests only construct one and read its titles, tags, row or column numbers and names.
 * Names reach a panel through the shared user defaults, so a test stores them before it builds the
 * panel.
 */
#include "Panel/UI/LikeWindowsPanel/QAVBLView.h"
#include "Panel/UI/LikeWindowsPanel/QAVBRView.h"
#include "Panel/UI/LikeWindowsPanel/QAVDragView.h"
#include "Panel/UI/LikeWindowsPanel/QAVInputProgressView.h"
#include "Panel/UI/LikeWindowsPanel/QAVOutProgressView.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/XQTextField.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the global
// namespace, where QRect lives. Inside the anonymous namespace below it would not be found, and a
// failed comparison would not print the rectangle in this form.
static void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

class MeterPanelsTest : public ::testing::Test {
protected:
    static void store(const QString& key, const QString& text)
    {
        platform::UserDefaults::standard().setValue(key, text);
    }

    testing_support::CleanState clean;
};

// Whatever the panel's height, the four strips run contiguously from 30 below the top
// to 10 above the bottom, across the panel's full width.
template <typename Panel>
void expectStripsFillBelowTitle(int height)
{
    Panel panel;
    // Qt holds back the resize event of a hidden widget until it is shown, so the strips are only
    // read after show().
    panel.resize(345, height);
    panel.show();
    const std::vector<QWidget*> strips{panel.channel12, panel.channel34, panel.channel56,
                                       panel.channel78};
    EXPECT_EQ(strips.front()->y(), 30) << height;
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below it:
    // 337 for a height of 347.
    EXPECT_EQ(strips.back()->geometry().bottom() + 1, height - 10) << height;
    for (size_t i = 0; i < strips.size(); ++i) {
        EXPECT_EQ(strips[i]->x(), 0);
        EXPECT_EQ(strips[i]->width(), 345);
        // A quarter of the space between the margins, (height - 40) / 4, is 76.75 for 347. Strips
        // have whole heights, hence the tolerance of one pixel.
        EXPECT_NEAR(strips[i]->height(), height / 4.0 - 10, 1.0) << height << " strip " << i;
        if (i > 0)
            EXPECT_EQ(strips[i]->y(), strips[i - 1]->geometry().bottom() + 1) << height << " strip " << i;
    }
}

TEST_F(MeterPanelsTest, StripsLeaveThirtyAboveAndTenBelowAtAnyHeight)
{
    // 347 and 333 give fractional strips (76.75 and 73.25), which exercise the rounding; 200
    // divides evenly into 40 each.
    for (int height : {347, 333, 200}) {
        expectStripsFillBelowTitle<QAVBRView>(height);
        expectStripsFillBelowTitle<QAVBLView>(height);
    }
}

TEST_F(MeterPanelsTest, StripsOfAFullSizePanelSitOnQuarterPointRows)
{
    QAVBRView panel;
    panel.resize(345, 347);
    panel.show();
    // 30, 106.75, 183.5, 260.25 and the end at 337, each edge on its nearest pixel.
    EXPECT_EQ(panel.channel12->geometry(), QRect(0, 30, 345, 77));
    EXPECT_EQ(panel.channel34->geometry(), QRect(0, 107, 345, 77));
    // Its top edge rounds up from 183.5 to 184 and its end down from 260.25 to 260, so this strip
    // is a pixel shorter than the other three.
    EXPECT_EQ(panel.channel56->geometry(), QRect(0, 184, 345, 76));
    EXPECT_EQ(panel.channel78->geometry(), QRect(0, 260, 345, 77));
}

TEST_F(MeterPanelsTest, MixerColumnsCarryTitlesColumnsAndStoredNames)
{
    // A pair shows the name stored under its lower column: key 6 appears on the strip whose top
    // column is 5, key 10 on the one at 9. Pairs without a stored name show "</>".
    store("channelName6", "Stream");
    store("channelName10", "Chat");
    QAVBRView panel;
    struct Expected {
        QAVOutProgressView* column;
        QString title;
        qint64 topColumn;
        QString name;
    };
    const Expected expected[] = {{panel.channel12, "Mixer In 1-2", 5, "Stream"},
                                 {panel.channel34, "Mixer In 3-4", 7, "</>"},
                                 {panel.channel56, "Mixer In 5-6", 9, "Chat"},
                                 {panel.channel78, "Mixer In 7-8", 11, "</>"}};
    for (const Expected& e : expected) {
        EXPECT_EQ(e.column->topL()->text(), e.title);
        EXPECT_EQ(e.column->nameText(), e.title);
        EXPECT_EQ(e.column->actTopChannelIndex(), e.topColumn) << e.title.toStdString();
        EXPECT_EQ(e.column->botL()->text(), e.name) << e.title.toStdString();
    }
}

TEST_F(MeterPanelsTest, PlaybackStripsNumberTheirTagsOneToEightOnRowsFiveToTwelve)
{
    // Row 10 is the lower row of the pair that starts at 9, so the name belongs to Playback 5-6.
    store("channelRowName10", "Music");
    QAVBLView panel;
    struct Expected {
        QAVInputProgressView* strip;
        QString title;
        // Tags count from 1 while the rows start at 5, so a tag is its row minus 4: tag "7" stands
        // on row 11.
        QString topTag, botTag;
        qint64 topRow;
        QString name;
    };
    const Expected expected[] = {{panel.channel12, "Playback 1-2", "1", "2", 5, "</>"},
                                 {panel.channel34, "Playback 3-4", "3", "4", 7, "</>"},
                                 {panel.channel56, "Playback 5-6", "5", "6", 9, "Music"},
                                 {panel.channel78, "Playback 7-8", "7", "8", 11, "</>"}};
    for (const Expected& e : expected) {
        const std::string where = e.title.toStdString();
        EXPECT_EQ(e.strip->topL()->text(), e.title);
        EXPECT_EQ(e.strip->nameText, e.title);
        EXPECT_EQ(e.strip->topBtn()->label()->text(), e.topTag) << where;
        EXPECT_EQ(e.strip->botBtn()->label()->text(), e.botTag) << where;
        EXPECT_EQ(e.strip->topBtn()->actRowIndex, e.topRow) << where;
        EXPECT_EQ(e.strip->botBtn()->actRowIndex, e.topRow + 1) << where;
        EXPECT_EQ(e.strip->botL()->text(), e.name) << where;
        EXPECT_EQ(e.strip->type, layoutType::BL);
        EXPECT_TRUE(e.strip->isHidenPro);
    }
}

TEST_F(MeterPanelsTest, TitlesNameThePanelOnItsOwnColour)
{
    // Neither panel is resized or shown, so the title and its colour must be there without either.
    QAVBRView mixer;
    QAVBLView playback;
    EXPECT_EQ(mixer.titleLb()->text(), QStringLiteral("混音录制"));
    EXPECT_EQ(mixer.titleLb()->backgroundColor(), QColor(247, 207, 135));
    EXPECT_EQ(playback.titleLb()->text(), QStringLiteral("软件播放"));
    EXPECT_EQ(playback.titleLb()->backgroundColor(), QColor(116, 223, 121));
}

}  // namespace
