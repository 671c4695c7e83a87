/*
 * Converts one buffer list between two stream formats with a converter made for that call. conver
 * keeps the input in ioData, sizes the output and starts the fill; the converter calls back into
 * inputProc, which finds the object through the user-data pointer and hands the input over.
 */
#include "core/metering/AudioConverterHelper.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace platform::audio;

void checkError(Status status, const char* operation) {
    if (status == kNoError) return;
    const std::uint32_t code = std::uint32_t(status);
    // Bytes from the highest down: 0x666D743F gives 'fmt?', while -50 is 0xFFFFFFCE, has
    // unprintable bytes and is shown as a number.
    const char chars[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), '\0'};
    bool printable = true;
    for (int i = 0; i < 4; ++i) printable = printable && std::isprint(static_cast<unsigned char>(chars[i]));
    if (printable)
        std::fprintf(stderr, "Error: %s ('%s')\n", operation, chars);
    else
        std::fprintf(stderr, "Error: %s (%d)\n", operation, int(status));
}

Status AudioConverterHelper::inputProc(SampleConverter*, std::uint32_t*, AudioBufferList* list,
                                       AudioStreamPacketDescription**, void* userData) {
    // With no input, or fewer input buffers than asked for, the missing ones stay empty
    // and the converter takes that as the end of the input.
    handBuffersOver(static_cast<AudioConverterHelper*>(userData)->ioData, *list);
    return kNoError;
}

AudioBufferList AudioConverterHelper::conver(const AudioStreamBasicDescription& inputFormat,
                                             const AudioStreamBasicDescription& outputFormat, AudioBufferList* inputData,
                                             bool interlaced, std::uint32_t inNumberFrames) {
    ioData = inputData;
    aspd = nullptr;
    packetDescriptions_.clear();

    std::unique_ptr<SampleConverter> converter;
    // checkError only prints, so a failed creation goes on with a null converter; the tests below
    // allow for that, and the output list is returned without a conversion.
    checkError(SampleConverter::create(inputFormat, outputFormat, converter), "AudioConveterNew failed");

    std::uint32_t size = kBlockBytes;
    std::uint32_t packets = 0;
    if (inputFormat.mBytesPerPacket != 0) {
        // With 4 bytes per packet this asks for 32768 / 4 = 8192 packets.
        packets = kBlockBytes / inputFormat.mBytesPerPacket;
    } else {
        std::uint32_t maximumPacket = 0;
        std::uint32_t propertySize = sizeof maximumPacket;
        Status status = converter ? converter->getProperty(kConverterPropertyMaximumOutputPacketSize, propertySize, &maximumPacket)
                                  : kErrorBadObject;
        checkError(status, "Couldn't get kAudioConverterPropertyMaximumOutputPacketSize");
        // The block must hold at least one packet of the largest size: a maximum of 40000 gives
        // 40000 bytes and 1 packet, one of 1000 keeps 32768 bytes and gives 32.
        size = maximumPacket > kBlockBytes ? maximumPacket : kBlockBytes;
        // A converter that could not say its packet size gives no packets (not a division by 0).
        packets = maximumPacket == 0 ? 0 : size / maximumPacket;
        packetDescriptions_.resize(packets);
        aspd = packetDescriptions_.data();
    }

    if (interlaced) {
        outputBlock_.assign(size, 0);
        outputBuffers_.assign(1, AudioBuffer{inputFormat.mChannelsPerFrame, size, outputBlock_.data()});
    } else {
        // Converted in place, into the input's own buffers.
        packets = inNumberFrames;
        const std::uint32_t count = inputFormat.mChannelsPerFrame;
        // One single-channel buffer per input channel; channels for which the input has no buffer
        // keep an empty one.
        outputBuffers_.assign(count, AudioBuffer{});
        for (std::uint32_t i = 0; i < count; ++i) {
            outputBuffers_[i].numberChannels = 1;
            if (inputData != nullptr && i < inputData->numberBuffers) {
                outputBuffers_[i].dataByteSize = inputData->buffers[i].dataByteSize;
                outputBuffers_[i].data = inputData->buffers[i].data;
            }
        }
    }
    AudioBufferList output{std::uint32_t(outputBuffers_.size()), outputBuffers_.data()};

    if (converter) converter->fillComplexBuffer(&AudioConverterHelper::inputProc, this, packets, output, aspd);
    return output;
}
