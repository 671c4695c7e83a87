// The libusb bus against an emulated kernel device (umockdev). Runs under umockdev-wrapper.
#include "BuildSettings.h"
#include "core/state/QAVShareHelper.h"
#include "core/usb/USBMonitor.h"
#include "core/usb/UsbRequests.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/usb/LibusbBus.h"
#include "tests/platform/usb/EmulatedUsbDevice.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Sim = platform::sim::SimulatedInterface;

// Checks done once more after the deadline, so a condition met by the last round of events still
// counts as success. done may run many times and must be cheap and free of side effects.
bool spinUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

Sim::Identity configuredIdentity() {
    Sim::Identity id;
    id.vendorId = static_cast<std::uint16_t>(build::usbVendorId);
    id.productId = static_cast<std::uint16_t>(build::usbProductId);
    // Binary-coded decimal: the digits 6, 7 and 2 are expected back as version "6.72" and firmware
    // 672.
    id.bcdDevice = 0x0672;
    id.productName = "Plovik Mixer";
    // Expected back as the text "0A1B2C3D"; the first byte is below 0x10, so a lost leading zero
    // would show.
    id.serial = {0x0A, 0x1B, 0x2C, 0x3D};
    return id;
}

class LibusbBusOnEmulatedDevice : public ::testing::Test {
protected:
    // A skip leaves emulated and bus null, and TearDown still runs, which is fine because
    // resetting a null pointer does nothing. The monitor is reset before it is given the new bus,
    // so each test starts from a fresh monitor.
    void SetUp() override {
        if (!EmulatedUsbDevice::inMockEnvironment()) GTEST_SKIP() << "needs umockdev-wrapper";
        testing_support::ensureCoreApplication();
        resetUsbMonitorForTesting();
        emulated = std::make_unique<EmulatedUsbDevice>(configuredIdentity());
        bus = std::make_shared<platform::usb::LibusbBus>();
        setUsbBus(bus);
        auto& center = platform::NotificationCenter::defaultCenter();
        center.addObserver("rawDeviceAdded", [this](const platform::Notification&) { ++added; });
        center.addObserver("rawDeviceRemoved", [this](const platform::Notification&) { ++removed; });
    }
    // Users go before what they use: first the monitor, which was given the bus, then the
    // fixture's own reference to the bus, then the emulated device behind it.
    void TearDown() override {
        resetUsbMonitorForTesting();
        bus.reset();
        emulated.reset();
    }

    // Declared first, so it is built before SetUp adds the observers and destroyed after the other
    // members. Its destructor removes those observers, which capture this fixture.
    testing_support::CleanState clean;
    testing_support::LogCapture log;
    std::unique_ptr<EmulatedUsbDevice> emulated;
    std::shared_ptr<platform::usb::LibusbBus> bus;
    int added = 0;
    int removed = 0;
    QAVShareHelper& shared = QAVShareHelper::shared();
};

TEST_F(LibusbBusOnEmulatedDevice, DevicePresentAtStartIsAttachedInsideTheStart) {
    emulated->plugIn();
    initMonDevice();
    // No events are processed between the start and this check, so a device that is already
    // present must be announced synchronously.
    EXPECT_EQ(added, 1);  // before the start returned
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(log.standardOutput(), "while .....1\ncreate interface iterator\n");
    EXPECT_EQ(shared.deviceName, "Plovik Mixer");  // from the product string descriptor
    EXPECT_EQ(shared.deviceVersion, "6.72");       // from GET_DESCRIPTOR on endpoint 0
    EXPECT_EQ(shared.firmware, 672);
    EXPECT_EQ(shared.deviceSn, "0A1B2C3D");
    bool descriptorRead = false;
    // Looks for the standard device-to-host request (0x80) for descriptor type 1, index 0
    // (0x0100), with the full 18 bytes of a device descriptor.
    for (const auto& r : emulated->device().requestLog())
        descriptorRead |= r.setup.bmRequestType == 0x80 && r.setup.wValue == 0x0100 && r.setup.wLength == 18;
    EXPECT_TRUE(descriptorRead);
    EXPECT_EQ(emulated->claimCount(), 0);  // the audio driver keeps the interface
}

TEST_F(LibusbBusOnEmulatedDevice, VendorRequestsGoOutAndComeBackOnEndpointZero) {
    emulated->plugIn();
    initMonDevice();
    ASSERT_EQ(added, 1);
    // Drops the requests made while attaching, so that the count and indexes checked below cover
    // this test's calls only.
    emulated->device().clearRequestLog();

    setDevice48V(1, 1);
    setDeviceVolume(1, 1, 18);
    setMatrixVolume(7, 11, 0xC0);
    EXPECT_TRUE(emulated->device().phantom48V());
    // The level is stored inverted: 18 is 0x12, and 0xFF - 0x12 = 0xED.
    EXPECT_EQ(emulated->device().storedVolumeByte(1, 1), 0xED);
    EXPECT_EQ(emulated->device().crosspoint(139), 0xC0);

    // The switch changes the state on the device side, so the 1 read below can only have come back
    // over the bus.
    emulated->device().pressFrontPanelSwitch(1, 0x0102, true);
    std::uint8_t mute = 0;
    getDeviceMute(1, 2, mute);
    EXPECT_EQ(mute, 1);
    std::uint8_t block[24] = {};
    std::array<std::uint8_t, 24> pattern{};
    // Runs 0, 7, 14 up to 161 without wrapping, so all bytes differ and a shifted or shortened
    // copy fails the comparison.
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 7);
    emulated->device().setBlock1F(pattern);
    getDeviceBlock1F(block);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), block));

    const auto sent = emulated->device().requestLog();
    // Three setters and two getters, one request each. Index 1 is therefore the volume call, sent
    // as a vendor request to the device (0x40).
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[1].setup.bmRequestType, 0x40);
    EXPECT_EQ(sent[1].setup.wValue, 0x0101);
    EXPECT_EQ(sent[1].data, 0xED);
    EXPECT_EQ(log.standardOutput(), "while .....1\ncreate interface iterator\n");
}

TEST_F(LibusbBusOnEmulatedDevice, AStallIsReportedAsTheRequestError) {
    emulated->plugIn();
    initMonDevice();
    ASSERT_EQ(added, 1);
    log.clear();
    emulated->device().injectFault(Sim::Fault::stall);
    // Neither 0 nor 1, so an unchanged value proves that a failed read leaves the caller's
    // variable alone.
    std::uint8_t value = 0x5A;
    getDevice48V(1, value);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(log.standardOutput(), "do request error");
    getDevice48V(1, value);  // the pipe works again after the stall
    EXPECT_EQ(value, 0);
}

TEST_F(LibusbBusOnEmulatedDevice, ADeviceThatStopsAnsweringTimesOut) {
    emulated->plugIn();
    initMonDevice();
    ASSERT_EQ(added, 1);
    log.clear();
    emulated->device().injectFault(Sim::Fault::timeout);
    QElapsedTimer timer;
    timer.start();
    std::uint8_t value = 0x5A;
    getDeviceHi(1, value);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(log.standardOutput(), "do request error");
    // Only an upper bound, kept loose so that a slow machine does not fail the test.
    EXPECT_LT(timer.elapsed(), 10 * platform::usb::LibusbBus::kTransferTimeoutMs);
}

// Before, the name, version and serial reads each waited out the timeout: 3 s per attach.
TEST_F(LibusbBusOnEmulatedDevice, AttachingAHungDeviceWaitsForOneTimeoutOnly) {
    // Differs from the device's own 6.72, so the last check can tell a kept version from one that
    // was read.
    shared.deviceVersion = QStringLiteral("6.70");
    shared.deviceName = QStringLiteral("Plovik Mixer");
    // Set before plugging in, so that the very first request of the attach already goes
    // unanswered.
    emulated->device().injectFault(Sim::Fault::timeout, -1);
    emulated->plugIn();
    QElapsedTimer timer;
    timer.start();
    initMonDevice();
    const qint64 elapsed = timer.elapsed();
    RecordProperty("attachMs", static_cast<int>(elapsed));
    EXPECT_EQ(added, 1);
    // Two requests that each waited out the timeout would reach this bound.
    EXPECT_LT(elapsed, 2 * platform::usb::LibusbBus::kTransferTimeoutMs);
    EXPECT_EQ(emulated->device().requestLog().size(), 1u) << "only the name was asked";
    EXPECT_EQ(shared.deviceName, "Plovik Mixer");
    EXPECT_EQ(shared.deviceVersion, "6.70");
}

TEST_F(LibusbBusOnEmulatedDevice, ArrivalDepartureAndReArrival) {
    initMonDevice();
    EXPECT_EQ(added, 0);
    EXPECT_EQ(log.standardOutput(), "");

    emulated->plugIn();
    // Arrival after the start is delivered through the event loop, so the test has to run it
    // instead of checking at once.
    ASSERT_TRUE(spinUntil([&] { return added == 1; }));
    EXPECT_EQ(shared.deviceVersion, "6.72");

    emulated->unplug();
    ASSERT_TRUE(spinUntil([&] { return removed == 1; }));
    // Gives a duplicate removal notice time to arrive before the count is checked again.
    testing_support::spinEventLoop(100);
    EXPECT_EQ(removed, 1);
    log.clear();
    std::uint8_t value = 0x5A;
    getDevice48V(1, value);  // on the kept handle of the departed device
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(log.standardOutput(), "do request error");

    emulated->plugIn();
    ASSERT_TRUE(spinUntil([&] { return added == 2; }));
    // Succeeds only if requests now go to the device that came back and not to the handle that
    // failed above.
    setDevice48V(1, 1);
    EXPECT_TRUE(emulated->device().phantom48V());
}

}  // namespace
