#include "platform/crash/ThreadSignalStack.h"

#include <csignal>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::crash {
namespace {

// Room for the report writer (backtrace() included), as on the main thread.
constexpr std::size_t kStackSize = 64 * 1024;

std::size_t pageSize() {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

}  // namespace

bool ThreadSignalStack::threadHasOne() {
    stack_t current{};
    return ::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE);
}

ThreadSignalStack::ThreadSignalStack() {
    if (threadHasOne()) return;
    // One guard page below the stack, so a handler that overruns it faults instead of
    // writing over whatever lies next to it.
    const std::size_t guard = pageSize();
    const std::size_t size = guard + kStackSize;
    void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping) + guard;
    stack.ss_size = kStackSize;
    if (::mprotect(mapping, guard, PROT_NONE) != 0 || ::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(mapping, size);
        return;
    }
    mapping_ = mapping;
    mappingSize_ = size;
}

ThreadSignalStack::~ThreadSignalStack() {
    if (!mapping_) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(mapping_, mappingSize_);
}

void keepThreadSignalStack() {
    thread_local const ThreadSignalStack stack;  // freed when the thread ends
}

}  // namespace platform::crash
