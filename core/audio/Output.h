#pragma once
// The routing record of one destination column: which source rows are routed to it.
#include <vector>

class Output {
public:
    static constexpr int kSourceRows = 16;

    std::vector<bool> enableArray = std::vector<bool>(kSourceRows, false);  // entry r - 1: row r routed
    bool isStart = false;  // a route of the column was switched on (or restored) since it was made
};
