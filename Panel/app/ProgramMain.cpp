/*
 * Takes a program from the application object to its exit status: claim the single instance,
 * install translations, make the services, start the shell and run the event loop.
 */
#include "Panel/app/ProgramMain.h"

#include "BuildSettings.h"
#include "Panel/app/AppDelegate.h"
#include "Panel/app/ShellProgram.h"
#include "Panel/app/SingleInstance.h"
#include "Panel/translations/Translations.h"

#include <QApplication>

namespace shell {

int runProgram(int argc, char** argv, const std::function<ShellServices()>& makeServices) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plovik_Controller"));
    QApplication::setApplicationVersion(QString::fromUtf8(build::programVersion));
    QApplication::setDesktopFileName(QString::fromUtf8(build::bundleId));

    // Checked before any service is made, so a second start returns 0 without opening a window or
    // touching the device.
    if (claimSingleInstance(QString::fromUtf8(build::bundleId)) == InstanceRole::handedOver) return 0;
    translations::install(app);

    const ShellServices services = makeServices();
    ShellProgram program(services);
    // The service needs the delegate, which exists once the program object is built.
    serveReopen(program.delegate());
    program.start();
    const int status = app.exec();
    program.delegate().applicationWillTerminate();
    // Nothing is torn down at quit, but the capture threads must not outlive main().
    if (services.stopMeterEngines) services.stopMeterEngines();
    return status;
}

}  // namespace shell
