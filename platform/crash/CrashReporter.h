#pragma once
// Our crash reporter: once enabled, a fatal signal or an uncaught C++ exception leaves
// one pending report in the application's data folder, which the next run can load,
// decode, format as crash-log text and purge.
#include "platform/crash/CrashReport.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace platform::crash {

struct CrashReporterConfig {
    // 1: crashes are caught by the fatal-signal handlers (the only kind there is).
    int handlerType = 1;
    bool symbolicate = false;  // frames are kept as the C library names them
    // Where reports are kept; empty means "CrashReports" in the application's data folder.
    QString directory;
};

class CrashReporter {
public:
    // None when the handler type is unknown or the report folder cannot be made.
    static std::unique_ptr<CrashReporter> create(const CrashReporterConfig& config);

    // Arms the handlers for this process.
    bool enable(QString* error);

    bool hasPendingReport() const;
    std::optional<QByteArray> loadPendingReportData(QString* error) const;
    bool purgePendingReport();

    QString pendingReportPath() const { return directory_ + QStringLiteral("/pending.report"); }

private:
    explicit CrashReporter(QString directory) : directory_(std::move(directory)) {}
    QString directory_;
};

}  // namespace platform::crash
