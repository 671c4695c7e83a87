#pragma once
// Desktop Entry files (freedesktop.org): Exec-line quoting and parsing, the XDG
// folders they live in, and finding an application's entry by its identifier.
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::session {

// One Exec argument, quoted so that no character of it can change the command:
// double quotes around it, '"', '`', '$' and '\' escaped inside, then the string-level
// escapes of a desktop-file value ('\' doubled, line breaks as \n) and '%' as "%%".
QString quoteExecArgument(const QString& argument);

// Splits an Exec value into program and arguments, undoing the escapes above; field
// codes (%f, %U, ...) are dropped. Nullopt when the line is malformed.
std::optional<QStringList> parseExecLine(const QString& exec);

// The keys of the [Desktop Entry] group, with string-level escapes still in place.
std::optional<QHash<QString, QString>> readDesktopEntryGroup(const QString& path);

// $XDG_CONFIG_HOME or ~/.config; $XDG_DATA_HOME or ~/.local/share; $XDG_DATA_DIRS or
// /usr/local/share:/usr/share. Relative values are ignored, as the base-directory rules say.
QString configHome();
QString dataHome();
QStringList dataDirs();

// "<id>.desktop" in the applications folders, most important first; empty when none.
QString findApplicationEntry(const QString& id);

}  // namespace platform::session
