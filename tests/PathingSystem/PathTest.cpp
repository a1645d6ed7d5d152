// The road: points along straight and curved pieces, the follower driving over them, and
// what the checker refuses in a road's level data.
#include <filesystem>

#include "PathingSystem/PathFollower.h"
#include "PathingSystem/PathManager.h"
#include "PathingSystem/Path_Line.h"
#include "PathingSystem/Path_QuadCurved.h"
#include "platform/data/Levels.h"
#include "support/EngineTest.h"
#include "support/VecExpect.h"

using namespace PathingSystem;

namespace {

constexpr float kVecNearTolerance = 1e-3f;
const std::string kLevels = (std::filesystem::path(__FILE__).parent_path() / "data" / "levels").string();

class PathTest : public EngineTest {
protected:
    void TearDown() override {
        PathManager::Instance = nullptr;
        EngineTest::TearDown();
    }
    static Transform* Marker(const char* name, Transform* parent, Vec3 at, float yaw = 0, float handle = 1) {
        GameObject* go = GameObject::Create(name, parent);
        go->transform()->SetLocalPosition(at);
        go->transform()->SetLocalRotation(Quat::Euler(0, yaw, 0));
        go->transform()->SetLocalScale({1, 1, handle});
        return go->transform();
    }
    // A straight piece of `length` along the piece's own +z, placed at `at` and turned by `yaw`.
    static Path_Line* Line(Vec3 at, float length, float yaw = 0) {
        GameObject* go = GameObject::Create("Line");
        go->transform()->SetPosition(at);
        go->transform()->SetRotation(Quat::Euler(0, yaw, 0));
        auto* line = go->AddComponent<Path_Line>();
        line->PathLength = length;
        line->LocalStart = Marker("Start", go->transform(), Vec3::Zero());
        line->LocalEnd = Marker("End", go->transform(), {0, 0, length});
        return line;
    }
    // Two segments of length 4 each through (0,0,0), (0,0,4), (0,0,8), all facing +z with unit
    // handles: a straight road unless a test bends a point.
    static Path_QuadCurved* Curve() {
        GameObject* go = GameObject::Create("Curve");
        auto* curve = go->AddComponent<Path_QuadCurved>();
        for (int i = 0; i < 3; ++i) curve->Points.push_back(Marker("K", go->transform(), {0, 0, 4.0f * i}));
        curve->SegmentsLength = {4, 8};
        curve->PathLength = 8;
        return curve;
    }
    static PathManager* Road(std::vector<Path*> pieces) {
        auto* road = GameObject::Create("Road")->AddComponent<PathManager>();
        for (Path* p : pieces) road->LevelPaths.push_back(p);
        return road;
    }
    // Counts the end of the road.
    struct Ends : Behaviour {
        int count = 0;
        void End() { ++count; }
    };
};

TEST_F(PathTest, ALineGivesEvenStepsBetweenItsMarkersAndClampsAtBothEnds) {
    Path_Line* line = Line({3, 0, 1}, 10, 90);  // turned to run along +x
    Frames(1);
    const struct {
        float distance;
        Vec3 point;
    } cases[] = {{0, {3, 0, 1}}, {-5, {3, 0, 1}}, {2.5f, {5.5f, 0, 1}}, {10, {13, 0, 1}}, {40, {13, 0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_VEC_NEAR(line->GetPoint(c.distance), c.point);
    }
    // The piece's position is read at every call; its turn was taken when it started.
    line->transform()->SetPosition({0, 0, 0});
    line->transform()->SetRotation(Quat::Identity());
    EXPECT_VEC_NEAR(line->GetPoint(5), Vec3(5, 0, 0));
}

TEST_F(PathTest, ACurvedPieceWalksItsSegmentsAndTellsStraightFromBent) {
    Path_QuadCurved* curve = Curve();
    EXPECT_VEC_NEAR(curve->GetPoint(0), Vec3(0, 0, 0));
    EXPECT_VEC_NEAR(curve->GetPoint(-1), Vec3(0, 0, 0));
    // Handles along the chord: a straight blend, equal distances give equal steps.
    EXPECT_VEC_NEAR(curve->GetPoint(1), Vec3(0, 0, 1));
    EXPECT_VEC_NEAR(curve->GetPoint(3), Vec3(0, 0, 3));
    EXPECT_TRUE(curve->IsLinear);
    EXPECT_EQ(curve->PreSelectedIndex, 0);
    // A distance equal to a segment's end already belongs to the next segment, at its start.
    EXPECT_VEC_NEAR(curve->GetPoint(4), Vec3(0, 0, 4));
    EXPECT_EQ(curve->PreSelectedIndex, 1);
    // At or beyond the end of the last segment: the end of the road.
    EXPECT_VEC_NEAR(curve->GetPoint(8), Vec3(0, 0, 8));
    EXPECT_VEC_NEAR(curve->GetPoint(30), Vec3(0, 0, 8));

    // Turning the middle point by 20 degrees bends both segments into real cubics.
    Transform* mid = curve->Points[1].Get();
    mid->SetLocalRotation(Quat::Euler(0, 20, 0));
    curve->PreSelectedIndex = -1;  // the cache is only valid while the points stay put
    const Vec3 bent = curve->GetPoint(2);
    EXPECT_FALSE(curve->IsLinear);
    const Vec3 expected = Path_QuadCurved::QuadLerp({0, 0, 0}, Path_QuadCurved::ForwardHint(curve->Points[0].Get()),
                                                    Path_QuadCurved::BackHint(mid), mid->Position(), 0.5f);
    EXPECT_VEC_NEAR(bent, expected);
    EXPECT_LT(bent.x, -0.05f);  // the back handle swings left of the chord

    // Points with no handle length: the test normalises zero vectors to zero and calls it bent.
    for (auto& k : curve->Points) k->SetLocalScale({1, 1, 0});
    curve->PreSelectedIndex = -1;
    EXPECT_VEC_NEAR(curve->GetPoint(6), Path_QuadCurved::QuadLerp({0, 0, 4}, {0, 0, 4}, {0, 0, 8}, {0, 0, 8}, 0.5f));
    EXPECT_FALSE(curve->IsLinear);
}

TEST_F(PathTest, TheFollowerCarriesItsSurplusOverAndSwitchesOnePiecePerFrame) {
    Path_Line* first = Line({0, 0, 0}, 5);
    Path_Line* second = Line({0, 0, 5}, 20);
    Road({first, second});
    GameObject* car = GameObject::Create("Car");
    auto* follower = car->AddComponent<PathFollower>();
    follower->MoveSpeed = 10;
    follower->RotationLerpSpeed = 5;
    Frames(1);
    EXPECT_EQ(follower->CurrentPath.Get(), first);
    EXPECT_FALSE(follower->IsMoving());
    follower->Move(true);
    Frames(60);  // one second at 10 units a second: 5 units into the second piece
    EXPECT_EQ(follower->CurrentPathIndex, 1);
    EXPECT_NEAR(follower->TraveledDistance, 5, 1e-3f);
    EXPECT_VEC_NEAR(car->transform()->Position(), Vec3(0, 0, 10));

    // A frame long enough to cross more than the next piece: one switch, the new piece
    // clamps the whole surplus to its end, and the next frame switches again.
    follower->ResetData();
    car->SetActive(false);
    car->SetActive(true);
    Ends* ends = car->AddComponent<Ends>();
    follower->OnPathFinish.Add(ends, &Ends::End);
    follower->Move(true);
    FrameLoop::Frame(3.0f);  // 30 units: past the first piece with a surplus of 25
    EXPECT_EQ(follower->CurrentPathIndex, 1);
    EXPECT_NEAR(follower->TraveledDistance, 25, 1e-3f);
    EXPECT_VEC_NEAR(car->transform()->Position(), Vec3(0, 0, 25));  // the end of the second piece
    EXPECT_EQ(ends->count, 0);
    const Vec3 before = car->transform()->Position();
    FrameLoop::Frame(kDt);
    EXPECT_EQ(ends->count, 1);  // off the end: raised once, and the car is not moved that frame
    EXPECT_EQ(follower->CurrentPath.Get(), nullptr);
    EXPECT_VEC_NEAR(car->transform()->Position(), before);
    Frames(3);
    EXPECT_EQ(ends->count, 1);
}

TEST_F(PathTest, StoppingIsInstantWhileTheFacingKeepsTurning) {
    Path_Line* east = Line({0, 0, 0}, 50, 90);
    Road({east});
    GameObject* car = GameObject::Create("Car");  // facing +z, the road runs along +x
    auto* follower = car->AddComponent<PathFollower>();
    follower->MoveSpeed = 6;
    follower->RotationLerpSpeed = 3;
    Frames(1);
    follower->Move(true);
    Frames(6);
    follower->Move(false);
    const Vec3 stopped = car->transform()->Position();
    const float angleThen = Quat::Angle(car->transform()->Rotation(), Quat::Euler(0, 90, 0));
    EXPECT_GT(angleThen, 5.0f);  // still turning toward the road
    Frames(180);
    EXPECT_VEC_NEAR(car->transform()->Position(), stopped);
    EXPECT_LT(Quat::Angle(car->transform()->Rotation(), Quat::Euler(0, 90, 0)), 1.0f);
}

TEST_F(PathTest, ARoadFromLevelDataDrivesAndTheCheckerNamesBrokenPieces) {
    ASSERT_TRUE(Levels::Open(kLevels)) << Levels::Problems().size();
    ASSERT_TRUE(Levels::LoadScene(1));
    Frames(1);
    PathManager* road = PathManager::Instance.Get();
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->LevelPaths.size(), 2u);
    EXPECT_FLOAT_EQ(road->TotalLength(), 18);
    EXPECT_EQ(road->GetPath(2), nullptr);
    EXPECT_EQ(road->GetPath(-1), nullptr);
    // The line hands over to the bend where both meet.
    EXPECT_VEC_NEAR(road->GetPath(0)->GetPoint(10), road->GetPath(1)->GetPoint(0));
    EXPECT_VEC_NEAR(road->GetPath(1)->GetPoint(8), Vec3(5, 0, 14));

    std::string all;
    for (const auto& p : Levels::Check(kLevels + "/broken.json")) all += p + "\n";
    const char* expected[] = {
        "'Flat' (Path_Line): PathLength must be above 0, is 0.0",
        "'Flat' (Path_Line): needs LocalStart",
        "'Knot' (Path_QuadCurved): needs 3 Points for 2 segments, has 2",
        "'Knot' (Path_QuadCurved): SegmentsLength[1] must be above the entry before it (4.0), is 4.0",
        "'Bare' (Path_QuadCurved): SegmentsLength needs one entry per segment, has none",
        "'Road' (PathManager): LevelPaths needs at least one piece of road",
        "'Car' (PathFollower): MoveSpeed must be 0 or more, is -2.0",
    };
    for (const char* e : expected) EXPECT_NE(all.find(e), std::string::npos) << "wanted: " << e << "\n" << all;
    EXPECT_NE(all.find("broken.json /objects/1/components/0: 'Knot'"), std::string::npos) << all;
    Levels::Close();
}

}  // namespace
