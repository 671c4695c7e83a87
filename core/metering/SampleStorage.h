#pragma once
// Sample storage of a ring that another thread may read while the one writer overwrites
// it. Every access to the storage is a relaxed atomic access of a 64-bit word, so a
// reader racing the writer gets old or new samples, never undefined behaviour; ordering
// comes from the published time bounds, not from here. Words hold one 8-byte sample or
// two 4-byte samples in memory order: whole words move as one atomic access each, and
// only a run's first or last 4-byte sample needs the word's other half kept (the writer
// is the only one who changes words, so it can read back its own).
// Elements are addressed by index; storage starts zeroed (all-zero bits are 0 for the
// integer and floating-point sample types).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

template <typename T>
class SampleStorage {
    static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 4 || sizeof(T) == 8),
                  "samples are 4- or 8-byte integers or floating-point values");
    using Word = std::uint64_t;
    static_assert(std::atomic_ref<Word>::is_always_lock_free);
    static constexpr std::size_t kPerWord = sizeof(Word) / sizeof(T);

public:
    explicit SampleStorage(std::size_t elements)
        : elements_(elements), words_(std::make_unique<Word[]>((elements + kPerWord - 1) / kPerWord)) {}

    std::size_t size() const { return elements_; }

    T at(std::size_t element) const {
        const Word word = load(element / kPerWord);
        T value;
        std::memcpy(&value, bytes(word) + (element % kPerWord) * sizeof(T), sizeof(T));
        return value;
    }

    // Writer: elements [element, element + count) = source[0..count).
    void write(std::size_t element, const T* source, std::size_t count) {
        if (count == 0) return;
        if constexpr (kPerWord == 2) {
            if (element % 2 != 0) {
                setHalf(element, source);
                ++element, ++source, --count;
            }
        }
        // The base pointer is held in a local: the copy could alias the member otherwise.
        Word* const words = words_.get() + element / kPerWord;
        const std::size_t whole = count / kPerWord;
#pragma GCC unroll 8
        for (std::size_t k = 0; k < whole; ++k) {
            Word value;
            std::memcpy(&value, source + k * kPerWord, sizeof value);
            store(words + k, value);
        }
        if constexpr (kPerWord == 2) {
            if (count % 2 != 0) setHalf(element + 2 * whole, source + 2 * whole);
        }
    }

    // Writer: elements [element, element + count) = value.
    void fill(std::size_t element, T value, std::size_t count) {
        if (count == 0) return;
        if constexpr (kPerWord == 2) {
            if (element % 2 != 0) {
                setHalf(element, &value);
                ++element, --count;
            }
        }
        Word pattern;
        for (std::size_t h = 0; h < kPerWord; ++h) std::memcpy(bytes(pattern) + h * sizeof(T), &value, sizeof(T));
        Word* const words = words_.get() + element / kPerWord;
        const std::size_t whole = count / kPerWord;
#pragma GCC unroll 8
        for (std::size_t k = 0; k < whole; ++k) store(words + k, pattern);
        if constexpr (kPerWord == 2) {
            if (count % 2 != 0) setHalf(element + 2 * whole, &value);
        }
    }

    // Reader or writer: destination[0..count) = elements [element, element + count).
    void read(T* destination, std::size_t element, std::size_t count) const {
        if (count == 0) return;
        if constexpr (kPerWord == 2) {
            if (element % 2 != 0) {
                *destination = at(element);
                ++element, ++destination, --count;
            }
        }
        Word* const words = words_.get() + element / kPerWord;
        const std::size_t whole = count / kPerWord;
#pragma GCC unroll 8
        for (std::size_t k = 0; k < whole; ++k) {
            const Word value = load(words + k);
            std::memcpy(destination + k * kPerWord, &value, sizeof value);
        }
        if constexpr (kPerWord == 2) {
            if (count % 2 != 0) destination[2 * whole] = at(element + 2 * whole);
        }
    }

private:
    static unsigned char* bytes(Word& word) { return reinterpret_cast<unsigned char*>(&word); }
    static const unsigned char* bytes(const Word& word) { return reinterpret_cast<const unsigned char*>(&word); }

    static Word load(Word* word) { return std::atomic_ref<Word>(*word).load(std::memory_order_relaxed); }
    static void store(Word* word, Word value) { std::atomic_ref<Word>(*word).store(value, std::memory_order_relaxed); }
    Word load(std::size_t word) const { return load(words_.get() + word); }
    void store(std::size_t word, Word value) { store(words_.get() + word, value); }

    void setHalf(std::size_t element, const T* value) {
        Word word = load(element / 2);
        std::memcpy(bytes(word) + (element % 2) * sizeof(T), value, sizeof(T));
        store(element / 2, word);
    }

    std::size_t elements_;
    std::unique_ptr<Word[]> words_;
};
