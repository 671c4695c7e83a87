#pragma once
// The pending report on disk: a magic line, one "key=value" line per fact, then a line
// that starts the backtrace, whose lines follow as backtrace_symbols_fd wrote them.
namespace platform::crash::report_format {

inline constexpr const char* kMagicLine = "plovik-crash-report 1";
inline constexpr const char* kFramesLine = "backtrace:";

inline constexpr const char* kSignal = "signal";
inline constexpr const char* kCode = "code";
inline constexpr const char* kAddress = "address";
inline constexpr const char* kProcess = "process";
inline constexpr const char* kPid = "pid";
inline constexpr const char* kThread = "thread";
inline constexpr const char* kVersion = "version";
inline constexpr const char* kTime = "time";
inline constexpr const char* kSystem = "system";
inline constexpr const char* kException = "exception";

}  // namespace platform::crash::report_format
