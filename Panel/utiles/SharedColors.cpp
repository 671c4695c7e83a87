/*
 * Holds the shared colours as function-local statics, each built on first use, and parses hex
 * colours in two stages: colorFromHex checks the # and the length, then scanHexInteger reads as
 * much of the rest as is a number.
 */
#include "Panel/utiles/SharedColors.h"

const QColor& lightTextColor()
{
    static const QColor color(224, 223, 223);
    return color;
}

const QColor& buttonBorderColor()
{
    static const QColor color(117, 117, 117);
    return color;
}

namespace {

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Scanner rules for a hexadecimal integer; nullopt when no digit is found.
std::optional<quint64> scanHexInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // A 0x prefix counts only when a digit follows it; otherwise the 0 is the number.
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')
        && hexDigitValue(text[i + 2]) >= 0)
        i += 2;
    quint64 value = 0;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0)
            break;
        // Each digit shifts the earlier ones up by four bits; colorFromHex passes six characters,
        // so at most 24 bits are filled.
        value = (value << 4) | quint64(digit);
        anyDigit = true;
    }
    if (!anyDigit)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<QColor> colorFromHex(const QString& text)
{
    if (!text.startsWith(u'#'))
        return std::nullopt;
    const QStringView digits = QStringView(text).mid(1);
    // Spaces and a 0x prefix count towards the six, so "#0x1234" passes and reads as 0x1234: red
    // 0, green 0x12, blue 0x34.
    if (digits.size() != 6)
        return std::nullopt;
    const std::optional<quint64> value = scanHexInteger(digits);
    if (!value)
        return std::nullopt;
    // A short number fills from the blue end: 0x12345 splits into red 0x01, green 0x23 and blue
    // 0x45.
    const int red = int((*value >> 16) & 0xFF);
    const int green = int((*value >> 8) & 0xFF);
    const int blue = int(*value & 0xFF);
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0), 1.0f);
}
