#pragma once
// A machine that turns one input item into one output item per work cycle: the roaster
// (red beans to brown) and the coffee machine (brown beans to cups). It takes its input
// from ResourceContainer at the start of a cycle and puts the product on Spawner's next
// free slot SpawnRates[level] seconds later; a cycle never starts while the output is full,
// and a running one always completes. Bought through an area (ISpendable), it then gains
// levels through its upgrade area: each level sets the work time, the intake's capacity and
// the output's size.
//
//   {"type": "Factory", "NeedsResource": true, "ResourceContainer": {"ref": "roaster_intake"},
//    "Spawner": {"ref": "roaster_output"}, "SpawnRates": [3, 2.2, 1.6], "ContainerMax": [12, 18, 24],
//    "StorageMax": [8, 12, 16], "LevelCap": 2, "Area": {"ref": "roaster_upgrade"},
//    "UpgradeCosts": [{"Items": [{"Type": "Bean_red", "Count": 15}]},
//                     {"Items": [{"Type": "Bean_red", "Count": 30}]}],
//    "ItemData": {"asset": "Items"}, "Anim": {"ref": "roaster_model"}, "WarningIcon": {"ref": "roaster_full"}}
#include <optional>
#include <vector>

#include "production/UpgradableBuilding.h"

class Animator;
class ClipPlayer;
class Container;
class Image;
class ItemSpawner;
class ItemTypeData;
class ParticleEffect;
class StartResource;

class Factory : public UpgradableBuilding {
    COFFEE_COMPONENT(Factory, UpgradableBuilding)

    bool NeedsResource = false;          ///< a cycle consumes one item of the intake; false: cycles run on nothing
    Ref<Container> ResourceContainer;    ///< the intake; its type is the input
    Ref<ItemSpawner> Spawner;            ///< the output storage; its template's type is the output
    std::vector<float> SpawnRates;       ///< seconds of one cycle per level, each > 0; LevelCap + 1 entries
    std::vector<int> ContainerMax;       ///< intake capacity per level; LevelCap + 1 entries
    std::vector<int> StorageMax;         ///< output slots per level; LevelCap + 1 entries
    Ref<GameObject> WarningIcon;         ///< optional; shown while held up by a full output
    Ref<ItemTypeData> ItemData;          ///< the icons' source
    Ref<Animator> Anim;                  ///< optional; the machine's animation, state "Work"
    Ref<ClipPlayer> UnlockAnim;          ///< optional; played when bought in play
    Ref<ParticleEffect> UnlockPs;        ///< optional; played, children too, when bought in play
    Ref<Image> InputItem_img;            ///< optional; shows the input's icon
    Ref<Image> OutputItem_img;           ///< optional; shows the output's icon
    Ref<::StartResource> StartResource;  ///< optional; a starter pile of input, activated with the factory
    Ref<GameObject> Pushobject;          ///< optional; shown when bought in play (not when restored)
    float SpawnTimer = 0;                ///< seconds into the current cycle
    bool HasUsedMaterial = false;        ///< a cycle is running (its input is consumed)

    void Unlock(bool Active) override;
    void JustUnlocked() override;
    void SetLevel(int Level) override;
    // Held up (true): the animation stands still and the warning shows; false resumes.
    void StopWorking(bool stop);
    // The output had a slot freed while held up.
    void OnFreeingUp();
    bool IsHeldUp() const { return heldUp_; }

    void Update() override;

private:
    // The animation's speed at a level: its own speed times SpawnRates[0] / SpawnRates[level],
    // so the machine moves faster as the work time shrinks.
    float WorkPace(int Level);
    void ShowIcons();

    bool heldUp_ = false;
    std::optional<float> animSpeed_;  // the animation's own speed, read before the first change
};
