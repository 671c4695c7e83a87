#pragma once
// One client connection to the PipeWire server, served by a thread loop of its own.
// Every PipeWire object of the backend is made, used and destroyed on that loop's
// thread, or on another thread while it holds the loop's lock (LoopLock). Stream
// process callbacks run on the context's data thread, which the lock does not cover.
#include <pipewire/pipewire.h>

#include <memory>

namespace platform::audio::pipewire {

class PipeWireConnection {
public:
    // Null when no PipeWire server answers (no socket, refused, or no daemon).
    static std::shared_ptr<PipeWireConnection> connect(const char* clientName);
    ~PipeWireConnection();
    PipeWireConnection(const PipeWireConnection&) = delete;
    PipeWireConnection& operator=(const PipeWireConnection&) = delete;

    pw_thread_loop* loop() const { return loop_; }
    pw_core* core() const { return core_; }
    // True on the loop's own thread (where callbacks run with the lock held).
    bool onLoopThread() const;

private:
    PipeWireConnection() = default;

    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
};

// Holds the loop's lock for a scope; does nothing on the loop thread, which holds it.
class LoopLock {
public:
    explicit LoopLock(const PipeWireConnection& connection);
    ~LoopLock();
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pw_thread_loop* loop_;
};

}  // namespace platform::audio::pipewire
