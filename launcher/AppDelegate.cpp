#include "launcher/AppDelegate.h"

#include "platform/foundation/Log.h"
#include "platform/session/DesktopEntry.h"
#include "platform/session/SessionBus.h"

#include "BuildSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstring>

namespace {

namespace session = platform::session;

constexpr const char* kOwnPlaceInBundle = "/Contents/Library/LoginItems/PlovikLaunchHelper.app";
constexpr const char* kMainProgramName = "Plovik_Controller";

void startDetached(const QStringList& command) {
    // A working folder that does not exist would make the start fail.
    const QString home = QDir::homePath();
    QProcess::startDetached(command.first(), command.mid(1), QDir(home).exists() ? home : QString());
}

}  // namespace

std::optional<QStringList> AppDelegate::commandInOwnBundle() {
    const QString ownFolder = QCoreApplication::applicationDirPath();
    if (!ownFolder.endsWith(QLatin1String(kOwnPlaceInBundle))) return std::nullopt;
    const QString bundle = ownFolder.chopped(qsizetype(std::strlen(kOwnPlaceInBundle)));
    const QFileInfo program(bundle + QLatin1Char('/') + QLatin1String(kMainProgramName));
    if (!program.isFile() || !program.isExecutable()) return std::nullopt;
    return QStringList{program.absoluteFilePath()};
}

std::optional<QStringList> AppDelegate::commandFromDesktopEntry(const QString& bundleId) {
    const QString path = session::findApplicationEntry(bundleId);
    if (path.isEmpty()) return std::nullopt;
    const auto keys = session::readDesktopEntryGroup(path);
    if (!keys || keys->value(QStringLiteral("Hidden")) == QLatin1String("true")) return std::nullopt;
    return session::parseExecLine(keys->value(QStringLiteral("Exec")));
}

// The bundle the launcher lies in holds the very program that registered it, so it
// comes before the installed desktop entry.
std::optional<QStringList> AppDelegate::mainProgramCommand(const QString& bundleId) {
    if (auto command = commandInOwnBundle()) return command;
    return commandFromDesktopEntry(bundleId);
}

void AppDelegate::applicationDidFinishLaunching() {
    const QString bundleId = QString::fromUtf8(build::bundleId);
    if (session::isNameOwned(bundleId)) {
        terminate();
        return;
    }
    const bool observing = session::observeDistributedNotification(
        QString::fromLatin1(session::kTerminateLauncherNotice), bundleId, this,
        [this] { terminate(); });
    // Claimed after the observer is in place, so whoever sees the name can post to it.
    session::claimName(QString::fromUtf8(build::launcherId));

    const std::optional<QStringList> command = mainProgramCommand(bundleId);
    if (!command) {
        platform::log::printLine(QStringLiteral("bundleId not found(") + bundleId);
        return;
    }
    startDetached(*command);
    // Without a session bus no notice can ever arrive: nothing is left to wait for.
    if (!observing) terminate();
}

void AppDelegate::terminate() {
    applicationWillTerminate();
    QCoreApplication::quit();
}
