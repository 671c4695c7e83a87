/*
 * Keeps the input and output sides in one record, with a single ring buffer, instead of using
 * separate input and output objects. It has no methods, so the units, sample times and offsets
 * change only when other code sets them.
 */
#pragma once
#include "core/metering/CircularBuffer.h"
#include "core/metering/models/AudioModelHandles.h"

#include <QString>

#include <memory>

class QAVTestOnlyOutputHelper {
public:
    const audio_models::WrapperRoot deviceWrapper;
    const QString loopback_name;
    const QString n5_input_name;
    const QString n5_output_name;
    audio_models::AudioUnit inputUnit = nullptr;
    audio_models::AudioUnit outputUnit = nullptr;
    platform::audio::AudioBufferList* inputBuffer = nullptr;
    /* Held by unique_ptr, so the record cannot be copied, and its const members also rule out
       assignment. */
    std::unique_ptr<CircularBuffer<std::int32_t>> ringBuffer;
    std::int64_t inputLatestSampleTime = 0;
    std::int64_t outputLatestSampleTime = 0;
    double safetyOffset = 0;
    double sampleOffset = 0;
    platform::audio::AudioStreamBasicDescription streamFormat{};
    platform::audio::AudioStreamBasicDescription recordUnitASBD{};
    audio_models::WrapperDevice loopDevice;
    audio_models::WrapperDevice N5OutDevice;
    audio_models::WrapperDevice N5InDevice;
    /* Null unless given at construction; being const, neither callback can be set later. */
    const audio_models::RenderCallback outputRenderCallBack = nullptr;
    const audio_models::RenderCallback inputRenderCallback = nullptr;
};
