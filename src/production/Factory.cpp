/*
 * Runs a production cycle from Update: wait for room in the output and, if needed, an input item,
 * let the timer reach the level's work time, then spawn one product and wait again. SetLevel
 * pushes the level's capacities into the two storages and its pace into the animation. Being held
 * up concerns only the animation and the warning icon; Update asks the output for room itself and
 * does not read that state. Unlock has to set the level before the output restores its contents.
 */
#include "production/Factory.h"

#include <algorithm>
#include <cstdio>

#include "items/ItemTypeData.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "platform/render/ParticleEffect.h"
#include "platform/ui/Image.h"
#include "spending/SpendChecks.h"
#include "stations/Container.h"
#include "stations/ItemSpawner_grid.h"
#include "tutorial/StartResource.h"

namespace {
// A 4 s cycle at 60 frames a second ends on frame 240, not 241 when the summed frame times
// land a hair under it.
constexpr float kCycleTolerance = 1e-4f;

// Prints 2.2 as "2.2", where std::to_string would give "2.200000".
std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

template <class T>
void CheckLevels(const std::vector<T>& values, int needed, const std::string& who, const std::string& field,
                 const std::string& cap, ReadContext& ctx) {
    // The count must match exactly, so surplus entries are reported as well as missing ones.
    if (int(values.size()) != needed)
        ctx.Problem(who + field + " needs " + std::to_string(needed) + " entries" + cap + ", has " +
                    std::to_string(values.size()));
}
}  // namespace

REGISTER_COMPONENT(Factory)
void Factory::Reflect(TypeBuilder<Factory>& t) {
    t.Field("NeedsResource", &Factory::NeedsResource)
        .Field("ResourceContainer", &Factory::ResourceContainer)
        .Field("Spawner", &Factory::Spawner)
        .Field("SpawnRates", &Factory::SpawnRates)
        .Field("ContainerMax", &Factory::ContainerMax)
        .Field("StorageMax", &Factory::StorageMax)
        .Field("WarningIcon", &Factory::WarningIcon)
        .Field("ItemData", &Factory::ItemData)
        .Field("Anim", &Factory::Anim)
        .Field("UnlockAnim", &Factory::UnlockAnim)
        .Field("UnlockPs", &Factory::UnlockPs)
        .Field("InputItem_img", &Factory::InputItem_img)
        .Field("OutputItem_img", &Factory::OutputItem_img)
        .Field("StartResource", &Factory::StartResource)
        .Field("Pushobject", &Factory::Pushobject);
    t.Method("OnFreeingUp", &Factory::OnFreeingUp);
    t.Validate([](Factory& f, ReadContext& ctx) {
        const std::string who = spend_checks::Who(f);
        if (!f.ResourceContainer) ctx.Problem(who + "needs ResourceContainer, the intake (its type is the input)");
        if (!f.Spawner) ctx.Problem(who + "needs Spawner, the output storage (its template's type is the output)");
        // Levels count from 0, so a LevelCap of 2 needs 3 entries; a negative cap is treated as 0.
        const int levels = std::max(f.LevelCap, 0) + 1;
        const std::string cap = " (LevelCap " + std::to_string(f.LevelCap) + ")";
        CheckLevels(f.SpawnRates, levels, who, "SpawnRates", cap, ctx);
        CheckLevels(f.ContainerMax, levels, who, "ContainerMax", cap, ctx);
        CheckLevels(f.StorageMax, levels, who, "StorageMax", cap, ctx);
        // The comparison is negated so that a rate that is not a number is reported too.
        for (size_t i = 0; i < f.SpawnRates.size(); ++i)
            if (!(f.SpawnRates[i] > 0))
                ctx.Problem(who + "SpawnRates[" + std::to_string(i) + "] must be more than 0 seconds, is " +
                            Number(f.SpawnRates[i]));
        for (size_t i = 0; i < f.ContainerMax.size(); ++i)
            if (f.ContainerMax[i] < 1)
                ctx.Problem(who + "ContainerMax[" + std::to_string(i) + "] must be 1 or more, is " +
                            std::to_string(f.ContainerMax[i]));
        // A grid output wraps past its last cell: more slots than cells would stack products
        // inside one another.
        auto* grid = dynamic_cast<ItemSpawner_grid*>(f.Spawner.Get());
        // A dimension of 0 or less counts as 1, so Cells of 4, 0, 2 make 8. Other kinds of spawner
        // get 0 here and skip the comparison below.
        const int cells = grid ? std::max(grid->Cells.x, 1) * std::max(grid->Cells.y, 1) * std::max(grid->Cells.z, 1) : 0;
        for (size_t i = 0; i < f.StorageMax.size(); ++i) {
            const std::string at = "StorageMax[" + std::to_string(i) + "]";
            if (f.StorageMax[i] < 1)
                ctx.Problem(who + at + " must be 1 or more, is " + std::to_string(f.StorageMax[i]));
            else if (grid && f.StorageMax[i] > cells)
                ctx.Problem(who + at + " is " + std::to_string(f.StorageMax[i]) + ", more than the " +
                            std::to_string(cells) + " cells of its Spawner '" + grid->Name() + "'");
        }
        if ((f.InputItem_img || f.OutputItem_img) && !f.ItemData)
            ctx.Problem(who + "needs ItemData, the catalogue its input and output icons come from");
    });
}

// ---- buying and levels -----------------------------------------------------------------

void Factory::Unlock(bool Active) {
    gameObject()->SetActive(Active);
    // Locking only switches the object off; timer, level and storages keep their values.
    if (!Active) return;
    SpawnTimer = 0;
    // Level 0, then the saved steps replay through the upgrade area, raising the output's
    // slot count before the output restores what it held.
    CurrentLevel = 0;
    SetLevel(0);
    CheckPanel();
    if (ItemSpawner* out = Spawner.Get()) {
        out->Initiate();
        // A restored output may already be full, so the warning and the still animation have to be
        // set here, along with the listener that ends them.
        if (!out->HasSpace()) {
            StopWorking(true);
            const Delegate<> freed(this, &Factory::OnFreeingUp);
            // Unlock can run again while the listener is still attached; the check keeps it
            // single.
            if (!out->OnFreeingUp.Contains(freed)) out->OnFreeingUp.Add(freed);
        }
    }
    if (::StartResource* pile = StartResource.Get()) pile->Activate();
    ShowIcons();
}

void Factory::JustUnlocked() {
    UpgradableBuilding::JustUnlocked();
    Unlock(true);
    if (UnlockAnim) UnlockAnim->Play();
    if (UnlockPs) UnlockPs->Play(true);
    if (Pushobject) Pushobject->SetActive(true);
}

void Factory::SetLevel(int Level) {
    // The shortest list sets the limit, so the indexing below stays in range even when the three
    // lengths differ. A level beyond it is logged and changes nothing.
    const int levels = int(std::min({SpawnRates.size(), ContainerMax.size(), StorageMax.size()}));
    if (Level < 0 || Level >= levels) {
        Log::Error(Who() + ": no level " + std::to_string(Level) + " in SpawnRates, ContainerMax and StorageMax");
        return;
    }
    if (Container* in = ResourceContainer.Get()) in->SetMaxAmount(ContainerMax[size_t(Level)]);
    if (ItemSpawner* out = Spawner.Get()) out->SetMaxIndex(StorageMax[size_t(Level)]);
    // While held up the animation has to stay at 0; StopWorking(false) gives it a pace again.
    if (Anim && !heldUp_) Anim->speed = WorkPace(Level);
    // More output slots may end a hold-up that no pick would end.
    if (heldUp_ && Spawner && Spawner->HasSpace()) OnFreeingUp();
}

float Factory::WorkPace(int Level) {
    if (!Anim) return 1;
    // Read once and kept, because later calls find a speed this class has already changed; scaling
    // that again would compound.
    if (!animSpeed_) animSpeed_ = Anim->speed;
    if (Level <= 0 || size_t(Level) >= SpawnRates.size() || !(SpawnRates[size_t(Level)] > 0)) return *animSpeed_;
    // With rates 3, 2.2 and 1.6, level 2 plays at 3 / 1.6 = 1.875 times the animation's own speed,
    // so its motion shrinks in step with the work time.
    return *animSpeed_ * SpawnRates[0] / SpawnRates[size_t(Level)];
}

// ---- holding up ------------------------------------------------------------------------

void Factory::StopWorking(bool stop) {
    heldUp_ = stop;
    if (Anim) {
        // Computed even when stopping: the first call stores the animation's own speed, and after
        // the write of 0 below it would store 0 instead.
        const float pace = WorkPace(CurrentLevel);
        Anim->speed = stop ? 0.0f : pace;
    }
    if (WarningIcon) WarningIcon->SetActive(stop);
}

void Factory::OnFreeingUp() {
    // Detached on the first call, so slots freed during normal work no longer come here.
    if (ItemSpawner* out = Spawner.Get()) out->OnFreeingUp.Remove(this, &Factory::OnFreeingUp);
    StopWorking(false);
}

// ---- the work cycle --------------------------------------------------------------------

void Factory::Update() {
    ItemSpawner* out = Spawner.Get();
    if (!out || SpawnRates.empty()) return;
    // False means waiting, true means the timer runs. Room is tested before the input is taken, so
    // a full output costs no material.
    if (!HasUsedMaterial) {
        if (!out->HasSpace()) return;
        if (NeedsResource) {
            Container* in = ResourceContainer.Get();
            if (!in || !in->HasItem()) return;
            // The consumed item leaves the intake and is switched off, not destroyed.
            if (Item* input = in->GetItem()) input->gameObject()->SetActive(false);
            if (Anim) Anim->Play("Work", -1, 0);
        }
        HasUsedMaterial = true;
    }
    // The frame that starts a cycle already counts toward it; no time gathers while waiting.
    SpawnTimer += Time::DeltaTime();
    // Looked up every frame, so a new level also affects the running cycle: 2 s into a 3 s cycle,
    // a change to 1.6 s completes it at once. The clamp keeps the index inside the list.
    const float rate = SpawnRates[size_t(std::clamp(CurrentLevel, 0, int(SpawnRates.size()) - 1))];
    // The slot was free when the cycle began; only this factory fills it.
    if (SpawnTimer + kCycleTolerance >= rate && out->HasSpace()) {
        SpawnTimer = 0;
        out->Spawn(false);
        HasUsedMaterial = false;
    }
}

void Factory::ShowIcons() {
    ItemTypeData* catalogue = ItemData.Get();
    // Without a catalogue both images keep the sprites they have; past this point each icon is set
    // independently of the other.
    if (!catalogue) return;
    if (InputItem_img && ResourceContainer) InputItem_img->sprite = catalogue->GetIcon(ResourceContainer->Type);
    if (OutputItem_img && Spawner && Spawner->TargetItem)
        OutputItem_img->sprite = catalogue->GetIcon(Spawner->TargetItem->Type);
}
