#include "core/usb/UsbRequests.h"

#include "core/usb/DeviceIdentity.h"
#include "core/usb/LevelCodes.h"
#include "core/usb/UsbLink.h"
#include "core/usb/UsbRequestEncoding.h"
#include "platform/foundation/Log.h"

#include <algorithm>

using namespace usb_wire;

namespace {

constexpr const char* kRequestError = "do request error";

enum class ErrorLine { runOn, whole };

// True when the transfer went through. Without a handle nothing is sent or printed.
bool send(const ControlSetup& setup, std::uint8_t* data, ErrorLine line = ErrorLine::runOn) {
    platform::usb::UsbInterface* handle = usb_link::interfaceHandle();
    if (!handle) return false;
    if (handle->controlRequest(setup, data) == platform::usb::kSuccess) return true;
    if (line == ErrorLine::whole)
        platform::log::printLine(kRequestError);
    else
        platform::log::print(kRequestError);
    return false;
}

void write(std::uint16_t wValue, std::uint16_t wIndex, std::uint8_t value, ErrorLine line = ErrorLine::runOn) {
    send(vendorOut(wValue, wIndex), &value, line);
}

void read(std::uint16_t wValue, std::uint16_t wIndex, std::uint8_t& out, ErrorLine line = ErrorLine::runOn) {
    std::uint8_t byte = 0;
    if (send(vendorIn(wValue, wIndex), &byte, line)) out = byte;
}

}  // namespace

void getDeviceSnBytes(std::uint8_t out[4]) {
    std::uint8_t bytes[4] = {};
    if (send(vendorIn(0, setting::serialNumber, 4), bytes)) std::copy_n(bytes, 4, out);
}

void setDeviceVolume(std::uint8_t hi, std::uint8_t lo, std::uint8_t level) {
    write(unit(hi, lo), setting::volume, static_cast<std::uint8_t>(~level));
}

void getDeviceVolume(std::uint8_t hi, std::uint8_t lo, std::uint8_t& level) {
    std::uint8_t stored = 0;
    if (send(vendorIn(unit(hi, lo), setting::volume), &stored)) level = static_cast<std::uint8_t>(~stored);
}

void setDeviceMute(std::uint8_t hi, std::uint8_t lo, std::uint8_t on) { write(unit(hi, lo), setting::mute, on); }
void getDeviceMute(std::uint8_t hi, std::uint8_t lo, std::uint8_t& out) { read(unit(hi, lo), setting::mute, out); }
void setDevice48V(std::uint16_t w, std::uint8_t on) { write(w, setting::phantom48V, on); }
void getDevice48V(std::uint16_t w, std::uint8_t& out) { read(w, setting::phantom48V, out); }
void getOTGVaroState(std::uint16_t w, std::uint8_t& out) { read(w, setting::otgVaro, out); }
void setDeviceHiz(std::uint16_t w, std::uint8_t on) { write(w, setting::hiz, on, ErrorLine::whole); }
void getDeviceHiz(std::uint16_t w, std::uint8_t& out) { read(w, setting::hiz, out, ErrorLine::whole); }
void setDeviceHi(std::uint16_t w, std::uint8_t on) { write(w, setting::hiMode, on); }
void getDeviceHi(std::uint16_t w, std::uint8_t& out) { read(w, setting::hiMode, out); }

void setMatrixVolume(std::uint16_t channel, std::uint16_t bus, std::uint8_t level) {
    write(matrixWValue(channel, bus), setting::matrix, level);
}

void getMatrixVolume(std::uint16_t channel, std::uint16_t bus, std::uint8_t& out) {
    read(matrixWValue(channel, bus), setting::matrix, out);
}

void getDeviceBlock1F(std::uint8_t out[24]) {
    std::uint8_t bytes[24] = {};
    if (send(vendorIn(0, setting::block1F, 24), bytes)) std::copy_n(bytes, 24, out);
}

void setDevice66(std::uint8_t value) { write(1, setting::byte66, value); }
void getDevice66(std::uint8_t& out) { read(0, setting::byte66, out); }

QString getDeviceVersionString() {
    platform::usb::UsbInterface* handle = usb_link::interfaceHandle();
    if (!handle) return QStringLiteral("4");
    std::uint8_t descriptor[kDeviceDescriptorLength] = {};
    if (handle->controlRequest(deviceDescriptorRead(), descriptor) != platform::usb::kSuccess)
        return QStringLiteral("00");  // unknown: read as the oldest firmware
    const auto bcd = static_cast<std::uint16_t>(descriptor[kBcdDeviceOffset] | descriptor[kBcdDeviceOffset + 1] << 8);
    return versionTextFromBcd(bcd);
}
