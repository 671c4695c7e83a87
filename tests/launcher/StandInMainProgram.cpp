// Stands in for the main program when the launcher starts it: notes its arguments in
// the file named by STANDIN_MARKER, then does what the real program does at launch
// (claims its name and posts the launcher notice) and exits a moment later.
#include "platform/session/SessionBus.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTimer>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Saved whole, so the test never reads a half-written marker.
    QSaveFile marker(qEnvironmentVariable("STANDIN_MARKER"));
    if (marker.open(QIODevice::WriteOnly)) {
        marker.write(QCoreApplication::arguments().mid(1).join(QLatin1Char('|')).toUtf8());
        marker.commit();
    }
    platform::session::postLauncherTerminateNotice();
    QTimer::singleShot(1000, &app, &QCoreApplication::quit);
    return app.exec();
}
