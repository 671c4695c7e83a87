/*
 * Switches start at login on or off by registering or removing a login item for the launcher
 * inside the bundle. setLaunchAtLogin checks that the launcher exists, changes the registration
 * and then notifies a running launcher. Errors from the session calls are logged, not returned.
 */
#include "core/login/AppAutoStartUtils.h"

#include "platform/foundation/Log.h"
#include "platform/session/LoginItem.h"
#include "platform/session/SessionBus.h"

#include "BuildSettings.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString launcherIdentifier() { return QString::fromUtf8(build::launcherId); }

}  // namespace

QString AppAutoStartUtils::mainBundlePath() { return QCoreApplication::applicationDirPath(); }

QString AppAutoStartUtils::launcherPath(const QString& bundlePath) {
    return bundlePath + QLatin1Char('/') + QLatin1String(launcherRelativePath);
}

void AppAutoStartUtils::register_(const QString& bundlePath) {
    // launcherPath names the launcher's folder; the login item needs the executable inside it.
    const QString program =
        launcherPath(bundlePath) + QLatin1Char('/') + QLatin1String(launcherExecutableName);
    QString error;
    if (!platform::session::registerLoginItem(launcherIdentifier(), program, &error)) {
        platform::log::printLine(error);
    }
}

void AppAutoStartUtils::unregister() {
    QString error;
    if (platform::session::unregisterLoginItem(launcherIdentifier(), &error)) {
        platform::log::printLine("auto start unregister ok");
    } else {
        platform::log::printLine(error);
    }
}

void AppAutoStartUtils::setLaunchAtLogin(bool enable, const QString& bundlePath) {
    const QString path = launcherPath(bundlePath);
    if (!QFileInfo::exists(path)) {
        platform::log::printLine("launcherApp no exist");
        platform::log::printLine(QStringLiteral("(") + path + QStringLiteral(")"));
        return;
    }
    if (enable) {
        register_(bundlePath);
    } else {
        unregister();
    }
    // Reached after switching on as well as off, even when the change itself failed. The notice is
    // posted only while some process owns the launcher's identifier.
    if (platform::session::isNameOwned(launcherIdentifier())) {
        platform::session::postLauncherTerminateNotice();
    }
}
