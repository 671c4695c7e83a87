// The login item as an XDG autostart entry, and the notice that makes a running
// launcher quit. Runs on its own session bus (dbus-run-session).
#include "core/login/AppAutoStartUtils.h"
#include "platform/session/DesktopEntry.h"
#include "platform/session/LoginItem.h"
#include "platform/session/SessionBus.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

#include "BuildSettings.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testing_support::LogCapture;
namespace session = platform::session;

std::string text(const QString& s) { return s.toStdString(); }

// desktop-file-validate's verdict: empty when the file is valid.
std::string validate(const QString& path) {
    QProcess validator;
    // Merges both output channels, so the verdict holds the validator's messages whichever one it
    // writes to.
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    validator.waitForFinished(30000);
    if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0) {
        return "invalid: " + validator.readAll().toStdString();
    }
    return {};
}

// An unreadable entry and a missing key both give an empty string. parseExecLine() turns that into
// no command, so callers notice either case through their check on the command.
QString execValue(const QString& entryPath) {
    const auto keys = session::readDesktopEntryGroup(entryPath);
    return keys ? keys->value(QStringLiteral("Exec")) : QString();
}

// A second client on the bus that records every distributed notification it sees and
// can hold the launcher's name, as a running launcher does.
class BusListener : public QObject {
    Q_OBJECT
public:
    // A named connection is separate from the shared session connection. The listener therefore
    // has a bus name of its own and can own the launcher's name while the code under test acts as
    // the main program.
    BusListener() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "listener")) {
        // Empty service and signal names match any sender and any member, so unexpected notices
        // are recorded too.
        bus_.connect(QString(), session::kNotificationPath, session::kNotificationInterface, QString(),
                     this, SLOT(onSignal(QDBusMessage)));
    }
    ~BusListener() override {
        // Given up explicitly because Qt keeps the connection open while bus_ still refers to it.
        // A name that stayed taken would make a later test see a running launcher.
        bus_.interface()->unregisterService(QString::fromUtf8(build::launcherId));
        QDBusConnection::disconnectFromBus("listener");
    }
    void holdLauncherName() {
        bus_.interface()->registerService(QString::fromUtf8(build::launcherId));
    }
    // Everything posted before this call, then the sentinel itself.
    QStringList noticesUntilSentinel() {
        // The bus delivers the messages of one connection in order, so once the sentinel arrives,
        // the notices posted before it have arrived too. This lets a test show that nothing was
        // posted without waiting for a fixed time.
        session::postDistributedNotification(QStringLiteral("Sentinel"), QStringLiteral("end"));
        QElapsedTimer timer;
        timer.start();
        // The events must be processed here, since onSignal() runs from this thread's event loop.
        // After 5 seconds the wait gives up and returns what has come so far.
        while (!seen_.contains(QStringLiteral("Sentinel:end")) && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QStringList seen = seen_;
        seen.removeAll(QStringLiteral("Sentinel:end"));
        // Cleared so that a second call reports later notices alone; senders_ keeps its content.
        seen_.clear();
        return seen;
    }

public Q_SLOTS:
    void onSignal(const QDBusMessage& message) {
        const QString object = message.arguments().value(0).toString();
        // Recorded as member and object, for example
        // "TerminateAppHelperNotificationName:QAV.Plovik-Controller". A message without arguments
        // leaves the part after the colon empty.
        seen_ << message.member() + QLatin1Char(':') + object;
        // The sentinel is left out, so the size of senders_ is the number of real notices.
        if (message.member() != QLatin1String("Sentinel")) senders_ << message.service();
    }

public:
    QStringList senders_;

private:
    QDBusConnection bus_;
    QStringList seen_;
};

// Points HOME and XDG_CONFIG_HOME into a temporary folder, so the tests write their autostart
// entries there and not into the user's session. The bundles are made in the same folder, which
// disappears with the fixture.
class LoginItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::ensureCoreApplication();
        ASSERT_TRUE(session::sessionBusAvailable()) << "run under dbus-run-session";
        qputenv("HOME", (root.path() + "/home").toUtf8());
        qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
    }

    // A bundle at `name` inside the temporary folder, with or without the launcher.
    QString makeBundle(const QString& name, bool withLauncher) {
        const QString bundle = root.path() + QLatin1Char('/') + name;
        QDir().mkpath(bundle);
        if (withLauncher) {
            // The launcher path is itself a folder, and the executable lies inside it.
            const QString app = AppAutoStartUtils::launcherPath(bundle);
            QDir().mkpath(app);
            QFile exe(app + "/PlovikLaunchHelper");
            exe.open(QIODevice::WriteOnly);
            exe.write("#!/bin/sh\n");
            exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner);
        }
        return bundle;
    }

    // Holds while XDG_CONFIG_HOME has the value from SetUp(). The file is named after the
    // launcher's id, so there is one entry however often it is registered.
    QString entryPath() const {
        return root.path() + "/config/autostart/QAV.PlovikLaunchHelper.desktop";
    }

    QTemporaryDir root;
};

TEST_F(LoginItemTest, AMissingLauncherIsReportedAndNothingIsRegisteredOrPosted) {
    BusListener launcher;
    // With the name held, a notice would go out if the code got that far, so the empty list below
    // really tests the early exit.
    launcher.holdLauncherName();
    const QString bundle = makeBundle("empty bundle", false);
    LogCapture log;
    AppAutoStartUtils::setLaunchAtLogin(true, bundle);
    EXPECT_EQ(log.standardOutput(),
              "launcherApp no exist\n(" + text(bundle) +
                  "/Contents/Library/LoginItems/PlovikLaunchHelper.app)\n");
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_TRUE(launcher.noticesUntilSentinel().isEmpty());
}

// Bundle folders whose names would change an unquoted or badly escaped command.
TEST_F(LoginItemTest, TheEntryRunsTheLauncherWhateverItsPath) {
    const QString names[] = {"Plovik", "with space", "quote\"dollar$back`tick",
                             "back\\slash and 100%", "semi;colon&amp 'single'", "中文 目录"};
    for (const QString& name : names) {
        // Each round registers another bundle over the same entry file, which is why a single file
        // remains at the end.
        const QString bundle = makeBundle(name, true);
        LogCapture log;
        AppAutoStartUtils::setLaunchAtLogin(true, bundle);
        EXPECT_EQ(log.standardOutput(), "") << text(name);
        ASSERT_TRUE(QFile::exists(entryPath())) << text(name);
        // The validator judges the file independently of the program's own reader, which the next
        // check relies on.
        EXPECT_EQ(validate(entryPath()), "") << text(name);
        const auto command = session::parseExecLine(execValue(entryPath()));
        ASSERT_TRUE(command) << text(name);
        // A list of one element shows that the path came back whole, with no split at spaces and
        // no character lost.
        EXPECT_EQ(*command, QStringList{AppAutoStartUtils::launcherPath(bundle) + "/PlovikLaunchHelper"})
            << text(name);
    }
    EXPECT_EQ(QDir(root.path() + "/config/autostart").entryList(QDir::Files),
              QStringList{"QAV.PlovikLaunchHelper.desktop"});
}

TEST_F(LoginItemTest, TheExecLineFollowsTheDesktopEntryQuotingRules) {
    // Written out by hand from the rules: inside the quotes \ " ` $ take a backslash, the
    // string escapes then double every backslash, and % becomes %%.
    const QString bundle = makeBundle("a b\"c$d\\e%f", true);
    AppAutoStartUtils::register_(bundle);
    EXPECT_EQ(text(execValue(entryPath())),
              "\"" + text(root.path()) +
                  "/a b\\\\\"c\\\\$d\\\\\\\\e%%f/Contents/Library/LoginItems/PlovikLaunchHelper.app/"
                  "PlovikLaunchHelper\"");
}

TEST_F(LoginItemTest, WithALauncherRunningTheMainProgramTellsItToQuit) {
    BusListener launcher;
    launcher.holdLauncherName();
    AppAutoStartUtils::setLaunchAtLogin(true, makeBundle("bundle", true));
    // The list must hold exactly this entry, so a notice posted twice fails as well.
    EXPECT_EQ(launcher.noticesUntilSentinel(),
              QStringList{"TerminateAppHelperNotificationName:QAV.Plovik-Controller"});
    // The notice comes from the owner of the main program's name, as the launcher requires.
    ASSERT_EQ(launcher.senders_.size(), 1);
    // Both sides are unique bus names, which the bus itself assigns to a connection, so equality
    // means that one connection owns the name and sent the notice.
    EXPECT_EQ(QDBusConnection::sessionBus().interface()->serviceOwner("QAV.Plovik-Controller").value(),
              launcher.senders_.first());
}

TEST_F(LoginItemTest, WithNoLauncherRunningTheItemIsRegisteredAndNothingPosted) {
    // This listener hears everything on the bus but does not take the launcher's name, so to the
    // program no launcher is running.
    BusListener listener;
    AppAutoStartUtils::setLaunchAtLogin(true, makeBundle("bundle", true));
    EXPECT_TRUE(QFile::exists(entryPath()));
    EXPECT_TRUE(listener.noticesUntilSentinel().isEmpty());
}

TEST_F(LoginItemTest, UnregisteringRemovesTheEntry) {
    const QString bundle = makeBundle("bundle", true);
    AppAutoStartUtils::setLaunchAtLogin(true, bundle);
    {
        // The inner scope ends this capture before the next one starts, so each sees the output of
        // its own call.
        LogCapture log;
        AppAutoStartUtils::setLaunchAtLogin(false, bundle);
        EXPECT_EQ(log.standardOutput(), "auto start unregister ok\n");
        EXPECT_FALSE(QFile::exists(entryPath()));
    }
    LogCapture log;
    // Removing an entry that is already gone prints a notice of its own instead of reporting
    // success again.
    AppAutoStartUtils::unregister();
    EXPECT_EQ(log.standardOutput(), "The login item QAV.PlovikLaunchHelper is not registered\n");
}

TEST_F(LoginItemTest, ARefusedRegistrationIsPrintedAndTheNoticeStillGoesOut) {
    BusListener launcher;
    launcher.holdLauncherName();
    // A plain file called config makes it impossible to create config/autostart. The bundle lies
    // beside it in the same root and is not affected.
    QFile blocker(root.path() + "/config");  // a file where the configuration folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogCapture log;
    AppAutoStartUtils::setLaunchAtLogin(true, makeBundle("bundle", true));
    EXPECT_EQ(log.standardOutput().rfind("Cannot create the folder ", 0), 0u) << log.standardOutput();
    // Telling a running launcher to quit does not depend on whether the registration succeeded.
    EXPECT_EQ(launcher.noticesUntilSentinel().size(), 1);
}

// A write cut short (a full disk) is a refused registration, and the entry written at
// an earlier start stays whole instead of being replaced by a truncated one.
TEST_F(LoginItemTest, AShortWriteKeepsTheEarlierEntry) {
    const QString bundle = makeBundle("bundle", true);
    // Registers once without a limit, so there is a complete entry for the failed second attempt
    // to leave alone.
    AppAutoStartUtils::register_(bundle);
    QFile entry(entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray earlier = entry.readAll();
    entry.close();
    LogCapture log;
    {
        testing_support::FileSizeLimit limit(64);
        // If the limit were not in force, the second write would succeed with the same content and
        // the comparison below would show nothing.
        ASSERT_TRUE(limit.applied());
        AppAutoStartUtils::register_(bundle);
    }
    EXPECT_EQ(log.standardOutput().rfind("Cannot write the login item ", 0), 0u) << log.standardOutput();
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), earlier);
    // Hidden files are included, so a partly written temporary file left in the folder fails the
    // test.
    EXPECT_EQ(QDir(root.path() + "/config/autostart").entryList(QDir::Files | QDir::Hidden),
              QStringList{"QAV.PlovikLaunchHelper.desktop"});
}

// An entry the user or the desktop switched off stays off at the next start; an
// enabled one is written again, so it follows the program when the program moves.
TEST_F(LoginItemTest, AnEntrySwitchedOffStaysAsItIs) {
    // Either switch alone is enough to keep the entry. With both saying enabled, or with neither
    // line present, the entry is rewritten and its old Exec path replaced.
    const struct {
        const char* extraLines;
        bool keptAsItIs;
    } cases[] = {
        {"Hidden=true\n", true},
        {"X-GNOME-Autostart-enabled=false\n", true},
        {"Hidden=false\nX-GNOME-Autostart-enabled=true\n", false},
        {"", false},
    };
    const QString bundle = makeBundle("bundle", true);
    const QString launcher = AppAutoStartUtils::launcherPath(bundle) + "/PlovikLaunchHelper";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extraLines);
        QDir().mkpath(root.path() + "/config/autostart");
        const QByteArray earlier = QByteArray("[Desktop Entry]\nType=Application\nName=Plovik\n"
                                              "Exec=/old/place/PlovikLaunchHelper\n") +
                                   c.extraLines;
        {
            // The scope closes the file, and so flushes it, before the program reads the entry.
            QFile entry(entryPath());
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write(earlier);
        }
        LogCapture log;
        AppAutoStartUtils::setLaunchAtLogin(true, bundle);
        EXPECT_EQ(log.standardOutput(), "");
        QFile entry(entryPath());
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        if (c.keptAsItIs) {
            // Byte for byte, so even the outdated Exec path stays in an entry that was switched
            // off.
            EXPECT_EQ(entry.readAll(), earlier);
        } else {
            EXPECT_EQ(session::parseExecLine(execValue(entryPath())), QStringList{launcher});
        }
    }
}

TEST_F(LoginItemTest, TheAutostartFolderFollowsTheBaseDirectoryRules) {
    // The base directory rules accept absolute paths alone, so an empty or relative value counts
    // the same as an unset one and the folder falls back to .config under HOME.
    const struct {
        const char* configHome;  // nullptr: unset
        const char* expected;    // relative to the temporary root
    } cases[] = {
        {"/config", "/config/autostart"},
        {nullptr, "/home/.config/autostart"},
        {"", "/home/.config/autostart"},
        {"relative/config", "/home/.config/autostart"},
    };
    for (const auto& c : cases) {
        if (!c.configHome) qunsetenv("XDG_CONFIG_HOME");
        else if (c.configHome[0] == '/') qputenv("XDG_CONFIG_HOME", (root.path() + c.configHome).toUtf8());
        else qputenv("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(text(session::autostartDirectory()), text(root.path()) + c.expected)
            << (c.configHome ? c.configHome : "unset");
    }
}

TEST(ExecLine, SplitsQuotedArgumentsAndDropsFieldCodes) {
    // String escapes are undone first and quoting second: in the sixth case two backslashes and a
    // quote become one backslash and a quote, then a plain quote, which gives a"b and c. An
    // argument that contains a field code is dropped whole, as with --name=%c, while %% stays as a
    // percent sign. An open quote, or a line with no program left such as %U alone, gives no
    // command.
    const struct {
        const char* exec;
        std::optional<QStringList> expected;
    } cases[] = {
        {"prog", QStringList{"prog"}},
        {"\"/opt/my app/prog\" --flag", QStringList{"/opt/my app/prog", "--flag"}},
        {"prog %U", QStringList{"prog"}},
        {"prog --name=%c %f", QStringList{"prog"}},
        {"prog 100%%", QStringList{"prog", "100%"}},
        {"\"a\\\\\"b\" c", QStringList{"a\"b", "c"}},
        {"prog\\sname", QStringList{"prog", "name"}},  // \s is a space before splitting
        {"\"50%% off\"", QStringList{"50% off"}},
        {"\"unterminated", std::nullopt},
        {"", std::nullopt},
        {"%U", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(session::parseExecLine(QString::fromUtf8(c.exec)), c.expected) << c.exec;
    }
}

TEST(MainProgramEntry, IsAValidDesktopEntryThatRunsTheInstalledProgram) {
    testing_support::ensureCoreApplication();
    const QString path = QStringLiteral(MAIN_DESKTOP_ENTRY);
    // The file's base name is the same id under which the main program owns its name on the bus.
    EXPECT_TRUE(path.endsWith("/QAV.Plovik-Controller.desktop"));
    EXPECT_EQ(validate(path), "");
    const auto command = session::parseExecLine(execValue(path));
    ASSERT_TRUE(command);
    // The list has one element, so the entry passes no fixed arguments. A field code such as %U
    // would not show here, because parseExecLine() drops it.
    EXPECT_EQ(*command, QStringList{QStringLiteral(INSTALLED_MAIN_PROGRAM)});
}

}  // namespace

#include "LoginItemTests.moc"
