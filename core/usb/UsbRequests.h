#pragma once
// The interface's vendor control requests: each one synchronous control transfer on
// endpoint 0 through the interface handle the USB monitor keeps. With no handle nothing
// is sent and nothing printed; a failed transfer prints "do request error" and a reader
// then leaves its out-value as the caller had it. Main thread only.
#include <QString>

#include <cstdint>

void getDeviceSnBytes(std::uint8_t out[4]);
void setDeviceVolume(std::uint8_t hi, std::uint8_t lo, std::uint8_t level);
void getDeviceVolume(std::uint8_t hi, std::uint8_t lo, std::uint8_t& level);
void setDeviceMute(std::uint8_t hi, std::uint8_t lo, std::uint8_t on);
void getDeviceMute(std::uint8_t hi, std::uint8_t lo, std::uint8_t& out);
void setDevice48V(std::uint16_t w, std::uint8_t on);
void getDevice48V(std::uint16_t w, std::uint8_t& out);
void getOTGVaroState(std::uint16_t w, std::uint8_t& out);
void setDeviceHiz(std::uint16_t w, std::uint8_t on);
void getDeviceHiz(std::uint16_t w, std::uint8_t& out);
void setDeviceHi(std::uint16_t w, std::uint8_t on);
void getDeviceHi(std::uint16_t w, std::uint8_t& out);
void setMatrixVolume(std::uint16_t channel, std::uint16_t bus, std::uint8_t level);
void getMatrixVolume(std::uint16_t channel, std::uint16_t bus, std::uint8_t& out);
void getDeviceBlock1F(std::uint8_t out[24]);
void setDevice66(std::uint8_t value);
void getDevice66(std::uint8_t& out);

// bcdDevice as lower-case hexadecimal of at least two digits ("672", "09"); "4" without
// a handle, "00" when the descriptor cannot be read. Prints nothing on failure.
QString getDeviceVersionString();
