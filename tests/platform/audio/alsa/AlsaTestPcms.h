#pragma once
// PCMs without a sound card: alsa-lib's file plugin reads capture frames from a raw
// file over a null slave; a multi layer in between fixes the channel count the way a
// hardware device does.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace alsa_test {

// The sample that channel c carries in frame f of the test signal: distinct for every
// channel and frame, and exact in a float.
inline float signalSample(std::uint32_t channel, std::uint32_t frame) {
    return static_cast<float>((channel + 1) * 100000 + frame);
}

inline void writeSignalFile(const std::string& path, std::uint32_t channels, std::uint32_t frames) {
    std::vector<float> samples;
    samples.reserve(static_cast<std::size_t>(channels) * frames);
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (std::uint32_t c = 0; c < channels; ++c) samples.push_back(signalSample(c, f));
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
}

// "pcm.<name>": capture of `channels` channels read from infile.
inline std::string filePcmConfig(const std::string& name, std::uint32_t channels, const std::string& infile,
                                 const std::string& outfile) {
    std::string bindings;
    for (std::uint32_t c = 0; c < channels; ++c) {
        const std::string n = std::to_string(c);
        bindings += " bindings." + n + ".slave a bindings." + n + ".channel " + n;
    }
    return "pcm." + name + " { type file file \"" + outfile + "\" infile \"" + infile +
           "\" format \"raw\" slave.pcm { type multi slaves.a.pcm { type null } slaves.a.channels " +
           std::to_string(channels) + bindings + " } }\n";
}

}  // namespace alsa_test
