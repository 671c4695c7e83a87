#pragma once
// The interface's vendor control requests: each one synchronous control transfer on
// endpoint 0 through the interface handle the USB monitor keeps. With no handle nothing
// is sent and nothing printed; a failed transfer prints "do request error" and a reader
// then leaves its out-value as the caller had it. While the device is not answering
// (see NoAnswerBackoff.h) a held-back request fails the same way without being sent.
// Main thread only.
#include <QString>

#include <cstdint>

// What became of a request, for the callers that must tell a hung device from a refusal.
enum class RequestOutcome {
    done,
    failed,    // refused, cut short, or the device is gone
    noAnswer,  // timed out, or held back because the device is not answering
    notSent,   // no interface handle
};

RequestOutcome getDeviceSnBytes(std::uint8_t out[4]);
void setDeviceVolume(std::uint8_t hi, std::uint8_t lo, std::uint8_t level);
RequestOutcome getDeviceVolume(std::uint8_t hi, std::uint8_t lo, std::uint8_t& level);
void setDeviceMute(std::uint8_t hi, std::uint8_t lo, std::uint8_t on);
RequestOutcome getDeviceMute(std::uint8_t hi, std::uint8_t lo, std::uint8_t& out);
void setDevice48V(std::uint16_t w, std::uint8_t on);
RequestOutcome getDevice48V(std::uint16_t w, std::uint8_t& out);
RequestOutcome getOTGVaroState(std::uint16_t w, std::uint8_t& out);
void setDeviceHiz(std::uint16_t w, std::uint8_t on);
RequestOutcome getDeviceHiz(std::uint16_t w, std::uint8_t& out);
void setDeviceHi(std::uint16_t w, std::uint8_t on);
RequestOutcome getDeviceHi(std::uint16_t w, std::uint8_t& out);
void setMatrixVolume(std::uint16_t channel, std::uint16_t bus, std::uint8_t level);
RequestOutcome getMatrixVolume(std::uint16_t channel, std::uint16_t bus, std::uint8_t& out);
RequestOutcome getDeviceBlock1F(std::uint8_t out[24]);
void setDevice66(std::uint8_t value);
RequestOutcome getDevice66(std::uint8_t& out);

// bcdDevice as lower-case hexadecimal of at least two digits ("672", "09"); "4" without
// a handle, "" when the descriptor was not read. Prints nothing on failure.
QString getDeviceVersionString();
