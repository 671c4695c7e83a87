#pragma once
// Numbers carried by notification objects and view tags, read the way the views
// trust them: only integer types count as integers.
#include <QVariant>

#include <optional>

// The value of an integer-typed variant; absent for any other type (text, floating point).
std::optional<qint64> integerValue(const QVariant& value);

// As integerValue, and also a finite double without a fraction (a number object that
// came back through a settings file).
std::optional<qint64> wholeNumber(const QVariant& value);
