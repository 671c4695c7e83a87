#pragma once
// A thread's own alternate signal stack. A thread starts without one, so when it
// overflows its stack the kernel has nowhere to run the crash handlers and the process
// dies without a report. Every thread the program starts runs its body through
// startThread, or holds a ThreadSignalStack for as long as it runs, or calls
// keepThreadSignalStack once it runs on it.
#include <cstddef>
#include <thread>
#include <utility>

namespace platform::crash {

class ThreadSignalStack {
public:
    // Sets up a stack for the calling thread; keeps one that is already there (one a
    // sanitizer runtime gave the thread). Without memory the thread runs without one.
    ThreadSignalStack();
    // Takes the stack away from the thread again and frees it.
    ~ThreadSignalStack();
    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

    // Whether the calling thread has an alternate signal stack now.
    static bool threadHasOne();

private:
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
};

// Gives the calling thread an alternate signal stack that lasts until the thread ends,
// for threads a library starts for us (a sound server's loop and data threads). Cheap
// after the first call on a thread.
void keepThreadSignalStack();

// std::thread running body on an alternate signal stack of its own.
template <typename Body>
std::thread startThread(Body&& body) {
    return std::thread([body = std::forward<Body>(body)]() mutable {
        const ThreadSignalStack signalStack;
        body();
    });
}

}  // namespace platform::crash
