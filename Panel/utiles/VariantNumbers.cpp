/*
 * Tries the integer reading first and falls back to whole doubles.
 */
#include "Panel/utiles/VariantNumbers.h"

#include "platform/foundation/VariantNumbers.h"

#include <cmath>

std::optional<qint64> integerValue(const QVariant& value) { return platform::integerValue(value); }

std::optional<qint64> wholeNumber(const QVariant& value)
{
    if (const auto integer = integerValue(value)) return integer;
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float) return std::nullopt;
    const double d = value.toDouble();
    // Below 9.0e15 a double holds every integer exactly, so the cast loses nothing: 3.0 gives 3,
    // while 3.5 and infinity give nothing.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return static_cast<qint64>(d);
    return std::nullopt;
}
