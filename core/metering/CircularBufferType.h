#pragma once
// Element types a CircularBuffer can hold: sample types with a zero value. The ring
// copies them with relaxed atomic accesses, so each must be lock-free as an atomic.
#include <atomic>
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
concept CircularBufferType = CircularBufferTypeConformance<T>::value &&
                             std::atomic_ref<T>::is_always_lock_free;
