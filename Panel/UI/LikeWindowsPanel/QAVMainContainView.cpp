/*
 * Builds the panels and then keeps three things in step: the interface, the panels and the state
 * shared through QAVShareHelper. Two timers carry the steady traffic, one copying unit levels into
 * the bars, the other reading switch states into the shared fields. Two notifications carry the
 * rest: one adds a single chip, the other pushes a loaded preset outward. Chips live in a shared
 * list of destination cells which the two middle panels fill, so layout comes before chips. On a
 * preset push the old routing records must be compared with the new map before they are
 * overwritten, as that comparison finds the live routes to switch off.
 */
#include "Panel/UI/LikeWindowsPanel/QAVMainContainView.h"

#include "Panel/UI/LikeWindowsPanel/QAVBLView.h"
#include "Panel/UI/LikeWindowsPanel/QAVBMidView.h"
#include "Panel/UI/LikeWindowsPanel/QAVBRView.h"
#include "Panel/UI/LikeWindowsPanel/QAVBottomView.h"
#include "Panel/UI/LikeWindowsPanel/QAVHardwareOutView.h"
#include "Panel/UI/LikeWindowsPanel/QAVInputProgressView.h"
#include "Panel/UI/LikeWindowsPanel/QAVMicINView.h"
#include "Panel/UI/LikeWindowsPanel/QAVOutProgressView.h"
#include "Panel/UI/LikeWindowsPanel/QAVTMidView.h"
#include "Panel/UI/LikeWindowsPanel/RouteChips.h"
#include "Panel/translations/Translations.h"
#include "Panel/utiles/QAVButtonView.h"
#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/VariantNumbers.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/view/XQCircularView.h"
#include "core/audio/CrosspointLevels.h"
#include "core/audio/Engine.h"
#include "core/audio/Output.h"
#include "core/state/LevelRanges.h"
#include "core/audio/QAVSampleRateMemory.h"
#include "core/state/QAVShareHelper.h"
#include "core/state/RoutingMap.h"
#include "core/usb/HexPercentageConverter.h"
#include "core/usb/LevelCodes.h"
#include "core/usb/NoAnswerBackoff.h"
#include "core/usb/USBMonitor.h"
#include "core/usb/UsbLink.h"
#include "core/usb/UsbRequests.h"
#include "platform/audio/AudioDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// The side panels keep this width at every window size; the middle column takes what is left.
constexpr int kPanelWidth = 345;
constexpr int kSourceRows = 12;
constexpr int kDestinationColumns = 12;

using Units = std::vector<std::shared_ptr<Engine>>;

// Gives nothing rather than 0 for a short list or a null unit, since 0 would be drawn as silence.
std::optional<double> levelOf(const Units& units, std::size_t index)
{
    if (index >= units.size() || !units[index]) return std::nullopt;  // that meter keeps its level
    return units[index]->level();
}

// Feeds units first and first + 1 to the two bars of one meter. The bottom setter is a parameter
// because the two strip classes name it differently (setBotLevel and setBottomLevel), while both
// have setTopLevel. Each side is tested by itself, so a missing unit does not hold back its
// neighbour.
template <typename Meter, typename SetBottom>
void copyPair(const Units& units, std::size_t first, Meter* meter, SetBottom setBottom, double ratio = 1.0)
{
    if (!meter) return;
    if (const auto top = levelOf(units, first)) meter->setTopLevel(*top * ratio);
    if (const auto bottom = levelOf(units, first + 1)) (meter->*setBottom)(*bottom * ratio);
}

// Finds a destination's cell by its 0-based column. The list may be absent or shorter than the
// column asked for, and an entry that is not a widget comes out of the cast as null, so callers
// must check the result.
QWidget* cellAt(int column)
{
    const auto& cells = QAVShareHelper::shared().channelViewArray;
    if (!cells || column < 0 || column >= cells->size()) return nullptr;
    return qobject_cast<QWidget*>(cells->at(column));
}

// The stored percent of a crosspoint (0-based); a stored value outside 0..100 switches it off.
int storedCrosspointPercent(int row, int column)
{
    // The store counts from 1: source 0 into destination 0 is looked up as (1, 1).
    return crosspoint_levels::storedPercent(row + 1, column + 1);
}

// The label shows levelToValue(code), not the code that goes to the interface.
QString micGainText(const QString& prefix, std::uint8_t code)
{
    return prefix + QString::number(levelToValue(code)) + QStringLiteral("dB");
}

// A missing toggle is passed over, so pushSwitches() still sends and stores that switch.
void setToggle(QAVButtonView* toggle, bool on)
{
    if (toggle) toggle->setState(on ? 1 : 0);
}

}  // namespace

// The panels made in this list have no parent yet; layoutPanels() adopts them in stacking order.
// They are const members, so they cannot be created any later than here.
QAVMainContainView::QAVMainContainView(QWidget* parent)
    : QWidget(parent),
      micInView(new QAVMicINView),
      outputView(new QAVHardwareOutView),
      botL(new QAVBLView),
      botR(new QAVBRView),
      bottomVew(new QAVBottomView),
      timer_(new QTimer(this)),
      stateTimer_(new QTimer(this))
{
    // A plain child widget lets its parent show through; with auto-fill on, Qt paints the Window
    // colour set below.
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, QColor(18, 17, 24));
    setPalette(look);
    // The window's content area until the window controller pins the panel to it.
    resize(945, 722);

    timer_->setInterval(kMeterIntervalMs);
    connect(timer_, &QTimer::timeout, this, &QAVMainContainView::timerFired);
    timer_->start();
    // The integer division 1000 / 6 makes this 166 ms.
    stateTimer_->setInterval(kPollIntervalMs);
    connect(stateTimer_, &QTimer::timeout, this, &QAVMainContainView::timerStateFired);
    stateTimer_->start();

    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        QStringLiteral("gridViewBtnIsOnName"),
        [this](const platform::Notification& notification) { gridViewBtnIsOn(notification); }, this);
    center.addObserver(
        QStringLiteral("entranceFileSuccesName"), [this](const platform::Notification&) { entranceFileSucces(); },
        this);

    // Called from a constructor, so this class's own version runs even when a subclass overrides
    // it. The timers are already started, but their ticks come from the event loop and so find the
    // panels in place.
    layoutPanels();
}

QAVMainContainView::~QAVMainContainView()
{
    // Both observers capture this and were added under this as their owner, which is the key they
    // are removed by.
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
}

void QAVMainContainView::layoutPanels()
{
    // Stacking order matters, and so does creation order: the top-middle panel sets the
    // shared cell list to its four cells, the bottom-middle panel appends its eight.
    micInView->setParent(this);
    outputView->setParent(this);
    tMidView_ = new QAVTMidView(this);
    botL->setParent(this);
    botR->setParent(this);
    bMidView_ = new QAVBMidView(this);
    bottomVew->setParent(this);
    placePanels();
    // Comes last because the chips go into the cells that the two middle panels have just listed.
    recoverLastBuildUI();
}

void QAVMainContainView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePanels();
}

void QAVMainContainView::placePanels()
{
    // A resize that arrives before the middle panels exist is ignored; layoutPanels() places
    // everything itself once it has made them.
    if (!tMidView_ || !bMidView_) return;
    const int w = width();
    const int h = height();
    // Each row is half the height less 14 at each end; the rows sit 4 apart.
    const int rowHeight = h / 2 - 28;
    // With a height of 722 the upper row runs from 10 to 343 and the lower one from 347 to 680,
    // exactly where the 42 high status bar starts. The 28 and 14 taken off here add up to that 42,
    // so a change to kStatusBarHeight needs a change to both.
    const int lowerTop = h / 2 - 14;
    const int rightX = w - 3 - kPanelWidth;
    const int middleX = 3 + kPanelWidth + 3;
    // With a width of 945, rightX is 597, middleX is 351 and this is 243. It works out as the
    // width less 702, so the panel has to be wider than that for the middle column to show.
    const int middleWidth = rightX - 3 - middleX;
    micInView->setGeometry(3, 10, kPanelWidth, rowHeight);
    outputView->setGeometry(rightX, 10, kPanelWidth, rowHeight);
    tMidView_->setGeometry(middleX, 10, middleWidth, rowHeight);
    botL->setGeometry(3, lowerTop, kPanelWidth, rowHeight);
    botR->setGeometry(rightX, lowerTop, kPanelWidth, rowHeight);
    bMidView_->setGeometry(middleX, lowerTop, middleWidth, rowHeight);
    bottomVew->setGeometry(0, h - kStatusBarHeight, w, kStatusBarHeight);
}

// The flag row < 4 picks out the first four sources, the ones whose strips sit on the hardware
// input panel.
void QAVMainContainView::addRouteChip(int row, int column, int index, QWidget* cell)
{
    XQLabel* chip = route_chips::makeRouteChip(row, column, row < 4, index, cell);
    chip->setParent(cell);
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    chip->show();
}

// The outer index is the destination and the flag index is the source. Chips are only added here,
// never removed, so a caller rebuilding a filled panel has to clear the cells first. A column with
// unreadable flags or without a cell is skipped whole: no chip is shown and no level is sent for
// it.
void QAVMainContainView::recoverLastBuildUI()
{
    const QVariantList map = QAVShareHelper::shared().channelMapArray();
    for (int column = 0; column < map.size() && column < kMaxRestoredColumns; ++column) {
        const auto flags = routing_map::columnFlags(map[column]);
        QWidget* cell = cellAt(column);
        if (!flags || !cell) continue;
        // Counts the chips placed in this cell and serves as the next one's index: flags on at
        // rows 0, 3 and 7 give indexes 0, 1 and 2. Starting at 0 relies on the cell being empty.
        int chips = 0;
        // Flags past the twelve source rows have no source to show; sending them would
        // address another row's device channel.
        const int rows = std::min<int>(static_cast<int>(flags->size()), kSourceRows);
        for (int row = 0; row < rows; ++row) {
            if (!(*flags)[row]) continue;
            addRouteChip(row, column, chips, cell);
            // The map says only whether a crosspoint is on; its level is stored apart, as a
            // percent, and has to be converted to a level code before it is sent.
            const int percent = storedCrosspointPercent(row, column);
            setMatrixVolume(matrixChannelForRow(row), matrixBusForColumn(column),
                            HexPercentageConverter::percentToLevelCode(percent));
            ++chips;
        }
    }
}

// Only draws the chip: no level is sent and the routing map is not touched. A payload of another
// shape is dropped without effect.
void QAVMainContainView::gridViewBtnIsOn(const platform::Notification& notification)
{
    if (notification.object.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap crosspoint = notification.object.toMap();
    const auto row = integerValue(crosspoint.value(QStringLiteral("row")));
    const auto col = integerValue(crosspoint.value(QStringLiteral("col")));
    // Both numbers are held to 1..12 before they are narrowed to int and moved to 0-based. For
    // example, row 3 and col 5 become source 2 in cell 4.
    if (!row || !col || *row < 1 || *row > kSourceRows || *col < 1 || *col > kDestinationColumns) return;
    QWidget* cell = cellAt(int(*col - 1));
    if (!cell) return;
    // The index is taken before the new chip goes in, so it follows the chips already there.
    addRouteChip(int(*row - 1), int(*col - 1), route_chips::chipCount(cell), cell);
}

void QAVMainContainView::entranceFileSucces() { pushPreset(); }

void QAVMainContainView::pushPreset()
{
    pushMicGains();
    pushOtgLevel();
    pushSwitches();
    // Has to follow pushSwitches(): the knob's range depends on the Hi toggle which that step has
    // just set.
    pushHeadphoneLevel();
    pushSampleRate();
    clearChips();
    // The input strips give the rows that had chips their own colour back; the
    // rebuild that follows frames the rows the loaded map routes.
    clearIndexQuotes();
    // Switches off the routes the new map drops; recoverLastBuildUI() then sends the levels of the
    // routes it holds.
    rewriteRoutingRecords();
    recoverLastBuildUI();
}

// A loaded level outside what its input or output takes is damaged: that step is
// skipped and the interface keeps what it has, rather than taking the nearer end.
void QAVMainContainView::pushMicGains()
{
    auto& shared = QAVShareHelper::shared();
    auto& defaults = platform::UserDefaults::standard();
    // One routine serves both microphones. The range check comes first, so device, knob, stored
    // setting and label either all take the new gain or all stay as they were.
    const auto pushGain = [&](std::uint8_t unit, double volume, XQCircularView* view, XQLabel* label,
                              const QString& key, const QString& prefix) {
        const std::optional<long long> gain = level_ranges::gainCode(volume);
        if (!gain) return;
        const auto code = static_cast<std::uint8_t>(*gain);
        setDeviceVolume(1, unit, code);
        view->setProgress(code);
        // QAVMicINView reads this key at the next attach, so the preset's gain is the one it
        // restores.
        defaults.setValue(key, volume);
        label->setText(micGainText(prefix, code));
    };
    pushGain(1, shared.micIn1Volume, micInView->inputVolumeView(), micInView->micVolumeLabel(),
             QStringLiteral("MicIn1VolumeKey"), QStringLiteral("Mic 1："));
    pushGain(2, shared.micIn2Volume, micInView->inputVolumeView2(), micInView->mic2VolumeLabel(),
             QStringLiteral("MicIn2VolumeKey"), QStringLiteral("Mic 2："));
}

void QAVMainContainView::pushOtgLevel()
{
    auto& shared = QAVShareHelper::shared();
    const std::optional<double> loaded = level_ranges::otgPercent(shared.micOTGOutVolume);
    if (!loaded) return;
    const float percent = static_cast<float>(*loaded);
    platform::UserDefaults::standard().setValue(QStringLiteral("OTGOutVolume"), static_cast<double>(percent));
    outputView->output34VolumeView()->setProgress(percent);
    // copyMeterLevels() multiplies the OTG output levels by this: 50 % gives 0.5.
    shared.otgratio = percent / 100.0f;
    // 0..100 % gives 0..127.
    const auto level = static_cast<std::uint8_t>(static_cast<double>(percent) * 127 / 100 + 0.5);
    // The added 0.5 makes the cast round to the nearest code: 50 % is 63.5 and goes out as 64.
    // Channels 3 and 4 are the two sides of one pair and get the same level.
    setDeviceVolume(0, 3, level);
    setDeviceVolume(0, 4, level);
}

// A switch counts as on only when its shared field is exactly 1; another value switches it off.
// Toggle, interface and stored setting are all written for each switch, so none keeps a state from
// before the preset.
void QAVMainContainView::pushSwitches()
{
    auto& shared = QAVShareHelper::shared();
    auto& defaults = platform::UserDefaults::standard();
    // Written as the integers 1 and 0, the form QAVMicINView also uses for its four switches.
    const auto store = [&defaults](const char* key, bool on) {
        defaults.setValue(QString::fromLatin1(key), on ? 1 : 0);
    };

    const bool phantom = shared.mic48VState == 1;
    setToggle(micInView->btn48V(), phantom);
    setDevice48V(1, phantom);
    store("48vKey", phantom);

    const bool mic1Mute = shared.micMuteState == 1;
    setToggle(micInView->inbutn(), mic1Mute);
    setDeviceMute(1, 1, mic1Mute);
    store("MicM1Key", mic1Mute);

    const bool mic2Mute = shared.mic2MuteState == 1;
    setToggle(micInView->btn2Mute(), mic2Mute);
    setDeviceMute(1, 2, mic2Mute);
    store("MicM2Key", mic2Mute);

    const bool hiz = shared.mic2HizState == 1;
    setToggle(micInView->bnt2HIZ(), hiz);
    setDeviceHiz(1, hiz);
    store("HizKey", hiz);

    const bool hpMute = shared.hpMuteState == 1;
    setToggle(outputView->out12butn(), hpMute);
    // The headphone output is two channels, muted together. The poll reads back only channel 1 and
    // takes it for both.
    setDeviceMute(0, 1, hpMute);
    setDeviceMute(0, 2, hpMute);
    store("HPMKey", hpMute);

    const bool hi = shared.hpHiState == 1;
    setToggle(outputView->hiBtn(), hi);
    setDeviceHi(1, hi);
    store("HIKey", hi);
}

void QAVMainContainView::pushHeadphoneLevel()
{
    auto& shared = QAVShareHelper::shared();
    const std::optional<long long> rounded = level_ranges::headphoneLevel(shared.micOutVolume);
    if (!rounded) return;
    const auto level = static_cast<std::uint8_t>(*rounded);
    setDeviceVolume(0, 1, level);
    setDeviceVolume(0, 2, level);
    // The whole-number level replaces the loaded one, so the shared state matches what was sent.
    shared.micOutVolume = level;
    // Stored as the knob stores it, so the next attach restores the preset's level.
    platform::UserDefaults::standard().setValue(QStringLiteral("HPOutVolume"), int(level));
    const bool hiOn = outputView->hiBtn() && outputView->hiBtn()->state() == 1;
    const double range = hiOn ? 127 : 117;
    XQCircularView* knob = outputView->output12VolumeView();
    if (platform::UserDefaults::standard().boolForKey(QStringLiteral("isPercent"))) {
        knob->avgCount = 100;
        // With Hi off, a level of 90 is 90 / 117, about 76.9 %. The knob takes the fraction, while
        // the label drops it and shows 76%.
        const double percent = level / range * 100;
        knob->setProgress(percent);
        knob->label()->setText(QString::number(static_cast<int>(percent)) + QStringLiteral("%"));
    } else {
        knob->avgCount = static_cast<qint64>(range);
        knob->setProgress(level);
        // The label counts down from 127 whichever range is in use: 127 reads 0db and 117 reads
        // -10db.
        knob->label()->setText(QString::number(int(level) - 127) + QStringLiteral("db"));
    }
    // The fraction of the current range, which copyMeterLevels() uses to scale the headphone bars.
    shared.hpratio = static_cast<float>(level / range);
}

void QAVMainContainView::pushSampleRate()
{
    const auto& device = QAVShareHelper::shared().hardwareDevice;
    if (!device) return;
    bool isNumber = false;
    // remove() edits in place, so it works on a copy and the shared text keeps its unit: "48000Hz"
    // is read as 48000.
    const double rate = QString(QAVShareHelper::shared().sampleRate).remove(QStringLiteral("Hz")).toDouble(&isNumber);
    if (!isNumber || !(rate > 0)) return;  // a damaged rate text changes nothing
    const auto current = device->nominalSampleRate();
    // An interface already at this rate is left alone; when its current rate cannot be read, the
    // change goes ahead.
    if (current && *current == rate) return;
    // Posted ahead of the change, so observers hear of it before the device is given the new rate.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("changeSampeRate"));
    QAVSampleRateMemory::choose(*device, rate);
}

void QAVMainContainView::clearChips()
{
    const auto& cells = QAVShareHelper::shared().channelViewArray;
    if (!cells) return;
    for (QObject* cellObject : *cells) {
        auto* cell = qobject_cast<QWidget*>(cellObject);
        if (!cell) continue;
        // Only direct children are listed, because deleting a chip also deletes its own children;
        // a recursive list would name those again and they would be deleted twice. Every direct
        // child widget goes, so a cell must not hold anything directly that should outlast its
        // chips.
        qDeleteAll(cell->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }
}

void QAVMainContainView::rewriteRoutingRecords()
{
    auto& units = QAVShareHelper::shared().outputUnits;
    if (!units) return;
    const QVariantList map = QAVShareHelper::shared().channelMapArray();
    // The map and the unit list may differ in length; only columns present in both are handled.
    const int columns = std::min<int>(map.size(), static_cast<int>(units->size()));
    for (int column = 0; column < columns; ++column) {
        const auto& record = (*units)[column];
        if (!record) continue;
        // A damaged column holds no route and a short one none past its end, as the
        // matrix shows them: the record's live routes there go off.
        const std::vector<bool> flags = routing_map::columnFlags(map[column]).value_or(std::vector<bool>{});
        // Flags past the twelve source rows have no wire channel of their own: sending
        // one would switch another row's live route off and on again.
        const std::size_t rows = std::min(record->enableArray.size(), std::size_t(kSourceRows));
        // Compares the old record with the new map. With rows 0 and 2 live and rows 2 and 5
        // loaded, row 0 is sent off, row 2 is left running without a break, and row 5 is left for
        // the rebuild to switch on.
        for (std::size_t row = 0; row < rows; ++row) {
            const bool loaded = row < flags.size() && flags[row];
            if (record->enableArray[row] && !loaded)
                setMatrixVolume(matrixChannelForRow(static_cast<int>(row)), matrixBusForColumn(column), kCrosspointOff);
        }
        // Readers index every source row, so the record keeps its full length.
        std::vector<bool> enabled = flags;
        enabled.resize(Output::kSourceRows, false);
        // A destination counts as started when at least one source is routed to it.
        record->isStart = std::find(enabled.begin(), enabled.end(), true) != enabled.end();
        // Overwritten only now, since the loop above needs the old flags.
        record->enableArray = std::move(enabled);
    }
}

void QAVMainContainView::timerStateFired() { pollSwitchStates(); }

// Answers go into the shared fields only; apart from the OTG text, nothing on the panels is
// changed here.
void QAVMainContainView::pollSwitchStates()
{
    auto& shared = QAVShareHelper::shared();
    // Nothing to ask without an attached interface; a hung one is asked once per retry
    // interval, by the first read of the tick the interval lets through.
    if (!shared.isInitMonDevice || !usb_link::isInterfaceAttached() || usb_link::requestsHeldBack()) return;
    if (shared.isHasOTGVaro) {
        std::uint8_t connected = 0;
        const RequestOutcome outcome = getOTGVaroState(1, connected);
        if (outcome == RequestOutcome::done && bottomVew->statuel)
            bottomVew->statuel->setText(
                translations::localized(connected == 1 ? kOtgConnectedText : kOtgDisconnectedText));
        if (outcome == RequestOutcome::noAnswer) return;
    }
    using Read = RequestOutcome (*)(std::uint8_t&);
    // Pairs each request with the shared field that takes its answer. The lambdas capture nothing,
    // which is what lets them convert to the plain function pointer type Read.
    const std::pair<Read, long long QAVShareHelper::*> reads[] = {
        {[](std::uint8_t& b) { return getDevice48V(1, b); }, &QAVShareHelper::mic48VState},
        {[](std::uint8_t& b) { return getDeviceMute(1, 1, b); }, &QAVShareHelper::micMuteState},
        {[](std::uint8_t& b) { return getDeviceMute(1, 2, b); }, &QAVShareHelper::mic2MuteState},
        {[](std::uint8_t& b) { return getDeviceHiz(1, b); }, &QAVShareHelper::mic2HizState},
        {[](std::uint8_t& b) { return getDeviceHi(1, b); }, &QAVShareHelper::hpHiState},
        {[](std::uint8_t& b) { return getDeviceMute(0, 1, b); }, &QAVShareHelper::hpMuteState},
    };
    for (const auto& [read, field] : reads) {
        std::uint8_t state = 0;  // each read its own byte: a failed read leaves its field as it was
        const RequestOutcome outcome = read(state);
        // An outcome that is neither done nor noAnswer costs only this field its update; the loop
        // carries on with the next read.
        if (outcome == RequestOutcome::done) shared.*field = state;
        if (outcome == RequestOutcome::noAnswer) return;  // the reads after it would wait as long
    }
}

void QAVMainContainView::timerFired() { copyMeterLevels(); }

void QAVMainContainView::copyMeterLevels()
{
    const auto& shared = QAVShareHelper::shared();
    if (!shared.inputUnits) return;
    const Units& units = *shared.inputUnits;
    // The units lie in a fixed order of pairs: 0 to 3 feed the input strips, 4 to 11 the strips of
    // botR, and 12 to 15 the two output strips. A change in the order of inputUnits has to be
    // matched here.
    copyPair(units, 0, micInView->micIn(), &QAVInputProgressView::setBotLevel);
    copyPair(units, 2, micInView->otgIn(), &QAVInputProgressView::setBotLevel);
    copyPair(units, 4, botR->channel12, &QAVOutProgressView::setBottomLevel);
    copyPair(units, 6, botR->channel34, &QAVOutProgressView::setBottomLevel);
    copyPair(units, 8, botR->channel56, &QAVOutProgressView::setBottomLevel);
    copyPair(units, 10, botR->channel78, &QAVOutProgressView::setBottomLevel);
    // The output pairs are scaled by their volume, so the bars follow the knobs: a level of 0.6 at
    // a ratio of 0.5 shows as 0.3.
    copyPair(units, 12, outputView->micOut(), &QAVOutProgressView::setBottomLevel, double(shared.hpratio));
    copyPair(units, 14, outputView->otgOut(), &QAVOutProgressView::setBottomLevel, double(shared.otgratio));
}
