#pragma once
// The application delegate: the launch work of the main program, the sample-rate
// menu, the document actions (preset import and export) and the reopen event.
#include "Panel/app/ShellServices.h"

#include <QObject>

#include <memory>
#include <optional>

class QAction;
class QMenu;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kSampleRateTitles[] = {"44100Hz", "48000Hz", "88200Hz", "96000Hz"};

    explicit AppDelegate(const shell::ShellServices& services, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The sample-rate submenu; its items are added at launch.
    const std::unique_ptr<QMenu> sanpleMenu;

    void applicationDidFinishLaunching();
    void clickOutline(QAction* sender);
    void openDocument();
    void saveDocument();
    // Brings every window to the front when none is visible; always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void applicationWillTerminate() {}

    // Ticks the item of the bound device's running rate (none when no item names it)
    // and makes the shared rate text, and so the status bar, show that rate.
    void showRunningRate();

    // The rate in Hz a sample-rate title stands for ("48000Hz" -> 48000).
    static double rateOfTitle(const QString& title);

private:
    void addSettingsMenu();
    // Ticks the item of this rate and unticks every other.
    void tickItemOfRate(std::optional<double> rate);

    shell::ShellServices services_;
};
