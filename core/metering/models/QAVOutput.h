/*
 * Carries the state of one output, including its graph handles, timing values and the inputs tied
 * to it. It runs no audio itself, and its handles start out absent.
 */
#pragma once
#include "core/metering/models/AudioModelHandles.h"
#include "core/metering/models/AudioSave.h"
#include "core/metering/models/QAVInput.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QAVOutput {
public:
    /* Opaque handles that are not released when this object is destroyed. */
    audio_models::AudioUnit outputUnit = nullptr;
    audio_models::AudioUnit mixerUnit = nullptr;
    audio_models::AudioGraphNode outNode = 0;
    audio_models::AudioGraphNode mixerNode = 0;
    audio_models::AudioUnitGraph graph = nullptr;
    audio_models::WrapperDevice device;
    std::int64_t outputLatestSampleTime = 0;
    double safetyOffset = 0;
    double sampleOffset = 0;
    platform::audio::AudioStreamBasicDescription streamFormat{};
    std::shared_ptr<AudioSave> audioSave;
    /* No value differs from an empty list; the shared pointers keep each listed input alive as
       long as this output holds it. */
    std::optional<std::vector<std::shared_ptr<QAVInput>>> inputArray;
    QString mark;
    const audio_models::RenderCallback mixerCallback = nullptr;
    const audio_models::RenderCallback outputRenderCallBack = nullptr;
    const audio_models::RenderCallback outputRenderCallBack1 = nullptr;
};
