#pragma once
// Holds the input list of a pending conversion; its input callback hands that list to
// the converter on every call.
#include "core/metering/models/AudioModelHandles.h"

class AudioConverter {
public:
    platform::audio::AudioBufferList* ioData = nullptr;
    platform::audio::AudioStreamPacketDescription* aspd = nullptr;
    const audio_models::ConverterInputCallback MyAudioConverterCallback = &AudioConverter::inputCallback;

    // userData is the AudioConverter. Clears every buffer of ioList, then copies the
    // data pointer and byte size of each buffer of ioData into it; buffers ioData lacks
    // (or all of them, without ioData) stay empty.
    static audio_models::Status inputCallback(platform::audio::SampleConverter* converter,
                                              std::uint32_t* ioNumberDataPackets,
                                              platform::audio::AudioBufferList* ioList,
                                              platform::audio::AudioStreamPacketDescription** outPacketDescriptions,
                                              void* userData);
};
