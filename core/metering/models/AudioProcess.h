#pragma once
// A running process as the capture model lists it. Identity is (id, objectID): the
// other fields describe it and take no part in equality or hashing.
#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct AudioProcess {
    const std::int32_t id = 0;
    const std::uint32_t objectID = 0;
    const std::optional<QString> bundleID;
    const QString name;
    const std::optional<QString> path;
    const bool isApp = false;
    const bool audioActive = false;

    friend bool operator==(const AudioProcess& a, const AudioProcess& b) {
        return a.id == b.id && a.objectID == b.objectID;
    }
};

inline std::size_t qHash(const AudioProcess& p, std::size_t seed = 0) {
    return qHashMulti(seed, p.id, p.objectID);
}

template <>
struct std::hash<AudioProcess> {
    std::size_t operator()(const AudioProcess& p) const { return qHash(p); }
};
