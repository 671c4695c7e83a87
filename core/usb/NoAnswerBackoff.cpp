#include "core/usb/NoAnswerBackoff.h"

#include <optional>

namespace usb_link {

namespace {

struct Backoff {
    std::optional<Clock::time_point> lastTimeout;  // set while the device is not answering
    std::function<Clock::time_point()> now;
};

Backoff& backoff() {
    static Backoff state;
    return state;
}

Clock::time_point now() { return backoff().now ? backoff().now() : Clock::now(); }

}  // namespace

bool requestsHeldBack() {
    const auto& last = backoff().lastTimeout;
    return last && now() - *last < kNoAnswerRetryInterval;
}

void noteTransferStatus(platform::usb::Status status) {
    if (status == platform::usb::kTimedOut)
        backoff().lastTimeout = now();  // taken after the wait, so the retry interval is all free time
    else if (status == platform::usb::kSuccess)
        backoff().lastTimeout.reset();
}

void resetNoAnswerBackoff() { backoff().lastTimeout.reset(); }

void setNoAnswerClockForTesting(std::function<Clock::time_point()> clock) { backoff().now = std::move(clock); }

}  // namespace usb_link
