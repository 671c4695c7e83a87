#pragma once
// A plain model of a time-bounded ring: a map from frame number to samples and the
// held range, updated by the rules the rings follow, without any slot arithmetic.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

class ReferenceRing {
public:
    ReferenceRing(std::size_t channels, std::int64_t capacity) : channels_(channels), capacity_(capacity) {}

    // source[c] holds channel c of frames start..end (absent channels read as silence).
    bool store(const std::vector<std::vector<float>>& source, std::int64_t start, std::int64_t end) {
        if (start == end) return true;
        if (end < start || end - start > capacity_) return false;
        if (start < end_) {
            start_ = end_ = start;
        } else if (end - start_ > capacity_) {
            start_ = end - capacity_;
            end_ = std::max(start_, end_);
        }
        for (std::int64_t f = end_; f < start; ++f) frames_[f] = std::vector<float>(channels_, 0.f);
        for (std::int64_t f = start; f < end; ++f) {
            std::vector<float> samples(channels_, 0.f);
            for (std::size_t c = 0; c < channels_ && c < source.size(); ++c) samples[c] = source[c][f - start];
            frames_[f] = samples;
        }
        end_ = end;
        frames_.erase(frames_.begin(), frames_.lower_bound(start_));
        return true;
    }

    // What a fetch of start..end gives for destination channel c.
    std::vector<float> fetch(std::size_t c, std::int64_t start, std::int64_t end) const {
        const std::int64_t first = std::max<std::int64_t>(start, 0);
        std::vector<float> out;
        for (std::int64_t f = first; f < first + (end - start); ++f) {
            const bool held = f >= start_ && f < end_ && c < channels_;
            out.push_back(held ? frames_.at(f)[c] : 0.f);
        }
        return out;
    }

    std::int64_t start() const { return start_; }
    std::int64_t end() const { return end_; }

private:
    std::size_t channels_;
    std::int64_t capacity_;
    std::int64_t start_ = 0;
    std::int64_t end_ = 0;
    std::map<std::int64_t, std::vector<float>> frames_;
};
