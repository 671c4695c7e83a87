#pragma once
// Numbers read from variants only where the variant's type is a number: a text "1" or a
// Boolean is not taken for one.
#include <QVariant>

#include <optional>

namespace platform {

// The value of an integer-typed variant; absent for any other type (text, floating point).
inline std::optional<qint64> integerValue(const QVariant& value) {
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

// The value of an integer- or double-typed variant; absent for any other type.
inline std::optional<double> numberValue(const QVariant& value) {
    if (value.typeId() == QMetaType::Double || platform::integerValue(value)) return value.toDouble();
    return std::nullopt;
}

}  // namespace platform
