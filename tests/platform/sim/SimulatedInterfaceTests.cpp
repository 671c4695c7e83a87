/*
 * Checks the simulated USB device by sending it control requests and comparing the status, the
 * returned bytes and the state its accessors show. Tests build a fresh device, and those that
 * expect answers plug it in first. Other calls act from the hardware side, such as injected faults
 * and front panel switches, and their effect is then read back through requests or accessors.
 */
#include "platform/sim/SimulatedInterface.h"

#include <gtest/gtest.h>


namespace {

using platform::sim::SetupPacket;
using platform::sim::SimulatedInterface;

// The device comes back unplugged in spite of the name: callers call plug() themselves, and the
// fault test relies on the state before that.
SimulatedInterface pluggedDevice() {
    SimulatedInterface::Identity id;
    id.vendorId = 0x1FC9;
    id.productId = 0x8260;
    id.bcdDevice = 0x06a1;
    return SimulatedInterface(id);
}

TEST(SimulatedInterface, UnknownOrMalformedRequestsStall) {
    SimulatedInterface device = pluggedDevice();
    device.plug();
    // The fields are bmRequestType, bRequest, wValue, wIndex and wLength. Bit 7 of the first is
    // the direction, so 0x40 is a vendor write and 0xC0 a vendor read. {0x40, 0x03, 1, 2, 1} would
    // be the accepted 48 V write; the first five rows differ from it in one field.
    const SetupPacket refused[] = {
        {0x40, 0x01, 1, 2, 1},     // unknown bRequest
        {0x40, 0x03, 1, 0x50, 1},  // unknown setting
        {0x40, 0x03, 1, 2, 2},     // OUT with two data bytes
        {0x40, 0x03, 1, 0x67, 1},  // the OTG state is read only
        {0x40, 0x03, 2, 2, 1},     // 48 V lives at wValue 1 only
        {0x40, 0x03, 0x0205, 0, 1},  // no such unit
        {0x40, 0x03, 144, 0x1E, 1},  // crosspoints end at 143
        {0xC0, 0x00, 0, 3, 1},     // the serial is four bytes
        {0xC0, 0x00, 0, 0x1F, 1},  // the block is 24 bytes
        {0xC0, 0x00, 1, 0x66, 1},  // the 0x66 byte reads at wValue 0
        {0x80, 0x06, 0x0200, 0, 9},  // configuration descriptor
        {0x21, 0x01, 0, 0, 1},     // class request
    };
    for (const SetupPacket& setup : refused) {
        // The first byte is 1, so a 48 V write accepted by mistake would switch phantom power on
        // and fail the check after the loop.
        std::uint8_t data[24] = {0x01};
        EXPECT_EQ(device.controlTransfer(setup, data), SimulatedInterface::kStall)
            << std::hex << int(setup.bmRequestType) << " " << setup.wIndex << " " << setup.wValue;
    }
    EXPECT_FALSE(device.phantom48V());
    EXPECT_EQ(device.requestLog().size(), std::size(refused));
}

TEST(SimulatedInterface, DeviceDescriptorCarriesIdentityAndBcdDeviceAtOffset12) {
    SimulatedInterface device = pluggedDevice();
    device.plug();
    std::uint8_t descriptor[18] = {};
    // In a descriptor request the high byte of wValue is the type and the low byte the index:
    // 0x0100 is the device descriptor, 0x0302 is string 2.
    ASSERT_EQ(device.controlTransfer({0x80, 0x06, 0x0100, 0, 18}, descriptor), SimulatedInterface::kSuccess);
    EXPECT_EQ(descriptor[0], 18);
    EXPECT_EQ(descriptor[1], 1);
    // Descriptor words are little-endian: 0xC9 and then 0x1F read as 0x1FC9.
    EXPECT_EQ(descriptor[8] | descriptor[9] << 8, 0x1FC9);
    EXPECT_EQ(descriptor[10] | descriptor[11] << 8, 0x8260);
    EXPECT_EQ(descriptor[12], 0xa1);
    EXPECT_EQ(descriptor[13], 0x06);
    EXPECT_EQ(descriptor[15], 2);  // the product string

    std::uint8_t text[255] = {};
    ASSERT_EQ(device.controlTransfer({0x80, 0x06, 0x0300, 0, 255}, text), SimulatedInterface::kSuccess);
    // String 0 lists the languages: length 4, type 3, then 0x0409 for US English, which the next
    // request passes as wIndex.
    EXPECT_EQ(std::vector<std::uint8_t>(text, text + 4), (std::vector<std::uint8_t>{4, 3, 0x09, 0x04}));
    ASSERT_EQ(device.controlTransfer({0x80, 0x06, 0x0302, 0x0409, 255}, text), SimulatedInterface::kSuccess);
    const std::string name = device.identity().productName;
    // Two header bytes, then two bytes of UTF-16LE per character, so a name of ten characters
    // gives 22. The zero high bytes checked below hold for ASCII names.
    ASSERT_EQ(text[0], 2 + 2 * name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        EXPECT_EQ(text[2 + 2 * i], static_cast<std::uint8_t>(name[i]));
        EXPECT_EQ(text[3 + 2 * i], 0);
    }
    EXPECT_EQ(device.controlTransfer({0x80, 0x06, 0x0301, 0x0409, 255}, text), SimulatedInterface::kStall);
}

TEST(SimulatedInterface, FaultsUnplugAndRequestLog) {
    SimulatedInterface device = pluggedDevice();
    std::uint8_t byte = 1;
    const SetupPacket set48V{0x40, 0x03, 1, 2, 1};
    EXPECT_EQ(device.controlTransfer(set48V, &byte), SimulatedInterface::kNoDevice);  // not plugged yet
    EXPECT_TRUE(device.requestLog().empty());

    std::vector<bool> plugEvents;
    const int listener = device.addPlugListener([&](bool plugged) { plugEvents.push_back(plugged); });
    device.plug();
    device.plug();  // already plugged: no second event

    device.injectFault(SimulatedInterface::Fault::stall, 2);
    EXPECT_EQ(device.controlTransfer(set48V, &byte), SimulatedInterface::kStall);
    EXPECT_EQ(device.controlTransfer(set48V, &byte), SimulatedInterface::kStall);
    // A stalled write must leave the state as it was; the third try, after the two faults are used
    // up, takes effect.
    EXPECT_FALSE(device.phantom48V());
    EXPECT_EQ(device.controlTransfer(set48V, &byte), SimulatedInterface::kSuccess);
    EXPECT_TRUE(device.phantom48V());

    // A count of -1 keeps the fault on until another one replaces it, here Fault::none.
    device.injectFault(SimulatedInterface::Fault::timeout, -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(device.controlTransfer(set48V, &byte), SimulatedInterface::kTimeout);
    device.injectFault(SimulatedInterface::Fault::none, 0);
    EXPECT_EQ(device.controlTransfer(set48V, &byte), SimulatedInterface::kSuccess);

    device.injectFault(SimulatedInterface::Fault::unplugDuringTransfer);
    EXPECT_EQ(device.controlTransfer(set48V, &byte), SimulatedInterface::kNoDevice);
    EXPECT_FALSE(device.isPlugged());
    EXPECT_EQ((plugEvents), (std::vector<bool>{true, false}));

    const auto log = device.requestLog();
    // Two stalls, one success, three timeouts, one success and the unplugged transfer make 8.
    // Failed transfers are logged, but the request sent before plug() is not.
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0].setup.wIndex, 2);
    EXPECT_EQ(log[0].data, 1);
    device.clearRequestLog();
    EXPECT_TRUE(device.requestLog().empty());
    device.removePlugListener(listener);
    device.plug();
    EXPECT_EQ(plugEvents.size(), 2u);
}

TEST(SimulatedInterface, FrontPanelSwitchesChangeWhatThePollReads) {
    SimulatedInterface device = pluggedDevice();
    device.plug();
    // The arguments are wIndex and then wValue, the reverse of a setup packet: (1, 0x0101) is read
    // back below with wValue 0x0101 and wIndex 1.
    device.pressFrontPanelSwitch(1, 0x0101, true);
    device.pressFrontPanelSwitch(2, 1, true);
    device.pressFrontPanelSwitch(0x6B, 1, true);
    std::uint8_t mute = 0, phantom = 0, hiz = 0;
    device.controlTransfer({0xC0, 0x00, 0x0101, 1, 1}, &mute);
    device.controlTransfer({0xC0, 0x00, 1, 2, 1}, &phantom);
    device.controlTransfer({0xC0, 0x00, 1, 0x6B, 1}, &hiz);
    EXPECT_EQ(mute, 1);
    EXPECT_EQ(phantom, 1);
    EXPECT_EQ(hiz, 1);
}

TEST(SimulatedInterface, StartsSilentAndCrosspointGainFollowsTheLevelByte) {
    SimulatedInterface device = pluggedDevice();
    for (int w = 0; w < 144; ++w) EXPECT_EQ(device.crosspoint(w), 0xFF);
    EXPECT_EQ(device.level(0, 1), 0);
    // A higher byte means less gain: 0x80 and 0x81 both give 1, 0xFE gives 0.01, which is -40 dB,
    // and 0xFF gives 0. The byte 0x10, below that range, is silent too.
    EXPECT_FLOAT_EQ(SimulatedInterface::crosspointGain(0xFF), 0.0f);
    EXPECT_FLOAT_EQ(SimulatedInterface::crosspointGain(0x80), 1.0f);
    EXPECT_FLOAT_EQ(SimulatedInterface::crosspointGain(0x81), 1.0f);
    EXPECT_NEAR(SimulatedInterface::crosspointGain(0xFE), 0.01f, 1e-6);
    EXPECT_GT(SimulatedInterface::crosspointGain(0xC0), SimulatedInterface::crosspointGain(0xC1));
    EXPECT_FLOAT_EQ(SimulatedInterface::crosspointGain(0x10), 0.0f);
}

}  // namespace
