/*
 * Keeps one map from building type to the tag that stands for it, so that a walking point can be
 * asked for by type alone. Awake creates the map on demand, hooks its clearing to the scene change
 * and enters the tag; the point getters go through Find and answer null at whichever step is
 * missing. The validator reports in the level data what would leave those lookups without an
 * answer.
 */
#include "workers/BuildingTag.h"

#include "frame/LevelLoad.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(BuildingTag)
void BuildingTag::Reflect(TypeBuilder<BuildingTag>& t) {
    t.Field("Type", &BuildingTag::Type)
        .Field("DeliverPoint", &BuildingTag::DeliverPoint)
        .Field("LoadPoint", &BuildingTag::LoadPoint);
    t.Validate([](BuildingTag& tag, ReadContext& ctx) {
        const std::string who = "'" + tag.Name() + "' (BuildingTag " + EnumName(tag.Type) + "): ";
        if (!tag.DeliverPoint) ctx.Problem(who + "needs DeliverPoint, where workers stand to deliver");
        if (!tag.LoadPoint && tag.Type != BuildingType::DriveThrough)
            ctx.Problem(who + "needs LoadPoint, where workers stand to fetch what it makes");
        // Both tags of a pair report each other, while the break holds a tag to one such line even
        // when three or more share its type.
        for (BuildingTag* other : ctx.ComponentsInFile<BuildingTag>())
            if (other != &tag && other->Type == tag.Type) {
                ctx.Problem(who + "a second tag for " + EnumName(tag.Type) + " (also on '" + other->Name() +
                            "'): a scene holds one building of each type");
                break;
            }
    });
}

void BuildingTag::ClearRegistry() { Buildings.reset(); }

void BuildingTag::Awake() {
    if (!Buildings) {
        const Delegate<> clear(&BuildingTag::ClearRegistry);
        // The map is dropped at a scene change but the subscription may remain, so the next scene
        // comes through here again; without the test the handler would pile up.
        if (!LevelLoad::OnSceneChange.Contains(clear)) LevelLoad::OnSceneChange.Add(clear);
        Buildings.emplace();
    }
    Ref<BuildingTag>& slot = (*Buildings)[Type];
    // Indexing the map makes an empty entry for a new type, which falls through to the assignment
    // below.
    if (slot && slot.Get() != this) {
        Log::Error("'" + gameObject()->Path() + "' (BuildingTag): " + EnumName(Type) + " is already '" +
                   slot->gameObject()->Path() + "'; this tag is not registered");
        return;
    }
    slot = this;
}

BuildingTag* BuildingTag::Find(BuildingType Type) {
    if (!Buildings) return nullptr;
    auto it = Buildings->find(Type);
    return it == Buildings->end() ? nullptr : it->second.Get();
}

Transform* BuildingTag::GetTrasnform(BuildingType Type) {
    BuildingTag* tag = Find(Type);
    return tag ? tag->transform() : nullptr;
}

Transform* BuildingTag::GetDeliverPoint(BuildingType Type) {
    BuildingTag* tag = Find(Type);
    return tag ? tag->DeliverPoint.Get() : nullptr;
}

Transform* BuildingTag::GetLoadPoint(BuildingType Type) {
    BuildingTag* tag = Find(Type);
    return tag ? tag->LoadPoint.Get() : nullptr;
}
