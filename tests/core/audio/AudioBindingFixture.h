/*
 * Gives each audio test a simulated device, the USB monitor that has found it and an audio system
 * built on the same hardware. SetUp ends with empty logs, so what a test reads there was caused by
 * the test. The helper is not created until bind() is called, and crosspointRequests() then shows
 * which routing requests reached the device.
 */
#pragma once
// A simulated interface attached through the USB monitor (so crosspoint requests
// reach it) and seen by a manually paced simulated audio system.
#include "BuildSettings.h"
#include "core/audio/QAVAudioHelper.h"
#include "core/state/QAVShareHelper.h"
#include "core/usb/IOUSBHelper.h"
#include "core/usb/USBMonitor.h"
#include "platform/sim/SimulatedAudioSystem.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/TestSupport.h"
#include "tests/support/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class AudioBindingFixture : public ::testing::Test {
protected:
    using Sim = platform::sim::SimulatedInterface;

    // The order matters: the device must be on the bus before the monitor starts, and the event
    // loop runs before the logs are cleared, so requests sent while attaching are not counted.
    void SetUp() override {
        testing_support::ensureCoreApplication();
        bus = testing_support::useSimulatedBus();
        hardware = testing_support::addConfiguredDevice(*bus);
        initMonDevice();
        system = platform::sim::SimulatedAudioSystem::create(*hardware, platform::sim::Pacing::manual);
        testing_support::spinEventLoop(5);
        hardware->clearRequestLog();
        log.clear();
    }

    // The helper holds a device that came from the system, so it goes first; the monitor is reset
    // last.
    void TearDown() override {
        helper.reset();
        system.reset();
        resetUsbMonitorForTesting();
    }

    std::shared_ptr<platform::sim::SimulatedAudioDevice> device() const { return system->device(); }

    // Needed before a test uses helper, which is null until then. A second call builds the new
    // helper before the old one is destroyed.
    void bind() { helper = std::make_unique<QAVAudioHelper>(device()); }

    // The crosspoint requests (wIndex 0x1E) sent since the log was cleared: (wValue, byte).
    std::vector<std::pair<int, int>> crosspointRequests() const {
        std::vector<std::pair<int, int>> sent;
        for (const auto& request : hardware->requestLog()) {
            // 0x40 is a vendor request from host to device, so reads with the same index are left
            // out.
            if (request.setup.wIndex == 0x1E && request.setup.bmRequestType == 0x40)
                sent.emplace_back(request.setup.wValue, request.data);
        }
        return sent;
    }

    // The outer list is by column and the inner one by row: column 2 with rows {0, 5} gives true
    // at map[2][0] and map[2][5]. Rows or columns out of range simply set nothing.
    static QVariantList mapWithColumn(int column, std::vector<int> rows, int columns = 16) {
        QVariantList map;
        for (int c = 0; c < columns; ++c) {
            QVariantList flags;
            for (int r = 0; r < 16; ++r)
                flags.append(c == column && std::find(rows.begin(), rows.end(), r) != rows.end());
            // The QVariant wrapper keeps the rows as one nested entry; appending the list itself
            // would join its 16 flags onto the map.
            map.append(QVariant(flags));
        }
        return map;
    }

    // Rows must be 0 to 15, as the index is not checked.
    static std::vector<bool> flagsAt(std::vector<int> rows) {
        std::vector<bool> flags(16, false);
        for (int r : rows) flags[r] = true;
        return flags;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    testing_support::CleanState clean;
    testing_support::LogCapture log;
    std::shared_ptr<platform::usb::SimulatedUsbBus> bus;
    std::shared_ptr<Sim> hardware;
    std::shared_ptr<platform::sim::SimulatedAudioSystem> system;
    std::unique_ptr<QAVAudioHelper> helper;
};
