#pragma once
// The devices a sound-server system has made, and which of them the server shows now.
// A device once made stays known for the system's life, so that an object that comes
// back under the same server name is the same device again. The present ones keep
// their order of arrival and are found by the server's index of their object, which
// is new on every arrival. Safe from any thread; every call takes the table's lock.
#include "platform/audio/AudioSystem.h"
#include "platform/audio/CaptureFanout.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::audio {

// Device: a CaptureOnlyDevice of one backend.
template <class Device>
class ServerDeviceTable {
public:
    using DevicePtr = std::shared_ptr<Device>;

    ObjectId nextId() {
        std::lock_guard lock(mutex_);
        return nextId_++;
    }
    void addKnown(DevicePtr device) {
        std::lock_guard lock(mutex_);
        known_.push_back(std::move(device));
    }
    std::vector<DevicePtr> known() const {
        std::lock_guard lock(mutex_);
        return known_;
    }
    // A known device of that server name that is not present now; null if none.
    DevicePtr absentNamed(const std::string& serverName) const {
        if (serverName.empty()) return nullptr;
        std::lock_guard lock(mutex_);
        for (const auto& known : known_) {
            if (known->serverName() == serverName && std::find(present_.begin(), present_.end(), known) == present_.end()) {
                return known;
            }
        }
        return nullptr;
    }

    bool hasIndex(std::uint32_t serverIndex) const {
        std::lock_guard lock(mutex_);
        return byIndex_.count(serverIndex) != 0;
    }
    void markPresent(std::uint32_t serverIndex, DevicePtr device) {
        std::lock_guard lock(mutex_);
        present_.push_back(device);
        byIndex_[serverIndex] = std::move(device);
    }
    // Takes the device of that index off the present ones; null when none has it.
    DevicePtr removePresent(std::uint32_t serverIndex) {
        std::lock_guard lock(mutex_);
        auto it = byIndex_.find(serverIndex);
        if (it == byIndex_.end()) return nullptr;
        DevicePtr device = it->second;
        byIndex_.erase(it);
        present_.erase(std::remove(present_.begin(), present_.end(), device), present_.end());
        return device;
    }
    std::vector<std::uint32_t> presentIndices() const {
        std::lock_guard lock(mutex_);
        std::vector<std::uint32_t> indices;
        for (const auto& [index, device] : byIndex_) indices.push_back(index);
        return indices;
    }

    DeviceList present() const {
        std::lock_guard lock(mutex_);
        DeviceList list;
        for (const auto& device : present_) list.append(device);
        return list;
    }
    std::shared_ptr<CaptureFanout> captureOfPresent(ObjectId id) const {
        std::lock_guard lock(mutex_);
        for (const auto& device : present_) {
            if (device->id() == id) return device->capture();
        }
        return nullptr;
    }

private:
    mutable std::mutex mutex_;
    std::vector<DevicePtr> known_;    // every device made, present or not
    std::vector<DevicePtr> present_;  // in order of arrival
    std::map<std::uint32_t, DevicePtr> byIndex_;
    ObjectId nextId_ = 1;
};

}  // namespace platform::audio
