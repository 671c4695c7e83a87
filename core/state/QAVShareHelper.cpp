/*
 * Holds the mixer state object and the helpers that act on it. The routing map is not a member:
 * its accessors go straight to the user defaults, cutting on read. Route chips are counted per
 * source row by changeIndexQuote and clearIndexQuotes, which post notices so that observers need
 * not poll the counts. layoutSubviewsInRow works on the view it is given and touches no shared
 * state.
 */
#include "core/state/QAVShareHelper.h"

#include "core/state/RoutingMap.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QMetaProperty>
#include <QObject>
#include <QPoint>

namespace {
const QString kChannelMapKey = QStringLiteral("N5VorkelchannelMapArray");
}

QAVShareHelper& QAVShareHelper::shared() {
    static QAVShareHelper* instance = new QAVShareHelper();  // lives to the end of the process
    return *instance;
}

// NaN marks "absent", so one atomic carries both the value and its presence. It is loaded once, so
// the test and the result agree even if another thread stores in between.
std::optional<double> QAVShareHelper::timestamp() const {
    const double t = timestamp_.load();
    if (std::isnan(t)) return std::nullopt;
    return t;
}

void QAVShareHelper::setTimestamp(std::optional<double> seconds) {
    timestamp_.store(seconds ? *seconds : std::numeric_limits<double>::quiet_NaN());
}

QVariantList QAVShareHelper::channelMapArray() const {
    // Cut on every read, so a damaged over-long store is written back at its bounds.
    return routing_map::bounded(platform::UserDefaults::standard().arrayForKey(kChannelMapKey));
}

void QAVShareHelper::setChannelMapArray(const QVariantList& map) {
    platform::UserDefaults::standard().setValue(kChannelMapKey, map);
}

// The chip counts go to 0 without the notices clearIndexQuotes posts, and the routing map in the
// user defaults stays as it is.
void QAVShareHelper::resetForTesting() {
    audio = nullptr;
    buttonTmindArray.clear();
    buttonBmindArray.clear();
    scalar = 0.0f;
    hpratio = otgratio = 0.0f;
    aggregationDevice.reset();
    nullAudioDevice.reset();
    hardwareDevice.reset();
    inputUnits.reset();
    outputUnits.reset();
    deviceName.clear();
    deviceSn.clear();
    deviceVersion.clear();
    firmware = 0;
    isHasOTGVaro = true;
    isInitMonDevice = false;
    isShowMic2 = true;
    sampleRate.clear();
    micIn1Volume = micIn2Volume = micOutVolume = micOTGOutVolume = 0;
    mic48VState = micMuteState = mic2MuteState = mic2HizState = hpMuteState = hpHiState = 0;
    setTimestamp(std::nullopt);
    isInit = false;
    detiNationViewArray.reset();
    channelViewArray.reset();
    indexQuoteArray = QList<long long>(14, 0);
}

// Every addition posts a notice, but a removal does so only when the row reaches 0: two additions
// and two removals on row 3 give two addition notices and one subtraction notice.
void changeIndexQuote(long long index, bool add) {
    auto& counts = QAVShareHelper::shared().indexQuoteArray;
    if (index < 1 || index > counts.size()) return;  // callers pass source rows 1-12
    auto& center = platform::NotificationCenter::defaultCenter();
    long long& count = counts[index - 1];
    if (add) {
        ++count;
        center.post(QStringLiteral("indexQuoteAdditionName"), QVariant::fromValue(index));
        return;
    }
    --count;
    if (count == 0)
        center.post(QStringLiteral("indexQuoteSubtractionName"), QVariant::fromValue(index));
}

void clearIndexQuotes() {
    auto& counts = QAVShareHelper::shared().indexQuoteArray;
    for (qsizetype i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0) continue;
        // Zeroed before the post, so an observer that reads the counts finds the row already
        // empty.
        counts[i] = 0;
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("indexQuoteSubtractionName"),
                                                           QVariant::fromValue<long long>(i + 1));
    }
}

void layoutSubviewsInRow(QObject* view) {
    if (!view) return;
    int i = 0;
    for (QObject* child : view->children()) {
        // Only views take part: they have a writable "pos" (QWidget's geometry origin).
        const int p = child->metaObject()->indexOfProperty("pos");
        if (p < 0 || !child->metaObject()->property(p).isWritable()) continue;
        child->setProperty("pos", QPoint(18 * i, 1));
        // Counts placed views only, so a skipped child leaves no gap: the third view sits at x =
        // 36.
        ++i;
    }
}
