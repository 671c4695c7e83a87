/*
 * Supplies the sample converter with the buffers of a pending conversion, and still reports
 * success when there are none.
 */
#include "core/metering/models/AudioConverter.h"

audio_models::Status AudioConverter::inputCallback(platform::audio::SampleConverter*, std::uint32_t*,
                                                   platform::audio::AudioBufferList* ioList,
                                                   platform::audio::AudioStreamPacketDescription**, void* userData) {
    const auto* self = static_cast<const AudioConverter*>(userData);
    // A null userData counts as a missing ioData, so ioList comes back with empty buffers.
    platform::audio::handBuffersOver(self != nullptr ? self->ioData : nullptr, *ioList);
    // The packet count is left as the converter passed it.
    return platform::audio::kNoError;
}
