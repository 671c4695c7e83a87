/*
 * Runs the launcher's delegate inside a Qt event loop until it quits.
 */
#include "launcher/AppDelegate.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("PlovikLaunchHelper"));
    AppDelegate delegate;
    // Deferred into the loop because quit() has no effect before exec().
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}
