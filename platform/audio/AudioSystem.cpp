/*
 * Supplies the default device lookups on top of devices() and carries change announcements over to
 * the main thread. A notification holds its sender as a bare void pointer and the new devices as a
 * DeviceList variant; senderOf and addedDevicesOf accept exactly those types and give null or an
 * empty list for others.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"


namespace platform::audio {

AudioSystem::AudioSystem() : alive_(std::make_shared<bool>(true)) {
    qRegisterMetaType<DeviceList>();
}

// Queued posts share ownership of the flag, so they can still read it once this object is gone. It
// is a plain bool read on the main thread, so destroy the system there.
AudioSystem::~AudioSystem() { *alive_ = false; }

std::shared_ptr<AudioDevice> AudioSystem::deviceWithId(ObjectId id) const {
    for (const auto& device : devices()) {
        if (device && device->id() == id) return device;
    }
    return nullptr;
}

std::shared_ptr<AudioDevice> AudioSystem::defaultOutputDevice() const {
    for (const auto& device : devices()) {
        if (device && device->isDefaultOutputDevice()) return device;
    }
    return nullptr;
}

AudioSystem* AudioSystem::senderOf(const QVariant& notificationObject) {
    if (notificationObject.metaType() != QMetaType::fromType<void*>()) return nullptr;
    return static_cast<AudioSystem*>(notificationObject.value<void*>());
}

DeviceList AudioSystem::addedDevicesOf(const QVariantMap& userInfo) {
    const QVariant value = userInfo.value(kAddedDevicesKey);
    if (value.metaType() != QMetaType::fromType<DeviceList>()) return {};
    return value.value<DeviceList>();
}

void AudioSystem::postDeviceListChanged(const DeviceList& added) {
    std::shared_ptr<bool> alive = alive_;
    // Typed void* because senderOf compares the exact metatype.
    void* self = this;
    // The captured list copy keeps the added devices alive until delivery.
    platform::runOnMain([alive, self, added] {
        if (!*alive) return;
        QVariantMap info;
        info.insert(kAddedDevicesKey, QVariant::fromValue(added));
        NotificationCenter::defaultCenter().post(kDeviceListChangedNotification,
                                                 QVariant::fromValue(self), info);
    });
}

void AudioSystem::postDefaultOutputChanged() {
    std::shared_ptr<bool> alive = alive_;
    void* self = this;
    platform::runOnMain([alive, self] {
        if (!*alive) return;
        NotificationCenter::defaultCenter().post(kDefaultOutputChangedNotification,
                                                 QVariant::fromValue(self));
    });
}

}  // namespace platform::audio
