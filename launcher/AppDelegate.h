#pragma once
// The login launcher: starts the main program at login unless it already runs, and
// quits when the main program says so.
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class AppDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void applicationDidFinishLaunching();
    void terminate();
    void applicationWillTerminate() {}
    bool applicationSupportsSecureRestorableState() const { return true; }

    // The program and arguments that start the main program; none when it is not found.
    static std::optional<QStringList> mainProgramCommand(const QString& bundleId);

private:
    static std::optional<QStringList> commandInOwnBundle();
    static std::optional<QStringList> commandFromDesktopEntry(const QString& bundleId);
};
