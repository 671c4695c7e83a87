/*
 * Carries the state of one input: its unit, buffers, format and latest sample time. It has no
 * methods, so other code must fill and use it.
 */
#pragma once
#include "core/metering/CircularBuffer.h"
#include "core/metering/models/AudioModelHandles.h"
#include "core/metering/models/AudioSave.h"

#include <QString>

#include <memory>

class QAVInput {
public:
    audio_models::AudioUnit inputUnit = nullptr;
    /* A plain pointer: destroying this object does not release the list. */
    platform::audio::AudioBufferList* inputBuffer = nullptr;
    /* Sole ownership of the ring buffer makes this class impossible to copy. */
    std::unique_ptr<CircularBuffer<std::int32_t>> ringBuffer;
    audio_models::WrapperDevice device;
    std::int64_t inputLatestSampleTime = 0;
    platform::audio::AudioStreamBasicDescription streamFormat{};
    QString mark;
    std::shared_ptr<AudioSave> audioSave;
    const audio_models::RenderCallback mixerCallback = nullptr;
    const audio_models::RenderCallback inputRenderCallback = nullptr;
};
