/*
 * Reads desktop entry files, finds them in the XDG data directories, and converts command
 * arguments to and from the Exec syntax. Exec text carries two layers: string escapes outside,
 * argument quoting inside. quoteExecArgument applies quoting first and escapes second, and
 * parseExecLine undoes them in the opposite order, so a quoted argument parses back to itself.
 * readDesktopEntryGroup leaves values escaped, ready for parseExecLine.
 */
#include "platform/session/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace platform::session {
namespace {

// An unset, empty or relative value gives an empty string, which the callers take as the cue for
// their default.
QString absoluteEnvPath(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? value : QString();
}

// Undoes the escapes of a desktop-file string value: \s \n \t \r \\.
QString unescapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
            case 's': out += QLatin1Char(' '); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case '\\': out += QLatin1Char('\\'); break;
            // Unknown escapes keep their backslash, so a sequence such as \$ reaches the quoting
            // layer intact.
            default: out += QLatin1Char('\\'); out += next; break;
        }
    }
    return out;
}

bool isQuotedEscapable(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
           c == QLatin1Char('\\');
}

}  // namespace

// The result always has surrounding quotes, so spaces and empty arguments survive. For a$b the
// first loop gives "a\$b" and the second doubles the backslash, giving "a\\$b".
QString quoteExecArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (isQuotedEscapable(c)) quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // String-level escapes apply on top of the quoting rule.
    QString value;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\')) value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n')) value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t')) value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r')) value += QStringLiteral("\\r");
        else if (c == QLatin1Char('%')) value += QStringLiteral("%%");
        else value += c;
    }
    return value;
}

// Splits the line at unquoted blanks: app "a b" %U gives app and a b. Returns nothing for an
// unclosed quote or when no argument is left.
std::optional<QStringList> parseExecLine(const QString& exec) {
    const QString line = unescapeValue(exec);
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    bool dropArgument = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < line.size() && isQuotedEscapable(line.at(i + 1))) {
                current += line.at(++i);
            } else if (c == QLatin1Char('"')) {
                // Closing a quote does not end the argument, so "a"b gives ab.
                quoted = false;
            } else if (c == QLatin1Char('%') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('%')) {
                current += line.at(++i);
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument && !dropArgument) arguments.append(current);
            current.clear();
            inArgument = dropArgument = false;
            continue;
        }
        // Set before the character is examined, so that an empty pair of quotes still counts as an
        // argument.
        inArgument = true;
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('%') && i + 1 < line.size()) {
            const QChar code = line.at(++i);
            if (code == QLatin1Char('%')) current += code;
            else dropArgument = true;  // a field code stands for no argument here
        } else {
            current += c;
        }
    }
    if (quoted) return std::nullopt;
    if (inArgument && !dropArgument) arguments.append(current);
    if (arguments.isEmpty()) return std::nullopt;
    return arguments;
}

// Nothing means the file could not be opened; a readable file without the group gives an empty
// table.
std::optional<QHash<QString, QString>> readDesktopEntryGroup(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    QHash<QString, QString> keys;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header switches collecting off, so keys of action groups cannot
            // overwrite the main ones.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first equals sign separates key and value, so Exec=app --x=1 keeps --x=1 in the
        // value. Lines without a key are skipped, and a repeated key keeps its last value.
        if (inGroup && eq > 0) keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

QString configHome() {
    const QString env = absoluteEnvPath("XDG_CONFIG_HOME");
    return env.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : env;
}

QString dataHome() {
    const QString env = absoluteEnvPath("XDG_DATA_HOME");
    return env.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : env;
}

QStringList dataDirs() {
    QStringList dirs;
    for (const QString& dir : qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'))) {
        if (QDir::isAbsolutePath(dir)) dirs.append(dir);
    }
    // An unset variable splits into one empty string, which the loop rejects, so the defaults
    // apply then too.
    if (dirs.isEmpty()) dirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    return dirs;
}

QString findApplicationEntry(const QString& id) {
    // The user's own directory comes first, so an entry there hides a system-wide one with the
    // same id. The id is given without its .desktop ending; no match returns an empty string.
    const QStringList roots = QStringList{dataHome()} + dataDirs();
    for (const QString& root : roots) {
        const QString path = root + QStringLiteral("/applications/") + id + QStringLiteral(".desktop");
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

}  // namespace platform::session
