#pragma once
// The login item: an XDG autostart entry in $XDG_CONFIG_HOME/autostart named
// "<identifier>.desktop", started by the desktop session at login.
#include <QString>

namespace platform::session {

QString autostartDirectory();
QString loginItemPath(const QString& identifier);

// Writes the entry atomically; its Exec line runs the program at programPath with no
// arguments. An entry switched off by the user or the desktop (Hidden=true or
// X-GNOME-Autostart-enabled=false) is left as it is. False with a description when it
// cannot be written.
bool registerLoginItem(const QString& identifier, const QString& programPath, QString* error);

// Removes the entry. False with a description when there is none or it cannot be removed.
bool unregisterLoginItem(const QString& identifier, QString* error);

}  // namespace platform::session
