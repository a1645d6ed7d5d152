/*
 * Gives components access to their owning object that tolerates having none, and builds the type
 * records of Component and Transform. Each record is created and registered on the first
 * StaticType call; Transform's asks for Component's on the way, so the base is registered first.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::Name() const {
    // Returned by reference, so the fallback must outlive the call; a temporary would dangle.
    static const std::string none;
    return gameObject_ ? gameObject_->Name() : none;
}

const std::string& Component::Tag() const {
    static const std::string none;
    return gameObject_ ? gameObject_->Tag() : none;
}

bool Component::CompareTag(const std::string& tag) const {
    return gameObject_ && gameObject_->CompareTag(tag);
}

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // Setting the current value again returned above, so the world hears only of real changes,
    // with the flag already updated.
    if (gameObject_) World::ComponentEnabledChanged(this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->ActiveInHierarchy();
}

const TypeInfo& Component::StaticType() {
    static TypeInfo* info = [] {
        auto* t = new TypeInfo();
        t->name = "Component";
        t->isComponent = true;
        t->fromObject = [](Object* o) -> void* { return static_cast<void*>(static_cast<Component*>(o)); };
        TypeRegistry::Add(t);
        return t;
    }();
    return *info;
}

const TypeInfo& Component::GetTypeInfo() const { return StaticType(); }

const TypeInfo& Transform::StaticType() {
    static TypeInfo* info = [] {
        auto* t = new TypeInfo();
        t->name = "Transform";
        t->base = &Component::StaticType();
        t->isComponent = true;
        t->fromObject = [](Object* o) -> void* { return static_cast<void*>(static_cast<Transform*>(o)); };
        TypeRegistry::Add(t);
        return t;
    }();
    return *info;
}

const TypeInfo& Transform::GetTypeInfo() const { return StaticType(); }
