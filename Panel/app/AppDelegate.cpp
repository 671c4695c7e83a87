/*
 * Carries out the launch steps, fills the sample-rate menu and keeps its tick, the shared rate
 * text and the bound device's rate in step. A click runs from the menu item through clickOutline,
 * which asks for the new rate, to showRunningRate, which reads back what the device reports. Text
 * changes are announced by the "changeSampeRate" notification. Work of other layers goes through
 * ShellServices, where an empty function means the step is skipped.
 */
#include "Panel/app/AppDelegate.h"

#include "Panel/app/MainMenu.h"
#include "Panel/translations/Translations.h"
#include "core/audio/QAVSampleRateMemory.h"
#include "core/state/QAVShareHelper.h"
#include "platform/audio/AudioDevice.h"
#include "platform/foundation/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

AppDelegate::AppDelegate(const shell::ShellServices& services, QObject* parent)
    : QObject(parent), sanpleMenu(std::make_unique<QMenu>()), services_(services) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    // A plugged-in interface is attached and bound inside this call, before the menu
    // exists; the binding's delayed step enables the menu 2 s later.
    if (services_.startUsbMonitor) services_.startUsbMonitor();
    // The menu has to be filled before the next call, which disables only the actions that exist
    // at that moment.
    addSettingsMenu();
    shell::setMainMenuItemsEnabled(false);
    if (services_.postLauncherNotice) services_.postLauncherNotice();
}

void AppDelegate::addSettingsMenu() {
    sanpleMenu->setTitle(translations::localized("采样率"));
    for (const char* title : kSampleRateTitles) {
        QAction* item = sanpleMenu->addAction(QString::fromUtf8(title));
        connect(item, &QAction::triggered, this, [this, item] { clickOutline(item); });
    }
    QMenuBar* bar = shell::mainMenu();
    if (!bar) return;
    // Appended last, owned by the bar.
    QMenu* settings = bar->addMenu(translations::localized("设置"));
    // The bar does not take ownership of a menu added this way, so sanpleMenu still belongs to the
    // delegate.
    settings->addMenu(sanpleMenu.get());
}

void AppDelegate::clickOutline(QAction* sender) {
    auto& shared = QAVShareHelper::shared();
    const auto device = shared.hardwareDevice;
    if (!device || !sender) return;
    // The requested rate is published first; showRunningRate then posts a second time only if the
    // device reports another one.
    shared.sampleRate = sender->text();
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("changeSampeRate"));
    QAVSampleRateMemory::choose(*device, rateOfTitle(sender->text()));
    // A refused rate leaves the device where it was: the menu and the status bar say so.
    showRunningRate();
}

void AppDelegate::showRunningRate() {
    auto& shared = QAVShareHelper::shared();
    // With no device or no readable rate this is empty: every tick goes and the shared text stays
    // as it was.
    const auto rate = shared.hardwareDevice ? shared.hardwareDevice->nominalSampleRate() : std::nullopt;
    tickItemOfRate(rate);
    if (!rate) return;
    // The cast drops any fraction so that the text has the form of the titles: 48000.0 becomes
    // "48000Hz".
    const QString text = QString::number(static_cast<long long>(*rate)) + QStringLiteral("Hz");
    if (shared.sampleRate == text) return;
    shared.sampleRate = text;
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("changeSampeRate"));
}

void AppDelegate::tickItemOfRate(std::optional<double> rate) {
    for (QAction* item : sanpleMenu->actions()) {
        // Exact comparison works because the titles are whole numbers, which a double holds
        // exactly; a device at 192000 leaves all items unticked.
        shell::setItemTicked(item, rate && rateOfTitle(item->text()) == *rate);
    }
}

void AppDelegate::openDocument() {
    if (services_.importPreset) services_.importPreset();
}

void AppDelegate::saveDocument() {
    if (services_.exportPreset) services_.exportPreset();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<QMainWindow*>(widget);
            if (!window) continue;
            // Only the minimized flag is cleared, so a maximized window comes back maximized.
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            window->show();
            window->raise();
            window->activateWindow();
        }
    }
    return true;
}

double AppDelegate::rateOfTitle(const QString& title) {
    QString digits = title;
    return digits.remove(QStringLiteral("Hz")).toDouble();
}
