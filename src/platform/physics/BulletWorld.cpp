// The Bullet backend of the physics server; with BulletMemory.cpp, the only file that sees Bullet.
//
// Every object is a btRigidBody (mass 0 for static and kinematic ones) so switching motion
// is a matter of flags. Its Bullet transform sits at the shape's centre, so the shape's
// centre offset needs no compound shape and the centre of mass is where the shape is.
#include "platform/physics/PhysicsServer.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <tuple>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/BulletMemory.h"

namespace {

// Collision filter groups by motion and trigger flag; the masks say which meet (the rules
// are listed at the end of PhysicsServer.h).
constexpr int kStaticSolid = 1 << 0;
constexpr int kStaticTrigger = 1 << 1;
constexpr int kKinematicSolid = 1 << 2;
constexpr int kKinematicTrigger = 1 << 3;
constexpr int kDynamicSolid = 1 << 4;
constexpr int kDynamicTrigger = 1 << 5;
constexpr int kDynamicAny = kDynamicSolid | kDynamicTrigger;
// The six group bits together, 63. A new group needs its own bit and a wider value here, or the
// groups that meet everything would miss it.
constexpr int kAllGroups = (1 << 6) - 1;

// Gives back exactly one bit, which is what lets MaskOf switch on it. A kinematic trigger, for
// example, gives 1 << 3 = 8. AddToWorld calls both, so a change of motion or trigger flag takes
// effect only when the object is added again.
int GroupOf(PhysicsMotion motion, bool trigger) {
    switch (motion) {
        case PhysicsMotion::Static: return trigger ? kStaticTrigger : kStaticSolid;
        case PhysicsMotion::Kinematic: return trigger ? kKinematicTrigger : kKinematicSolid;
        case PhysicsMotion::Dynamic: break;
    }
    return trigger ? kDynamicTrigger : kDynamicSolid;
}

// A pair forms only if each side's mask holds the other side's group, so this table must stay
// symmetric. Static solid lists the kinematic trigger, and the kinematic trigger, through the
// default case, lists everything. Static against static, static solid against kinematic solid, and
// kinematic solid against its own kind are left out on both sides.
int MaskOf(int group) {
    switch (group) {
        case kStaticSolid: return kDynamicAny | kKinematicTrigger;
        case kStaticTrigger: return kDynamicAny | kKinematicSolid | kKinematicTrigger;
        case kKinematicSolid: return kDynamicAny | kStaticTrigger | kKinematicTrigger;
        // Kinematic triggers and both dynamic groups. They ask for every group; what the other
        // side refuses is still refused.
        default: return kAllGroups;
    }
}

// What the pair filter and the queries read straight off a btCollisionObject:
// user index = layer, user index 2 = these bits, user index 3 = slot.
constexpr int kBitTrigger = 1;
constexpr int kBitReports = 2;

// A zero scale (a pop-in animation starts there) still needs a real shape.
constexpr float kMinExtent = 1e-3f;   // metres
// Raycast cuts longer distances to this, which also makes an infinite maxDistance usable: the end
// point of the ray stays finite.
constexpr float kMaxRay = 1e5f;       // metres; longer rays lose all float precision
// A body at rest can hover a little above what carries it, so a test with the bare bounds could
// miss it.
constexpr float kWakeMargin = 0.05f;  // metres around a moved or removed object

// Bullet's own defaults (0.8 m/s, 1 rad/s) put a slowly sliding item to sleep mid-slide.
constexpr float kSleepLinear = 0.1f;   // m/s
constexpr float kSleepAngular = 0.1f;  // rad/s

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(Quat q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }

// The short form for log messages: 0.05 prints as "0.05", where std::to_string would print
// "0.050000".
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

// The index fills the high half, so keys sort by slot first and by generation second. Index 2 with
// generation 3 gives 2 * 2^32 + 3. An object that reuses a slot has another generation and so
// another key, and is not mistaken for the one before it.
uint64_t KeyOf(PhysicsHandle h) { return (uint64_t(h.index) << 32) | h.generation; }

// The shape's dimensions after the pose's scale, which is what Bullet gets.
struct ScaledShape {
    PhysicsShapeKind kind = PhysicsShapeKind::Box;
    // The kind decides which of these dimensions count. The others stay at their defaults, so
    // SameGeometry can compare them all without looking at the kind.
    Vec3 halfExtents;    // box
    float radius = 0;    // sphere, capsule
    float cylinder = 0;  // capsule: the straight part between the caps
    int axis = 1;
    Vec3 center;
    // The centre is left out on purpose: a shifted centre only moves the body's transform, and the
    // Bullet shape can stay as it is.
    bool SameGeometry(const ScaledShape& o) const {
        return kind == o.kind && halfExtents == o.halfExtents && radius == o.radius &&
               cylinder == o.cylinder && axis == o.axis;
    }
};

ScaledShape ScaleShape(const PhysicsShape& shape, Vec3 scale) {
    Vec3 a{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    ScaledShape r;
    r.kind = shape.kind;
    r.axis = shape.axis;
    r.center = Vec3::Scale(shape.center, scale);
    switch (shape.kind) {
        case PhysicsShapeKind::Box:
            for (int i = 0; i < 3; ++i) r.halfExtents[i] = std::max(kMinExtent, shape.size[i] * a[i] * 0.5f);
            break;
        case PhysicsShapeKind::Sphere:
            // A Bullet sphere has a single radius, so the largest axis wins: radius 0.5 under
            // scale (1, 2, 1) becomes 1.
            r.radius = std::max(kMinExtent, shape.radius * std::max({a.x, a.y, a.z}));
            break;
        case PhysicsShapeKind::Capsule: {
            // The two axes across the capsule. For axis 1 they are 2 and 0, for axis 2 they are 0
            // and 1.
            int i = (shape.axis + 1) % 3, j = (shape.axis + 2) % 3;
            r.radius = std::max(kMinExtent, shape.radius * std::max(a[i], a[j]));
            // The height counts the caps, so both radii come off it. Height 2 with radius 0.5
            // leaves a straight part of 1. Height 1 with radius 1 would leave -1, which is raised
            // to 0: the capsule becomes a ball of diameter 2, taller than asked for.
            r.cylinder = std::max(0.0f, shape.height * a[shape.axis] - 2.0f * r.radius);
            break;
        }
    }
    return r;
}

// Builds `next` in the memory of `shape`, which holds a shape of the same kind and axis (so
// of the same class): a collider scaled by a clip every frame costs no allocation. The body
// keeps pointing at the same shape.
void RebuildInPlace(btCollisionShape* shape, const ScaledShape& next) {
    switch (next.kind) {
        case PhysicsShapeKind::Box: {
            auto* box = static_cast<btBoxShape*>(shape);
            // The explicit destructor call ends the old shape but keeps its memory, which still
            // belongs to the slot's unique_ptr. The new shape has to be built there at once, since
            // the body and the slot both go on using that address.
            box->~btBoxShape();
            new (box) btBoxShape(ToBt(next.halfExtents));
            return;
        }
        case PhysicsShapeKind::Sphere: {
            auto* sphere = static_cast<btSphereShape*>(shape);
            sphere->~btSphereShape();
            new (sphere) btSphereShape(next.radius);
            return;
        }
        case PhysicsShapeKind::Capsule: break;
    }
    // Capsules have a class for each axis. The casts are right only while this choice of class
    // matches the one in BuildShape.
    if (next.axis == 0) {
        auto* c = static_cast<btCapsuleShapeX*>(shape);
        c->~btCapsuleShapeX();
        new (c) btCapsuleShapeX(next.radius, next.cylinder);
    } else if (next.axis == 2) {
        auto* c = static_cast<btCapsuleShapeZ*>(shape);
        c->~btCapsuleShapeZ();
        new (c) btCapsuleShapeZ(next.radius, next.cylinder);
    } else {
        auto* c = static_cast<btCapsuleShape*>(shape);
        c->~btCapsuleShape();
        new (c) btCapsuleShape(next.radius, next.cylinder);
    }
}

// Turns the scaled dimensions into Bullet's own terms: half extents for a box, and for a capsule
// the distance between the cap centres, which is why the straight part is passed and not the full
// height. The plain btCapsuleShape stands along y, so it serves axis 1.
std::unique_ptr<btCollisionShape> BuildShape(const ScaledShape& s) {
    switch (s.kind) {
        case PhysicsShapeKind::Box: return std::make_unique<btBoxShape>(ToBt(s.halfExtents));
        case PhysicsShapeKind::Sphere: return std::make_unique<btSphereShape>(s.radius);
        case PhysicsShapeKind::Capsule: break;
    }
    if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, s.cylinder);
    if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, s.cylinder);
    return std::make_unique<btCapsuleShape>(s.radius, s.cylinder);
}

// One object, or a free place for one. The index never changes, while the generation tells apart
// the objects that use the slot in turn. Slots move in memory when the vector grows, so a Slot
// reference must not be kept across CreateObject; the body and shape sit behind pointers and keep
// their addresses, which Bullet relies on.
struct Slot {
    uint32_t index = 0;
    // Starts at 1 and skips 0 when it wraps, so a handle with generation 0 matches no object.
    uint32_t generation = 1;
    bool alive = false;
    // For a live slot this equals def.enabled between calls. Within a call it can differ for a
    // moment, while SetMotion or Refile takes the object out and puts it back.
    bool inWorld = false;
    // The checked settings, and what the Apply methods push into the body. For a dynamic object
    // the pose here goes stale as Bullet moves the body, so read it through CurrentPose. The two
    // velocities are used at creation only.
    PhysicsObjectDef def;
    ScaledShape scaled;
    // The body holds a plain pointer to the shape. Members are destroyed in reverse order, so with
    // the shape declared first the body goes before it.
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> body;

    PhysicsHandle Handle() const { return {index, generation}; }
    bool IsDynamic() const { return def.motion == PhysicsMotion::Dynamic; }
};

// A pair that touched in a step.
struct PairRecord {
    // The side with the lower key is always A, so a pair has one spelling no matter which object
    // Bullet lists first.
    uint64_t keyA = 0, keyB = 0;
    PhysicsHandle a, b;
    // Copied during the step, so an exit event can still carry the user values after one of the
    // objects has been destroyed.
    uint64_t userA = 0, userB = 0;
    bool trigger = false;
    bool touching = false;  // has a contact at distance <= 0 this step
    bool keep = true;       // still counts as a touching pair after this step
    const btPersistentManifold* manifold = nullptr;  // valid only while the step's events are built
    // Tells MakeEvent whether the contact normal has to be flipped to suit sides A and B.
    bool aIsBody0 = true;
    // Looks at the keys alone. A pair whose trigger flag changed between steps thus still lines up
    // with its older record in CollectEvents.
    bool operator<(const PairRecord& o) const { return keyA != o.keyA ? keyA < o.keyA : keyB < o.keyB; }
    bool SamePair(const PairRecord& o) const { return keyA == o.keyA && keyB == o.keyB; }
};

// The same order as PairRecord's, worked out from the handles because an event carries no keys.
bool EventBefore(const PhysicsEvent& x, const PhysicsEvent& y) {
    uint64_t xa = KeyOf(x.a), ya = KeyOf(y.a);
    return xa != ya ? xa < ya : KeyOf(x.b) < KeyOf(y.b);
}

// The broad phase's pair filter: motion groups first (Bullet's own rule), then the layer
// matrix, then "a trigger pair must matter to someone", then "not two parts of one body".
struct PairFilter final : btOverlapFilterCallback {
    const std::array<uint32_t, 32>* layers = nullptr;
    const std::vector<Slot>* slots = nullptr;

    // Asked when Bullet is about to file a pair. A refusal means no contact, no push and no event
    // for those two. The answer rests on the user indices and the slot, so these must be set
    // before the object is added, and a later change needs Refile.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        // One lookup is enough because SetLayersCollide keeps the matrix symmetric.
        if (!(((*layers)[a->getUserIndex()] >> b->getUserIndex()) & 1u)) return false;
        int bits = a->getUserIndex2() | b->getUserIndex2();
        // Two overlapping triggers that nobody listens to are dropped here, before they cost any
        // contact work. Solid pairs pass even without a listener, since they still have to push
        // each other.
        if ((bits & kBitTrigger) && !(bits & kBitReports)) return false;
        // Body id 0 stands for no shared body, so two objects that both have 0 may still meet.
        uint64_t bodyA = (*slots)[size_t(a->getUserIndex3())].def.bodyId;
        return bodyA == 0 || bodyA != (*slots)[size_t(b->getUserIndex3())].def.bodyId;
    }
};

// The test for rays and overlaps. It looks neither at the motion groups nor at the layer matrix,
// so a query can find a static object or one whose layer meets no other. A mask of 8 admits layer
// 3 alone.
bool AdmittedByQuery(const btBroadphaseProxy* proxy, uint32_t layerMask, bool includeTriggers) {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!((layerMask >> o->getUserIndex()) & 1u)) return false;
    return includeTriggers || !(o->getUserIndex2() & kBitTrigger);
}

// The base class keeps the nearest hit; only its group and mask test is replaced.
struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    uint32_t layerMask;
    bool includeTriggers;
    RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers)
        : ClosestRayResultCallback(from, to), layerMask(mask), includeTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return AdmittedByQuery(proxy, layerMask, includeTriggers);
    }
};

// Gathers the slot of each object that touches the probe. An object with several contact points is
// listed several times, and OverlapSphere removes the repeats afterwards.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    uint32_t layerMask;
    bool includeTriggers;
    const btCollisionObject* probe;
    std::vector<uint32_t> slots;
    OverlapCallback(uint32_t mask, bool triggers, const btCollisionObject* probe_)
        : layerMask(mask), includeTriggers(triggers), probe(probe_) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return AdmittedByQuery(proxy, layerMask, includeTriggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // A positive distance is a gap. Exactly 0 counts as an overlap.
        if (cp.getDistance() > 0) return 0;
        // The probe can come in on either side, so the object found is whichever one is not the
        // probe.
        const btCollisionObject* other = w0->getCollisionObject() == probe ? w1->getCollisionObject()
                                                                           : w0->getCollisionObject();
        slots.push_back(uint32_t(other->getUserIndex3()));
        return 0;
    }
};

struct WakeCallback final : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // Static and kinematic objects have no sleep to be woken from here. The forced form also
        // restarts a body's sleep timer.
        if (!o->isStaticOrKinematicObject()) o->activate(true);
        return true;
    }
};

// Most setters follow one path: Find resolves the handle, the value is checked, def records it,
// and an Apply method passes it to the body. Changes that the pair filter depends on end in
// Refile. Step then runs Bullet once, and CollectEvents turns its contacts into the list that
// Events returns.
class BulletWorld final : public PhysicsServer {
public:
    BulletWorld();
    ~BulletWorld() override;

    PhysicsHandle CreateObject(const PhysicsObjectDef& def) override;
    void DestroyObject(PhysicsHandle h) override;
    bool IsAlive(PhysicsHandle h) const override;

    void SetPose(PhysicsHandle h, const PhysicsPose& pose) override;
    void Teleport(PhysicsHandle h, const PhysicsPose& pose) override;
    PhysicsPose GetPose(PhysicsHandle h) const override;
    void SetShape(PhysicsHandle h, const PhysicsShape& shape) override;
    PhysicsShape GetShape(PhysicsHandle h) const override;

    void SetMotion(PhysicsHandle h, PhysicsMotion motion) override;
    PhysicsMotion GetMotion(PhysicsHandle h) const override;
    void SetMass(PhysicsHandle h, float kg) override;
    void SetUseGravity(PhysicsHandle h, bool use) override;
    void SetDrag(PhysicsHandle h, float perSecond) override;
    void SetAngularDrag(PhysicsHandle h, float perSecond) override;
    void SetFreeze(PhysicsHandle h, uint8_t freezeBits) override;
    void SetFriction(PhysicsHandle h, float friction) override;
    void SetBounciness(PhysicsHandle h, float bounciness) override;

    void SetLinearVelocity(PhysicsHandle h, Vec3 v) override;
    Vec3 GetLinearVelocity(PhysicsHandle h) const override;
    void SetAngularVelocity(PhysicsHandle h, Vec3 w) override;
    Vec3 GetAngularVelocity(PhysicsHandle h) const override;
    void AddVelocityChange(PhysicsHandle h, Vec3 dv) override;
    void AddAngularVelocityChange(PhysicsHandle h, Vec3 dw) override;
    void AddImpulse(PhysicsHandle h, Vec3 impulse) override;
    void AddTorqueImpulse(PhysicsHandle h, Vec3 impulse) override;
    bool IsSleeping(PhysicsHandle h) const override;
    void WakeUp(PhysicsHandle h) override;

    void SetTrigger(PhysicsHandle h, bool isTrigger) override;
    void SetEnabled(PhysicsHandle h, bool enabled) override;
    bool IsEnabled(PhysicsHandle h) const override;
    void SetLayer(PhysicsHandle h, int layer) override;
    void SetReportsEvents(PhysicsHandle h, bool reports) override;
    void SetBodyId(PhysicsHandle h, uint64_t bodyId) override;
    void SetUserValue(PhysicsHandle h, uint64_t value) override;
    uint64_t GetUserValue(PhysicsHandle h) const override;

    void SetGravity(Vec3 g) override;
    Vec3 Gravity() const override { return gravity_; }
    void SetLayersCollide(int layerA, int layerB, bool collide) override;
    bool LayersCollide(int layerA, int layerB) const override;

    void Step(float dt) override;
    const std::vector<PhysicsEvent>& Events() const override { return events_; }

    std::optional<PhysicsRaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                             uint32_t layerMask, bool includeTriggers) const override;
    std::vector<PhysicsHandle> OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                             bool includeTriggers) const override;
    PhysicsStats Stats() const override;

private:
    Slot* Find(PhysicsHandle h, const char* call);
    const Slot* Find(PhysicsHandle h, const char* call) const;
    void Complain(const Slot& s, const std::string& what) const;
    float CheckNonNegative(const Slot& s, const char* field, float v, float fallback) const;
    bool CheckLayer(const Slot* s, int layer) const;
    void SanitizeShape(const Slot& s, PhysicsShape& shape) const;
    bool SanitizePose(const Slot& s, PhysicsPose& pose) const;
    void SanitizeDef(Slot& s) const;

    btTransform BodyTransform(const Slot& s) const;
    PhysicsPose CurrentPose(const Slot& s) const;
    void Place(Slot& s);
    void Pose(PhysicsHandle h, const PhysicsPose& pose, bool teleport, const char* call);
    void Reshape(Slot& s);
    void ApplyMotion(Slot& s);
    void ApplyMass(Slot& s);
    void ApplyFreeze(Slot& s);
    void ApplyDamping(Slot& s);
    void ApplyGravity(Slot& s);
    void ApplyBits(Slot& s);
    void AddToWorld(Slot& s);
    void RemoveFromWorld(Slot& s);
    void Refile(Slot& s);
    void EndPairsOf(const Slot& s);
    void WakeAround(btVector3 min, btVector3 max);
    void Aabb(const Slot& s, btVector3& min, btVector3& max) const;
    void CollectEvents();
    PhysicsEvent MakeEvent(PhysicsEventType type, const PairRecord& p) const;

    // Each of these points at the ones above it, and members are destroyed from the bottom up, so
    // world_ goes first and config_ last. Keep the order.
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    // The pair cache holds a pointer to this filter, and the filter points at layers_ and slots_,
    // so a BulletWorld must stay at one address.
    PairFilter filter_;
    // One row for each layer; bit b of row a says whether a and b collide. Rows a and b are always
    // changed together.
    std::array<uint32_t, 32> layers_;
    bool layersChanged_ = false;
    Vec3 gravity_{0, -9.81f, 0};

    // Declared after world_, so the bodies are gone before the world is. The destructor therefore
    // has to take them out of it first.
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    static constexpr size_t kPairsReserved = 512, kEventsReserved = 512;
    // previous_ holds the touching pairs of the last step that someone listens to, in key order,
    // and current_ is filled by the step in progress. The merge in CollectEvents needs both
    // sorted.
    std::vector<PairRecord> previous_, current_;
    // pendingExits_ gathers between steps what EndPairsOf reports. laterEvents_ holds enters and
    // stays until the exits are in order, so that they can follow them in events_.
    std::vector<PhysicsEvent> pendingExits_, laterEvents_, events_;
};

BulletWorld::BulletWorld() {
    // Comes before the first Bullet object, so that what the objects below allocate already goes
    // through the pools.
    BulletMemory::Install();
    // Room for a busy shop's pairs and a step's events up front (the lists swap, so each
    // has it), so a step with more of them than any before takes nothing from the heap.
    for (auto* pairs : {&previous_, &current_}) pairs->reserve(kPairsReserved);
    for (auto* events : {&pendingExits_, &laterEvents_, &events_}) events->reserve(kEventsReserved);
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    // At the start every layer collides with every other and with itself.
    layers_.fill(~0u);
    // The filter points at the containers and not at their elements, so slots_ may grow without
    // these pointers going stale.
    filter_.layers = &layers_;
    filter_.slots = &slots_;
    world_->getPairCache()->setOverlapFilterCallback(&filter_);
    // Sleeping and static objects do not move; every path that moves one updates its bounds.
    world_->setForceUpdateAllAabbs(false);
    world_->setGravity(ToBt(gravity_));
}

BulletWorld::~BulletWorld() {
    // The world's destructor would touch every object still in it.
    for (Slot& s : slots_)
        if (s.inWorld) world_->removeRigidBody(s.body.get());
}

// ---------------------------------------------------------------- checks

Slot* BulletWorld::Find(PhysicsHandle h, const char* call) {
    return const_cast<Slot*>(std::as_const(*this).Find(h, call));
}

// The gate for handles: the index must exist, the slot must be in use and the generation must
// match. Otherwise the call is logged by name and null comes back, so a caller has only to stop.
// IsAlive makes the same test without logging.
const Slot* BulletWorld::Find(PhysicsHandle h, const char* call) const {
    if (h.index < slots_.size()) {
        const Slot& s = slots_[h.index];
        if (s.alive && s.generation == h.generation) return &s;
    }
    Log::Error(std::string("physics: ") + call + " with a " + (h.IsNull() ? "null" : "stale") +
               " handle; ignored");
    return nullptr;
}

void BulletWorld::Complain(const Slot& s, const std::string& what) const {
    std::string who = s.def.name.empty() ? "object " + std::to_string(s.index) : s.def.name;
    Log::Error("physics: [" + who + "] " + what);
}

// The caller chooses the fallback. At creation it is a fixed default; in a setter it is the
// present value, so a bad argument changes nothing. NaN and infinity are turned down as well as
// negative values.
float BulletWorld::CheckNonNegative(const Slot& s, const char* field, float v, float fallback) const {
    if (Finite(v) && v >= 0) return v;
    Complain(s, std::string(field) + " is " + Num(v) + ", needs a finite value >= 0; using " + Num(fallback));
    return fallback;
}

// A layer is used as a row index and as a shift count, so it has to lie in 0..31. Passing a slot
// means the caller will fall back to layer 0; passing null means it will drop the call. The log
// text follows that choice.
bool BulletWorld::CheckLayer(const Slot* s, int layer) const {
    if (layer >= 0 && layer < 32) return true;
    std::string what = "layer " + std::to_string(layer) + " is outside 0..31";
    if (s) Complain(*s, what + "; using 0");
    else Log::Error("physics: " + what + "; ignored");
    return false;
}

// Repairs the shape in place, field by field, so one bad value does not cost the others. Fields
// that the kind does not use are left unchecked. Zero sizes are allowed, because ScaleShape raises
// them to a small extent later.
void BulletWorld::SanitizeShape(const Slot& s, PhysicsShape& shape) const {
    if (shape.kind != PhysicsShapeKind::Box && shape.kind != PhysicsShapeKind::Sphere &&
        shape.kind != PhysicsShapeKind::Capsule) {
        Complain(s, "unknown shape kind " + std::to_string(int(shape.kind)) + "; using a box");
        shape.kind = PhysicsShapeKind::Box;
    }
    if (!Finite(shape.center)) {
        Complain(s, "shape center is not finite; using 0");
        shape.center = {};
    }
    if (shape.kind == PhysicsShapeKind::Box) {
        shape.size.x = CheckNonNegative(s, "box size x", shape.size.x, 1);
        shape.size.y = CheckNonNegative(s, "box size y", shape.size.y, 1);
        shape.size.z = CheckNonNegative(s, "box size z", shape.size.z, 1);
        return;
    }
    shape.radius = CheckNonNegative(s, "radius", shape.radius, 0.5f);
    if (shape.kind == PhysicsShapeKind::Capsule) {
        shape.height = CheckNonNegative(s, "capsule height", shape.height, 2);
        if (shape.axis < 0 || shape.axis > 2) {
            Complain(s, "capsule axis " + std::to_string(shape.axis) + " is not 0, 1 or 2; using 1");
            shape.axis = 1;
        }
    }
}

bool BulletWorld::SanitizePose(const Slot& s, PhysicsPose& pose) const {
    // This is the squared length, so the limit of 1e-12 below stands for a length of 1e-6. A
    // shorter quaternion gives no usable direction to normalise.
    float norm = Quat::Dot(pose.rotation, pose.rotation);
    if (Finite(pose.position) && Finite(pose.rotation) && Finite(pose.scale) && norm > 1e-12f) {
        pose.rotation = pose.rotation.Normalized();
        return true;
    }
    Complain(s, "pose is not finite or has a zero rotation");
    return false;
}

// Runs before anything is built from def, so the rest of CreateObject can use the values as they
// are. Each bad field is logged and replaced, and the object is still created.
void BulletWorld::SanitizeDef(Slot& s) const {
    PhysicsObjectDef& d = s.def;
    if (!SanitizePose(s, d.pose)) d.pose = PhysicsPose{};
    SanitizeShape(s, d.shape);
    if (d.motion != PhysicsMotion::Static && d.motion != PhysicsMotion::Kinematic &&
        d.motion != PhysicsMotion::Dynamic) {
        Complain(s, "unknown motion " + std::to_string(int(d.motion)) + "; using static");
        d.motion = PhysicsMotion::Static;
    }
    // Bullet takes mass 0 for an immovable body, so a dynamic object must have more than that.
    if (!(Finite(d.mass) && d.mass > 0)) {
        Complain(s, "mass is " + Num(d.mass) + ", needs > 0; using 1");
        d.mass = 1;
    }
    d.drag = CheckNonNegative(s, "drag", d.drag, 0);
    d.angularDrag = CheckNonNegative(s, "angular drag", d.angularDrag, 0.05f);
    if (!Finite(d.linearVelocity) || !Finite(d.angularVelocity)) {
        Complain(s, "velocity is not finite; using 0");
        d.linearVelocity = d.angularVelocity = {};
    }
    d.freeze &= FreezeAll;
    d.friction = CheckNonNegative(s, "friction", d.friction, 0.6f);
    if (!(Finite(d.bounciness) && d.bounciness >= 0 && d.bounciness <= 1)) {
        // A finite value moves to the nearer end, so 1.5 becomes 1 and -0.2 becomes 0. NaN and
        // infinity become 0.
        float fixed = Finite(d.bounciness) ? Mathf::Clamp01(d.bounciness) : 0.0f;
        Complain(s, "bounciness " + Num(d.bounciness) + " is outside 0..1; using " + Num(fixed));
        d.bounciness = fixed;
    }
    if (!CheckLayer(&s, d.layer)) d.layer = 0;
}

// ---------------------------------------------------------------- body state

btTransform BulletWorld::BodyTransform(const Slot& s) const {
    btTransform t(ToBt(s.def.pose.rotation), ToBt(s.def.pose.position));
    t.setOrigin(t * ToBt(s.scaled.center));
    return t;
}

PhysicsPose BulletWorld::CurrentPose(const Slot& s) const {
    // Bullet does not move static and kinematic objects, so the pose last set is exact and avoids
    // the rounding of a trip through the body.
    if (!s.IsDynamic()) return s.def.pose;
    const btTransform& t = s.body->getWorldTransform();
    PhysicsPose p;
    p.rotation = FromBt(t.getRotation());
    p.position = FromBt(t.getOrigin()) - p.rotation * s.scaled.center;
    // Bullet knows nothing of the scale, which is already worked into the shape.
    p.scale = s.def.pose.scale;
    return p;
}

// Puts the body where def.pose says. A kinematic body keeps its previous transform as the
// start of its move so Bullet derives the velocity that pushes dynamic bodies out of its way.
void BulletWorld::Place(Slot& s) {
    btRigidBody& b = *s.body;
    b.setWorldTransform(BodyTransform(s));
    if (s.def.motion != PhysicsMotion::Kinematic) b.setInterpolationWorldTransform(b.getWorldTransform());
    // A sleeping body would otherwise hang where it was put, even in mid-air.
    if (s.IsDynamic()) b.activate(true);
    if (s.inWorld) world_->updateSingleAabb(&b);
}

// Brings the Bullet shape in line with def.shape and the scale in def.pose. It does not move the
// body, so the caller must follow with Place, or a changed centre has no effect. When the scaled
// geometry is the same as before, only the centre is taken over.
void BulletWorld::Reshape(Slot& s) {
    ScaledShape next = ScaleShape(s.def.shape, s.def.pose.scale);
    if (!next.SameGeometry(s.scaled)) {
        if (s.shape && next.kind == s.scaled.kind && next.axis == s.scaled.axis) {
            RebuildInPlace(s.shape.get(), next);
        } else {
            // This frees the old shape while the body still points at it, so nothing may use the
            // body until setCollisionShape has run.
            s.shape = BuildShape(next);
        }
        s.body->setCollisionShape(s.shape.get());
        s.scaled = next;
        // The inertia depends on the shape's dimensions, so it is worked out again for the same
        // mass.
        if (s.IsDynamic()) ApplyMass(s);
        // The pairs' algorithms suit the old shape kind and their manifolds hold points on the
        // old surface, which would keep a shrunken shape touching forever; the pairs stay.
        if (s.inWorld)
            world_->getPairCache()->cleanProxyFromPairs(s.body->getBroadphaseHandle(), dispatcher_.get());
    }
    // Needed for the case in which the geometry did not change and the block above was skipped.
    s.scaled.center = next.center;
}

// For dynamic objects only, as it gives the body a real mass. Gravity comes last because Bullet
// stores it as a force, mass times acceleration, which has to match the new mass.
void BulletWorld::ApplyMass(Slot& s) {
    btVector3 inertia(0, 0, 0);
    s.shape->calculateLocalInertia(s.def.mass, inertia);
    s.body->setMassProps(s.def.mass, inertia);
    s.body->updateInertiaTensor();
    ApplyGravity(s);
}

// Makes the body static, kinematic or dynamic, then applies again what depends on it. SetMotion
// takes the object out of the world first, since its collision group is fixed when it is added.
void BulletWorld::ApplyMotion(Slot& s) {
    btRigidBody& b = *s.body;
    // The old kinematic mark goes first. The static mark is Bullet's own: setMassProps sets it for
    // mass 0 and clears it otherwise.
    int flags = b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    switch (s.def.motion) {
        case PhysicsMotion::Static:
            b.setCollisionFlags(flags);
            b.setMassProps(0, btVector3(0, 0, 0));
            // addRigidBody puts a static body to sleep, unless it is still marked never to sleep.
            b.forceActivationState(ACTIVE_TAG);
            break;
        case PhysicsMotion::Kinematic:
            b.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            b.setMassProps(0, btVector3(0, 0, 0));
            // Keeps the object active, so that its moves are followed even after it has stood
            // still. The plain setActivationState cannot leave this state again, which is why the
            // other cases use the forced call too.
            b.forceActivationState(DISABLE_DEACTIVATION);
            break;
        case PhysicsMotion::Dynamic:
            b.setCollisionFlags(flags);
            ApplyMass(s);
            b.forceActivationState(ACTIVE_TAG);
            // The body must come to rest for the full time again before it may sleep.
            b.setDeactivationTime(0);
            break;
    }
    b.updateInertiaTensor();
    ApplyFreeze(s);
    ApplyDamping(s);
    ApplyGravity(s);
}

// A factor of 0 blocks an axis against later pushes, and multiplying by it also removes the speed
// the body already has there. With y frozen, (1, -3, 0) becomes (1, 0, 0). Lifting the freeze does
// not bring that speed back.
void BulletWorld::ApplyFreeze(Slot& s) {
    uint8_t f = s.def.freeze;
    auto axis = [f](int bit) { return (f & bit) ? 0.0f : 1.0f; };
    s.body->setLinearFactor(btVector3(axis(FreezePositionX), axis(FreezePositionY), axis(FreezePositionZ)));
    s.body->setAngularFactor(btVector3(axis(FreezeRotationX), axis(FreezeRotationY), axis(FreezeRotationZ)));
    s.body->setLinearVelocity(s.body->getLinearVelocity() * s.body->getLinearFactor());
    s.body->setAngularVelocity(s.body->getAngularVelocity() * s.body->getAngularFactor());
}

// Bullet damps as v *= (1 - d)^dt; d = 1 - exp(-drag) makes that v *= exp(-drag * dt), a
// per-second drag that does not depend on the step length.
void BulletWorld::ApplyDamping(Slot& s) {
    // For drag 1, d is about 0.632. Over half a second Bullet then keeps 0.368^0.5, about 0.607,
    // which is exp(-0.5). Drag 0 gives d = 0 and no damping.
    s.body->setDamping(1.0f - std::exp(-s.def.drag), 1.0f - std::exp(-s.def.angularDrag));
}

// The flag stops the world from writing its own gravity over a body that has it turned off. The
// value is set as well, because the flag by itself would leave the old force in place.
void BulletWorld::ApplyGravity(Slot& s) {
    btRigidBody& b = *s.body;
    int flags = b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    b.setFlags(s.def.useGravity ? flags : flags | BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(s.def.useGravity && s.IsDynamic() ? ToBt(gravity_) : btVector3(0, 0, 0));
}

// Copies layer, trigger and report flags to where the pair filter and the queries read them. A
// trigger still gets contacts, which events need, but they do not push. Call this before Refile,
// or the new pairs are judged by the old bits.
void BulletWorld::ApplyBits(Slot& s) {
    btRigidBody& b = *s.body;
    b.setUserIndex(s.def.layer);
    b.setUserIndex2((s.def.isTrigger ? kBitTrigger : 0) | (s.def.reportsEvents ? kBitReports : 0));
    int flags = b.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b.setCollisionFlags(s.def.isTrigger ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE : flags);
}

// The object's pairs start afresh here. A pair of a sleeping body and a static object is
// never tested again by Bullet (neither side is active), so it would stay empty: an overlap
// would end or never begin. Waking the bodies around a static object (or the dynamic body
// itself) lets the next step fill those pairs in.
void BulletWorld::AddToWorld(Slot& s) {
    int group = GroupOf(s.def.motion, s.def.isTrigger);
    world_->addRigidBody(s.body.get(), group, MaskOf(group));
    s.inWorld = true;
    ApplyGravity(s);  // addRigidBody overwrites a dynamic body's gravity with the world's
    if (s.IsDynamic()) {
        s.body->activate(true);
    } else if (s.def.motion == PhysicsMotion::Static) {
        btVector3 min, max;
        Aabb(s, min, max);
        WakeAround(min, max);
    }
}

// Bullet drops the object's pairs and contacts here, but previous_ is left alone. An object that
// is back before the next step therefore causes no exit by itself; a real departure needs
// EndPairsOf first.
void BulletWorld::RemoveFromWorld(Slot& s) {
    world_->removeRigidBody(s.body.get());
    s.inWorld = false;
}

// The broad phase only files pairs when a proxy is created or moves, so a changed filter
// input takes a fresh proxy. Its pairs come back at once, so nothing exits over this.
void BulletWorld::Refile(Slot& s) {
    // A disabled object has no proxy to replace. It picks up the new values when it is enabled.
    if (!s.inWorld) return;
    RemoveFromWorld(s);
    AddToWorld(s);
}

// The object leaves the world before the next step; its trigger pairs exit then, even if it
// comes back in between (it is a new overlap then, with a new enter).
void BulletWorld::EndPairsOf(const Slot& s) {
    uint64_t key = KeyOf(s.Handle());
    // The predicate also queues the exits, which works because erase_if asks it once for each
    // record. Solid pairs have no exit event and just vanish, so their next touch counts as a new
    // hit.
    std::erase_if(previous_, [&](const PairRecord& p) {
        if (p.keyA != key && p.keyB != key) return false;
        if (p.trigger) pendingExits_.push_back(MakeEvent(PhysicsEventType::TriggerExit, p));
        return true;
    });
}

// Follows the body's present transform, so callers that move or reshape an object must take the
// old bounds beforehand.
void BulletWorld::Aabb(const Slot& s, btVector3& min, btVector3& max) const {
    s.shape->getAabb(s.body->getWorldTransform(), min, max);
}

// Bullet leaves a sleeping body alone when the floor under it moves or goes away.
void BulletWorld::WakeAround(btVector3 min, btVector3 max) {
    btVector3 m(kWakeMargin, kWakeMargin, kWakeMargin);
    WakeCallback wake;
    broadphase_->aabbTest(min - m, max + m, wake);
}

// ---------------------------------------------------------------- objects

PhysicsHandle BulletWorld::CreateObject(const PhysicsObjectDef& def) {
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = uint32_t(slots_.size());
        slots_.emplace_back();
        slots_.back().index = index;
    }
    Slot& s = slots_[index];
    s.alive = true;
    s.def = def;
    SanitizeDef(s);
    s.scaled = ScaleShape(s.def.shape, s.def.pose.scale);
    s.shape = BuildShape(s.scaled);

    // The body starts with mass 0, and ApplyMotion gives it the real one. There is no motion
    // state, so this class writes and reads the transform directly on the body.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, s.shape.get());
    info.m_friction = s.def.friction;
    info.m_restitution = s.def.bounciness;
    info.m_linearSleepingThreshold = kSleepLinear;
    info.m_angularSleepingThreshold = kSleepAngular;
    s.body = std::make_unique<btRigidBody>(info);
    // The way back from a Bullet object to its slot, used by the pair filter, the events and the
    // queries. It stays valid because a slot never changes its index.
    s.body->setUserIndex3(int(index));
    ApplyBits(s);
    ApplyMotion(s);
    Place(s);
    if (s.IsDynamic()) {
        // ApplyFreeze ran while the velocity was still zero, so the frozen axes have to be masked
        // here again.
        s.body->setLinearVelocity(ToBt(s.def.linearVelocity) * s.body->getLinearFactor());
        s.body->setAngularVelocity(ToBt(s.def.angularVelocity) * s.body->getAngularFactor());
    }
    if (s.def.enabled) AddToWorld(s);
    return s.Handle();
}

// The order matters. Pairs end while the handle is still valid, the bounds are read while body and
// shape exist, and the neighbours wake once the object is gone. The body is then released before
// the shape it points at.
void BulletWorld::DestroyObject(PhysicsHandle h) {
    Slot* s = Find(h, "DestroyObject");
    if (!s) return;
    if (s->inWorld) {
        EndPairsOf(*s);
        btVector3 min, max;
        Aabb(*s, min, max);
        RemoveFromWorld(*s);
        WakeAround(min, max);
    }
    s->body.reset();
    s->shape.reset();
    s->def = PhysicsObjectDef{};
    s->alive = false;
    // Makes all handles given out so far stale. At the wrap 0 is passed over, since new slots
    // start at 1 as well.
    if (++s->generation == 0) s->generation = 1;
    freeSlots_.push_back(s->index);
}

bool BulletWorld::IsAlive(PhysicsHandle h) const {
    return h.index < slots_.size() && slots_[h.index].alive && slots_[h.index].generation == h.generation;
}

void BulletWorld::SetPose(PhysicsHandle h, const PhysicsPose& pose) { Pose(h, pose, false, "SetPose"); }

void BulletWorld::Teleport(PhysicsHandle h, const PhysicsPose& pose) { Pose(h, pose, true, "Teleport"); }

// Shared by SetPose and Teleport. A pose that fails the check leaves the object where it was. A
// dynamic body keeps its velocity in either case, because only the transform is written.
void BulletWorld::Pose(PhysicsHandle h, const PhysicsPose& pose, bool teleport, const char* call) {
    Slot* s = Find(h, call);
    if (!s) return;
    PhysicsPose p = pose;
    if (!SanitizePose(*s, p)) return;
    btVector3 oldMin, oldMax;
    Aabb(*s, oldMin, oldMax);
    // Shape work is needed only when the scale differs; a plain move stays cheap.
    bool rescale = !(p.scale == s->def.pose.scale);
    s->def.pose = p;
    if (rescale) Reshape(*s);
    Place(*s);
    // Start and end of the move are now the same, so a kinematic object gets no velocity from the
    // jump and does not fling what stands nearby. SetPose leaves the start behind, which makes the
    // move a sweep.
    if (teleport) s->body->setInterpolationWorldTransform(s->body->getWorldTransform());
    if (s->def.motion == PhysicsMotion::Static && s->inWorld) {
        btVector3 min, max;
        Aabb(*s, min, max);
        // The box covers the old and the new place. For a floor that rises from y 0..1 to 2..3 it
        // spans 0..3, so bodies that lost their support wake as well as those now in the way.
        min.setMin(oldMin);
        max.setMax(oldMax);
        WakeAround(min, max);
    }
}

PhysicsPose BulletWorld::GetPose(PhysicsHandle h) const {
    const Slot* s = Find(h, "GetPose");
    return s ? CurrentPose(*s) : PhysicsPose{};
}

void BulletWorld::SetShape(PhysicsHandle h, const PhysicsShape& shape) {
    Slot* s = Find(h, "SetShape");
    if (!s) return;
    PhysicsShape next = shape;
    SanitizeShape(*s, next);
    btVector3 oldMin, oldMax;
    Aabb(*s, oldMin, oldMax);
    // A dynamic body has moved since its pose was last set, and without this Place would throw it
    // back there. It must come before Reshape, because CurrentPose needs the old centre offset to
    // undo it.
    s->def.pose = CurrentPose(*s);
    s->def.shape = next;
    Reshape(*s);
    Place(*s);
    if (!s->IsDynamic() && s->inWorld) {
        btVector3 min, max;
        Aabb(*s, min, max);
        min.setMin(oldMin);
        max.setMax(oldMax);
        WakeAround(min, max);
    }
}

PhysicsShape BulletWorld::GetShape(PhysicsHandle h) const {
    const Slot* s = Find(h, "GetShape");
    return s ? s->def.shape : PhysicsShape{};
}

// Pairs are not ended here. A trigger overlap that the next step finds again goes on as a stay,
// without an exit and a new enter.
void BulletWorld::SetMotion(PhysicsHandle h, PhysicsMotion motion) {
    Slot* s = Find(h, "SetMotion");
    if (!s || s->def.motion == motion) return;
    if (motion != PhysicsMotion::Static && motion != PhysicsMotion::Kinematic && motion != PhysicsMotion::Dynamic) {
        Complain(*s, "unknown motion " + std::to_string(int(motion)) + "; ignored");
        return;
    }
    // Read while the object still counts as its old motion: for a dynamic one the true pose is in
    // the body, and afterwards def.pose is the one that counts.
    s->def.pose = CurrentPose(*s);
    bool wasInWorld = s->inWorld;
    if (wasInWorld) RemoveFromWorld(*s);
    s->def.motion = motion;
    // The object starts its new motion at rest.
    s->body->setLinearVelocity(btVector3(0, 0, 0));
    s->body->setAngularVelocity(btVector3(0, 0, 0));
    ApplyMotion(*s);
    s->body->setWorldTransform(BodyTransform(*s));
    // With start and end equal, an object that turns kinematic does not derive a velocity from its
    // last moves.
    s->body->setInterpolationWorldTransform(s->body->getWorldTransform());
    if (wasInWorld) AddToWorld(*s);
}

PhysicsMotion BulletWorld::GetMotion(PhysicsHandle h) const {
    const Slot* s = Find(h, "GetMotion");
    return s ? s->def.motion : PhysicsMotion::Static;
}

void BulletWorld::SetMass(PhysicsHandle h, float kg) {
    Slot* s = Find(h, "SetMass");
    if (!s) return;
    if (!(Finite(kg) && kg > 0)) {
        Complain(*s, "mass " + Num(kg) + " needs to be > 0; ignored");
        return;
    }
    s->def.mass = kg;
    // For static and kinematic objects the mass is only remembered. ApplyMotion uses it once they
    // turn dynamic.
    if (s->IsDynamic()) ApplyMass(*s);
}

void BulletWorld::SetUseGravity(PhysicsHandle h, bool use) {
    Slot* s = Find(h, "SetUseGravity");
    if (!s) return;
    s->def.useGravity = use;
    ApplyGravity(*s);
    // Otherwise a sleeping body would stay in the air after gravity is switched on.
    if (s->IsDynamic()) s->body->activate(true);
}

void BulletWorld::SetDrag(PhysicsHandle h, float perSecond) {
    Slot* s = Find(h, "SetDrag");
    if (!s) return;
    // The present drag is the fallback, so a bad value is logged and changes nothing.
    s->def.drag = CheckNonNegative(*s, "drag", perSecond, s->def.drag);
    ApplyDamping(*s);
}

void BulletWorld::SetAngularDrag(PhysicsHandle h, float perSecond) {
    Slot* s = Find(h, "SetAngularDrag");
    if (!s) return;
    s->def.angularDrag = CheckNonNegative(*s, "angular drag", perSecond, s->def.angularDrag);
    ApplyDamping(*s);
}

void BulletWorld::SetFreeze(PhysicsHandle h, uint8_t freezeBits) {
    Slot* s = Find(h, "SetFreeze");
    if (!s) return;
    s->def.freeze = freezeBits & FreezeAll;
    ApplyFreeze(*s);
}

void BulletWorld::SetFriction(PhysicsHandle h, float friction) {
    Slot* s = Find(h, "SetFriction");
    if (!s) return;
    s->def.friction = CheckNonNegative(*s, "friction", friction, s->def.friction);
    s->body->setFriction(s->def.friction);
}

void BulletWorld::SetBounciness(PhysicsHandle h, float bounciness) {
    Slot* s = Find(h, "SetBounciness");
    if (!s) return;
    // Unlike at creation, a value out of range is not clamped but dropped, and the old one stays.
    if (!(Finite(bounciness) && bounciness >= 0 && bounciness <= 1)) {
        Complain(*s, "bounciness " + Num(bounciness) + " is outside 0..1; ignored");
        return;
    }
    s->def.bounciness = bounciness;
    s->body->setRestitution(bounciness);
}

// ---------------------------------------------------------------- velocities

void BulletWorld::SetLinearVelocity(PhysicsHandle h, Vec3 v) {
    Slot* s = Find(h, "SetLinearVelocity");
    // Static and kinematic objects are passed over without a log entry; their motion comes from
    // their poses. The other velocity and impulse setters do the same.
    if (!s || !s->IsDynamic()) return;
    if (!Finite(v)) return Complain(*s, "linear velocity is not finite; ignored");
    s->body->activate(true);
    s->body->setLinearVelocity(ToBt(v) * s->body->getLinearFactor());
}

Vec3 BulletWorld::GetLinearVelocity(PhysicsHandle h) const {
    const Slot* s = Find(h, "GetLinearVelocity");
    // A kinematic object reports the velocity that Bullet derived from its move in the last step.
    return s && s->def.motion != PhysicsMotion::Static ? FromBt(s->body->getLinearVelocity()) : Vec3{};
}

void BulletWorld::SetAngularVelocity(PhysicsHandle h, Vec3 w) {
    Slot* s = Find(h, "SetAngularVelocity");
    if (!s || !s->IsDynamic()) return;
    if (!Finite(w)) return Complain(*s, "angular velocity is not finite; ignored");
    s->body->activate(true);
    s->body->setAngularVelocity(ToBt(w) * s->body->getAngularFactor());
}

Vec3 BulletWorld::GetAngularVelocity(PhysicsHandle h) const {
    const Slot* s = Find(h, "GetAngularVelocity");
    return s && s->def.motion != PhysicsMotion::Static ? FromBt(s->body->getAngularVelocity()) : Vec3{};
}

void BulletWorld::AddVelocityChange(PhysicsHandle h, Vec3 dv) {
    Slot* s = Find(h, "AddVelocityChange");
    if (!s || !s->IsDynamic()) return;
    if (!Finite(dv)) return Complain(*s, "velocity change is not finite; ignored");
    s->body->activate(true);
    // The mass plays no part here, unlike in AddImpulse. Only the added part is masked, since the
    // present velocity has no speed along a frozen axis.
    s->body->setLinearVelocity(s->body->getLinearVelocity() + ToBt(dv) * s->body->getLinearFactor());
}

void BulletWorld::AddAngularVelocityChange(PhysicsHandle h, Vec3 dw) {
    Slot* s = Find(h, "AddAngularVelocityChange");
    if (!s || !s->IsDynamic()) return;
    if (!Finite(dw)) return Complain(*s, "angular velocity change is not finite; ignored");
    s->body->activate(true);
    s->body->setAngularVelocity(s->body->getAngularVelocity() + ToBt(dw) * s->body->getAngularFactor());
}

void BulletWorld::AddImpulse(PhysicsHandle h, Vec3 impulse) {
    Slot* s = Find(h, "AddImpulse");
    if (!s || !s->IsDynamic()) return;
    if (!Finite(impulse)) return Complain(*s, "impulse is not finite; ignored");
    s->body->activate(true);
    // Bullet divides by the mass and applies the linear factor itself, so an impulse of 10 on 2 kg
    // adds 5 m/s along the free axes.
    s->body->applyCentralImpulse(ToBt(impulse));
}

void BulletWorld::AddTorqueImpulse(PhysicsHandle h, Vec3 impulse) {
    Slot* s = Find(h, "AddTorqueImpulse");
    if (!s || !s->IsDynamic()) return;
    if (!Finite(impulse)) return Complain(*s, "torque impulse is not finite; ignored");
    s->body->activate(true);
    // The world inertia follows the body's rotation only at each step; a pose set since then counts.
    s->body->updateInertiaTensor();
    s->body->applyTorqueImpulse(ToBt(impulse));
}

bool BulletWorld::IsSleeping(PhysicsHandle h) const {
    const Slot* s = Find(h, "IsSleeping");
    // A body that is only about to fall asleep still counts as awake. For static and kinematic
    // objects the answer is false.
    return s && s->IsDynamic() && s->body->getActivationState() == ISLAND_SLEEPING;
}

void BulletWorld::WakeUp(PhysicsHandle h) {
    Slot* s = Find(h, "WakeUp");
    if (s && s->IsDynamic()) s->body->activate(true);
}

// ---------------------------------------------------------------- flags

void BulletWorld::SetTrigger(PhysicsHandle h, bool isTrigger) {
    Slot* s = Find(h, "SetTrigger");
    if (!s || s->def.isTrigger == isTrigger) return;
    s->def.isTrigger = isTrigger;
    ApplyBits(*s);
    Refile(*s);
}

void BulletWorld::SetEnabled(PhysicsHandle h, bool enabled) {
    Slot* s = Find(h, "SetEnabled");
    if (!s || s->def.enabled == enabled) return;
    s->def.enabled = enabled;
    if (!enabled) {
        // Pairs end before the object is removed, and the bodies around it wake only afterwards,
        // when it no longer holds them up.
        EndPairsOf(*s);
        btVector3 min, max;
        Aabb(*s, min, max);
        RemoveFromWorld(*s);
        WakeAround(min, max);
        return;
    }
    // A kinematic object moved while disabled arrives there, it does not sweep across.
    s->body->setInterpolationWorldTransform(s->body->getWorldTransform());
    AddToWorld(*s);
}

bool BulletWorld::IsEnabled(PhysicsHandle h) const {
    const Slot* s = Find(h, "IsEnabled");
    return s && s->def.enabled;
}

void BulletWorld::SetLayer(PhysicsHandle h, int layer) {
    Slot* s = Find(h, "SetLayer");
    // The null slot makes the log say that the call was ignored, which is what happens: the old
    // layer stays.
    if (!s || !CheckLayer(nullptr, layer) || s->def.layer == layer) return;
    s->def.layer = layer;
    ApplyBits(*s);
    Refile(*s);
}

void BulletWorld::SetReportsEvents(PhysicsHandle h, bool reports) {
    Slot* s = Find(h, "SetReportsEvents");
    if (!s || s->def.reportsEvents == reports) return;
    s->def.reportsEvents = reports;
    ApplyBits(*s);
    Refile(*s);
}

void BulletWorld::SetBodyId(PhysicsHandle h, uint64_t bodyId) {
    Slot* s = Find(h, "SetBodyId");
    if (!s || s->def.bodyId == bodyId) return;
    s->def.bodyId = bodyId;
    // No ApplyBits here, because the pair filter reads the body id from the slot itself.
    Refile(*s);
}

void BulletWorld::SetUserValue(PhysicsHandle h, uint64_t value) {
    // Pairs already recorded keep the value they were recorded with, so an exit can still report
    // the old one.
    if (Slot* s = Find(h, "SetUserValue")) s->def.userValue = value;
}

uint64_t BulletWorld::GetUserValue(PhysicsHandle h) const {
    const Slot* s = Find(h, "GetUserValue");
    return s ? s->def.userValue : 0;
}

// ---------------------------------------------------------------- world

void BulletWorld::SetGravity(Vec3 g) {
    if (!Finite(g)) {
        Log::Error("physics: gravity is not finite; ignored");
        return;
    }
    gravity_ = g;
    world_->setGravity(ToBt(g));
    // Bullet hands a new gravity only to active bodies in its world. This loop also reaches those
    // that sleep or are disabled, and wakes them so that they react.
    for (Slot& s : slots_) {
        if (!s.alive || !s.IsDynamic()) continue;
        ApplyGravity(s);
        s.body->activate(true);
    }
}

void BulletWorld::SetLayersCollide(int layerA, int layerB, bool collide) {
    if (!CheckLayer(nullptr, layerA) || !CheckLayer(nullptr, layerB)) return;
    uint32_t bitA = 1u << layerA, bitB = 1u << layerB;
    // Both rows change together. Turning off layers 2 and 5 clears bit 5 in row 2 and bit 2 in row
    // 5. If the two layers are the same, both results are the same row, and writing it twice does
    // no harm.
    uint32_t rowA = collide ? layers_[layerA] | bitB : layers_[layerA] & ~bitB;
    uint32_t rowB = collide ? layers_[layerB] | bitA : layers_[layerB] & ~bitA;
    if (rowA == layers_[layerA] && rowB == layers_[layerB]) return;
    layers_[layerA] = rowA;
    layers_[layerB] = rowB;
    layersChanged_ = true;  // level settings set many pairs at once: refile once, at the next step
}

bool BulletWorld::LayersCollide(int layerA, int layerB) const {
    if (!CheckLayer(nullptr, layerA) || !CheckLayer(nullptr, layerB)) return false;
    return (layers_[layerA] >> layerB) & 1u;
}

// Old events go even when the step is skipped, so Events never shows them twice. Exits queued
// between steps survive a skipped step and are reported by the next one that runs.
void BulletWorld::Step(float dt) {
    events_.clear();
    if (!(Finite(dt) && dt > 0)) {
        Log::Error("physics: step of " + Num(dt) + " s needs a finite length > 0; skipped");
        return;
    }
    if (layersChanged_) {
        layersChanged_ = false;
        for (Slot& s : slots_)
            if (s.alive) Refile(s);
    }
    // With a substep limit of 0 Bullet takes one step of exactly dt. It neither splits the time
    // nor saves up a remainder.
    world_->stepSimulation(dt, 0);
    CollectEvents();
}

PhysicsEvent BulletWorld::MakeEvent(PhysicsEventType type, const PairRecord& p) const {
    PhysicsEvent e;
    e.type = type;
    e.a = p.a;
    e.b = p.b;
    e.userA = p.userA;
    e.userB = p.userB;
    // Only a new solid hit carries contact points. Records from earlier steps have no manifold any
    // more, so they must not get past this line.
    if (type != PhysicsEventType::CollisionEnter || !p.manifold) return e;
    const btPersistentManifold& m = *p.manifold;
    for (int i = 0; i < m.getNumContacts() && e.contactCount < 4; ++i) {
        const btManifoldPoint& cp = m.getContactPoint(i);
        if (cp.getDistance() > 0) continue;
        // The flip below makes the normal point from b toward a in every event, whichever of them
        // Bullet calls body 0. The separation is 0 or negative here, as open gaps were skipped,
        // and the point lies midway between the two surfaces.
        PhysicsContact& c = e.contacts[e.contactCount++];
        c.point = FromBt((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f);
        // Bullet's normal points from body 1 toward body 0.
        c.normal = FromBt(p.aIsBody0 ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB);
        c.separation = cp.getDistance();
    }
    return e;
}

// A pair begins touching with a contact at distance <= 0: manifolds with none are only
// overlapping bounds (Bullet makes one for every bounds overlap). A trigger pair lasts
// while that holds; a solid pair lasts while Bullet keeps any contact point (within its
// breaking distance), so a resting or pushed body that hovers around zero separation does
// not hit again every few steps.
void BulletWorld::CollectEvents() {
    current_.clear();
    const int count = dispatcher_->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        int bits = o0->getUserIndex2() | o1->getUserIndex2();
        // Solid pairs without a listener still push each other, but no event is built for them.
        if (!(bits & kBitReports)) continue;
        bool touching = false;
        for (int j = 0; j < m->getNumContacts() && !touching; ++j) touching = m->getContactPoint(j).getDistance() <= 0;
        bool trigger = bits & kBitTrigger;
        if (trigger && !touching) continue;
        const Slot& s0 = slots_[size_t(o0->getUserIndex3())];
        const Slot& s1 = slots_[size_t(o1->getUserIndex3())];
        PairRecord r;
        // Fixes sides A and B by key. Bullet's own order of the two bodies can change when a pair
        // is filed again.
        r.aIsBody0 = KeyOf(s0.Handle()) < KeyOf(s1.Handle());
        const Slot& a = r.aIsBody0 ? s0 : s1;
        const Slot& b = r.aIsBody0 ? s1 : s0;
        r.a = a.Handle();
        r.b = b.Handle();
        r.keyA = KeyOf(r.a);
        r.keyB = KeyOf(r.b);
        r.userA = a.def.userValue;
        r.userB = b.def.userValue;
        r.trigger = trigger;
        r.touching = touching;
        r.manifold = m;
        current_.push_back(r);
    }
    // Bullet's order depends on how the pairs came about. Sorting by key makes the events
    // repeatable and allows the merge below.
    std::sort(current_.begin(), current_.end());
    current_.erase(std::unique(current_.begin(), current_.end(),
                               [](const PairRecord& x, const PairRecord& y) { return x.SamePair(y); }),
                   current_.end());

    events_.swap(pendingExits_);  // exits of objects disabled or destroyed since the last step
    pendingExits_.clear();
    laterEvents_.clear();
    // Returns false for a solid pair that is near but has not begun touching: it is dropped.
    auto begin = [&](PairRecord& p) {
        // Clearing keep takes the pair out of current_ at the end. It then does not count as
        // already touching, so the step in which it really touches still reports the enter.
        if (!p.touching) return p.keep = false;
        laterEvents_.push_back(
            MakeEvent(p.trigger ? PhysicsEventType::TriggerEnter : PhysicsEventType::CollisionEnter, p));
        return true;
    };
    size_t i = 0, j = 0;
    // Walks both sorted lists side by side. If the last step had trigger pairs P and Q and this
    // one has Q and R, then P exits, Q stays and R enters. Equal keys move both lists on by one.
    while (i < previous_.size() || j < current_.size()) {
        if (j == current_.size() || (i < previous_.size() && previous_[i] < current_[j])) {
            if (previous_[i].trigger) events_.push_back(MakeEvent(PhysicsEventType::TriggerExit, previous_[i]));
            ++i;
        } else if (i == previous_.size() || current_[j] < previous_[i]) {
            begin(current_[j++]);
        } else {
            const PairRecord& was = previous_[i++];
            PairRecord& now = current_[j++];
            if (was.trigger == now.trigger) {
                // A solid pair that goes on touching gives no event, and it stays in the list even
                // if it has only a near contact in this step.
                if (now.trigger) laterEvents_.push_back(MakeEvent(PhysicsEventType::TriggerStay, now));
            } else {
                // A side turned trigger (or back): the old kind of contact ends, the new begins.
                if (was.trigger) events_.push_back(MakeEvent(PhysicsEventType::TriggerExit, was));
                begin(now);
            }
        }
    }
    // A total order, so a plain sort (which needs no buffer, unlike stable_sort) is as
    // repeatable; events of one pair differ at most in their stale user values.
    std::sort(events_.begin(), events_.end(), [](const PhysicsEvent& x, const PhysicsEvent& y) {
        if (EventBefore(x, y) || EventBefore(y, x)) return EventBefore(x, y);
        return std::tie(x.type, x.userA, x.userB) < std::tie(y.type, y.userA, y.userB);
    });
    // The exits of all pairs come before the enters and stays. The latter are in pair order
    // already, because the merge produced them that way.
    events_.insert(events_.end(), laterEvents_.begin(), laterEvents_.end());
    std::erase_if(current_, [](const PairRecord& p) { return !p.keep; });
    // Bullet may free or reuse a manifold before the next step, so the pointer must not outlive
    // this one.
    for (PairRecord& p : current_) p.manifold = nullptr;
    // Hands this step's pairs to the next one and keeps both buffers for reuse.
    previous_.swap(current_);
}

// ---------------------------------------------------------------- queries

std::optional<PhysicsRaycastHit> BulletWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                      uint32_t layerMask, bool includeTriggers) const {
    // The direction may have any length, as it is normalised here; distances therefore count in
    // metres and not in multiples of it.
    Vec3 dir = direction.Normalized();
    if (!Finite(origin) || !Finite(direction) || dir.SqrMagnitude() == 0 || std::isnan(maxDistance) ||
        maxDistance < 0) {
        Log::Error("physics: Raycast needs a finite origin, a non-zero direction and a distance >= 0; no hit");
        return std::nullopt;
    }
    float length = std::min(maxDistance, kMaxRay);
    if (length == 0) return std::nullopt;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayCallback cb(from, to, layerMask, includeTriggers);
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    const Slot& s = slots_[size_t(cb.m_collisionObject->getUserIndex3())];
    PhysicsRaycastHit hit;
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = FromBt(cb.m_hitNormalWorld).Normalized();
    // Bullet gives the hit as a fraction of the ray. A fraction of 0.25 on a ray of 20 m is a
    // distance of 5 m.
    hit.distance = cb.m_closestHitFraction * length;
    hit.object = s.Handle();
    hit.userValue = s.def.userValue;
    return hit;
}

std::vector<PhysicsHandle> BulletWorld::OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                                      bool includeTriggers) const {
    if (!Finite(center) || !(Finite(radius) && radius >= 0)) {
        Log::Error("physics: OverlapSphere needs a finite centre and a radius >= 0; nothing found");
        return {};
    }
    // A radius of 0 becomes 1 mm, so the call works as a test for a point.
    btSphereShape shape(std::max(radius, kMinExtent));
    // A passing object that is never added to the world. Disabled objects are not found, since the
    // test only goes through what the world holds.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapCallback cb(layerMask, includeTriggers, &probe);
    world_->contactTest(&probe, cb);
    // Sorting brings repeats together so that unique can remove them, and gives the result in slot
    // order, which is repeatable.
    std::sort(cb.slots.begin(), cb.slots.end());
    cb.slots.erase(std::unique(cb.slots.begin(), cb.slots.end()), cb.slots.end());
    std::vector<PhysicsHandle> out;
    out.reserve(cb.slots.size());
    for (uint32_t i : cb.slots) out.push_back(slots_[i].Handle());
    return out;
}

PhysicsStats BulletWorld::Stats() const {
    PhysicsStats st;
    // Free slots add 0 to both sums. Disabled objects count in the first one only.
    for (const Slot& s : slots_) {
        st.objects += s.alive;
        st.objectsInWorld += s.inWorld;
    }
    st.broadphasePairs = world_->getPairCache()->getNumOverlappingPairs();
    st.manifolds = dispatcher_->getNumManifolds();
    return st;
}

}  // namespace

// The way in from outside, as the class is local to this file. Every call makes a separate world,
// while Bullet's memory pools are shared between them.
std::unique_ptr<PhysicsServer> PhysicsServer::Create() { return std::make_unique<BulletWorld>(); }
