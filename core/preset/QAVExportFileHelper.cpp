#include "core/preset/QAVExportFileHelper.h"

#include "BuildSettings.h"
#include "core/preset/SealedBox.h"
#include "core/state/LevelRanges.h"
#include "core/state/QAVShareHelper.h"
#include "core/state/RoutingMap.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QStringDecoder>

#include <cmath>
#include <optional>

namespace {

const QString kIsPercentKey = QStringLiteral("isPercent");
const QString kChannelPrefix = QStringLiteral("channel");

const char* const kChannelNameKeys[] = {
    "channelRowName2", "channelRowName4", "channelRowName6", "channelRowName8",
    "channelRowName10", "channelRowName12", "channelName2", "channelName4",
    "channelName6", "channelName8", "channelName10", "channelName12",
};

// The preset key text's bytes, made once per process. Never printed or logged.
const QByteArray& keyMaterial() {
    static const QByteArray material(build::presetKey);
    return material;
}

QString localPath(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : QString(); }

// The map feeds the routing code directly, so only a list of lists of Booleans may
// replace the stored one; it is cut to the matrix's size first, as every read does.
std::optional<QVariantList> routingMapOf(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    const QVariantList map = routing_map::bounded(value.toArray().toVariantList());
    for (const QVariant& column : map)
        if (!routing_map::columnFlags(column)) return std::nullopt;
    return map;
}

// A JSON number with an integral value that fits a 64-bit integer (1 and 1.0 alike).
std::optional<long long> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const QVariant exact = value.toVariant();
    if (exact.typeId() == QMetaType::LongLong) return exact.toLongLong();
    const double d = value.toDouble();
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!std::isfinite(d) || d != std::trunc(d) || d < -limit || d >= limit) return std::nullopt;
    return static_cast<long long>(d);
}

// A write that stops short sets no error: only writing the rest again, which then fails
// outright, makes the system name the cause (a full disk, a size limit).
bool writeAll(QSaveFile& file, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) return false;
        done += written;
    }
    return true;
}

bool isGainCode(double level) { return level_ranges::gainCode(level).has_value(); }
bool isHeadphoneLevel(double level) { return level_ranges::headphoneLevel(level).has_value(); }
bool isOtgPercent(double percent) { return level_ranges::otgPercent(percent).has_value(); }

std::optional<QString> validUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

QAVExportFileHelper& QAVExportFileHelper::shared() {
    static QAVExportFileHelper instance;
    return instance;
}

QByteArray QAVExportFileHelper::deriveKey(const QByteArray& material) {
    const qsizetype n = material.size();
    if (n >= 32) return material.left(32);
    const qsizetype length = n < 16 ? 16 : n < 24 ? 24 : 32;
    QByteArray key = material;
    key.append(length - n, '\0');
    return key;
}

void QAVExportFileHelper::encryptAndWrite(const QByteArray& plaintext, const QUrl& url) {
    const auto fail = [](const QString& description) {
        platform::log::printLine(QStringLiteral("Error encrypting file: ") + description);
    };
    const preset::SealResult sealed = preset::seal(deriveKey(keyMaterial()), plaintext);
    if (sealed.box.isEmpty()) return fail(sealed.error);

    const QString path = localPath(url);
    if (path.isEmpty()) return fail(QStringLiteral("only local files can be written"));
    // Written beside the target and renamed over it, so a failed save keeps the old file.
    // Unbuffered, so a short write (a full disk, a size limit) shows in write()'s count
    // instead of being lost in the buffered flush.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(file.errorString());
    if (!writeAll(file, sealed.box)) {
        const QString error = file.errorString();
        file.cancelWriting();
        return fail(error);
    }
    if (!file.commit()) return fail(file.errorString());
    platform::log::printLine("File encrypted successfully.");
}

QJsonObject QAVExportFileHelper::readAndDecrypt(const QUrl& url) {
    const auto fail = [](const QString& description) {
        platform::log::printLine(QStringLiteral("Error decrypting file: ") + description);
        return QJsonObject();
    };
    const QString path = localPath(url);
    if (path.isEmpty()) return fail(QStringLiteral("only local files can be read"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
    // Read one byte past the bound, so a file that grows or misstates its size is caught too.
    const QByteArray box = file.read(maxFileSize + 1);
    if (file.error() != QFileDevice::NoError) return fail(file.errorString());
    if (box.size() > maxFileSize)
        return fail(QStringLiteral("the file is larger than a preset can be (more than %1 bytes)").arg(maxFileSize));

    const preset::OpenResult opened = preset::open(deriveKey(keyMaterial()), box);
    if (!opened.plaintext) return fail(opened.error);

    QJsonObject result;
    // Bytes that are not UTF-8 are as unreadable as text that is not JSON.
    if (const std::optional<QString> text = validUtf8(*opened.plaintext); !text) {
        platform::log::printLine("Error: the deciphered data is not valid UTF-8 text");
    } else {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            platform::log::printLine(QStringLiteral("Error: ") + error.errorString() +
                                     QStringLiteral(" at offset %1").arg(error.offset));
        else if (!document.isObject())
            platform::log::printLine("Failed to convert JSON string to dictionary.");
        else
            result = document.object();
    }
    platform::log::printLine("File decrypted successfully.");
    return result;
}

QJsonObject QAVExportFileHelper::makePresetDocument() const {
    const QAVShareHelper& state = QAVShareHelper::shared();
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    QJsonObject preset{
        {"version", state.deviceVersion},
        {"name", state.deviceName},
        {"array", QJsonArray::fromVariantList(state.channelMapArray())},
        {"micIn1volume", state.micIn1Volume},
        {"micIn2volume", state.micIn2Volume},
        {"micOutVolume", state.micOutVolume},
        {"micOTGOutVolume", state.micOTGOutVolume},
        {"sampleRate", state.sampleRate},
        {"mic48VState", qint64(state.mic48VState)},
        {"micMuteState", qint64(state.micMuteState)},
        {"mic2MuteState", qint64(state.mic2MuteState)},
        {"mic2HizState", qint64(state.mic2HizState)},
        {"hpMuteState", qint64(state.hpMuteState)},
        {"hpHiState", qint64(state.hpHiState)},
        {"isPercent", defaults.boolForKey(kIsPercentKey)},
        {"ext1", QString()},
        {"ext2", QString()},
    };
    for (const char* key : kChannelNameKeys) {
        const QVariant name = defaults.objectForKey(QString::fromLatin1(key));
        if (name.typeId() == QMetaType::QString) preset.insert(QLatin1String(key), name.toString());
    }
    return preset;
}

void QAVExportFileHelper::exportPreset(int response, const QUrl& url) {
    if (response != okResponse || url.isEmpty()) return;
    platform::log::printLine(url.toString(QUrl::FullyEncoded));
    const QByteArray json = QJsonDocument(makePresetDocument()).toJson(QJsonDocument::Compact);
    if (!validUtf8(json)) {
        platform::log::printLine("Failed to convert JSON data to string");
        return;
    }
    encryptAndWrite(json, url);
}

bool QAVExportFileHelper::isFromCurrentDevice(const QJsonObject& preset) const {
    const QJsonValue name = preset.value(QStringLiteral("name"));
    if (preset.isEmpty() || !name.isString()) return false;
    // Equal under canonical equivalence: composed and decomposed accents match.
    return name.toString().normalized(QString::NormalizationForm_D) ==
           QAVShareHelper::shared().deviceName.normalized(QString::NormalizationForm_D);
}

void QAVExportFileHelper::applyPreset(const QJsonObject& preset) {
    QAVShareHelper& state = QAVShareHelper::shared();
    platform::UserDefaults& defaults = platform::UserDefaults::standard();

    if (const std::optional<QVariantList> map = routingMapOf(preset.value(QStringLiteral("array"))))
        state.setChannelMapArray(*map);
    if (const QJsonValue rate = preset.value(QStringLiteral("sampleRate")); rate.isString())
        state.sampleRate = rate.toString();

    // A level outside what its input or output takes is as damaged as one of the wrong
    // type: its field keeps its value, so neither the push nor a later save sees it.
    const struct {
        const char* key;
        double* field;
        bool (*inRange)(double);
    } levels[] = {
        {"micIn1volume", &state.micIn1Volume, isGainCode},
        {"micIn2volume", &state.micIn2Volume, isGainCode},
        {"micOutVolume", &state.micOutVolume, isHeadphoneLevel},
        {"micOTGOutVolume", &state.micOTGOutVolume, isOtgPercent},
    };
    for (const auto& [key, field, inRange] : levels)
        if (const QJsonValue level = preset.value(QLatin1String(key)); level.isDouble() && inRange(level.toDouble()))
            *field = level.toDouble();

    const std::pair<const char*, long long*> switches[] = {
        {"micMuteState", &state.micMuteState}, {"mic2MuteState", &state.mic2MuteState},
        {"mic48VState", &state.mic48VState},   {"mic2HizState", &state.mic2HizState},
        {"hpMuteState", &state.hpMuteState},   {"hpHiState", &state.hpHiState},
    };
    for (const auto& [key, field] : switches)
        if (const std::optional<long long> value = wholeNumber(preset.value(QLatin1String(key)));
            value && (*value == 0 || *value == 1))
            *field = *value;

    if (const QJsonValue percent = preset.value(kIsPercentKey); percent.isBool())
        defaults.setValue(kIsPercentKey, percent.toBool());

    for (auto it = preset.begin(); it != preset.end(); ++it)
        if (it.key().startsWith(kChannelPrefix) && it.value().isString())
            defaults.setValue(it.key(), it.value().toString());
}

PresetImportResult QAVExportFileHelper::importPreset(int response, const QUrl& url) {
    if (response != okResponse || url.isEmpty()) return PresetImportResult::notRun;
    const QJsonObject preset = readAndDecrypt(url);
    if (!isFromCurrentDevice(preset)) return PresetImportResult::refused;
    // "version" is carried in the file for reference only.
    applyPreset(preset);
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("entranceFileSuccesName"));
    return PresetImportResult::accepted;
}
