#pragma once
// The part of the crash reporter that runs while the process dies: handlers for the
// fatal signals and for std::terminate that write one pending report. Everything they
// call after installation is async-signal-safe; all paths and texts they need are
// copied into fixed buffers when they are installed.
#include <string>

namespace platform::crash {

struct HandlerSettings {
    std::string reportPath;      // where the finished report goes
    std::string temporaryPath;   // written first, then renamed over reportPath
    std::string programVersion;
    std::string processName;
};

// Installs (or re-points) the handlers. Returns false with a reason when a path does not
// fit the fixed buffers or the system refuses a handler.
bool installFatalHandlers(const HandlerSettings& settings, std::string* error);

}  // namespace platform::crash
