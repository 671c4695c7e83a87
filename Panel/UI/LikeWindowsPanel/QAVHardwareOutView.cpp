/*
 * Links two output knobs, a mute switch and a high-gain switch to the device, the user-defaults
 * store and the shared state. A user action runs through the control's callback, which sends the
 * new value and stores it. restoreOutputState() goes the other way, from the store to the controls
 * and the device, after construction and after each rawDeviceAdded notice. The headphone level is
 * kept raw whichever way the knob shows it, while the OTG level is kept as a percent and turned
 * into a device level only when it is sent.
 */
#include "Panel/UI/LikeWindowsPanel/QAVHardwareOutView.h"

#include "Panel/UI/LikeWindowsPanel/QAVOutProgressView.h"
#include "Panel/resources/PlovikImages.h"
#include "Panel/translations/Translations.h"
#include "Panel/utiles/QAVButtonView.h"
#include "Panel/utiles/SharedColors.h"
#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/view/XQCircularView.h"
#include "core/state/LevelRanges.h"
#include "core/state/QAVShareHelper.h"
#include "core/usb/UsbRequests.h"
#include "platform/foundation/CheckedNumbers.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UserDefaults.h"

#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// These keys are written by the handlers below and read back by restoreOutputState(), so renaming
// one loses the setting already stored under it.
const QString kHeadphoneVolumeKey = QStringLiteral("HPOutVolume");
const QString kOtgVolumeKey = QStringLiteral("OTGOutVolume");
const QString kHiKey = QStringLiteral("HIKey");
const QString kHeadphoneMuteKey = QStringLiteral("HPMKey");
const QString kIsPercentKey = QStringLiteral("isPercent");

constexpr int kRangeNormal = 117;
constexpr int kRangeHi = 127;
constexpr int kOtgFullLevel = 127;  // the OTG output has no high-gain mode
// Equal to kRangeHi - kRangeNormal, so a full level stays full when the gain is switched: 117 + 10
// = 127 and 127 - 10 = 117.
constexpr int kHiStep = 10;
constexpr double kRestoreDelaySeconds = 1.0;

constexpr int kKnobSize = 55;
constexpr int kSwitchSize = 23;
constexpr int kSwitchOffset = 25;

// The headphone pair and the OTG pair of the output units (hi byte 0).
constexpr std::uint8_t kHeadphoneLeft = 1, kHeadphoneRight = 2;
constexpr std::uint8_t kOtgLeft = 3, kOtgRight = 4;
constexpr std::uint16_t kHiModeUnit = 1;

const QColor& knobArcColor()
{
    static const QColor color(117, 251, 253);
    return color;
}

// The picture behind the knobs, stretched over the whole view.
class BackgroundImageView : public QWidget {
public:
    BackgroundImageView(const QString& image, QWidget* parent) : QWidget(parent), image_(image) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintPlovikImage(painter, image_, QRectF(rect()));
    }

private:
    QString image_;
};

// Only ever given the levels of this panel; anything no integer holds shows as 0.
qint64 wholePart(double value)
{
    return platform::truncatedOrZero(value);
}

// Rounds half up, as the interface's level arithmetic has always done.
qint64 roundedLevel(double value)
{
    // 58.5 gives 59 and 58.4 gives 58.
    return wholePart(value + 0.5);
}

// A stored level is read as 0 when none is stored, and as nothing when the stored value
// is damaged (not a number, or beyond what the output takes): the restore then leaves
// that output as it is instead of guessing, least of all at the loudest end.
std::optional<double> storedNumberOrZero(const QString& key)
{
    const auto& defaults = platform::UserDefaults::standard();
    if (!defaults.hasKey(key))
        return 0.0;
    return defaults.storedNumberForKey(key);
}

// The OTG percent, read as a float as the knob stores it.
std::optional<double> storedOtgPercent()
{
    const std::optional<double> stored = storedNumberOrZero(kOtgVolumeKey);
    // otgPercent() serves only as the range test here; what is returned is still the stored
    // percent, not a device level.
    if (!stored || !level_ranges::otgPercent(*stored))
        return std::nullopt;
    return double(float(*stored));
}

// Gives the raw level to send, or nothing when the stored value is unusable. The range test runs
// on the stored double and again on its float form, since narrowing can round the value; the
// second call also supplies the whole level.
std::optional<qint64> storedHeadphoneLevel()
{
    const std::optional<double> stored = storedNumberOrZero(kHeadphoneVolumeKey);
    // Checked before it is narrowed to the float it is read as.
    if (!stored || !level_ranges::headphoneLevel(*stored))
        return std::nullopt;
    return level_ranges::headphoneLevel(double(float(*stored)));
}

// Limits the level to what one byte holds before the cast, which would otherwise wrap: 300 becomes
// 255 rather than 44, and -1 becomes 0 rather than 255.
std::uint8_t levelByte(qint64 level)
{
    return std::uint8_t(std::clamp<qint64>(level, 0, 255));
}

// Left and right are separate device requests, so both must be sent to keep the pair at one level.
void sendHeadphoneLevel(qint64 level)
{
    setDeviceVolume(0, kHeadphoneLeft, levelByte(level));
    setDeviceVolume(0, kHeadphoneRight, levelByte(level));
}

void sendOtgLevel(qint64 level)
{
    setDeviceVolume(0, kOtgLeft, levelByte(level));
    setDeviceVolume(0, kOtgRight, levelByte(level));
}

// Sends the mute flag alone; the level is not touched, and lifting the mute does not send it
// again.
void sendHeadphoneMute(bool on)
{
    setDeviceMute(0, kHeadphoneLeft, on ? 1 : 0);
    setDeviceMute(0, kHeadphoneRight, on ? 1 : 0);
}

// The headphone meter's scale: the level as a share of the range it is set in, the
// same after a knob step and after a restore, so a restart keeps the meter's scale.
float headphoneMeterRatio(double level, int range)
{
    // The level is a double, so the fraction survives: 117 gives 1.0 in the normal range and about
    // 0.92 in the high one.
    return float(level / range);
}

// Maps 0..100 percent onto 0..127: 50 percent is 63.5, which rounds to 64, and 100 percent is 127.
qint64 otgLevelForPercent(double percent)
{
    return roundedLevel(kOtgFullLevel * percent / 100.0);
}

// The x given is the centre but the y is the top edge. Halves are kept until toRect() rounds, so
// odd sizes such as the 55-pixel knob stay centred as closely as whole pixels allow.
QRect rectAround(double centreX, double top, int width, int height)
{
    return QRectF(centreX - width / 2.0, top, width, height).toRect();
}

}  // namespace

// The knobs are made without a parent because they are initialised before the picture they sit on;
// buildControls() hands them to it, and from then on Qt's parent ownership deletes them. The first
// restore is scheduled here, so a panel made after the device arrived is brought in line too.
QAVHardwareOutView::QAVHardwareOutView(QWidget* parent)
    : QAVHomeBaseView(parent),
      output12VolumeView_(new XQCircularView(std::nullopt, knobArcColor(), kRangeNormal, QRect(), nullptr)),
      output34VolumeView_(new XQCircularView(std::nullopt, knobArcColor(), 100, QRect(), nullptr)),
      imaegView_(new BackgroundImageView(QStringLiteral("bg"), this)),
      hpNameLb_(new XQLabel(imaegView_)),
      otgNameLb_(new XQLabel(imaegView_)),
      micOut_(new QAVOutProgressView(this)),
      otgOut_(new QAVOutProgressView(this))
{
    deviceAddedObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("rawDeviceAdded"), [this](const platform::Notification&) { scheduleRestore(); }, this);
    buildControls();
    scheduleRestore();
}

QAVHardwareOutView::~QAVHardwareOutView()
{
    // The observer's callback captures this, so the registration must not outlive the panel.
    platform::NotificationCenter::defaultCenter().removeObserver(deviceAddedObserver_);
}

void QAVHardwareOutView::buildControls()
{
    titleLb()->setText(translations::localized("硬件输出"));
    titleLb()->setBackgroundColor(QColor(117, 251, 253));

    output12VolumeView_->setParent(imaegView_);
    // This knob reports a raw level or a percent depending on isPercent_; headphoneLevelChanged()
    // tells them apart.
    output12VolumeView_->callBack = [this](qint64 position) { headphoneLevelChanged(position); };
    output12VolumeView_->rightMouseUpCallBack = [this] { togglePercentDisplay(); };

    hpNameLb_->setText(QStringLiteral("HP"));
    hpNameLb_->setFont(systemFont(12));
    hpNameLb_->setTextColor(lightTextColor());

    output34VolumeView_->setParent(imaegView_);
    output34VolumeView_->callBack = [this](qint64 percent) { otgLevelChanged(percent); };

    otgNameLb_->setText(QStringLiteral("OTG Out"));
    otgNameLb_->setFont(systemFont(12));
    otgNameLb_->setTextColor(lightTextColor());

    out12butn_ = new QAVButtonView(imaegView_);
    out12butn_->setTitleText(QStringLiteral("M"));
    out12butn_->setBackgroundColor(QColor(34, 34, 34));
    out12butn_->selectHandler = [this](bool on) { headphoneMuteChanged(on); };

    hiBtn_ = new QAVButtonView(imaegView_);
    hiBtn_->setTitleText(QStringLiteral("Hi"));
    hiBtn_->selectHandler = [this](bool on) { hiModeChanged(on); };

    micOut_->topL()->setText(QStringLiteral("HP"));
    micOut_->setNameText(QStringLiteral("HP"));
    // The columns start at 1 and 3, the same numbers as kHeadphoneLeft and kOtgLeft.
    micOut_->setActTopChannelIndex(1);
    otgOut_->topL()->setText(QStringLiteral("OTG Out"));
    otgOut_->setNameText(QStringLiteral("OTG Out"));
    otgOut_->setActTopChannelIndex(3);

    // Comes last because the name labels are sized from their text and font, and the two switches
    // must exist to be placed.
    layoutSubviews();
}

void QAVHardwareOutView::resizeEvent(QResizeEvent* event)
{
    QAVHomeBaseView::resizeEvent(event);
    layoutSubviews();
}

// Places everything from the current size, so it can run again at any time. The headphone group is
// centred at a quarter of the width and the OTG group at three quarters: 50 and 150 in a panel 200
// wide.
void QAVHardwareOutView::layoutSubviews()
{
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A title 20 high at the
    // top puts the picture at 19 + 1 + 15 = 35.
    const int imageTop = titleLb()->geometry().bottom() + 1 + 15;
    imaegView_->setGeometry(0, imageTop, width(), std::max(0, height() - imageTop));

    // Offsets inside the picture; it spans the panel's width, so x is the panel's.
    const double headphoneX = width() / 2.0 * 0.5;
    const double otgX = width() / 2.0 * 1.5;
    const int knobTop = 25;
    output12VolumeView_->setGeometry(rectAround(headphoneX, knobTop, kKnobSize, kKnobSize));
    output34VolumeView_->setGeometry(rectAround(otgX, knobTop, kKnobSize, kKnobSize));
    const QSize hpName = hpNameLb_->sizeHint();
    hpNameLb_->setGeometry(rectAround(headphoneX, 5, hpName.width(), hpName.height()));
    const QSize otgName = otgNameLb_->sizeHint();
    otgNameLb_->setGeometry(rectAround(otgX, 5, otgName.width(), otgName.height()));
    const int switchTop = knobTop + kKnobSize + 5;
    // Both switches are null until buildControls() makes them, so a layout before that skips them.
    if (out12butn_)
        out12butn_->setGeometry(rectAround(headphoneX - kSwitchOffset, switchTop, kSwitchSize, kSwitchSize));
    if (hiBtn_)
        hiBtn_->setGeometry(rectAround(headphoneX + kSwitchOffset, switchTop, kSwitchSize, kSwitchSize));

    // The columns belong to the panel, not the picture. At a height of 300 each is 300 / 4 - 30 =
    // 45 high, the first from 170 and the second from 170 + 45 + 25 = 240; a panel of 120 or less
    // gives them no height.
    const double columnHeight = std::max(0.0, height() / 4.0 - 30);
    micOut_->setGeometry(QRectF(0, 170, width(), columnHeight).toRect());
    otgOut_->setGeometry(QRectF(0, 170 + columnHeight + 25, width(), columnHeight).toRect());
}

void QAVHardwareOutView::scheduleRestore()
{
    // Dropped if the panel goes first: there is nothing left to bring in line.
    platform::runOnMainAfter(kRestoreDelaySeconds, [this] { restoreOutputState(); }, this);
}

// Off until the switch has been made.
bool QAVHardwareOutView::hiButtonOn() const
{
    return hiBtn_ && hiBtn_->button()->isChecked();
}

// Worked out from the switch at each call rather than kept in a field, so the range follows the
// switch without a second value to update.
int QAVHardwareOutView::headphoneRange() const
{
    return hiButtonOn() ? kRangeHi : kRangeNormal;
}

// Takes the raw level, not a percent. The scale ends at 0 for the high range: 127 shows 0db, 117
// shows -10db and 0 shows -127db.
void QAVHardwareOutView::showHeadphoneDb(double level)
{
    output12VolumeView_->label()->setText(QString::number(wholePart(level) - 127) + QStringLiteral("db"));
}

void QAVHardwareOutView::showHeadphonePercent(qint64 percent)
{
    output12VolumeView_->label()->setText(QString::number(percent) + QStringLiteral("%"));
}

// Handles a move of the headphone knob. In percent mode the position is 0..100 and is first turned
// into a raw level; otherwise it already is one. Both branches store and share the raw level,
// which is why changing the display mode or restarting needs no conversion of the stored value.
void QAVHardwareOutView::headphoneLevelChanged(qint64 position)
{
    auto& shared = QAVShareHelper::shared();
    auto& defaults = platform::UserDefaults::standard();
    if (isPercent_) {
        const int range = headphoneRange();
        // At position 50 in the normal range this is 58.5, rounded to level 59; in the high range
        // it is 63.5, rounded to 64.
        const qint64 level = roundedLevel(double(position) / 100.0 * range);
        platform::log::printLine(QStringLiteral("callBack isPercent value == ") + QString::number(level));
        sendHeadphoneLevel(level);
        shared.micOutVolume = double(level);
        defaults.setValue(kHeadphoneVolumeKey, level);
        // The label is worked back from the level actually sent: 59 of 117 is 50.4, shown as 50%.
        showHeadphonePercent(wholePart(double(level) / range * 100));
        // The meter takes the knob's own share here, not that of the rounded level.
        shared.hpratio = float(double(position) / 100.0);
        return;
    }
    // Stored as the same clamped byte that is sent, so a restore repeats what the device was
    // given.
    defaults.setValue(kHeadphoneVolumeKey, int(levelByte(position)));
    sendHeadphoneLevel(position);
    shared.micOutVolume = double(position);
    showHeadphoneDb(double(position));
    shared.hpratio = headphoneMeterRatio(double(position), headphoneRange());
}

// Changes only how the level is shown. The shared raw level is read and left alone, and nothing is
// sent to the device.
void QAVHardwareOutView::togglePercentDisplay()
{
    isPercent_ = !isPercent_;
    platform::UserDefaults::standard().setValue(kIsPercentKey, isPercent_);
    const double level = QAVShareHelper::shared().micOutVolume;
    if (isPercent_) {
        // avgCount is the knob's full scale and must change together with isPercent_, before the
        // progress is set: a raw 117 against a scale of 100, or a percent against 117, would put
        // the knob in the wrong place.
        output12VolumeView_->avgCount = 100;
        const qint64 percent = wholePart(level / headphoneRange() * 100);
        output12VolumeView_->setProgress(double(percent));
        showHeadphonePercent(percent);
    } else {
        output12VolumeView_->avgCount = headphoneRange();
        output12VolumeView_->setProgress(level);
        showHeadphoneDb(level);
    }
}

// The percent itself is stored and shared, and only the value sent is scaled to 0..127.
// micOTGOutVolume is therefore a percent, unlike micOutVolume, which is a raw level.
void QAVHardwareOutView::otgLevelChanged(qint64 percent)
{
    platform::UserDefaults::standard().setValue(kOtgVolumeKey, percent);
    const qint64 level = otgLevelForPercent(double(percent));
    auto& shared = QAVShareHelper::shared();
    shared.otgratio = float(double(percent) / 100.0);
    sendOtgLevel(level);
    shared.micOTGOutVolume = double(percent);
}

void QAVHardwareOutView::headphoneMuteChanged(bool on)
{
    auto& defaults = platform::UserDefaults::standard();
    if (on) {
        sendHeadphoneMute(true);
        // Written as the integers 1 and 0 because the restore counts a switch as on only when it
        // holds the integer 1.
        defaults.setValue(kHeadphoneMuteKey, 1);
    } else {
        defaults.setValue(kHeadphoneMuteKey, 0);
        sendHeadphoneMute(false);
    }
}

// Switches the gain and moves the level with it, then sends, shows and stores the moved level. The
// gain request goes out before the level, which is worked out for the new range.
void QAVHardwareOutView::hiModeChanged(bool on)
{
    auto& shared = QAVShareHelper::shared();
    if (on) {
        // Set to the raw range even in percent mode, because the clamp below uses it as its upper
        // limit; the percent branch then puts the scale back to 100.
        output12VolumeView_->avgCount = kRangeHi;
        shared.hpHiState = 1;
    } else {
        shared.hpHiState = 0;
        output12VolumeView_->avgCount = kRangeNormal;
    }
    platform::UserDefaults::standard().setValue(kHiKey, on ? 1 : 0);
    setDeviceHi(kHiModeUnit, on ? 1 : 0);

    // Switching the gain moves the level by ten steps, kept inside the new range.
    double level = shared.micOutVolume + (on ? kHiStep : -kHiStep);
    // Switching on takes 50 to 60. Switching off takes 127 to 117, while 5 would become -5 and is
    // held at 0.
    level = std::min(level, double(output12VolumeView_->avgCount));
    level = std::max(level, 0.0);
    shared.micOutVolume = level;

    if (isPercent_) {
        output12VolumeView_->avgCount = 100;
        const int range = headphoneRange();
        level = std::min(double(range), level);
        // Rounded to the nearest percent: level 71 of 127 is 55.9 and shows as 56%.
        const qint64 percent = wholePart(level / range * 100 + 0.5);
        output12VolumeView_->setProgress(double(percent));
        showHeadphonePercent(percent);
        sendHeadphoneLevel(wholePart(level));
    } else {
        sendHeadphoneLevel(wholePart(level));
        shared.micOutVolume = level;
        output12VolumeView_->setProgress(level);
        showHeadphoneDb(level);
    }
    // The raw level is stored in both modes, and only after the clamps, so the next restore starts
    // from the level just sent.
    platform::UserDefaults::standard().setValue(kHeadphoneVolumeKey, level);
}

// Brings controls, shared state and device in line with the store. It can run many times, once per
// device arrival, and depends on its order: the high-gain switch is set before the headphone level
// is shown, because the range used to draw the knob is taken from that switch.
void QAVHardwareOutView::restoreOutputState()
{
    auto& shared = QAVShareHelper::shared();
    auto& defaults = platform::UserDefaults::standard();

    if (const std::optional<double> otgPercent = storedOtgPercent()) {
        // The OTG knob's scale is 100, so the percent goes in unchanged; when nothing usable is
        // stored, knob, shared state and device all keep what they have.
        output34VolumeView_->setProgress(*otgPercent);
        shared.otgratio = float(*otgPercent / 100.0);
        shared.micOTGOutVolume = *otgPercent;
        sendOtgLevel(otgLevelForPercent(*otgPercent));
    }

    // Stored switches count as on only when they hold the integer 1.
    const bool hiOn = platform::UserDefaults::standard().switchOnForKey(kHiKey);
    if (hiBtn_)
        hiBtn_->setState(hiOn ? 1 : 0);
    setDeviceHi(kHiModeUnit, hiOn ? 1 : 0);

    const bool muted = platform::UserDefaults::standard().switchOnForKey(kHeadphoneMuteKey);
    if (out12butn_)
        out12butn_->setState(muted ? 1 : 0);
    sendHeadphoneMute(muted);

    // A damaged level leaves the headphones at the level last sent, and the knob shows that.
    if (const std::optional<qint64> restored = storedHeadphoneLevel()) {
        sendHeadphoneLevel(*restored);
        // Updated only when a level was sent, so the value read just below is either the restored
        // level or the one shared before.
        shared.micOutVolume = double(*restored);
    }
    const double level = shared.micOutVolume;

    isPercent_ = defaults.boolForKey(kIsPercentKey);
    if (isPercent_) {
        output12VolumeView_->avgCount = 100;
        // A switch that is missing or has no state counts as off and selects the normal range.
        const bool hiStateOn = hiBtn_ && hiBtn_->state().value_or(0) != 0;
        const double ratio = level / (hiStateOn ? kRangeHi : kRangeNormal);
        shared.hpratio = float(ratio);
        // The knob gets the unrounded percent while the label drops the fraction: level 59 of 117
        // sets 50.43 and reads 50%.
        output12VolumeView_->setProgress(ratio * 100);
        showHeadphonePercent(wholePart(ratio * 100));
    } else {
        // The raw display needs the range as its full scale before the level is set: 117, or 127
        // with the switch on.
        output12VolumeView_->avgCount = headphoneRange();
        output12VolumeView_->setProgress(level);
        showHeadphoneDb(level);
        shared.hpratio = headphoneMeterRatio(level, headphoneRange());
    }
}
