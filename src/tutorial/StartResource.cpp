#include "tutorial/StartResource.h"

#include <algorithm>

#include "platform/data/Reflection.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "tutorial/MarkerArea.h"

REGISTER_COMPONENT(StartResource)
void StartResource::Reflect(TypeBuilder<StartResource>& t) {
    t.Field("SpawnCount", &StartResource::SpawnCount).Field("Debug", &StartResource::Debug);
    t.Method("Activate", &StartResource::Activate);
    t.Validate([](StartResource& s, ReadContext& ctx) {
        const std::string who = "'" + s.Name() + "' (StartResource): ";
        const int cells = std::max(s.Cells.x, 1) * std::max(s.Cells.y, 1) * std::max(s.Cells.z, 1);
        if (s.SpawnCount < 1)
            ctx.Problem(who + "SpawnCount must be 1 or more, is " + std::to_string(s.SpawnCount));
        else if (s.SpawnCount > cells)
            ctx.Problem(who + "SpawnCount is " + std::to_string(s.SpawnCount) + ", more than its " +
                        std::to_string(cells) + " grid cells");
    });
}

std::string StartResource::Key() const { return SaveKey() + "_StartResource"; }

bool StartResource::HasSpawned() const { return !SaveKey().empty() && Prefs::GetBool(Key(), false); }

void StartResource::Start() {
    if (Debug) Activate();
}

void StartResource::Activate() {
    SetMaxIndex(SpawnCount);
    if (!initiated_) {
        initiated_ = true;
        Initiate();
    }
    if (HasSpawned() && !Debug) return;
    // Without a guid there is no key of its own to keep the flag under (the checker asks for one).
    if (!SaveKey().empty()) Prefs::SetBool(Key(), true);
    for (int i = 0; i < SpawnCount && HasSpace(); ++i) {
        Item* item = Spawn(false);
        if (!item) break;
        if (item->rb) item->rb->SetKinematic(true);
    }
}

void StartResource::ItemPicked(Item* item) {
    ItemSpawner_grid::ItemPicked(item);
    if (!OnTutorialComplete.Empty()) OnTutorialComplete.Raise();
}

Vec3 StartResource::FootprintCentre() const {
    // The grid lies along the world axes from StartPoint: +x, then rows toward -z.
    return transform()->Position() + StartPoint +
           Vec3(Size.x * float(Cells.x) * 0.5f, 0.0f, -Size.z * float(Cells.z) * 0.5f);
}

Vec2 StartResource::PointerAreaSize() const { return tutorial_marker::AroundFootprint(Size, Cells); }

int StartResource::Lying() const {
    // Before its machine is set up in this scene only the store knows what is left.
    if (!initiated_) return SaveKey().empty() ? 0 : Prefs::GetInt(SaveKey(), 0);
    return MaxIndex - SpaceCount();
}

void StartResource::OnTutorialTargeted() {
    Center = FootprintCentre();
    OnTutorialStart.Raise();
    // Laid out once and taken up since (in this run or an earlier one): nothing is left to pick.
    if (HasSpawned() && Lying() == 0) OnTutorialComplete.Raise();
}
