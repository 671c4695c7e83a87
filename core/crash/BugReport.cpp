/*
 * Arms the crash reporter and, when an earlier run left a report, turns it into text, writes that
 * to a file and uploads it with a set of form fields. setupBugReport runs these steps in order and
 * returns at the first one that cannot go on. The pending report is purged only from the upload's
 * success handler, so a start that fails before that point leaves it for the next one.
 */
#include "core/crash/BugReport.h"

#include "core/crash/XQNetManager.h"
#include "core/state/QAVShareHelper.h"
#include "platform/crash/CrashReporter.h"
#include "platform/foundation/Log.h"

#include "BuildSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

namespace {

using platform::crash::CrashReporter;
namespace log = platform::log;

constexpr const char* kUploadPath = "/Api/UploadReport";

// The application object stands in for the bundle information: the version is its
// applicationVersion, the build a "CFBundleVersion" property, the display name the
// GUI application's applicationDisplayName.
QString applicationText(const char* property) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app) return {};
    const QVariant value = app->property(property);
    // An unset property gives an invalid QVariant, which ends as an empty string just like a
    // missing application object.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Pads with zeros to four digits, so 0x1a2 becomes 01A2; a larger value keeps all its digits.
QString hex4(std::uint32_t value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// Unbuffered, so a short write (a full disk, a size limit) shows in write()'s count: a
// buffered one is lost in the flush and commit() still succeeds with a cut-off file.
bool writeReportText(const QString& path, const QString& text, QString* error) {
    // QSaveFile does not create folders, so the parent is made first. If that fails, the open
    // below fails too and supplies the error text.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();  // the temporary file goes with `file`
        return false;
    }
    return true;
}

// Trailing slashes go first, because the upload path brings its own leading slash.
QString uploadUrl(QString server) {
    while (server.endsWith(QLatin1Char('/'))) server.chop(1);
    return server + QLatin1String(kUploadPath);
}

// Accepts the name localhost in any letter case, or a literal loopback IP address. Other names are
// not resolved and so do not count as loopback.
bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

}  // namespace

std::optional<QString> reportServerRefusal(const QString& reportServer) {
    const QUrl url(reportServer);
    // QUrl gives the scheme in lower case, so HTTPS in capitals passes as well. An address without
    // a scheme matches neither test and is refused.
    if (url.scheme() == QLatin1String("https") && !url.host().isEmpty()) return std::nullopt;
    if (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host())) return std::nullopt;
    return QStringLiteral("Crash reports are kept but not uploaded: the report server address %1 "
                          "is not https, and a crash log must not travel in clear")
        .arg(reportServer);
}

bool isDebuggerAttached() { return isDebuggerAttached(QStringLiteral("/proc/self/status")); }

bool isDebuggerAttached(const QString& statusPath) {
    QFile status(statusPath);
    if (!status.open(QIODevice::ReadOnly)) {
        // Saved at once, before the logging calls can change errno; a value of 0 is reported as
        // EIO.
        const int error = errno;
        log::systemLog(log::format("sysctl() failed: %s", std::strerror(error ? error : EIO)));
        return false;
    }
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        // The prefix is 10 characters long. A rest of "\t1234" trims to 1234 and gives true; 0, or
        // text that is not a number, gives false.
        if (line.startsWith("TracerPid:")) return line.mid(10).trimmed().toLongLong() != 0;
    }
    log::systemLog(log::format("sysctl() failed: %s", std::strerror(ENOENT)));
    return false;
}

QString bugReportFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/test.txt");
}

// The values must be QStrings: appendFormParts skips every other type without a message, so a
// number put here directly would not reach the server. The two USB ids therefore go through hex4.
QVariantMap bugReportFormFields() {
    const QAVShareHelper& shared = QAVShareHelper::shared();
    QVariantMap fields;
    fields[QStringLiteral("appVersion")] = QCoreApplication::applicationVersion();
    fields[QStringLiteral("appBuild")] = applicationText("CFBundleVersion");
    fields[QStringLiteral("appName")] = applicationText("applicationDisplayName");
    fields[QStringLiteral("appId")] = QString::fromUtf8(build::bundleId);
    fields[QStringLiteral("vendorId")] = hex4(build::usbVendorId);
    fields[QStringLiteral("productId")] = hex4(build::usbProductId);
    fields[QStringLiteral("deviceSn")] = shared.deviceSn;
    fields[QStringLiteral("deviceVersion")] = shared.deviceVersion;
    fields[QStringLiteral("deviceName")] = shared.deviceName;
    return fields;
}

// A file that cannot be deleted is only logged. The path is the same for every report, so a later
// one is written to the same place.
void finishReportUpload(const std::shared_ptr<CrashReporter>& reporter, const QUrl& fileUrl) {
    reporter->purgePendingReport();
    QFile file(fileUrl.toLocalFile());
    if (!file.exists()) {
        log::printLine("文件不存在");
        return;
    }
    if (file.remove()) {
        log::printLine("文件删除成功");
    } else {
        log::printLine(QStringLiteral("删除文件时发生错误: ") + file.errorString());
    }
}

void setupBugReport() { setupBugReport(QString::fromUtf8(build::reportServer)); }

void setupBugReport(const QString& reportServer) {
    std::shared_ptr<CrashReporter> reporter = CrashReporter::create({});
    if (!reporter) {
        log::printLine("Could not create an instance of the crash reporter");
        return;
    }
    // Under a tracer the reporter stays unarmed, but a report from an earlier run is still handled
    // below. A failed enable does not stop that either.
    if (!isDebuggerAttached()) {
        QString error;
        if (!reporter->enable(&error)) {
            log::printLine(QStringLiteral("Warning: Could not enable crash reporter: ") + error);
        }
    }
    // Both server checks come after arming, so this run is covered without a usable server, and a
    // pending report is then neither read nor purged.
    if (reportServer.isEmpty()) {
        log::printLine("Crash reports are kept but not uploaded: no report server is configured");
        return;
    }
    if (const std::optional<QString> refusal = reportServerRefusal(reportServer)) {
        log::printLine(*refusal);
        return;
    }
    if (!reporter->hasPendingReport()) return;

    QString error;
    // The decoder is skipped when no data was loaded, so a failed load and a failed decode end in
    // the same branch below.
    const std::optional<QByteArray> data = reporter->loadPendingReportData(&error);
    const std::optional<platform::crash::CrashReport> report =
        data ? platform::crash::CrashReport::decode(*data, &error) : std::nullopt;
    if (!report) {
        log::printLine(QStringLiteral("Crash reporter failed to load and parse the crash report: ") +
                       error);
        return;
    }
    const std::optional<QString> text = platform::crash::formatReport(*report, 0);
    if (!text) {
        log::printLine("Crash reporter cannot convert the crash report to text");
        return;
    }
    const QString path = bugReportFilePath();
    if (!writeReportText(path, *text, &error)) {
        log::printLine(QStringLiteral("写入文件失败：") + error);
        return;
    }
    const QUrl fileUrl = QUrl::fromLocalFile(path);
    // The success handler holds its own shared pointer, which keeps the reporter alive after this
    // function returns. A failed upload changes nothing: the pending report and the text file both
    // stay.
    XQNetManager::uploadFile(
        uploadUrl(reportServer), fileUrl, QStringLiteral("File"), bugReportFormFields(),
        [reporter, fileUrl](const QVariantMap&) { finishReportUpload(reporter, fileUrl); },
        [](const QString&) {});
}
