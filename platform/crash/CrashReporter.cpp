/*
 * Decides where the pending report lives and gives access to it. create() fixes the folder,
 * enable() hands its paths to the fatal handlers, and after a crash the next run uses the other
 * methods to find, load and delete the file.
 */
#include "platform/crash/CrashReporter.h"

#include "platform/crash/FatalHandlers.h"

#include "BuildSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform::crash {

std::unique_ptr<CrashReporter> CrashReporter::create(const CrashReporterConfig& config) {
    if (config.handlerType != 1) return nullptr;
    QString directory = config.directory;
    if (directory.isEmpty()) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (data.isEmpty()) return nullptr;
        directory = data + QStringLiteral("/CrashReports");
    }
    if (!QDir().mkpath(directory)) return nullptr;
    // Made absolute so that a later change of working directory does not move the report.
    return std::unique_ptr<CrashReporter>(new CrashReporter(QDir(directory).absolutePath()));
}

bool CrashReporter::enable(QString* error) {
    HandlerSettings settings;
    settings.reportPath = QFile::encodeName(pendingReportPath()).toStdString();
    // In the same folder as the report, so the handler can rename it into place once written.
    settings.temporaryPath = QFile::encodeName(pendingReportPath() + QStringLiteral(".part")).toStdString();
    settings.programVersion = build::programVersion;
    // The name is taken now, since the handlers use a stored copy; without an application object
    // it is empty.
    const QString name = QCoreApplication::instance()
                             ? QCoreApplication::applicationName()
                             : QString();
    settings.processName = name.toStdString();
    std::string reason;
    if (!installFatalHandlers(settings, &reason)) {
        if (error) *error = QString::fromStdString(reason);
        return false;
    }
    return true;
}

bool CrashReporter::hasPendingReport() const { return QFileInfo::exists(pendingReportPath()); }

std::optional<QByteArray> CrashReporter::loadPendingReportData(QString* error) const {
    QFile file(pendingReportPath());
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

bool CrashReporter::purgePendingReport() {
    const QString path = pendingReportPath();
    // Nothing to delete counts as success; false means that the file could not be removed.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

}  // namespace platform::crash
