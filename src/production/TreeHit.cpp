/*
 * Turns a stick's swing into hits on trees. The trigger volume stays closed except between
 * ActivateCol and DeactiveCol; a "Tree" volume entered in that time leads to its Tree, whose Drop
 * gets the host and DropCount and decides for itself whether the hit counts.
 */
#include "production/TreeHit.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/render/TrailEffect.h"
#include "production/Tree.h"
#include "ui/Vibration.h"

namespace {
// Milliseconds of the buzz the player feels at each hit.
constexpr int kHitPulseMs = 20;

// Both the level check and Awake use this, so the volume that passes the check is the one opened
// in play. With several triggers the first one found wins.
Collider* HitVolume(const Component& c) {
    for (Collider* col : c.gameObject()->GetComponents<Collider>())
        if (col->isTrigger) return col;
    return nullptr;
}
}  // namespace

REGISTER_COMPONENT(TreeHit)
void TreeHit::Reflect(TypeBuilder<TreeHit>& t) {
    t.Field("DropCount", &TreeHit::DropCount).Field("Host", &TreeHit::Host).Field("StickTrail", &TreeHit::StickTrail);
    t.Method("ActivateCol", &TreeHit::ActivateCol).Method("DeactiveCol", &TreeHit::DeactiveCol);
    t.Validate([](TreeHit& h, ReadContext& ctx) {
        const std::string who = "'" + h.Name() + "' (TreeHit): ";
        if (!HitVolume(h)) ctx.Problem(who + "needs a trigger Collider on its own object: the stick's hit volume");
        if (!h.Host) ctx.Problem(who + "needs Host, the carrier that swings the stick and gets the beans");
        if (h.DropCount < 1)
            ctx.Problem(who + "DropCount must be 1 or more, is " + std::to_string(h.DropCount) +
                        ": its hits would knock nothing off");
    });
}

void TreeHit::Awake() {
    StickCol = HitVolume(*this);
    if (!StickCol) Log::Error("'" + gameObject()->Path() + "' (TreeHit): no trigger Collider on its object; it hits nothing");
    // Closes the volume before the first swing, whatever enabled state it was loaded with.
    DeactiveCol();
}

void TreeHit::ActivateCol() {
    if (StickCol) StickCol->SetEnabled(true);
    if (StickTrail) {
        StickTrail->Clear();  // no streak from where the last swing ended
        StickTrail->emitting = true;
    }
}

void TreeHit::DeactiveCol() {
    if (StickCol) StickCol->SetEnabled(false);
    if (StickTrail) StickTrail->emitting = false;
}

void TreeHit::OnTriggerEnter(Collider* other) {
    if (!other || !other->CompareTag("Tree")) return;
    // Searches upward because the tagged volume may sit on a child of the tree's object.
    Tree* tree = other->gameObject()->GetComponentInParent<Tree>();
    if (!tree) return;
    Carrier* host = Host.Get();
    // Comes before Drop, so the player feels the buzz even when the tree ignores the hit because
    // it is still shaking.
    if (host && host->IsPlayer()) Vibration::CreateOneShot(kHitPulseMs);
    tree->Drop(host, DropCount);
}
