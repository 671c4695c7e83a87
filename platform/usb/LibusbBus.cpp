/*
 * Presents libusb devices through the platform's USB interfaces and delivers hotplug events on
 * Qt's event loop. openMasterPort creates the context that the rest depends on;
 * createNotificationPort then ties libusb's descriptors to socket notifiers, whose activation runs
 * handleEvents and, inside it, the hotplug callback. An arrival or departure reaches the iterators
 * registered for that kind of event as a service, and opening the service leads step by step to an
 * interface that sends control requests. The objects on that path share one open device, which
 * holds the context, so they may outlive the bus.
 */
#include "platform/usb/LibusbBus.h"

#include "platform/usb/NotificationIterator.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <QThread>

#include <libusb.h>
#include <poll.h>

namespace platform::usb {

struct LibusbBus::Context {
    libusb_context* ctx = nullptr;
    // Runs when the last owner lets go: the bus, a service or an open device. ctx is null after a
    // failed libusb_init, and then there is nothing to exit.
    ~Context() {
        if (ctx) libusb_exit(ctx);
    }
};

// controlRequest hands libusb's negative codes on unchanged, so a caller comparing with kTimedOut
// depends on the two values being equal.
static_assert(LIBUSB_ERROR_TIMEOUT == kTimedOut, "a timed-out transfer keeps libusb's status");

namespace {

using ContextPtr = std::shared_ptr<LibusbBus::Context>;

// An open device, shared by the device handle and the interface handle: closed when the
// last of them is released. Keeps the context alive until then.
struct OpenDevice {
    ContextPtr context;
    libusb_device_handle* handle = nullptr;
    // The body runs before the members are destroyed, so the handle is closed while context still
    // keeps libusb initialised.
    ~OpenDevice() {
        if (handle) libusb_close(handle);
    }
};
using OpenDevicePtr = std::shared_ptr<OpenDevice>;

class LibusbInterface : public UsbInterface {
public:
    LibusbInterface(OpenDevicePtr device, std::uint8_t number) : device_(std::move(device)), number_(number) {}
    Status interfaceNumber(std::uint8_t& number) override {
        number = number_;
        return kSuccess;
    }
    Status controlRequest(const ControlSetup& setup, std::uint8_t* data) override {
        // Blocks the calling thread until the device answers or kTransferTimeoutMs passes. The
        // result is a byte count or a negative error: with wLength 4, a result of 2 becomes
        // kUnderrun. number_ takes no part, since control requests go to the device's endpoint 0.
        const int done = libusb_control_transfer(device_->handle, setup.bmRequestType, setup.bRequest, setup.wValue,
                                                 setup.wIndex, data, setup.wLength, LibusbBus::kTransferTimeoutMs);
        if (done < 0) return done;
        // A short data stage would leave part of the caller's buffer as it was.
        return done == setup.wLength ? kSuccess : kUnderrun;
    }

private:
    OpenDevicePtr device_;
    std::uint8_t number_;
};

class LibusbInterfacePlugIn : public UsbInterfacePlugIn {
public:
    LibusbInterfacePlugIn(OpenDevicePtr device, std::uint8_t number) : device_(std::move(device)), number_(number) {}
    Status queryInterface(std::shared_ptr<UsbInterface>& out) override {
        out = std::make_shared<LibusbInterface>(device_, number_);
        return kSuccess;
    }

private:
    OpenDevicePtr device_;
    std::uint8_t number_;
};

// Makes no libusb call: it passes on the interface number and a share of the open device, which
// keeps the handle valid for as long as the final interface is kept.
class LibusbInterfaceService : public UsbInterfaceService {
public:
    LibusbInterfaceService(OpenDevicePtr device, std::uint8_t number) : device_(std::move(device)), number_(number) {}
    Status createPlugIn(std::unique_ptr<UsbInterfacePlugIn>& out) override {
        out = std::make_unique<LibusbInterfacePlugIn>(device_, number_);
        return kSuccess;
    }

private:
    OpenDevicePtr device_;
    std::uint8_t number_;
};

class LibusbInterfaceIterator : public UsbInterfaceIterator {
public:
    LibusbInterfaceIterator(OpenDevicePtr device, std::vector<std::uint8_t> numbers)
        : device_(std::move(device)), numbers_(std::move(numbers)) {}
    std::unique_ptr<UsbInterfaceService> next() override {
        if (next_ >= numbers_.size()) return nullptr;
        return std::make_unique<LibusbInterfaceService>(device_, numbers_[next_++]);
    }

private:
    OpenDevicePtr device_;
    std::vector<std::uint8_t> numbers_;
    std::size_t next_ = 0;
};

class LibusbDevice : public UsbDevice {
public:
    LibusbDevice(OpenDevicePtr device, const libusb_device_descriptor& descriptor)
        : device_(std::move(device)), descriptor_(descriptor) {}
    std::uint16_t vendor() const override { return descriptor_.idVendor; }
    std::uint16_t product() const override { return descriptor_.idProduct; }
    std::uint16_t releaseNumber() const override { return descriptor_.bcdDevice; }
    Status createInterfaceIterator(std::unique_ptr<UsbInterfaceIterator>& out) override {
        libusb_config_descriptor* config = nullptr;
        const int rc = libusb_get_active_config_descriptor(libusb_get_device(device_->handle), &config);
        if (rc != LIBUSB_SUCCESS) return rc;
        std::vector<std::uint8_t> numbers;
        for (int i = 0; i < config->bNumInterfaces; ++i) {
            // Alternate settings of one interface share its number, so the first is enough; an
            // interface without one has no number to read.
            if (config->interface[i].num_altsetting > 0)
                numbers.push_back(config->interface[i].altsetting[0].bInterfaceNumber);
        }
        libusb_free_config_descriptor(config);
        out = std::make_unique<LibusbInterfaceIterator>(device_, std::move(numbers));
        return kSuccess;
    }

private:
    OpenDevicePtr device_;
    libusb_device_descriptor descriptor_;
};

class LibusbDevicePlugIn : public UsbDevicePlugIn {
public:
    explicit LibusbDevicePlugIn(OpenDevicePtr device) : device_(std::move(device)) {}
    Status queryInterface(std::shared_ptr<UsbDevice>& out) override {
        libusb_device_descriptor descriptor{};
        const int rc = libusb_get_device_descriptor(libusb_get_device(device_->handle), &descriptor);
        if (rc != LIBUSB_SUCCESS) return rc;
        out = std::make_shared<LibusbDevice>(device_, descriptor);
        return kSuccess;
    }

private:
    OpenDevicePtr device_;
};

// A matched device as the notification iterators hand it out (one device reference).
class LibusbService : public UsbService {
public:
    // Takes its own reference, so the device object stays valid after the bus gives up its own in
    // onLeft.
    LibusbService(ContextPtr context, libusb_device* device)
        : context_(std::move(context)), device_(libusb_ref_device(device)) {}
    ~LibusbService() override { release(); }
    Status createDevicePlugIn(std::unique_ptr<UsbDevicePlugIn>& out) override {
        if (!device_) return LIBUSB_ERROR_NO_DEVICE;
        auto open = std::make_shared<OpenDevice>();
        open->context = context_;
        const int rc = libusb_open(device_, &open->handle);
        if (rc != LIBUSB_SUCCESS) {
            // open is destroyed on return; a null handle keeps its destructor from closing a
            // device that was not opened.
            open->handle = nullptr;
            return rc;
        }
        out = std::make_unique<LibusbDevicePlugIn>(std::move(open));
        return kSuccess;
    }
    Status release() override {
        if (device_) libusb_unref_device(device_);
        // Null marks the reference as given back: the destructor's second call then does nothing,
        // and createDevicePlugIn answers LIBUSB_ERROR_NO_DEVICE.
        device_ = nullptr;
        return kSuccess;
    }

private:
    ContextPtr context_;
    libusb_device* device_;
};

// The product string in UTF-8 into the entry, unless the device cannot be opened or read;
// a read the device does not answer is noted, so that the monitor asks it nothing more.
void readProductName(libusb_device* device, std::uint8_t index, RegistryDevice& entry) {
    // In a USB descriptor, string index 0 means the device has no such string.
    if (index == 0) return;
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) != LIBUSB_SUCCESS) return;
    unsigned char languages[4] = {};
    unsigned char text[255] = {};
    const int languagesLength = libusb_get_string_descriptor(handle, 0, 0, languages, sizeof languages);
    if (languagesLength >= 4) {
        // String 0 lists the language ids after two header bytes. The first one is used, low byte
        // first: 09 04 gives 0x0409.
        const std::uint16_t language = static_cast<std::uint16_t>(languages[2] | languages[3] << 8);
        const int length = libusb_get_string_descriptor(handle, index, language, text, sizeof text);
        entry.productNameTimedOut = length == LIBUSB_ERROR_TIMEOUT;
        if (length >= 2 && text[1] == LIBUSB_DT_STRING) {
            // The smaller of the received and the declared length counts, less the two header
            // bytes: 26 bytes give 12 units. A declared length below 2 gives no units and an empty
            // name.
            const int units = (std::min(length, static_cast<int>(text[0])) - 2) / 2;
            std::u16string utf16;
            for (int i = 0; i < units; ++i)
                utf16.push_back(static_cast<char16_t>(text[2 + 2 * i] | text[3 + 2 * i] << 8));
            entry.productName = QString::fromStdU16String(utf16).toStdString();
        }
    } else {
        entry.productNameTimedOut = languagesLength == LIBUSB_ERROR_TIMEOUT;
    }
    libusb_close(handle);
}

// libusb calls this while it handles events and, for devices already attached, during the
// registration itself. self is the bus that registered, which is why the destructor has to
// deregister.
int hotplugCallback(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* self) {
    auto* bus = static_cast<LibusbBus*>(self);
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)
        bus->onArrived(device);
    else if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT)
        bus->onLeft(device);
    return 0;  // stay registered
}

bool onMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

LibusbBus::LibusbBus() = default;

// A service or an open device can keep the context alive after the bus, so libusb must first lose
// its pointers to this object: the hotplug callbacks and the descriptor notifiers. The references
// in present_ are given back while context_ still exists.
LibusbBus::~LibusbBus() {
    if (context_) {
        for (auto& registration : registrations_) libusb_hotplug_deregister_callback(context_->ctx, registration.handle);
        libusb_set_pollfd_notifiers(context_->ctx, nullptr, nullptr, nullptr);
    }
    notifiers_.clear();
    for (libusb_device* device : present_) libusb_unref_device(device);
}

Status LibusbBus::openMasterPort(bool& available) {
    available = false;
    if (!context_) {
        auto context = std::make_shared<Context>();
        const int rc = libusb_init(&context->ctx);
        if (rc != LIBUSB_SUCCESS) {
            context->ctx = nullptr;
            return rc;
        }
        context_ = std::move(context);
    }
    // Reported apart from the status: without hotplug support the call still succeeds, and
    // registryDevices can use the context to list devices.
    available = libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0;
    return kSuccess;
}

// The context carries the notifications, so it stays open until the bus goes.
void LibusbBus::releaseMasterPort() {}

std::optional<Matching> LibusbBus::makeMatching(std::uint32_t vendor, std::uint32_t product) {
    // USB ids have 16 bits. A larger value must not reach addMatchingNotification, where
    // 0xFFFFFFFF cast to int would be -1, libusb's LIBUSB_HOTPLUG_MATCH_ANY.
    if (vendor > 0xFFFF || product > 0xFFFF) return std::nullopt;
    return Matching{vendor, product};
}

void LibusbBus::createNotificationPort() {
    if (watching_ || !context_) return;
    watching_ = true;
    // Installed before the current set is read, so a descriptor added in between is not missed;
    // one seen twice is replaced by watchDescriptor.
    libusb_set_pollfd_notifiers(context_->ctx, &LibusbBus::pollfdAdded, &LibusbBus::pollfdRemoved, this);
    const libusb_pollfd** fds = libusb_get_pollfds(context_->ctx);
    if (!fds) return;
    for (const libusb_pollfd** fd = fds; *fd; ++fd) watchDescriptor((*fd)->fd, (*fd)->events);
    libusb_free_pollfds(fds);
}

void LibusbBus::pollfdAdded(int fd, short events, void* self) {
    auto* bus = static_cast<LibusbBus*>(self);
    // libusb calls this on the thread that changes its descriptors, for instance one that opens a
    // device. Qt's socket notifiers belong to the thread whose loop serves them, so other threads
    // queue the change for the main thread.
    if (onMainThread()) {
        bus->watchDescriptor(fd, events);
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [bus, fd, events] { bus->watchDescriptor(fd, events); },
                              Qt::QueuedConnection);
}

void LibusbBus::pollfdRemoved(int fd, void* self) {
    auto* bus = static_cast<LibusbBus*>(self);
    if (onMainThread()) {
        bus->unwatchDescriptor(fd);
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [bus, fd] { bus->unwatchDescriptor(fd); },
                              Qt::QueuedConnection);
}

void LibusbBus::watchDescriptor(int fd, short events) {
    unwatchDescriptor(fd);
    auto& list = notifiers_[fd];
    auto add = [&](QSocketNotifier::Type type) {
        auto notifier = std::make_unique<QSocketNotifier>(fd, type);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { handleEvents(); });
        list.push_back(std::move(notifier));
    };
    // Only the readable descriptors (libusb's event and timer descriptors, where hotplug
    // events arrive) need the loop: the device descriptors signal finished transfers, and
    // every transfer here is synchronous and waits for its own completion.
    if (events & POLLIN) add(QSocketNotifier::Read);
}

void LibusbBus::unwatchDescriptor(int fd) {
    auto it = notifiers_.find(fd);
    if (it == notifiers_.end()) return;
    // Later: libusb may drop a descriptor while one of these notifiers is delivering.
    for (auto& notifier : it->second) {
        // Disabled at once, since the descriptor may be closed or its number reused after this
        // returns; release() leaves the object to the event loop, which deletes it later.
        notifier->setEnabled(false);
        notifier.release()->deleteLater();
    }
    notifiers_.erase(it);
}

void LibusbBus::handleEvents() {
    if (!context_) return;
    // A zero timeout handles what is pending and returns, so the event loop is not held up waiting
    // for more.
    timeval zero{0, 0};
    libusb_handle_events_timeout_completed(context_->ctx, &zero, nullptr);
}

std::shared_ptr<UsbServiceIterator> LibusbBus::addMatchingNotification(NotificationType type,
                                                                       const Matching& matching, Handler handler) {
    auto iterator = std::make_shared<NotificationIterator>(std::move(handler));
    if (!context_) return iterator;
    Registration registration{type, 0, iterator};
    // Stored before registering: LIBUSB_HOTPLUG_ENUMERATE reports attached devices from inside the
    // register call, and onArrived finds the iterators through registrations_.
    registrations_.push_back(registration);
    const bool arrivals = type == NotificationType::firstMatch;
    const int rc = libusb_hotplug_register_callback(
        context_->ctx, arrivals ? LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED : LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
        arrivals ? LIBUSB_HOTPLUG_ENUMERATE : LIBUSB_HOTPLUG_NO_FLAGS, static_cast<int>(matching.vendor),
        static_cast<int>(matching.product), LIBUSB_HOTPLUG_MATCH_ANY,
        &hotplugCallback, this,
        &registrations_.back().handle);
    if (rc != LIBUSB_SUCCESS) registrations_.pop_back();
    return iterator;
}

// libusb may report an arrival twice (enumeration racing the event) and a departure of a
// device it never announced: only the first arrival and a matching departure count.
void LibusbBus::onArrived(libusb_device* device) {
    if (present_.count(device)) return;
    // The reference keeps libusb from freeing the device and reusing its address, on which the
    // lookups in present_ depend.
    present_.insert(libusb_ref_device(device));
    for (auto& registration : registrations_)
        if (registration.type == NotificationType::firstMatch)
            registration.iterator->add(std::make_unique<LibusbService>(context_, device));
}

void LibusbBus::onLeft(libusb_device* device) {
    auto it = present_.find(device);
    if (it == present_.end()) return;
    for (auto& registration : registrations_)
        if (registration.type == NotificationType::terminate)
            registration.iterator->add(std::make_unique<LibusbService>(context_, device));
    // Comes after the services have taken their own references; before the loop, this could free
    // the device they are built from.
    libusb_unref_device(*it);
    present_.erase(it);
}

std::optional<std::vector<RegistryDevice>> LibusbBus::registryDevices(const Matching& namesFor) {
    bool available = false;
    // nullopt means the devices could not be listed, while an empty vector means none were found.
    // The hotplug flag is ignored, as listing works without it.
    if (!context_ && (openMasterPort(available) != kSuccess || !context_)) return std::nullopt;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context_->ctx, &list);
    if (count < 0) return std::nullopt;
    std::vector<RegistryDevice> devices;
    for (ssize_t i = 0; i < count; ++i) {
        RegistryDevice entry;
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != LIBUSB_SUCCESS) {
            entry.propertiesReadable = false;
        } else {
            entry.idVendor = descriptor.idVendor;
            entry.idProduct = descriptor.idProduct;
            if (descriptor.idVendor == namesFor.vendor && descriptor.idProduct == namesFor.product)
                readProductName(list[i], descriptor.iProduct, entry);
        }
        devices.push_back(std::move(entry));
    }
    // The 1 also drops the list's reference to each device; the entries hold copies and no device
    // pointers.
    libusb_free_device_list(list, 1);
    return devices;
}

}  // namespace platform::usb
