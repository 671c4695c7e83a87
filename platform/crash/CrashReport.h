#pragma once
// A decoded pending report and its crash-log text.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace platform::crash {

struct CrashReport {
    int signalNumber = 0;
    int signalCode = 0;
    std::uint64_t faultAddress = 0;
    QString processName;
    long long processId = 0;
    long long threadId = 0;
    QString programVersion;
    long long time = 0;  // seconds since 1970
    QString system;
    QString exception;   // empty unless an uncaught C++ exception ended the process
    QStringList frames;

    // Reads the on-disk form; nullopt with a reason when it is not a complete report.
    static std::optional<CrashReport> decode(const QByteArray& data, QString* error);
};

// Text formats a report can be written in; only the crash-log text exists.
enum class TextFormat { crashLog = 0 };

// Crash-log text for a report; nullopt for a format that does not exist.
std::optional<QString> formatReport(const CrashReport& report, int textFormat);

}  // namespace platform::crash
