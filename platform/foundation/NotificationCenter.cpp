/*
 * Keeps a mutex-guarded list of observers and calls those whose name matches a post, in the order
 * they registered. Registering returns a token for removing that one entry, while an owner pointer
 * removes a whole group. Handlers run on the posting thread after the lock is released.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Handler handler,
                                                          const void* owner) {
    std::lock_guard lock(mutex_);
    const Token token = nextToken_++;
    entries_.push_back({token, name, owner, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
}

// Entries added without an owner share the null pointer, so passing null removes all of those.
void NotificationCenter::removeObserversOf(const void* owner) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeAllObservers() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void NotificationCenter::post(const QString& name, const QVariant& object,
                              const QVariantMap& userInfo) {
    // Snapshot first: observers may add or remove observers while they run, and
    // the lock must not be held while foreign code runs.
    std::vector<std::shared_ptr<Handler>> snapshot;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if (e.name == name) snapshot.push_back(e.handler);
    }
    const Notification note{name, object, userInfo};
    for (const auto& handler : snapshot) (*handler)(note);
}

}  // namespace platform
