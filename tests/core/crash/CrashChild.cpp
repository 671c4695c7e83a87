// Arms the crash reporter as the program's start-up does, then ends the way its
// argument says, so the test's next start finds the report it left.
#include "core/crash/BugReport.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

__attribute__((noinline, no_sanitize_address, no_sanitize_undefined)) void writeThroughNull() {
    volatile int* volatile target = nullptr;
    *target = 42;
}

// Each frame keeps a buffer alive across the call, so the recursion cannot become a loop.
volatile int g_depthLimit = -1;  // never reached

__attribute__((noinline)) int overflowStack(int depth) {
    if (depth == g_depthLimit) return 0;
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return overflowStack(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QAV"));
    QCoreApplication::setApplicationName(QStringLiteral("Plovik_Controller"));
    setupBugReport(QString());
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "null-write") == 0) writeThroughNull();
    if (std::strcmp(mode, "stack-overflow") == 0) return overflowStack(0);
    if (std::strcmp(mode, "abort") == 0) std::abort();
    if (std::strcmp(mode, "exception") == 0) throw std::runtime_error("mixer state lost");
    return 0;
}
