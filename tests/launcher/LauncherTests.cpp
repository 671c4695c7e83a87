// The login launcher as a process on a private session bus (dbus-run-session): it
// quits when the main program runs or tells it to, and otherwise starts it.
#include "platform/session/SessionBus.h"
#include "tests/support/TestSupport.h"

#include "BuildSettings.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace session = platform::session;

// Used three ways that must agree: as the main program's bus name, as the desktop entry's file
// name and as the text the notice carries.
const QString kBundleId = QStringLiteral("QAV.Plovik-Controller");
const QString kLauncherId = QStringLiteral("QAV.PlovikLaunchHelper");
const QString kNotice = QStringLiteral("TerminateAppHelperNotificationName");

bool waitFor(const std::function<bool()>& condition, int ms = 10000) {
    return testing_support::waitUntil(condition, ms);
}

// A failed ASSERT leaves only this function, so the caller goes on with the failure recorded. The
// target must not exist yet, as QFile::copy does not overwrite.
void copyExecutable(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
}

// Sends the notice from a bus connection of its own, which may or may not hold the
// main program's name.
void postFromOwnConnection(const QString& connectionName, bool holdMainName, const QString& object) {
    // A connection apart from the shared one makes the bus see a separate sender, which can hold
    // or lack the main name whatever the test process owns.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    if (holdMainName) {
        ASSERT_TRUE(bus.interface()->registerService(kBundleId).value());
    }
    QDBusMessage signal = QDBusMessage::createSignal(session::kNotificationPath,
                                                     session::kNotificationInterface, kNotice);
    signal << object;
    bus.send(signal);
    bus.interface()->isServiceRegistered(kLauncherId);  // a round trip: the signal is out
    // Given back only after the round trip, so the name is still held while the signal goes out.
    if (holdMainName) bus.interface()->unregisterService(kBundleId);
    QDBusConnection::disconnectFromBus(connectionName);
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::ensureCoreApplication();
        ASSERT_TRUE(session::sessionBusAvailable()) << "run under dbus-run-session";
        // The spaces and non-ASCII characters make every launcher test cover such paths too.
        bundle = root.path() + "/Plovik 控制 bundle";
        launcher = bundle + "/Contents/Library/LoginItems/PlovikLaunchHelper.app/PlovikLaunchHelper";
        copyExecutable(QStringLiteral(LAUNCHER_EXECUTABLE), launcher);
        marker = root.path() + "/started";
        env = QProcessEnvironment::systemEnvironment();
        // Home and data directories point into the temporary root, so desktop entries installed on
        // the machine stay out of the search and only those from writeDesktopEntry() count.
        env.insert("HOME", root.path() + "/home");
        env.insert("XDG_DATA_HOME", root.path() + "/data");
        env.insert("XDG_DATA_DIRS", root.path() + "/system");
        env.insert("STANDIN_MARKER", marker);
    }

    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        // A started stand-in holds the main name for a second: let it go before the next test.
        waitFor([] { return !session::isNameOwned(kBundleId); });
    }

    void startLauncher() {
        process.setProcessEnvironment(env);
        process.start(launcher, {});
        ASSERT_TRUE(process.waitForStarted());
    }

    // The launcher claims its name once it listens for the notice.
    bool launcherListening() {
        // Also stops waiting when the process ends, so a launcher that quits early fails the test
        // at once and not after ten seconds; the state check afterwards tells the two apart.
        return waitFor([this] {
            return session::isNameOwned(kLauncherId) || process.state() == QProcess::NotRunning;
        }) && process.state() == QProcess::Running;
    }

    bool launcherQuits(int ms = 10000) {
        // waitForFinished() is false for a process that has already finished.
        const bool finished = process.state() == QProcess::NotRunning || process.waitForFinished(ms);
        // A crash or a kill is not a NormalExit, and the exit code means something only after a
        // normal one.
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    bool stillRunningAfter(int ms) {
        // Spins the loop instead of sleeping, so that QProcess can notice an exit and update its
        // state.
        testing_support::spinEventLoop(ms);
        return process.state() == QProcess::Running;
    }

    // Drains the buffer: a second call returns only what was printed since the first.
    QString printed() { return QString::fromUtf8(process.readAllStandardOutput()); }

    QString standInArguments() {
        if (!waitFor([this] { return QFile::exists(marker); })) return QStringLiteral("<not started>");
        QFile file(marker);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    void writeDesktopEntry(const QString& dataDir, const QString& exec) {
        QDir().mkpath(dataDir + "/applications");
        QFile entry(dataDir + "/applications/" + kBundleId + ".desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        // Exec is written as given, so the caller must quote a program path that contains spaces.
        entry.write(("[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" + exec + "\n").toUtf8());
    }

    QTemporaryDir root;
    QString bundle, launcher, marker;
    QProcessEnvironment env;
    QProcess process;
};

TEST_F(LauncherTest, QuitsAtOnceWhenTheMainProgramRuns) {
    copyExecutable(QStringLiteral(STANDIN_EXECUTABLE), bundle + "/Plovik_Controller");
    ASSERT_TRUE(session::claimName(kBundleId));
    startLauncher();
    EXPECT_TRUE(launcherQuits());
    EXPECT_EQ(printed().toStdString(), "");
    EXPECT_FALSE(QFile::exists(marker));
    // Must be released here, since TearDown waits until nobody owns the name.
    QDBusConnection::sessionBus().interface()->unregisterService(kBundleId);
}

TEST_F(LauncherTest, WithoutTheMainProgramItSaysSoAndQuitsOnlyOnTheRightNotice) {
    startLauncher();
    ASSERT_TRUE(launcherListening());
    ASSERT_TRUE(waitFor([this] { return process.bytesAvailable() > 0; }));
    EXPECT_EQ(printed().toStdString(), "bundleId not found(QAV.Plovik-Controller\n");

    // The first two notices each get one thing wrong: the right sender names another program, then
    // the right text comes from a sender without the main name. Only the third has both right.
    postFromOwnConnection("other-object", true, "QAV.SomeOtherApp");
    EXPECT_TRUE(stillRunningAfter(500)) << "quit on a notice about another program";
    postFromOwnConnection("impostor", false, kBundleId);
    EXPECT_TRUE(stillRunningAfter(500)) << "quit on a notice from a program without the main name";
    postFromOwnConnection("main-program", true, kBundleId);
    EXPECT_TRUE(launcherQuits());
}

struct Placement {
    // Becomes the suffix of the test name, so it must be unique and hold only characters gtest
    // allows there.
    const char* name;
    const char* where;     // "bundle", "data-home" or "data-dirs"
    const char* expected;  // the stand-in's arguments
    friend void PrintTo(const Placement& p, std::ostream* out) { *out << p.where; }
};

class StartsTheMainProgram : public LauncherTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(StartsTheMainProgram, AndQuitsOnTheNoticeItPostsAtLaunch) {
    const Placement& p = GetParam();
    const QString where = QString::fromLatin1(p.where);
    if (where == "bundle") {
        copyExecutable(QStringLiteral(STANDIN_EXECUTABLE), bundle + "/Plovik_Controller");
    } else {
        const QString program = root.path() + "/my apps/Plovik Stand-in";
        copyExecutable(QStringLiteral(STANDIN_EXECUTABLE), program);
        // These two directories match XDG_DATA_HOME and XDG_DATA_DIRS from SetUp. The %U field
        // stands for URLs to open; with none given it must vanish, leaving "--from-entry" as the
        // only argument.
        writeDesktopEntry(root.path() + (where == "data-home" ? "/data" : "/system"),
                          "\"" + program + "\" --from-entry %U");
    }
    startLauncher();
    EXPECT_EQ(standInArguments().toStdString(), p.expected);
    EXPECT_TRUE(launcherQuits());
    EXPECT_EQ(printed().toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Places, StartsTheMainProgram,
                         ::testing::Values(Placement{"InItsBundle", "bundle", ""},
                                           Placement{"ByUserDesktopEntry", "data-home", "--from-entry"},
                                           Placement{"BySystemDesktopEntry", "data-dirs", "--from-entry"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, WithoutASessionBusItStartsTheMainProgramAndQuits) {
    copyExecutable(QStringLiteral(STANDIN_EXECUTABLE), bundle + "/Plovik_Controller");
    // Nothing listens at this path, so the child has no bus while the test process keeps its own.
    // No notice can arrive, so the launcher has to quit without one.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root.path() + "/no-bus");
    startLauncher();
    EXPECT_EQ(standInArguments().toStdString(), "");
    EXPECT_TRUE(launcherQuits());
}

}  // namespace
