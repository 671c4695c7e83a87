/*
 * Checks the text, layout and notice handling of the status bar widget against the shared device
 * state. Each test builds a bar after the fixture has filled that state, since the labels take
 * their first texts at construction. Later changes to the state reach the labels through notices
 * posted by name. Most notices act before the post returns, while the sample rate notice acts on a
 * later turn of the event loop, so those tests must spin the loop.
 */
#include "Panel/UI/LikeWindowsPanel/QAVBottomView.h"
#include "Panel/utiles/XQLabel.h"
#include "core/state/QAVShareHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& shared = QAVShareHelper::shared();
        shared.deviceName = QStringLiteral("Plovik Mixer");
        shared.deviceSn = QStringLiteral("0A1B2C3D");
        shared.deviceVersion = QStringLiteral("6.72");
        shared.sampleRate = QStringLiteral("48000Hz");
    }
    static void post(const char* name) { platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name)); }
    // Gives the texts in the left-to-right order of the labels, so one list comparison also shows
    // which labels a notice left untouched.
    static QStringList texts(const QAVBottomView& bar)
    {
        return {bar.namel->text(), bar.snl->text(), bar.softVersionl->text(), bar.statuel->text(), bar.samplel->text()};
    }

    testing_support::CleanState clean_;
};

TEST_F(StatusBarTest, EmptyStateShowsOnlyThePrefixes)
{
    // Drops the values SetUp stored; this has to come before the bar is built.
    QAVShareHelper::shared().resetForTesting();
    QAVBottomView bar;
    EXPECT_EQ(texts(bar), QStringList({"", "序列号：", "固件:v", "OTG VARO:", "采样率:"}));
}

TEST_F(StatusBarTest, LabelsSitLeftToRightInEqualShares)
{
    QAVBottomView bar;
    bar.setGeometry(0, 0, 945, 42);
    bar.show();
    EXPECT_EQ(texts(bar), QStringList({"Plovik Mixer", "序列号：0A1B2C3D", "固件:v6.72", "OTG VARO:", "采样率:48000Hz"}));
    const QList<XQLabel*> order{bar.namel, bar.snl, bar.softVersionl, bar.statuel, bar.samplel};
    for (int i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i]->geometry().height(), 42) << i;
        // 945 / 5 = 189, with one pixel allowed for rounding.
        EXPECT_NEAR(order[i]->geometry().width(), 189, 1) << i;
        if (i > 0) {
            EXPECT_GT(order[i]->x(), order[i - 1]->x()) << i;
        }
    }
}

TEST_F(StatusBarTest, WithoutOtgVaroFourLabelsShareTheWidth)
{
    QAVShareHelper::shared().isHasOTGVaro = false;
    QAVBottomView bar;
    bar.setGeometry(0, 0, 945, 42);
    bar.show();
    EXPECT_TRUE(bar.statuel->isHidden());
    // With the OTG label hidden, 945 / 4 = 236.25, so whole-pixel widths of 236 or 237 pass.
    for (XQLabel* label : {bar.namel, bar.snl, bar.softVersionl, bar.samplel}) EXPECT_NEAR(label->width(), 236, 1);

    QAVShareHelper::shared().isHasOTGVaro = true;
    post("initFinish");
    EXPECT_FALSE(bar.statuel->isHidden());
}

TEST_F(StatusBarTest, DeviceNoticesRefreshOrClearEveryLabel)
{
    QAVBottomView bar;
    post("rawDeviceRemoved");
    // A removal blanks the prefixes too, unlike a bar built on empty state, which keeps them.
    EXPECT_EQ(texts(bar), QStringList({"", "", "", "", ""}));

    QAVShareHelper::shared().deviceName = QStringLiteral("Other");
    QAVShareHelper::shared().isHasOTGVaro = false;
    post("rawDeviceAdded");
    // The OTG label gets its prefix back even though it is hidden.
    EXPECT_EQ(texts(bar), QStringList({"Other", "序列号：0A1B2C3D", "固件:v6.72", "OTG VARO:", "采样率:48000Hz"}));
    EXPECT_TRUE(bar.statuel->isHidden());
    post("rawDeviceRemoved");
    EXPECT_TRUE(bar.statuel->isHidden()) << "a detach leaves the OTG label's visibility alone";
}

TEST_F(StatusBarTest, RateNoticeUpdatesOnlyTheRateAndOnlyOnALaterTurn)
{
    QAVBottomView bar;
    // A marker text: a full refresh would put the bare prefix back, so its survival shows that
    // only the rate label was written. The changed device name serves the same purpose.
    bar.statuel->setText(QStringLiteral("OTG VARO:已连接"));
    auto& shared = QAVShareHelper::shared();
    shared.sampleRate = QStringLiteral("44100Hz");
    shared.deviceName = QStringLiteral("Renamed");
    post("changeSampeRate");
    EXPECT_EQ(bar.samplel->text(), QStringLiteral("采样率:48000Hz")) << "deferred, not at the post";
    shared.sampleRate = QStringLiteral("96000Hz");  // the value when the refresh runs counts
    testing_support::spinEventLoop(20);
    EXPECT_EQ(texts(bar),
              QStringList({"Plovik Mixer", "序列号：0A1B2C3D", "固件:v6.72", "OTG VARO:已连接", "采样率:96000Hz"}));

    // No loop spin here: the name must change during the post itself.
    post("deviceNameGet");
    EXPECT_EQ(bar.namel->text(), QStringLiteral("Renamed"));
    EXPECT_EQ(bar.statuel->text(), QStringLiteral("OTG VARO:已连接"));
}

TEST_F(StatusBarTest, ADeferredRefreshAfterTheBarIsGoneIsDropped)
{
    // On the heap so that it can be destroyed while the refresh is still pending.
    auto* bar = new QAVBottomView;
    post("changeSampeRate");
    delete bar;
    post("initFinish");  // no observer left
    testing_support::spinEventLoop(20);
    // Passing means only that the post and the loop turns ran without a crash.
    SUCCEED();
}

}  // namespace
