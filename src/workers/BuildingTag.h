#pragma once
// Marks a building workers go to: where they stand to deliver to it and where they stand to
// fetch what it makes. Each tag registers itself when it is created, one per BuildingType in
// a scene; tasks look the points up by type.
//
//   {"type": "BuildingTag", "Type": "Factory_1", "DeliverPoint": {"ref": "roaster_in"},
//    "LoadPoint": {"ref": "roaster_out"}}
#include <map>
#include <optional>

#include "platform/core/Behaviour.h"
#include "workers/BuildingType.h"

class BuildingTag : public Behaviour {
    COFFEE_COMPONENT(BuildingTag, Behaviour)

    using Registry = std::map<BuildingType, Ref<BuildingTag>>;

    /// The tags of the current scene by type; none until the first tag of a scene is created,
    /// and none again once the level changes (LevelLoad::OnSceneChange).
    static inline std::optional<Registry> Buildings;

    BuildingType Type = BuildingType::DriveThrough;  ///< which building this is
    Ref<Transform> DeliverPoint;                     ///< where workers stand to hand items over
    Ref<Transform> LoadPoint;                        ///< where workers stand to fetch the product; not needed by the drive-through

    // The registered tag of that type and its points; nullptr when no tag of the type is
    // registered (or the tag lacks that point).
    static BuildingTag* Find(BuildingType Type);
    static Transform* GetTrasnform(BuildingType Type);
    static Transform* GetDeliverPoint(BuildingType Type);
    static Transform* GetLoadPoint(BuildingType Type);

    void Awake() override;

private:
    static void ClearRegistry();
};

// Notes.
//
// A second tag of a type that is already registered is refused with an error line (the
// level checker reports it first); the first one keeps the place. A registered tag that has
// been destroyed holds its place no longer: a new tag of its type takes it.
