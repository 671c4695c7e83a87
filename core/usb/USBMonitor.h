#pragma once
// The USB device monitor: finds the interface by the configured vendor and product,
// watches it come and go on the main thread, keeps the handle the vendor requests use,
// copies the device identity into the shared state and announces "rawDeviceAdded" and
// "rawDeviceRemoved".
#include "platform/usb/UsbBus.h"

#include <memory>

// The composition root picks the bus before the start: libusb in the program, the
// simulated bus in tests and the demo.
void setUsbBus(std::shared_ptr<platform::usb::UsbBus> bus);

void initMonDevice();
void deinitMonDevice();

// The first-match callback. The context is not used.
void rawDeviceAddedCallback(void* context, platform::usb::UsbServiceIterator& iterator);
// The terminate callback; a context of "remove" arms the notification without announcing.
void rawDeviceRemovedCallback(const char* context, platform::usb::UsbServiceIterator& iterator);

// Tests only: forgets the bus, the notifications, both handles and any hung device.
void resetUsbMonitorForTesting();
