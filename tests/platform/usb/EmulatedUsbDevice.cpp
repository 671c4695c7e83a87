/*
 * Presents a SimulatedInterface as a USB device node in a umockdev testbed, so that code speaking
 * usbfs ioctls reaches the simulator. handleIoctl() receives the requests; submit() turns a
 * control URB into a controlTransfer() call and queues the URB with its result, and reap() hands
 * finished URBs back in order. A transfer that timed out waits in a second queue until discard()
 * moves it to the finished ones. The queues are kept per client and guarded by mutex_.
 */
#include "tests/platform/usb/EmulatedUsbDevice.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

using platform::sim::SimulatedInterface;

namespace {

// Both paths have to agree with the P:, N: and DEVNAME lines that deviceRecord() writes; the P:
// line leaves out the leading /sys.
constexpr const char* kDevNode = "/dev/bus/usb/001/002";
constexpr const char* kSysPath = "/sys/devices/usb1/1-1";

std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// One configuration with one audio-control interface: enough for an interface iterator.
std::vector<std::uint8_t> configurationDescriptor() {
    // The 18 is the total length, 9 bytes of configuration and 9 of interface, and has to grow
    // with any descriptor added here.
    return {9, 2, 18, 0, 1, 1, 0, 0x80, 50,  // configuration 1, one interface
            9, 4, 0, 0, 0, 1, 1, 0, 0};      // interface 0, audio control
}

// The hub is the parent of usb1/1-1. In the attribute lines the escaped \n belongs to the value,
// as in real sysfs files, and the real newline ends the record line.
const char* kRootHub =
    "P: /devices/usb1\n"
    "N: bus/usb/001/001\n"
    "E: SUBSYSTEM=usb\n"
    "E: DEVTYPE=usb_device\n"
    "E: DEVNAME=/dev/bus/usb/001/001\n"
    "A: busnum=1\\n\n"
    "A: devnum=1\\n\n"
    "A: speed=480\\n\n"
    "A: idVendor=1d6b\\n\n"
    "A: idProduct=0002\\n\n"
    "A: bConfigurationValue=1\\n\n"
    "H: descriptors=12010002090001406B1D020006010302010109021900010100E0000904000001090000000705810304000C\n";

void check(gboolean ok, GError* error, const char* what) {
    if (ok) return;
    // The text is copied before the error is freed, since the exception outlives it.
    std::string message = std::string(what) + ": " + (error ? error->message : "failed");
    if (error) g_error_free(error);
    throw std::runtime_error(message);
}

// Bridges the C signal to the object passed to g_signal_connect(). TRUE tells umockdev that the
// request was handled.
gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    return static_cast<EmulatedUsbDevice*>(self)->handleIoctl(client);
}

}  // namespace

EmulatedUsbDevice::EmulatedUsbDevice(SimulatedInterface::Identity identity) : device_(std::move(identity)) {
    testbed_ = umockdev_testbed_new();
    GError* error = nullptr;
    check(umockdev_testbed_add_from_string(testbed_, kRootHub, &error), error, "root hub");
    handler_ = umockdev_ioctl_base_new();
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(onIoctl), this);
    check(umockdev_testbed_attach_ioctl(testbed_, kDevNode, handler_, &error), error, "ioctl handler");
}

EmulatedUsbDevice::~EmulatedUsbDevice() {
    // Skipped when the test has already unplugged the device, so that it is not removed twice.
    if (added_) unplug();
    g_object_unref(testbed_);
    g_object_unref(handler_);
}

// umockdev redirects access to /dev and /sys through its preload library; without it a process
// would see the machine's own devices.
bool EmulatedUsbDevice::inMockEnvironment() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload");
}

std::string EmulatedUsbDevice::deviceRecord() const {
    const auto& id = device_.identity();
    const auto descriptor = device_.deviceDescriptor();
    // The descriptors attribute holds the device descriptor followed directly by the
    // configuration, as the kernel lays it out.
    std::vector<std::uint8_t> all(descriptor.begin(), descriptor.end());
    const auto config = configurationDescriptor();
    all.insert(all.end(), config.begin(), config.end());
    char ids[64];
    std::snprintf(ids, sizeof ids, "A: idVendor=%04x\\n\nA: idProduct=%04x\\n\n", id.vendorId, id.productId);
    return std::string("P: /devices/usb1/1-1\n"
                       "N: bus/usb/001/002\n"
                       "E: SUBSYSTEM=usb\n"
                       "E: DEVTYPE=usb_device\n"
                       "E: DEVNAME=/dev/bus/usb/001/002\n"
                       "A: busnum=1\\n\n"
                       "A: devnum=2\\n\n"
                       "A: speed=480\\n\n"
                       "A: bConfigurationValue=1\\n\n") +
           ids + "H: descriptors=" + hex(all) + "\n";
}

void EmulatedUsbDevice::plugIn() {
    // The simulator is plugged first, so that it already answers when the node appears.
    device_.plug();
    GError* error = nullptr;
    check(umockdev_testbed_add_from_string(testbed_, deviceRecord().c_str(), &error), error, "device");
    added_ = true;
}

void EmulatedUsbDevice::unplug() {
    device_.unplug();
    // The event is sent while the testbed still has the device; the simulator is unplugged by
    // then, so new submissions get ENODEV.
    umockdev_testbed_uevent(testbed_, kSysPath, "remove");
    umockdev_testbed_remove_device(testbed_, kSysPath);
    added_ = false;
}

gboolean EmulatedUsbDevice::handleIoctl(UMockdevIoctlClient* client) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    switch (request) {
    case USBDEVFS_CLAIMINTERFACE:
        ++claims_;
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    case USBDEVFS_GET_CAPABILITIES:
    case USBDEVFS_RELEASEINTERFACE:
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESET:
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    case USBDEVFS_SUBMITURB:
        return submit(client, arg);
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        return reap(client, arg);
    case USBDEVFS_DISCARDURB:
        return discard(client);
    default:
        // ENOTTY is the usual answer for an ioctl that a device does not know. The result is still
        // TRUE because the request has been completed.
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
}

gboolean EmulatedUsbDevice::submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    GError* error = nullptr;
    UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error);
    if (!urbData) {
        if (error) g_error_free(error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return TRUE;
    }
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    // The buffer of a control URB starts with the 8-byte setup packet, so a shorter one cannot be
    // decoded.
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->buffer_length < 8) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return TRUE;
    }
    const auto length = static_cast<gsize>(urb->buffer_length);
    UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer), length, &error);
    if (!buffer) {
        if (error) g_error_free(error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return TRUE;
    }
    urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);  // resolving may move the urb's bytes
    if (!device_.isPlugged()) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }
    const std::uint8_t* raw = buffer->data;
    // The 16-bit fields are little-endian: bytes 0x01 0x02 become 0x0201.
    platform::sim::SetupPacket setup{raw[0], raw[1], static_cast<std::uint16_t>(raw[2] | raw[3] << 8),
                                     static_cast<std::uint16_t>(raw[4] | raw[5] << 8),
                                     static_cast<std::uint16_t>(raw[6] | raw[7] << 8)};
    // The data stage follows the setup packet in the same buffer. A wLength of 24 therefore needs
    // at least 32 bytes, or the transfer would run past the end.
    if (8 + static_cast<gsize>(setup.wLength) > length) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return TRUE;
    }
    const int status = device_.controlTransfer(setup, buffer->data + 8);
    std::lock_guard lock(mutex_);
    if (status == SimulatedInterface::kTimeout) {
        queues_[client].unanswered.push_back(umockdev_ioctl_data_ref(urbData));  // completes only when discarded
    } else {
        // The outcome travels in the URB, as in usbfs: a stall becomes -EPIPE and a device lost
        // during the transfer -ENODEV, while the submit ioctl itself succeeds. The length counts
        // data only, without the 8 setup bytes.
        urb->status = status == SimulatedInterface::kSuccess ? 0
                      : status == SimulatedInterface::kStall ? -EPIPE
                                                             : -ENODEV;
        urb->actual_length = status == SimulatedInterface::kSuccess ? setup.wLength : 0;
        queues_[client].completed.push_back(umockdev_ioctl_data_ref(urbData));
    }
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
}

gboolean EmulatedUsbDevice::discard(UMockdevIoctlClient* client) {
    std::lock_guard lock(mutex_);
    auto& unanswered = queues_[client].unanswered;
    if (unanswered.empty()) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return TRUE;
    }
    // The oldest unanswered URB is taken. It gets -ENOENT, the kernel's status for a cancelled
    // URB, and its reference moves to the finished queue, because the caller still has to reap it.
    UMockdevIoctlData* urbData = unanswered.front();
    unanswered.pop_front();
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    urb->status = -ENOENT;
    urb->actual_length = 0;
    queues_[client].completed.push_back(urbData);
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
}

gboolean EmulatedUsbDevice::reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    std::lock_guard lock(mutex_);
    auto& completed = queues_[client].completed;
    // Both reap requests end up here, so the blocking one also returns at once with EAGAIN when
    // nothing is finished.
    if (completed.empty()) {
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return TRUE;
    }
    UMockdevIoctlData* urbData = completed.front();
    completed.pop_front();
    // The argument points at the caller's urb pointer: write the reaped urb there.
    GError* error = nullptr;
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), &error);
    if (!slot) {
        if (error) g_error_free(error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return TRUE;
    }
    umockdev_ioctl_data_set_ptr(slot, 0, urbData);
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
}
