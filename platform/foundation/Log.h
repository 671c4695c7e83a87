#pragma once
// Diagnostic output. Lines go to standard output exactly as given; `print` writes
// without a line end (failed requests run together on one line). The system log is
// syslog. Tests can capture both.
#include <QString>

#include <functional>
#include <string_view>

namespace platform::log {

void print(std::string_view text);      // no line end
void printLine(std::string_view text);  // text + "\n"
void printLine(const QString& text);
inline void printLine(const char* text) { printLine(std::string_view(text)); }
void systemLog(std::string_view text);

// printf-style helper for the lines that carry a status or numbers.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

enum class Channel { standardOutput, systemLog };
using Sink = std::function<void(Channel, std::string_view)>;
// Replaces where output goes (an empty sink restores stdout and syslog).
void setSink(Sink sink);

}  // namespace platform::log
