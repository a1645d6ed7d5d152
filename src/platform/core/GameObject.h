#pragma once
// A placed object: name, tag, layer, active flag, a Transform and its components.
//
// Objects live either in the world (the loaded scene plus objects kept across scene
// loads) or detached (templates, objects being built by the loader); only objects in
// the world receive lifecycle callbacks.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

class GameObject : public Object {
public:
    // A new active object at the top of the world (or under `parent`).
    static GameObject* Create(const std::string& name, Transform* parent = nullptr);
    // A new object outside the world: no callbacks until it is placed with World::Place.
    static GameObject* CreateDetached(const std::string& name);

    ~GameObject() override;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& n) { name_ = n; }
    const std::string& Tag() const { return tag_; }
    void SetTag(const std::string& t) { tag_ = t; }
    bool CompareTag(const std::string& t) const { return tag_ == t; }
    int Layer() const { return layer_; }
    void SetLayer(int layer);
    // The stable identifier of a placed object (36-character lower-case GUID text), or
    // empty when the level gave it none.
    const std::string& Guid() const { return guid_; }
    void SetGuid(const std::string& g) { guid_ = g; }

    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool InWorld() const { return inWorld_; }

    // Adds a component. In the world and active, its Awake and OnEnable run at once.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    Component* AttachComponent(std::unique_ptr<Component> c);

    // Finds a component by class or by interface.
    template <class T>
    T* GetComponent() const {
        if constexpr (std::is_same_v<T, Transform>) return const_cast<Transform*>(&transform_);
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    // Into a vector the caller keeps (cleared first): no allocation once it has grown.
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        out.clear();
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // Self first, then ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->ParentObject())
            if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    // Self first, then descendants depth-first in sibling order. Inactive descendants are
    // skipped unless asked for.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && inWorld_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : transform_.Children())
            if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // Into a vector the caller keeps: cleared first unless `append`.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false, bool append = false) const {
        if (!append) out.clear();
        CollectInChildren(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    GameObject* ParentObject() const;
    // Hierarchy path from the top of the world ("Shop/Counter/Till").
    std::string Path() const;

    // Deferred destruction at the end of the frame (children included).
    static void Destroy(GameObject* go, float delaySeconds = 0);
    static void Destroy(Component* c);
    // Immediate destruction: OnDisable, OnDestroy, then gone.
    static void DestroyImmediate(GameObject* go);

    bool dontDestroyOnLoad_ = false;  // set on the top object by SceneManager::DontDestroyOnLoad

private:
    friend class World;
    friend class Transform;
    explicit GameObject(std::string name);
    // Recomputes active-in-hierarchy for this subtree and delivers the callbacks.
    void RefreshActiveState();
    void SetInWorld(bool inWorld);
    void RemoveComponent(Component* c);

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_ && inWorld_) return;
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : transform_.Children())
            child->gameObject()->CollectInChildren(out, includeInactive);
    }

    std::string name_;
    std::string tag_ = "Untagged";
    std::string guid_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool inWorld_ = false;
    bool pendingDestroy_ = false;
    bool pendingDestroyImmediate_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
