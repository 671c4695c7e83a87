#include "platform/audio/pipewire/PipeWireConnection.h"

#include <mutex>

namespace platform::audio::pipewire {

namespace {

void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

}  // namespace

std::shared_ptr<PipeWireConnection> PipeWireConnection::connect(const char* clientName) {
    initLibrary();
    std::shared_ptr<PipeWireConnection> connection(new PipeWireConnection);
    connection->loop_ = pw_thread_loop_new("plovik-pipewire", nullptr);
    if (!connection->loop_) return nullptr;
    connection->context_ = pw_context_new(pw_thread_loop_get_loop(connection->loop_), nullptr, 0);
    if (!connection->context_) return nullptr;
    // Connecting before the loop runs: a missing server fails here, synchronously.
    connection->core_ = pw_context_connect(
        connection->context_, pw_properties_new(PW_KEY_APP_NAME, clientName, nullptr), 0);
    if (!connection->core_) return nullptr;
    if (pw_thread_loop_start(connection->loop_) < 0) return nullptr;
    return connection;
}

PipeWireConnection::~PipeWireConnection() {
    if (loop_) pw_thread_loop_stop(loop_);
    if (core_) pw_core_disconnect(core_);
    if (context_) pw_context_destroy(context_);
    if (loop_) pw_thread_loop_destroy(loop_);
}

bool PipeWireConnection::onLoopThread() const { return loop_ && pw_thread_loop_in_thread(loop_); }

LoopLock::LoopLock(const PipeWireConnection& connection)
    : loop_(connection.onLoopThread() ? nullptr : connection.loop()) {
    if (loop_) pw_thread_loop_lock(loop_);
}

LoopLock::~LoopLock() {
    if (loop_) pw_thread_loop_unlock(loop_);
}

}  // namespace platform::audio::pipewire
