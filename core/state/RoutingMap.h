#pragma once
// How every reader takes the stored routing map (one list of flags per destination
// column, indexed by source row - 1), so that the matrix, the chips, the routing
// records and the preset files agree on what a damaged map means.
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <vector>

namespace routing_map {

// The wire matrix has 12 buses and each routing record 16 source flags; anything
// beyond can only come from a damaged store or preset.
inline constexpr int kMaxColumns = 12;
inline constexpr int kMaxFlags = 16;

// The map cut to at most kMaxColumns entries, each list cut to kMaxFlags elements.
// Entries that are not lists are kept as they are: they read as no route.
QVariantList bounded(const QVariantList& map);

// One column's flags, or nothing unless the entry is a list of Booleans only: a
// column such as [true, 1, true] holds no route at all, never a part of one.
std::optional<std::vector<bool>> columnFlags(const QVariant& entry);

}  // namespace routing_map
