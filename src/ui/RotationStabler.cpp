/*
 * On enable, gives the node a local rotation opposite to its parent's yaw: a parent at 90 degrees
 * yields -90, no parent yields none.
 */
#include "ui/RotationStabler.h"

#include "platform/core/Math.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(RotationStabler)
void RotationStabler::Reflect(TypeBuilder<RotationStabler>&) {}

void RotationStabler::OnEnable() {
    const Transform* parent = transform()->Parent();
    const float yaw = parent ? Mathf::Repeat360(parent->EulerAngles().y) : 0.0f;
    transform()->SetLocalRotation(Quat::Inverse(Quat::AngleAxis(yaw, Vec3::Up())));
}
