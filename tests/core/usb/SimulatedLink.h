/*
 * Gives USB tests a fixture that runs the monitor on a simulated bus. SetUp installs the bus
 * before a test can add devices, the helpers put devices on it, and TearDown resets the monitor
 * and clears the audio device source so that neither carries over to the next test. Helpers and
 * tests share the bus, the log capture and the process-wide monitor.
 */
#pragma once
// A clean process state with the monitor on a simulated bus, and a helper to make
// simulated interfaces with the configured identifiers.
#include "BuildSettings.h"
#include "core/usb/IOUSBHelper.h"
#include "core/usb/USBMonitor.h"
#include "platform/sim/SimulatedInterface.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/SimulatedDevice.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class SimulatedLink : public ::testing::Test {
protected:
    using Sim = platform::sim::SimulatedInterface;

    void SetUp() override {
        testing_support::ensureCoreApplication();
        IOUSBHelper::setAudioDeviceUidSource({});
        bus = testing_support::useSimulatedBus();
    }
    void TearDown() override {
        resetUsbMonitorForTesting();
        IOUSBHelper::setAudioDeviceUidSource({});
    }

    static Sim::Identity identity(std::uint16_t bcdDevice = 0x0672) {
        return testing_support::configuredIdentity(bcdDevice);
    }

    // A device on the bus, plugged in or not.
    std::shared_ptr<Sim> addDevice(Sim::Identity id, bool plugged,
                                   platform::usb::SimulatedDeviceFaults faults = {}) {
        auto device = std::make_shared<Sim>(std::move(id));
        bus->addDevice(device, faults);
        if (plugged) device->plug();
        return device;
    }

    // Starts the monitor with the device already plugged in, so the attach is over when this
    // returns, then clears both logs so that a test sees just its own traffic. A monitor that is
    // already running ignores the start.
    std::shared_ptr<Sim> attachDevice(std::uint16_t bcdDevice = 0x0672) {
        auto device = addDevice(identity(bcdDevice), true);
        initMonDevice();
        device->clearRequestLog();
        log.clear();
        return device;
    }

    testing_support::CleanState clean;
    testing_support::LogCapture log;
    std::shared_ptr<platform::usb::SimulatedUsbBus> bus;
};
