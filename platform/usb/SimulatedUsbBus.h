#pragma once
// The USB bus over simulated interfaces: plugging a watched SimulatedInterface in or out
// raises first-match or terminate events on the main thread, and the handles it hands out
// send their control transfers to that object. Every failure point of an attach can be
// injected per device, and the start failures per bus. Plug and unplug on the main thread.
#include "platform/sim/SimulatedInterface.h"
#include "platform/usb/UsbBus.h"

#include <memory>
#include <vector>

namespace platform::usb {

class NotificationIterator;

// Failure points of an attach, per simulated device.
struct SimulatedDeviceFaults {
    Status devicePlugIn = kSuccess;
    Status deviceInterface = kSuccess;
    std::optional<std::uint16_t> reportedVendor;  // the device answers with another vendor
    Status interfaceIterator = kSuccess;
    bool noInterface = false;
    Status interfacePlugIn = kSuccess;
    Status interfaceInterface = kSuccess;
    Status interfaceNumber = kSuccess;
    Status objectRelease = kSuccess;  // releasing the matched service object
    bool propertiesUnreadable = false;
    bool noProductName = false;
    bool productNameTimesOut = false;  // the device does not answer the name read
};
// Failure points of the start, per bus.
struct SimulatedStartFaults {
    Status masterPort = kSuccess;
    bool noMasterPort = false;
    bool noMatching = false;
    bool registryUnreadable = false;
};

class SimulatedUsbBus : public UsbBus {
public:
    using DeviceFaults = SimulatedDeviceFaults;
    using StartFaults = SimulatedStartFaults;

    SimulatedUsbBus();
    ~SimulatedUsbBus() override;

    // Watches a device: it appears on the bus while plugged. Faults apply to the services
    // created after they are set.
    void addDevice(std::shared_ptr<sim::SimulatedInterface> device, DeviceFaults faults = {});
    void setDeviceFaults(const sim::SimulatedInterface& device, DeviceFaults faults);
    StartFaults& startFaults() { return startFaults_; }
    bool masterPortHeld() const { return masterPortHeld_; }
    bool notificationPortCreated() const { return notificationPortCreated_; }

    Status openMasterPort(bool& available) override;
    void releaseMasterPort() override;
    std::optional<Matching> makeMatching(std::uint32_t vendor, std::uint32_t product) override;
    void createNotificationPort() override;
    std::shared_ptr<UsbServiceIterator> addMatchingNotification(NotificationType type, const Matching& matching,
                                                                Handler handler) override;
    std::optional<std::vector<RegistryDevice>> registryDevices(const Matching& namesFor) override;

    struct Entry;

private:
    struct Registration {
        NotificationType type;
        Matching matching;
        std::weak_ptr<NotificationIterator> iterator;
    };
    void onPlug(const std::shared_ptr<Entry>& entry, bool plugged);
    static bool matches(const Matching& matching, const sim::SimulatedInterface& device);

    std::shared_ptr<bool> alive_;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::vector<Registration> registrations_;
    StartFaults startFaults_;
    bool masterPortHeld_ = false;
    bool notificationPortCreated_ = false;
};

}  // namespace platform::usb
