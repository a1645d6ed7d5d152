// Tiles: restored quietly or bought with their animations, the tile items brought to life
// without or with ceremony ("TileAnimEnd" 0.3 s later), a tile bought through a cash area,
// and the designer's aid beside a tile.
#include <memory>

#include "SpendFixtures.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "spending/ITileItem.h"
#include "spending/Tile.h"
#include "spending/TileAssistance.h"

namespace {

// A tree stand-in: writes down each activation and the frame it came in.
class TileItemLog : public Behaviour, public ITileItem {
public:
    // Whether the item was activated as new, and the frame number of that call.
    std::vector<std::pair<bool, uint64_t>> activations;
    void Activate(bool New) override { activations.push_back({New, Time::FrameCount()}); }
};

class TileTest : public SpendTest {
protected:
    Tile* tile = nullptr;
    std::vector<TileItemLog*> items;
    ClipPlayer* pop = nullptr;
    // The fixture owns the clip; the player on the tile gets only a bare pointer to it.
    std::unique_ptr<AnimationClip> popClip;

    void SetUp() override {
        SpendTest::SetUp();
        popClip = std::make_unique<AnimationClip>();
        popClip->SetName("Tile_Pop");
        // Longer than the 0.3 s after which the items wake, so a tile that waited for the clip's
        // length instead would fail the timing test.
        popClip->length = 0.5f;
        popClip->Prepare();
    }
    void TearDown() override {
        SpendTest::TearDown();
        // Released last, so the pointer in the tile's player stays valid while the base fixture
        // tears down.
        popClip.reset();
    }

    // A hidden garden tile with two trees, each behind a collider: one linked by its tile
    // item, the other by its object's first component.
    Tile* Garden() {
        GameObject* go = GameObject::Create("Garden");
        go->SetActive(false);
        tile = go->AddComponent<Tile>();
        for (int i = 0; i < 2; ++i) {
            GameObject* tree = GameObject::Create("Tree " + std::to_string(i), go->transform());
            Collider* col = tree->AddComponent<BoxCollider>();
            items.push_back(tree->AddComponent<TileItemLog>());
            // Tree 0 is linked by its TileItemLog, tree 1 by the collider added before it, so the
            // tile has to find the tile item on the linked object. The cast gives both branches of
            // the conditional a common type, Component*.
            tile->TileItems.push_back(i == 0 ? static_cast<Component*>(items.back()) : col);
        }
        pop = go->AddComponent<ClipPlayer>();
        // Without automatic play, a playing clip can only mean that the tile started it.
        pop->playAutomatically = false;
        pop->defaultClip = popClip.get();
        tile->TileAnim = {pop};
        return tile;
    }
    std::vector<bool> Activations(size_t i) const {
        std::vector<bool> out;
        for (const auto& a : items[i]->activations) out.push_back(a.first);
        return out;
    }
};

TEST_F(TileTest, RestoredOrLockedTheTileShowsOrHidesWithoutCeremony) {
    for (const bool bought : {false, true}) {
        SCOPED_TRACE(bought ? "bought before" : "not bought");
        // Garden() replaces tile and pop but appends to items, which is why each pass ends by
        // clearing the list.
        Garden()->Unlock(bought);
        EXPECT_EQ(tile->gameObject()->ActiveSelf(), bought);
        EXPECT_FALSE(pop->IsPlaying());
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(Activations(i), bought ? std::vector<bool>{false} : std::vector<bool>{});
        // 30 frames are 0.5 s at 60 frames a second, well past the 18 frames after which a late
        // TileAnimEnd would show up.
        Frames(30);  // and nothing follows later
        for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->activations.size(), bought ? 1u : 0u);
        // Destroyed at once, so the second pass starts without the first garden. The pointers in
        // items are dropped with it.
        GameObject::DestroyImmediate(tile->gameObject());
        items.clear();
    }
}

TEST_F(TileTest, BoughtInPlayTheTileAnimatesAndItsItemsComeAliveAsNewAfterTheAnimation) {
    Garden();
    const uint64_t bought = Time::FrameCount();
    tile->JustUnlocked();
    EXPECT_TRUE(tile->gameObject()->ActiveSelf());
    EXPECT_TRUE(pop->IsPlaying());
    EXPECT_TRUE(tile->IsInvoking("TileAnimEnd"));
    // 0.3 s is 18 frames, so after 17 the items must still be asleep.
    Frames(17);
    EXPECT_TRUE(items[0]->activations.empty());
    Frames(1);  // 0.3 s
    for (size_t i = 0; i < items.size(); ++i) {
        ASSERT_EQ(Activations(i), std::vector<bool>{true});
        // The recorded frame number proves that the activation came exactly on frame 18 and not
        // merely by then.
        EXPECT_EQ(items[i]->activations[0].second, bought + 18);
    }
}

TEST_F(TileTest, ATilePaidForInACashAreaIsBoughtWithItsCeremony) {
    MakeNoteTemplate(0.1f);
    MakeWallet(100);
    Garden();
    CashArea* area = MakeArea<CashArea>({0, 0, 0}, tile);
    area->CashAmount = 20;
    // Each banknote is worth 10, so the price of 20 takes two, spawned 0.05 s apart and flying 0.1
    // s each.
    area->VPCCurve = Curve::Constant(10);
    area->CashSpawnRate = 0.05f;
    area->Cash_pref = noteTmpl;
    Place(area);
    Frames(1);
    EXPECT_FALSE(tile->gameObject()->ActiveSelf());
    // The player stands at the centre of the area's trigger volume; the frames that follow let
    // physics notice before paying is requested.
    StationCarrier* player = MakeCarrier({0, 0, 0}, 10, true);
    Frames(3);
    player->CallDepleteCallBack(true);
    // Stops on the frame the tile appears, so the 18 frames further down are counted from the
    // purchase. If 60 frames pass without one, the checks below fail.
    FramesUntil([&] { return tile->gameObject()->ActiveSelf(); }, 60);
    EXPECT_TRUE(pop->IsPlaying());
    EXPECT_FALSE(area->gameObject()->ActiveSelf());
    Frames(18);
    EXPECT_EQ(Activations(0), std::vector<bool>{true});
    EXPECT_EQ(Activations(1), std::vector<bool>{true});
}

TEST_F(TileTest, TheAidTogglesTheLandAndMarksItsAreasByState) {
    GameObject* land = GameObject::Create("Land");
    GameObject* aid = GameObject::CreateDetached("Aid");
    auto* assistance = aid->AddComponent<TileAssistance>();
    assistance->Land = land;
    // Two methods differ only in case: ActivateLand sets the given state, activateLand flips the
    // current one.
    assistance->ActivateLand(false);
    EXPECT_FALSE(land->ActiveSelf());
    assistance->activateLand();
    EXPECT_TRUE(land->ActiveSelf());
    assistance->activateLand();
    EXPECT_FALSE(land->ActiveSelf());

    CashArea* open = MakeArea<CashArea>({0, 0, 0}, MakeSold(), SaveMode::None, "", 0.1f, false);
    CashArea* later = MakeArea<CashArea>({10, 0, 0}, MakeSold(), SaveMode::None, "", 0.1f, false);
    open->CashAmount = later->CashAmount = 50;
    // The single connection, from open to later, is what the one expected arrow stands for.
    open->ConnectedAreas = {later->gameObject()};
    World::Place(open->gameObject());
    World::Place(later->gameObject());
    later->gameObject()->SetActive(false);
    assistance->CashAreas = {open, later};
    assistance->DrawGuides = true;
    // Placed only after its areas and DrawGuides are set, so it starts with its full setup.
    World::Place(aid);
    Log::Capture log;  // both areas lack a guid and say so when they start
    Frames(1);
    auto balls = aid->GetComponentsInChildren<MeshRenderer>();
    auto arrows = aid->GetComponentsInChildren<LineRenderer>();
    ASSERT_EQ(balls.size(), 2u);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_NE(balls[0]->color, balls[1]->color);  // open and hidden
    // The arrow runs from x = 0 towards x = 10 and stops at 0.9 * 10 = 9, short of the second
    // area.
    EXPECT_VEC_NEAR(arrows[0]->GetPosition(1), Vec3(9, 0, 0));  // 0.9 of the way

    later->gameObject()->SetActive(true);
    Frames(1);
    // The same renderers are read again: the aid recolours its existing balls when an area's state
    // changes.
    EXPECT_EQ(balls[0]->color, balls[1]->color);
}

}  // namespace
