// Preset files: key derivation, the sealed-box format against an independent AES-GCM
// implementation (Python's cryptography package), export, and the import's acceptance
// test and key-by-key type checks.
#include "BuildSettings.h"
#include "core/preset/QAVExportFileHelper.h"
#include "core/preset/SealedBox.h"
#include "core/state/QAVShareHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

// Lets GoogleTest print the text itself when a comparison fails. It stands outside the unnamed
// namespace because argument-dependent lookup searches the global namespace, where QString is
// declared.
void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

using platform::UserDefaults;

// The user-defaults key of the routing map. In a preset file the same map is stored under "array".
const QString kMapKey = QStringLiteral("N5VorkelchannelMapArray");

// These are the program's shared objects, so what a test sets here is exactly what an export reads
// and an import overwrites.
QAVExportFileHelper& helper() { return QAVExportFileHelper::shared(); }
QAVShareHelper& state() { return QAVShareHelper::shared(); }
UserDefaults& defaults() { return UserDefaults::standard(); }

// A file that cannot be opened gives the same empty array as an empty file, so callers that care
// must tell the two apart themselves.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the ASSERT macros need that. A failure here ends this helper but not the
// test that called it.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// QJsonObject keeps its keys sorted, so equal objects give equal bytes. The snapshots rely on this
// when they are compared as text.
QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Splits the captured output into lines. A last line without a line break gets a marker, so that
// "a\nb" yields "a" and "b<no line end>" and an exact comparison notices the missing break.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    if (start < text.size()) out.push_back(text.substr(start) + "<no line end>");
    return out;
}

// ---- the independent implementation ------------------------------------------------

QString pythonWithCryptography() {
    // The static result means the interpreters are probed once per run, even when none is suitable
    // and the answer is an empty string.
    static const QString found = [] {
        for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess probe;
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import cryptography")});
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

const QString kBuildKeySpec = QStringLiteral("text:") + QString::fromUtf8(build::presetKey);

// Runs the Python tool; keySpec is "text:<key text>" or "hex:<AES key>".
bool runTool(const QString& mode, const QString& in, const QString& out, const QString& keySpec,
             const QByteArray& nonce = {}) {
    const QString python = pythonWithCryptography();
    if (python.isEmpty()) {
        // A missing package counts as a failure and not as a skipped test, so the format
        // comparison cannot drop out unnoticed.
        ADD_FAILURE() << "no python3 with the cryptography package (python3-cryptography)";
        return false;
    }
    QStringList args{QStringLiteral(PRESET_TOOL), mode, in, out};
    // A fixed nonce makes sealing repeatable, which a byte-by-byte comparison needs. Without one
    // the argument is simply left out.
    if (!nonce.isEmpty()) args << QString::fromLatin1(nonce.toHex());
    QProcess tool;
    tool.start(python, args);
    // The key goes in through standard input and not on the command line. Closing the channel
    // afterwards tells the tool that the key is complete.
    tool.write(keySpec.toUtf8());
    tool.closeWriteChannel();
    const bool ok = tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit &&
                    tool.exitCode() == 0;
    // Only a failed sealing is reported here. A failed opening goes back to the caller as false,
    // since it is the caller who knows what that means.
    if (!ok && mode == QLatin1String("seal"))
        ADD_FAILURE() << "python sealing failed: " << tool.readAllStandardError().toStdString();
    return ok;
}

// The plaintext is written beside the box under an added suffix. An empty optional means the box
// did not open, which keeps that case apart from an empty plaintext.
std::optional<QByteArray> openWithPython(const QString& box) {
    const QString out = box + QStringLiteral(".plain");
    if (!runTool(QStringLiteral("open"), box, out, kBuildKeySpec)) return std::nullopt;
    return readBytes(out);
}

// Leaves the plaintext next to the target with the suffix ".in". The key can be replaced so that a
// test can make a file the program is unable to open.
void sealWithPython(const QByteArray& plaintext, const QString& target,
                    const QString& keySpec = kBuildKeySpec) {
    const QString in = target + QStringLiteral(".in");
    writeBytes(in, plaintext);
    ASSERT_TRUE(runTool(QStringLiteral("seal"), in, target, keySpec));
}

// ---- fixture -----------------------------------------------------------------------

// Everything an import can change, as compact JSON for readable failures: the shared
// fields by their file key and every key of the user-defaults store.
QString snapshot() {
    QJsonObject out{
        {"sampleRate", state().sampleRate},
        {"micIn1volume", state().micIn1Volume},
        {"micIn2volume", state().micIn2Volume},
        {"micOutVolume", state().micOutVolume},
        {"micOTGOutVolume", state().micOTGOutVolume},
        {"mic48VState", qint64(state().mic48VState)},
        {"micMuteState", qint64(state().micMuteState)},
        {"mic2MuteState", qint64(state().mic2MuteState)},
        {"mic2HizState", qint64(state().mic2HizState)},
        {"hpMuteState", qint64(state().hpMuteState)},
        {"hpHiState", qint64(state().hpHiState)},
    };
    // The prefix keeps stored keys apart from the shared fields above. Taking whatever keys exist
    // means that an unexpected extra key also changes the snapshot.
    for (const QString& key : defaults().allKeys())
        out.insert(QStringLiteral("defaults/") + key, QJsonValue::fromVariant(defaults().objectForKey(key)));
    return QString::fromUtf8(compact(out));
}

QVariantList routingMap(std::initializer_list<std::initializer_list<bool>> columns) {
    QVariantList map;
    for (const auto& column : columns) {
        QVariantList cells;
        for (bool on : column) cells << on;
        // The column is wrapped in a QVariant because appending a list to a QVariantList directly
        // would join its elements. {{true, false}, {false, true}} must become two columns, not
        // four flags.
        map << QVariant(cells);
    }
    return map;
}

// Shared ground for the file tests: a clean program state with its own folder, the captured output
// and a count of success notifications. Tests usually set the mixer state, export or seal a file,
// and then import it over different values.
class PresetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts the notification sent after an accepted import and checks that it carries neither
        // an object nor user information. Observers therefore have to read the new values from the
        // shared state.
        platform::NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("entranceFileSuccesName"), [this](const platform::Notification& n) {
                ++successPosts;
                EXPECT_FALSE(n.object.isValid());
                EXPECT_TRUE(n.userInfo.isEmpty());
            });
    }

    QString path(const QString& name) const { return clean.dir() + QLatin1Char('/') + name; }
    static QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }

    // A mixer state that differs from the defaults everywhere.
    static void setMixerState() {
        state().deviceName = QStringLiteral("Plovik One");
        state().deviceVersion = QStringLiteral("6.72");
        state().sampleRate = QStringLiteral("96000Hz");
        state().micIn1Volume = 7;
        state().micIn2Volume = 12;
        state().micOutVolume = 80.5;
        state().micOTGOutVolume = 33;
        state().mic48VState = 1;
        state().micMuteState = 1;
        state().mic2MuteState = 0;
        state().mic2HizState = 1;
        state().hpMuteState = 0;
        state().hpHiState = 1;
        defaults().setValue(kMapKey, routingMap({{true, false}, {false, true}}));
        defaults().setValue(QStringLiteral("isPercent"), true);
        defaults().setValue(QStringLiteral("channelRowName2"), QStringLiteral("Vocal"));
        // A name outside ASCII, so the round trip also covers text encoding.
        defaults().setValue(QStringLiteral("channelName12"), QStringLiteral("耳机"));
    }

    // A different state to load over.
    static void scrambleMixerState() {
        state().sampleRate = QStringLiteral("44100Hz");
        state().micIn1Volume = state().micIn2Volume = state().micOutVolume = state().micOTGOutVolume = 1;
        state().mic48VState = state().micMuteState = state().mic2MuteState = 0;
        state().mic2HizState = state().hpMuteState = state().hpHiState = 0;
        defaults().setValue(kMapKey, routingMap({{false}}));
        defaults().setValue(QStringLiteral("isPercent"), false);
        defaults().setValue(QStringLiteral("channelRowName2"), QStringLiteral("old"));
        defaults().setValue(QStringLiteral("channelName12"), QStringLiteral("old"));
    }

    // The plaintext of a program-written file, read back by the independent implementation.
    QJsonObject exportedDocument(QByteArray* plaintext = nullptr) {
        const QString file = path(QStringLiteral("export.qav"));
        // The export runs through the program and the opening through Python, so a mistake made
        // equally in the program's own sealing and opening would still be noticed.
        helper().exportPreset(QAVExportFileHelper::okResponse, url(file));
        const std::optional<QByteArray> plain = openWithPython(file);
        EXPECT_TRUE(plain.has_value()) << "the independent implementation could not open the file";
        // A function that returns a value cannot use ASSERT, so the failure is recorded above and
        // an empty object is returned here.
        if (!plain) return {};
        if (plaintext) *plaintext = *plain;
        return QJsonDocument::fromJson(*plain).object();
    }

    // Acts as a file dialog that was confirmed with this file.
    PresetImportResult importFile(const QString& file) {
        return helper().importPreset(QAVExportFileHelper::okResponse, url(file));
    }

public:
    // Seals arbitrary bytes with the program's own sealing (its format is checked
    // against the independent implementation separately).
    void sealWithProgram(const QByteArray& plaintext, const QString& file) {
        // Success is recognised by the printed line. The log is then cleared, so a test that
        // counts output lines sees only those of the import that follows.
        helper().encryptAndWrite(plaintext, url(file));
        ASSERT_NE(log.standardOutput().find("File encrypted successfully."), std::string::npos);
        log.clear();
    }

protected:
    // Members are destroyed in reverse order, so the output capture ends before the clean state is
    // taken down.
    testing_support::CleanState clean;
    testing_support::LogCapture log;
    int successPosts = 0;
};

// ---- key derivation and the sealed box ---------------------------------------------

TEST(PresetKey, DerivationFollowsTheLengthTable) {
    // The source is longer than the largest key, so the last two rows show that extra bytes are
    // cut off.
    const QByteArray source = "0123456789abcdefghijklmnopqrstuvwxyzABCD";  // 40 bytes
    const struct {
        int materialLength;
        int keyLength;
    } table[] = {{0, 16}, {1, 16}, {15, 16}, {16, 24}, {17, 24}, {23, 24},
                 {24, 32}, {31, 32}, {32, 32}, {33, 32}, {40, 32}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.materialLength);
        const QByteArray material = source.left(row.materialLength);
        const QByteArray key = QAVExportFileHelper::deriveKey(material);
        ASSERT_EQ(key.size(), row.keyLength);
        // At most 32 bytes of the material are kept and the rest of the key is zeros. 15 bytes
        // give a 16-byte key with one zero, while 16 bytes already give a 24-byte key with eight,
        // and 40 bytes are cut to 32.
        const int kept = std::min(row.materialLength, 32);
        EXPECT_EQ(key.left(kept), material.left(kept));
        EXPECT_EQ(key.mid(kept), QByteArray(row.keyLength - kept, '\0'));
    }
}

// The text has 17 bytes and so falls in the range from 16 to 23 that gives a 24-byte key, leaving
// 24 - 17 = 7 zeros.
TEST(PresetKey, DefaultKeyTextGivesAes192KeyWithSevenZeroBytes) {
    const QByteArray key = QAVExportFileHelper::deriveKey("TideLampCove70936");
    EXPECT_EQ(key, QByteArray("TideLampCove70936") + QByteArray(7, '\0'));
}

TEST(SealedBox, MatchesTheIndependentImplementationForEveryAesVariant) {
    QTemporaryDir dir;
    // A 12-byte nonce shared by both implementations. With the same key, nonce and plaintext,
    // AES-GCM gives the same bytes, so whole boxes can be compared.
    const QByteArray nonce = QByteArray::fromHex("00112233445566778899aabb");
    const QByteArray plaintext = "{\"name\":\"x\"}";
    const QString in = dir.filePath(QStringLiteral("in")), out = dir.filePath(QStringLiteral("out"));
    writeBytes(in, plaintext);
    for (int keyLength : {16, 24, 32}) {
        SCOPED_TRACE(keyLength);
        QByteArray key(keyLength, '\0');
        // Each key byte is different, so a shortened or reordered key could not go unnoticed.
        for (int i = 0; i < keyLength; ++i) key[i] = char(0x40 + i);
        const preset::SealResult ours = preset::sealWithNonce(key, nonce, plaintext);
        ASSERT_TRUE(runTool(QStringLiteral("seal"), in, out, QStringLiteral("hex:") + key.toHex(), nonce));
        EXPECT_EQ(ours.box, readBytes(out));
        // Opens the Python box as well, so that both directions are covered for this key length.
        EXPECT_EQ(preset::open(key, readBytes(out)).plaintext, plaintext);
    }
}

// With no ciphertext the box is just the nonce and the tag, which makes it the smallest box that
// can be opened.
TEST(SealedBox, SealsAndOpensAnEmptyPlaintext) {
    const QByteArray key(24, 'k');
    const preset::SealResult sealed = preset::seal(key, {});
    ASSERT_EQ(sealed.box.size(), preset::sealedOverhead);
    EXPECT_EQ(preset::open(key, sealed.box).plaintext, QByteArray());
}

// ---- export ------------------------------------------------------------------------

TEST_F(PresetFiles, RoundTripRestoresEveryValueAndPostsOnce) {
    setMixerState();
    // Taken before the export, so it is the state that the import must bring back exactly.
    const QString saved = snapshot();
    // The space in the name shows that the address is printed in its encoded form, as
    // my%20preset.qav.
    const QString file = path(QStringLiteral("my preset.qav"));
    helper().exportPreset(QAVExportFileHelper::okResponse, url(file));
    EXPECT_EQ(lines(log.standardOutput()),
              (std::vector<std::string>{url(file).toString(QUrl::FullyEncoded).toStdString(),
                                        "File encrypted successfully."}));
    EXPECT_NE(log.standardOutput().find("my%20preset.qav"), std::string::npos);

    scrambleMixerState();
    // Drops the two lines printed by the export, so the final check counts only what the import
    // prints.
    log.clear();
    EXPECT_EQ(importFile(file), PresetImportResult::accepted);
    EXPECT_EQ(snapshot(), saved);
    EXPECT_EQ(successPosts, 1);
    EXPECT_EQ(lines(log.standardOutput()), std::vector<std::string>{"File decrypted successfully."});
}

TEST_F(PresetFiles, ObserversSeeTheLoadedValues) {
    setMixerState();
    const QString file = path(QStringLiteral("a.qav"));
    helper().exportPreset(QAVExportFileHelper::okResponse, url(file));
    scrambleMixerState();
    QString seenRate;
    // Reads the shared state inside the callback. The import must therefore store its values
    // before it posts, or an observer would still see 44100Hz.
    platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("entranceFileSuccesName"),
        [&](const platform::Notification&) { seenRate = state().sampleRate; });
    importFile(file);
    // Checked directly after the import, so the notification has to be delivered before
    // importPreset() returns.
    EXPECT_EQ(seenRate, QStringLiteral("96000Hz"));
}

TEST_F(PresetFiles, ProgramFileOpensWithTheIndependentImplementation) {
    setMixerState();
    QByteArray plaintext;
    const QJsonObject document = exportedDocument(&plaintext);
    // The file is longer than its plaintext by 28 bytes: 12 for the nonce and 16 for the tag.
    EXPECT_EQ(readBytes(path(QStringLiteral("export.qav"))).size(), plaintext.size() + 28);
    EXPECT_EQ(plaintext, compact(document));  // compact: no spaces, no line breaks
    EXPECT_EQ(document.value("name"), QJsonValue("Plovik One"));
    EXPECT_EQ(document.value("version"), QJsonValue("6.72"));
    EXPECT_EQ(document.value("micOutVolume"), QJsonValue(80.5));
    EXPECT_EQ(document.value("channelName12"), QJsonValue("耳机"));
    EXPECT_EQ(document.value("isPercent"), QJsonValue(true));
    EXPECT_EQ(document.value("array"), QJsonValue(QJsonArray{QJsonArray{true, false}, QJsonArray{false, true}}));
    // The switch states are JSON integers, not fractions.
    EXPECT_TRUE(plaintext.contains("\"mic48VState\":1,") || plaintext.endsWith("\"mic48VState\":1}"));
}

// With clean user defaults no channel names are stored, so exactly the fixed keys remain. keys()
// returns them sorted, which is why the expected list is alphabetical and not in the order of
// writing.
TEST_F(PresetFiles, ExportWithNothingStoredHasTheSeventeenFixedKeys) {
    const QJsonObject document = exportedDocument();
    const QStringList expected{"array", "ext1", "ext2", "hpHiState", "hpMuteState", "isPercent",
                               "mic2HizState", "mic2MuteState", "mic48VState", "micIn1volume",
                               "micIn2volume", "micMuteState", "micOTGOutVolume", "micOutVolume",
                               "name", "sampleRate", "version"};
    EXPECT_EQ(document.keys(), expected);
    EXPECT_EQ(document.value("array"), QJsonValue(QJsonArray()));
    EXPECT_EQ(document.value("isPercent"), QJsonValue(false));
    EXPECT_EQ(document.value("ext1"), QJsonValue(""));
    EXPECT_EQ(document.value("ext2"), QJsonValue(""));
}

TEST_F(PresetFiles, ExportAddsOnlyTheTwelveChannelNamesThatAreStored) {
    defaults().setValue(QStringLiteral("channelName4"), QStringLiteral("Monitor"));
    // Being stored is what counts, not having content: the null string is exported as an empty
    // text.
    defaults().setValue(QStringLiteral("channelRowName10"), QString());  // stored, though empty
    defaults().setValue(QStringLiteral("channelName3"), QStringLiteral("odd"));  // not one of the twelve
    defaults().setValue(QStringLiteral("channelName6"), 5);                   // not a text
    const QJsonObject document = exportedDocument();
    // The 17 fixed keys plus two names. channelName3 and the number under channelName6 are left
    // out without stopping the export.
    EXPECT_EQ(document.size(), 19);
    EXPECT_EQ(document.value("channelName4"), QJsonValue("Monitor"));
    EXPECT_EQ(document.value("channelRowName10"), QJsonValue(""));
}

TEST_F(PresetFiles, TwoSavesOfOneStateDifferButBothLoad) {
    setMixerState();
    const QString first = path(QStringLiteral("1.qav")), second = path(QStringLiteral("2.qav"));
    helper().exportPreset(QAVExportFileHelper::okResponse, url(first));
    helper().exportPreset(QAVExportFileHelper::okResponse, url(second));
    const QByteArray a = readBytes(first), b = readBytes(second);
    // The ciphertext is as long as the plaintext, so equal states give files of equal size even
    // though their bytes differ.
    EXPECT_EQ(a.size(), b.size());
    EXPECT_NE(a.left(12), b.left(12));  // a fresh nonce each time
    EXPECT_EQ(importFile(first), PresetImportResult::accepted);
    EXPECT_EQ(importFile(second), PresetImportResult::accepted);
}

// A cancelled response with a valid address and a confirmed response without one are both ignored.
// notRun keeps this apart from a file that was read and refused, and nothing is printed.
TEST_F(PresetFiles, CancelledDialogsDoNothing) {
    const QString file = path(QStringLiteral("x.qav"));
    helper().exportPreset(0, url(file));
    helper().exportPreset(QAVExportFileHelper::okResponse, QUrl());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(helper().importPreset(0, url(file)), PresetImportResult::notRun);
    EXPECT_EQ(helper().importPreset(QAVExportFileHelper::okResponse, QUrl()), PresetImportResult::notRun);
    EXPECT_EQ(log.standardOutput(), "");
}

// Save failures must never cost the user the preset already at that path.
TEST_F(PresetFiles, FailedSaveKeepsTheOldFile) {
    setMixerState();
    const QString file = path(QStringLiteral("keep.qav"));
    const QByteArray old(200, 'o');
    writeBytes(file, old);
    {
        // Limits files to 16 bytes, less than the 28 bytes that the nonce and tag alone take, so
        // the write must fail. The limit ends with the block, before the checks begin.
        testing_support::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.applied());
        helper().exportPreset(QAVExportFileHelper::okResponse, url(file));
    }
    EXPECT_EQ(readBytes(file), old);
    // Looks for leftovers of the failed save as well: no partly written file whose name starts the
    // same way may remain, hidden or not.
    EXPECT_EQ(QDir(clean.dir()).entryList({QStringLiteral("keep*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("keep.qav")});
    const std::vector<std::string> printed = lines(log.standardOutput());
    // The first line is the address, printed before the write is tried, and the second is the
    // system's text for a file that is too large.
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[1], "Error encrypting file: " + std::string(std::strerror(EFBIG))) << printed[1];
}

TEST_F(PresetFiles, SaveIntoAMissingFolderReportsTheError) {
    helper().exportPreset(QAVExportFileHelper::okResponse, url(path(QStringLiteral("none/x.qav"))));
    const std::vector<std::string> printed = lines(log.standardOutput());
    ASSERT_EQ(printed.size(), 2u);
    // Only the beginning is compared, because the rest is the reason given for the failed write.
    EXPECT_EQ(printed[1].rfind("Error encrypting file: ", 0), 0u) << printed[1];
}

// ---- import: files that are refused ------------------------------------------------

struct RefusedFile {
    // Becomes part of the test name, so it must be unique and may contain only letters, digits and
    // underscores.
    const char* name;
    // Writes the file at the given path; the fixture gives access to the program's sealing.
    std::function<void(PresetFiles&, const QString&)> make;
    std::vector<std::string> printedPrefixes;  // one per printed line
};

// Prints the case name when a test fails. Without it GoogleTest would fall back to dumping the
// bytes of the structure.
void PrintTo(const RefusedFile& file, std::ostream* os) { *os << file.name; }

class RefusedFiles : public PresetFiles, public ::testing::WithParamInterface<RefusedFile> {};

// A complete preset whose values differ from setMixerState(), for example 192000Hz against 96000Hz
// and a volume of 18 against 7. If a refused file were loaded after all, the snapshot would
// change.
QByteArray validPreset(const QString& name) {
    return compact({{"name", name}, {"sampleRate", "192000Hz"}, {"micIn1volume", 18},
                    {"isPercent", true}, {"channelName2", "new"}, {"array", QJsonArray{QJsonArray{true}}}});
}

void alterByteAt(const QString& file, qsizetype index) {
    QByteArray bytes = readBytes(file);
    // A negative index counts from the end, so -1 means the last byte.
    if (index < 0) index += bytes.size();
    // Flipping one bit guarantees that the byte changes, whatever value it had.
    bytes[index] = char(bytes[index] ^ 0x01);
    writeBytes(file, bytes);
}

// Defined before the table that copies it, because objects in one source file are initialised in
// the order they are written.
const std::vector<std::string> kDecryptError{"Error decrypting file: "};

// A preset that is valid but padded with JSON white space to a file of `fileSize` bytes.
QByteArray paddedPreset(qsizetype fileSize) {
    QByteArray plaintext = validPreset("Plovik One");
    // Sealing adds a fixed number of bytes, so that amount is taken off first. For a 1000-byte
    // file and a 100-byte preset it appends 1000 - 28 - 100 = 872 spaces.
    plaintext.append(fileSize - preset::sealedOverhead - plaintext.size(), ' ');
    return plaintext;
}

// The expected lines show how far each file gets. A file that cannot be read or opened prints one
// decryption error. A file that opens but has an unsuitable name prints only the success line, and
// unusable JSON prints its own error before that line. The message about successful decryption
// therefore does not mean that the preset was accepted. The 27-byte file is one byte shorter than
// an empty box.
const RefusedFile kRefusedFiles[] = {
    {"LargerThanAPresetCanBe",
     [](PresetFiles& t, const QString& f) { t.sealWithProgram(paddedPreset(QAVExportFileHelper::maxFileSize + 1), f); },
     kDecryptError},
    {"OtherInterfaceName",
     [](PresetFiles& t, const QString& f) { t.sealWithProgram(validPreset("Other Box"), f); },
     {"File decrypted successfully."}},
    {"EmptyFile", [](PresetFiles&, const QString& f) { writeBytes(f, {}); }, kDecryptError},
    {"TwentySevenBytes", [](PresetFiles&, const QString& f) { writeBytes(f, QByteArray(27, 'x')); }, kDecryptError},
    {"MissingFile", [](PresetFiles&, const QString&) {}, kDecryptError},
    {"AlteredNonceByte",
     [](PresetFiles& t, const QString& f) {
         t.sealWithProgram(validPreset("Plovik One"), f);
         // The nonce takes bytes 0 to 11, so this changes the nonce and leaves ciphertext and tag
         // as they were.
         alterByteAt(f, 3);
     },
     kDecryptError},
    {"AlteredCiphertextByte",
     [](PresetFiles& t, const QString& f) {
         t.sealWithProgram(validPreset("Plovik One"), f);
         // The ciphertext begins at byte 12, so byte 20 lies within it.
         alterByteAt(f, 20);
     },
     kDecryptError},
    {"AlteredTagByte",
     [](PresetFiles& t, const QString& f) {
         t.sealWithProgram(validPreset("Plovik One"), f);
         // The tag stands at the end of the box, so the last byte belongs to it.
         alterByteAt(f, -1);
     },
     kDecryptError},
    {"OtherKeyText",
     [](PresetFiles&, const QString& f) { sealWithPython(validPreset("Plovik One"), f, "text:AnotherKeyText12"); },
     kDecryptError},
    {"JsonArray",
     [](PresetFiles& t, const QString& f) { t.sealWithProgram("[{\"name\":\"Plovik One\"}]", f); },
     {"Failed to convert JSON string to dictionary.", "File decrypted successfully."}},
    {"NotJson",
     [](PresetFiles& t, const QString& f) { t.sealWithProgram("{\"name\":\"Plovik One\",", f); },
     {"Error: ", "File decrypted successfully."}},
    {"NotUtf8",
     [](PresetFiles& t, const QString& f) { t.sealWithProgram("{\"name\":\"Plovik One\xff\"}", f); },
     {"Error: ", "File decrypted successfully."}},
    {"EmptyObject",
     [](PresetFiles& t, const QString& f) { t.sealWithProgram("{}", f); },
     {"File decrypted successfully."}},
    {"NameNotAText",
     [](PresetFiles& t, const QString& f) { t.sealWithProgram("{\"name\":5,\"sampleRate\":\"1Hz\"}", f); },
     {"File decrypted successfully."}},
    {"NoName",
     [](PresetFiles& t, const QString& f) { t.sealWithProgram("{\"sampleRate\":\"1Hz\"}", f); },
     {"File decrypted successfully."}},
};

TEST_P(RefusedFiles, AreRefusedAndChangeNothing) {
    setMixerState();
    const QString file = path(QStringLiteral("refused.qav"));
    GetParam().make(*this, file);
    // Taken after the file has been made, so that any difference found later comes from the import
    // alone.
    const QString before = snapshot();
    // Removes what making the file printed, since the number of lines is checked exactly.
    log.clear();

    EXPECT_EQ(importFile(file), PresetImportResult::refused);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(successPosts, 0);
    const std::vector<std::string> printed = lines(log.standardOutput());
    // Must stop the test when the counts differ, because the loop below uses the same index for
    // both lists.
    ASSERT_EQ(printed.size(), GetParam().printedPrefixes.size()) << log.standardOutput();
    for (size_t i = 0; i < printed.size(); ++i)
        EXPECT_EQ(printed[i].rfind(GetParam().printedPrefixes[i], 0), 0u) << printed[i];
}

INSTANTIATE_TEST_SUITE_P(Import, RefusedFiles, ::testing::ValuesIn(kRefusedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- import: accepted files --------------------------------------------------------

TEST_F(PresetFiles, IndependentlySealedFileLoads) {
    // The import compares this with the name in the file, so it has to be set before a preset can
    // be accepted.
    state().deviceName = QStringLiteral("Plovik One");
    const QString file = path(QStringLiteral("python.qav"));
    // The version in the file matches nothing set here and the preset still loads. Several fixed
    // keys are missing too, which does not lead to a refusal.
    sealWithPython(compact({{"version", "9.99"}, {"name", "Plovik One"}, {"sampleRate", "88200Hz"},
                            {"micOutVolume", 42.25}, {"hpHiState", 1}, {"isPercent", true},
                            {"array", QJsonArray{QJsonArray{false, true}}},
                            {"channelRowName4", "Guitar"}}),
                   file);
    EXPECT_EQ(importFile(file), PresetImportResult::accepted);
    EXPECT_EQ(state().sampleRate, QStringLiteral("88200Hz"));
    EXPECT_EQ(state().micOutVolume, 42.25);
    EXPECT_EQ(state().hpHiState, 1);
    EXPECT_EQ(defaults().objectForKey(QStringLiteral("isPercent")), QVariant(true));
    EXPECT_EQ(defaults().objectForKey(kMapKey), QVariant(routingMap({{false, true}})));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("channelRowName4")), QStringLiteral("Guitar"));
    EXPECT_EQ(successPosts, 1);
}

// The bound itself is still allowed. The refused file LargerThanAPresetCanBe is one byte longer,
// so the two tests together fix the exact limit.
TEST_F(PresetFiles, AFileAtTheSizeBoundLoads) {
    state().deviceName = QStringLiteral("Plovik One");
    const QString file = path(QStringLiteral("large.qav"));
    sealWithProgram(paddedPreset(QAVExportFileHelper::maxFileSize), file);
    // Confirms that the padding hit the bound precisely, otherwise the import would prove nothing
    // about it.
    ASSERT_EQ(QFileInfo(file).size(), QAVExportFileHelper::maxFileSize);
    EXPECT_EQ(importFile(file), PresetImportResult::accepted);
    EXPECT_EQ(state().sampleRate, QStringLiteral("192000Hz"));
}

// Upper and lower case must match, and an empty name fits only an empty device name. An accented
// letter written as one code point equals the same letter written as a base letter plus a
// combining accent.
TEST_F(PresetFiles, NameMustEqualTheSharedDeviceName) {
    const struct {
        const char* device;
        const char* file;
        bool accepted;
    } table[] = {
        {"", "", true},                     // no interface seen yet
        {"", "Plovik One", false},
        {"Plovik One", "", false},
        {"Plovik One", "plovik one", false},
        {"Caf\u00e9", "Cafe\u0301", true},  // canonically equivalent
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.file);
        state().deviceName = QString::fromUtf8(row.device);
        const QString file = path(QStringLiteral("name.qav"));
        sealWithProgram(compact({{"name", QString::fromUtf8(row.file)}}), file);
        EXPECT_EQ(importFile(file), row.accepted ? PresetImportResult::accepted : PresetImportResult::refused);
    }
    // One notification for each of the two accepted rows and none for the refused ones.
    EXPECT_EQ(successPosts, 2);
}

// One key with a value of the wrong type: that target keeps its value, all others load.
// Every value of the good preset differs from the state it is loaded over.
struct TypeMismatch {
    const char* key;
    // Kept as JSON text because some cases, such as null or 1e300, are easiest to state in the
    // form they have in a file.
    const char* badValue;  // JSON text
};

void PrintTo(const TypeMismatch& m, std::ostream* os) { *os << m.key << '=' << m.badValue; }

// Where the snapshot keeps the target of a file key.
QString snapshotKeyOf(const QString& fileKey) {
    if (fileKey == QLatin1String("array")) return QStringLiteral("defaults/") + kMapKey;
    if (fileKey == QLatin1String("isPercent") || fileKey.startsWith(QLatin1String("channel")))
        return QStringLiteral("defaults/") + fileKey;
    return fileKey;
}

class TypeMismatches : public PresetFiles, public ::testing::WithParamInterface<TypeMismatch> {};

// Includes values that must be accepted although they look unusual: a fractional volume of 16.5, a
// switch state written as 1.0 and an empty routing column. A new value has to differ from
// setMixerState(), or a skipped key could not be told from a loaded one.
const QJsonObject kGoodPreset{
    {"name", "Plovik One"},       {"version", "6.72"},        {"sampleRate", "192000Hz"},
    {"micIn1volume", 15},         {"micIn2volume", 16.5},     {"micOutVolume", 100},
    {"micOTGOutVolume", 66},      {"mic48VState", 0},         {"micMuteState", 0},
    {"mic2MuteState", 1.0},       {"mic2HizState", 0},        {"hpMuteState", 1},
    {"hpHiState", 0},             {"isPercent", false},       {"channelName2", "new name"},
    {"array", QJsonArray{QJsonArray{true, true}, QJsonArray{}}},
};

TEST_P(TypeMismatches, SkipOnlyThatKey) {
    const QString file = path(QStringLiteral("types.qav"));
    // Sets the same starting state each time, loads the preset over it and returns the state from
    // before the import. The good and the bad preset can then be compared from equal starting
    // points.
    const auto loadOver = [&](const QJsonObject& preset) {
        setMixerState();
        defaults().setValue(QStringLiteral("channelName2"), QStringLiteral("old name"));
        const QString before = snapshot();
        sealWithProgram(compact(preset), file);
        EXPECT_EQ(importFile(file), PresetImportResult::accepted);
        return before;
    };
    loadOver(kGoodPreset);
    QJsonObject allLoaded = QJsonDocument::fromJson(snapshot().toUtf8()).object();

    QJsonObject bad = kGoodPreset;
    // The value is wrapped in an array because QJsonDocument only parses an array or an object at
    // the top level.
    const QJsonDocument value = QJsonDocument::fromJson(QByteArray("[") + GetParam().badValue + "]");
    ASSERT_TRUE(value.isArray()) << GetParam().badValue;
    bad.insert(QLatin1String(GetParam().key), value.array().first());
    const QJsonObject before = QJsonDocument::fromJson(loadOver(bad).toUtf8()).object();

    // Starts from the result of the good preset and puts back one old value. For a micIn1volume of
    // "5" the expected volume is 7 from the starting state, while the other keys have their new
    // values.
    QJsonObject expected = allLoaded;
    const QString target = snapshotKeyOf(QString::fromLatin1(GetParam().key));
    expected.insert(target, before.value(target));
    EXPECT_EQ(snapshot(), QString::fromUtf8(compact(expected)));
    // One for the good preset and one for the damaged one, as a bad value does not lead to the
    // file being refused.
    EXPECT_EQ(successPosts, 2);
}

// A type must match exactly: 0 is not a boolean, true is not a number, and 2.5 or 1e30 cannot be a
// switch state. One wrong cell or column discards the whole routing map, so no partly loaded map
// is stored. Values out of range are skipped and not moved to the nearest limit, so an input
// volume of 19 leaves the old 7 in place.
INSTANTIATE_TEST_SUITE_P(
    Import, TypeMismatches,
    ::testing::Values(TypeMismatch{"micIn1volume", "\"5\""}, TypeMismatch{"micIn2volume", "true"},
                      TypeMismatch{"micOutVolume", "null"}, TypeMismatch{"micOTGOutVolume", "[66]"},
                      TypeMismatch{"sampleRate", "48000"}, TypeMismatch{"mic48VState", "2.5"},
                      TypeMismatch{"micMuteState", "\"1\""}, TypeMismatch{"mic2MuteState", "true"},
                      TypeMismatch{"mic2HizState", "1e30"}, TypeMismatch{"hpMuteState", "{}"},
                      TypeMismatch{"hpHiState", "null"}, TypeMismatch{"isPercent", "0"},
                      TypeMismatch{"isPercent", "\"false\""}, TypeMismatch{"channelName2", "5"},
                      TypeMismatch{"array", "\"map\""}, TypeMismatch{"array", "[true,false]"},
                      TypeMismatch{"array", "[[true,1]]"}, TypeMismatch{"array", "[[true],{}]"},
                      // Out of range is as damaged as the wrong type, and is never taken at
                      // the loudest end.
                      TypeMismatch{"micIn1volume", "19"}, TypeMismatch{"micIn2volume", "-1"},
                      TypeMismatch{"micIn1volume", "1e300"}, TypeMismatch{"micOutVolume", "1e308"},
                      TypeMismatch{"micOutVolume", "127.5"}, TypeMismatch{"micOutVolume", "-1"},
                      TypeMismatch{"micOTGOutVolume", "100.5"}, TypeMismatch{"micOTGOutVolume", "-1e-9"},
                      TypeMismatch{"mic48VState", "2"}, TypeMismatch{"hpMuteState", "-1"}),
    [](const auto& info) {
        // Several keys occur more than once, and GoogleTest requires unique names, so the index is
        // added.
        return std::string(info.param.key) + "_" + std::to_string(info.index);
    });

// Text values are stored when their key begins with "channel", including names that an export
// would not write. The test for the prefix respects case, so Channel7 is ignored, and a stored
// name missing from the file stays as it was.
TEST_F(PresetFiles, ChannelKeysAreStoredWithoutRemovingOthers) {
    state().deviceName = QStringLiteral("Plovik One");
    defaults().setValue(QStringLiteral("channelName2"), QStringLiteral("kept"));
    const QString file = path(QStringLiteral("channels.qav"));
    sealWithProgram(compact({{"name", "Plovik One"},
                             {"channelName4", "Monitor"},
                             {"channelExtra", "also stored"},
                             {"channelRowName13", "beyond the twelve"},
                             {"channelName6", 6},
                             {"Channel7", "not the prefix"},
                             {"other", "ignored"}}),
                    file);
    EXPECT_EQ(importFile(file), PresetImportResult::accepted);
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("channelName2")), QStringLiteral("kept"));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("channelName4")), QStringLiteral("Monitor"));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("channelExtra")), QStringLiteral("also stored"));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("channelRowName13")), QStringLiteral("beyond the twelve"));
    QStringList keys = defaults().allKeys();
    // Sorted so that the comparison does not depend on the order in which the store lists its
    // keys.
    keys.sort();
    // The exact list also shows that nothing was stored for the number under channelName6, nor for
    // the map and isPercent, which the file does not contain.
    EXPECT_EQ(keys, (QStringList{"channelExtra", "channelName2", "channelName4", "channelRowName13"}));
}

}  // namespace

TEST_F(PresetFiles, AnOverLongRoutingMapIsCutToTheMatrixOnLoadAndOnSave) {
    state().deviceName = QStringLiteral("Plovik One");
    // 30 columns of 40 flags, column c routed from row c; damage only past the cut.
    const auto longMap = [](int columns, int rows) {
        // Builds a map whose flag is on where row and column agree. A smaller map is thus exactly
        // the top left part of a larger one, and the same function can give the expected result.
        QJsonArray map;
        for (int c = 0; c < columns; ++c) {
            QJsonArray flags;
            for (int r = 0; r < rows; ++r) flags.append(r == c);
            map.append(flags);
        }
        return map;
    };
    QJsonArray loaded = longMap(30, 40);
    QJsonArray first = loaded[0].toArray();
    // Flag 30 lies past the 16 that are kept. A number in place of a flag would otherwise discard
    // the whole map, so the map must be cut before its types are checked.
    first[30] = 1;
    // toArray() returned a copy, so the changed column has to be put back.
    loaded[0] = first;
    // Column 20 lies past the 12 that are kept, so this damage must not matter either.
    loaded[20] = QStringLiteral("damaged");
    const QString file = path(QStringLiteral("long.qav"));
    sealWithProgram(compact({{"name", "Plovik One"}, {"array", loaded}}), file);

    EXPECT_EQ(importFile(file), PresetImportResult::accepted);
    // 12 columns of 16 flags are what remains of the 30 by 40 map.
    const QVariantList expected = longMap(12, 16).toVariantList();
    EXPECT_EQ(defaults().arrayForKey(kMapKey), expected);

    // Written to the store directly and not through an import, so the export has to do its own
    // cutting.
    defaults().setValue(kMapKey, longMap(30, 40).toVariantList());  // a damaged store
    EXPECT_EQ(exportedDocument().value(QStringLiteral("array")).toArray(), longMap(12, 16));
}
