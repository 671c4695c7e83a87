/*
 * Keeps one float percent per crosspoint in the standard user defaults.
 */
#include "core/audio/CrosspointLevels.h"

#include "platform/foundation/UserDefaults.h"

namespace crosspoint_levels {

QString joinedKey(int row, int column) {
    return QStringLiteral("volume") + QString::number(row) + QString::number(column);
}

QString separatedKey(int row, int column) {
    return QStringLiteral("volume") + QString::number(row) + QLatin1Char('_') + QString::number(column);
}

void store(int row, int column, float percent) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setValue(joinedKey(row, column), QVariant(percent));
    defaults.setValue(separatedKey(row, column), QVariant(percent));
}

int storedPercent(int row, int column) {
    const auto& defaults = platform::UserDefaults::standard();
    const QString separated = separatedKey(row, column);
    // For (1, 11) this tries volume1_11 first; a value found only under volume111 is returned for
    // (11, 1) as well.
    const double percent = defaults.doubleForKey(defaults.hasKey(separated) ? separated : joinedKey(row, column));
    if (!(percent >= 0 && percent <= 100)) return 0;  // NaN too
    // The cast drops the fraction, so 49.9 reads as 49 and 0.9 as 0.
    return static_cast<int>(percent);
}

}  // namespace crosspoint_levels
