/*
 * Shows a sold tile and wakes what stands on it, by one of two paths. Unlock sets the tile's
 * visibility and, when active, passes false to the items at once. JustUnlocked shows the tile,
 * starts its clips and leaves the items to a delayed TileAnimEnd, which passes true. Both paths
 * end in ActivateItems.
 */
#include "spending/Tile.h"

#include "platform/anim/ClipPlayer.h"
#include "platform/data/Reflection.h"
#include "spending/ITileItem.h"
#include "spending/SpendChecks.h"

namespace {
// Seconds between the start of the unlock animations and the items coming alive.
constexpr float kTileAnimDelay = 0.3f;
}  // namespace

REGISTER_COMPONENT(Tile)
void Tile::Reflect(TypeBuilder<Tile>& t) {
    t.Field("TileItems", &Tile::TileItems).Field("TileAnim", &Tile::TileAnim);
    t.Method("TileAnimEnd", &Tile::TileAnimEnd);
    // Empty lists pass: a tile may have no items or no animations. Only entries that are present
    // but link wrongly are reported.
    t.Validate([](Tile& tile, ReadContext& ctx) {
        const std::string who = spend_checks::Who(tile);
        for (size_t i = 0; i < tile.TileItems.size(); ++i) {
            Component* linked = tile.TileItems[i].Get();
            const std::string at = "TileItems[" + std::to_string(i) + "]";
            if (!linked) ctx.Problem(who + at + " links nothing");
            else if (!LinkedAs<ITileItem>(linked))
                ctx.Problem(who + at + " links " + spend_checks::Named(linked) +
                            ", which is not a tile item: it must implement ITileItem (a Tree, ...)");
        }
        for (size_t i = 0; i < tile.TileAnim.size(); ++i)
            if (!tile.TileAnim[i]) ctx.Problem(who + "TileAnim[" + std::to_string(i) + "] links no ClipPlayer");
    });
}

void Tile::Unlock(bool Active) {
    gameObject()->SetActive(Active);
    if (Active) ActivateItems(false);
}

void Tile::JustUnlocked() {
    gameObject()->SetActive(true);
    for (const auto& anim : TileAnim)
        if (anim) anim->Play();
    // Called by name, so the text must match the method name registered in Reflect.
    Invoke("TileAnimEnd", kTileAnimDelay);
}

// A tile has no steps, so an area that reports an upgrade to it changes nothing here.
void Tile::Upgrade(bool /*Active*/) {}

void Tile::TileAnimEnd() { ActivateItems(true); }

// Resolves links with LinkedAs, as the level check does. An entry that gives no ITileItem is
// skipped and the rest still wake.
void Tile::ActivateItems(bool New) {
    for (const auto& linked : TileItems)
        if (ITileItem* item = LinkedAs<ITileItem>(linked.Get())) item->Activate(New);
}
