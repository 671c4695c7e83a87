// The crash-report start-up end to end: a child process crashes on purpose, the next
// start formats its report and uploads it to a local server that parses the multipart
// body with Python's standard email parser.
#include "core/crash/BugReport.h"
#include "core/crash/XQNetManager.h"
#include "platform/crash/CrashReporter.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testing_support::LogCapture;

// Converts for the comparisons, because gtest prints a std::string as readable text when a check
// fails.
std::string text(const QString& s) { return s.toStdString(); }

bool waitFor(const std::function<bool()>& condition, int ms = 15000) {
    return testing_support::waitUntil(condition, ms);
}

// Runs the Python upload server as a child process for the lifetime of the object. The server's
// first output line gives the port it listens on, and the uploads it has parsed are read back from
// a JSON file whose path the test chooses.
class ReportServer {
public:
    ReportServer(const QString& reply, int status, const QString& recordPath) : record_(recordPath) {
        process_.start(QStringLiteral(PYTHON3_EXECUTABLE),
                       {QStringLiteral(UPLOAD_SERVER_SCRIPT), QStringLiteral("--reply"), reply,
                        QStringLiteral("--status"), QString::number(status),
                        QStringLiteral("--record"), recordPath});
        // Blocks until the server has announced its port, so address() is usable as soon as the
        // constructor returns.
        process_.waitForReadyRead(10000);
        port_ = process_.readLine().trimmed().toInt();
    }
    ~ReportServer() {
        process_.kill();
        // Waiting after the kill makes sure the process has ended before the QProcess member is
        // destroyed.
        process_.waitForFinished();
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    int port() const { return port_; }
    // Every upload the server parsed so far.
    QJsonArray uploads() const {
        QFile file(record_);
        // A record file that does not exist counts as no uploads, which is what the tests that
        // expect nothing to be sent check for.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }

private:
    QProcess process_;
    QString record_;
    int port_ = 0;
};

// Gives each test a home folder of its own. The child inherits the redirected environment, so the
// report it leaves and the start-up in this process meet in the same temporary folders. A typical
// test calls crashChild(), then startUp(), and then looks at the server's record, the printed text
// and the files left.
class CrashUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::ensureCoreApplication();
        QCoreApplication::setOrganizationName(QStringLiteral("QAV"));
        QCoreApplication::setApplicationName(QStringLiteral("Plovik_Controller"));
        home_ = home.path();
        qputenv("HOME", home_.toUtf8());
        qputenv("XDG_DATA_HOME", (home_ + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_ + "/config").toUtf8());
        // Exempts the local server from a proxy that the developer's or build machine's
        // environment may name.
        qputenv("no_proxy", "127.0.0.1");
        // Created last, when the folders and program names are already in place.
        reporter = platform::crash::CrashReporter::create({});
        ASSERT_TRUE(reporter);
    }

    // Returns -1 when a signal ended the child and its exit code otherwise. A nonzero result
    // therefore also covers the child's own codes 3 to 5, and it takes hasPendingReport() to show
    // that a report was really written.
    int crashChild(const char* mode) {
        QProcess child;
        child.start(QStringLiteral(CRASH_CHILD), {QString::fromLatin1(mode)});
        // Longer than the 20 seconds for which the child itself waits for a worker to crash.
        EXPECT_TRUE(child.waitForFinished(30000));
        return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
    }

    // One program start against the server; returns once its reply has been handled.
    std::string startUp(const QString& server) {
        // Captures from before the start-up until the reply is handled, so the progress and
        // deletion messages of the upload are part of the returned text.
        LogCapture log;
        setupBugReport(server);
        const QString url = server + "/Api/UploadReport";
        // An entry under the upload address means that a request was started, and its value turns
        // null when the request is over. With no entry there is nothing to wait for, as when the
        // report is refused or damaged.
        if (XQNetManager::requestStore().contains(url)) {
            EXPECT_TRUE(waitFor([&] { return XQNetManager::requestStore().value(url).isNull(); }));
        }
        // Drops the spent entry, so that a later start-up against the same address is judged by
        // its own request.
        XQNetManager::requestStore().remove(url);
        return log.standardOutput();
    }

    // Follows from XDG_DATA_HOME and the organisation and application names set in SetUp();
    // changing one of them means changing this path.
    QString dataFolder() const { return home_ + "/data/QAV/Plovik_Controller"; }
    QString reportFile() const { return dataFolder() + "/test.txt"; }
    QString recordFile() const { return home_ + "/uploads.json"; }

    // Declared first and so destroyed last, after the reporter and the temporary home are gone.
    testing_support::CleanState clean;
    QTemporaryDir home;
    QString home_;
    std::unique_ptr<platform::crash::CrashReporter> reporter;
};

// Keeps the order in which the parts were sent, so the caller can split off the leading file part
// before sorting.
QStringList partNames(const QJsonObject& upload) {
    QStringList names;
    for (const auto& part : upload["parts"].toArray()) names << part.toObject()["name"].toString();
    return names;
}

struct CrashCase {
    const char* mode;
    int status;              // the server's HTTP status: any status with a JSON object succeeds
    const char* expected[2]; // texts the crash log must hold
    // gtest finds this function by argument-dependent lookup and prints the mode in failure
    // messages instead of the raw bytes of the struct.
    friend void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.mode; }
};

class CrashedChild : public CrashUploadTest, public ::testing::WithParamInterface<CrashCase> {};

// The full round: the child crashes, the next start-up uploads, the request is checked part by
// part as the server parsed it, and finally both local copies of the report must be gone.
TEST_P(CrashedChild, NextStartUploadsTheFormattedReportAndPurgesIt) {
    const CrashCase& c = GetParam();
    EXPECT_NE(crashChild(c.mode), 0);
    ASSERT_TRUE(reporter->hasPendingReport());

    ReportServer server("object", c.status, recordFile());
    const std::string out = startUp(server.address());

    const QJsonArray uploads = server.uploads();
    // One start must send one request, so a repeated upload fails here. The assertion also stops
    // the test before the checks below read an entry that is not there.
    ASSERT_EQ(uploads.size(), 1);
    const QJsonObject upload = uploads[0].toObject();
    EXPECT_EQ(text(upload["path"].toString()), "/Api/UploadReport");
    EXPECT_TRUE(upload["content_type"].toString().startsWith("multipart/form-data"));
    const QJsonArray parts = upload["parts"].toArray();
    // The file comes first and the nine text fields named below follow it, which makes ten.
    ASSERT_EQ(parts.size(), 10);
    const QJsonObject file = parts[0].toObject();
    EXPECT_EQ(text(file["name"].toString()), "File");
    EXPECT_EQ(text(file["filename"].toString()), "file.txt");
    EXPECT_EQ(text(file["content_type"].toString()), "text/plain");
    for (const char* expected : c.expected) {
        EXPECT_TRUE(file["body"].toString().contains(QString::fromUtf8(expected)))
            << expected << " not in:\n" << text(file["body"].toString());
    }
    // Without the first part and sorted, the names can be compared without fixing the order in
    // which the fields are sent.
    QStringList fields = partNames(upload).mid(1);
    fields.sort();
    EXPECT_EQ(fields, QStringList({"appBuild", "appId", "appName", "appVersion", "deviceName",
                                   "deviceSn", "deviceVersion", "productId", "vendorId"}));
    QHash<QString, QString> values;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QJsonObject part = parts[i].toObject();
        // A null filename and a null content type show that the part is a plain form field and not
        // a second file.
        EXPECT_TRUE(part["filename"].isNull()) << text(part["name"].toString());
        EXPECT_TRUE(part["content_type"].isNull()) << text(part["name"].toString());
        values[part["name"].toString()] = part["body"].toString();
    }
    // No interface is announced yet when the start-up runs.
    for (const char* name : {"deviceSn", "deviceVersion", "deviceName"}) {
        // The default "absent" tells a field that was not sent from one sent with an empty body;
        // only the empty body passes.
        EXPECT_EQ(text(values.value(name, "absent")), "") << name;
    }
    // Unlike the three fields above, these have values even with no interface announced.
    EXPECT_EQ(text(values.value("vendorId")), "1FC9");
    EXPECT_EQ(text(values.value("productId")), "8260");
    EXPECT_EQ(text(values.value("appId")), "QAV.Plovik-Controller");

    // After a usable reply the pending report and the formatted copy are both removed, so the next
    // start has nothing to send.
    EXPECT_FALSE(reporter->hasPendingReport());
    EXPECT_FALSE(QFile::exists(reportFile()));
    // The output is searched and not compared as a whole, because the number of progress lines
    // depends on how the transfer is split up.
    EXPECT_NE(out.find("Upload Progress: 1.0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("{\"code\":200,\"msg\":\"ok\"}\n"), std::string::npos) << out;
    EXPECT_NE(out.find("文件删除成功\n"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashedChild,
    ::testing::Values(
        CrashCase{"null-write", 200, {"Exception Type:   SIGSEGV", "Exception Codes:  SEGV_MAPERR at 0x0000000000000000"}},
        CrashCase{"stack-overflow", 201, {"Exception Type:   SIGSEGV", "Thread "}},
        CrashCase{"abort", 500, {"Exception Type:   SIGABRT", "Version:          1.0.0"}},
        // Only the first of several faulting threads writes, and the others wait for it.
        CrashCase{"threads", 200, {"Exception Type:   SIGSEGV", "Exception Codes:  SEGV_MAPERR"}},
        CrashCase{"exception", 404,
                  {"Exception Type:   SIGABRT",
                   "uncaught exception of type std::runtime_error: mixer state lost"}},
        // Worker threads overflow their stacks too: the listener thread, the simulated
        // device's render thread and a sound card's capture thread.
        CrashCase{"listener-overflow", 200, {"Exception Type:   SIGSEGV", "Thread "}},
        CrashCase{"render-overflow", 200, {"Exception Type:   SIGSEGV", "Thread "}},
        CrashCase{"capture-overflow", 200, {"Exception Type:   SIGSEGV", "Thread "}}),
    [](const auto& info) {
        std::string name = info.param.mode;
        // gtest allows only letters, digits and underscores in these names, so "null-write"
        // becomes "null_write".
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(CrashUploadTest, ACleanExitLeavesNoReportAndTheStartUpSendsNothing) {
    // "none" matches no mode in the child's main(), which then returns 0 with the reporter armed.
    EXPECT_EQ(crashChild("none"), 0);
    // The server runs although no request is expected, so one sent by mistake would be recorded.
    ReportServer server("object", 200, recordFile());
    const std::string out = startUp(server.address());
    EXPECT_FALSE(reporter->hasPendingReport());
    EXPECT_FALSE(QFile::exists(reportFile()));
    EXPECT_TRUE(server.uploads().isEmpty());
    EXPECT_EQ(out, "");
}

// A reply the program cannot use keeps the report, and the next start sends it again.
struct FailedReply {
    // Passed to the server script as the kind of reply to give; it has no effect when serverRuns
    // is false.
    const char* reply;
    bool serverRuns;
    // An empty text is found in any output, so the case without a server makes no demand here.
    const char* printed;  // what the start-up prints besides the progress
    friend void PrintTo(const FailedReply& c, std::ostream* out) {
        *out << (c.serverRuns ? c.reply : "no server");
    }
};

class UnusableReply : public CrashUploadTest, public ::testing::WithParamInterface<FailedReply> {};

// Two start-ups in a row: the first meets a reply it cannot use or no server at all, the second a
// working server. The second upload must carry the same text as the file the first one left
// behind.
TEST_P(UnusableReply, KeepsTheReportForTheNextStart) {
    const FailedReply& c = GetParam();
    ASSERT_NE(crashChild("abort"), 0);
    QString address;
    // Declared outside the branch so that the server is still running when startUp() is called
    // below.
    std::unique_ptr<ReportServer> server;
    if (c.serverRuns) {
        server = std::make_unique<ReportServer>(c.reply, 200, home_ + "/first.json");
        address = server->address();
    } else {
        // Listening without a port number makes the system pick a free one. The object is
        // destroyed at the end of this block, before the start-up runs, so the connection to that
        // port is refused.
        QTcpServer closed;  // a port that nobody listens on once it is closed
        closed.listen(QHostAddress::LocalHost);
        address = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    }
    const std::string out = startUp(address);
    EXPECT_TRUE(reporter->hasPendingReport());
    ASSERT_TRUE(QFile::exists(reportFile()));
    // The messages for a deleted and for a missing file both begin with these characters, so their
    // absence shows that the finishing step did not run.
    EXPECT_EQ(out.find("文件"), std::string::npos) << out;
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    QFile first(reportFile());
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // Read now, because the second start-up removes the file once its upload succeeds.
    const QByteArray firstText = first.readAll();

    // This server records to uploads.json and the first one to first.json, so the count below
    // covers the second start-up alone.
    ReportServer good("object", 200, recordFile());
    startUp(good.address());
    ASSERT_EQ(good.uploads().size(), 1);
    EXPECT_EQ(good.uploads()[0].toObject()["parts"].toArray()[0].toObject()["body"].toString().toUtf8(),
              firstText);
    EXPECT_FALSE(reporter->hasPendingReport());
}

INSTANTIATE_TEST_SUITE_P(Replies, UnusableReply,
                         ::testing::Values(FailedReply{"text", true, "Upload Progress: 1.0\n"},
                                           FailedReply{"empty", true, "Upload Progress: 1.0\n"},
                                           FailedReply{"array", true, "[1,2,3]\n"},
                                           FailedReply{"object", false, ""}),
                         [](const auto& info) {
                             return std::string(info.param.serverRuns ? info.param.reply : "no_server");
                         });

// The log is the program's own file: a file of the user's that happens to share its name
// is neither overwritten nor deleted by an upload.
TEST_F(CrashUploadTest, TheUsersDocumentsAreLeftAlone) {
    // Has the same file name as reportFile() but lies in the user's documents folder.
    const QString usersFile = home_ + "/Documents/test.txt";
    QDir().mkpath(home_ + "/Documents");
    QFile mine(usersFile);
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("my own notes");
    mine.close();
    ASSERT_NE(crashChild("abort"), 0);
    ReportServer server("object", 200, recordFile());
    const std::string out = startUp(server.address());
    // The upload and the deletion must really have taken place, or the untouched document would
    // prove nothing.
    ASSERT_EQ(server.uploads().size(), 1);
    EXPECT_NE(out.find("文件删除成功\n"), std::string::npos) << out;
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "my own notes");
    // Hidden files are listed too, so a temporary file left beside the document would also fail
    // the test.
    EXPECT_EQ(QDir(home_ + "/Documents").entryList(QDir::Files | QDir::Hidden), QStringList{"test.txt"});
}

TEST(ReportServerAddress, OnlyHttpsOrThisMachineIsAccepted) {
    const struct {
        const char* address;
        bool accepted;
    } cases[] = {
        {"https://reports.example.com", true},
        {"https://reports.example.com:8443/", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.1.2.3", true},
        {"http://localhost:9000", true},
        {"http://[::1]:9000", true},
        {"http://reports.example.com", false},
        {"HTTP://reports.example.com", false},
        {"http://127.0.0.1.example.com", false},
        {"http://localhost.example.com", false},
        {"http://192.168.1.20:8080", false},
        {"reports.example.com", false},
        {"ftp://reports.example.com", false},
        {"https://", false},
    };
    for (const auto& c : cases) {
        const std::optional<QString> refusal = reportServerRefusal(QString::fromLatin1(c.address));
        EXPECT_EQ(!refusal, c.accepted) << c.address;
        if (refusal) {
            // The message has to quote the address as it was configured, so whoever reads it can
            // find the setting to correct.
            EXPECT_TRUE(refusal->contains(QString::fromLatin1(c.address))) << c.address;
        }
    }
}

// A report pending for a server in clear: one line says why, nothing is written or sent,
// and the report waits for a build with a proper address.
TEST_F(CrashUploadTest, AnAddressInClearIsRefusedAtStartUp) {
    ASSERT_NE(crashChild("abort"), 0);
    const QString address = QStringLiteral("http://reports.example.com");
    const std::string out = startUp(address);
    // Comparing the whole output shows that the refusal is the one line printed, with no progress
    // or file message beside it.
    EXPECT_EQ(out, text(*reportServerRefusal(address)) + "\n");
    EXPECT_NE(out.find("https"), std::string::npos) << out;
    EXPECT_TRUE(XQNetManager::requestStore().isEmpty());
    EXPECT_TRUE(reporter->hasPendingReport());
    EXPECT_FALSE(QFile::exists(reportFile()));
}

TEST_F(CrashUploadTest, WithoutAReportServerTheReportIsKeptAndNothingIsWritten) {
    ASSERT_NE(crashChild("abort"), 0);
    // The same null address that the crashing child passes to setupBugReport().
    const std::string out = startUp(QString());
    EXPECT_EQ(out, "Crash reports are kept but not uploaded: no report server is configured\n");
    EXPECT_TRUE(reporter->hasPendingReport());
    EXPECT_FALSE(QFile::exists(reportFile()));
}

TEST_F(CrashUploadTest, AReportThatCannotBeDecodedStaysAndIsNotSent) {
    // Each text stops the decoder at a different point: an empty file has no header line, the
    // second text ends before its backtrace section, and the third has every section but a signal
    // that is a word.
    const std::pair<const char*, const char*> damaged[] = {
        {"", "the data is not a crash report"},
        {"plovik-crash-report 1\nsignal=11\ntime=5\n", "the crash report is incomplete"},
        {"plovik-crash-report 1\nsignal=eleven\ntime=5\nbacktrace:\n", "the report's signal is not a number"},
    };
    ReportServer server("object", 200, recordFile());
    for (const auto& [content, reason] : damaged) {
        // Writes straight to the pending path, so no child is needed. Opening with WriteOnly
        // truncates, so each case replaces the one before.
        QFile pending(reporter->pendingReportPath());
        ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
        pending.write(content);
        pending.close();
        const std::string out = startUp(server.address());
        // The exact match also shows that no upload progress was printed.
        EXPECT_EQ(out, std::string("Crash reporter failed to load and parse the crash report: ") +
                           reason + "\n");
        EXPECT_TRUE(reporter->hasPendingReport());
    }
    EXPECT_TRUE(server.uploads().isEmpty());
    EXPECT_FALSE(QFile::exists(reportFile()));
}

TEST_F(CrashUploadTest, AFailedWriteOfTheReportFileSendsNothing) {
    ASSERT_NE(crashChild("abort"), 0);
    // mkpath() creates a directory named test.txt itself, so opening that path for writing fails
    // even for a privileged user.
    ASSERT_TRUE(QDir().mkpath(reportFile()));  // a folder where the report file should go
    ReportServer server("object", 200, recordFile());
    const std::string out = startUp(server.address());
    // rfind() with position 0 can match only at the start, so this checks that the output begins
    // with the message.
    EXPECT_EQ(out.rfind("写入文件失败：", 0), 0u) << out;
    EXPECT_TRUE(server.uploads().isEmpty());
    EXPECT_TRUE(reporter->hasPendingReport());
}

// A disk that fills up mid-write must not pass a cut-off log as the whole report: the
// upload would succeed and purge the only complete copy.
TEST_F(CrashUploadTest, AShortWriteOfTheReportFileSendsNothing) {
    ASSERT_NE(crashChild("abort"), 0);
    ReportServer server("object", 200, recordFile());
    // setupBugReport() is called directly and not through startUp(), so that the size limit covers
    // the start-up alone and the captured log is read after the limit is lifted.
    LogCapture log;
    {
        testing_support::FileSizeLimit limit(64);
        // Without the limit in force the write would succeed and the test would check nothing.
        ASSERT_TRUE(limit.applied());
        setupBugReport(server.address());
    }
    EXPECT_EQ(log.standardOutput().rfind("写入文件失败：", 0), 0u) << log.standardOutput();
    // startUp() would have removed such an entry; here the store is looked at as the start-up left
    // it.
    EXPECT_FALSE(XQNetManager::requestStore().contains(server.address() + "/Api/UploadReport"));
    EXPECT_TRUE(reporter->hasPendingReport());
    // The truncated file must not stay behind either.
    EXPECT_FALSE(QFile::exists(reportFile()));
}

TEST_F(CrashUploadTest, OnlyTextFieldsBecomeParts) {
    QFile report(reportFile());
    // The folder has to exist before the open below, since QFile does not create missing parent
    // folders.
    QDir().mkpath(dataFolder());
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write("log text");
    report.close();
    ReportServer server("object", 200, recordFile());
    bool succeeded = false;
    const QString url = server.address() + "/Api/UploadReport";
    // Of the three fields just "text" holds a string; the number 7 and the list are left out. With
    // the file that makes two parts.
    XQNetManager::uploadFile(url, QUrl::fromLocalFile(reportFile()), "File",
                             {{"text", "héllo 中文"}, {"number", 7}, {"list", QStringList{"a"}}},
                             [&](const QVariantMap& reply) { succeeded = reply.value("msg") == "ok"; },
                             {});
    ASSERT_TRUE(waitFor([&] { return succeeded; }));
    const QJsonArray parts = server.uploads()[0].toObject()["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(text(parts[0].toObject()["body"].toString()), "log text");
    EXPECT_EQ(text(parts[1].toObject()["name"].toString()), "text");
    // Accented and Chinese letters must survive the way through the multipart body unchanged.
    EXPECT_EQ(text(parts[1].toObject()["body"].toString()), "héllo 中文");
}

TEST_F(CrashUploadTest, AMissingFileFailsTheUploadWithoutSending) {
    QString failure;
    // The failure callback has to run before uploadFile() returns, because no event loop turns
    // between this call and the check below.
    XQNetManager::uploadFile("http://127.0.0.1:1/Api/UploadReport",
                             QUrl::fromLocalFile(home_ + "/absent.txt"), "File", {}, {},
                             [&](const QString& error) { failure = error; });
    EXPECT_FALSE(failure.isEmpty());
}

TEST_F(CrashUploadTest, FinishingPurgesAndReportsWhatHappenedToTheFile) {
    // finishReportUpload() takes shared ownership. The fixture's own pointer is null after the
    // move, so the rest of the test goes through `shared`.
    auto shared = std::shared_ptr<platform::crash::CrashReporter>(std::move(reporter));
    const QUrl fileUrl = QUrl::fromLocalFile(home_ + "/gone.txt");
    ASSERT_NE(crashChild("abort"), 0);
    LogCapture log;
    // Called without any upload. The file was not created, so the missing-file message is printed,
    // and the pending report must be purged all the same.
    finishReportUpload(shared, fileUrl);
    EXPECT_EQ(log.standardOutput(), "文件不存在\n");
    EXPECT_FALSE(shared->hasPendingReport());
}

// Whole values keep one decimal, so 2 of 2 prints 1.0, while 1 of 3 prints as many digits as the
// double needs. A total of 0 or -1 gives no usable fraction, and nothing is printed.
TEST(UploadProgress, PrintsTheFractionWithADecimalPoint) {
    const struct {
        qint64 sent, total;
        const char* printed;
    } cases[] = {
        {1, 2, "Upload Progress: 0.5\n"},
        {2, 2, "Upload Progress: 1.0\n"},
        {0, 8, "Upload Progress: 0.0\n"},
        {1, 3, "Upload Progress: 0.3333333333333333\n"},
        {0, 0, ""},  // size not known yet
        {5, -1, ""},
    };
    for (const auto& c : cases) {
        LogCapture log;
        XQNetManager::printUploadProgress(c.sent, c.total);
        EXPECT_EQ(log.standardOutput(), c.printed) << c.sent << "/" << c.total;
    }
}

// On Linux the TracerPid line of a process's status file holds the id of the tracing process, or 0
// when there is none.
TEST(DebuggerProbe, ReadsTheTracerOfTheStatusFile) {
    QTemporaryDir dir;
    const struct {
        const char* status;
        bool traced;
    } cases[] = {
        {"Name:\tx\nTracerPid:\t0\nUid:\t0\n", false},
        {"Name:\tx\nTracerPid:\t4242\nUid:\t0\n", true},
    };
    for (const auto& c : cases) {
        QFile file(dir.filePath("status"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.status);
        // Closing flushes the text to disk before the probe opens the file by name.
        file.close();
        LogCapture log;
        EXPECT_EQ(isDebuggerAttached(file.fileName()), c.traced) << c.status;
        EXPECT_EQ(log.systemLog(), "");
    }
    // Without an argument the probe looks at this process, so the test fails when it is itself run
    // under a debugger.
    EXPECT_FALSE(isDebuggerAttached());
}

TEST(DebuggerProbe, AnUnreadableStatusIsLoggedAndCountsAsNotDebugged) {
    QTemporaryDir dir;
    LogCapture log;
    EXPECT_FALSE(isDebuggerAttached(dir.filePath("missing")));
    // The part after the colon is the system's text for a missing file. The message goes to the
    // system log, and standard output stays empty.
    EXPECT_EQ(log.systemLog(), "sysctl() failed: No such file or directory");
    EXPECT_EQ(log.standardOutput(), "");
}

}  // namespace
