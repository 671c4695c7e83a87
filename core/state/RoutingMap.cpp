/*
 * Cuts a routing map to its bounds and reads single columns strictly. bounded only shortens and
 * rejects nothing; an entry of the wrong type becomes "no route" in columnFlags.
 */
#include "core/state/RoutingMap.h"

#include <algorithm>

namespace routing_map {

namespace {

QVariant boundedEntry(const QVariant& entry) {
    if (entry.typeId() != QMetaType::QVariantList) return entry;
    const QVariantList flags = entry.toList();
    return flags.size() > kMaxFlags ? QVariant(flags.mid(0, kMaxFlags)) : entry;
}

}  // namespace

QVariantList bounded(const QVariantList& map) {
    QVariantList cut;
    const qsizetype columns = std::min<qsizetype>(map.size(), kMaxColumns);
    for (qsizetype c = 0; c < columns; ++c) cut.append(boundedEntry(map.at(c)));
    return cut;
}

std::optional<std::vector<bool>> columnFlags(const QVariant& entry) {
    if (entry.typeId() != QMetaType::QVariantList) return std::nullopt;
    std::vector<bool> flags;
    for (const QVariant& flag : entry.toList()) {
        // The type must match exactly, since toBool would turn a number 1 into true. An empty list
        // passes and gives an empty vector, not nullopt.
        if (flag.typeId() != QMetaType::Bool) return std::nullopt;
        flags.push_back(flag.toBool());
    }
    return flags;
}

}  // namespace routing_map
