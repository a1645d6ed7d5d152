/*
 * Counts the paid-off cash areas every frame and hands the ring a new share when that count
 * changes. Start sets the ring's level number and resets the remembered count to -1, a value no
 * real count has, so the first Update that finds a ring sends a fill even when nothing is paid.
 */
#include "spending/ShopProgress.h"

#include <string>

#include "frame/LevelLoad.h"
#include "platform/data/Reflection.h"
#include "spending/CashArea.h"
#include "ui/LevelProgress_Circle.h"

REGISTER_COMPONENT(ShopProgress)
void ShopProgress::Reflect(TypeBuilder<ShopProgress>& t) {
    t.Field("Areas", &ShopProgress::Areas);
    t.Validate([](ShopProgress& p, ReadContext& ctx) {
        const std::string who = "'" + p.Name() + "' (ShopProgress): ";
        if (p.Areas.empty()) ctx.Problem(who + "Areas lists no cash area; the ring would have nothing to fill with");
        for (size_t i = 0; i < p.Areas.size(); ++i)
            if (!p.Areas[i]) ctx.Problem(who + "Areas[" + std::to_string(i) + "] links no CashArea");
    });
}

int ShopProgress::ClosedCount() const {
    int closed = 0;
    for (const auto& area : Areas)
        if (const CashArea* a = area.Get(); a && a->Closed) ++closed;
    return closed;
}

// With four areas listed and one closed this gives 0.25. A link that no longer resolves still
// counts in the divisor.
float ShopProgress::Share() const { return Areas.empty() ? 0.0f : float(ClosedCount()) / float(Areas.size()); }

void ShopProgress::Start() {
    // Levels count from 1 for the player.
    if (LevelProgress_Circle* ring = LevelProgress_Circle::instance.Get()) ring->RefreshAll(LevelLoad::CurrentLevel + 1);
    shown_ = -1;
}

void ShopProgress::Update() {
    const int closed = ClosedCount();
    if (closed == shown_) return;
    LevelProgress_Circle* ring = LevelProgress_Circle::instance.Get();
    // shown_ is left alone here, so the fill is tried again each frame until a ring exists.
    if (!ring) return;
    shown_ = closed;
    ring->Fill_Change(Share());
}
