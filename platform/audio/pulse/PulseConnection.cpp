/*
 * Sets up and tears down a client connection that runs on its own loop thread. connect() blocks
 * until the context is ready or has failed, woken by onStateChanged(), which later also reports a
 * lost connection to the handler. MainloopLock guards access from other threads.
 */
#include "platform/audio/pulse/PulseConnection.h"

#include "platform/crash/ThreadSignalStack.h"

namespace platform::audio::pulse {

std::shared_ptr<PulseConnection> PulseConnection::connect(const char* clientName) {
    std::shared_ptr<PulseConnection> connection(new PulseConnection);
    connection->loop_ = pa_threaded_mainloop_new();
    if (!connection->loop_) return nullptr;
    connection->context_ = pa_context_new(pa_threaded_mainloop_get_api(connection->loop_), clientName);
    if (!connection->context_) return nullptr;
    pa_context_set_state_callback(connection->context_, &PulseConnection::onStateChanged, connection.get());
    if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
    if (pa_threaded_mainloop_start(connection->loop_) < 0) return nullptr;
    // The stream's reads run on the main loop's thread: it needs a stack for the crash
    // handlers too.
    pa_threaded_mainloop_once_unlocked(
        connection->loop_, [](pa_threaded_mainloop*, void*) { platform::crash::keepThreadSignalStack(); }, nullptr);
    // Declared after connection, so on a failed return it unlocks before ~PulseConnection() stops
    // the loop.
    MainloopLock lock(*connection);
    for (;;) {
        // The state is read before waiting, as the context may have become ready before the lock
        // was taken.
        const pa_context_state_t state = pa_context_get_state(connection->context_);
        if (state == PA_CONTEXT_READY) return connection;
        if (!PA_CONTEXT_IS_GOOD(state)) return nullptr;
        pa_threaded_mainloop_wait(connection->loop_);
    }
}

PulseConnection::~PulseConnection() {
    // Stopping joins the loop thread, so the rest needs no lock; hence the last owner must not let
    // go on that thread.
    if (loop_) pa_threaded_mainloop_stop(loop_);
    if (context_) {
        // Cleared first, since disconnecting changes the state and would call the lost handler.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (loop_) pa_threaded_mainloop_free(loop_);
}

void PulseConnection::onStateChanged(pa_context* context, void* data) {
    auto* self = static_cast<PulseConnection*>(data);
    const pa_context_state_t state = pa_context_get_state(context);
    if ((state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) && self->lost_) self->lost_();
    pa_threaded_mainloop_signal(self->loop_, 0);
}

MainloopLock::MainloopLock(const PulseConnection& connection)
    : loop_(connection.onLoopThread() ? nullptr : connection.loop()) {
    if (loop_) pa_threaded_mainloop_lock(loop_);
}

MainloopLock::~MainloopLock() {
    if (loop_) pa_threaded_mainloop_unlock(loop_);
}

}  // namespace platform::audio::pulse
