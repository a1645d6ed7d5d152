#pragma once
// The player's character: a carrier the stick steers across the floor, relative to the
// camera's heading.
//
// On top of the carrier it keeps itself on walkable floor (a fan of downward probes just
// ahead of the body bends its path along edges), turns its model toward the stick, swings a
// stick while it stands among trees (axe mode), lets stations exchange items while the
// finger is up (the deplete handshake), tells the HUD about every item that arrives or
// leaves, buzzes briefly for cups and saves how much it carries.
//
//   {"type": "PlayerController", "GroundMask": ["Ground"], "PlayerSpeeds": [5.5],
//    "RotationSpeed": 12, "stayOnGroundStep": 10, "stayOnGroundMaxAngle": 60, "radius": 0.5,
//    "Graphics": {"ref": "player_graphics"}, "Stick": {"ref": "player_stick"},
//    "RawCarryDatas": [{"ref": "player_back"}, {"ref": "player_hand"}]}
//
// The object also needs a Rigidbody (dynamic, rotation frozen) with a solid collider on the
// "Player" layer. That layer does not meet items, so the pick-up volume is a trigger on a
// child object of a layer that does, with a PickUpVolume beside it (see PickUpVolume.h).
// Graphics holds the Animator: bool "IsRunning"; layer 1 (axe) with the states "Swing"
// and "Idle"; layer 2 (carrying in the hands).
#include <vector>

#include "items/Carrier.h"
#include "items/ItemType.h"
#include "platform/core/Event.h"
#include "production/TreeContacts.h"
#include "player/LayerMask.h"

class Animator;
class Rigidbody;

class PlayerController : public Carrier {
    COFFEE_COMPONENT(PlayerController, Carrier)

    /// The player, set when it is created.
    static inline Ref<PlayerController> Instance;

    LayerMask GroundMask;              ///< layers that count as walkable floor; empty: anywhere is floor
    int CurrentMoney = 0;              ///< the wallet's amount, kept in step with it for Coin_UI
    Ref<Transform> Graphics;           ///< the visible model: turned toward the stick, holds the Animator
    std::vector<float> PlayerSpeeds;   ///< metres per second per speed level, each >= 0; level 0 from creation
    float RotationSpeed = 0;           ///< turn rate of the model, about radians per second, >= 0
    float stayOnGroundStep = 0;        ///< degrees between two probe directions of the ground test, > 0
    float stayOnGroundMaxAngle = 0;    ///< degrees; probe angles stay below it; <= 0 with a mask: never moves
    float radius = 0;                  ///< metres ahead of the body where the floor is probed, >= 0
    Ref<Animator> Anim;                ///< the Animator of Graphics, taken when created
    bool CanMove = false;              ///< the stick is connected (not while a panel is open or the camera is away)
    Vec3 MoveDirection;                ///< the last requested direction: horizontal, unit length or zero
    float Speed = 0;                   ///< metres per second now; 0 while the finger is not dragging
    float MoveSpeed = 0;               ///< metres per second of the current speed level
    Ref<Transform> camTransfrom;       ///< the main camera's node, taken when the player starts
    Ref<Rigidbody> rb;                 ///< the player's own body, taken when created
    Ref<GameObject> Stick;             ///< the stick model, shown only in axe mode
    int TreeCount = 0;                 ///< trigger volumes tagged "Tree" the player overlaps now
    /// After each item that arrives on the player and each one taken through GetItem: the
    /// type and that type's new count.
    Event<ItemType, int> OnInventoryUpdate;
    /// The wallet's new amount, after each change of it (for Coin_UI).
    Event<int> OnMoneyChange;

    // ---- the carrier's protocol
    bool AutoDeplete() const override { return true; }
    bool IsPlayer() const override { return true; }
    void ItemArrive(Item* item) override;
    using Carrier::GetItem;
    Item* GetItem(ItemType Type) override;
    // Picks up items through the carrier, then counts trees.
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
    // The player is placed, never pooled: switching it off returns it nowhere.
    void OnDisable() override {}
    void OnDestroy() override;

    // ---- input (listeners of InputManager's Drag and OnDrag)
    void Move(Vec3 direction, float SpeedMultiplier);
    void OnTouch(bool OnTouch);
    // Connects (true) or disconnects (false) the two listeners and sets CanMove. Connecting
    // twice keeps one connection of each. Disconnecting also drops the speed (the body is
    // left alone until it is connected again).
    void Plug(bool In);
    void Stop(bool Stop);

    // ---- levels bought in the shop
    void SetPlayerCapacity(int Level);
    void SetSpeedLevel(int Level);

    // Writes "Player_Storage_" + type name = count carried, for every item type.
    void SaveData();
    // Listener of the HUD's panel event: no stick while a panel is open.
    void OnOpenPanel(bool Open);

    // The ground test: the walkable direction `d` and its angle `a` (degrees) from
    // MoveDirection, or false when no probe finds floor.
    bool FindGround(Vec3& d, float& a) const;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

protected:
    // Always true: the player engages every station it walks into.
    void SetAutoDeplete(bool) override {}

private:
    void WalletChanged();
    void AxeMode(bool on);
    void UpdateHandLayer(ItemType Type, int Count);
    void Turn(float dt);
    void Inventory(ItemType Type);

    TreeContacts trees_;  // the "Tree" volumes counted in TreeCount
};

// Notes.
//
// Trees are counted by volume, not by a bare number: a tree destroyed while the player
// stands in it reaches OnTriggerExit as a null collider, and only the list knows which
// count that was.
//
// The ground probes: 0, +s, -s, +2s, -2s, ... while k s < stayOnGroundMaxAngle, each a
// 2 m ray straight down from 1 m above the point `radius` ahead in that direction. The
// first hit wins and the speed is scaled by the cosine of its angle, so the player slides
// along an edge rather than stopping dead or leaving the floor. A step of 0 or less probes
// straight ahead only (any fan would never end).
//
// Turning skips a zero MoveDirection: there is nothing to face, and interpolating toward
// zero would snap the model to the world's forward.
