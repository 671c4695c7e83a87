#pragma once
#include <cstdint>
#include <optional>

enum class RingBufferError : std::uint32_t { noError = 0, tooMuch = 3, CPUOverload = 4 };

// The error with that raw value, or none for any other value.
constexpr std::optional<RingBufferError> ringBufferErrorFromRawValue(std::uint32_t rawValue) {
    switch (rawValue) {
    case 0: return RingBufferError::noError;
    case 3: return RingBufferError::tooMuch;
    case 4: return RingBufferError::CPUOverload;
    default: return std::nullopt;
    }
}
