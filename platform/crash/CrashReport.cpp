/*
 * Reads the text of a saved crash report and prints it as a crash log. decode() checks the first
 * line, gathers key=value lines into a hash until the frames line, takes the rest as stack frames,
 * and then converts the fields. formatReport() works on the decoded struct alone and turns signal
 * numbers and codes into names.
 */
#include "platform/crash/CrashReport.h"

#include "platform/crash/ReportFormat.h"

#include <QDateTime>
#include <QHash>

#include <csignal>

namespace platform::crash {
namespace {

namespace fmt = report_format;

// Returns false so that a caller can set the reason and return in one statement; error may be
// null.
bool fail(QString* error, const QString& reason) {
    if (error) *error = reason;
    return false;
}

bool readInteger(const QHash<QString, QString>& fields, const char* key, long long* out,
                 QString* error, bool required = true) {
    const auto it = fields.find(QString::fromLatin1(key));
    // A missing optional field counts as success and leaves *out at the caller's value; one that
    // is present but malformed still fails.
    if (it == fields.end()) {
        return required ? fail(error, QStringLiteral("the report has no %1").arg(QLatin1String(key)))
                        : true;
    }
    bool ok = false;
    *out = it->toLongLong(&ok);
    return ok || fail(error, QStringLiteral("the report's %1 is not a number").arg(QLatin1String(key)));
}

QString signalName(int number) {
    switch (number) {
        case SIGSEGV: return QStringLiteral("SIGSEGV");
        case SIGBUS: return QStringLiteral("SIGBUS");
        case SIGILL: return QStringLiteral("SIGILL");
        case SIGFPE: return QStringLiteral("SIGFPE");
        case SIGABRT: return QStringLiteral("SIGABRT");
        default: return QStringLiteral("signal %1").arg(number);
    }
}

// The si_code names of the faults; codes <= 0 mean the signal was sent, not raised by a fault.
QString codeName(int signalNumber, int code) {
    if (code <= 0) return QStringLiteral("sent by a process (code %1)").arg(code);
    // Each list starts at code 1, so SIGSEGV with code 2 reads entry 1, SEGV_ACCERR.
    static const QHash<int, QStringList> names{
        {SIGSEGV, {"SEGV_MAPERR", "SEGV_ACCERR", "SEGV_BNDERR", "SEGV_PKUERR"}},
        {SIGBUS, {"BUS_ADRALN", "BUS_ADRERR", "BUS_OBJERR"}},
        {SIGILL, {"ILL_ILLOPC", "ILL_ILLOPN", "ILL_ILLADR", "ILL_ILLTRP", "ILL_PRVOPC",
                  "ILL_PRVREG", "ILL_COPROC", "ILL_BADSTK"}},
        {SIGFPE, {"FPE_INTDIV", "FPE_INTOVF", "FPE_FLTDIV", "FPE_FLTOVF", "FPE_FLTUND",
                  "FPE_FLTRES", "FPE_FLTINV", "FPE_FLTSUB"}},
    };
    const QStringList list = names.value(signalNumber);
    // Codes are at least 1 here, so the index cannot be negative; a signal without a list, such as
    // SIGABRT, falls through to the plain number.
    if (code - 1 < list.size()) return list.at(code - 1);
    return QStringLiteral("code %1").arg(code);
}

}  // namespace

std::optional<CrashReport> CrashReport::decode(const QByteArray& data, QString* error) {
    const QList<QByteArray> lines = data.split('\n');
    if (lines.isEmpty() || lines.first() != fmt::kMagicLine) {
        fail(error, QStringLiteral("the data is not a crash report"));
        return std::nullopt;
    }
    QHash<QString, QString> fields;
    CrashReport report;
    bool inFrames = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i));
        if (inFrames) {
            // A final line break leaves an empty last piece, which is no frame.
            if (!line.isEmpty()) report.frames.append(line);
            continue;
        }
        if (line == QLatin1String(fmt::kFramesLine)) {
            inFrames = true;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Split at the first '=', so "exception=a=b" gives the value "a=b". Lines without a key
        // are skipped, and a repeated key keeps its last value.
        if (eq > 0) fields.insert(line.left(eq), line.mid(eq + 1));
    }
    // The backtrace line comes last, so a report cut short while it was written lacks it.
    if (!inFrames) {
        fail(error, QStringLiteral("the crash report is incomplete"));
        return std::nullopt;
    }
    long long signalNumber = 0, code = 0, pid = 0, thread = 0, time = 0;
    // Signal and time are required; code, process and thread stay 0 when absent. The chain stops
    // at the first failure, so error holds its reason.
    if (!readInteger(fields, fmt::kSignal, &signalNumber, error) ||
        !readInteger(fields, fmt::kCode, &code, error, false) ||
        !readInteger(fields, fmt::kPid, &pid, error, false) ||
        !readInteger(fields, fmt::kThread, &thread, error, false) ||
        !readInteger(fields, fmt::kTime, &time, error)) {
        return std::nullopt;
    }
    bool addressOk = true;
    // A report without an address decodes as 0. Base 16 accepts the 0x prefix, so "0x1f" gives 31.
    const QString address = fields.value(QString::fromLatin1(fmt::kAddress), QStringLiteral("0x0"));
    report.faultAddress = address.toULongLong(&addressOk, 16);
    if (!addressOk) {
        fail(error, QStringLiteral("the report's address is not a number"));
        return std::nullopt;
    }
    report.signalNumber = static_cast<int>(signalNumber);
    report.signalCode = static_cast<int>(code);
    report.processId = pid;
    report.threadId = thread;
    report.time = time;
    report.processName = fields.value(QString::fromLatin1(fmt::kProcess));
    report.programVersion = fields.value(QString::fromLatin1(fmt::kVersion));
    report.system = fields.value(QString::fromLatin1(fmt::kSystem));
    report.exception = fields.value(QString::fromLatin1(fmt::kException));
    return report;
}

std::optional<QString> formatReport(const CrashReport& report, int textFormat) {
    if (textFormat != static_cast<int>(TextFormat::crashLog)) return std::nullopt;
    // Times are shown in UTC whatever the local zone: 0 becomes "1970-01-01 00:00:00 UTC".
    const QString date = QDateTime::fromSecsSinceEpoch(report.time, Qt::UTC)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
    QString text;
    auto line = [&text](const QString& label, const QString& value) {
        // Pads label and colon to 18 columns so values line up: "Process:" has 8 characters and
        // gets 10 spaces.
        text += (label + QLatin1Char(':')).leftJustified(18) + value + QLatin1Char('\n');
    };
    line(QStringLiteral("Process"),
         QStringLiteral("%1 [%2]").arg(report.processName).arg(report.processId));
    line(QStringLiteral("Version"), report.programVersion);
    line(QStringLiteral("Date/Time"), date);
    line(QStringLiteral("OS Version"), report.system);
    text += QLatin1Char('\n');
    line(QStringLiteral("Exception Type"), signalName(report.signalNumber));
    QString codes = codeName(report.signalNumber, report.signalCode);
    if (report.signalCode > 0) {  // only a fault has an address
        // Zero-filled to 16 hex digits: 31 becomes 0x000000000000001f.
        codes += QStringLiteral(" at 0x%1").arg(report.faultAddress, 16, 16, QLatin1Char('0'));
    }
    line(QStringLiteral("Exception Codes"), codes);
    line(QStringLiteral("Crashed Thread"), QString::number(report.threadId));
    if (!report.exception.isEmpty()) {
        text += QStringLiteral("\nApplication Specific Information:\n") + report.exception +
                QLatin1Char('\n');
    }
    text += QStringLiteral("\nThread %1 Crashed:\n").arg(report.threadId);
    for (qsizetype i = 0; i < report.frames.size(); ++i) {
        // Frames are numbered from 0 in a four-column field, in the order they were saved.
        text += QString::number(i).leftJustified(4) + report.frames.at(i) + QLatin1Char('\n');
    }
    return text;
}

}  // namespace platform::crash
