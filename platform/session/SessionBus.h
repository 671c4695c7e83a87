#pragma once
// The session bus stands in for the workspace's running applications and the
// distributed notification centre: every program claims its identifier as a
// well-known name, and a distributed notification is a signal whose member is the
// notification's name and whose one argument is its object.
#include <QObject>
#include <QString>

#include <functional>

namespace platform::session {

inline constexpr const char* kNotificationPath = "/QAV/DistributedNotifications";
inline constexpr const char* kNotificationInterface = "QAV.DistributedNotifications";
inline constexpr const char* kTerminateLauncherNotice = "TerminateAppHelperNotificationName";

bool sessionBusAvailable();

// Claims the identifier as a well-known name of this process; false when the bus is
// not there or another process holds the name.
bool claimName(const QString& identifier);

// Whether a running program holds the identifier's name.
bool isNameOwned(const QString& identifier);

// Emits the notification from this process.
bool postDistributedNotification(const QString& name, const QString& object);

// The observer runs on the main thread for each notification of that name whose object
// equals `object` and whose sender holds the name `object` on the bus, so no other
// program can speak for the one named. The observer lives as long as `context`.
bool observeDistributedNotification(const QString& name, const QString& object,
                                    QObject* context, std::function<void()> handler);

// The main program's side: claims its own identifier and tells a running launcher to
// quit ("TerminateAppHelperNotificationName" with the main program's identifier).
bool postLauncherTerminateNotice();

}  // namespace platform::session
