/*
 * Builds a setup packet for each vendor request and passes it through send, which fetches the
 * current handle, and transfer, which asks the no-answer bookkeeping before touching the device.
 * Setters drop the outcome, so a failed write shows only in the log, while the vendor getters
 * return it. Those getters receive into a local buffer and copy out only on success, which is what
 * keeps the caller's value intact after a failure.
 */
#include "core/usb/UsbRequests.h"

#include "core/usb/DeviceIdentity.h"
#include "core/usb/LevelCodes.h"
#include "core/usb/NoAnswerBackoff.h"
#include "core/usb/UsbLink.h"
#include "core/usb/UsbRequestEncoding.h"
#include "platform/foundation/Log.h"

#include <algorithm>

using namespace usb_wire;

namespace {

constexpr const char* kRequestError = "do request error";

// Chooses between print and printLine for the error text; the Hiz requests ask for whole, the
// others keep the default.
enum class ErrorLine { runOn, whole };

using platform::usb::Status;

// One transfer on the handle, unless the device is not answering and is left alone.
Status transfer(platform::usb::UsbInterface& handle, const ControlSetup& setup, std::uint8_t* data) {
    // A held-back request reports a timeout, so callers get noAnswer just as for a real one. It
    // returns before noteTransferStatus, so only statuses of transfers that were really tried are
    // recorded.
    if (usb_link::requestsHeldBack()) return platform::usb::kTimedOut;
    const Status status = handle.controlRequest(setup, data);
    usb_link::noteTransferStatus(status);
    return status;
}

RequestOutcome outcomeOf(Status status) {
    if (status == platform::usb::kSuccess) return RequestOutcome::done;
    return status == platform::usb::kTimedOut ? RequestOutcome::noAnswer : RequestOutcome::failed;
}

// Without a handle nothing is sent or printed.
RequestOutcome send(const ControlSetup& setup, std::uint8_t* data, ErrorLine line = ErrorLine::runOn) {
    platform::usb::UsbInterface* handle = usb_link::interfaceHandle();
    // The handle outlives an unplug, so null covers only the time before the first attach; after a
    // removal the request still goes to the transfer.
    if (!handle) return RequestOutcome::notSent;
    const RequestOutcome outcome = outcomeOf(transfer(*handle, setup, data));
    if (outcome == RequestOutcome::done) return outcome;
    if (line == ErrorLine::whole)
        platform::log::printLine(kRequestError);
    else
        platform::log::print(kRequestError);
    return outcome;
}

void write(std::uint16_t wValue, std::uint16_t wIndex, std::uint8_t value, ErrorLine line = ErrorLine::runOn) {
    // Passing the address of the by-value parameter works because the transfer is synchronous and
    // vendorOut fixes the length at one byte.
    send(vendorOut(wValue, wIndex), &value, line);
}

RequestOutcome read(std::uint16_t wValue, std::uint16_t wIndex, std::uint8_t& out, ErrorLine line = ErrorLine::runOn) {
    std::uint8_t byte = 0;
    const RequestOutcome outcome = send(vendorIn(wValue, wIndex), &byte, line);
    if (outcome == RequestOutcome::done) out = byte;
    return outcome;
}

}  // namespace

RequestOutcome getDeviceSnBytes(std::uint8_t out[4]) {
    std::uint8_t bytes[4] = {};
    // The length in the packet must match the local buffer, since the device may fill that many
    // bytes.
    const RequestOutcome outcome = send(vendorIn(0, setting::serialNumber, 4), bytes);
    if (outcome == RequestOutcome::done) std::copy_n(bytes, 4, out);
    return outcome;
}

void setDeviceVolume(std::uint8_t hi, std::uint8_t lo, std::uint8_t level) {
    // The level travels as its bitwise complement: 0 is sent as 0xFF and 0x30 as 0xCF. The cast
    // drops the upper bits that integer promotion adds. The unit pair (1, 2) becomes wValue
    // 0x0102.
    write(unit(hi, lo), setting::volume, static_cast<std::uint8_t>(~level));
}

RequestOutcome getDeviceVolume(std::uint8_t hi, std::uint8_t lo, std::uint8_t& level) {
    std::uint8_t stored = 0;
    const RequestOutcome outcome = send(vendorIn(unit(hi, lo), setting::volume), &stored);
    // Inverted only after success; otherwise the initial 0 would reach the caller as 255.
    if (outcome == RequestOutcome::done) level = static_cast<std::uint8_t>(~stored);
    return outcome;
}

void setDeviceMute(std::uint8_t hi, std::uint8_t lo, std::uint8_t on) { write(unit(hi, lo), setting::mute, on); }
RequestOutcome getDeviceMute(std::uint8_t hi, std::uint8_t lo, std::uint8_t& out) { return read(unit(hi, lo), setting::mute, out); }
void setDevice48V(std::uint16_t w, std::uint8_t on) { write(w, setting::phantom48V, on); }
RequestOutcome getDevice48V(std::uint16_t w, std::uint8_t& out) { return read(w, setting::phantom48V, out); }
RequestOutcome getOTGVaroState(std::uint16_t w, std::uint8_t& out) { return read(w, setting::otgVaro, out); }
void setDeviceHiz(std::uint16_t w, std::uint8_t on) { write(w, setting::hiz, on, ErrorLine::whole); }
RequestOutcome getDeviceHiz(std::uint16_t w, std::uint8_t& out) { return read(w, setting::hiz, out, ErrorLine::whole); }
void setDeviceHi(std::uint16_t w, std::uint8_t on) { write(w, setting::hiMode, on); }
RequestOutcome getDeviceHi(std::uint16_t w, std::uint8_t& out) { return read(w, setting::hiMode, out); }

void setMatrixVolume(std::uint16_t channel, std::uint16_t bus, std::uint8_t level) {
    // Unlike the device volume, the matrix level is sent as given, without inversion.
    write(matrixWValue(channel, bus), setting::matrix, level);
}

RequestOutcome getMatrixVolume(std::uint16_t channel, std::uint16_t bus, std::uint8_t& out) {
    return read(matrixWValue(channel, bus), setting::matrix, out);
}

RequestOutcome getDeviceBlock1F(std::uint8_t out[24]) {
    std::uint8_t bytes[24] = {};
    const RequestOutcome outcome = send(vendorIn(0, setting::block1F, 24), bytes);
    if (outcome == RequestOutcome::done) std::copy_n(bytes, 24, out);
    return outcome;
}

void setDevice66(std::uint8_t value) { write(1, setting::byte66, value); }
RequestOutcome getDevice66(std::uint8_t& out) { return read(0, setting::byte66, out); }

QString getDeviceVersionString() {
    platform::usb::UsbInterface* handle = usb_link::interfaceHandle();
    if (!handle) return QStringLiteral("4");
    std::uint8_t descriptor[kDeviceDescriptorLength] = {};
    // Calls transfer directly instead of send, so a failure prints nothing while the hold-back
    // still applies.
    if (transfer(*handle, deviceDescriptorRead(), descriptor) != platform::usb::kSuccess) return {};
    // The descriptor stores the low byte first: bytes 0x72, 0x06 give 0x0672, shown as "672".
    const auto bcd = static_cast<std::uint16_t>(descriptor[kBcdDeviceOffset] | descriptor[kBcdDeviceOffset + 1] << 8);
    return versionTextFromBcd(bcd);
}
