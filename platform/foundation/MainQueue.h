#pragma once
// Work on the main queue: the Qt event loop of the main thread is the main run loop.
#include <functional>

class QObject;

namespace platform {

// Runs work on the main thread after the delay (seconds). With a context object the
// work is dropped when the context is destroyed first.
void runOnMainAfter(double seconds, std::function<void()> work, QObject* context = nullptr);

// Runs work on the main thread on a later turn of the event loop; callable from any thread.
void runOnMain(std::function<void()> work);

}  // namespace platform
