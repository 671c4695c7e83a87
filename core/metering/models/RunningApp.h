#pragma once
// A running application. Identified by id; equal when processIdentifier and
// bundleIdentifier are, whatever the id, name and icon.
#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

namespace AppModels {

struct RunningApp {
    const QUuid id = QUuid::createUuid();
    const std::int32_t processIdentifier = 0;
    const QString bundleIdentifier;
    const QString name;
    const std::optional<QByteArray> icon;  // encoded image

    friend bool operator==(const RunningApp& a, const RunningApp& b) {
        return a.processIdentifier == b.processIdentifier && a.bundleIdentifier == b.bundleIdentifier;
    }
};

inline std::size_t qHash(const RunningApp& app, std::size_t seed = 0) {
    return qHashMulti(seed, app.processIdentifier, app.bundleIdentifier);
}

}  // namespace AppModels

template <>
struct std::hash<AppModels::RunningApp> {
    std::size_t operator()(const AppModels::RunningApp& app) const { return AppModels::qHash(app); }
};
