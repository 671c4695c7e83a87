// Arms the crash reporter as the program's start-up does, then ends the way its
// argument says, so the test's next start finds the report it left.
#include "core/crash/BugReport.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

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

// Several threads fault at the same moment, as when one crash brings down its neighbours.
[[noreturn]] void crashManyThreads() {
    std::atomic<int> ready{0};
    constexpr int count = 8;
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&ready] {
            ready.fetch_add(1);
            while (ready.load() < count) {
            }
            writeThroughNull();
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::abort();  // not reached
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
    if (std::strcmp(mode, "threads") == 0) crashManyThreads();
    if (std::strcmp(mode, "exception") == 0) throw std::runtime_error("mixer state lost");
    return 0;
}
