#pragma once
// The table that maps a face corner's index triple (position, texture coordinate, normal) to the
// layer vertex made for it, so each distinct triple becomes one vertex.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mx::engine
{

// Open addressing over a power-of-two array; the table doubles at half load.
class CornerTable
{
public:
    // The slot of the triple; inserted tells whether it is new (its value then to be set).
    std::uint32_t* find(std::uint32_t v, std::uint32_t t, std::uint32_t n, bool& inserted)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        std::size_t i = hash(v, t, n) & (m_slots.size() - 1);
        while (true)
        {
            Slot& s = m_slots[i];
            if (s.value == kEmpty)
            {
                s = {v, t, n, kEmpty};
                ++m_used;
                inserted = true;
                return &s.value;
            }
            if (s.v == v && s.t == t && s.n == n)
            {
                inserted = false;
                return &s.value;
            }
            i = (i + 1) & (m_slots.size() - 1);
        }
    }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    struct Slot
    {
        std::uint32_t v, t, n, value;
    };
    static std::size_t hash(std::uint32_t v, std::uint32_t t, std::uint32_t n)
    {
        std::uint64_t h = v * 0x9E3779B97F4A7C15ull ^ (t + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full ^
                          (n + 0x165667B19E3779F9ull) * 0x85EBCA77C2B2AE63ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{0, 0, 0, kEmpty});
        m_used = 0;
        bool inserted = false;
        for (const Slot& s : old)
            if (s.value != kEmpty)
                *find(s.v, s.t, s.n, inserted) = s.value;
    }
    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

} // namespace mx::engine
