#pragma once
// Multicast callback lists.
//
// A Delegate binds (object, member function) and compares equal by both, so the usual
// "subscribe in one place, unsubscribe in another" works by value. The same delegate may
// be added twice; one Remove takes out one entry (the most recently added match).
// Raising walks a snapshot, so handlers may add or remove freely, and a target that has
// been destroyed meanwhile is skipped.
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/ScratchList.h"

template <class... Args>
class Delegate {
public:
    Delegate() = default;

    // Member function of an Object (or of an interface implemented by one).
    template <class T, class Base, class R>
    Delegate(T* target, R (Base::*method)(Args...)) {
        using Method = R (Base::*)(Args...);
        static_assert(sizeof(Method) <= sizeof(Key), "member pointer too large");
        Base* b = target;
        self_ = b;
        invoke_ = [](const Delegate& d, Args... args) {
            Method m;
            std::memcpy(&m, d.key_.data(), sizeof m);
            (static_cast<Base*>(d.self_)->*m)(std::forward<Args>(args)...);
        };
        target_.Reset(target);
        object_ = static_cast<const void*>(target);
        std::memcpy(key_.data(), &method, sizeof(method));
        keyed_ = true;
    }

    // A free function: equal to another delegate of the same function.
    Delegate(void (*fn)(Args...)) {
        using Fn = void (*)(Args...);
        invoke_ = [](const Delegate& d, Args... args) {
            Fn f;
            std::memcpy(&f, d.key_.data(), sizeof f);
            f(std::forward<Args>(args)...);
        };
        object_ = nullptr;
        static_assert(sizeof(fn) <= sizeof(Key));
        std::memcpy(key_.data(), &fn, sizeof(fn));
        keyed_ = true;
        if (!fn) invoke_ = nullptr;
    }

    // A callable owned by `owner` (skipped once the owner is destroyed). Lambdas have
    // no identity: such a delegate equals only copies of itself (same token). A small
    // lambda of plain captures (pointers, Refs, numbers) that does not change itself is kept
    // inside the delegate, so binding one costs no allocation (the game binds one per
    // customer seated and per car served); any other callable is made once here and its
    // copies share it.
    template <class F>
    static Delegate Bind(Object* owner, F&& f) {
        using Fn = std::decay_t<F>;
        Delegate d;
        if constexpr (kInline<Fn>) {
            ::new (static_cast<void*>(d.inline_.data())) Fn(std::forward<F>(f));
            d.invoke_ = [](const Delegate& self, Args... args) {
                (*std::launder(reinterpret_cast<const Fn*>(self.inline_.data())))(std::forward<Args>(args)...);
            };
        } else {
            d.callable_ = std::make_shared<const std::function<void(Args...)>>(std::forward<F>(f));
            d.invoke_ = [](const Delegate& self, Args... args) { (*self.callable_)(std::forward<Args>(args)...); };
        }
        d.target_.Reset(owner);
        d.owned_ = owner != nullptr;
        static uint64_t nextToken = 1;
        uint64_t token = nextToken++;
        std::memcpy(d.key_.data(), &token, sizeof token);
        d.keyed_ = true;
        return d;
    }

    explicit operator bool() const { return invoke_ != nullptr && Alive(); }
    bool Alive() const { return (object_ == nullptr && !owned_) || target_.Get() != nullptr; }
    void operator()(Args... args) const {
        if (invoke_ && Alive()) invoke_(*this, std::forward<Args>(args)...);
    }
    bool operator==(const Delegate& o) const {
        return keyed_ && o.keyed_ && object_ == o.object_ && key_ == o.key_;
    }

private:
    using Key = std::array<unsigned char, 16>;
    using Inline = std::array<unsigned char, 32>;
    // Copied byte for byte with the delegate, called as const: so only plain, unchanging ones.
    template <class Fn>
    static constexpr bool kInline = sizeof(Fn) <= sizeof(Inline) && alignof(Fn) <= alignof(std::max_align_t) &&
                                    std::is_trivially_copyable_v<Fn> && std::is_trivially_destructible_v<Fn> &&
                                    std::is_invocable_v<const Fn&, Args...>;
    // Copying a delegate copies plain values (and at most a shared pointer), so delegates
    // can be passed, stored and snapshotted every frame without touching the heap.
    void (*invoke_)(const Delegate&, Args...) = nullptr;
    void* self_ = nullptr;  ///< the target as the method's class
    std::shared_ptr<const std::function<void(Args...)>> callable_;  ///< Bind, a callable kept apart
    alignas(std::max_align_t) Inline inline_{};                       ///< Bind, a small callable kept here
    Ref<Object> target_;
    const void* object_ = nullptr;
    Key key_{};
    bool keyed_ = false;
    bool owned_ = false;
};

// The first few subscribers of an event live inside it, so subscribing (a worker taking on
// a task, a waiter choosing a customer) takes nothing from the heap unless an event has more
// listeners at once than that; the rest go to a list beside them, in order.
template <class... Args>
class Event {
public:
    using DelegateType = Delegate<Args...>;

    void Add(const DelegateType& d) {
        if (inlineCount_ < kInline) inline_[inlineCount_++] = d;
        else more_.push_back(d);
    }
    // Removes the most recently added entry equal to `d`; does nothing without a match.
    void Remove(const DelegateType& d) {
        for (size_t i = Size(); i-- > 0;)
            if (At(i) == d) {
                RemoveAt(i);
                return;
            }
    }
    template <class T, class Base, class R>
    void Add(T* target, R (Base::*method)(Args...)) {
        Add(DelegateType(target, method));
    }
    template <class T, class Base, class R>
    void Remove(T* target, R (Base::*method)(Args...)) {
        Remove(DelegateType(target, method));
    }
    Event& operator+=(const DelegateType& d) { Add(d); return *this; }
    Event& operator-=(const DelegateType& d) { Remove(d); return *this; }

    void Raise(Args... args) const {
        if (inlineCount_ == 0) return;
        // The snapshot is a borrowed list (a handler may raise events of the same kind), so
        // raising allocates nothing once the lists have grown.
        ScratchList<DelegateType> snapshot;
        snapshot->assign(inline_.begin(), inline_.begin() + long(inlineCount_));
        snapshot->insert(snapshot->end(), more_.begin(), more_.end());
        for (const auto& d : *snapshot) d(args...);
    }
    void operator()(Args... args) const { Raise(args...); }

    // Entries whose target still lives (a destroyed subscriber is not counted).
    size_t Count() const {
        size_t n = 0;
        for (size_t i = 0; i < Size(); ++i) n += At(i).Alive() ? 1 : 0;
        return n;
    }
    bool Empty() const { return Count() == 0; }
    bool Contains(const DelegateType& d) const {
        for (size_t i = 0; i < Size(); ++i)
            if (At(i) == d) return true;
        return false;
    }
    void Clear() {
        for (size_t i = 0; i < inlineCount_; ++i) inline_[i] = {};  // shared callables go now
        inlineCount_ = 0;
        more_.clear();
    }

private:
    static constexpr size_t kInline = 2;
    // Entries in the order added: inline_ first; more_ holds any only once inline_ is full.
    size_t Size() const { return inlineCount_ + more_.size(); }
    const DelegateType& At(size_t i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }
    DelegateType& At(size_t i) { return i < kInline ? inline_[i] : more_[i - kInline]; }
    void RemoveAt(size_t i) {
        const size_t n = Size();
        for (size_t j = i; j + 1 < n; ++j) At(j) = std::move(At(j + 1));
        if (!more_.empty()) {
            more_.pop_back();
        } else {
            inline_[--inlineCount_] = {};
        }
    }

    std::array<DelegateType, kInline> inline_{};
    size_t inlineCount_ = 0;
    std::vector<DelegateType> more_;
};
