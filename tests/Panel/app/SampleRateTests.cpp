// The sample-rate menu on the simulated interface: the tick and the status bar name
// the rate the device runs at, and the user's choice comes back with the device.
#include "ShellFixture.h"

#include "Panel/UI/LikeWindowsPanel/QAVBottomView.h"
#include "Panel/UI/LikeWindowsPanel/QAVMainContainView.h"
#include "Panel/translations/Translations.h"
#include "Panel/utiles/XQLabel.h"
#include "core/audio/QAVSampleRateMemory.h"
#include "core/audio/QAVAudioHelper.h"
#include "core/preset/QAVExportFileHelper.h"
#include "platform/foundation/UserDefaults.h"

#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using testing_support::spinEventLoop;
using testing_support::waitUntil;

// Drives the menu with real clicks and compares three places that must agree: the device's rate,
// the ticked item and the status bar. The helpers need a launched program with the interface
// attached, which launchAttached() provides.
class SampleRateMenu : public ShellFixture {
protected:
    // Opens 设置 > 采样率 on the menu bar and clicks the item, as a user does.
    void chooseFromMenu(const QString& title) {
        // Items are found by place: settings is the last top-level menu and the rates its first
        // entry, so reordering the menus breaks this helper. A failed ASSERT leaves only the
        // helper, and the calling test goes on.
        QMenuBar* bar = shell::mainMenu();
        QAction* settings = bar->actions().last();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(settings).center());
        QMenu* settingsMenu = settings->menu();
        // The next click is aimed by the popup's own geometry, so the popup has to be on screen
        // first.
        ASSERT_TRUE(waitUntil([settingsMenu] { return settingsMenu->isVisible(); }, 2000));
        QAction* rates = settingsMenu->actions().first();
        QTest::mouseClick(settingsMenu, Qt::LeftButton, {}, settingsMenu->actionGeometry(rates).center());
        QMenu* rateMenu = delegate().sanpleMenu.get();
        ASSERT_TRUE(waitUntil([rateMenu] { return rateMenu->isVisible(); }, 2000));
        // The title must match an item's text exactly; rateItem() returns null otherwise.
        QAction* item = rateItem(title);
        QTest::mouseClick(rateMenu, Qt::LeftButton, {}, rateMenu->actionGeometry(item).center());
        // The popup closing marks the click as taken; the short spin then lets queued updates run
        // before the caller checks.
        ASSERT_TRUE(waitUntil([rateMenu] { return !rateMenu->isVisible(); }, 2000));
        spinEventLoop(20);
    }

    QString statusBarRate() {
        // The cast is unchecked and the pointer is used at once, so the main view must exist by
        // now.
        auto* panel = static_cast<QAVMainContainView*>(controller().qavMainContaiView);
        return panel->bottomVew->samplel->text();
    }
    // Uses the translation lookup for the caption, so the expected text follows the language in
    // use.
    static QString rateLabel(const char* rate) {
        return translations::localized("采样率") + QStringLiteral(":") + QString::fromLatin1(rate);
    }
    // Fetched anew on each call, because a replug brings a new device object; a pointer kept
    // across unplug() would show the old one's rate.
    std::shared_ptr<platform::sim::SimulatedAudioDevice> device() { return rig_.audioSystem()->device(); }

    // The device runs at the rate and both the menu's tick and the status bar name it.
    void expectRunsAt(double rate, const char* item, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(device()->nominalSampleRate(), rate);
        // Comparing whole lists also fails when a second item is ticked.
        EXPECT_EQ(tickedRateItems(), QStringList{item});
        EXPECT_EQ(statusBarRate(), rateLabel(item));
    }

    void launchAttached() {
        rig_.plug();
        launch();
        ASSERT_TRUE(waitForEnabledMenu());
    }
};

TEST_F(SampleRateMenu, TheChosenRateComesBackAtAReplugAndARestart) {
    launchAttached();
    chooseFromMenu(QStringLiteral("96000Hz"));
    ASSERT_EQ(device()->nominalSampleRate(), 96000.0);

    rig_.unplug();
    // Lets the removal be handled first. With the menu still enabled from before,
    // waitForEnabledMenu() would return at once and prove nothing about the replug.
    spinEventLoop(50);
    rig_.plug();
    ASSERT_TRUE(waitForEnabledMenu());
    expectRunsAt(96000.0, "96000Hz", "after a replug: a new device object starts at 48 kHz");

    // The interface power-cycled while the program was not running.
    quit();
    rig_.unplug();
    rig_.plug();
    spinEventLoop(20);
    // The device is back at 48000 before the launch, so the 96000 seen afterwards has to come from
    // the stored choice.
    ASSERT_EQ(device()->nominalSampleRate(), 48000.0);
    launch();
    ASSERT_TRUE(waitForEnabledMenu());
    expectRunsAt(96000.0, "96000Hz", "after a restart");
    EXPECT_EQ(controller().audio->inputUnits.front()->format.sampleRate, 96000.0)
        << "the meters start at that rate";
}

TEST_F(SampleRateMenu, RatesAreRememberedPerDevice) {
    launchAttached();
    chooseFromMenu(QStringLiteral("88200Hz"));
    const QVariantMap stored = platform::UserDefaults::standard().objectForKey(QAVSampleRateMemory::kKey).toMap();
    // The whole map is compared: one entry, the device's UID with the rate as a number, not as the
    // menu's text.
    EXPECT_EQ(stored, (QVariantMap{{*device()->uid(), 88200.0}}));

    // Another device's entry and a damaged one do not touch this device.
    platform::UserDefaults::standard().setValue(
        QAVSampleRateMemory::kKey, QVariantMap{{"USB:Other:1234:5678", 44100.0}, {*device()->uid(), "fast"}});
    rig_.unplug();
    spinEventLoop(50);
    rig_.plug();
    ASSERT_TRUE(waitForEnabledMenu());
    // The overwritten map holds no usable rate for this UID: one entry has another UID and "fast"
    // is not a number. The device therefore stays at its starting 48000, not the 88200 chosen
    // before.
    EXPECT_EQ(device()->nominalSampleRate(), 48000.0);
    EXPECT_EQ(tickedRateItems(), QStringList{"48000Hz"});
}

TEST_F(SampleRateMenu, ChoosingTheRunningRateTicksIt) {
    launchAttached();
    // The device moved on its own; the menu did not hear of it.
    device()->setNominalSampleRate(44100.0);
    // The device already runs at 44100 while the tick is still on 48000, so the tick must follow
    // the choice even though the rate does not change.
    chooseFromMenu(QStringLiteral("44100Hz"));
    EXPECT_EQ(tickedRateItems(), QStringList{"44100Hz"});
    EXPECT_EQ(statusBarRate(), rateLabel("44100Hz"));
}

TEST_F(SampleRateMenu, ARefusedRateLeavesTheTickAndTheStatusBarOnTheKeptRate) {
    launchAttached();
    device()->setRateRefused(88200.0, true);
    chooseFromMenu(QStringLiteral("88200Hz"));
    EXPECT_EQ(device()->nominalSampleRate(), 48000.0);
    EXPECT_EQ(tickedRateItems(), QStringList{"48000Hz"});
    EXPECT_EQ(QAVShareHelper::shared().sampleRate, "48000Hz");
    // The status bar may catch up after the tick, so it is waited for rather than read once.
    ASSERT_TRUE(waitUntil([this] { return statusBarRate() == rateLabel("48000Hz"); }, 1000)) << statusBarRate().toStdString();
    EXPECT_FALSE(platform::UserDefaults::standard().hasKey(QAVSampleRateMemory::kKey)) << "nothing was chosen";
}

TEST_F(SampleRateMenu, APresetThatChangesTheRateMovesTheTick) {
    launchAttached();
    QTemporaryDir dir;
    const QUrl file = QUrl::fromLocalFile(dir.filePath(QStringLiteral("fast.qav")));
    auto& shared = QAVShareHelper::shared();
    // The export takes its rate from the shared state, not the device. It is set to 88200Hz for
    // the file and then put back, so that the import has a real change to make.
    shared.sampleRate = QStringLiteral("88200Hz");
    QAVExportFileHelper::shared().exportPreset(QAVExportFileHelper::okResponse, file);
    shared.sampleRate = QStringLiteral("48000Hz");

    ASSERT_EQ(QAVExportFileHelper::shared().importPreset(QAVExportFileHelper::okResponse, file),
              PresetImportResult::accepted);
    spinEventLoop(50);
    expectRunsAt(88200.0, "88200Hz", "after the first preset");

    // A preset's rate the device refuses: the tick and the bar stay on the kept rate.
    device()->setRateRefused(44100.0, true);
    shared.sampleRate = QStringLiteral("44100Hz");
    QAVExportFileHelper::shared().exportPreset(QAVExportFileHelper::okResponse, file);
    // Accepted speaks for the preset file, not for the rate: the import succeeds although the
    // device refuses 44100 and stays at 88200.
    ASSERT_EQ(QAVExportFileHelper::shared().importPreset(QAVExportFileHelper::okResponse, file),
              PresetImportResult::accepted);
    spinEventLoop(50);
    expectRunsAt(88200.0, "88200Hz", "after the preset of a refused rate");
}
