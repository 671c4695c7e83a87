/*
 * Checks a helper object shared across the process, the per-row counts that post notifications
 * when they change, and the placing of child views in a row. Tests that touch the helper build a
 * CleanState first, since they expect the initial values. The count tests then create a Posts
 * recorder before calling changeIndexQuote, because it can't see earlier posts. The layout test
 * uses only its own object tree.
 */
#include "core/state/QAVShareHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TestSupport.h"

#include <QObject>
#include <QPoint>
#include <gtest/gtest.h>

namespace {

// A stand-in for a view: a QObject with a writable "pos", as QWidget has.
class FakeView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QPoint pos READ pos WRITE setPos)
public:
    using QObject::QObject;
    QPoint pos() const { return pos_; }
    void setPos(QPoint p) { pos_ = p; }

private:
    // Starts away from any expected position, so even the first view's (0, 1) proves that a write
    // took place.
    QPoint pos_{99, 99};
};

// Records name and row of both notifications in posting order. The callbacks capture this, so a
// copy would not receive later posts.
struct Posts {
    std::vector<std::pair<QString, long long>> seen;
    Posts() {
        for (const char* name : {"indexQuoteAdditionName", "indexQuoteSubtractionName"})
            platform::NotificationCenter::defaultCenter().addObserver(
                name, [this](const platform::Notification& n) {
                    seen.emplace_back(n.name, n.object.toLongLong());
                });
    }
};

}  // namespace

TEST(QAVShareHelper, StartsWithTheInitialValues) {
    testing_support::CleanState clean;
    auto& s = QAVShareHelper::shared();
    EXPECT_EQ(&s, &QAVShareHelper::shared());
    EXPECT_TRUE(s.deviceName.isEmpty());
    EXPECT_TRUE(s.deviceSn.isEmpty());
    EXPECT_TRUE(s.deviceVersion.isEmpty());
    EXPECT_TRUE(s.sampleRate.isEmpty());
    EXPECT_TRUE(s.isHasOTGVaro);
    EXPECT_TRUE(s.isShowMic2);
    EXPECT_FALSE(s.isInitMonDevice);
    EXPECT_FALSE(s.isInit);
    EXPECT_FALSE(s.timestamp().has_value());
    EXPECT_EQ(s.indexQuoteArray, QList<long long>(14, 0));
    EXPECT_TRUE(s.channelMapArray().isEmpty());
}

TEST(QAVShareHelper, ChannelMapArrayReadsAndWritesTheStoredMap) {
    testing_support::CleanState clean;
    // The explicit QVariant keeps the inner pair as one nested element of the outer list.
    QVariantList map{QVariant(QVariantList{true, false})};
    QAVShareHelper::shared().setChannelMapArray(map);
    EXPECT_EQ(QAVShareHelper::shared().channelMapArray(), map);
}

TEST(ChangeIndexQuote, PostsOnEveryIncreaseAndWhenACountFallsToZero) {
    testing_support::CleanState clean;
    Posts posts;
    // The count for row 3 goes 1, 2, 1, 0, so the third call posts nothing.
    changeIndexQuote(3, true);
    changeIndexQuote(3, true);
    changeIndexQuote(3, false);
    changeIndexQuote(3, false);
    const std::vector<std::pair<QString, long long>> expected{
        {"indexQuoteAdditionName", 3}, {"indexQuoteAdditionName", 3}, {"indexQuoteSubtractionName", 3}};
    EXPECT_EQ(posts.seen, expected);
}

TEST(ChangeIndexQuote, ACountIsNotHeldAtZero) {
    testing_support::CleanState clean;
    Posts posts;
    changeIndexQuote(5, false);
    EXPECT_EQ(QAVShareHelper::shared().indexQuoteArray[4], -1);
    EXPECT_TRUE(posts.seen.empty());
    // Rising from -1 to 0 still posts an addition: the zero check applies to decreases only.
    changeIndexQuote(5, true);
    EXPECT_EQ(QAVShareHelper::shared().indexQuoteArray[4], 0);
    ASSERT_EQ(posts.seen.size(), 1u);
    EXPECT_EQ(posts.seen[0].first, "indexQuoteAdditionName");
}

TEST(ChangeIndexQuote, IgnoresRowsOutsideTheList) {
    testing_support::CleanState clean;
    Posts posts;
    changeIndexQuote(0, true);
    changeIndexQuote(15, false);
    EXPECT_TRUE(posts.seen.empty());
    // Needed besides the empty record, because a decrease to -1 would post nothing either.
    EXPECT_EQ(QAVShareHelper::shared().indexQuoteArray, QList<long long>(14, 0));
}

TEST(LayoutSubviewsInRow, PlacesChipsAtEighteenPointSteps) {
    QObject cell;
    auto* a = new FakeView(&cell);
    new QObject(&cell);  // not a view: skipped
    auto* b = new FakeView(&cell);
    auto* c = new FakeView(&cell);
    layoutSubviewsInRow(&cell);
    EXPECT_EQ(a->pos(), QPoint(0, 1));
    // The plain QObject takes up no slot, otherwise b would land at 36.
    EXPECT_EQ(b->pos(), QPoint(18, 1));
    EXPECT_EQ(c->pos(), QPoint(36, 1));
}

#include "SharedStateTests.moc"
