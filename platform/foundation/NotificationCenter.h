#pragma once
// A string-named notification centre: posts are delivered synchronously, on the
// posting thread, to every observer registered when the post began.
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

struct Notification {
    QString name;
    QVariant object;      // invalid when the post carries no object
    QVariantMap userInfo; // empty when the post carries none
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    static NotificationCenter& defaultCenter();

    // owner groups observers so that one object can remove all of its own at once.
    Token addObserver(const QString& name, Handler handler, const void* owner = nullptr);
    void removeObserver(Token token);
    void removeObserversOf(const void* owner);

    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});

    // Tests start from an empty centre.
    void removeAllObservers();

private:
    struct Entry {
        Token token;
        QString name;
        const void* owner;
        std::shared_ptr<Handler> handler;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    Token nextToken_ = 1;
};

}  // namespace platform
