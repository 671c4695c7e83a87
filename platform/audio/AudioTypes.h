#pragma once
// Plain value types shared by the audio layer and its users. They mirror what the
// meter code needs of a sound system: object ids, property addresses, a view of
// rendered buffers and a render time stamp. No Qt here: the render path uses them.
#include <cstddef>
#include <cstdint>

namespace platform::audio {

using ObjectId = std::uint32_t;      // 0 is never a valid device
using Status = std::int32_t;         // 0 = no error

constexpr Status kNoError = 0;
constexpr Status kErrorBadObject = -2;        // the id names no live device
constexpr Status kErrorUnsupported = -3;      // the device lacks that property / setting
constexpr Status kErrorInvalidArgument = -50; // a value the device cannot take

enum class Scope { global, input, output };

enum class TransportType { unknown, builtIn, usb, virtualDevice };

// The properties a listener can watch.
enum class Selector { nominalSampleRate, virtualMainVolume };

struct PropertyAddress {
    Selector selector = Selector::nominalSampleRate;
    Scope scope = Scope::global;
    std::uint32_t element = 0;
    friend bool operator==(const PropertyAddress&, const PropertyAddress&) = default;
};

// One buffer of samples the buffer list points at; the list owns nothing.
struct AudioBuffer {
    std::uint32_t numberChannels = 1;
    std::uint32_t dataByteSize = 0;  // bytes of valid samples
    void* data = nullptr;            // may be null: a buffer without data
};

// A view over an array of buffers owned by the caller (no allocation to make one).
// A render notification gets two buffers of non-interleaved 32-bit floats.
struct AudioBufferList {
    std::uint32_t numberBuffers = 0;
    AudioBuffer* buffers = nullptr;
};

struct AudioTimeStamp {
    double sampleTime = 0;      // frames since the capture of the device started
    std::uint64_t hostTime = 0; // steady-clock nanoseconds when the block was captured
};

// Render action flags passed to a render notification.
constexpr std::uint32_t kRenderActionPreRender = 4;
constexpr std::uint32_t kRenderActionPostRender = 8;
constexpr std::uint32_t kRenderActionOutputIsSilence = 16;

// Called on the capture (I/O) thread after every block. The flags word is passed by
// pointer, as it is in the macOS form, so a notification can be told pre from post.
using RenderNotifyProc = Status (*)(void* context, std::uint32_t* actionFlags,
                                    const AudioTimeStamp* timeStamp, std::uint32_t busNumber,
                                    std::uint32_t frameCount, AudioBufferList* ioData);

// The connection format of an input engine. Only 32-bit float is produced.
struct StreamFormat {
    double sampleRate = 0;
    std::uint32_t channelCount = 2;
    bool interleaved = false;
};

}  // namespace platform::audio
