#pragma once
// Small alsa-lib helpers: an owned configuration tree, opening PCMs by name through it,
// and probing what a PCM can do without starting it.
#include <alsa/asoundlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::audio::alsa {

// The configuration PCMs are opened with. Empty: alsa-lib's global configuration
// (what the real program uses); tests load a private tree from text.
class AlsaConfig {
public:
    AlsaConfig() = default;
    // Parses configuration text; null on a parse error.
    static std::shared_ptr<AlsaConfig> fromText(const std::string& text, std::string* error = nullptr);
    ~AlsaConfig();
    AlsaConfig(const AlsaConfig&) = delete;
    AlsaConfig& operator=(const AlsaConfig&) = delete;

    snd_config_t* tree() const { return tree_; }

private:
    snd_config_t* tree_ = nullptr;
};

struct PcmHandleCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmHandleCloser>;

// Opens without blocking on a busy device. Returns the alsa-lib error (< 0) or 0.
int openPcm(const std::string& name, snd_pcm_stream_t stream, const AlsaConfig* config,
            PcmHandle& out);

struct PcmCapabilities {
    std::uint32_t channels = 0;  // the most the PCM takes
    std::uint32_t minRate = 0;
    std::uint32_t maxRate = 0;
    int card = -1;               // the sound card behind the PCM, -1 when none
    bool acceptsRate(double rate) const { return rate >= minRate && rate <= maxRate; }
};

// Absent when the PCM cannot be opened.
std::optional<PcmCapabilities> probePcm(const std::string& name, snd_pcm_stream_t stream,
                                        const AlsaConfig* config);

// Whether the PCM takes exactly this rate (a USB card lists single rates inside its
// range); absent when the PCM cannot be opened, e.g. while another program holds it.
std::optional<bool> pcmAcceptsRate(const std::string& name, snd_pcm_stream_t stream, const AlsaConfig* config,
                                   unsigned int rate);

// The sample formats the capture converts from, most preferred first.
enum class SampleFormat { float32, int32, int24Packed, int16 };
std::uint32_t bytesPerSample(SampleFormat format);
snd_pcm_format_t alsaFormat(SampleFormat format);

// Converts interleaved frames of one format into one float array per channel.
void deinterleaveToFloat(SampleFormat format, const void* interleaved, std::uint32_t channels,
                         std::uint32_t frames, float* const* planar);

}  // namespace platform::audio::alsa
