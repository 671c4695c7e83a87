#pragma once
// Bookkeeping and delivery of property listeners for one device, shared by the ALSA
// and the simulated device. Registrations match by (address, proc, clientData);
// fire() queues the call and returns at once; a thread of the registry's own runs the
// calls in order. Safe from any thread, the capture thread included (fire() takes a
// short lock and allocates: never call it from a render notification).
#include "platform/audio/AudioDevice.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::audio {

class PropertyListeners {
public:
    explicit PropertyListeners(AudioDevice* owner);
    ~PropertyListeners();  // stop()

    // Delivers nothing more and returns once no listener runs; owners call it first
    // in their destructor so that no call reaches a half-destroyed device.
    void stop();

    Status add(const PropertyAddress& address, AudioDevice::ListenerProc proc, void* clientData);
    Status remove(const PropertyAddress& address, AudioDevice::ListenerProc proc, void* clientData);
    std::size_t count() const;

    // Calls, on the listener thread, every listener registered with the address's
    // selector (whatever scope or element it registered with), passing its own address.
    void fire(const PropertyAddress& address);
    // Blocks until every call queued so far has run (tests).
    void drain();

private:
    struct Registration {
        PropertyAddress address;
        AudioDevice::ListenerProc proc;
        void* clientData;
    };
    void run();

    AudioDevice* owner_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Registration> registrations_;
    std::deque<PropertyAddress> pending_;
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace platform::audio
