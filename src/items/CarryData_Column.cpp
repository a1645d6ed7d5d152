/*
 * Places items in stacked rings and shows a disk for each ring in use; GetPos and UpdateGraphics
 * divide by the same ColumnCount, which keeps disks and items in step.
 */
#include "items/CarryData_Column.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(CarryData_Column)
void CarryData_Column::Reflect(TypeBuilder<CarryData_Column>& t) {
    t.Field("ColumnCount", &CarryData_Column::ColumnCount).Field("TotalDisks", &CarryData_Column::TotalDisks);
    t.Validate([](CarryData_Column& d, ReadContext& ctx) {
        if (d.ColumnCount < 1)
            ctx.Problem("'" + d.Name() + "': ColumnCount is " + std::to_string(d.ColumnCount) + ", must be 1 or more");
    });
}

Vec3 CarryData_Column::GetPos(int index) const {
    if (ColumnCount < 1) {
        Log::Error("'" + gameObject()->Path() + "' (CarryData_Column): ColumnCount " + std::to_string(ColumnCount) +
                   " cannot place items");
        return Vec3::Zero();
    }
    // With 7 columns, index 9 is column 2 of layer 1: turned 102 degrees from forward and 0.95 up.
    int column = index % ColumnCount;
    int layer = index / ColumnCount;
    // The step is a whole number of degrees on purpose: 7 columns sit 51 degrees apart.
    float angle = float(column * (360 / ColumnCount));
    Vec3 direction = Quat::AngleAxis(angle, Vec3::Up()) * Vec3::Forward();
    return direction * 0.4f + Vec3::Up() * float(layer) * 0.95f;
}

void CarryData_Column::Init() { UpdateGraphics(0); }

void CarryData_Column::UpdateGraphics(int CurrentCount) {
    // Index of the highest started ring, -1 for none. With 7 columns, 7 items give 0 and show one
    // disk; 8 items give 1 and show two.
    int top = (CurrentCount == 0 || ColumnCount < 1) ? -1 : (CurrentCount - 1) / ColumnCount;
    for (size_t i = 0; i < TotalDisks.size(); ++i)
        if (GameObject* disk = TotalDisks[i].Get()) disk->SetActive(int(i) <= top);
}
