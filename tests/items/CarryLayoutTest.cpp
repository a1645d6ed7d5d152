// Where the column and line layouts put each index.
#include <cmath>

#include "ItemFixtures.h"

namespace {

// Adds nothing to the engine fixture: the layouts sit on bare objects and are asked for positions
// directly, without a carrier.
class CarryLayoutTest : public EngineTest {};

// Expected place on a ring of radius 0.4, with layers 0.95 apart. The angle starts at +z and turns
// towards +x, so 90 degrees on layer 1 gives (0.4, 0.95, 0).
Vec3 OnRing(float degrees, int layer) {
    float r = degrees * Mathf::Deg2Rad;
    return {0.4f * std::sin(r), 0.95f * float(layer), 0.4f * std::cos(r)};
}

TEST_F(CarryLayoutTest, ColumnLayoutPutsRingsOfItemsAroundTheBack) {
    struct Case {
        int columns, index;
        Vec3 expected;
    } cases[] = {
        {3, 0, OnRing(0, 0)},   {3, 1, OnRing(120, 0)}, {3, 2, OnRing(240, 0)},
        {3, 3, OnRing(0, 1)},   {3, 5, OnRing(240, 1)}, {3, 7, OnRing(120, 2)},
        {1, 2, OnRing(0, 2)},   {4, 5, OnRing(90, 1)},
        // 360 / 7 in whole degrees: 51 apart, so the ring does not quite close.
        {7, 1, OnRing(51, 0)},  {7, 6, OnRing(306, 0)}, {7, 7, OnRing(0, 1)},
    };
    auto* layout = GameObject::Create("Back")->AddComponent<CarryData_Column>();
    // The layer is index / columns and the angle is the remainder times 360 / columns. With 4
    // columns, index 5 is layer 1, remainder 1, so 90 degrees.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, index " << c.index);
        layout->ColumnCount = c.columns;
        ExpectNear(layout->GetPos(c.index), c.expected, kVecNearTolerance);
    }
}

TEST_F(CarryLayoutTest, LineLayoutStacksColumnsUpwardsThenBackwards) {
    struct Case {
        int columnMax, index;
        Vec3 expected;
    } cases[] = {
        {4, 0, {0, 0, 0}},       {4, 3, {0, 1.5f, 0}},   {4, 4, {0, 0, -0.5f}},
        {4, 5, {0, 0.5f, -0.5f}}, {4, 11, {0, 1.5f, -1}}, {1, 3, {0, 0, -1.5f}},
    };
    auto* layout = GameObject::Create("Hand")->AddComponent<CarryData_Line>();
    // The remainder of index / columnMax sets the height in steps of 0.5, the quotient the
    // distance backwards. With 4 per column, index 11 gives remainder 3 and quotient 2: (0, 1.5,
    // -1).
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columnMax << " per column, index " << c.index);
        layout->ColumnMax = c.columnMax;
        ExpectNear(layout->GetPos(c.index), c.expected, kVecNearTolerance);
    }
}

TEST_F(CarryLayoutTest, LineLayoutStaysUprightInItsParentHoweverTheNodeIsTurned) {
    GameObject* body = GameObject::Create("Body");
    body->transform()->SetRotation(Quat::Euler(0, 30, 0));
    GameObject* hands = GameObject::Create("Hands", body->transform());
    auto* layout = hands->AddComponent<CarryData_Line>();
    layout->ColumnMax = 4;
    for (Vec3 turn : {Vec3{0, 90, 0}, Vec3{-20, 0, 0}, Vec3{10, 45, 5}}) {
        SCOPED_TRACE(turn.y);
        hands->transform()->SetLocalRotation(Quat::Euler(turn));
        // Index 5 seen from the body: half up, half back, whatever the hands' own turn.
        Vec3 inBody = hands->transform()->LocalRotation() * layout->GetPos(5);
        ExpectNear(inBody, {0, 0.5f, -0.5f}, kVecNearTolerance);
    }
}

TEST_F(CarryLayoutTest, BrokenCountsLogAndPlaceAtTheOrigin) {
    Log::Capture logs;
    auto* column = GameObject::Create("Back")->AddComponent<CarryData_Column>();
    auto* line = GameObject::Create("Hand")->AddComponent<CarryData_Line>();
    // Neither count has been set, so both are 0 and there is nothing to divide the index by.
    EXPECT_EQ(column->GetPos(3), Vec3::Zero());
    EXPECT_EQ(line->GetPos(3), Vec3::Zero());
    EXPECT_TRUE(logs.Contains("ColumnCount 0 cannot place items"));
    EXPECT_TRUE(logs.Contains("ColumnMax 0 cannot place items"));
}

}  // namespace
