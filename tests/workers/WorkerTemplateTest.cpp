// The shipped fruit bearer and bean tree (levels/templates) on a baked floor with real
// physics: walking up to the tree from any side, the worker's own swings knock the beans off
// and fill its back. The model, its swinging arm and the stick's hit volume come from the
// template, so a model turned away from where the worker faces shows here.
#include <ostream>
#include <string>

#include "WorkerFixtures.h"
#include "platform/data/Levels.h"

namespace {

struct Approach {
    const char* from;
    Vec3 start;  // metres from the tree
    unsigned seed;
};

std::ostream& operator<<(std::ostream& os, const Approach& a) { return os << a.from; }

class ShippedFruitBearerTest : public WorkerTest, public ::testing::WithParamInterface<Approach> {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        ASSERT_TRUE(Levels::Open(COFFEE_SOURCE_LEVELS)) << Levels::Problems().front();
    }
    void TearDown() override {
        Levels::Close();
        WorkerTest::TearDown();
    }
    // The floor baked as the shop bakes its own: trunks on the "Obstacle" layer are holes the
    // worker walks round, so it stands at the edge of the hole, not at the trunk.
    void ShopFloor() {
        WalkableFloor([](NavMeshSurface& surface) {
            surface.obstacleLayers = {"Obstacle"};
            surface.agentRadius = 0.4f;
            surface.cellSize = 0.3f;
            surface.cellHeight = 0.2f;
        });
    }
    Tree* ShippedTree(Vec3 at) {
        GameObject* copy = Instantiate(Levels::Template("RedBeanTree"), at, Quat::Identity());
        copy->SetActive(true);
        Tree* tree = copy->GetComponent<Tree>();
        tree->Activate(false);  // its tile was bought earlier: full at once
        return tree;
    }
};

TEST_P(ShippedFruitBearerTest, KnocksTheBeansOffWithItsOwnSwingsAndFillsUp) {
    // Laid out as the shop's first bean garden.
    std::vector<Tree*> garden{ShippedTree({-1.5f, 0, -1.4f}), ShippedTree({1.6f, 0, -0.8f}),
                              ShippedTree({-0.2f, 0, 1.8f})};
    ShopFloor();
    MakeBuilding(BuildingType::Factory_1, {-12, 0, -12}, {-12, 0, -9});
    Random::Seed(GetParam().seed);
    auto* tmpl = Levels::Template("Worker_FruitBearer")->GetComponent<Worker>();
    Worker* w = Hire(tmpl, GetParam().start);
    ASSERT_NE(w, nullptr);
    const int capacity = w->CarryDatas[ItemCarryType::Back]->capacity;
    ASSERT_GT(capacity, 0);

    int knockedForWorker = 0;
    std::vector<size_t> hanging;
    for (Tree* t : garden) hanging.push_back(t->CurrentItems.size());
    const bool filled = FramesUntil([&] {
        for (size_t i = 0; i < garden.size(); ++i) {
            const size_t now = garden[i]->CurrentItems.size();
            if (now < hanging[i] && garden[i]->CurrentCarrier.Get() == w) knockedForWorker += int(hanging[i] - now);
            hanging[i] = now;
        }
        return w->CurrentTaskIndexs == 1;
    }, int(15 / kDt));
    EXPECT_TRUE(filled) << "stood at the tree with TreeCount " << w->TreeCount << " and "
                        << w->ItemCount(ItemType::Bean_red) << " of " << capacity << " beans";
    EXPECT_GE(knockedForWorker, capacity) << "its back filled with beans it did not knock off";
}

std::vector<Approach> Approaches() {
    std::vector<Approach> all;
    const char* names[] = {"north", "northeast", "east", "southeast", "south", "southwest", "west", "northwest"};
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * 45.0f * Mathf::Deg2Rad;
        for (unsigned seed : {1u, 2u, 3u})
            all.push_back({names[i], {7 * std::sin(a), 0, 7 * std::cos(a)}, seed});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(FromEverySide, ShippedFruitBearerTest, ::testing::ValuesIn(Approaches()),
                         [](const ::testing::TestParamInfo<Approach>& info) {
                             return std::string(info.param.from) + "_" + std::to_string(info.param.seed);
                         });

}  // namespace
