#pragma once
// A crosspoint's level in the settings store: a float percent per crosspoint, rows
// and columns 1-based. The original key joins row and column without a separator, so
// (1, 11) and (11, 1) share "volume111", as do (1, 12) and (11, 2). Every level is
// therefore also written under a key with a separator ("volume1_11"), which readers
// take first; the joined key is still written for stored settings and older builds.
#include <QString>

namespace crosspoint_levels {

QString joinedKey(int row, int column);
QString separatedKey(int row, int column);

void store(int row, int column, float percent);

// The whole percent last stored for the crosspoint, 0..100. Nothing stored, or a
// damaged value, reads as 0, which the wire takes as off.
int storedPercent(int row, int column);

}  // namespace crosspoint_levels
