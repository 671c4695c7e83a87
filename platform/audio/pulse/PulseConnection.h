#pragma once
// One client connection to a PulseAudio server (or anything that speaks its protocol),
// served by a threaded main loop of its own. Every libpulse object of the backend is
// used on that loop's thread, or on another thread while it holds the loop's lock
// (MainloopLock); the record streams' read callbacks run on the loop's thread too.
#include <pulse/pulseaudio.h>

#include <functional>
#include <memory>

namespace platform::audio::pulse {

class PulseConnection {
public:
    // Null when no server answers. Never starts a server of its own.
    static std::shared_ptr<PulseConnection> connect(const char* clientName);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }
    bool onLoopThread() const { return loop_ && pa_threaded_mainloop_in_thread(loop_); }
    // Called on the loop thread when the connection fails after it was made. Set it with
    // the loop locked.
    void setLostHandler(std::function<void()> handler) { lost_ = std::move(handler); }

private:
    PulseConnection() = default;
    static void onStateChanged(pa_context* context, void* data);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::function<void()> lost_;
};

// Holds the loop's lock for a scope; does nothing on the loop thread, which holds it.
class MainloopLock {
public:
    explicit MainloopLock(const PulseConnection& connection);
    ~MainloopLock();
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

}  // namespace platform::audio::pulse
