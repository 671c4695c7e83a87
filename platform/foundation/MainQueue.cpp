#include "platform/foundation/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace platform {

void runOnMainAfter(double seconds, std::function<void()> work, QObject* context) {
    QObject* target = context ? context : QCoreApplication::instance();
    const int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0 + 0.5);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, ms, work = std::move(work)]() mutable {
            QTimer::singleShot(ms, target, std::move(work));
        },
        Qt::AutoConnection);
}

void runOnMain(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace platform
