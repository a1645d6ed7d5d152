#pragma once
// What every holder of items offers the others: carriers (the player, workers) and
// stationary holders (containers).
//
// The deplete handshake: an area that a holder walks into registers its start/stop
// operation with AddForDepleteCallBack; the holder later calls every registered operation
// with true (start taking my items) or false (stop). The holder decides when; the area
// decides how fast and what it takes.
#include <cstddef>

#include "items/ItemType.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

class Item;
class IItemContainer;

/// Room a station makes for the carriers standing in it at once (all of a shop's workers and
/// the player), so one more walking in never grows its list in play.
inline constexpr size_t kCarriersAtOnce = 16;

// An area's start/stop operation: (the holder, true to start / false to stop). Two
// callbacks are equal when they bind the same object and the same method.
using DepleteCallBack = Delegate<IItemContainer*, bool>;

class IItemContainer {
public:
    virtual ~IItemContainer() = default;

    // World position of the holder; cash flights start here.
    virtual Vec3 BasePos() const = 0;
    // Removes and returns the most recently stored item of that type. Callers check
    // ItemCount first; an empty stack gives nothing (and an error line).
    virtual Item* GetItem(ItemType Type) = 0;
    virtual int ItemCount(ItemType Type) const = 0;
    // Whether the holder keeps that type at all (not whether it has any now).
    virtual bool HasItemType(ItemType Type) const = 0;
    virtual bool IsPlayer() const = 0;
    // Whether containers and spend areas engage this holder when it walks into them.
    virtual bool AutoDeplete() const = 0;
    // Set by a spend area while it drains this holder, so other spend areas wait.
    virtual bool Isdepleting() const = 0;
    virtual void SetIsdepleting(bool value) = 0;
    // A Priority callback goes before every other one.
    virtual void AddForDepleteCallBack(const DepleteCallBack& callback, bool Priority) = 0;
    virtual void RemoveFromDepleteCallBack(const DepleteCallBack& callback) = 0;
};
