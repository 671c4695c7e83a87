/*
 * Follows the USB interface as it comes and goes. initMonDevice registers an arrival and a removal
 * notification and runs each callback once by hand on the new iterator. An arrival goes through
 * attachService, which keeps the handles in LinkState, then copyIdentityAndAnnounce fills
 * QAVShareHelper and posts "rawDeviceAdded"; a removal clears the attached flag and posts
 * "rawDeviceRemoved". Other code reaches the handle through the usb_link functions. LinkState has
 * no lock, so all of this has to stay on one thread.
 */
#include "core/usb/USBMonitor.h"

#include "BuildSettings.h"
#include "core/state/QAVShareHelper.h"
#include "core/usb/DeviceIdentity.h"
#include "core/usb/IOUSBHelper.h"
#include "core/usb/NoAnswerBackoff.h"
#include "core/usb/UsbLink.h"
#include "core/usb/UsbRequests.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

#include <cstring>

using namespace platform::usb;

namespace {

// firstMatchIterator doubles as the mark that watching has begun. deinitMonDevice leaves both
// iterators in place, so a later initMonDevice does not register again.
struct LinkState {
    std::shared_ptr<UsbBus> bus;
    std::shared_ptr<UsbInterface> interfaceHandle;
    std::shared_ptr<UsbDevice> deviceHandle;
    std::shared_ptr<UsbServiceIterator> firstMatchIterator;
    std::shared_ptr<UsbServiceIterator> terminateIterator;
    bool attached = false;  // from an attach to the next removal; the handle outlives it
};

LinkState& link() {
    static LinkState state;
    return state;
}

unsigned hex(Status status) { return static_cast<unsigned>(status); }

void printStatus(const char* fmt, Status status) { platform::log::printLine(platform::log::format(fmt, hex(status))); }

// Steps 2-10 of an attach for one service; true when its interface handle is usable.
bool attachService(std::unique_ptr<UsbService> service) {
    LinkState& state = link();
    std::unique_ptr<UsbDevicePlugIn> devicePlugIn;
    Status status = service->createDevicePlugIn(devicePlugIn);
    // Released before the result is looked at, so every path below is rid of the service; status
    // still holds the result of the creation.
    service->release();
    if (status != kSuccess || !devicePlugIn) {
        printStatus("Unable to create a plug-in (%08x)", status);
        return false;
    }

    std::shared_ptr<UsbDevice> device;
    status = devicePlugIn->queryInterface(device);
    // Needed only for the query, so it goes before the check and no return path keeps it.
    devicePlugIn.reset();
    if (status != kSuccess || !device) {
        printStatus("Couldn\u2019t create a device interface (%08x)", status);
        return false;
    }

    if (device->vendor() != build::usbVendorId) {
        platform::log::printLine(platform::log::format(
            "Found unwanted device (vendor = %d, product = %d \uFF0Crelease = %d)", device->vendor(),
            device->product(), device->releaseNumber()));
        return false;
    }

    std::unique_ptr<UsbInterfaceIterator> interfaces;
    status = device->createInterfaceIterator(interfaces);
    if (status != kSuccess || !interfaces) {
        printStatus("Unable to create interface iterator: %08x", status);
        return false;
    }
    platform::log::printLine("create interface iterator");
    // Kept from here on even if a later step fails and the attach returns false.
    state.deviceHandle = device;  // an earlier device handle is released here

    std::unique_ptr<UsbInterfaceService> firstInterface = interfaces->next();
    if (!firstInterface) return false;

    std::unique_ptr<UsbInterfacePlugIn> interfacePlugIn;
    status = firstInterface->createPlugIn(interfacePlugIn);
    firstInterface.reset();
    if (status != kSuccess || !interfacePlugIn) {
        printStatus("Unable to create plugin (%08x)", status);
        return false;
    }

    // The query writes the kept handle itself: a failed query leaves no handle.
    std::shared_ptr<UsbInterface> handle;
    status = interfacePlugIn->queryInterface(handle);
    interfacePlugIn.reset();
    state.interfaceHandle = handle;
    if (status != kSuccess || !handle) {
        state.interfaceHandle.reset();
        printStatus("Couldn't create interface interface: (%08x)", status);
        return false;
    }

    // The number itself is not used. Reading it proves that the new handle answers, and a handle
    // that does not is dropped again.
    std::uint8_t number = 0;
    status = state.interfaceHandle->interfaceNumber(number);
    if (status != kSuccess) {
        printStatus("Could not retriev interface #: (%08x)", status);
        state.interfaceHandle.reset();
        return false;
    }
    return true;
}

// A version that was not read changes nothing, so one failed read cannot clear the OTG
// flag for good: the next attach that reads the version applies the rules.
void applyVersion(const QString& version) {
    if (version.isEmpty()) return;
    QAVShareHelper& shared = QAVShareHelper::shared();
    const VersionIdentity identity = identityFromVersionText(version);
    if (identity.clearsOtgVaro) shared.setIsHasOTGVaro(false);  // never set back to true
    shared.setDeviceVersion(identity.deviceVersion);
    shared.setFirmware(identity.firmware);
    shared.setIsShowMic2(identity.showsMic2);
}

// Fills the shared state first and posts last, so observers of "rawDeviceAdded" find the name,
// version and serial already in place. The name is read first because its timeout, once noted,
// makes the version and serial requests fail at once instead of each waiting out its own. In that
// case the earlier device name stays.
void copyIdentityAndAnnounce() {
    QAVShareHelper& shared = QAVShareHelper::shared();
    bool nameTimedOut = false;
    const QString name = IOUSBHelper::getpNameWitKidVendor(static_cast<std::int32_t>(build::usbVendorId),
                                                           static_cast<std::int32_t>(build::usbProductId), &nameTimedOut);
    if (nameTimedOut)
        usb_link::noteTransferStatus(kTimedOut);  // a hung device: the reads below are held back
    else
        shared.setDeviceName(name);
    applyVersion(getDeviceVersionString());

    std::uint8_t serial[4] = {0, 0, 0, 0};  // kept as zeros when the serial read fails
    getDeviceSnBytes(serial);
    shared.setDeviceSn(serialText(serial));

    const QString uid = IOUSBHelper::getUSBDeviceUidWitKidVendor(static_cast<std::int32_t>(build::usbVendorId),
                                                                 static_cast<std::int32_t>(build::usbProductId));
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("rawDeviceAdded"), {},
                                                       {{QStringLiteral("uid"), uid}});
}

// Runs until the iterator is empty; a failed release is printed and does not stop the loop.
void releaseAll(UsbServiceIterator& iterator) {
    while (auto object = iterator.next()) {
        const Status status = object->release();
        if (status != kSuccess) printStatus("Couldn\u2019t release raw device object: %08x", status);
    }
}

}  // namespace

namespace usb_link {
UsbInterface* interfaceHandle() { return link().interfaceHandle.get(); }
// Both parts count: after a removal the old handle is still there with attached false, and
// interfaceHandle still returns it.
bool isInterfaceAttached() { return link().attached && link().interfaceHandle; }
UsbBus* bus() { return link().bus.get(); }
}  // namespace usb_link

void setUsbBus(std::shared_ptr<UsbBus> bus) { link().bus = std::move(bus); }

void initMonDevice() {
    LinkState& state = link();
    // The handle outlives a removal, so this also returns while the interface is unplugged; the
    // notifications registered earlier report the next attach.
    if (state.interfaceHandle) return;
    QAVShareHelper::shared().setIsInitMonDevice(true);

    bool portAvailable = false;
    // Without a bus the status stays kSuccess and portAvailable false, so the branch below prints
    // code 00000000 and returns. portAvailable can be true only when a bus set it, which is why
    // the release there needs no null check.
    const Status status = state.bus ? state.bus->openMasterPort(portAvailable) : kSuccess;
    if (status != kSuccess || !portAvailable) {
        if (portAvailable) state.bus->releaseMasterPort();
        printStatus("ERR: Couldn\u2019t create a master I/O Kit port(%08x)", status);
        return;
    }

    // Already watching (started before without finding the interface): registering a
    // second time would announce every later attach twice.
    if (state.firstMatchIterator) {
        state.bus->releaseMasterPort();
        return;
    }

    const auto matching = state.bus->makeMatching(build::usbVendorId, build::usbProductId);
    if (!matching) {
        platform::log::printLine("Couldn\u2019t create a USB matching dictionary");
        state.bus->releaseMasterPort();
        return;
    }

    state.bus->createNotificationPort();
    state.firstMatchIterator = state.bus->addMatchingNotification(
        NotificationType::firstMatch, *matching,
        [](UsbServiceIterator& iterator) { rawDeviceAddedCallback(nullptr, iterator); });
    // Run by hand so that an interface already in the iterator at registration is attached now and
    // not at the next event.
    rawDeviceAddedCallback(nullptr, *state.firstMatchIterator);

    state.terminateIterator = state.bus->addMatchingNotification(
        NotificationType::terminate, *matching,
        [](UsbServiceIterator& iterator) { rawDeviceRemovedCallback(nullptr, iterator); });
    // The "remove" context makes this call release services only. Without it the callback would
    // clear the attached flag and post "rawDeviceRemoved" right after the attach above.
    rawDeviceRemovedCallback("remove", *state.terminateIterator);

    state.bus->releaseMasterPort();
}

// Drops the handles without posting a notice; the bus and the registered notifications stay.
void deinitMonDevice() {
    QAVShareHelper::shared().setIsInitMonDevice(false);
    link().interfaceHandle.reset();
    link().deviceHandle.reset();
    link().attached = false;
}

// Attaches at most one interface per call, the first service that passes every step. If none does,
// the flag, the shared identity and the observers are left alone.
void rawDeviceAddedCallback(void* /*context*/, UsbServiceIterator& iterator) {
    bool attached = false;
    while (auto service = iterator.next()) {
        platform::log::printLine("while .....1");
        if (attachService(std::move(service))) {
            attached = true;
            break;  // the rest of the batch stays in the iterator until the next removal
        }
    }
    if (!attached) return;
    // Set before the announcement, so observers of "rawDeviceAdded" already see the interface as
    // attached.
    link().attached = true;
    // Must come before the identity is copied: that step may note a timeout of the new device, and
    // a later reset would wipe it out.
    usb_link::resetNoAnswerBackoff();  // a new handle starts out answering
    copyIdentityAndAnnounce();
}

void rawDeviceRemovedCallback(const char* context, UsbServiceIterator& iterator) {
    // The registered notification passes a null context, which means a real removal; the null test
    // also keeps strcmp from reading a null pointer.
    if (!context || std::strcmp(context, "remove") != 0) {
        link().attached = false;
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("rawDeviceRemoved"));
    }
    releaseAll(iterator);
    // Also releases the services the added callback left behind when it stopped at its first
    // success.
    if (link().firstMatchIterator) releaseAll(*link().firstMatchIterator);
}

// Drops the bus along with the handles and iterators, so a test has to call setUsbBus again before
// initMonDevice. The backoff returns to the steady clock.
void resetUsbMonitorForTesting() {
    link() = LinkState{};
    usb_link::resetNoAnswerBackoff();
    usb_link::setNoAnswerClockForTesting({});
}
