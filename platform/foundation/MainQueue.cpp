#include "platform/foundation/MainQueue.h"

#include "platform/foundation/CheckedNumbers.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <limits>

namespace platform {

void runOnMainAfter(double seconds, std::function<void()> work, QObject* context) {
    QObject* target = context ? context : QCoreApplication::instance();
    // A delay past what a timer takes (or not a number) waits as long as a timer can.
    const int ms = seconds <= 0 ? 0
                                : static_cast<int>(roundedInRange(seconds * 1000.0, 0, std::numeric_limits<int>::max())
                                                       .value_or(std::numeric_limits<int>::max()));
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
