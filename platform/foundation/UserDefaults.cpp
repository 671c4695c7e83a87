/*
 * Stores typed values in a QSettings INI file, each wrapped as one-element JSON text. Writes go
 * through encode; the typed readers start from objectForKey, which decodes under the lock, and
 * then convert or check the type on their own copy. The settings object is opened on first access
 * unless useFile has already supplied one.
 */
#include "platform/foundation/UserDefaults.h"

#include "BuildSettings.h"
#include "platform/foundation/CheckedNumbers.h"
#include "platform/foundation/VariantNumbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSettings>

#include <cmath>
#include <limits>

namespace platform {
namespace {

// The number 5 is stored as the text [5], and a list of two Booleans as [[true,false]].
QString encode(const QVariant& value) {
    // Wrapping in an array lets single values of any JSON type round-trip.
    const QJsonArray wrapper{QJsonValue::fromVariant(value)};
    return QString::fromUtf8(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
}

QVariant decode(const QVariant& stored) {
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8());
    // Text that is not a one-element array comes back unchanged, so a hand-written plain word
    // still reads as a string.
    if (!doc.isArray() || doc.array().size() != 1) return stored;  // written by someone else
    return doc.array().first().toVariant();
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults;
    return defaults;
}

UserDefaults::UserDefaults() = default;
UserDefaults::~UserDefaults() = default;

// Takes no lock itself: callers must hold mutex_, as two threads could otherwise both create the
// object. The const_cast lets const readers trigger that first opening.
QSettings& UserDefaults::settings() const {
    if (!settings_) {
        auto* self = const_cast<UserDefaults*>(this);
        self->settings_ = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                      QStringLiteral("QAV"),
                                                      QString::fromUtf8(build::bundleId));
    }
    return *settings_;
}

void UserDefaults::useFile(const QString& path) {
    std::lock_guard lock(mutex_);
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    std::lock_guard lock(mutex_);
    const QVariant stored = settings().value(key);
    return stored.isValid() ? decode(stored) : QVariant();
}

bool UserDefaults::hasKey(const QString& key) const {
    std::lock_guard lock(mutex_);
    return settings().contains(key);
}

long long UserDefaults::integerForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    // QVariant's own conversion would round a double; this path drops the fraction, so 2.7 reads
    // as 2, and 1e300 as 0.
    if (v.typeId() == QMetaType::Double)
        return truncatedOrZero(v.toDouble());
    return v.toLongLong();
}

bool UserDefaults::boolForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    // QVariant counts nearly any non-empty text as true, "no" included. Here only "true", "yes"
    // (in any case) or a non-zero integer text such as "1" does.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().toLower();
        return s == QLatin1String("true") || s == QLatin1String("yes") || s.toLongLong() != 0;
    }
    return v.toBool();
}

double UserDefaults::doubleForKey(const QString& key) const { return objectForKey(key).toDouble(); }

float UserDefaults::floatForKey(const QString& key) const {
    const double value = doubleForKey(key);
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // Casting a finite double beyond float's range is undefined, so 1e300 becomes infinity here
    // first. NaN and existing infinities fail the isfinite test and pass through the cast.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return value > 0 ? infinity : -infinity;
    return static_cast<float>(value);
}

std::optional<long long> UserDefaults::storedIntegerForKey(const QString& key) const {
    return integerValue(objectForKey(key));
}

std::optional<double> UserDefaults::storedNumberForKey(const QString& key) const {
    return numberValue(objectForKey(key));
}

// An empty optional never equals 1, so a missing or wrongly typed value reads as off.
bool UserDefaults::switchOnForKey(const QString& key) const { return storedIntegerForKey(key) == 1; }

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    // No conversion is made: a stored number 5 gives an empty string, not "5".
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QVariantList UserDefaults::arrayForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QStringList UserDefaults::allKeys() const {
    std::lock_guard lock(mutex_);
    return settings().allKeys();
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    settings().setValue(key, encode(value));
}

void UserDefaults::removeObjectForKey(const QString& key) {
    std::lock_guard lock(mutex_);
    settings().remove(key);
}

void UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    // QSettings writes out pending changes here and also picks up those other programs made to the
    // file.
    settings().sync();
}

}  // namespace platform
