#pragma once
// Keeps a hung interface from holding the main thread. Requests stay synchronous, each
// bounded by its transfer's timeout; once a transfer times out, the device is left alone:
// requests are held back (they fail at once) except one per retry interval, until a
// transfer succeeds or another interface is attached. Main thread only.
#include "platform/usb/UsbBus.h"

#include <chrono>
#include <functional>

namespace usb_link {

using Clock = std::chrono::steady_clock;
inline constexpr std::chrono::milliseconds kNoAnswerRetryInterval{2000};

// True while requests are held back: the last transfer timed out less than the retry
// interval ago.
bool requestsHeldBack();
// Every transfer to the device reports its status here.
void noteTransferStatus(platform::usb::Status status);
// A new interface handle: what the last one did no longer counts.
void resetNoAnswerBackoff();

// Tests only: the time source (null for the steady clock).
void setNoAnswerClockForTesting(std::function<Clock::time_point()> now);

}  // namespace usb_link
