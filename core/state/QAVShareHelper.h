#pragma once
// The process-wide mixer state: one object that the USB link, the audio binding and
// the window read and write. Fields are plain values; the three touched by the audio
// listener thread (scalar, timestamp, isInit) are atomics.
#include <QList>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QAVAudioHelper;
class Engine;
class Output;
class HoverButton;
class QAVDestinationView;
namespace platform::audio {
class AudioDevice;
}

class QAVShareHelper {
public:
    static QAVShareHelper& shared();

    const bool isLikeWindowsUI = true;
    QAVAudioHelper* audio = nullptr;
    QList<HoverButton*> buttonTmindArray;
    QList<HoverButton*> buttonBmindArray;
    std::atomic<float> scalar{0.0f};
    float hpratio = 0.0f;
    float otgratio = 0.0f;
    std::shared_ptr<platform::audio::AudioDevice> aggregationDevice;
    std::shared_ptr<platform::audio::AudioDevice> nullAudioDevice;
    std::shared_ptr<platform::audio::AudioDevice> hardwareDevice;
    std::optional<std::vector<std::shared_ptr<Engine>>> inputUnits;
    std::optional<std::vector<std::shared_ptr<Output>>> outputUnits;
    QString deviceName;
    QString deviceSn;
    QString deviceVersion;
    long long firmware = 0;
    bool isHasOTGVaro = true;
    bool isInitMonDevice = false;
    bool isShowMic2 = true;
    QString sampleRate;
    double micIn1Volume = 0;
    double micIn2Volume = 0;
    double micOutVolume = 0;
    double micOTGOutVolume = 0;
    long long mic48VState = 0;
    long long micMuteState = 0;
    long long mic2MuteState = 0;
    long long mic2HizState = 0;
    long long hpMuteState = 0;
    long long hpHiState = 0;
    std::atomic<bool> isInit{false};
    std::optional<QList<QAVDestinationView*>> detiNationViewArray;
    std::optional<QList<QObject*>> channelViewArray;  // the channel drop cells (widgets)
    QList<long long> indexQuoteArray = QList<long long>(14, 0);

    // Seconds since 1970 of the last attach or detach the window controller handled;
    // absent until then. Read on the audio listener thread.
    std::optional<double> timestamp() const;
    void setTimestamp(std::optional<double> seconds);

    // The routing map under "N5VorkelchannelMapArray", at most 12 columns of 16 flags
    // (see RoutingMap.h); empty when none is stored.
    QVariantList channelMapArray() const;
    void setChannelMapArray(const QVariantList& map);

    // Setters used by the procedural USB monitor.
    void setIsInitMonDevice(bool value) { isInitMonDevice = value; }
    void setDeviceName(const QString& value) { deviceName = value; }
    void setIsHasOTGVaro(bool value) { isHasOTGVaro = value; }
    void setDeviceVersion(const QString& value) { deviceVersion = value; }
    void setFirmware(long long value) { firmware = value; }
    void setIsShowMic2(bool value) { isShowMic2 = value; }
    void setDeviceSn(const QString& value) { deviceSn = value; }

    QAVShareHelper(const QAVShareHelper&) = delete;
    QAVShareHelper& operator=(const QAVShareHelper&) = delete;

    // Tests only: puts every field back to its initial value.
    void resetForTesting();

private:
    QAVShareHelper() = default;
    std::atomic<double> timestamp_{std::numeric_limits<double>::quiet_NaN()};
};

// Per-source-row count of route chips on screen (row 1-based, 1..14).
void changeIndexQuote(long long index, bool add);
// Takes every row's count to 0 the way removals take it there, posting the same
// notice for each row that had chips.
void clearIndexQuotes();

// Places the chips of a channel cell at (18 x i, 1) in subview order.
void layoutSubviewsInRow(QObject* view);
