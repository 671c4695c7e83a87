#pragma once
// One running main program per session: the first start holds the program's name on
// the session bus and answers "reopen" by bringing its window to the front; a second
// start asks it to and exits.
#include <QObject>
#include <QString>

class AppDelegate;

namespace shell {

inline constexpr const char* kReopenObjectPath = "/QAV/Application";
inline constexpr const char* kReopenInterface = "QAV.Application";

enum class InstanceRole {
    first,        // this process holds the name (or there is no session bus): run
    handedOver,   // a running program was asked to come to the front: exit
};

// Claims the name; when another process holds it, asks that one to reopen.
InstanceRole claimSingleInstance(const QString& identifier);

// Answers "reopen" calls through the delegate's reopen handler.
void serveReopen(AppDelegate& delegate);

}  // namespace shell
