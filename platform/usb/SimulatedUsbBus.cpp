/*
 * Runs the USB bus in memory over simulated devices. Each added device gets an entry and a plug
 * listener; a plug or unplug raises the entry's generation and queues a new service on the live
 * iterators registered for that event and identity. From a service the caller climbs through
 * plug-ins and iterators to an interface, and the handles on that path pass along the entry plus
 * the generation and faults the service copied when it was made. The generation is compared only
 * when a control request is sent.
 */
#include "platform/usb/SimulatedUsbBus.h"

#include "platform/usb/NotificationIterator.h"

#include <atomic>

namespace platform::usb {

// controlRequest returns the device's status untranslated, so callers that compare with kTimedOut
// depend on the two constants being equal.
static_assert(sim::SimulatedInterface::kTimeout == kTimedOut, "a timed-out transfer keeps its own status");

// Shared by the bus and the handles it gives out, so a handle that outlives the bus still has its
// device and generation.
struct SimulatedUsbBus::Entry {
    std::shared_ptr<sim::SimulatedInterface> device;
    DeviceFaults faults;
    int listenerId = 0;
    // Bumped at every plug and unplug: handles from an earlier plug-in stay dead.
    std::shared_ptr<std::atomic<int>> generation = std::make_shared<std::atomic<int>>(0);
};

namespace {

using Entry = SimulatedUsbBus::Entry;
using DeviceFaults = SimulatedDeviceFaults;

class SimInterface : public UsbInterface {
public:
    SimInterface(std::shared_ptr<Entry> entry, int generation, Status numberStatus)
        : entry_(std::move(entry)), generation_(generation), numberStatus_(numberStatus) {}
    Status interfaceNumber(std::uint8_t& number) override {
        if (numberStatus_ != kSuccess) return numberStatus_;
        number = 0;
        return kSuccess;
    }
    Status controlRequest(const ControlSetup& setup, std::uint8_t* data) override {
        // A handle made at generation 1 gets kNoDevice once an unplug raises the count to 2, and
        // still does after a replug makes it 3, although the device is back.
        if (entry_->generation->load() != generation_) return sim::SimulatedInterface::kNoDevice;
        const sim::SetupPacket packet{setup.bmRequestType, setup.bRequest, setup.wValue, setup.wIndex,
                                      setup.wLength};
        return entry_->device->controlTransfer(packet, data);
    }

private:
    std::shared_ptr<Entry> entry_;
    int generation_;
    Status numberStatus_;
};

class SimInterfacePlugIn : public UsbInterfacePlugIn {
public:
    SimInterfacePlugIn(std::shared_ptr<Entry> entry, int generation, DeviceFaults faults)
        : entry_(std::move(entry)), generation_(generation), faults_(faults) {}
    Status queryInterface(std::shared_ptr<UsbInterface>& out) override {
        // Like the other opening steps here, this checks its fault before touching out, so on
        // failure the caller's pointer is unchanged.
        if (faults_.interfaceInterface != kSuccess) return faults_.interfaceInterface;
        out = std::make_shared<SimInterface>(entry_, generation_, faults_.interfaceNumber);
        return kSuccess;
    }

private:
    std::shared_ptr<Entry> entry_;
    int generation_;
    DeviceFaults faults_;
};

class SimInterfaceService : public UsbInterfaceService {
public:
    SimInterfaceService(std::shared_ptr<Entry> entry, int generation, DeviceFaults faults)
        : entry_(std::move(entry)), generation_(generation), faults_(faults) {}
    Status createPlugIn(std::unique_ptr<UsbInterfacePlugIn>& out) override {
        if (faults_.interfacePlugIn != kSuccess) return faults_.interfacePlugIn;
        out = std::make_unique<SimInterfacePlugIn>(entry_, generation_, faults_);
        return kSuccess;
    }

private:
    std::shared_ptr<Entry> entry_;
    int generation_;
    DeviceFaults faults_;
};

class SimInterfaceIterator : public UsbInterfaceIterator {
public:
    explicit SimInterfaceIterator(std::unique_ptr<UsbInterfaceService> only) : only_(std::move(only)) {}
    // Moving from a unique_ptr leaves it null, so later calls report the end; an iterator built
    // with null is empty at once.
    std::unique_ptr<UsbInterfaceService> next() override { return std::move(only_); }

private:
    std::unique_ptr<UsbInterfaceService> only_;
};

class SimDevice : public UsbDevice {
public:
    SimDevice(std::shared_ptr<Entry> entry, int generation, DeviceFaults faults)
        : entry_(std::move(entry)), generation_(generation), faults_(faults) {}
    std::uint16_t vendor() const override {
        // matches() compares the device's real identity, so a device with reportedVendor set is
        // still announced and the difference shows only here.
        return faults_.reportedVendor.value_or(entry_->device->identity().vendorId);
    }
    std::uint16_t product() const override { return entry_->device->identity().productId; }
    std::uint16_t releaseNumber() const override { return entry_->device->identity().bcdDevice; }
    Status createInterfaceIterator(std::unique_ptr<UsbInterfaceIterator>& out) override {
        if (faults_.interfaceIterator != kSuccess) return faults_.interfaceIterator;
        std::unique_ptr<UsbInterfaceService> first;
        if (!faults_.noInterface) first = std::make_unique<SimInterfaceService>(entry_, generation_, faults_);
        out = std::make_unique<SimInterfaceIterator>(std::move(first));
        return kSuccess;
    }

private:
    std::shared_ptr<Entry> entry_;
    int generation_;
    DeviceFaults faults_;
};

class SimDevicePlugIn : public UsbDevicePlugIn {
public:
    SimDevicePlugIn(std::shared_ptr<Entry> entry, int generation, DeviceFaults faults)
        : entry_(std::move(entry)), generation_(generation), faults_(faults) {}
    Status queryInterface(std::shared_ptr<UsbDevice>& out) override {
        if (faults_.deviceInterface != kSuccess) return faults_.deviceInterface;
        out = std::make_shared<SimDevice>(entry_, generation_, faults_);
        return kSuccess;
    }

private:
    std::shared_ptr<Entry> entry_;
    int generation_;
    DeviceFaults faults_;
};

class SimService : public UsbService {
public:
    // Members are initialised in declaration order, so entry_ must stay declared before the other
    // two: they read through it because the parameter has been moved from.
    explicit SimService(std::shared_ptr<Entry> entry)
        : entry_(std::move(entry)), generation_(entry_->generation->load()), faults_(entry_->faults) {}
    Status createDevicePlugIn(std::unique_ptr<UsbDevicePlugIn>& out) override {
        if (faults_.devicePlugIn != kSuccess) return faults_.devicePlugIn;
        out = std::make_unique<SimDevicePlugIn>(entry_, generation_, faults_);
        return kSuccess;
    }
    Status release() override { return faults_.objectRelease; }

private:
    std::shared_ptr<Entry> entry_;
    int generation_;
    DeviceFaults faults_;
};

}  // namespace

SimulatedUsbBus::SimulatedUsbBus() : alive_(std::make_shared<bool>(true)) {}

SimulatedUsbBus::~SimulatedUsbBus() {
    // The listeners capture this as a raw pointer and a device may outlive the bus, so each one is
    // detached here.
    for (auto& entry : entries_) entry->device->removePlugListener(entry->listenerId);
}

void SimulatedUsbBus::addDevice(std::shared_ptr<sim::SimulatedInterface> device, DeviceFaults faults) {
    auto entry = std::make_shared<Entry>();
    entry->device = std::move(device);
    entry->faults = faults;
    // The entry owns the device and the device holds the listener, so a strong capture would form
    // a cycle that keeps both alive.
    std::weak_ptr<Entry> weakEntry = entry;
    std::weak_ptr<bool> alive = alive_;
    entry->listenerId = entry->device->addPlugListener([this, weakEntry, alive](bool plugged) {
        auto e = weakEntry.lock();
        if (e && alive.lock()) onPlug(e, plugged);
    });
    entries_.push_back(std::move(entry));
}

void SimulatedUsbBus::setDeviceFaults(const sim::SimulatedInterface& device, DeviceFaults faults) {
    for (auto& entry : entries_)
        if (entry->device.get() == &device) entry->faults = faults;
}

bool SimulatedUsbBus::matches(const Matching& matching, const sim::SimulatedInterface& device) {
    return device.identity().vendorId == matching.vendor && device.identity().productId == matching.product;
}

void SimulatedUsbBus::onPlug(const std::shared_ptr<Entry>& entry, bool plugged) {
    // Must come before the services are made, as each copies the current count. From 0, a plug
    // gives 1 and its services carry 1; the unplug gives 2, which outdates them.
    entry->generation->fetch_add(1);
    const auto wanted = plugged ? NotificationType::firstMatch : NotificationType::terminate;
    for (auto& registration : registrations_) {
        if (registration.type != wanted || !matches(registration.matching, *entry->device)) continue;
        // An iterator its caller has dropped no longer locks and is skipped; each live one gets
        // its own service.
        if (auto iterator = registration.iterator.lock()) iterator->add(std::make_unique<SimService>(entry));
    }
}

Status SimulatedUsbBus::openMasterPort(bool& available) {
    // noMasterPort alone returns kSuccess with available false, whereas a failing masterPort
    // returns its status as well, so callers need to look at both results.
    available = !startFaults_.noMasterPort && startFaults_.masterPort == kSuccess;
    masterPortHeld_ = available;
    return startFaults_.masterPort;
}

void SimulatedUsbBus::releaseMasterPort() { masterPortHeld_ = false; }

std::optional<Matching> SimulatedUsbBus::makeMatching(std::uint32_t vendor, std::uint32_t product) {
    if (startFaults_.noMatching) return std::nullopt;
    return Matching{vendor, product};
}

void SimulatedUsbBus::createNotificationPort() { notificationPortCreated_ = true; }

std::shared_ptr<UsbServiceIterator> SimulatedUsbBus::addMatchingNotification(NotificationType type,
                                                                             const Matching& matching,
                                                                             Handler handler) {
    // The iterator starts disarmed, so the services queued below do not schedule the handler. The
    // caller has to read to null once to take them and arm it; a terminate iterator starts empty
    // but needs that read too.
    auto iterator = std::make_shared<NotificationIterator>(std::move(handler));
    if (type == NotificationType::firstMatch) {
        for (auto& entry : entries_)
            if (entry->device->isPlugged() && matches(matching, *entry->device))
                iterator->add(std::make_unique<SimService>(entry));
    }
    // Held weakly here: the caller must keep the returned iterator, or its notifications end with
    // it.
    registrations_.push_back({type, matching, iterator});
    return iterator;
}

// The matching is ignored because a name costs no transfer here; every plugged device is listed.
std::optional<std::vector<RegistryDevice>> SimulatedUsbBus::registryDevices(const Matching&) {
    if (startFaults_.registryUnreadable) return std::nullopt;
    std::vector<RegistryDevice> devices;
    for (auto& entry : entries_) {
        if (!entry->device->isPlugged()) continue;
        RegistryDevice registry;
        registry.propertiesReadable = !entry->faults.propertiesUnreadable;
        registry.idVendor = entry->device->identity().vendorId;
        registry.idProduct = entry->device->identity().productId;
        registry.productNameTimedOut = entry->faults.productNameTimesOut;
        // Both faults leave the name unset; only productNameTimedOut tells a device that did not
        // answer from one without a name.
        if (!entry->faults.noProductName && !registry.productNameTimedOut)
            registry.productName = entry->device->identity().productName;
        devices.push_back(std::move(registry));
    }
    return devices;
}

}  // namespace platform::usb
