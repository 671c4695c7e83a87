/*
 * Swaps two widgets that share one grid cell, the not-connected panel and the main view, as the
 * sound device comes and goes. Notifications drive it: "rawDeviceAdded" finds the device by UID, a
 * device list change finds it by model UID, and both end in bindDevice(). hardwareDevice is the
 * state they share: it is set just before binding and cleared at detach, and while it is set a
 * further attach can only replace the device object. The audio helper and the main view outlive a
 * detach and serve the next binding.
 */
#include "Panel/app/ViewController.h"

#include "BuildSettings.h"
#include "Panel/UI/QAVUnconnectedView.h"
#include "Panel/utiles/XQLabel.h"
#include "Panel/app/AppDelegate.h"
#include "Panel/app/MainMenu.h"
#include "Panel/translations/Translations.h"
#include "core/audio/QAVSampleRateMemory.h"
#include "core/state/QAVShareHelper.h"
#include "core/usb/IOUSBHelper.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QAction>
#include <QDateTime>
#include <QGridLayout>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>

namespace {

double secondsSince1970() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

}  // namespace

// deviceWrapper is declared before services_, so it is initialised first and has to read the
// services parameter, not the member. The two child objects get this as parent, and Qt deletes
// them with it.
ViewController::ViewController(const shell::ShellServices& services, QWidget* parent)
    : QWidget(parent),
      deviceWrapper(services.makeDeviceWrapper ? services.makeDeviceWrapper() : nullptr),
      uncontectView(new QAVUnconnectedView(this)),
      services_(services),
      layout_(new QGridLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    setFixedSize(kContentWidth, kContentHeight);
}

// The observer callbacks capture this, so they must be gone before the object is.
ViewController::~ViewController() { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }

void ViewController::viewDidLoad() {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    pinToEdges(uncontectView);
    centreWindow();

    auto& center = platform::NotificationCenter::defaultCenter();
    // Lets through only notifications sent by this controller's own AudioSystem; without a wrapper
    // nothing passes. The observers below hold it by copy, since this local ends with the method.
    auto fromOurWrapper = [this](const platform::Notification& n) {
        return deviceWrapper && platform::audio::AudioSystem::senderOf(n.object) == deviceWrapper.get();
    };
    center.addObserver(
        QString::fromUtf8(platform::audio::kDefaultOutputChangedNotification),
        [this, fromOurWrapper](const platform::Notification& n) {
            if (fromOurWrapper(n)) onDefaultOutputChanged();
        },
        this);
    center.addObserver(
        QStringLiteral("rawDeviceAdded"), [this](const platform::Notification& n) { addDeviceFunc(n); }, this);
    center.addObserver(
        QStringLiteral("rawDeviceRemoved"), [this](const platform::Notification&) { removeDeviceFunc(); }, this);
    center.addObserver(
        QStringLiteral("changeSampeRate"), [this](const platform::Notification&) { followRunningRate(); }, this);
    center.addObserver(
        QString::fromUtf8(platform::audio::kDeviceListChangedNotification),
        [this, fromOurWrapper](const platform::Notification& n) {
            if (fromOurWrapper(n)) onDeviceListChanged(n);
        },
        this);

    platform::UserDefaults::standard().setValue(QStringLiteral("startup"), true);
    if (services_.registerLoginItem) services_.registerLoginItem();
    if (services_.setupBugReport) services_.setupBugReport();
}

// Runs at every show. When this widget is itself the window there is no outer frame to fix, and
// the constructor's fixed size is enough.
void ViewController::viewWillAppear() {
    QWidget* frame = window();
    if (frame == this) return;
    // The window follows its content's fixed size and cannot be resized.
    if (QLayout* frameLayout = frame->layout()) frameLayout->setSizeConstraint(QLayout::SetFixedSize);
    frame->setFixedSize(frame->sizeHint());
}

// The text and the timestamp change on every attach message, even when a device is already bound;
// the search by UID below runs only while none is.
void ViewController::addDeviceFunc(const platform::Notification& notification) {
    setPanelText(kInitializingText);
    QAVShareHelper::shared().setTimestamp(secondsSince1970());
    if (hardwareDevice) return;

    const QVariant uidValue = notification.userInfo.value(QStringLiteral("uid"));
    // toString() would also turn a number into text, so the type is checked first: only a real
    // string counts as a UID.
    if (uidValue.typeId() != QMetaType::QString) return;
    const QString uid = uidValue.toString();
    if (uid.isEmpty() || !deviceWrapper) return;

    // Takes a fresh list, because the device named in the message may be newer than the last one
    // stored.
    alldevice = deviceWrapper->devices();
    for (const auto& device : *alldevice) {
        if (!device || device->transportType() != platform::audio::TransportType::usb) continue;
        if (device->uid() == uid) {
            hardwareDevice = device;
            bindDevice(device);
        }
    }
}

void ViewController::onDeviceListChanged(const platform::Notification& notification) {
    if (!notification.userInfo.contains(QString::fromUtf8(platform::audio::kAddedDevicesKey))) return;
    const platform::audio::DeviceList added = platform::audio::AudioSystem::addedDevicesOf(notification.userInfo);
    if (added.isEmpty()) return;
    // With a device bound, a second interface of the same model must not take its place, so only
    // the bound UID is looked for.
    if (hardwareDevice) {
        bindReturningDevice(added);
        return;
    }
    for (const auto& device : added) {
        if (!device || device->transportType() != platform::audio::TransportType::usb) continue;
        // A device without a model UID is logged and compared as an empty string.
        const QString modelUid = device->modelUid().value_or(QString());
        platform::log::printLine(QStringLiteral("item.modelUID==") + modelUid);
        if (modelUidMatchesInterface(modelUid)) {
            hardwareDevice = device;
            bindDevice(device);
        }
    }
}

void ViewController::bindReturningDevice(const platform::audio::DeviceList& added) {
    // The sound system made a new object for the bound device (a card whose capture
    // could not be opened at first, a node that came back): bind it in its place.
    if (!deviceWrapper || deviceWrapper->devices().contains(hardwareDevice)) return;
    const auto uid = hardwareDevice->uid();
    // Two missing UIDs would compare equal in the loop below and bind an unrelated USB device, so
    // stop here.
    if (!uid) return;
    for (const auto& device : added) {
        if (!device || device->transportType() != platform::audio::TransportType::usb || device->uid() != uid)
            continue;
        hardwareDevice = device;
        bindDevice(device);
        return;
    }
}

bool ViewController::modelUidMatchesInterface(const QString& modelUid) {
    return IOUSBHelper::modelUidNamesUsbIds(modelUid, build::usbVendorId, build::usbProductId);
}

// Hands the bound device to the existing helper again once it has become the default output.
// Before the first binding audio is null and nothing happens.
void ViewController::onDefaultOutputChanged() {
    if (hardwareDevice && hardwareDevice->isDefaultOutputDevice() && audio && services_.setAudioDevice) {
        services_.setAudioDevice(audio, hardwareDevice, false);
    }
}

// Callers set hardwareDevice to the same device first, since the helper is built from that member.
// The first binding makes the helper and the main view; later ones, also after a detach, only pass
// the new device to the helper. If no helper could be made, audio stays null and the next binding
// tries again.
void ViewController::bindDevice(const shell::DevicePtr& device) {
    auto& shared = QAVShareHelper::shared();
    // Before the build, so that the meters start at the rate the device will run at.
    if (device) QAVSampleRateMemory::applyRemembered(*device);
    if (audio) {
        if (services_.setAudioDevice) services_.setAudioDevice(audio, device, false);
    } else {
        audio = services_.makeAudioHelper ? services_.makeAudioHelper(hardwareDevice) : nullptr;
        shared.audio = audio;
        createMainViewIfNeeded();
    }
    uncontectView->hide();
    if (qavMainContaiView) qavMainContaiView->show();
    // Posted after the swap, so observers find the main view already in place.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("initFinish"));

    if (AppDelegate* delegate = shell::applicationDelegate()) {
        // The delegate may be destroyed during the two seconds; the QPointer then reads null and
        // the step is skipped.
        QPointer<AppDelegate> guard(delegate);
        platform::runOnMainAfter(
            kMenuDelaySeconds,
            [this, guard] {
                if (guard) markSampleRateAndEnableMenu(guard);
            },
            this);
    }
}

// Makes the view once. A detach only hides it, so the pointer stays set and a later call returns
// at once.
void ViewController::createMainViewIfNeeded() {
    if (qavMainContaiView || !services_.makeMainView) return;
    qavMainContaiView = services_.makeMainView(this);
    if (qavMainContaiView) pinToEdges(qavMainContaiView);
}

void ViewController::markSampleRateAndEnableMenu(AppDelegate* delegate) {
    // A detach inside the delay leaves the menu as the detach set it.
    if (!hardwareDevice) return;
    // From here on followRunningRate() acts on rate changes; before this delayed step it ignores
    // them.
    showsRunningRate_ = true;
    delegate->showRunningRate();
    shell::setMainMenuItemsEnabled(true);
}

void ViewController::followRunningRate() {
    // On a later turn: the preset push posts before it sets the rate.
    if (!showsRunningRate_) return;
    // The conditions are tested again inside the callback, because a detach can come between the
    // notification and the later turn.
    platform::runOnMainAfter(
        0,
        [this] {
            AppDelegate* delegate = shell::applicationDelegate();
            if (showsRunningRate_ && hardwareDevice && delegate) delegate->showRunningRate();
        },
        this);
}

// Leaves audio and the main view alive for the next attach. Clearing hardwareDevice reopens the
// search in addDeviceFunc(), and clearing showsRunningRate_ stops rate updates that are still
// queued.
void ViewController::removeDeviceFunc() {
    uncontectView->show();
    if (qavMainContaiView) qavMainContaiView->hide();
    setPanelText(kNotConnectedText);
    shell::setMainMenuItemsEnabled(false);
    auto& shared = QAVShareHelper::shared();
    shared.setTimestamp(secondsSince1970());
    shared.isInit = false;
    hardwareDevice.reset();
    showsRunningRate_ = false;
    if (services_.stopMeterEngines) services_.stopMeterEngines();
}

// Returns the text as displayed, so it is the translation and not the key where the two differ.
QString ViewController::panelText() const { return uncontectView->label()->text(); }

// The texts are keys: shown in the user's language.
void ViewController::setPanelText(const QString& text) { uncontectView->label()->setText(translations::localized(text)); }

// Every child goes into cell (0, 0), so the panel and the main view lie over each other and hiding
// one uncovers the other.
void ViewController::pinToEdges(QWidget* child) { layout_->addWidget(child, 0, 0); }

void ViewController::centreWindow() {
    QWidget* frame = window();
    if (frame == this) return;
    QScreen* screen = frame->screen();
    if (!screen) return;
    // Uses the size hint, as the frame may not have its final size yet. A 945 wide hint on a free
    // area 1920 wide from x = 0 puts the left edge at 487.
    QRect box(QPoint(), frame->sizeHint());
    box.moveCenter(screen->availableGeometry().center());
    frame->move(box.topLeft());
}

// Accepting the press keeps Qt from passing it on to the parent widget.
void ViewController::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    viewWillAppear();
}
