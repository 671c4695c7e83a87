#pragma once
// Element types a CircularBuffer can hold: sample types whose value-initialised form is
// the zero sample (32- and 64-bit signed integers, 32- and 64-bit floats).
#include <cstdint>
#include <type_traits>

template <typename T>
struct CircularBufferTypeConformance : std::false_type {};
template <>
struct CircularBufferTypeConformance<float> : std::true_type {};
template <>
struct CircularBufferTypeConformance<std::int32_t> : std::true_type {};
template <>
struct CircularBufferTypeConformance<std::int64_t> : std::true_type {};
template <>
struct CircularBufferTypeConformance<double> : std::true_type {};

template <typename T>
concept CircularBufferType = CircularBufferTypeConformance<T>::value;
