#include "core/metering/models/AudioConverter.h"

audio_models::Status AudioConverter::inputCallback(platform::audio::SampleConverter*, std::uint32_t*,
                                                   platform::audio::AudioBufferList* ioList,
                                                   platform::audio::AudioStreamPacketDescription**, void* userData) {
    for (std::uint32_t i = 0; i < ioList->numberBuffers; ++i) {
        ioList->buffers[i].data = nullptr;
        ioList->buffers[i].dataByteSize = 0;
    }
    const auto* self = static_cast<const AudioConverter*>(userData);
    if (self == nullptr || self->ioData == nullptr) return platform::audio::kNoError;
    for (std::uint32_t i = 0; i < ioList->numberBuffers && i < self->ioData->numberBuffers; ++i) {
        ioList->buffers[i].data = self->ioData->buffers[i].data;
        ioList->buffers[i].dataByteSize = self->ioData->buffers[i].dataByteSize;
    }
    return platform::audio::kNoError;
}
