/*
 * Keeps each node's pose as local values and derives world values on demand by recursing up the
 * parent chain. World setters convert their input into the parent's space and end in the local
 * setters, so pose changes pass through Touch, which stales every cached matrix through one shared
 * epoch. The hierarchy methods keep parent_ and the parent's children_ in step, and hand the order
 * of top-level objects to World.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace {
// Bumped whenever any node's pose or parent changes; a cached world matrix from an older
// epoch is worked out again.
uint64_t g_poseEpoch = 1;
}  // namespace

// version_ counts changes to this node alone, so a child's version stays put when its parent
// moves, while the shared epoch makes the child's cached matrix stale too.
void Transform::Touch() {
    ++version_;
    ++g_poseEpoch;
}

void Transform::PosesChanged() { ++g_poseEpoch; }

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(Quat q) {
    // Rotate feeds its product back through here, so normalising stops rounding errors from
    // building up over repeated turns.
    localRotation_ = q.Normalized();
    Touch();
}
void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Touch();
}

Mat4 Transform::LocalToWorldMatrix() const {
    // The epoch starts at 1 and a new node's cache at 0, so the first call always computes.
    if (worldCacheEpoch_ == g_poseEpoch) return worldCache_;
    Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
    // The recursion fills the ancestors' caches as well, so siblings asked later in the same epoch
    // reuse the parent's matrix.
    worldCache_ = parent_ ? parent_->LocalToWorldMatrix() * local : local;
    worldCacheEpoch_ = g_poseEpoch;
    return worldCache_;
}

Vec3 Transform::Position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::Rotation() const {
    return parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
}

Vec3 Transform::LossyScale() const {
    return parent_ ? Vec3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

Vec3 Transform::TransformPoint(Vec3 p) const {
    // Scale, then rotate, then move: with scale 2, no rotation and position (5,0,0), the point
    // (1,0,0) becomes (7,0,0) in the parent's space.
    Vec3 w = localRotation_ * Vec3::Scale(localScale_, p) + localPosition_;
    return parent_ ? parent_->TransformPoint(w) : w;
}

Vec3 Transform::TransformVector(Vec3 v) const {
    Vec3 w = localRotation_ * Vec3::Scale(localScale_, v);
    return parent_ ? parent_->TransformVector(w) : w;
}

static Vec3 SafeInverseScale(Vec3 s) {
    // A nearly zero scale has no usable inverse, so it gives 0 instead of a huge or infinite
    // factor: 2 gives 0.5, 0 gives 0.
    auto inv = [](float f) { return std::abs(f) > 1e-8f ? 1.0f / f : 0.0f; };
    return {inv(s.x), inv(s.y), inv(s.z)};
}

Vec3 Transform::InverseTransformPoint(Vec3 p) const {
    // Ancestors are undone first, from the root down, then this node's steps in reverse: with
    // position 5 and scale 2, x = 7 gives (7 - 5) / 2 = 1.
    Vec3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
    return Vec3::Scale(SafeInverseScale(localScale_),
                       Quat::Inverse(localRotation_) * (local - localPosition_));
}

void Transform::SetPosition(Vec3 p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quat q) {
    // World rotation is parent * local, so the local part is the parent's inverse times the wanted
    // rotation.
    SetLocalRotation(parent_ ? Quat::Inverse(parent_->Rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::LookAt(Vec3 worldPoint, Vec3 up) {
    Vec3 d = worldPoint - Position();
    // A target within about 1e-6 units gives no usable direction, so the rotation is left alone.
    if (d.SqrMagnitude() > 1e-12f) SetRotation(Quat::LookRotation(d, up));
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    // The walk starts at this node, so a node counts as its own child; SetParent relies on that to
    // refuse parenting an object to itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    GameObject* go = gameObject();
    if (parent && parent->IsChildOf(this)) {
        Log::Error("transform: cannot parent '" + go->Name() + "' under its own descendant '" +
                   parent->gameObject()->Name() + "'");
        return;
    }
    if (parent && parent->gameObject()->InWorld() != go->InWorld()) {
        Log::Error("transform: cannot parent '" + go->Name() + "' across the world boundary ('" +
                   parent->gameObject()->Name() + "' is " +
                   (parent->gameObject()->InWorld() ? "in the world" : "detached") + ")");
        return;
    }
    // The world pose must be read before parent_ changes, since these getters walk the current
    // chain.
    Vec3 wp = Position();
    Quat wr = Rotation();
    Vec3 ws = LossyScale();

    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else if (go->InWorld()) {
        World::RemoveRoot(go);
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    else if (go->InWorld()) World::AddRoot(go);

    if (worldPositionStays) {
        localPosition_ = parent_ ? parent_->InverseTransformPoint(wp) : wp;
        localRotation_ = (parent_ ? Quat::Inverse(parent_->Rotation()) * wr : wr).Normalized();
        // Divides the old world scale by the new parent's: 6 under a parent of 2 becomes 3. An
        // axis the parent flattens to 0 becomes 0.
        Vec3 ps = parent_ ? parent_->LossyScale() : Vec3::One();
        localScale_ = Vec3::Scale(ws, SafeInverseScale(ps));
    }
    // The fields above were written directly, so a single Touch covers the whole move. With
    // worldPositionStays false it is still needed, as the new parent changes the world pose.
    Touch();
    go->RefreshActiveState();
    for (const auto& c : go->Components()) c->OnTransformParentChanged();
}

Transform* Transform::GetChild(int i) const {
    return i >= 0 && i < int(children_.size()) ? children_[size_t(i)] : nullptr;
}

int Transform::SiblingIndex() const {
    if (!parent_) {
        const auto& roots = World::Roots();
        auto it = std::find(roots.begin(), roots.end(), gameObject());
        // A detached top-level object is not in the root list and reports 0.
        return it == roots.end() ? 0 : int(it - roots.begin());
    }
    auto& sib = parent_->children_;
    return int(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int i) {
    if (!parent_) {
        if (gameObject()->InWorld()) World::SetRootIndex(gameObject(), i);
        return;
    }
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // The range is clamped after removal, so the index refers to the list without this node:
    // moving A to 1 in [A, B, C] gives [B, A, C], and an oversized index means last.
    i = std::clamp(i, 0, int(sib.size()));
    sib.insert(sib.begin() + i, this);
}

Transform* Transform::Find(const std::string& path) const {
    const Transform* t = this;
    size_t start = 0;
    // For "Arm/Hand" the first pass takes "Arm" and sets start to 4, the second takes "Hand". Each
    // step follows the first child of that name and does not come back to try a later namesake.
    while (t && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->gameObject()->Name() == part) {
                next = c;
                break;
            }
        t = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(t == this ? nullptr : t);
}

Transform* Transform::FindDeep(const std::string& name) const {
    for (Transform* c : children_) {
        // A child is tested before its subtree, and that subtree before the next sibling, so a
        // deep match under the first child wins over a direct second child.
        if (c->gameObject()->Name() == name) return c;
        if (Transform* t = c->FindDeep(name)) return t;
    }
    return nullptr;
}
