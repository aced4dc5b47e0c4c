#pragma once
// A vector whose contents can be lent to readers on other threads without a copy. share() hands
// out the current contents as an immutable array; from then on the owner never writes them
// again: its next edit first takes a copy of its own (copy on write), and the readers keep the
// contents they were given for as long as they hold them. The owner and share() belong to one
// thread (the engine's user-interface thread); readers only read what share() gave them.
//
// Reading calls never copy. Editing calls (the non-const ones) copy only after a share().

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace mx::engine
{

template <class T> class SharedArray
{
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    SharedArray() : m_data(std::make_shared<std::vector<T>>()) {}
    SharedArray(std::initializer_list<T> values) : m_data(std::make_shared<std::vector<T>>(values)) {}
    SharedArray(std::vector<T> values) : m_data(std::make_shared<std::vector<T>>(std::move(values))) {}
    // Copies hold contents of their own, as vectors do.
    SharedArray(const SharedArray& other) : m_data(std::make_shared<std::vector<T>>(*other.m_data)) {}
    SharedArray(SharedArray&& other)
        : m_data(std::exchange(other.m_data, std::make_shared<std::vector<T>>())),
          m_lent(std::exchange(other.m_lent, false))
    {
    }
    SharedArray& operator=(const SharedArray& other)
    {
        if (this != &other)
            replace(std::vector<T>(*other.m_data));
        return *this;
    }
    SharedArray& operator=(SharedArray&& other)
    {
        if (this != &other)
        {
            m_data = std::exchange(other.m_data, std::make_shared<std::vector<T>>());
            m_lent = std::exchange(other.m_lent, false);
        }
        return *this;
    }
    SharedArray& operator=(std::vector<T> values)
    {
        replace(std::move(values));
        return *this;
    }
    SharedArray& operator=(std::initializer_list<T> values)
    {
        replace(std::vector<T>(values));
        return *this;
    }

    // The contents as they are now, for readers on any thread; never written again by the owner.
    std::shared_ptr<const std::vector<T>> share() const
    {
        m_lent = true;
        return m_data;
    }
    // True when this owner's contents are the ones share() handed out (no edit since).
    bool holds(const std::shared_ptr<const std::vector<T>>& lent) const { return lent == m_data; }

    // Reading.
    const std::vector<T>& vector() const { return *m_data; }
    operator const std::vector<T>&() const { return *m_data; }
    std::size_t size() const { return m_data->size(); }
    std::size_t capacity() const { return m_data->capacity(); }
    bool empty() const { return m_data->empty(); }
    const T* data() const { return m_data->data(); }
    const T& operator[](std::size_t i) const { return (*m_data)[i]; }
    const T* begin() const { return m_data->data(); }
    const T* end() const { return m_data->data() + m_data->size(); }
    const T& front() const { return m_data->front(); }
    const T& back() const { return m_data->back(); }

    // Editing: the vector itself, made this owner's own first.
    std::vector<T>& edit()
    {
        if (m_lent)
        {
            m_data = std::make_shared<std::vector<T>>(*m_data);
            m_lent = false;
        }
        return *m_data;
    }
    T* data() { return edit().data(); }
    T& operator[](std::size_t i) { return edit()[i]; }
    T* begin() { return edit().data(); }
    T* end()
    {
        std::vector<T>& v = edit();
        return v.data() + v.size();
    }
    T& back() { return edit().back(); }
    void push_back(const T& value) { edit().push_back(value); }
    void reserve(std::size_t n) { edit().reserve(n); }
    void resize(std::size_t n) { edit().resize(n); }
    void resize(std::size_t n, const T& value) { edit().resize(n, value); }
    void clear() { replace({}); }
    void shrink_to_fit()
    {
        if (m_data->capacity() != m_data->size())
            edit().shrink_to_fit();
    }
    void assign(std::size_t n, const T& value) { replace(std::vector<T>(n, value)); }
    template <class It> void assign(It first, It last) { replace(std::vector<T>(first, last)); }
    void assign(std::initializer_list<T> values) { replace(std::vector<T>(values)); }
    T* insert(const T* at, const T& value) { return insert(at, &value, &value + 1); }
    T* insert(const T* at, std::size_t n, const T& value)
    {
        const std::size_t offset = static_cast<std::size_t>(at - std::as_const(*this).begin());
        std::vector<T>& v = edit();
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(offset), n, value);
        return v.data() + offset;
    }
    template <class It> T* insert(const T* at, It first, It last)
    {
        const std::size_t offset = static_cast<std::size_t>(at - std::as_const(*this).begin());
        std::vector<T>& v = edit();
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(offset), first, last);
        return v.data() + offset;
    }
    T* insert(const T* at, std::initializer_list<T> values)
    {
        return insert(at, values.begin(), values.end());
    }
    T* erase(const T* first, const T* last)
    {
        const std::size_t from = static_cast<std::size_t>(first - std::as_const(*this).begin());
        const std::size_t to = static_cast<std::size_t>(last - std::as_const(*this).begin());
        std::vector<T>& v = edit();
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to));
        return v.data() + from;
    }

    friend bool operator==(const SharedArray& a, const SharedArray& b) { return *a.m_data == *b.m_data; }
    friend bool operator==(const SharedArray& a, const std::vector<T>& b) { return *a.m_data == b; }

private:
    // New contents: lent ones are left to their readers, others are reused.
    void replace(std::vector<T> values)
    {
        if (m_lent)
        {
            m_data = std::make_shared<std::vector<T>>(std::move(values));
            m_lent = false;
        }
        else
            *m_data = std::move(values);
    }

    std::shared_ptr<std::vector<T>> m_data;
    // Set by share() (user-interface thread only): the contents belong to readers too.
    mutable bool m_lent = false;
};

} // namespace mx::engine
