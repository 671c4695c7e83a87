/*
 * Queues property changes and calls the matching listeners one change at a time on a dedicated
 * thread. One mutex guards registrations, queue and flags, but is released while listeners run.
 * stop() drops what is still queued and joins the thread.
 */
#include "platform/audio/PropertyListeners.h"

#include "platform/crash/ThreadSignalStack.h"

#include <algorithm>

namespace platform::audio {

PropertyListeners::PropertyListeners(AudioDevice* owner) : owner_(owner) {
    thread_ = platform::crash::startThread([this] { run(); });
}

PropertyListeners::~PropertyListeners() { stop(); }

void PropertyListeners::stop() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        pending_.clear();
    }
    wake_.notify_all();
    // The check lets the destructor call stop() again after an owner has. A listener must not call
    // it, since the thread cannot join itself.
    if (thread_.joinable()) thread_.join();
}

Status PropertyListeners::add(const PropertyAddress& address, AudioDevice::ListenerProc proc,
                              void* clientData) {
    if (!proc) return kErrorInvalidArgument;
    std::lock_guard lock(mutex_);
    registrations_.push_back({address, proc, clientData});
    return kNoError;
}

Status PropertyListeners::remove(const PropertyAddress& address, AudioDevice::ListenerProc proc,
                                 void* clientData) {
    std::lock_guard lock(mutex_);
    // Removes one match only, so a listener added twice needs two removals.
    auto it = std::find_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
        return r.address == address && r.proc == proc && r.clientData == clientData;
    });
    if (it == registrations_.end()) return kErrorInvalidArgument;
    registrations_.erase(it);
    return kNoError;
}

std::size_t PropertyListeners::count() const {
    std::lock_guard lock(mutex_);
    return registrations_.size();
}

void PropertyListeners::fire(const PropertyAddress& address) {
    {
        std::lock_guard lock(mutex_);
        if (quit_) return;
        pending_.push_back(address);
    }
    wake_.notify_one();
}

void PropertyListeners::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return quit_ || (pending_.empty() && !busy_); });
}

void PropertyListeners::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || !pending_.empty(); });
        if (quit_) break;
        const PropertyAddress changed = pending_.front();
        pending_.pop_front();
        // Listeners are called from this copy without the lock, so they may call add(), remove()
        // or fire() themselves. Registrations changed meanwhile count from the next queued address
        // on.
        std::vector<Registration> targets;
        for (const auto& r : registrations_) {
            if (r.address.selector == changed.selector) targets.push_back(r);
        }
        // The queue may already be empty while calls still run; busy_ keeps drain() waiting for
        // them.
        busy_ = true;
        lock.unlock();
        for (const auto& r : targets) r.proc(owner_, &r.address, 1, r.clientData);
        lock.lock();
        busy_ = false;
        if (pending_.empty()) idle_.notify_all();
    }
    // Releases a drain() still waiting when the thread quits.
    idle_.notify_all();
}

}  // namespace platform::audio
