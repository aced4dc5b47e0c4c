#pragma once
// A list of observers that a lower library notifies and higher libraries join, so that the
// lower one never names code above it. Each observer joins under a name; joining again under
// the same name replaces it, so a join that runs twice (a second main window in one process)
// never calls twice. Observers are called in the order they first joined.

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mx::core
{

template <class... Args> class ObserverList
{
public:
    using Observer = std::function<void(Args...)>;

    void join(const std::string& name, Observer observer)
    {
        for (auto& entry : m_observers)
            if (entry.first == name)
            {
                entry.second = std::move(observer);
                return;
            }
        m_observers.emplace_back(name, std::move(observer));
    }

    void leave(const std::string& name)
    {
        m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                         [&name](const auto& entry) { return entry.first == name; }),
                          m_observers.end());
    }

    // Calls every observer with args. An observer that joins or leaves meanwhile takes effect
    // from the next notification.
    void notify(Args... args) const
    {
        const auto observers = m_observers;
        for (const auto& entry : observers)
            if (entry.second)
                entry.second(args...);
    }

    bool empty() const { return m_observers.empty(); }
    void clear() { m_observers.clear(); }

private:
    std::vector<std::pair<std::string, Observer>> m_observers;
};

} // namespace mx::core
