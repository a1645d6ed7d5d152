#pragma once
// A part attached to a GameObject. Every component gets the lifecycle callbacks; the
// engine's own components (colliders, agents, renderers) use them to join their services.
#include <cstdint>
#include <string>

#include "platform/core/Object.h"

class GameObject;
class Transform;
class TypeInfo;
template <class T>
class TypeBuilder;
struct Collision;
class Collider;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& Name() const;
    const std::string& Tag() const;
    bool CompareTag(const std::string& tag) const;

    // The user switch; a component acts only while enabled and its object is active in
    // the hierarchy. Transform ignores it.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    virtual const TypeInfo& GetTypeInfo() const;
    static const TypeInfo& StaticType();

    // Lifecycle, in the order the engine calls them for one component:
    // Awake (first activation), OnEnable, Start (before the first Update),
    // FixedUpdate / Update / LateUpdate, OnDisable, OnDestroy.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnApplicationFocus(bool /*focus*/) {}
    virtual void OnApplicationQuit() {}
    // The object's place in the hierarchy or its pose was changed by code; services that
    // mirror it (physics) resync.
    virtual void OnTransformParentChanged() {}

    // Engine bookkeeping.
    /// Kept by the widget layer (ui/), which alone reads it: what this component's class
    /// is to that layer (layout node, graphic, pointer handler), found out the first time
    /// instead of by casts on every node every frame.
    mutable uint8_t widgetRoles_ = 0;
    int activeSlot_ = -1;  ///< place in the world's list of enabled components, -1 when not in it
    bool awoken_ = false;
    bool started_ = false;
    bool enableDelivered_ = false;
    bool destroyed_ = false;

protected:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
};

// Declares the reflection hooks of a component class; put it first in the class body.
// The matching REGISTER_COMPONENT(T) goes in the class's .cpp file.
#define COFFEE_COMPONENT(T, BaseT)                    \
public:                                              \
    using Super = BaseT;                             \
    static const TypeInfo& StaticType();             \
    const TypeInfo& GetTypeInfo() const override;           \
    static void Reflect(TypeBuilder<T>& t);          \
                                                     \
public:
