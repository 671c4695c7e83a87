/*
 * Runs the hardware input panel: two gain knobs with their labels, the 48v, mute and Hi-Z
 * switches, and the meter strips of source rows 1 to 4. A change made by the user goes to the
 * interface and into UserDefaults. At construction and at each "rawDeviceAdded" the stored values
 * are read back after a delay and sent out again, so the interface follows the settings and not
 * the other way round. Gains travel and are stored as codes, and become decibels only for the
 * labels.
 */
#include "Panel/UI/LikeWindowsPanel/QAVMicINView.h"

#include "Panel/UI/LikeWindowsPanel/QAVDragView.h"
#include "Panel/UI/LikeWindowsPanel/QAVInputProgressView.h"
#include "Panel/resources/PlovikImages.h"
#include "Panel/translations/Translations.h"
#include "Panel/utiles/QAVButtonView.h"
#include "Panel/utiles/QAVSubDragView.h"
#include "Panel/utiles/SharedColors.h"
#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/utiles/view/XQCircularView.h"
#include "core/state/LevelRanges.h"
#include "core/state/QAVShareHelper.h"
#include "core/usb/UsbRequests.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <optional>

namespace {

// The preset push in QAVMainContainView writes these same key strings. A key changed only here
// would leave a loaded preset out of the next restore.
const QString kMic1GainKey = QStringLiteral("MicIn1VolumeKey");
const QString kMic2GainKey = QStringLiteral("MicIn2VolumeKey");
const QString k48VKey = QStringLiteral("48vKey");
const QString kMic1MuteKey = QStringLiteral("MicM1Key");
const QString kMic2MuteKey = QStringLiteral("MicM2Key");
const QString kHizKey = QStringLiteral("HizKey");

// Also the highest gain code that is sent; gainDecibels() makes it 60 dB.
constexpr qint64 kGainSteps = 18;
constexpr std::uint8_t kInputUnit = 1;  // the microphone inputs' unit on the wire
constexpr std::uint8_t kMic1 = 1;
constexpr std::uint8_t kMic2 = 2;
constexpr int kKnobSide = 55;
constexpr int kSwitchSide = 23;
constexpr double kRestoreDelaySeconds = 1.0;

// Knob callbacks come typed as the knob's value; only byte-sized codes can go out.
bool isSendableCode(qint64 code) { return code >= 0 && code <= 255; }

QColor hardwareTagColor() { return QColor(98, 55, 68); }

// Keeps the knob's centre label hidden: the knob shows it again when it first draws.
class KeepHidden : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends ShowToParent once the label has been shown, so the hide() made here has the
        // last word. The type check has to come before the static_cast.
        if (event->type() == QEvent::ShowToParent && watched->isWidgetType())
            static_cast<QWidget*>(watched)->hide();
        // The event is watched, not consumed, so the label still handles it as usual.
        return false;
    }
};

void hideCentreLabel(XQCircularView* knob)
{
    knob->label()->hide();
    // The hide() above covers the present and the filter covers later shows. The filter is a child
    // of the knob, so it is deleted along with it.
    knob->label()->installEventFilter(new KeepHidden(knob));
}

void styleCaption(XQLabel* label, const QString& text)
{
    label->setFont(systemFont(12));
    label->setTextColor(lightTextColor());
    label->setText(text);
    label->adjustSize();
}

QAVButtonView* makeSwitch(QWidget* parent, const QString& title, std::function<void(bool)> handler)
{
    auto* button = new QAVButtonView(parent);
    button->setTitleText(title);
    button->selectHandler = std::move(handler);
    return button;
}

// Takes decibels, not a code; a caller that holds a code converts it with gainDecibels() first.
QString gainText(const QString& prefix, qint64 decibels)
{
    return prefix + QString::number(decibels) + QStringLiteral("dB");
}

// The stored gain code, 0 when none is stored; nothing when the stored value is damaged
// (not a number, or outside the knob's steps), so the interface keeps the gain it has.
std::optional<qint64> storedGainCode(const QString& key)
{
    const auto& defaults = platform::UserDefaults::standard();
    if (!defaults.hasKey(key))
        return 0;
    const std::optional<double> stored = defaults.storedNumberForKey(key);
    if (!stored)
        return std::nullopt;
    return level_ranges::gainCode(*stored);
}

// Kept as 1 or 0; restoreInputState() reads it back through switchOnForKey().
void storeSwitch(const QString& key, bool on) { platform::UserDefaults::standard().setValue(key, on ? 1 : 0); }

}  // namespace

// Code 0 stands apart as 0 dB. From there the first step jumps to 9 dB and each further one adds
// 3: code 2 gives 12 and code 18 gives 60.
qint64 QAVMicINView::gainDecibels(qint64 code) { return code == 0 ? 0 : 3 * code + 6; }

// The widgets in this list start without a parent and are adopted by the build steps. The switches
// are created in those steps, so nothing may use them before the steps have run.
QAVMicINView::QAVMicINView(QWidget* parent)
    : QAVHomeBaseView(parent),
      inputVolumeView_(new XQCircularView(std::nullopt, std::nullopt, kGainSteps, QRect())),
      containView_(new QWidget()),
      inputVolumeView2_(new XQCircularView(std::nullopt, std::nullopt, kGainSteps, QRect())),
      imaegView_(new QLabel()),
      micNameLb_(new XQLabel()),
      micIn_(new QAVInputProgressView()),
      otgIn_(new QAVInputProgressView()),
      micVolumeLabel_(new XQLabel()),
      mic2VolumeLabel_(new XQLabel())
{
    platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("rawDeviceAdded"), [this](const platform::Notification&) { addDeviceFunc(); }, this);
    titleLb()->setText(translations::localized("硬件输入"));

    // The picture is also the parent of the knobs, switches and labels, so their positions count
    // from its corner and not from the panel's.
    imaegView_->setParent(this);
    imaegView_->setScaledContents(true);
    buildMic1Controls();
    buildMic2Controls();
    buildStrip(micIn_, QStringLiteral("Mic In 1-2"), 1);
    buildStrip(otgIn_, QStringLiteral("OTG In 3-4"), 3);
    // Needs the switches from the build steps, since it sets their geometry without a null check.
    layoutSubviews();
    // Schedules a restore without waiting for a notification, as the interface may have been
    // attached before this panel was built.
    addDeviceFunc();
}

QAVMicINView::~QAVMicINView() { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }

void QAVMicINView::buildMic1Controls()
{
    inputVolumeView_->callBack = [this](qint64 code) { mic1GainChanged(code); };
    inputVolumeView_->setParent(imaegView_);
    // The gain is shown in micVolumeLabel_ beside the knob instead.
    hideCentreLabel(inputVolumeView_);

    micNameLb_->setParent(imaegView_);
    styleCaption(micNameLb_, QStringLiteral("Mic In 1-2"));

    btn48V_ = makeSwitch(imaegView_, QStringLiteral("48v"), [this](bool on) { phantomPowerSwitched(on); });

    micVolumeLabel_->setParent(imaegView_);
    styleCaption(micVolumeLabel_, gainText(QStringLiteral("Mic 1："), 0));

    inbutn_ = makeSwitch(imaegView_, QStringLiteral("M"), [this](bool on) { mic1MuteSwitched(on); });
}

void QAVMicINView::buildMic2Controls()
{
    // Groups the second microphone's controls, so one call shows or hides them together. The group
    // starts hidden and addDeviceFunc() reveals it.
    containView_->setParent(imaegView_);
    containView_->hide();

    inputVolumeView2_->callBack = [this](qint64 code) { mic2GainChanged(code); };
    inputVolumeView2_->setParent(containView_);
    hideCentreLabel(inputVolumeView2_);

    btn2Mute_ = makeSwitch(containView_, QStringLiteral("M"), [this](bool on) { mic2MuteSwitched(on); });

    bnt2HIZ_ = new QAVButtonView(containView_);
    bnt2HIZ_->setTitleText(QStringLiteral("Hi-Z"));
    // Hidden on its own as well as through the group, so addDeviceFunc() has to show both.
    bnt2HIZ_->hide();
    bnt2HIZ_->selectHandler = [this](bool on) { hizSwitched(on); };

    mic2VolumeLabel_->setParent(containView_);
    styleCaption(mic2VolumeLabel_, gainText(QStringLiteral("Mic 2："), 0));
}

// The strip covers topRow and the row after it: 1 gives sources 1 and 2, 3 gives sources 3 and 4.
// The same number serves as the tag's title and as the source row, which here coincide.
void QAVMicINView::buildStrip(QAVInputProgressView* strip, const QString& title, qint64 topRow)
{
    strip->topL()->setText(title);
    strip->nameText = title;
    strip->setIndexTitle(topRow);
    strip->setActTopChannelIndex(topRow);
    strip->type = layoutType::TL;
    strip->topBtn()->setLabelColor(hardwareTagColor());
    strip->botBtn()->setLabelColor(hardwareTagColor());
    strip->setParent(this);
}

void QAVMicINView::resizeEvent(QResizeEvent* event)
{
    QAVHomeBaseView::resizeEvent(event);
    layoutSubviews();
}

void QAVMicINView::layoutSubviews()
{
    // QRect::bottom() and right() lie one pixel inside the edge, which is why + 1 follows them
    // throughout this method. The knob at 30 with a side of 55 has its bottom() at 84 and its edge
    // at 85.
    const int imageTop = titleLb()->geometry().bottom() + 1 + 15;
    imaegView_->setGeometry(0, imageTop, width(), std::max(0, height() - imageTop));
    // Has to follow the setGeometry() above, because the picture is fetched for the label's
    // current size.
    placeImage();

    const QRect knob1(30, 30, kKnobSide, kKnobSide);
    inputVolumeView_->setGeometry(knob1);
    micNameLb_->adjustSize();
    micNameLb_->move(knob1.center().x() + 1 - micNameLb_->width() / 2, 5);
    btn48V_->setGeometry(knob1.right() + 1 + 10, knob1.top() + 5, kSwitchSide, kSwitchSide);
    inbutn_->setGeometry(btn48V_->geometry().right() + 1 + 10, btn48V_->y(), kSwitchSide, kSwitchSide);
    micVolumeLabel_->adjustSize();
    micVolumeLabel_->move(knob1.right() + 1 + 10, btn48V_->geometry().bottom() + 1 + 10);

    // Each control is placed from the one before it: the knob ends at 85, the 48v switch starts at
    // 95, the mute switch at 128 and this group at 191. Moving one shifts all that follow.
    const int groupLeft = inbutn_->geometry().right() + 1 + 40;
    containView_->setGeometry(groupLeft, knob1.top(), std::max(0, imaegView_->width() - groupLeft), kKnobSide);
    inputVolumeView2_->setGeometry(0, 0, kKnobSide, kKnobSide);
    btn2Mute_->setGeometry(kKnobSide + 10, 5, kSwitchSide, kSwitchSide);
    bnt2HIZ_->setGeometry(btn2Mute_->geometry().right() + 1 + 10, btn2Mute_->y(), kSwitchSide, kSwitchSide);
    mic2VolumeLabel_->adjustSize();
    mic2VolumeLabel_->move(kKnobSide + 10, bnt2HIZ_->geometry().bottom() + 1 + 10);

    // A quarter of the panel's height less 30, never below 0: a height of 333 gives 53.
    const int stripHeight = std::max(0, qRound(height() / 4.0 - 30));
    // knob1 is measured from the picture, while the strips are children of the panel, so imageTop
    // has to be added.
    const int micTop = imageTop + knob1.bottom() + 1 + 50;
    micIn_->setGeometry(0, micTop, width(), stripHeight);
    otgIn_->setGeometry(0, micIn_->geometry().bottom() + 1 + 25, width(), stripHeight);
}

void QAVMicINView::placeImage()
{
    // With no area to fill there is nothing to draw, and the label keeps the picture it had.
    if (imaegView_->size().isEmpty())
        return;
    imaegView_->setPixmap(plovikImage(QStringLiteral("bg"), imaegView_->size(), devicePixelRatioF()));
}

// The controls appear at once, while their stored values follow only after kRestoreDelaySeconds.
// Until then they show whatever they held before.
void QAVMicINView::addDeviceFunc()
{
    containView_->setHidden(false);
    if (bnt2HIZ_)
        bnt2HIZ_->setHidden(false);
    // Every attach gets its own restore, even when an earlier one is still pending.
    platform::runOnMainAfter(kRestoreDelaySeconds, [this] { restoreInputState(); }, this);
}

// Sends the stored settings out and asks the interface for nothing. The gains are also put into
// the shared state here; the switch states are not, and get there when pollSwitchStates() reads
// them back from the interface.
void QAVMicINView::restoreInputState()
{
    auto& shared = QAVShareHelper::shared();

    const bool phantomOn = platform::UserDefaults::standard().switchOnForKey(k48VKey);
    btn48V_->setState(phantomOn ? 1 : 0);
    setDevice48V(kInputUnit, phantomOn);

    const bool mute1On = platform::UserDefaults::standard().switchOnForKey(kMic1MuteKey);
    setDeviceMute(kInputUnit, kMic1, mute1On);
    inbutn_->setState(mute1On ? 1 : 0);

    const bool mute2On = platform::UserDefaults::standard().switchOnForKey(kMic2MuteKey);
    if (mute2On) {
        setDeviceMute(kInputUnit, kMic2, 1);
        btn2Mute_->setState(1);
    } else {
        btn2Mute_->setState(0);
        setDeviceMute(kInputUnit, kMic2, 0);
    }

    // A damaged gain is skipped, never sent at the knob's end: the loudest gain is no
    // safe guess.
    if (const std::optional<qint64> gain1 = storedGainCode(kMic1GainKey)) {
        setDeviceVolume(kInputUnit, kMic1, static_cast<std::uint8_t>(*gain1));
        inputVolumeView_->setProgress(double(*gain1));
        // Keeps the shared gain equal to the code just sent; a skipped gain leaves it unchanged.
        shared.micIn1Volume = double(*gain1);
        micVolumeLabel_->setText(gainText(QStringLiteral("Mic 1:"), gainDecibels(*gain1)));
        micVolumeLabel_->adjustSize();
    }

    if (const std::optional<qint64> gain2 = storedGainCode(kMic2GainKey)) {
        inputVolumeView2_->setProgress(double(*gain2));
        setDeviceVolume(kInputUnit, kMic2, static_cast<std::uint8_t>(*gain2));
        shared.micIn2Volume = double(*gain2);
        mic2VolumeLabel_->setText(gainText(QStringLiteral("Mic 2:"), gainDecibels(*gain2)));
        mic2VolumeLabel_->adjustSize();
    }

    const bool hizOn = platform::UserDefaults::standard().switchOnForKey(kHizKey);
    setDeviceHiz(kInputUnit, hizOn);
    bnt2HIZ_->setState(hizOn ? 1 : 0);
}

// The two gain handlers differ only in channel, key, shared field and label; gainChanged() does
// the work for both.
void QAVMicINView::mic1GainChanged(qint64 code)
{
    gainChanged(code, kMic1, kMic1GainKey, QAVShareHelper::shared().micIn1Volume, micVolumeLabel_,
                QStringLiteral("Mic 1："));
}

void QAVMicINView::mic2GainChanged(qint64 code)
{
    gainChanged(code, kMic2, kMic2GainKey, QAVShareHelper::shared().micIn2Volume, mic2VolumeLabel_,
                QStringLiteral("Mic 2："));
}

// sharedGain is a reference to the microphone's field in QAVShareHelper, so the assignment below
// updates the shared state itself.
void QAVMicINView::gainChanged(qint64 code, std::uint8_t mic, const QString& key, double& sharedGain,
                               XQLabel* label, const QString& prefix)
{
    // Stops values that do not fit a byte before they are stored or sent.
    if (!isSendableCode(code))
        return;
    platform::UserDefaults::standard().setValue(key, code);
    if (code > kGainSteps)
        return;
    // Only codes 0 to 18 get this far, so the cast loses nothing. Code 5, for example, is sent as
    // 5 and labelled 21dB.
    setDeviceVolume(kInputUnit, mic, static_cast<std::uint8_t>(code));
    sharedGain = double(code);
    label->setText(gainText(prefix, gainDecibels(code)));
    // The text changes width with the gain, and a label left at its old size could cut it off.
    label->adjustSize();
}

void QAVMicINView::phantomPowerSwitched(bool on)
{
    // Power goes on before it is remembered, and is remembered off before it goes off.
    if (on) {
        setDevice48V(kInputUnit, 1);
        storeSwitch(k48VKey, true);
    } else {
        // With this order, a stop between the two steps leaves the setting off in either
        // direction, so the next restore does not switch the power on.
        storeSwitch(k48VKey, false);
        setDevice48V(kInputUnit, 0);
    }
}

// The shared mute state is not set here; it follows when the poll next reads the interface.
void QAVMicINView::mic1MuteSwitched(bool on)
{
    setDeviceMute(kInputUnit, kMic1, on);
    storeSwitch(kMic1MuteKey, on);
}

void QAVMicINView::mic2MuteSwitched(bool on)
{
    setDeviceMute(kInputUnit, kMic2, on);
    storeSwitch(kMic2MuteKey, on);
}

// Unlike the mute switches, this one sets the shared state at once instead of leaving it to the
// next poll.
void QAVMicINView::hizSwitched(bool on)
{
    QAVShareHelper::shared().mic2HizState = on ? 1 : 0;
    setDeviceHiz(kInputUnit, on);
    storeSwitch(kHizKey, on);
}
