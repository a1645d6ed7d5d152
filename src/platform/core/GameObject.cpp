/*
 * Builds, activates and tears down objects, keeping each one's cached active state in step with
 * its ancestors. Changes to the active flag go through RefreshActiveState, which works from parent
 * to child and tells the world about each flip. Immediate destruction reuses that path to switch
 * the subtree off, then delivers the destroy callbacks, unlinks the object and frees it.
 */
#include "platform/core/GameObject.h"
#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/ScratchList.h"
#include "platform/core/World.h"

GameObject::GameObject(std::string name) : name_(std::move(name)) {
    transform_.gameObject_ = this;
}

GameObject* GameObject::CreateDetached(const std::string& name) { return new GameObject(name); }

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
    GameObject* go = new GameObject(name);
    World::Place(go, parent);
    return go;
}

GameObject::~GameObject() {
    // Children go with their parent; each child's destructor takes its own subtree.
    std::vector<Transform*> kids = transform_.children_;
    // Emptied before the deletes, so this object no longer lists children that are being freed.
    transform_.children_.clear();
    for (Transform* k : kids) {
        k->parent_ = nullptr;
        Transform::PosesChanged();
        delete k->gameObject();
    }
    // The world drops its references while the components still exist; clear() then frees them.
    // The transform is a member outside this list, so it is forgotten separately.
    for (auto& c : components_) World::Forget(c.get());
    components_.clear();
    World::Forget(&transform_);
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("object '" + name_ + "': layer " + std::to_string(layer) + " is outside 0..31");
        return;
    }
    layer_ = layer;
}

GameObject* GameObject::ParentObject() const {
    return transform_.parent_ ? transform_.parent_->gameObject() : nullptr;
}

std::string GameObject::Path() const {
    std::string p = name_;
    for (const GameObject* g = ParentObject(); g; g = g->ParentObject()) p = g->name_ + "/" + p;
    return p;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Set before the world is told, because Awake and OnEnable may run inside that call and need
    // their object.
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    World::ComponentAdded(raw);
    return raw;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActiveState();
}

void GameObject::RefreshActiveState() {
    // Reads the parent's cached result, so a parent must be refreshed before its children. Under
    // an inactive parent, a child whose own flag is true still comes out inactive.
    bool parentActive = transform_.parent_ ? transform_.parent_->gameObject()->activeInHierarchy_ : true;
    bool now = inWorld_ && activeSelf_ && parentActive && !pendingDestroyImmediate_;
    if (now != activeInHierarchy_) {
        // Stored before the callbacks, so they see the new state and a nested refresh does not
        // report the same flip again.
        activeInHierarchy_ = now;
        if (now) World::OnActivated(this);
        else World::OnDeactivated(this);
    }
    // Callbacks above may have re-parented or toggled things; walk what is there now.
    ScratchList<Transform*> kids;
    kids->assign(transform_.children_.begin(), transform_.children_.end());
    for (Transform* k : *kids)
        if (k->parent_ == &transform_) k->gameObject()->RefreshActiveState();
}

void GameObject::SetInWorld(bool inWorld) {
    // Only marks the subtree; activeInHierarchy_ follows at the next RefreshActiveState.
    inWorld_ = inWorld;
    for (Transform* k : transform_.children_) k->gameObject()->SetInWorld(inWorld);
}

void GameObject::Destroy(GameObject* go, float delaySeconds) {
    if (go) World::QueueDestroy(go, delaySeconds);
}

void GameObject::Destroy(Component* c) {
    if (c) World::QueueDestroy(c);
}

void GameObject::DestroyImmediate(GameObject* go) {
    if (!go || go->pendingDestroyImmediate_) return;
    // Forces the refresh below to find the object inactive, and makes a repeated call from a
    // callback return at once.
    go->pendingDestroyImmediate_ = true;
    // OnDisable for everything still active, then OnDestroy, then the memory.
    go->RefreshActiveState();
    World::DeliverDestroy(go);
    // Unlinked before the delete, so neither the parent nor the world's roots keep a dangling
    // pointer; a detached object without a parent is in neither list.
    if (go->transform_.parent_) {
        auto& sib = go->transform_.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &go->transform_), sib.end());
        go->transform_.parent_ = nullptr;
        Transform::PosesChanged();
    } else if (go->inWorld_) {
        World::RemoveRoot(go);
    }
    delete go;
}

void GameObject::RemoveComponent(Component* c) {
    for (auto it = components_.begin(); it != components_.end(); ++it)
        if (it->get() == c) {
            // Erasing frees the component and invalidates the iterator, hence the immediate
            // return.
            components_.erase(it);
            return;
        }
}
