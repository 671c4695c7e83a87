/*
 * Exercises the notification center, the typed settings store, main-thread scheduling and log
 * output through their public calls. The notification tests each build a private
 * NotificationCenter and record in captured locals what the observers saw, so nothing carries over
 * between them. Two of the settings tests go through the shared standard() store and construct a
 * CleanState first, while the reopen test points its own UserDefaults at a temporary file. The
 * scheduling test needs a QCoreApplication and a turning event loop before delayed work can run.
 */
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <thread>

using platform::NotificationCenter;
using platform::UserDefaults;

TEST(NotificationCenter, DeliversToObserversOfTheNameWithObjectAndUserInfo) {
    NotificationCenter center;
    QVariant seenObject;
    QVariantMap seenInfo;
    int other = 0;
    center.addObserver("rawDeviceAdded", [&](const platform::Notification& n) {
        seenObject = n.object;
        seenInfo = n.userInfo;
    });
    center.addObserver("rawDeviceRemoved", [&](const platform::Notification&) { ++other; });
    center.post("rawDeviceAdded", 3, {{"uid", "USB-1"}});
    EXPECT_EQ(seenObject.toInt(), 3);
    EXPECT_EQ(seenInfo.value("uid").toString(), "USB-1");
    EXPECT_EQ(other, 0);
}

TEST(NotificationCenter, ObserversAreSnapshottedWhenThePostBegins) {
    NotificationCenter center;
    int lateCalls = 0, removedCalls = 0;
    NotificationCenter::Token second = 0;
    // During a post this observer changes the list being delivered: it adds a new observer and
    // removes the one registered after it. The token is captured by reference because it is known
    // only once the next addObserver returns.
    center.addObserver("n", [&](const platform::Notification&) {
        center.addObserver("n", [&](const platform::Notification&) { ++lateCalls; });
        center.removeObserver(second);
    });
    second = center.addObserver("n", [&](const platform::Notification&) { ++removedCalls; });
    center.post("n");
    EXPECT_EQ(lateCalls, 0);     // added during the post: not called by it
    EXPECT_EQ(removedCalls, 1);  // removed during the post: still called by it
    // The first observer adds yet another one here, which must wait for a third post, so lateCalls
    // ends at 1 and not 2.
    center.post("n");
    EXPECT_EQ(lateCalls, 1);
    EXPECT_EQ(removedCalls, 1);
}

TEST(NotificationCenter, RemovesByTokenAndByOwner) {
    NotificationCenter center;
    int calls = 0;
    int owner = 0;
    const auto token = center.addObserver("n", [&](const platform::Notification&) { ++calls; });
    // The address of a plain int serves as the owner: an identity to remove by, without keeping a
    // token.
    center.addObserver("n", [&](const platform::Notification&) { ++calls; }, &owner);
    center.removeObserver(token);
    center.post("n");
    EXPECT_EQ(calls, 1);
    center.removeObserversOf(&owner);
    center.post("n");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, DeliversOnThePostingThread) {
    NotificationCenter center;
    std::thread::id seen;
    center.addObserver("n", [&](const platform::Notification&) { seen = std::this_thread::get_id(); });
    std::thread poster([&] { center.post("n"); });
    // Taken before join(), because a joined std::thread no longer stands for a thread and get_id()
    // would return the default id.
    const auto posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(seen, posterId);
}

TEST(UserDefaults, AbsentKeysReadAsEmptyValues) {
    testing_support::CleanState clean;
    auto& d = UserDefaults::standard();
    EXPECT_EQ(d.integerForKey("nothing"), 0);
    EXPECT_FALSE(d.boolForKey("nothing"));
    EXPECT_EQ(d.doubleForKey("nothing"), 0.0);
    EXPECT_EQ(d.stringForKey("nothing"), QString());
    EXPECT_TRUE(d.arrayForKey("nothing").isEmpty());
    EXPECT_FALSE(d.objectForKey("nothing").isValid());
}

TEST(UserDefaults, ValuesKeepTheirTypesAcrossAReopen) {
    QTemporaryDir dir;
    const QString file = dir.filePath("d.ini");
    QVariantList map;
    map.append(QVariant(QVariantList{true, false, true}));
    map.append(QVariant(QVariantList{false}));
    {
        UserDefaults d;
        d.useFile(file);
        d.setValue("N5VorkelchannelMapArray", map);
        d.setValue("isPercent", true);
        d.setValue("volume111", 42.5);
        // The comma is deliberate: ini readers may split unquoted text at commas, and this must
        // come back as one string.
        d.setValue("channelName1", QString("Vocal, lead"));
        d.setValue("HIKey", 1);
        d.synchronize();
    }
    UserDefaults d;
    d.useFile(file);
    const QVariantList back = d.arrayForKey("N5VorkelchannelMapArray");
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].typeId(), QMetaType::QVariantList);
    EXPECT_EQ(back[0].toList()[0].typeId(), QMetaType::Bool);
    // QVariant equality compares numeric types by value, so true would equal 1; the typeId checks
    // are what pin the types.
    EXPECT_EQ(back, map);
    EXPECT_EQ(d.objectForKey("isPercent").typeId(), QMetaType::Bool);
    EXPECT_DOUBLE_EQ(d.doubleForKey("volume111"), 42.5);
    EXPECT_EQ(d.stringForKey("channelName1"), "Vocal, lead");
    EXPECT_EQ(d.integerForKey("HIKey"), 1);
    EXPECT_TRUE(d.allKeys().contains("channelName1"));
}

// A damaged settings file can hold anything under a key; the typed reads must neither
// take a text for a number nor turn an out-of-range number into an integer.
TEST(UserDefaults, NumberReadsOfDamagedValues) {
    testing_support::CleanState clean;
    auto& d = UserDefaults::standard();
    const struct {
        QVariant stored;
        // 9.3e18 lies just above the long long maximum of about 9.22e18, so it reads as 0. In
        // range, the fraction is dropped: 2.75 reads as 2.
        long long integer;
        // Stricter than integerForKey: the text "1" and the bool true both read as 1 there but as
        // nullopt here.
        std::optional<long long> storedInteger;
        std::optional<double> storedNumber;
    } cases[] = {
        {1, 1, 1, 1.0},
        {-3, -3, -3, -3.0},
        {2.75, 2, std::nullopt, 2.75},
        {1e300, 0, std::nullopt, 1e300},
        {-1e300, 0, std::nullopt, -1e300},
        {9.3e18, 0, std::nullopt, 9.3e18},
        {QString("1"), 1, std::nullopt, std::nullopt},
        {true, 1, std::nullopt, std::nullopt},
        {QVariantList{1}, 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString() + " of type " + c.stored.typeName());
        d.setValue("key", c.stored);
        EXPECT_EQ(d.integerForKey("key"), c.integer);
        EXPECT_EQ(d.storedIntegerForKey("key"), c.storedInteger);
        EXPECT_EQ(d.storedNumberForKey("key"), c.storedNumber);
    }
    d.setValue("key", 1e300);
    // 1e300 exceeds the largest float, about 3.4e38, so this read gives infinity where the integer
    // read gives 0.
    EXPECT_EQ(d.floatForKey("key"), std::numeric_limits<float>::infinity());
    d.removeObjectForKey("key");
    EXPECT_EQ(d.storedIntegerForKey("key"), std::nullopt);
    EXPECT_EQ(d.storedNumberForKey("key"), std::nullopt);
}

TEST(MainQueue, DelayedWorkRunsOnTheMainThreadAfterTheDelay) {
    testing_support::ensureCoreApplication();
    bool ran = false;
    std::thread::id where;
    std::thread([&] {
        platform::runOnMainAfter(0.05, [&] {
            ran = true;
            where = std::this_thread::get_id();
        });
    }).join();
    // Holds even if the 50 ms have already passed, since the main thread has not turned its event
    // loop yet.
    EXPECT_FALSE(ran);
    testing_support::spinEventLoop(200);
    EXPECT_TRUE(ran);
    EXPECT_EQ(where, std::this_thread::get_id());
}

TEST(Log, PrintWritesWithoutALineEnd) {
    testing_support::LogCapture capture;
    platform::log::print("do request error");
    platform::log::print("do request error");
    platform::log::printLine("x");
    platform::log::systemLog("Failed to get USB devices");
    EXPECT_EQ(capture.standardOutput(), "do request errordo request errorx\n");
    EXPECT_EQ(capture.systemLog(), "Failed to get USB devices");
}
