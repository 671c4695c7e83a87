#include "platform/usb/NotificationIterator.h"

#include "platform/foundation/MainQueue.h"

namespace platform::usb {

NotificationIterator::NotificationIterator(UsbBus::Handler handler) : handler_(std::move(handler)) {}

void NotificationIterator::add(std::unique_ptr<UsbService> service) {
    bool fireNow = false;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(service));
        if (armed_) {
            armed_ = false;
            fireNow = true;
        }
    }
    if (!fireNow) return;
    // Later on the main thread, so that a batch plugged at once arrives as one batch and
    // the handler never runs inside the bus's own event callback.
    std::weak_ptr<NotificationIterator> weak = weak_from_this();
    platform::runOnMain([weak] {
        if (auto self = weak.lock()) self->fire();
    });
}

void NotificationIterator::fire() {
    if (handler_) handler_(*this);
}

std::unique_ptr<UsbService> NotificationIterator::next() {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) {
        armed_ = true;
        return nullptr;
    }
    auto service = std::move(pending_.front());
    pending_.pop_front();
    return service;
}

bool NotificationIterator::isArmed() const {
    std::lock_guard lock(mutex_);
    return armed_;
}

}  // namespace platform::usb
