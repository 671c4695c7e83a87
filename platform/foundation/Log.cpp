/*
 * Sends diagnostic text to standard output or syslog, or to an installed sink that replaces both.
 * Printing and system logging both end in deliver, whose mutex keeps messages from different
 * threads apart. The mutex and the sink are built on first use, so static initialisers elsewhere
 * can log too.
 */
#include "platform/foundation/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <syslog.h>

namespace platform::log {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Sink& currentSink() {
    static Sink sink;
    return sink;
}

void deliver(Channel channel, std::string_view text) {
    std::lock_guard lock(sinkMutex());
    // The sink runs with the lock held, so it must not log or call setSink itself.
    if (currentSink()) {
        currentSink()(channel, text);
        return;
    }
    if (channel == Channel::systemLog) {
        syslog(LOG_NOTICE, "%.*s", static_cast<int>(text.size()), text.data());
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void print(std::string_view text) { deliver(Channel::standardOutput, text); }

void printLine(std::string_view text) {
    std::string line(text);
    line.push_back('\n');
    deliver(Channel::standardOutput, line);
}

void printLine(const QString& text) { printLine(text.toStdString()); }

void systemLog(std::string_view text) { deliver(Channel::systemLog, text); }

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures, on a copy because it uses up the list: "%d ms" with 12 gives 5.
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    va_end(args);
    return out;
}

void setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}

}  // namespace platform::log
