#pragma once
// The root object of the audio layer: the device list and its two notifications.
//
// Contract for implementations:
// - devices(): every device, in the system's order (stable between calls; a new
//   device goes to the end).
// - deviceWithId(id): the live device of that id, or null.
// - defaultOutputDevice(): the device that AudioDevice::isDefaultOutputDevice() names,
//   or null when there is none.
// - When devices appear or disappear, call postDeviceListChanged(added) from any
//   thread; when the default output device changes, postDefaultOutputChanged(). Both
//   deliver on the main thread through the default NotificationCenter:
//     kDeviceListChangedNotification: object = this system (see senderOf),
//       userInfo {"addedDevices": DeviceList} (the devices that appeared, maybe empty)
//     kDefaultOutputChangedNotification: object = this system, no userInfo.
//   They are posted while the system lives; a notification queued when it is
//   destroyed is dropped.
#include "platform/audio/AudioDevice.h"

#include <QList>
#include <QMetaType>
#include <QVariant>

#include <memory>
#include <vector>

namespace platform::audio {

using DeviceList = QList<std::shared_ptr<AudioDevice>>;

inline constexpr const char* kDeviceListChangedNotification = "AudioSystemDeviceListChanged";
inline constexpr const char* kDefaultOutputChangedNotification = "AudioSystemDefaultOutputChanged";
inline constexpr const char* kAddedDevicesKey = "addedDevices";

class AudioSystem {
public:
    AudioSystem();
    virtual ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    virtual DeviceList devices() const = 0;
    virtual std::shared_ptr<AudioDevice> deviceWithId(ObjectId id) const;
    virtual std::shared_ptr<AudioDevice> defaultOutputDevice() const;

    // The system that posted a notification (null for another sender).
    static AudioSystem* senderOf(const QVariant& notificationObject);
    // The "addedDevices" list of a device-list notification (empty when missing).
    static DeviceList addedDevicesOf(const QVariantMap& userInfo);

protected:
    void postDeviceListChanged(const DeviceList& added);
    void postDefaultOutputChanged();

private:
    std::shared_ptr<bool> alive_;  // queued posts check it on the main thread
};

}  // namespace platform::audio

Q_DECLARE_METATYPE(platform::audio::DeviceList)
