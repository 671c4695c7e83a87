#pragma once
// A notification iterator as both buses keep it: services queue up as they match; when
// the iterator is armed (it was last read to the end) the first new service schedules
// the handler on the main thread, and the iterator stays disarmed until read to the end.
#include "platform/usb/UsbBus.h"

#include <deque>
#include <memory>
#include <mutex>

namespace platform::usb {

class NotificationIterator : public UsbServiceIterator,
                             public std::enable_shared_from_this<NotificationIterator> {
public:
    explicit NotificationIterator(UsbBus::Handler handler);

    // Callable from any thread; the handler always runs on the main thread.
    void add(std::unique_ptr<UsbService> service);
    std::unique_ptr<UsbService> next() override;
    bool isArmed() const;

private:
    void fire();

    UsbBus::Handler handler_;
    mutable std::mutex mutex_;
    std::deque<std::unique_ptr<UsbService>> pending_;
    bool armed_ = false;
};

}  // namespace platform::usb
