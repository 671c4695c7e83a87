#include "Panel/utiles/VariantNumbers.h"

#include <cmath>

std::optional<qint64> integerValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<qint64> wholeNumber(const QVariant& value)
{
    if (const auto integer = integerValue(value)) return integer;
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float) return std::nullopt;
    const double d = value.toDouble();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return static_cast<qint64>(d);
    return std::nullopt;
}
