#pragma once
// The USB layer the device monitor stands on: matching by vendor and product, first-match
// and terminate notifications delivered on the main thread as iterators of services, and
// per service a device handle and an interface handle with a synchronous control transfer
// on endpoint 0. Every step returns a status (0 on success) so that the monitor can tell
// each failure of an attach apart and print it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::usb {

using Status = std::int32_t;
inline constexpr Status kSuccess = 0;
// A reply shorter than the request asked for (an IN transfer that delivered too few bytes).
inline constexpr Status kUnderrun = -20;
// The device did not answer before the transfer's timeout. Every other failure has another
// status: a hung device is told apart from one that refuses a request or has gone.
inline constexpr Status kTimedOut = -7;

struct ControlSetup {
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;
};

// The handle every vendor request travels on. The interface is never claimed.
class UsbInterface {
public:
    virtual ~UsbInterface() = default;
    virtual Status interfaceNumber(std::uint8_t& number) = 0;
    // Synchronous control transfer on endpoint 0. data holds wLength bytes: sent for OUT,
    // filled for IN. Success means the whole data stage was transferred.
    virtual Status controlRequest(const ControlSetup& setup, std::uint8_t* data) = 0;
};

class UsbInterfacePlugIn {
public:
    virtual ~UsbInterfacePlugIn() = default;
    virtual Status queryInterface(std::shared_ptr<UsbInterface>& out) = 0;
};

// One interface of a device, as an interface iterator hands it out.
class UsbInterfaceService {
public:
    virtual ~UsbInterfaceService() = default;
    virtual Status createPlugIn(std::unique_ptr<UsbInterfacePlugIn>& out) = 0;
};

class UsbInterfaceIterator {
public:
    virtual ~UsbInterfaceIterator() = default;
    virtual std::unique_ptr<UsbInterfaceService> next() = 0;  // null at the end
};

class UsbDevice {
public:
    virtual ~UsbDevice() = default;
    virtual std::uint16_t vendor() const = 0;
    virtual std::uint16_t product() const = 0;
    virtual std::uint16_t releaseNumber() const = 0;
    // An iterator over every interface of the device (any class, subclass, protocol and
    // alternate setting).
    virtual Status createInterfaceIterator(std::unique_ptr<UsbInterfaceIterator>& out) = 0;
};

class UsbDevicePlugIn {
public:
    virtual ~UsbDevicePlugIn() = default;
    virtual Status queryInterface(std::shared_ptr<UsbDevice>& out) = 0;
};

// A matched device as a notification iterator hands it out. The taker releases it.
class UsbService {
public:
    virtual ~UsbService() = default;
    virtual Status createDevicePlugIn(std::unique_ptr<UsbDevicePlugIn>& out) = 0;
    virtual Status release() = 0;
};

// The notification fires again only after its iterator has been read to the end.
class UsbServiceIterator {
public:
    virtual ~UsbServiceIterator() = default;
    virtual std::unique_ptr<UsbService> next() = 0;  // null at the end
};

struct Matching {
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
};

enum class NotificationType { firstMatch, terminate };

// Properties of one USB device on the bus, for the product-name lookup.
struct RegistryDevice {
    bool propertiesReadable = true;
    std::optional<std::int32_t> idVendor;
    std::optional<std::int32_t> idProduct;
    std::optional<std::string> productName;  // UTF-8
    bool productNameTimedOut = false;         // the device did not answer the name read
};

class UsbBus {
public:
    using Handler = std::function<void(UsbServiceIterator&)>;
    virtual ~UsbBus() = default;

    // The port the notifications are created on. available is false when there is none.
    virtual Status openMasterPort(bool& available) = 0;
    virtual void releaseMasterPort() = 0;
    virtual std::optional<Matching> makeMatching(std::uint32_t vendor, std::uint32_t product) = 0;
    // Hooks the bus's events into the main thread's event loop.
    virtual void createNotificationPort() = 0;
    // The returned iterator already holds the services that match now; the handler runs
    // on the main thread when new ones arrive and the iterator is armed.
    virtual std::shared_ptr<UsbServiceIterator> addMatchingNotification(NotificationType type,
                                                                        const Matching& matching,
                                                                        Handler handler) = 0;
    // Every USB device on the bus; nullopt when the bus cannot be enumerated. A bus may read
    // product names only for the devices that match namesFor (reading one can cost a transfer).
    virtual std::optional<std::vector<RegistryDevice>> registryDevices(const Matching& namesFor) = 0;
};

}  // namespace platform::usb
