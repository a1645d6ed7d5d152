/*
 * Holds what the worker tasks share: finding the points where items are fetched or delivered, and
 * ending a task. The look-ups map an item type to a tree or a tagged building. An empty result
 * means there is no point right now and the caller may ask again, while (0, 0, 0) is a real answer
 * for types without a place of their own.
 */
#include "workers/AITask.h"

#include "platform/core/Random.h"
#include "platform/data/Reflection.h"
#include "production/Tree.h"
#include "stations/ItemSpawner_PreDefined.h"
#include "workers/BuildingTag.h"

namespace {

// A tree of another kind would leave a red-bean worker swinging at beans it cannot take, so
// the draw is among the red-bean trees that offer beans, each as likely as the next.
Tree* RedBeanTree() {
    int count = 0;
    for (const Ref<Tree>& tree : Tree::FruitTrees) count += AITask::GrowsRedBeans(tree.Get()) ? 1 : 0;
    if (count == 0) return nullptr;
    // The pick counts down over matching trees only, since && skips pick-- for the others: with
    // pick 1, the first red-bean tree takes it to 0 and the second is returned.
    int pick = Random::Range(0, count);
    for (const Ref<Tree>& tree : Tree::FruitTrees)
        if (AITask::GrowsRedBeans(tree.Get()) && pick-- == 0) return tree.Get();
    return nullptr;
}

std::optional<Vec3> PositionOf(const Transform* point) {
    if (!point) return std::nullopt;
    return point->Position();
}

}  // namespace

bool AITask::GrowsRedBeans(const Tree* tree) {
    return tree && tree->Spawner && tree->Spawner->TargetItem &&
           tree->Spawner->TargetItem->Type == ItemType::Bean_red;
}

REGISTER_COMPONENT(AITask)
void AITask::Reflect(TypeBuilder<AITask>& t) { t.Method("SeekTarget", &AITask::SeekTarget); }

// The cancel comes before the raise because a listener may start a task inside it; cancelling
// afterwards could wipe out a wait this same task had just begun.
void AITask::FinishTask() {
    CancelInvoke("SeekTarget");
    OnTaskFinish.Raise();
}

std::optional<Vec3> AITask::GetItemLoadPoint(ItemType item) {
    switch (item) {
        case ItemType::Bean_red:
            if (Tree* tree = RedBeanTree()) return tree->transform()->Position();
            return std::nullopt;
        case ItemType::Bean_brown: return PositionOf(BuildingTag::GetLoadPoint(BuildingType::Factory_1));
        case ItemType::Cup: return PositionOf(BuildingTag::GetLoadPoint(BuildingType::Factory_2));
        case ItemType::Cash: break;
    }
    return Vec3::Zero();
}

std::optional<Vec3> AITask::getItemDeliverPoint(ItemType item) {
    switch (item) {
        case ItemType::Bean_brown: return PositionOf(BuildingTag::GetDeliverPoint(BuildingType::Factory_1));
        case ItemType::Cup: return PositionOf(BuildingTag::GetDeliverPoint(BuildingType::Factory_2));
        default: break;
    }
    return Vec3::Zero();
}
