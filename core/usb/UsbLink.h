#pragma once
// The link state the monitor keeps, as the request operations and the name lookup see it.
// Main thread only.
#include "platform/usb/UsbBus.h"

namespace usb_link {

// The handle every vendor request travels on; null until the first successful attach.
platform::usb::UsbInterface* interfaceHandle();
// True from a successful attach to the next removal: requests on the handle reach
// the interface that is plugged in now. The handle itself outlives a removal.
bool isInterfaceAttached();
// The bus the monitor watches; null until the composition root sets one.
platform::usb::UsbBus* bus();

}  // namespace usb_link
