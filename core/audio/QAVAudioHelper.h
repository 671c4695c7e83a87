#pragma once
// Binds the interface's audio device to the program: one meter engine and one routing
// record per device input channel, rebuilt together; single crosspoints switched on
// and off on the interface, with the whole routing map kept in the settings store;
// and a watch on the device's rate that rebuilds the meters after a change.
// Main thread, except the two property listeners.
#include "core/audio/Engine.h"
#include "core/audio/Output.h"
#include "platform/audio/AudioDevice.h"

#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

class QAVAudioHelper {
public:
    explicit QAVAudioHelper(std::shared_ptr<platform::audio::AudioDevice> device);
    virtual ~QAVAudioHelper();
    QAVAudioHelper(const QAVAudioHelper&) = delete;
    QAVAudioHelper& operator=(const QAVAudioHelper&) = delete;

    std::vector<std::shared_ptr<Engine>> inputUnits;
    std::vector<std::shared_ptr<Output>> outputUnits;
    std::shared_ptr<platform::audio::AudioDevice> hardwareDevice;
    platform::audio::StreamFormat streamFormat{0, 0, false};  // kept for the format; unused
    platform::audio::PropertyAddress propAddress;
    platform::audio::PropertyAddress volemAddress;
    void* audioCapture = nullptr;          // unused
    void* currentRecordingFile = nullptr;  // unused
    const platform::audio::AudioDevice::ListenerProc sampleCallBack;
    const platform::audio::AudioDevice::ListenerProc volumeCallBack;

    virtual void setDevice(std::shared_ptr<platform::audio::AudioDevice> device, bool restore);
    virtual void removeDeviceFunc();
    // Reports no failure of its own: always true.
    virtual bool buildUnit(bool restore);
    // row and col 0-based; state 1 switches the crosspoint on, anything else off.
    virtual void setStartAndStop(int row, int col, int state);
    void applySampleRateChange();

    static float roundedToHundredths(float value);

    static platform::audio::Status sampleRateListener(platform::audio::AudioDevice* object,
                                                      const platform::audio::PropertyAddress* addresses,
                                                      std::uint32_t count, void* clientData);
    static platform::audio::Status volumeListener(platform::audio::AudioDevice* object,
                                                  const platform::audio::PropertyAddress* addresses,
                                                  std::uint32_t count, void* clientData);

private:
    void carryOver(const Output& old, Output& record, int column);
    // Every routed crosspoint of the record at its stored level.
    void sendRoutedLevels(const Output& record, int column);
    // On "rawDeviceAdded": the routing of a build made while the link was down.
    void sendOwedRouting();
    bool anyRouted() const;
    static void restoreFromMap(const QVariant& stored, Output& record);
    void storeChannelMap() const;
    void startEngines();
    void stopEngines();  // each at level 0

    std::weak_ptr<platform::audio::AudioDevice> firstDevice_;  // where the listeners are registered
    bool routingOwed_ = false;
};
