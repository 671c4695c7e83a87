/*
 * Groups device names, device handles, stream formats and shared input and output objects in one
 * passive record. It has no methods, so nothing here opens a device or starts a stream.
 */
#pragma once
#include "core/metering/models/AudioModelHandles.h"
#include "core/metering/models/QAVInput.h"
#include "core/metering/models/QAVOutput.h"

#include <QString>

#include <memory>

class QAVAudioTestHelper {
public:
    /* Const members take their values only at construction, through aggregate initialisation in
       declaration order; otherwise these names stay empty for the object's life. */
    const QString loopback_name;
    const QString n5_input_name;
    const QString n5_output_name;
    const audio_models::WrapperRoot deviceWrapper;
    std::shared_ptr<QAVOutput> output;
    std::shared_ptr<QAVOutput> output23;
    std::shared_ptr<QAVInput> input;
    std::shared_ptr<QAVInput> recordInput;
    platform::audio::AudioStreamBasicDescription streamFormat{};
    platform::audio::AudioStreamBasicDescription recordUnitASBD{};
    audio_models::WrapperDevice loopDevice;
    audio_models::WrapperDevice N5OutDevice;
    audio_models::WrapperDevice N5InDevice;
    const audio_models::PropertyListenerProc sampleCallBack = nullptr;
    const audio_models::PropertyListenerProc volumeCallBack = nullptr;
};
