#pragma once
// One-shot conversion of a buffer list from one stream format to another through the
// sample converter. The input procedure hands the same input list on every call, so an
// interleaved output is filled with the input repeated until its block is full.
#include "platform/audio/convert/SampleConverter.h"

#include <QObject>

#include <cstdint>
#include <vector>

// Writes "Error: <operation> (<status>)" to standard error for a failed status; a status
// whose four bytes are all printable is shown as its four-character code instead.
void checkError(platform::audio::Status status, const char* operation);

class AudioConverterHelper : public QObject {
    Q_OBJECT

public:
    using AudioBufferList = platform::audio::AudioBufferList;
    using AudioStreamBasicDescription = platform::audio::AudioStreamBasicDescription;

    explicit AudioConverterHelper(QObject* parent = nullptr) : QObject(parent) {}

    // Points at storage this object keeps until the next conversion or its destruction.
    platform::audio::AudioStreamPacketDescription* aspd = nullptr;
    AudioBufferList* ioData = nullptr;

    // The returned list and its interleaved output block belong to this object and stay
    // valid until the next conversion or its destruction.
    AudioBufferList conver(const AudioStreamBasicDescription& inputFormat,
                           const AudioStreamBasicDescription& outputFormat, AudioBufferList* inputData,
                           bool interlaced, std::uint32_t inNumberFrames);

    static platform::audio::Status inputProc(platform::audio::SampleConverter* converter,
                                             std::uint32_t* ioNumberDataPackets, AudioBufferList* ioData,
                                             platform::audio::AudioStreamPacketDescription** outPacketDescriptions,
                                             void* userData);

private:
    static constexpr std::uint32_t kBlockBytes = 32768;
    std::vector<platform::audio::AudioStreamPacketDescription> packetDescriptions_;
    std::vector<std::uint8_t> outputBlock_;
    std::vector<platform::audio::AudioBuffer> outputBuffers_;
};
