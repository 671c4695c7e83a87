/*
 * Isolates tests from process-wide state and lets them drive the Qt event loop. LogCapture routes
 * the log sink into two buffers behind one mutex, while CleanState resets the notification centre
 * and shared helper both before and after a test. The waiting functions process events on the
 * calling thread in short slices, so ensureCoreApplication should have run first.
 */
#include "tests/support/TestSupport.h"

#include "core/state/QAVShareHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace testing_support {

LogCapture::LogCapture() {
    platform::log::setSink([this](platform::log::Channel channel, std::string_view text) {
        std::lock_guard lock(mutex_);
        (channel == platform::log::Channel::systemLog ? syslog_ : stdout_).append(text);
    });
}

// The installed sink captures this object, so it must be replaced before the buffers and mutex are
// destroyed.
LogCapture::~LogCapture() { platform::log::setSink({}); }

std::string LogCapture::standardOutput() const {
    std::lock_guard lock(mutex_);
    return stdout_;
}

std::string LogCapture::systemLog() const {
    std::lock_guard lock(mutex_);
    return syslog_;
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    stdout_.clear();
    syslog_.clear();
}

CleanState::CleanState() {
    platform::UserDefaults::standard().useFile(dir_.filePath(QStringLiteral("defaults.ini")));
    platform::NotificationCenter::defaultCenter().removeAllObservers();
    QAVShareHelper::shared().resetForTesting();
}

CleanState::~CleanState() {
    platform::NotificationCenter::defaultCenter().removeAllObservers();
    QAVShareHelper::shared().resetForTesting();
}

void ensureCoreApplication() {
    if (QCoreApplication::instance()) return;
    // Static because QCoreApplication keeps referring to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // kept to the end of the test process
}

void spinEventLoop(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

bool waitUntil(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // processing events, even when ms is 0.
    while (!condition()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace testing_support
