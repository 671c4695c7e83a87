#include "platform/session/LoginItem.h"

#include "platform/session/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform::session {
namespace {

QString entryText(const QString& identifier, const QString& programPath) {
    QString name = QFileInfo(programPath).fileName();
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Comment=Starts the control panel at login\n"
                          "Exec=%2\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n"
                          "X-Plovik-Identifier=%3\n")
        .arg(name.isEmpty() ? identifier : name, quoteExecArgument(programPath), identifier);
}

bool isTrue(const QString& value) { return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

bool isFalse(const QString& value) { return value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0; }

// The user (a settings dialog) or the desktop turns a login item off by marking its entry
// hidden or not enabled; writing the entry again would turn it back on behind their back.
bool isSwitchedOff(const QString& entryPath) {
    const auto keys = readDesktopEntryGroup(entryPath);
    if (!keys) return false;
    return isTrue(keys->value(QStringLiteral("Hidden"))) ||
           isFalse(keys->value(QStringLiteral("X-GNOME-Autostart-enabled")));
}

}  // namespace

QString autostartDirectory() { return configHome() + QStringLiteral("/autostart"); }

QString loginItemPath(const QString& identifier) {
    return autostartDirectory() + QLatin1Char('/') + identifier + QStringLiteral(".desktop");
}

bool registerLoginItem(const QString& identifier, const QString& programPath, QString* error) {
    if (isSwitchedOff(loginItemPath(identifier))) return true;
    if (!QDir().mkpath(autostartDirectory())) {
        if (error) *error = QStringLiteral("Cannot create the folder %1").arg(autostartDirectory());
        return false;
    }
    const QByteArray entry = entryText(identifier, QFileInfo(programPath).absoluteFilePath()).toUtf8();
    // Unbuffered, so a short write (a full disk) shows in write()'s count: a buffered one
    // is lost in the flush and commit() still succeeds with a cut-off entry.
    QSaveFile file(loginItemPath(identifier));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(entry) != entry.size() || !file.commit()) {
        if (error) {
            *error = QStringLiteral("Cannot write the login item %1: %2")
                         .arg(loginItemPath(identifier), file.errorString());
        }
        return false;
    }
    return true;
}

bool unregisterLoginItem(const QString& identifier, QString* error) {
    QFile file(loginItemPath(identifier));
    if (!file.exists()) {
        if (error) *error = QStringLiteral("The login item %1 is not registered").arg(identifier);
        return false;
    }
    if (!file.remove()) {
        if (error) {
            *error = QStringLiteral("Cannot remove the login item %1: %2")
                         .arg(file.fileName(), file.errorString());
        }
        return false;
    }
    return true;
}

}  // namespace platform::session
