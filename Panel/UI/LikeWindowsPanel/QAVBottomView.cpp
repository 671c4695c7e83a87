/*
 * Keeps a row of five equally stretched labels in step with the shared mixer state; the notices
 * only say when to read it, and their payloads are ignored. The constructor makes the labels,
 * fills them once so that values already known show without waiting for a notice, and registers
 * the observers last, because the handlers write to the labels without checking for null. Adding a
 * device rewrites the whole bar and removing it blanks the texts, while the name and rate notices
 * each touch a single label.
 */
#include "Panel/UI/LikeWindowsPanel/QAVBottomView.h"

#include "Panel/translations/Translations.h"
#include "Panel/utiles/SharedColors.h"
#include "Panel/utiles/SystemLook.h"
#include "Panel/utiles/XQLabel.h"
#include "core/state/QAVShareHelper.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"

#include <QHBoxLayout>
#include <QSizePolicy>

namespace {

QString serialText() {
    return translations::localized("序列号") + QStringLiteral("：") + QAVShareHelper::shared().deviceSn;
}

QString firmwareText() {
    return translations::localized("固件") + QStringLiteral(":v") + QAVShareHelper::shared().deviceVersion;
}

QString sampleRateText() {
    return translations::localized("采样率") + QStringLiteral(":") + QAVShareHelper::shared().sampleRate;
}

}  // namespace

QAVBottomView::QAVBottomView(QWidget* parent) : QWidget(parent), stackView(new QHBoxLayout(this))
{
    // Qt spaces in whole pixels; half a point rounds to none.
    stackView->setSpacing(0);
    stackView->setContentsMargins(0, 0, 0, 0);
    // Each call appends its label to the layout, so the order of these lines is the order along
    // the bar.
    namel = makeStatusLabel();
    snl = makeStatusLabel();
    softVersionl = makeStatusLabel();
    statuel = makeStatusLabel();
    samplel = makeStatusLabel();
    refreshDeviceLabels();
    registerObservers();
}

// The handlers capture this, so they have to be gone before the labels are.
QAVBottomView::~QAVBottomView() { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }

XQLabel* QAVBottomView::makeStatusLabel()
{
    auto* label = new XQLabel(this);
    label->setTextColor(lightTextColor());
    label->setFont(systemFont(12));
    label->setAlignment(Qt::AlignCenter);
    // Equal shares of the bar, whatever the texts' lengths; hidden labels take none.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stackView->addWidget(label, 1);
    return label;
}

void QAVBottomView::registerObservers()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(QStringLiteral("rawDeviceAdded"), [this](const platform::Notification&) { addDeviceFunc(); }, this);
    center.addObserver(QStringLiteral("initFinish"), [this](const platform::Notification&) { addDeviceFunc(); }, this);
    center.addObserver(QStringLiteral("rawDeviceRemoved"), [this](const platform::Notification&) { removeDeviceFunc(); },
                       this);
    center.addObserver(QStringLiteral("changeSampeRate"), [this](const platform::Notification&) { changeSampeRate(); },
                       this);
    center.addObserver(QStringLiteral("deviceNameGet"), [this](const platform::Notification&) { deviceNameGet(); }, this);
}

void QAVBottomView::addDeviceFunc() { refreshDeviceLabels(); }

void QAVBottomView::refreshDeviceLabels()
{
    const auto& shared = QAVShareHelper::shared();
    namel->setText(shared.deviceName);
    snl->setText(serialText());
    softVersionl->setText(firmwareText());
    statuel->setText(kOtgPrefix);
    // The text is just the prefix; the flag shows through the label's visibility alone.
    statuel->setHidden(!shared.isHasOTGVaro);
    samplel->setText(sampleRateText());
}

// Visibility is left alone: statuel stays shown or hidden as the last refresh set it, until the
// next refresh decides again.
void QAVBottomView::removeDeviceFunc()
{
    for (XQLabel* label : {namel, snl, softVersionl, statuel, samplel}) label->setText(QString());
}

void QAVBottomView::changeSampeRate()
{
    // Deferred even on the main thread: the poster may still be changing the rate.
    platform::runOnMainAfter(0, [this] { refreshSampleRateLabel(); }, this);
}

// The rate is read when this runs, not when the notice came, so several notices in a row all end
// on the current value.
void QAVBottomView::refreshSampleRateLabel() { samplel->setText(sampleRateText()); }

void QAVBottomView::deviceNameGet() { namel->setText(QAVShareHelper::shared().deviceName); }
