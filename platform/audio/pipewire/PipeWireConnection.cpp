#include "platform/audio/pipewire/PipeWireConnection.h"

#include "platform/crash/ThreadSignalStack.h"

#include <mutex>

namespace platform::audio::pipewire {

namespace {

int keepSignalStackOnLoopThread(spa_loop*, bool, std::uint32_t, const void*, std::size_t, void*) {
    platform::crash::keepThreadSignalStack();
    return 0;
}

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
    // The registry and the stream's state changes run on the loop's thread: it needs a
    // stack for the crash handlers too.
    // Queued, not waited for: a blocking invoke from outside a thread loop can deadlock it.
    pw_loop_invoke(pw_thread_loop_get_loop(connection->loop_), &keepSignalStackOnLoopThread, 0, nullptr, 0, false,
                   nullptr);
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
