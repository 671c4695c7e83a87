#pragma once
// The simulated interface with the configured identifiers, on a simulated bus that the
// USB monitor uses: the set-up most tests of the link, the audio binding and the panels
// start from.
#include "BuildSettings.h"
#include "core/usb/USBMonitor.h"
#include "platform/sim/SimulatedInterface.h"
#include "platform/usb/SimulatedUsbBus.h"

#include <cstdint>
#include <memory>

namespace testing_support {

inline platform::sim::SimulatedInterface::Identity configuredIdentity(std::uint16_t bcdDevice = 0x0672) {
    platform::sim::SimulatedInterface::Identity id;
    id.vendorId = static_cast<std::uint16_t>(build::usbVendorId);
    id.productId = static_cast<std::uint16_t>(build::usbProductId);
    id.bcdDevice = bcdDevice;
    return id;
}

// A fresh monitor state on a new simulated bus.
inline std::shared_ptr<platform::usb::SimulatedUsbBus> useSimulatedBus() {
    resetUsbMonitorForTesting();
    auto bus = std::make_shared<platform::usb::SimulatedUsbBus>();
    setUsbBus(bus);
    return bus;
}

// An interface with the configured identifiers on the bus, plugged in unless asked not to.
inline std::shared_ptr<platform::sim::SimulatedInterface> addConfiguredDevice(
    platform::usb::SimulatedUsbBus& bus, bool plugged = true) {
    auto device = std::make_shared<platform::sim::SimulatedInterface>(configuredIdentity());
    bus.addDevice(device);
    if (plugged) device->plug();
    return device;
}

}  // namespace testing_support
