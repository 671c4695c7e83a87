#pragma once
// Crash-report start-up: arms the crash reporter for this run and uploads a report left
// by an earlier run as crash-log text, with facts about the application and interface.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace platform::crash {
class CrashReporter;
}

class BugReport : public QObject {
    Q_OBJECT
public:
    BugReport() = delete;
};

// The whole start-up, against the configured report server. With no server configured
// the reporter is armed and nothing is uploaded.
void setupBugReport();
// The same against the given server base address (scheme and host).
void setupBugReport(const QString& reportServer);

// Why reports must not go to that server, or nothing when they may: a crash log goes
// out only over https, or in clear to this machine (a local test server).
std::optional<QString> reportServerRefusal(const QString& reportServer);

// Whether a tracer is attached to this process (TracerPid of the status file).
bool isDebuggerAttached();
bool isDebuggerAttached(const QString& statusPath);

// Purges the pending report and deletes the uploaded file.
void finishReportUpload(const std::shared_ptr<platform::crash::CrashReporter>& reporter,
                        const QUrl& fileUrl);

// The nine text fields of the upload form.
QVariantMap bugReportFormFields();

// "test.txt" in the application's own data folder, never among the user's documents.
QString bugReportFilePath();
