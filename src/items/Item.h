#pragma once
// One bean or cup in the world. Items come from the pool of their template, fly from
// holder to holder (GoTo), get knocked off trees with physics (DropFromTree), and when
// nobody could take them they lie on the ground in a hover look until a carrier walks
// over them.
//
// States: hanging on a tree (collision off, kinematic) / in a spawner slot (collision on,
// kinematic) / flying or held (collision off, kinematic) / falling (collision on,
// dynamic) / hovering (collision on, kinematic, hover look). Disabling the item returns
// it to its pool.
#include "frame/PooledBehaviour.h"
#include "items/ItemCarryType.h"
#include "items/ItemType.h"
#include "platform/core/Event.h"
#include "platform/core/Routine.h"

class Carrier;
class ClipPlayer;
class Rigidbody;
struct Collision;

class Item : public PooledBehaviour {
    COFFEE_COMPONENT(Item, PooledBehaviour)

    ItemType Type = ItemType::Bean_red;             ///< template value
    ItemCarryType CarryType = ItemCarryType::Back;  ///< which carrier stack it joins; template value
    float MoveDuration = 0;                         ///< seconds of every flight; <= 0 arrives at once
    Vec2 ArcAmount;                                 ///< (min, max) arc height of a curved flight, parent units; min exactly 0 flies straight
    Delegate<Item*> OnArrive;                       ///< one-shot: called when the current flight ends, then cleared
    Event<Item*> OnPick;                            ///< raised by Picked: the item is leaving its owner
    Ref<Rigidbody> rb;                              ///< found on the item's object when it is made
    Ref<Collider> Col;                              ///< found on the item's object when it is made; enabled while it can be picked or collide
    Ref<GameObject> Graphics;                       ///< the normal look
    Ref<GameObject> HoverObject;                    ///< the look of an item waiting on the ground
    Ref<ClipPlayer> Anim;                           ///< optional; found on the item's object when it is made
    Ref<Carrier> AutoCollectTarget;                 ///< who Collect offers the item to
    Wait::EndOfFrame FrameWait;                     ///< what every flight step ends with; made anew by Create
    RoutineHandle CurrentGo;                        ///< the running flight, if any
    int32_t OrderIndex = 0;                         ///< a grid spawner's slot number; the item never reads it
    bool ReadyForHover = false;                     ///< an auto-collect failed: the next low ground contact starts hovering

    void ObjectInitiated() override;

    // Called on a template: a copy from its pool, enabled, under `parent` at local
    // `position` with identity rotation and unit scale, collision on, default clip playing.
    // Leaves OnPick, ReadyForHover, the kinematic flag and the hover look as they were.
    Item* Create(Transform* parent, Vec3 position);

    // Switching off also makes the body kinematic; switching on leaves that flag alone.
    void ActivateCol(bool active);
    // The item is leaving whoever held it: cancels a pending Collect, raises OnPick.
    void Picked();
    // Flies to `target` (local to `parent`), re-parented there at once keeping its world
    // pose; `onArrive` runs one frame after it lands (a MoveDuration <= 0 lands it and
    // calls back at once, inside GoTo).
    // A running flight is abandoned without its callback.
    void GoTo(Transform* parent, Vec3 target, Delegate<Item*> onArrive);
    // Quadratic blend of three points, t clamped to 0..1.
    static Vec3 TriLerp(Vec3 p1, Vec3 p2, Vec3 p3, float t);
    // Knocks the item loose: "Bean_pop", collision on, dynamic, an instant velocity change
    // of `force` (mass does not matter) and, with `torque`, a random spin of 10 rad/s.
    void DropFromTree(Vec3 force, bool torque);
    // Offers the item to `carrier` after `delay` seconds (the delayed call "Collect").
    void AutoCollect(Carrier* carrier, float delay);
    void Collect();
    void HoverMode(bool active);
    void HoverCancel(Item* item);

    void OnCollisionEnter(const Collision& collision) override;

private:
    Routine _GoTo(Vec3 target);
    Routine _GoTo_Curved(Vec3 target);
    // A flight without duration still puts the item where it was sent.
    void Land(Vec3 target);
    // Ends a flight: takes the one-shot callback out before calling it, so a callback
    // that starts the next flight keeps that flight's own callback and handle.
    void Arrive();
};
