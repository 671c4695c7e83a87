/*
 * Sets a device's nominal sample rate and keeps one rate per device UID in a single settings map.
 * Choosing a rate writes the map only once the device has taken it or was already at it; applying
 * reads the map and sets the device if it differs. Values that are not positive, finite numbers
 * are dropped both when writing and when reading.
 */
#include "core/audio/QAVSampleRateMemory.h"

#include "platform/foundation/UserDefaults.h"

#include <QVariantMap>

#include <cmath>

using namespace platform::audio;

Status QAVSampleRateMemory::choose(AudioDevice& device, double rate) {
    // A device already at the rate is not set again; the rate is still remembered.
    if (device.nominalSampleRate() == rate) {
        remember(device, rate);
        return kNoError;
    }
    const Status status = device.setNominalSampleRate(rate);
    if (status == kNoError) remember(device, rate);
    return status;
}

void QAVSampleRateMemory::remember(const AudioDevice& device, double rate) {
    const auto uid = device.uid();
    if (!uid || uid->isEmpty() || !(rate > 0) || !std::isfinite(rate)) return;
    auto& defaults = platform::UserDefaults::standard();
    // The whole map is read, changed and written back, so the entries of other devices survive.
    QVariantMap rates = defaults.objectForKey(kKey).toMap();
    rates.insert(*uid, rate);
    defaults.setValue(kKey, rates);
}

std::optional<double> QAVSampleRateMemory::rememberedRate(const AudioDevice& device) {
    const auto uid = device.uid();
    if (!uid) return std::nullopt;
    const QVariant stored = platform::UserDefaults::standard().objectForKey(kKey).toMap().value(*uid);
    bool isNumber = false;
    const double rate = stored.toDouble(&isNumber);
    if (!isNumber || !(rate > 0) || !std::isfinite(rate)) return std::nullopt;  // damaged: as if none
    return rate;
}

void QAVSampleRateMemory::applyRemembered(AudioDevice& device) {
    const auto rate = rememberedRate(device);
    if (!rate || device.nominalSampleRate() == rate) return;
    device.setNominalSampleRate(*rate);
}
