// Plovik_Demo: the window on the simulated interface, plugged in from the start, with
// settings of its own so that the real program's stay untouched.
#include "Panel/app/CompositionRoot.h"
#include "Panel/app/ProgramMain.h"
#include "Panel/app/SimulatedRig.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QStandardPaths>

int main(int argc, char** argv) {
    return shell::runProgram(argc, argv, [] {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QDir().mkpath(dir);
        platform::UserDefaults::standard().useFile(dir + QStringLiteral("/demo-settings.ini"));
        auto* rig = new SimulatedRig();  // lives to the end of the process, as the hardware would
        rig->plug();
        shell::ShellServices services = rig->wire(shell::programServices());
        // A demo registers no login item.
        services.registerLoginItem = nullptr;
        return services;
    });
}
