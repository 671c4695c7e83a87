// Plovik_Demo: the window on the simulated interface, plugged in from the start, with
// settings of its own so that the real program's stay untouched.
//
// "--stop-meter-timer" is for scripts/bench.sh only: it stops the main panel's meter
// copy once the panel exists, so the cost of the meters can be told from the rest.
#include "Panel/UI/LikeWindowsPanel/QAVMainContainView.h"
#include "Panel/app/CompositionRoot.h"
#include "Panel/app/ProgramMain.h"
#include "Panel/app/SimulatedRig.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <cstring>

namespace {

void stopMeterTimerWhenPanelExists() {
    QTimer::singleShot(200, [] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* panel = qobject_cast<QAVMainContainView*>(widget)) {
                panel->timer()->stop();
                return;
            }
        }
        stopMeterTimerWhenPanelExists();
    });
}

}  // namespace

int main(int argc, char** argv) {
    bool stopMeterTimer = false;
    for (int k = 1; k < argc; ++k) stopMeterTimer = stopMeterTimer || std::strcmp(argv[k], "--stop-meter-timer") == 0;
    return shell::runProgram(argc, argv, [stopMeterTimer] {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QDir().mkpath(dir);
        platform::UserDefaults::standard().useFile(dir + QStringLiteral("/demo-settings.ini"));
        auto* rig = new SimulatedRig();  // lives to the end of the process, as the hardware would
        rig->plug();
        shell::ShellServices services = rig->wire(shell::programServices());
        // A demo registers no login item.
        services.registerLoginItem = nullptr;
        if (stopMeterTimer) stopMeterTimerWhenPanelExists();
        return services;
    });
}
