#include "platform/crash/FatalHandlers.h"

#include "platform/crash/ReportFormat.h"
#include "platform/crash/ThreadSignalStack.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <typeinfo>
#include <unistd.h>

namespace platform::crash {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 128;
constexpr std::size_t kPathCapacity = 4096;
constexpr std::size_t kTextCapacity = 512;

// Everything the handlers read lives here, filled before the handlers are installed.
struct State {
    char reportPath[kPathCapacity];
    char temporaryPath[kPathCapacity];
    char version[kTextCapacity];
    char processName[kTextCapacity];
    char exceptionText[kTextCapacity];
    struct sigaction previous[32];
};

State g_state;
// The thread that writes the report; 0 until a thread starts dying.
std::atomic<long> g_reportingThread{0};
char g_alternateStack[64 * 1024];

bool copyInto(char* target, std::size_t capacity, const std::string& text) {
    if (text.size() + 1 > capacity) return false;
    std::memcpy(target, text.c_str(), text.size() + 1);
    return true;
}

// Signal-safe output: plain write(2) of fixed buffers and numbers formatted by hand.
class SafeWriter {
public:
    explicit SafeWriter(int fd) : fd_(fd) {}

    void text(const char* s) { raw(s, std::strlen(s)); }

    void decimal(long long value) {
        char buf[24];
        int i = sizeof buf;
        const bool negative = value < 0;
        unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                        : static_cast<unsigned long long>(value);
        do {
            buf[--i] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (negative) buf[--i] = '-';
        raw(buf + i, sizeof buf - i);
    }

    void hex(std::uintptr_t value) {
        char buf[2 + 2 * sizeof value];
        buf[0] = '0';
        buf[1] = 'x';
        for (std::size_t k = 0; k < 2 * sizeof value; ++k) {
            const unsigned nibble = (value >> (4 * (2 * sizeof value - 1 - k))) & 0xF;
            buf[2 + k] = "0123456789abcdef"[nibble];
        }
        raw(buf, sizeof buf);
    }

    // A field value must stay on one line: line breaks inside it become spaces.
    void oneLine(const char* s) {
        for (const char* p = s; *p; ++p) {
            const char c = (*p == '\n' || *p == '\r') ? ' ' : *p;
            raw(&c, 1);
        }
    }

    void field(const char* key, const char* value) {
        text(key);
        text("=");
        oneLine(value);
        text("\n");
    }

    void field(const char* key, long long value) {
        text(key);
        text("=");
        decimal(value);
        text("\n");
    }

    void hexField(const char* key, std::uintptr_t value) {
        text(key);
        text("=");
        hex(value);
        text("\n");
    }

private:
    void raw(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    int fd_;
};

void writeReport(int signalNumber, int signalCode, std::uintptr_t faultAddress,
                 const char* exceptionText) {
    const int savedErrno = errno;
    const int fd = ::open(g_state.temporaryPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        errno = savedErrno;
        return;
    }
    SafeWriter out(fd);
    out.text(report_format::kMagicLine);
    out.text("\n");
    out.field(report_format::kSignal, signalNumber);
    out.field(report_format::kCode, signalCode);
    out.hexField(report_format::kAddress, faultAddress);
    out.field(report_format::kProcess, g_state.processName);
    out.field(report_format::kPid, static_cast<long long>(::getpid()));
    out.field(report_format::kThread, static_cast<long long>(::syscall(SYS_gettid)));
    out.field(report_format::kVersion, g_state.version);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    out.field(report_format::kTime, static_cast<long long>(now.tv_sec));
    struct utsname system {};
    if (::uname(&system) == 0) {
        out.text(report_format::kSystem);
        out.text("=");
        out.oneLine(system.sysname);
        out.text(" ");
        out.oneLine(system.release);
        out.text(" ");
        out.oneLine(system.machine);
        out.text("\n");
    }
    if (exceptionText && *exceptionText) out.field(report_format::kException, exceptionText);
    out.text(report_format::kFramesLine);
    out.text("\n");
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
    ::rename(g_state.temporaryPath, g_state.reportPath);
    errno = savedErrno;
}

// Hands the signal on to whoever handled it before us (the default action when that was
// "ignore", since these signals must still end the process).
void passOn(int signalNumber) {
    struct sigaction action = g_state.previous[signalNumber];
    if (action.sa_handler == SIG_IGN) {
        std::memset(&action, 0, sizeof action);
        action.sa_handler = SIG_DFL;
    }
    ::sigaction(signalNumber, &action, nullptr);
    ::raise(signalNumber);
}

// Lets a thread that faults while another writes the report wait instead of ending the
// process with the report half written; the writer ends it once the report is whole.
// Bounded, in case the writer never finishes.
void waitForTheReportWriter() {
    for (int tenths = 0; tenths < 100; ++tenths) {
        timespec tenth{0, 100'000'000};
        ::nanosleep(&tenth, nullptr);
    }
}

// True for the first thread to die, which writes the one report. A fault of the writer
// itself while it writes gets false and passes straight on.
bool claimTheReport() {
    const long self = ::syscall(SYS_gettid);
    long writer = 0;
    if (g_reportingThread.compare_exchange_strong(writer, self)) return true;
    if (writer != self) waitForTheReportWriter();
    return false;
}

void onFatalSignal(int signalNumber, siginfo_t* info, void*) {
    if (claimTheReport()) {
        writeReport(signalNumber, info ? info->si_code : 0,
                    info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0,
                    g_state.exceptionText);
    }
    passOn(signalNumber);
}

// Not a signal context, so describing the exception may allocate; the report itself is
// still written by the same signal-safe code.
void describeCurrentException() {
    const char* prefix = "uncaught exception of type ";
    std::string text;
    std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) {
        text = "std::terminate called without an active exception";
    } else {
        int status = 0;
        char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        text = std::string(prefix) + (status == 0 && demangled ? demangled : type->name());
        std::free(demangled);
        try {
            throw;
        } catch (const std::exception& e) {
            text += ": ";
            text += e.what();
        } catch (...) {
        }
    }
    if (text.size() >= kTextCapacity) text.resize(kTextCapacity - 1);
    std::memcpy(g_state.exceptionText, text.c_str(), text.size() + 1);
}

[[noreturn]] void onTerminate() {
    if (claimTheReport()) {
        describeCurrentException();
        writeReport(SIGABRT, 0, 0, g_state.exceptionText);
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGABRT, &action, nullptr);
    std::abort();
}

// A stack overflow leaves no room to run the handler on the faulting stack. An
// alternate stack set up by someone else (a sanitizer runtime) is kept.
bool installAlternateStack(std::string* error) {
    if (ThreadSignalStack::threadHasOne()) return true;
    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    if (::sigaltstack(&stack, nullptr) != 0) {
        if (error) *error = std::string("cannot set the signal stack: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool installFatalHandlers(const HandlerSettings& settings, std::string* error) {
    State fresh{};
    if (!copyInto(fresh.reportPath, kPathCapacity, settings.reportPath) ||
        !copyInto(fresh.temporaryPath, kPathCapacity, settings.temporaryPath)) {
        if (error) *error = "the report path is too long";
        return false;
    }
    copyInto(fresh.version, kTextCapacity, settings.programVersion.substr(0, kTextCapacity - 1));
    copyInto(fresh.processName, kTextCapacity, settings.processName.substr(0, kTextCapacity - 1));

    // backtrace() loads the unwinder on its first call, which is not safe inside a handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    if (!installAlternateStack(error)) return false;

    const bool firstInstall = g_state.reportPath[0] == '\0';
    std::memcpy(g_state.reportPath, fresh.reportPath, kPathCapacity);
    std::memcpy(g_state.temporaryPath, fresh.temporaryPath, kPathCapacity);
    std::memcpy(g_state.version, fresh.version, kTextCapacity);
    std::memcpy(g_state.processName, fresh.processName, kTextCapacity);

    for (int signalNumber : kFatalSignals) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        struct sigaction previous {};
        if (::sigaction(signalNumber, &action, &previous) != 0) {
            if (error) *error = std::string("cannot install a signal handler: ") + std::strerror(errno);
            return false;
        }
        // Re-arming must not chain to our own handler.
        if (firstInstall) g_state.previous[signalNumber] = previous;
    }
    std::set_terminate(onTerminate);
    return true;
}

}  // namespace platform::crash
