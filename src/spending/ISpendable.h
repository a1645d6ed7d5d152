#pragma once
// What a spend area or a cash area sells: a tile, a machine, a table, the drive-through,
// a customer's order. The area drives it:
//
//   Unlock(Active)   the area is set up; Active = bought in an earlier run (restore quietly),
//                    false = not bought yet (stay hidden or locked). Build and cash areas.
//   JustUnlocked()   bought just now, in play: show it with its unlock effects.
//   Upgrade(Active)  an upgrade area armed the target's current step; Active = that step is
//                    bought (now or in an earlier run), so the target advances.
class ISpendable {
public:
    virtual ~ISpendable() = default;
    virtual void Unlock(bool Active) = 0;
    virtual void JustUnlocked() = 0;
    virtual void Upgrade(bool Active) = 0;
};
