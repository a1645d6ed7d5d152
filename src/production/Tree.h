#pragma once
// A bean tree on a floor tile. It comes alive with its tile (Activate), hangs a bean on each
// of its ItemPoints, regrows one bean every SpawnRate seconds while a point is free (and
// fewer than MaxLying of the beans it dropped lie untaken), and when a stick strikes it the
// crown shakes (a noise band scrolls down its "_MaskTexture") and part-way through the shake
// beans fall off and fly to whoever struck it.
//
//   {"type": "Tree", "Renderer": {"ref": "crown"}, "TextureOffset": [0.6, -0.6],
//    "NoiseSpeed": 2.4, "Spawner": {"ref": "tree_spawner"},
//    "ItemPoints": [{"ref": "p0"}, {"ref": "p1"}, {"ref": "p2"}], "SpawnRate": 3, "MaxLying": 6,
//    "TreeHitps": {"ref": "leaves_fx"}, "Graphics": {"ref": "tree_graphics"}}
//
// The object also carries the tree's trigger volume (tagged "Tree", so the stick and the
// player's axe mode see it) and a ClipPlayer: its default clip is the shake, and "Tree_Pop"
// (not looping) shows a tree that was just bought and ends with an event that calls
// "SpawnItems".
#include <vector>

#include "items/Carrier.h"
#include "items/Item.h"
#include "items/LyingItems.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "spending/ITileItem.h"

class ClipPlayer;
class ItemSpawner_PreDefined;
class Material;
class MeshRenderer;
class ParticleEffect;

class Tree : public Behaviour, public ITileItem {
    COFFEE_COMPONENT(Tree, Behaviour)

    Ref<MeshRenderer> Renderer;           ///< the crown; its material's "_MaskTexture" offset shows the shake
    Vec2 TextureOffset;                   ///< x: offset where a shake starts, y: where it ends; x > y, y <= 0
    float NoiseSpeed = 0;                 ///< offset units per second the shake scrolls, > 0
    Ref<ItemSpawner_PreDefined> Spawner;  ///< hangs new beans on free points; its template decides the colour
    std::vector<Ref<Transform>> ItemPoints;  ///< where beans hang, at least 2
    float SpawnRate = 0;                  ///< seconds between two growths (a period)
    /// Beans it knocked down that may lie untaken at once before it stops growing new ones,
    /// 1..1000 (a full hitter leaves them on the ground; without a bound they would pile up).
    int MaxLying = 6;
    Ref<ParticleEffect> TreeHitps;        ///< played at every drop; optional
    Ref<GameObject> Graphics;             ///< the tree's visuals, shown when it is activated

    std::vector<Ref<Item>> CurrentItems;  ///< beans hanging now, oldest first
    double PreSpawnTime = 0;              ///< game time of the last growth or failed attempt, seconds
    Ref<ClipPlayer> Anim;                 ///< the tree's own clip player, taken when activated
    Ref<Material> TreeMat;                ///< the crown's private material, taken when activated
    Wait::EndOfFrame FrameEnd;            ///< what every shake step ends with
    RoutineHandle CurrentNoise;           ///< the running shake; a hit while it runs is ignored
    Ref<Carrier> CurrentCarrier;          ///< who struck last; fallen beans fly to it
    bool Hasinitiated = false;            ///< growth is on

    /// Trees that offer beans to fruit-collecting workers: every activated tree until a drop
    /// leaves it with fewer than MinFruitCount beans, and again once it grows back to that.
    static inline std::vector<Ref<Tree>> FruitTrees;
    static constexpr int MinFruitCount = 2;

    // A random tree of FruitTrees, or nullptr when there is none.
    static Tree* GetFruitTree();

    // ITileItem: New is true right after the tile's unlock animation ("Tree_Pop" plays and
    // growth waits for SpawnItems), false for a tile restored as bought (filled at once).
    // A tree comes alive once; later calls do nothing.
    void Activate(bool New) override;
    // Hangs a bean on every free point and turns growth on. Runs once; the end of
    // "Tree_Pop" calls it.
    void SpawnItems();
    // A stick struck the tree: shakes it and drops `DropCount` beans for `HitingCarier`,
    // unless a shake runs already or the tree has not come alive yet.
    void Drop(Carrier* HitingCarier, int DropCount);
    // The drop itself, half-way through the shake.
    virtual void DropFruit(int DropCount);

    bool IsShaking() const { return CurrentNoise.IsRunning(); }
    bool IsFruitTree() const;

    void Update() override;
    void OnDestroy() override;

    // Fallen beans that nobody has taken yet.
    int LyingCount() const { return lying_.Count(); }

private:
    Routine NoiseRoutine(int DropCount);
    void BeanPicked(Item* bean);
    LyingItems lying_;
    void Grow();
    void Leave();
    static void ClearFruitTrees();
    bool activated_ = false;
};

// Notes.
//
// The drop point of a shake is 0.7 * TextureOffset.y: with y <= 0 the scroll passes it
// before it ends, so every shake drops once. The level checker refuses y > 0, x <= y and a
// NoiseSpeed of 0 or less (a shake that would never end or never drop).
//
// A fallen bean leaves its hanging point at once, keeping where it is in the world: it is
// a loose physics item from then on, and a later shake or a moved tree must not drag it.
// Its point goes back to the spawner, so the next growth may use it. While MaxLying fallen
// beans lie untaken (nobody with room came by) the tree grows no new ones: a shop whose
// carriers are all full would otherwise gather beans on its floor without end.
//
// FruitTrees lives across frames and scenes. A tree takes itself out when it is destroyed,
// and the list is emptied when the level changes (LevelLoad::OnSceneChange).
