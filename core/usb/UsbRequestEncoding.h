#pragma once
// Setup packets of the interface's vendor protocol and the device-descriptor read.
// Plain C++, no allocation.
#include "platform/usb/UsbBus.h"

#include <cstdint>

namespace usb_wire {

using platform::usb::ControlSetup;

// wIndex selects the setting, wValue the channel or unit within it.
namespace setting {
inline constexpr std::uint16_t volume = 0x00;
inline constexpr std::uint16_t mute = 0x01;
inline constexpr std::uint16_t phantom48V = 0x02;
inline constexpr std::uint16_t serialNumber = 0x03;
inline constexpr std::uint16_t hiMode = 0x04;
inline constexpr std::uint16_t matrix = 0x1E;
inline constexpr std::uint16_t block1F = 0x1F;
inline constexpr std::uint16_t byte66 = 0x66;
inline constexpr std::uint16_t otgVaro = 0x67;
inline constexpr std::uint16_t hiz = 0x6B;
}  // namespace setting

inline constexpr std::uint8_t kVendorOutType = 0x40;  // host to device, vendor, device recipient
inline constexpr std::uint8_t kVendorInType = 0xC0;   // device to host, vendor, device recipient
inline constexpr std::uint8_t kSetRequest = 0x03;
inline constexpr std::uint8_t kGetRequest = 0x00;
inline constexpr std::uint16_t kDeviceDescriptorLength = 18;
inline constexpr std::size_t kBcdDeviceOffset = 12;

constexpr std::uint16_t unit(std::uint8_t hi, std::uint8_t lo) { return static_cast<std::uint16_t>(hi * 256 + lo); }

constexpr ControlSetup vendorOut(std::uint16_t wValue, std::uint16_t wIndex) {
    return {kVendorOutType, kSetRequest, wValue, wIndex, 1};
}

constexpr ControlSetup vendorIn(std::uint16_t wValue, std::uint16_t wIndex, std::uint16_t wLength = 1) {
    return {kVendorInType, kGetRequest, wValue, wIndex, wLength};
}

// Standard GET_DESCRIPTOR of the device descriptor (type 1, index 0).
constexpr ControlSetup deviceDescriptorRead() { return {0x80, 0x06, 0x0100, 0, kDeviceDescriptorLength}; }

}  // namespace usb_wire
