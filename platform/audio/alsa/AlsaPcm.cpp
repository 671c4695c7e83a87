/*
 * Loads private alsa-lib configurations, opens and probes PCMs, and turns raw interleaved samples
 * into floats. Both probing functions go through openPcm() and hold the device only for the length
 * of the call, because their local handle closes it on return. bytesPerSample(), alsaFormat() and
 * the sample readers describe the same layouts and have to change together.
 */
#include "platform/audio/alsa/AlsaPcm.h"

#include <cstring>

namespace platform::audio::alsa {

std::shared_ptr<AlsaConfig> AlsaConfig::fromText(const std::string& text, std::string* error) {
    auto config = std::shared_ptr<AlsaConfig>(new AlsaConfig);
    if (snd_config_top(&config->tree_) < 0) return nullptr;
    snd_input_t* input = nullptr;
    int result = snd_input_buffer_open(&input, text.data(), static_cast<ssize_t>(text.size()));
    if (result >= 0) {
        result = snd_config_load(config->tree_, input);
        snd_input_close(input);
    }
    if (result < 0) {
        if (error) *error = snd_strerror(result);
        // Dropping the pointer runs the destructor, which deletes the tree along with whatever was
        // parsed before the error.
        return nullptr;
    }
    return config;
}

AlsaConfig::~AlsaConfig() {
    if (tree_) snd_config_delete(tree_);
}

int openPcm(const std::string& name, snd_pcm_stream_t stream, const AlsaConfig* config,
            PcmHandle& out) {
    snd_pcm_t* pcm = nullptr;
    // A null config and one without a tree both select the global configuration. Non-blocking mode
    // makes a busy device fail at once, and it stays set on the handle: a later read returns
    // -EAGAIN when no frames are ready.
    const int result = config && config->tree()
                           ? snd_pcm_open_lconf(&pcm, name.c_str(), stream, SND_PCM_NONBLOCK, config->tree())
                           : snd_pcm_open(&pcm, name.c_str(), stream, SND_PCM_NONBLOCK);
    if (result < 0) return result;
    // out changes only on success, and a PCM it already held is closed after the new one was
    // opened. To open the same exclusive device again, the caller has to reset out first.
    out.reset(pcm);
    return 0;
}

std::optional<PcmCapabilities> probePcm(const std::string& name, snd_pcm_stream_t stream,
                                        const AlsaConfig* config) {
    PcmHandle pcm;
    if (openPcm(name, stream, config, pcm) < 0) return std::nullopt;
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    // Fills params with everything the PCM could do. Nothing is installed, so the getters below
    // report limits and not a chosen setup.
    if (snd_pcm_hw_params_any(pcm.get(), params) < 0) return std::nullopt;
    PcmCapabilities caps;
    unsigned int channels = 0;
    unsigned int minRate = 0;
    unsigned int maxRate = 0;
    int dir = 0;
    if (snd_pcm_hw_params_get_channels_max(params, &channels) < 0) return std::nullopt;
    // These are only the ends of the range: a card that lists 44100 and 48000 also passes
    // acceptsRate(46000). pcmAcceptsRate() settles single rates.
    snd_pcm_hw_params_get_rate_min(params, &minRate, &dir);
    snd_pcm_hw_params_get_rate_max(params, &maxRate, &dir);
    caps.channels = channels;
    caps.minRate = minRate;
    caps.maxRate = maxRate;
    snd_pcm_info_t* info = nullptr;
    snd_pcm_info_alloca(&info);
    if (snd_pcm_info(pcm.get(), info) >= 0) caps.card = snd_pcm_info_get_card(info);
    return caps;
}

std::optional<bool> pcmAcceptsRate(const std::string& name, snd_pcm_stream_t stream, const AlsaConfig* config,
                                   unsigned int rate) {
    PcmHandle pcm;
    if (openPcm(name, stream, config, pcm) < 0) return std::nullopt;
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    if (snd_pcm_hw_params_any(pcm.get(), params) < 0) return std::nullopt;
    // Direction 0 asks for exactly this rate. A refusal is false, while a PCM that could not be
    // asked gave an absent value above.
    return snd_pcm_hw_params_test_rate(pcm.get(), params, rate, 0) == 0;
}

std::uint32_t bytesPerSample(SampleFormat format) {
    switch (format) {
    case SampleFormat::float32:
    case SampleFormat::int32: return 4;
    case SampleFormat::int24Packed: return 3;
    case SampleFormat::int16: return 2;
    }
    return 4;
}

snd_pcm_format_t alsaFormat(SampleFormat format) {
    switch (format) {
    case SampleFormat::float32: return SND_PCM_FORMAT_FLOAT_LE;
    case SampleFormat::int32: return SND_PCM_FORMAT_S32_LE;
    case SampleFormat::int24Packed: return SND_PCM_FORMAT_S24_3LE;
    case SampleFormat::int16: return SND_PCM_FORMAT_S16_LE;
    }
    return SND_PCM_FORMAT_FLOAT_LE;
}

namespace {

// Samples are little-endian on the wire; read byte by byte so alignment never matters.
inline std::int32_t readLe32(const unsigned char* p) {
    // Each byte is widened to unsigned before the shift, since a top byte of 0x80 or more would
    // overflow a signed int. Bytes 00 00 00 80 become -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

// The format is a template parameter, so its branch is chosen at compile time and not for each
// sample.
template <SampleFormat format>
inline float sampleToFloat(const unsigned char* p) {
    if constexpr (format == SampleFormat::float32) {
        const std::uint32_t bits = static_cast<std::uint32_t>(readLe32(p));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    } else if constexpr (format == SampleFormat::int32) {
        // A float holds 24 significant bits, so large values are rounded: 2147483647 comes out as
        // exactly 1.0.
        return static_cast<float>(readLe32(p)) * (1.0f / 2147483648.0f);
    } else if constexpr (format == SampleFormat::int24Packed) {
        std::int32_t value = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) |
                                                       (static_cast<std::uint32_t>(p[1]) << 8) |
                                                       (static_cast<std::uint32_t>(p[2]) << 16));
        // Extends the sign from bit 23: bytes FF FF FF read as 16777215, and taking off 16777216
        // leaves -1.
        if (value & 0x800000) value -= 0x1000000;
        return static_cast<float>(value) * (1.0f / 8388608.0f);
    } else {
        // Going through 16 unsigned bits turns bytes 00 80 into -32768, which scales to -1.0; the
        // largest value, 32767, stays just below 1.0.
        const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
        return static_cast<float>(value) * (1.0f / 32768.0f);
    }
}

template <SampleFormat format>
void deinterleave(const unsigned char* in, std::uint32_t channels, std::uint32_t frames, float* const* planar) {
    // Has to equal bytesPerSample() for the format, or every sample after the first is read from
    // the wrong place.
    constexpr std::uint32_t step = format == SampleFormat::int24Packed ? 3 : format == SampleFormat::int16 ? 2 : 4;
    // The input is walked once from front to back and must hold frames x channels x step bytes:
    // 512 stereo frames of packed 24-bit samples take 3072. planar needs one array per channel
    // with room for all frames.
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            planar[c][f] = sampleToFloat<format>(in);
            in += step;
        }
    }
}

}  // namespace

void deinterleaveToFloat(SampleFormat format, const void* interleaved, std::uint32_t channels,
                         std::uint32_t frames, float* const* planar) {
    const auto* in = static_cast<const unsigned char*>(interleaved);
    switch (format) {
    case SampleFormat::float32: deinterleave<SampleFormat::float32>(in, channels, frames, planar); break;
    case SampleFormat::int32: deinterleave<SampleFormat::int32>(in, channels, frames, planar); break;
    case SampleFormat::int24Packed: deinterleave<SampleFormat::int24Packed>(in, channels, frames, planar); break;
    case SampleFormat::int16: deinterleave<SampleFormat::int16>(in, channels, frames, planar); break;
    }
}

}  // namespace platform::audio::alsa
