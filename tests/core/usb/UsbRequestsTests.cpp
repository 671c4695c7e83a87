/*
 * Checks device requests both on the wire and at the caller: the setup packet and data byte an
 * operation sends, the value a reader delivers, and what is printed or returned on failure. One
 * table of calls serves two tests, once with a device attached and once without a handle. A stall
 * counts as an answer and holds nothing back, while a timeout starts a back-off in which further
 * requests fail without being sent. Tests that inject timeouts therefore reset the back-off or
 * drive its clock themselves.
 */
#include "core/usb/LevelCodes.h"
#include "core/usb/NoAnswerBackoff.h"
#include "core/usb/UsbRequests.h"
#include "tests/core/usb/SimulatedLink.h"

#include <functional>
#include <string>

namespace {

// One call and the setup packet it must produce. In the USB standard, bmRequestType 0x40 is a
// vendor request to the device, 0xC0 a vendor request from it, and 0x80 a standard request from
// it.
struct WireCase {
    const char* name;
    std::function<void()> call;
    std::uint8_t bmRequestType;
    std::uint8_t bRequest;
    std::uint16_t wValue;
    std::uint16_t wIndex;
    std::uint16_t wLength;
    std::uint8_t outByte;  // the data byte of an OUT request, 0 for IN
};

// At file scope, so that the lambdas in the table can read into it without a capture and it
// outlives the static table's calls.
std::uint8_t scratch = 0;
// Sized for the largest read in the table, the 24-byte block; the serial read needs just 4 of
// them.
std::uint8_t bytes[24] = {};

// Built once, on first use. Volume requests put the first argument in the high byte of wValue and
// the second in the low byte, so (1,1) gives 0x0101, and they send the level inverted: 18 is 0x12
// and goes out as 0xED. Matrix requests send the code unchanged, with wValue = bus * 12 + channel.
// The version read asks for the 18-byte device descriptor, type 1 in the high byte of wValue.
const std::vector<WireCase>& wireCases() {
    static const std::vector<WireCase> cases = {
        {"setDeviceVolume(1,1,18)", [] { setDeviceVolume(1, 1, 18); }, 0x40, 0x03, 0x0101, 0, 1, 0xED},
        {"setDeviceVolume(0,3,0)", [] { setDeviceVolume(0, 3, 0); }, 0x40, 0x03, 0x0003, 0, 1, 0xFF},
        {"setDeviceMute(0,2,1)", [] { setDeviceMute(0, 2, 1); }, 0x40, 0x03, 0x0002, 1, 1, 0x01},
        {"setDevice48V(1,1)", [] { setDevice48V(1, 1); }, 0x40, 0x03, 1, 2, 1, 0x01},
        {"setDeviceHiz(1,1)", [] { setDeviceHiz(1, 1); }, 0x40, 0x03, 1, 0x6B, 1, 0x01},
        {"setDeviceHi(1,0)", [] { setDeviceHi(1, 0); }, 0x40, 0x03, 1, 4, 1, 0x00},
        {"setMatrixVolume row 1 column 1",
         [] { setMatrixVolume(matrixChannelForRow(0), matrixBusForColumn(0), 0x81); }, 0x40, 0x03, 8, 0x1E, 1, 0x81},
        {"setMatrixVolume row 5 column 1",
         [] { setMatrixVolume(matrixChannelForRow(4), matrixBusForColumn(0), 0x80); }, 0x40, 0x03, 0, 0x1E, 1, 0x80},
        {"setMatrixVolume row 12 column 12",
         [] { setMatrixVolume(matrixChannelForRow(11), matrixBusForColumn(11), 0xFF); }, 0x40, 0x03, 139, 0x1E, 1,
         0xFF},
        {"setDevice66(0x5A)", [] { setDevice66(0x5A); }, 0x40, 0x03, 1, 0x66, 1, 0x5A},
        {"getDeviceSnBytes", [] { getDeviceSnBytes(bytes); }, 0xC0, 0x00, 0, 3, 4, 0},
        {"getDeviceVolume(0,1)", [] { getDeviceVolume(0, 1, scratch); }, 0xC0, 0x00, 0x0001, 0, 1, 0},
        {"getDeviceMute(1,2)", [] { getDeviceMute(1, 2, scratch); }, 0xC0, 0x00, 0x0102, 1, 1, 0},
        {"getDevice48V(1)", [] { getDevice48V(1, scratch); }, 0xC0, 0x00, 1, 2, 1, 0},
        {"getOTGVaroState(1)", [] { getOTGVaroState(1, scratch); }, 0xC0, 0x00, 1, 0x67, 1, 0},
        {"getDeviceHiz(1)", [] { getDeviceHiz(1, scratch); }, 0xC0, 0x00, 1, 0x6B, 1, 0},
        {"getDeviceHi(1)", [] { getDeviceHi(1, scratch); }, 0xC0, 0x00, 1, 4, 1, 0},
        {"getMatrixVolume(7,11)", [] { getMatrixVolume(7, 11, scratch); }, 0xC0, 0x00, 139, 0x1E, 1, 0},
        {"getDeviceBlock1F", [] { getDeviceBlock1F(bytes); }, 0xC0, 0x00, 0, 0x1F, 24, 0},
        {"getDevice66", [] { getDevice66(scratch); }, 0xC0, 0x00, 0, 0x66, 1, 0},
        {"getDeviceVersionString", [] { (void)getDeviceVersionString(); }, 0x80, 0x06, 0x0100, 0, 18, 0},
    };
    return cases;
}

class UsbRequests : public SimulatedLink {};

TEST_F(UsbRequests, EachOperationSendsExactlyItsSetupPacketAndDataByte) {
    auto device = attachDevice();
    for (const auto& c : wireCases()) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so a count of 1 means that this call sent one packet and no more.
        device->clearRequestLog();
        c.call();
        const auto sent = device->requestLog();
        // Must end the test on an empty log, because sent[0] is read next.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].setup.bmRequestType, c.bmRequestType);
        EXPECT_EQ(sent[0].setup.bRequest, c.bRequest);
        EXPECT_EQ(sent[0].setup.wValue, c.wValue);
        EXPECT_EQ(sent[0].setup.wIndex, c.wIndex);
        EXPECT_EQ(sent[0].setup.wLength, c.wLength);
        EXPECT_EQ(sent[0].data, c.outByte);
    }
    EXPECT_EQ(log.standardOutput(), "");  // the device answered every one of them
}

TEST_F(UsbRequests, WritersChangeTheDeviceAndReadersDeliverItsState) {
    auto device = attachDevice();
    setDeviceVolume(0, 1, 200);
    // 255 - 200 = 55, which is 0x37. The reader inverts it again, so the caller gets 200 back.
    EXPECT_EQ(device->storedVolumeByte(0, 1), 0x37);  // stored inverted
    std::uint8_t level = 0;
    getDeviceVolume(0, 1, level);
    EXPECT_EQ(level, 200);

    setDeviceMute(1, 2, 1);
    setDevice48V(1, 1);
    setDeviceHiz(1, 1);
    setDeviceHi(1, 1);
    // Channel 7 on bus 11 is crosspoint 11 * 12 + 7 = 139, the index checked below.
    setMatrixVolume(7, 11, 0xC0);
    setDevice66(0x42);
    EXPECT_TRUE(device->mute(1, 2));
    EXPECT_TRUE(device->phantom48V());
    EXPECT_TRUE(device->hiz());
    EXPECT_TRUE(device->hiMode());
    EXPECT_EQ(device->crosspoint(139), 0xC0);
    EXPECT_EQ(device->byte66(), 0x42);

    device->setOtgVaroConnected(true);
    // 9 differs from each value expected below, so a reader that delivers nothing is noticed.
    std::uint8_t mute = 9, phantom = 9, hiz = 9, hi = 9, otg = 9, cross = 9, b66 = 9;
    getDeviceMute(1, 2, mute);
    getDevice48V(1, phantom);
    getDeviceHiz(1, hiz);
    getDeviceHi(1, hi);
    getOTGVaroState(1, otg);
    getMatrixVolume(7, 11, cross);
    getDevice66(b66);
    EXPECT_EQ(mute, 1);
    EXPECT_EQ(phantom, 1);
    EXPECT_EQ(hiz, 1);
    EXPECT_EQ(hi, 1);
    EXPECT_EQ(otg, 1);
    EXPECT_EQ(cross, 0xC0);
    EXPECT_EQ(b66, 0x42);

    std::uint8_t serial[4] = {};
    getDeviceSnBytes(serial);
    EXPECT_EQ(serial[0], 0x0A);
    EXPECT_EQ(serial[3], 0x3D);

    std::array<std::uint8_t, 24> block{};
    // The bytes run from 0xA0 to 0xB7 without a repeat, so a shifted or swapped byte shows.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0xA0 + i);
    device->setBlock1F(block);
    std::uint8_t out[24] = {};
    getDeviceBlock1F(out);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), out));
}

TEST_F(UsbRequests, VersionTextIsBcdDeviceInLowerCaseHexOfAtLeastTwoDigits) {
    for (auto [bcd, text] : std::vector<std::pair<std::uint16_t, const char*>>{
             {0x0672, "672"}, {0x1234, "1234"}, {0x00A0, "a0"}, {0x0009, "09"}}) {
        // A start on a running monitor is ignored, so without the reset the device of the round
        // before would keep the handle and its version would be read again.
        resetUsbMonitorForTesting();
        bus = std::make_shared<platform::usb::SimulatedUsbBus>();
        setUsbBus(bus);
        attachDevice(bcd);
        EXPECT_EQ(getDeviceVersionString(), QString::fromLatin1(text)) << std::hex << bcd;
    }
}

TEST_F(UsbRequests, AFailedReaderLeavesTheCallersValueAndPrintsTheErrorText) {
    struct ReaderCase {
        const char* name;
        std::function<void(std::uint8_t&)> read;
        const char* printed;
    };
    // The Hiz reader is the one row whose error text ends in a line break.
    const std::vector<ReaderCase> readers = {
        {"getDeviceVolume", [](std::uint8_t& v) { getDeviceVolume(0, 1, v); }, "do request error"},
        {"getDeviceMute", [](std::uint8_t& v) { getDeviceMute(0, 1, v); }, "do request error"},
        {"getDevice48V", [](std::uint8_t& v) { getDevice48V(1, v); }, "do request error"},
        {"getOTGVaroState", [](std::uint8_t& v) { getOTGVaroState(1, v); }, "do request error"},
        {"getDeviceHiz", [](std::uint8_t& v) { getDeviceHiz(1, v); }, "do request error\n"},
        {"getDeviceHi", [](std::uint8_t& v) { getDeviceHi(1, v); }, "do request error"},
        {"getMatrixVolume", [](std::uint8_t& v) { getMatrixVolume(0, 0, v); }, "do request error"},
        {"getDevice66", [](std::uint8_t& v) { getDevice66(v); }, "do request error"},
    };
    auto device = attachDevice();
    for (auto fault : {Sim::Fault::stall, Sim::Fault::timeout}) {
        for (const auto& r : readers) {
            SCOPED_TRACE(r.name);
            log.clear();
            usb_link::resetNoAnswerBackoff();  // each reader meets the timeout itself
            device->injectFault(fault);
            // A marker that must survive the call: a reader may write to the caller's variable on
            // success only.
            std::uint8_t value = 0x5A;
            r.read(value);
            EXPECT_EQ(value, 0x5A);
            EXPECT_EQ(log.standardOutput(), r.printed);
        }
    }

    device->injectFault(Sim::Fault::stall, 2);
    log.clear();
    std::uint8_t serial[4] = {1, 2, 3, 4};
    std::uint8_t block[24] = {7};
    getDeviceSnBytes(serial);
    getDeviceBlock1F(block);
    EXPECT_EQ(serial[0], 1);
    EXPECT_EQ(serial[3], 4);
    EXPECT_EQ(block[0], 7);
    // Failures in a row run together on one line.
    EXPECT_EQ(log.standardOutput(), "do request errordo request error");
}

TEST_F(UsbRequests, WritersPrintTheErrorTextOnlyHizAsAWholeLine) {
    auto device = attachDevice();
    // The count -1 keeps the stall on for the requests that follow, so each writer below meets it.
    device->injectFault(Sim::Fault::stall, -1);
    setDeviceVolume(0, 1, 3);
    setDeviceMute(0, 1, 1);
    setDevice48V(1, 1);
    setDeviceHi(1, 1);
    setMatrixVolume(0, 0, 0x80);
    setDevice66(1);
    std::string sixInARow;
    for (int i = 0; i < 6; ++i) sixInARow += "do request error";
    EXPECT_EQ(log.standardOutput(), sixInARow);
    log.clear();
    setDeviceHiz(1, 1);
    EXPECT_EQ(log.standardOutput(), "do request error\n");
    // A failed descriptor read is silent and gives no version text at all.
    log.clear();
    EXPECT_EQ(getDeviceVersionString(), "");
    EXPECT_EQ(log.standardOutput(), "");
    EXPECT_EQ(device->level(0, 1), 0);  // nothing was applied
}

TEST_F(UsbRequests, ReadersTellARefusalFromAHang) {
    auto device = attachDevice();
    // A refusal and an unplug in mid-transfer both come back as failed; the timeout is the row
    // that gives noAnswer.
    const std::vector<std::pair<Sim::Fault, RequestOutcome>> cases = {
        {Sim::Fault::none, RequestOutcome::done},
        {Sim::Fault::stall, RequestOutcome::failed},
        {Sim::Fault::timeout, RequestOutcome::noAnswer},
        {Sim::Fault::unplugDuringTransfer, RequestOutcome::failed},  // last: the device is gone
    };
    for (const auto& [fault, outcome] : cases) {
        SCOPED_TRACE(static_cast<int>(fault));
        // Without this, the row after the timeout would be held back and give noAnswer instead of
        // failed.
        usb_link::resetNoAnswerBackoff();
        device->injectFault(fault);
        std::uint8_t value = 0;
        EXPECT_EQ(getDeviceMute(1, 1, value), outcome);
    }
    // The reset drops the handle, so the next read has nothing to go out on and reports notSent.
    resetUsbMonitorForTesting();
    std::uint8_t value = 0;
    EXPECT_EQ(getDevice48V(1, value), RequestOutcome::notSent);
}

TEST_F(UsbRequests, AfterATimeoutRequestsAreHeldBackForTheRetryInterval) {
    auto now = std::chrono::steady_clock::now();
    // The clock reads the local variable by reference, so adding to it moves time on without any
    // waiting.
    usb_link::setNoAnswerClockForTesting([&now] { return now; });
    auto device = attachDevice();
    device->injectFault(Sim::Fault::stall, 2);
    setDevice66(1);
    setDevice66(1);
    EXPECT_EQ(device->requestLog().size(), 2u) << "a refusal is an answer: nothing is held back";

    device->clearRequestLog();
    // The timeout lasts until it is cleared further down. The request count staying at 1 is what
    // shows that later calls are stopped before they reach the device.
    device->injectFault(Sim::Fault::timeout, -1);
    std::uint8_t value = 0x5A;
    EXPECT_EQ(getDevice48V(1, value), RequestOutcome::noAnswer);
    EXPECT_EQ(device->requestLog().size(), 1u);

    // Held back: they fail at once, as a refused request does, without reaching the device.
    log.clear();
    // One millisecond short of the interval, to test the edge where requests are still held back.
    now += usb_link::kNoAnswerRetryInterval - std::chrono::milliseconds(1);
    setDeviceVolume(0, 1, 3);
    EXPECT_EQ(getDeviceHi(1, value), RequestOutcome::noAnswer);
    EXPECT_EQ(getDeviceVersionString(), "");
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(device->requestLog().size(), 1u);
    // Three calls but two texts: the volume write and the Hi read print, while the version read
    // fails silently.
    EXPECT_EQ(log.standardOutput(), "do request errordo request error");

    // After the interval one request goes out; once the device answers, all of them do.
    now += std::chrono::milliseconds(1);
    // The interval is now over to the millisecond, which is enough for a request to go out. The
    // lasting timeout has to be lifted as well, or that request would start a new back-off.
    device->injectFault(Sim::Fault::none, 0);
    EXPECT_EQ(getDeviceHi(1, value), RequestOutcome::done);
    setDeviceVolume(0, 1, 3);
    EXPECT_EQ(device->level(0, 1), 3);
    // These are the read that timed out, the Hi read and the volume write; the calls that were
    // held back are not in the log.
    EXPECT_EQ(device->requestLog().size(), 3u);
}

TEST_F(UsbRequests, WithoutAHandleNothingIsSentOrPrintedAndValuesStay) {
    auto device = addDevice(identity(), false);
    initMonDevice();  // nothing plugged in: no handle
    std::uint8_t value = 0x33;
    std::uint8_t many[24] = {0x44};
    // Runs the whole table from the wire test, so a new row there is also checked for silence
    // without a handle.
    for (const auto& c : wireCases()) c.call();
    getDeviceVolume(0, 1, value);
    getDeviceSnBytes(many);
    EXPECT_EQ(value, 0x33);
    EXPECT_EQ(many[0], 0x44);
    EXPECT_EQ(getDeviceVersionString(), "4");
    EXPECT_TRUE(device->requestLog().empty());
    EXPECT_EQ(log.standardOutput(), "");
}

}  // namespace
