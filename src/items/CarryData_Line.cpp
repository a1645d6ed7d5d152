/*
 * Places items in upright columns, filling one to ColumnMax before starting the next behind it.
 */
#include "items/CarryData_Line.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(CarryData_Line)
void CarryData_Line::Reflect(TypeBuilder<CarryData_Line>& t) {
    t.Field("ColumnMax", &CarryData_Line::ColumnMax);
    t.Validate([](CarryData_Line& d, ReadContext& ctx) {
        if (d.ColumnMax < 1)
            ctx.Problem("'" + d.Name() + "': ColumnMax is " + std::to_string(d.ColumnMax) + ", must be 1 or more");
    });
}

Vec3 CarryData_Line::GetPos(int index) const {
    if (ColumnMax < 1) {
        Log::Error("'" + gameObject()->Path() + "' (CarryData_Line): ColumnMax " + std::to_string(ColumnMax) +
                   " cannot place items");
        return Vec3::Zero();
    }
    // With ColumnMax 3, index 4 is row 1 of column 1: 0.5 up and 0.5 back, before the node's
    // rotation is undone.
    int row = index % ColumnMax;
    int column = index / ColumnMax;
    Vec3 v = Vec3::Up() * 0.5f * float(row) + Vec3::Back() * 0.5f * float(column);
    return Quat::Inverse(transform()->LocalRotation()) * v;
}
