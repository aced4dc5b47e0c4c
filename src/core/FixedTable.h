#pragma once
// Appends to the fixed-size tables of the shared records (500 panels, 26 groups, ...): the one
// place where such a table grows, so a full table refuses instead of being overrun.

#include <cstddef>

namespace mx::core
{

// Appends item at table[count] and increments count; returns false, with table and count
// unchanged, when the table is full (or count is out of range).
template <class T, std::size_t N> bool appendToTable(T (&table)[N], int& count, const T& item)
{
    if (count < 0 || static_cast<std::size_t>(count) >= N)
        return false;
    table[count] = item;
    ++count;
    return true;
}

} // namespace mx::core
