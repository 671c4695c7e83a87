#pragma once
// A kernel USB device emulated with umockdev: a root hub and one device at
// /dev/bus/usb/001/002 whose usbfs ioctls are answered by a SimulatedInterface, so libusb
// talks to the same device model as the simulated bus. The test binary must run under
// umockdev-wrapper.
#include "platform/sim/SimulatedInterface.h"

#include <umockdev.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class EmulatedUsbDevice {
public:
    explicit EmulatedUsbDevice(platform::sim::SimulatedInterface::Identity identity);
    ~EmulatedUsbDevice();

    static bool inMockEnvironment();

    platform::sim::SimulatedInterface& device() { return device_; }
    // Adds the device to the emulated bus (an "add" event), or removes it ("remove").
    void plugIn();
    void unplug();
    // usbfs requests the program made that claim an interface.
    int claimCount() const { return claims_.load(); }

    // Called from umockdev's ioctl thread.
    gboolean handleIoctl(UMockdevIoctlClient* client);

private:
    gboolean submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    gboolean reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    gboolean discard(UMockdevIoctlClient* client);
    std::string deviceRecord() const;

    platform::sim::SimulatedInterface device_;
    UMockdevTestbed* testbed_ = nullptr;
    UMockdevIoctlBase* handler_ = nullptr;
    std::mutex mutex_;
    // Per open file (umockdev client): URBs ready to be reaped, and those the device let time out.
    struct Queues {
        std::deque<UMockdevIoctlData*> completed;
        std::deque<UMockdevIoctlData*> unanswered;
    };
    std::map<UMockdevIoctlClient*, Queues> queues_;
    std::atomic<int> claims_{0};
    bool added_ = false;
};
