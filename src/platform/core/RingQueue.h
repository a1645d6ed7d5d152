#pragma once
// A first-in, first-out queue on one block of memory that is reused as the queue runs: what
// is taken off the front frees room the back grows into, so a queue that stays under the
// most it has held never allocates. (A std::deque takes a fresh chunk whenever its back
// crosses a chunk boundary and drops one at the front, however short it stays.) It grows by
// doubling when full. The names follow the standard containers.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

template <class T>
class RingQueue {
    template <bool Const>
    class Iter {
    public:
        using Owner = std::conditional_t<Const, const RingQueue, RingQueue>;
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;

        Iter() = default;
        Iter(Owner* q, size_t i) : q_(q), i_(i) {}
        reference operator*() const { return (*q_)[i_]; }
        pointer operator->() const { return &(*q_)[i_]; }
        Iter& operator++() {
            ++i_;
            return *this;
        }
        Iter operator++(int) {
            Iter was = *this;
            ++i_;
            return was;
        }
        bool operator==(const Iter& o) const { return i_ == o.i_ && q_ == o.q_; }
        size_t Index() const { return i_; }

    private:
        Owner* q_ = nullptr;
        size_t i_ = 0;
    };

public:
    using value_type = T;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    size_t capacity() const { return items_.size(); }

    /// Oldest first; i < size().
    T& operator[](size_t i) { return items_[Wrap(head_ + i)]; }
    const T& operator[](size_t i) const { return items_[Wrap(head_ + i)]; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[count_ - 1]; }
    const T& back() const { return (*this)[count_ - 1]; }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, count_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

    /// Room for `n` entries without growing.
    void reserve(size_t n) {
        if (n > items_.size()) Regrow(n);
    }

    void push_back(T value) {
        if (count_ == items_.size()) Grow();
        items_[Wrap(head_ + count_)] = std::move(value);
        ++count_;
    }
    void pop_front() {
        items_[head_] = T{};  // what it held goes now, not when the slot is next written
        head_ = Wrap(head_ + 1);
        --count_;
    }
    void clear() {
        for (size_t i = 0; i < count_; ++i) (*this)[i] = T{};
        head_ = count_ = 0;
    }
    /// Removes the entry at `at`, keeping the order of the rest; returns the one after it.
    iterator erase(iterator at) {
        const size_t from = at.Index();
        for (size_t i = from; i + 1 < count_; ++i) (*this)[i] = std::move((*this)[i + 1]);
        (*this)[count_ - 1] = T{};
        --count_;
        return {this, from};
    }
    /// Removes every entry `remove` answers true for, keeping the order of the rest;
    /// returns how many went.
    template <class Pred>
    size_t EraseIf(Pred remove) {
        size_t kept = 0;
        for (size_t i = 0; i < count_; ++i) {
            if (remove(std::as_const((*this)[i]))) continue;
            if (kept != i) (*this)[kept] = std::move((*this)[i]);
            ++kept;
        }
        for (size_t i = kept; i < count_; ++i) (*this)[i] = T{};
        const size_t removed = count_ - kept;
        count_ = kept;
        return removed;
    }

private:
    // Indices below twice the capacity, which head_ + i always is.
    size_t Wrap(size_t i) const { return i < items_.size() ? i : i - items_.size(); }
    void Grow() { Regrow(std::max<size_t>(8, items_.size() * 2)); }
    void Regrow(size_t room) {
        std::vector<T> bigger(room);
        for (size_t i = 0; i < count_; ++i) bigger[i] = std::move((*this)[i]);
        items_.swap(bigger);
        head_ = 0;
    }

    std::vector<T> items_;
    size_t head_ = 0, count_ = 0;
};
