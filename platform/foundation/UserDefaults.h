#pragma once
// The user-defaults store over QSettings. Values keep their types across a restart
// (each is kept as JSON text), so nested lists of Booleans read back as Booleans.
// Absent keys read as 0, false, an empty text or an empty list.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>

class QSettings;

namespace platform {

class UserDefaults {
public:
    static UserDefaults& standard();

    // Points the store at an INI file of the caller's (tests, the demo program).
    void useFile(const QString& path);

    QVariant objectForKey(const QString& key) const;  // invalid when absent
    bool hasKey(const QString& key) const;
    // A floating-point value is truncated; one outside what a long long holds reads as 0.
    long long integerForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    // A value beyond what a float holds reads as an infinity of its sign.
    float floatForKey(const QString& key) const;
    // The stored value only when it is of the asked type: an integer; a number (integer
    // or floating point). Nothing for a missing key, and nothing for a text, a Boolean,
    // a list or a fraction where an integer is asked for, so that a damaged setting is
    // told apart from a stored 0.
    std::optional<long long> storedIntegerForKey(const QString& key) const;
    std::optional<double> storedNumberForKey(const QString& key) const;
    // A stored switch is on only as the integer 1: a text "1" or a Boolean is damage.
    bool switchOnForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    QStringList allKeys() const;

    void setValue(const QString& key, const QVariant& value);
    void removeObjectForKey(const QString& key);
    void synchronize();

    UserDefaults();
    ~UserDefaults();

private:
    QSettings& settings() const;
    mutable std::recursive_mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace platform
