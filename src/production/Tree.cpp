/*
 * Takes a tree from dormant to growing and then cycles its beans. Activate wires it up and either
 * fills it at once or plays "Tree_Pop", whose event calls SpawnItems; until that sets
 * Hasinitiated, Update and Drop return at once. From then on Update hangs beans at the back of
 * CurrentItems, while a shake started by Drop takes them from the front, gives their points back
 * to Spawner and counts them in lying_. Free points and lying_ together gate further growth, and
 * later changes in the number of hanging beans move the tree in and out of the shared FruitTrees
 * list.
 */
#include "production/Tree.h"

#include <algorithm>
#include <charconv>

#include "frame/LevelLoad.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "player/PlayerController.h"
#include "stations/ItemSpawner_PreDefined.h"

namespace {
constexpr const char* kPopClip = "Tree_Pop";
// Built once: the shake sets it every frame.
const std::string kMask = "_MaskTexture";
// Share of TextureOffset.y the scroll must pass before the beans fall.
constexpr float kDropPoint = 0.7f;
// Speed of a falling bean, metres per second, outward and upward from the trunk.
constexpr float kDropSpeed = 6.0f;
// Seconds a fallen bean flies freely before it heads for the hitter.
constexpr float kCollectDelay = 0.4f;
// What the space key knocks off (development shortcut).
constexpr int kShortcutDropCount = 2;
// A growth is due once SpawnRate has passed, not a frame later for float noise.
constexpr double kTimeTolerance = 1e-4;

// Level values as the designer wrote them (0.6, not 0.6000000238418579).
std::string Number(float v) {
    // to_chars writes the shortest text that reads back as the same float and adds no terminating
    // zero, so the string is built from the begin and end pointers.
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

// Matches the method name only; when in the clip the event fires is not looked at.
bool HasEvent(const AnimationClip& clip, const std::string& method) {
    return std::any_of(clip.events.begin(), clip.events.end(),
                       [&](const ClipEvent& e) { return e.method == method; });
}
}  // namespace

REGISTER_COMPONENT(Tree)
void Tree::Reflect(TypeBuilder<Tree>& t) {
    t.Field("Renderer", &Tree::Renderer)
        .Field("TextureOffset", &Tree::TextureOffset)
        .Field("NoiseSpeed", &Tree::NoiseSpeed)
        .Field("Spawner", &Tree::Spawner)
        .Field("ItemPoints", &Tree::ItemPoints)
        .Field("SpawnRate", &Tree::SpawnRate)
        .Field("MaxLying", &Tree::MaxLying)
        .Field("TreeHitps", &Tree::TreeHitps)
        .Field("Graphics", &Tree::Graphics);
    t.Method("SpawnItems", &Tree::SpawnItems);
    t.Validate([](Tree& tree, ReadContext& ctx) {
        const std::string who = "'" + tree.Name() + "' (Tree): ";
        // Written as a negated "greater than" so that NaN is reported too; "NoiseSpeed <= 0" would
        // let it through.
        if (!(tree.NoiseSpeed > 0))
            ctx.Problem(who + "NoiseSpeed must be more than 0 (offset units per second), is " +
                        Number(tree.NoiseSpeed) + ": the shake would never end");
        if (!(tree.TextureOffset.x > tree.TextureOffset.y))
            ctx.Problem(who + "TextureOffset.x (where the shake starts, " + Number(tree.TextureOffset.x) +
                        ") must be above TextureOffset.y (where it ends, " + Number(tree.TextureOffset.y) +
                        "): the shake scrolls downward");
        if (tree.TextureOffset.y > 0)
            ctx.Problem(who + "TextureOffset.y must be 0 or less, is " + Number(tree.TextureOffset.y) +
                        ": the beans drop at 0.7 * y, which the shake would never reach");
        if (tree.MaxLying < 1 || tree.MaxLying > 1000)
            ctx.Problem(who + "MaxLying is " + std::to_string(tree.MaxLying) +
                        ", needs 1..1000: the fallen beans that may lie untaken before the tree stops growing");
        if (tree.ItemPoints.size() < 2)
            ctx.Problem(who + "ItemPoints needs at least 2 points, has " + std::to_string(tree.ItemPoints.size()) +
                        ": a tree with fewer never offers beans to workers");
        for (size_t i = 0; i < tree.ItemPoints.size(); ++i)
            if (!tree.ItemPoints[i]) ctx.Problem(who + "ItemPoints[" + std::to_string(i) + "] links no object");
        if (!tree.Spawner) ctx.Problem(who + "needs Spawner, the ItemSpawner_PreDefined that grows its beans");
        if (!tree.Renderer) ctx.Problem(who + "needs Renderer, the crown whose \"_MaskTexture\" shows the shake");
        if (!tree.Graphics) ctx.Problem(who + "needs Graphics, the visuals shown when it comes alive");
        // Sticks strike, and the player swings at, only "Tree"-tagged volumes.
        bool struckVolume = false;
        for (Collider* col : tree.gameObject()->GetComponentsInChildren<Collider>(true))
            struckVolume = struckVolume || (col->isTrigger && col->CompareTag("Tree"));
        if (!struckVolume)
            ctx.Problem(who + "needs a trigger Collider tagged \"Tree\" on its object or a child: no stick could strike it");
        auto* clips = tree.GetComponent<ClipPlayer>();
        AnimationClip* pop = clips ? clips->FindClip(kPopClip) : nullptr;
        // The branches are chained because the later checks dereference clips and pop.
        if (!clips) {
            ctx.Problem(who + "needs a ClipPlayer on its own object, with the shake as default clip and \"Tree_Pop\"");
        } else if (!pop) {
            ctx.Problem(who + "its ClipPlayer has no \"Tree_Pop\" clip (played when its tile is bought)");
        } else {
            if (!clips->defaultClip) ctx.Problem(who + "its ClipPlayer needs a default clip: the shake played at each hit");
            if (pop->loop)
                ctx.Problem(who + "its \"Tree_Pop\" clip must not loop: growth starts when it ends");
            if (!HasEvent(*pop, "SpawnItems"))
                ctx.Problem(who + "its \"Tree_Pop\" clip needs an event calling \"SpawnItems\": without it a "
                                  "bought tree never grows");
        }
    });
}

// ---- registry --------------------------------------------------------------------------

Tree* Tree::GetFruitTree() {
    if (FruitTrees.empty()) return nullptr;
    // Relies on Range leaving out its upper bound: with 3 trees the index is 0, 1 or 2.
    return FruitTrees[size_t(Random::Range(0, int(FruitTrees.size())))].Get();
}

bool Tree::IsFruitTree() const {
    return std::find(FruitTrees.begin(), FruitTrees.end(), this) != FruitTrees.end();
}

void Tree::Leave() {
    // Looking first makes this harmless for a tree that is not listed, which happens when a drop
    // has already taken it out before OnDestroy. One erase is enough, as both places that add a
    // tree check IsFruitTree first.
    auto it = std::find(FruitTrees.begin(), FruitTrees.end(), this);
    if (it != FruitTrees.end()) FruitTrees.erase(it);
}

void Tree::ClearFruitTrees() { FruitTrees.clear(); }

void Tree::OnDestroy() { Leave(); }

// ---- coming alive and growing ----------------------------------------------------------

void Tree::Activate(bool New) {
    if (activated_) return;
    activated_ = true;
    // The handler is static, so the delegate is the same whichever tree builds it: the first tree
    // adds it, the others find it there, and it does not depend on one tree staying alive.
    const Delegate<> clear(&Tree::ClearFruitTrees);
    if (!LevelLoad::OnSceneChange.Contains(clear)) LevelLoad::OnSceneChange.Add(clear);
    if (!IsFruitTree()) FruitTrees.push_back(this);

    if (Graphics) Graphics->SetActive(true);
    CurrentItems.clear();
    // The spawner must know the points before SpawnItems asks it for space.
    if (Spawner) Spawner->SetPoints(ItemPoints);
    if (Renderer) TreeMat = Renderer->material();
    FrameEnd = Wait::EndOfFrame{};
    Anim = GetComponent<ClipPlayer>();
    if (New) {
        if (Anim) Anim->Play(kPopClip);
        return;
    }
    SpawnItems();
}

void Tree::SpawnItems() {
    if (Hasinitiated) return;
    if (!Spawner) {
        // Hasinitiated stays false on this path, so Update and Drop never reach the missing
        // spawner through this tree.
        Log::Error("'" + gameObject()->Path() + "' (Tree): no Spawner; it grows no beans");
        return;
    }
    // Bounded by the number of points as well as by HasSpace, so the loop ends even when Spawn
    // yields nothing and the space stays free: 3 points mean at most 3 tries.
    for (size_t i = 0; i < ItemPoints.size() && Spawner->HasSpace(); ++i) Grow();
    Hasinitiated = true;
}

void Tree::Grow() {
    // The caller has checked Spawner. A failed spawn leaves the list as it was, and Update tries
    // again after another SpawnRate.
    Item* bean = Spawner->Spawn(false);
    if (!bean) return;
    bean->ActivateCol(false);  // it hangs still until it is knocked off
    CurrentItems.push_back(bean);
    // Puts back a tree that a drop took out: left with 1 bean it stays away, and the growth that
    // makes 2 lists it again.
    if (!IsFruitTree() && int(CurrentItems.size()) >= MinFruitCount) FruitTrees.push_back(this);
}

void Tree::Update() {
    if (!Hasinitiated) return;
    const double now = Time::GameTimeExact();
    // With SpawnRate 3 and the last growth at 10, a frame at 12.99995 already counts, since
    // 2.99995 + 0.0001 is above 3. PreSpawnTime starts at 0, so the first check may find the wait
    // long over; with every point taken it only restarts the clock.
    if (now - PreSpawnTime + kTimeTolerance >= double(SpawnRate)) {
        // With every point taken the wait simply starts over, so a bean knocked off regrows
        // at the next expiry; so it does while too many fallen beans lie untaken.
        if (Spawner && Spawner->HasSpace() && LyingCount() < MaxLying) Grow();
        // Restarts from now instead of adding SpawnRate, so a long gap gives one growth and no
        // burst: last at 10, now 20, the next is due at 23.
        PreSpawnTime = now;
    }
    if (Input::GetKeyDown(Key::Space) && !IsShaking()) Drop(PlayerController::Instance.Get(), kShortcutDropCount);
}

// ---- shaking and dropping --------------------------------------------------------------

void Tree::Drop(Carrier* HitingCarier, int DropCount) {
    // The volume is live before the tree comes alive (and before "Tree_Pop" has played).
    if (!Hasinitiated || IsShaking()) return;
    // Stored before the routine starts because DropFruit reads it frames later. Hits during a
    // shake return above, so the receiver cannot change between the strike and the drop.
    CurrentCarrier = HitingCarier;
    CurrentNoise = StartRoutine(NoiseRoutine(DropCount));
    if (Anim) Anim->Play();
}

Routine Tree::NoiseRoutine(int DropCount) {
    // With offsets 0.6 to -0.6 and NoiseSpeed 2.4 the shake lasts about 1.2 / 2.4 = 0.5 seconds,
    // and the beans fall once the offset is below -0.42, after about 0.425 seconds.
    float current = TextureOffset.x;
    bool dropped = false;
    while (current > TextureOffset.y) {
        // The step comes before the drop test, so one long frame that jumps past both the drop
        // point and the end still drops the beans. The last offset may overshoot TextureOffset.y a
        // little.
        current -= Time::DeltaTime() * NoiseSpeed;
        if (TreeMat) TreeMat->SetTextureOffset(kMask, {0, current});
        if (current < kDropPoint * TextureOffset.y && !dropped) {
            // Without this flag each remaining frame below the drop point would knock off another
            // DropCount beans.
            dropped = true;
            DropFruit(DropCount);
        }
        co_await FrameEnd;
    }
    CurrentNoise.Clear();
}

void Tree::BeanPicked(Item* bean) {
    if (!bean) return;
    // Unsubscribes first, so a pooled bean's next life does not report to this tree unless it
    // drops the bean again. Taking it off lying_ may let growth resume.
    bean->OnPick.Remove(this, &Tree::BeanPicked);
    lying_.Remove(bean);
}

void Tree::DropFruit(int DropCount) {
    if (TreeHitps) TreeHitps->Play();
    const Vec3 trunk = transform()->Position();
    // Asking for 2 with 1 bean hanging drops 1; an empty tree only plays its effect.
    const int n = std::min(DropCount, int(CurrentItems.size()));
    for (int i = 0; i < n; ++i) {
        // Copied before the erase, which destroys the list's own entry.
        Ref<Item> ref = CurrentItems.front();
        CurrentItems.erase(CurrentItems.begin());
        Item* bean = ref.Get();
        if (!bean) continue;
        // Read before the bean is detached, as the parent is the hanging point to give back below.
        Transform* point = bean->transform()->Parent();
        bean->transform()->SetParent(nullptr, true);
        const Vec3 away = bean->transform()->Position() - trunk;
        // A bean hanging right at the trunk's position has no direction, so it gets zero here and
        // flies straight up. One hanging level with that position leaves at 45 degrees, about 4.24
        // metres per second outward and as much upward.
        const Vec3 u = away.SqrMagnitude() > 1e-12f ? away.Normalized() : Vec3::Zero();
        bean->DropFromTree((u + Vec3::Up()).Normalized() * kDropSpeed, true);
        if (Spawner && point) Spawner->AddPoint(point);
        // Growth stops at MaxLying, but beans already hanging can still fall, so both are counted:
        // 6 lying and 3 points reserve 9.
        lying_.Reserve(size_t(MaxLying) + ItemPoints.size());
        lying_.Add(bean);
        // A pooled bean keeps its OnPick list between lives; one entry per tree is enough.
        const Delegate<Item*> picked(this, &Tree::BeanPicked);
        if (!bean->OnPick.Contains(picked)) bean->OnPick.Add(picked);
        // Comes after the subscription, so that the pick this leads to is counted by BeanPicked.
        bean->AutoCollect(CurrentCarrier.Get(), kCollectDelay);
    }
    // Checked once after the whole drop: 3 beans less 2 leaves 1, below MinFruitCount, and workers
    // are no longer sent here.
    if (int(CurrentItems.size()) < MinFruitCount) Leave();
}
