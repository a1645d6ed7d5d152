// Rays and overlap queries through the Physics facade, and colliders found where their
// Transform puts them now.
#include <algorithm>
#include <string>
#include <vector>

#include "PhysicsScene.h"

namespace {

class PhysicsQueriesTest : public PhysicsSceneTest {
protected:
    // The base SetUp resets the layer names, so the names have to be set after it.
    void SetUp() override {
        PhysicsSceneTest::SetUp();
        Layers::SetName(3, "Ground");
        Layers::SetName(10, "Area");
    }
    // A miss becomes "-", which lets the tables and checks below compare hits and misses as plain
    // strings.
    static std::string Name(const std::optional<RaycastHit>& hit) { return hit ? hit->collider->Name() : "-"; }
};

TEST_F(PhysicsQueriesTest, RaycastTakesTheClosestHitThroughMasksAndTriggers) {
    GameObject* floor = Floor();
    floor->SetLayer(3);
    GameObject* area = Area("Area", {0, 1, 0}, {2, 2, 2});
    area->SetLayer(10);
    GameObject* crate = Object("Crate", {5, 0.5f, 0});
    AddBox(crate, {1, 1, 1});
    Frames(1);  // layers set after the colliders were made reach the server with the step

    // The distance is compared only when something was hit, so the entry that expects "-" just
    // carries 0.
    struct Case {
        const char* what;
        Vec3 origin, direction;
        float maxDistance;
        uint32_t mask;
        bool triggers;
        std::string expect;
        float distance;
    };
    const uint32_t all = Physics::kAllLayers;
    const uint32_t ground = Layers::GetMask("Ground");
    // The area spans y = 0 to 2, the floor's top is at 0 and the crate's top at 1, so rays from y
    // = 5 travel 3, 5 and 4 m. The ray with direction (0, -2, 0) still reports 5: distance is in
    // metres, not in multiples of the direction. The sideways ray meets the crate's face at 5 -
    // 0.5 = 4.5.
    const std::vector<Case> cases = {
        {"the area's top comes first", {0, 5, 0}, {0, -1, 0}, 10, all, true, "Area", 3},
        {"triggers skipped", {0, 5, 0}, {0, -1, 0}, 10, all, false, "Floor", 5},
        {"masked to the ground", {0, 5, 0}, {0, -2, 0}, 10, ground, true, "Floor", 5},
        {"masked to nothing there", {5, 5, 0}, {0, -1, 0}, 10, ground | Layers::GetMask("Area"), true, "Floor", 5},
        {"default layer only", {5, 5, 0}, {0, -1, 0}, 10, Layers::GetMask("Default"), true, "Crate", 4},
        {"too short", {0, 5, 0}, {0, -1, 0}, 2.5f, all, true, "-", 0},
        {"started inside the area", {0, 1, 0}, {0, -1, 0}, 10, all, true, "Floor", 1},
        {"sideways into the crate", {0, 0.5f, 0}, {1, 0, 0}, 10, all, false, "Crate", 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto hit = Physics::Raycast(c.origin, c.direction, c.maxDistance, c.mask, c.triggers);
        EXPECT_EQ(Name(hit), c.expect);
        if (hit) {
            EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        }
    }
    auto hit = Physics::Raycast({0, 5, 0}, Vec3::Down(), 10, ground);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
    // The floor has no Rigidbody, so the hit reports none and its transform is that of the
    // collider's own object.
    EXPECT_EQ(hit->rigidbody(), nullptr);
    EXPECT_EQ(hit->transform(), floor->transform());
}

TEST_F(PhysicsQueriesTest, QueriesWithNoCollidersFindNothing) {
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, Vec3::Down()));
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 10).empty());
}

TEST_F(PhysicsQueriesTest, OverlapSphereListsTheCollidersItTouches) {
    Floor();
    GameObject* a = Item("A", {0, 0.5f, 0});
    GameObject* b = Item("B", {1.0f, 0.5f, 0});
    Item("Far", {5, 0.5f, 0});
    Area("Area", {0, 1, 0}, {1, 1, 1})->SetLayer(10);
    Frames(1);
    // Sorted by name, so this test does not depend on the order in which the query returns its
    // colliders.
    auto names = [](const std::vector<Collider*>& found) {
        std::vector<std::string> out;
        for (Collider* c : found) out.push_back(c->Name());
        std::sort(out.begin(), out.end());
        return out;
    };
    // The sphere reaches 0.5 m. A and B are each 0.35 m from its centre, the floor 0.4 m and the
    // area 0.1 m, while Far begins more than 4 m away.
    EXPECT_EQ(names(Physics::OverlapSphere({0.5f, 0.4f, 0}, 0.5f)),
              (std::vector<std::string>{"A", "Area", "B", "Floor"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0.5f, 0.4f, 0}, 0.5f, ~Layers::GetMask("Area"))),
              (std::vector<std::string>{"A", "B", "Floor"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0.5f, 0.4f, 0}, 0.5f, Physics::kAllLayers, false)),
              (std::vector<std::string>{"A", "B", "Floor"}));
    (void)a;
    (void)b;
}

// A tile that appears, a prop that slides in: static colliders follow their Transform.
TEST_F(PhysicsQueriesTest, StaticColliderThatMovesIsFoundWhereItIsNow) {
    GameObject* tile = Object("Tile", {0, 0, 0});
    AddBox(tile, {2, 0.2f, 2});
    tile->SetActive(false);
    tile->transform()->SetPosition({10, 0, 0});  // laid out while hidden
    Frames(1);
    EXPECT_FALSE(Physics::Raycast({10, 5, 0}, Vec3::Down())) << "hidden tiles are out of the world";
    // Activating the tile puts its collider in at the Transform's present place without a step.
    // Moving an active tile, as below, needs a step or SyncTransforms before queries notice.
    tile->SetActive(true);
    EXPECT_EQ(Name(Physics::Raycast({10, 5, 0}, Vec3::Down())), "Tile") << "found at once where it appeared";
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, Vec3::Down()));

    tile->transform()->SetPosition({20, 0, 0});
    EXPECT_EQ(Name(Physics::Raycast({10, 5, 0}, Vec3::Down())), "Tile") << "queries see the last step's world";
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::Raycast({10, 5, 0}, Vec3::Down()));
    EXPECT_EQ(Name(Physics::Raycast({20, 5, 0}, Vec3::Down())), "Tile");

    // Moved through its parent, and scaled: the chain above counts too.
    GameObject* stand = Object("Stand", {0, 0, 0});
    tile->transform()->SetParent(stand->transform(), true);
    // With the stand at z = 30 and scaled by 2 in x, local x = 10 becomes world x = 20 and the 2 m
    // tile spans 18 to 22. The ray at 21.9 would miss if the scale moved the tile without widening
    // it.
    tile->transform()->SetLocalPosition({10, 0, 0});
    stand->transform()->SetPosition({0, 0, 30});
    stand->transform()->SetLocalScale({2, 1, 2});
    Frames(1);
    auto hit = Physics::Raycast({21.9f, 5, 30}, Vec3::Down());
    EXPECT_EQ(Name(hit), "Tile") << "4 m wide now, centred at x = 20";
    EXPECT_FALSE(Physics::Raycast({20, 5, 0}, Vec3::Down()));

    // A resting body on it falls when it goes.
    GameObject* ball = Object("Ball", {0, 0.6f, 30});
    // The tile is 0.2 m thick, so its top is at 0.1, and a ball of radius 0.5 rests on it at y =
    // 0.6.
    AddBody(ball);
    AddSphere(ball, 0.5f);
    // Done before any frame runs, so the tile is under the ball when it starts to fall.
    stand->transform()->SetPosition({-20, 0, 30});  // the tile now lies under x = 0
    Frames(90);
    ASSERT_NEAR(Pos(ball).y, 0.6f, 0.02f);
    tile->SetActive(false);
    Frames(30);
    EXPECT_LT(Pos(ball).y, 0.0f);
}

}  // namespace
