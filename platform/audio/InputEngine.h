#pragma once
// The capture graph behind one meter: it pulls a device's input and hands two of its
// channels to a render notification after every block, like an audio engine whose
// input node feeds a muted main mixer.
//
// Contract for implementations:
// - Made unbound by AudioDevice::makeInputEngine(); setCurrentDevice(id) binds it to a
//   device of the same AudioSystem (kErrorBadObject when the id names none). Binding
//   to another device than the maker is allowed.
// - setChannelMap(map, n): map[k] is the device channel that lands in client channel k
//   (k = 0, 1); -1 or an entry beyond the map leaves that client channel silent
//   (zeros). Entries past index 1 are ignored; n is the device's input channel count.
// - connect(format): the format the notification sees: 32-bit float, 2 channels,
//   non-interleaved at format.sampleRate. Returns false when the format is unusable.
// - addRenderNotify(proc, context): one notification per engine (a second call
//   replaces the first). It is called on the capture thread with *actionFlags == 8
//   (post-render), busNumber 0, the block's frame count, a time stamp whose
//   sampleTime counts frames since the device's capture started, and a list of two
//   buffers of frameCount floats each (dataByteSize = 4 x frameCount).
// - prepare() allocates everything the capture path needs (nothing is allocated per
//   block; a running engine keeps what it has); start() starts delivery (false plus a message when it cannot, e.g. no
//   device bound or the device is gone); stop() stops delivery and returns only when
//   no notification of this engine runs any more. stop() on a stopped engine is a no-op;
//   the destructor stops.
// - A device is captured by ONE stream however many engines run on it: engines attach
//   to the device's shared capture on start() and detach on stop() (CaptureFanout).
// - setOutputVolume() is the main mixer's volume; engines never play anything, so it
//   is kept only as a value.
#include "platform/audio/AudioTypes.h"

#include <string>

namespace platform::audio {

class InputEngine {
public:
    virtual ~InputEngine() = default;

    virtual Status setCurrentDevice(ObjectId device) = 0;
    virtual Status setChannelMap(const std::int32_t* map, std::uint32_t count) = 0;
    virtual bool connect(const StreamFormat& format) = 0;
    virtual Status addRenderNotify(RenderNotifyProc proc, void* context) = 0;
    virtual void setOutputVolume(float volume) = 0;
    virtual float outputVolume() const = 0;

    virtual bool prepare() = 0;
    virtual bool start(std::string* errorMessage) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

}  // namespace platform::audio
