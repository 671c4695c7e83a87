/*
 * Runs the whole program on the simulated rig, with its outside effects replaced by counters and a
 * list of calls. The constructor wraps the program's services, passes them through rig_.wire() and
 * keeps the result in services_, which a test may still replace before launch(). The menu and view
 * queries read the running program, so they need launch() first.
 */
#include "ShellFixture.h"

#include "core/audio/QAVAudioHelper.h"
#include "core/usb/USBMonitor.h"
#include "Panel/UI/QAVUnconnectedView.h"
#include "Panel/UI/LikeWindowsPanel/QAVMainContainView.h"
#include "platform/foundation/NotificationCenter.h"

#include <QElapsedTimer>
#include <QMenuBar>

ShellFixture::ShellFixture() {
    shell::ShellServices services = shell::programServices();
    // The original is copied out before the member is replaced; a wrapper calling the member
    // itself would recurse without end.
    auto make = services.makeAudioHelper;
    services.makeAudioHelper = [this, make](const shell::DevicePtr& device) {
        ++audioHelpersMade_;
        return make(device);
    };
    auto set = services.setAudioDevice;
    services.setAudioDevice = [this, set](QAVAudioHelper* audio, const shell::DevicePtr& device, bool restore) {
        ++setDeviceCalls_;
        set(audio, device, restore);
    };
    services.registerLoginItem = [this] { calls_ << QStringLiteral("login item"); };
    services.setupBugReport = [this] {
        calls_ << QStringLiteral("bug report, serial '%1'").arg(QAVShareHelper::shared().deviceSn);
    };
    services.postLauncherNotice = [this] { calls_ << QStringLiteral("launcher notice"); };
    services.importPreset = [this] { ++imports_; };
    services.exportPreset = [this] { ++exports_; };
    services_ = rig_.wire(services);
    // Wrapped after wire(), so the recorded call runs the start function that the wired services
    // hold. The second entry shows whether the main view was already up when it returned.
    auto start = services_.startUsbMonitor;
    services_.startUsbMonitor = [this, start] {
        calls_ << QStringLiteral("usb monitor");
        start();
        calls_ << QString::fromLatin1(mainViewShown() ? "main view shown" : "main view not shown");
    };
}

ShellFixture::~ShellFixture() {
    program_.reset();
    // Deleted by hand after the program that used it; for a test that never launched, a null
    // pointer makes this a no-op.
    delete QAVShareHelper::shared().audio;
    resetUsbMonitorForTesting();
    testing_support::spinEventLoop(20);  // drops queued device notifications
}

void ShellFixture::quit() {
    program_.reset();
    delete QAVShareHelper::shared().audio;
    resetUsbMonitorForTesting();
    testing_support::spinEventLoop(20);
    // Observers and shared state outlive the program object, so they are cleared for the next
    // launch() to begin afresh. Stored user defaults are not cleared here, which lets a restart
    // find them.
    platform::NotificationCenter::defaultCenter().removeAllObservers();
    QAVShareHelper::shared().resetForTesting();
}

void ShellFixture::launch() {
    program_ = std::make_unique<ShellProgram>(services_);
    // Kept apart from construction because the start wrapper calls mainViewShown(), which reads
    // program_.
    program_->start();
}

QAction* ShellFixture::rateItem(const QString& title) const {
    for (QAction* item : program_->delegate().sanpleMenu->actions()) {
        if (item->text() == title) return item;
    }
    return nullptr;
}

QStringList ShellFixture::tickedRateItems() const {
    QStringList ticked;
    for (QAction* item : program_->delegate().sanpleMenu->actions()) {
        if (shell::isItemTicked(item)) ticked << item->text();
    }
    return ticked;
}

namespace {
// Lists a parent before its children, at any depth, so submenu titles count as actions too.
void collect(QAction* action, QList<QAction*>& out) {
    out << action;
    if (QMenu* menu = action->menu()) {
        for (QAction* child : menu->actions()) collect(child, out);
    }
}
QList<QAction*> everyMenuAction() {
    QList<QAction*> all;
    for (QAction* top : shell::mainMenu()->actions()) collect(top, all);
    return all;
}
}  // namespace

bool ShellFixture::allMenuActionsEnabled() const {
    for (QAction* action : everyMenuAction()) {
        if (!action->isEnabled()) return false;
    }
    return true;
}

bool ShellFixture::anyMenuActionEnabled() const {
    for (QAction* action : everyMenuAction()) {
        if (action->isEnabled()) return true;
    }
    return false;
}

bool ShellFixture::waitForEnabledMenu(int timeoutMs) const {
    QElapsedTimer timer;
    timer.start();
    // Returns true at once if everything is already enabled, so a caller waiting for a change must
    // first let the old state pass.
    while (!allMenuActionsEnabled()) {
        if (timer.elapsed() > timeoutMs) return false;
        testing_support::spinEventLoop(10);
    }
    return true;
}

bool ShellFixture::mainViewShown() {
    auto& vc = program_->controller();
    // isVisibleTo() asks whether a view would show along with the controller's, so this works even
    // while the window itself is hidden.
    return vc.qavMainContaiView && vc.qavMainContaiView->isVisibleTo(&vc) && !vc.uncontectView->isVisibleTo(&vc);
}

int ShellFixture::mainViewCount() {
    // findChildren() searches all levels, so a main view left over from an earlier attach is
    // counted.
    return static_cast<int>(program_->controller().findChildren<QAVMainContainView*>().size());
}
