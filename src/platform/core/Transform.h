#pragma once
// Position, rotation and scale of a GameObject, relative to its parent.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class Transform : public Component {
public:
    const TypeInfo& GetTypeInfo() const override;
    static const TypeInfo& StaticType();

    Vec3 LocalPosition() const { return localPosition_; }
    Quat LocalRotation() const { return localRotation_; }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    Vec3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(Quat::Euler(deg)); }

    Vec3 Position() const;
    Quat Rotation() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetPositionAndRotation(Vec3 p, Quat q);
    Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }
    // World scale, ignoring any shear a rotated non-uniform parent would add.
    Vec3 LossyScale() const;

    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }
    void SetForward(Vec3 dir) { SetRotation(Quat::LookRotation(dir)); }

    Mat4 LocalToWorldMatrix() const;
    Mat4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const;
    Vec3 TransformDirection(Vec3 d) const { return Rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return Quat::Inverse(Rotation()) * d; }
    Vec3 TransformVector(Vec3 v) const;

    void Translate(Vec3 worldDelta) { SetPosition(Position() + worldDelta); }
    void Rotate(Vec3 eulerDeg) { SetLocalRotation(localRotation_ * Quat::Euler(eulerDeg)); }
    void LookAt(Vec3 worldPoint, Vec3 up = Vec3::Up());

    Transform* Parent() const { return parent_; }
    Transform* Root();
    // Re-parents, keeping the world pose (default) or the local values. nullptr moves the
    // object to the top of the world. A parent inside this object's own subtree is refused.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& Children() const { return children_; }
    int ChildCount() const { return int(children_.size()); }
    /// Makes room for `n` children, so parenting that many here takes nothing from the heap.
    void ReserveChildren(size_t n) { children_.reserve(n); }
    Transform* GetChild(int i) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int i);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    bool IsChildOf(const Transform* ancestor) const;
    // A descendant by name path ("Arm/Hand"); direct children only for a single name.
    Transform* Find(const std::string& path) const;
    // Depth-first search of the subtree (self excluded) for the first node with that name.
    Transform* FindDeep(const std::string& name) const;

    // Bumped every time this node's local pose or parent changes (services use it to see
    // code-driven moves).
    uint32_t Version() const { return version_; }

private:
    friend class GameObject;
    friend class World;
    void Touch();
    // Only the cached world matrices go stale (a parent link set from outside).
    static void PosesChanged();

    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint32_t version_ = 0;
    // The world matrix as last worked out, good while no node anywhere has moved since:
    // the render gather and the physics sync ask for every mesh's matrix, and each of those
    // would walk its whole chain of parents again.
    mutable Mat4 worldCache_;
    mutable uint64_t worldCacheEpoch_ = 0;
};
