#pragma once
// Handle and callback types of the loopback, capture and process model types. These
// models are carried but nothing creates them, so the handles stay opaque: an empty
// handle means "absent".
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioTypes.h"
#include "platform/audio/convert/SampleConverter.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace audio_models {

using Status = platform::audio::Status;
using ObjectId = platform::audio::ObjectId;

using AudioUnit = struct OpaqueAudioUnit*;
using AudioUnitGraph = struct OpaqueAudioUnitGraph*;
using AudioGraphNode = std::int32_t;
using AudioFileId = struct OpaqueAudioFile*;
using DeviceIOProcId = struct OpaqueDeviceIOProc*;

using WrapperRoot = std::shared_ptr<platform::audio::AudioSystem>;
using WrapperDevice = std::shared_ptr<platform::audio::AudioDevice>;

// (object id, address count, addresses, client data) -> status
using PropertyListenerProc = Status (*)(ObjectId object, std::uint32_t addressCount,
                                        const platform::audio::PropertyAddress* addresses, void* clientData);
// (reference value, action flags, time stamp, bus, frame count, buffer list) -> status
using RenderCallback = platform::audio::RenderNotifyProc;
// (device, now, input data, input time, output data, output time, client data) -> status
using DeviceIOProc = Status (*)(ObjectId device, const platform::audio::AudioTimeStamp* now,
                                const platform::audio::AudioBufferList* inputData,
                                const platform::audio::AudioTimeStamp* inputTime,
                                platform::audio::AudioBufferList* outputData,
                                const platform::audio::AudioTimeStamp* outputTime, void* clientData);
using ConverterInputCallback = platform::audio::ConverterInputProc;

// A named channel of the system log.
struct SystemLogHandle {
    QString subsystem;
    QString category;
};

}  // namespace audio_models
