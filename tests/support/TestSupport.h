#pragma once
// Small fixtures shared by the test areas: captured diagnostic output, a user-defaults
// store on a temporary file, a fresh shared state and a core application.
#include "platform/foundation/Log.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

// Captures everything printed while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::string standardOutput() const;
    std::string systemLog() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::string stdout_;
    std::string syslog_;
};

// Points the user-defaults store at an empty temporary file and resets the shared
// mixer state and the notification centre.
class CleanState {
public:
    CleanState();
    ~CleanState();
    QString dir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// A QCoreApplication for tests that need an event loop; created once per process.
void ensureCoreApplication();

// Runs the event loop for about ms milliseconds.
void spinEventLoop(int ms);

// Runs the event loop until condition holds (true) or ms milliseconds have passed (false).
bool waitUntil(const std::function<bool()>& condition, int ms);

}  // namespace testing_support
