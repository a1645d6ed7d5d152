#pragma once
// Base of everything that lives in a scene or a level file (objects, components, assets),
// and the weak handle `Ref<T>` that links them.
//
// Every Object owns a slot in one table; destroying the object bumps the slot's
// generation, so every Ref to it reads empty from then on (Box2D-style handles).
#include <cstdint>
#include <string>
#include <type_traits>

struct Handle {
    uint32_t index = 0;  ///< slot in the object table; 0 is never used
    uint32_t gen = 0;    ///< generation the slot had when the handle was taken
    bool operator==(const Handle&) const = default;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Handle GetHandle() const { return handle_; }
    // Unique per object for the whole run (slot index + generation).
    uint64_t InstanceId() const { return (uint64_t(handle_.gen) << 32) | handle_.index; }

    static Object* Resolve(Handle h);
    static bool IsAlive(Handle h) { return Resolve(h) != nullptr; }
    static size_t LiveCount();

private:
    Handle handle_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) {
        Reset(o.Get());
    }

    T* Get() const { return ptr_ && Object::IsAlive(handle_) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset(T* p = nullptr) {
        ptr_ = p;
        handle_ = {};
        if (!p) return;
        const Object* o;
        if constexpr (std::is_base_of_v<Object, T>)
            o = p;
        else
            o = dynamic_cast<const Object*>(p);  // interfaces implemented by an Object
        if (o) handle_ = o->GetHandle();
        else ptr_ = nullptr;
    }
    // The handle this Ref points at, even once its object is gone.
    Handle GetHandle() const { return handle_; }

private:
    T* ptr_ = nullptr;
    Handle handle_;
};
