#pragma once
// A piece of floor with what stands on it, sold by a cash or build area. Restored as bought,
// it shows itself and brings its items (trees) back quietly; bought in play, it plays its
// animations and brings its items to life as new 0.3 s later ("TileAnimEnd").
//
//   {"type": "Tile", "TileItems": [{"ref": "tree_1"}, {"ref": "tree_2"}],
//    "TileAnim": [{"ref": "garden_pop"}]}
#include <vector>

#include "platform/core/Behaviour.h"
#include "spending/ISpendable.h"

class ClipPlayer;
class ITileItem;

class Tile : public Behaviour, public ISpendable {
    COFFEE_COMPONENT(Tile, Behaviour)

    std::vector<Ref<Component>> TileItems;  ///< each implements ITileItem (a link to its object will do)
    std::vector<Ref<ClipPlayer>> TileAnim;  ///< played when the tile is bought in play

    void Unlock(bool Active) override;
    void JustUnlocked() override;
    void Upgrade(bool Active) override;
    // The delayed call after the unlock animations: the items come alive as new.
    void TileAnimEnd();

private:
    void ActivateItems(bool New);
};
