#pragma once
// The USB bus over libusb-1.0. Hotplug callbacks for the matched vendor and product feed
// the notification iterators (arrivals with enumeration, so a device that is already
// plugged in is in the first-match iterator when its registration returns); libusb's
// file descriptors are watched from the Qt event loop, so events are handled on the main
// thread without a polling thread. Callbacks only queue: every transfer happens after
// libusb has returned. The interface is never claimed, and every transfer times out.
#include "platform/usb/UsbBus.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

struct libusb_context;
struct libusb_device;
class QSocketNotifier;

namespace platform::usb {

class NotificationIterator;

class LibusbBus : public UsbBus {
public:
    static constexpr unsigned kTransferTimeoutMs = 1000;

    LibusbBus();
    ~LibusbBus() override;

    Status openMasterPort(bool& available) override;
    void releaseMasterPort() override;
    std::optional<Matching> makeMatching(std::uint32_t vendor, std::uint32_t product) override;
    void createNotificationPort() override;
    std::shared_ptr<UsbServiceIterator> addMatchingNotification(NotificationType type, const Matching& matching,
                                                                Handler handler) override;
    std::optional<std::vector<RegistryDevice>> registryDevices(const Matching& namesFor) override;

    // Handles pending libusb events without waiting (the socket notifiers call it).
    void handleEvents();
    // Called by the hotplug callback, inside libusb: they only queue.
    void onArrived(libusb_device* device);
    void onLeft(libusb_device* device);

    struct Context;

private:
    struct Registration {
        NotificationType type;
        int handle = 0;
        std::shared_ptr<NotificationIterator> iterator;
    };
    void watchDescriptor(int fd, short events);
    void unwatchDescriptor(int fd);
    static void pollfdAdded(int fd, short events, void* self);
    static void pollfdRemoved(int fd, void* self);

    std::shared_ptr<Context> context_;
    std::vector<Registration> registrations_;
    std::set<libusb_device*> present_;  // announced and not yet gone (one reference each)
    std::map<int, std::vector<std::unique_ptr<QSocketNotifier>>> notifiers_;
    bool watching_ = false;
};

}  // namespace platform::usb
