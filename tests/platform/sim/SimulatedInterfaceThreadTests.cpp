/*
 * Runs a thread that keeps reading device state while another sends 6000 control requests, so that
 * a data race between them has a chance to show.
 */
#include "platform/sim/SimulatedInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using platform::sim::SimulatedInterface;

// The audio render thread reads the state while the main thread sends requests.
TEST(SimulatedInterfaceThreads, StateReadsRaceFreeWithRequests) {
    SimulatedInterface device(SimulatedInterface::Identity{});
    device.plug();
    std::atomic<bool> stop{false};
    std::atomic<bool> reading{false};
    std::thread reader([&] {
        unsigned sum = 0;
        do {
            for (int w = 0; w < 144; ++w) sum += device.crosspoint(w);
            sum += device.level(0, 1) + device.mute(1, 1) + device.phantom48V() + device.hiz();
            // Set after a full pass, so the requests start only once the reader is at work.
            reading.store(true);
        } while (!stop.load());
        // The first pass runs before any request, when the 144 crosspoints still hold 0xFF.
        EXPECT_GT(sum, 0u);
    });
    while (!reading.load()) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) {
        std::uint8_t level = static_cast<std::uint8_t>(i);
        device.controlTransfer({0x40, 0x03, static_cast<std::uint16_t>(i % 144), 0x1E, 1}, &level);
        device.controlTransfer({0x40, 0x03, 0x0001, 0, 1}, &level);
        device.controlTransfer({0x40, 0x03, 0x0101, 1, 1}, &level);
    }
    stop.store(true);
    reader.join();
}

}  // namespace
