#include "platform/physics/PhysicsService.h"

#include <bit>

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Transform.h"
#include "platform/data/Levels.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

namespace {

// A kinematic move longer than this in one step is a jump (a snap into a slot, a spawn),
// not a sweep: at the 50 Hz step it is 50 m/s, faster than anything in the shop is carried.
constexpr float kJumpMetres = 1.0f;

PhysicsService* g_service = nullptr;

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// Which Transforms lie above (and including) `t`, and that plus their versions: the second
// changes whenever anything in the chain moves or the chain itself changes.
void Stamp(const Transform* t, uint64_t& chain, uint64_t& stamp) {
    uint64_t c = 0, s = 0;
    for (; t; t = t->Parent()) {
        Handle h = t->GetHandle();
        c = Mix(c, (uint64_t(h.gen) << 32) | h.index);
        s = Mix(s, t->Version());
    }
    chain = c;
    stamp = Mix(s, c);
}

PhysicsPose PoseOf(const Transform& t) {
    PhysicsPose p;
    p.position = t.Position();
    p.rotation = t.Rotation();
    p.scale = t.LossyScale();
    return p;
}

// Bitwise, so a NaN written by a bug is pushed (and reported) once, not every step.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool Same(Vec3 a, Vec3 b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }
bool Same(const PhysicsShape& a, const PhysicsShape& b) {
    return a.kind == b.kind && Same(a.center, b.center) && Same(a.size, b.size) && Same(a.radius, b.radius) &&
           Same(a.height, b.height) && a.axis == b.axis;
}

// Calls `f` on every component of `go` while the object is alive and active; `f` returns
// false to stop. Handlers may add, remove or destroy anything, so everything is re-found
// by handle before each call.
template <class F>
void SendTo(GameObject& go, std::vector<Handle>& scratch, F&& f) {
    Handle object = go.GetHandle();
    scratch.clear();
    for (const auto& c : go.Components()) scratch.push_back(c->GetHandle());
    for (Handle h : scratch) {
        auto* g = static_cast<GameObject*>(Object::Resolve(object));
        if (!g || !g->ActiveInHierarchy()) return;
        auto* c = static_cast<Component*>(Object::Resolve(h));
        if (!c || c->destroyed_) continue;
        if (!f(*c)) return;
    }
}

}  // namespace

// ---------------------------------------------------------------- the service

PhysicsService& PhysicsService::Get() {
    if (!g_service) {
        // Never deleted: colliders may outlive everything else at exit.
        g_service = new PhysicsService();
        World::AddService(g_service);
    }
    return *g_service;
}

PhysicsService* PhysicsService::Find() { return g_service; }

PhysicsService::PhysicsService() : server_(PhysicsServer::Create()) {
    events_.reserve(kEventsReserved);  // a step's events are copied here; see the header
    ApplySettings();
}

void PhysicsService::ApplySettings() {
    server_->SetGravity(Levels::Settings().gravity);
    for (int a = 0; a < 32; ++a)
        for (int b = a; b < 32; ++b) server_->SetLayersCollide(a, b, Layers::Collides(a, b));
}

Collider* PhysicsService::ColliderOf(uint64_t userValue) {
    Handle h{uint32_t(userValue), uint32_t(userValue >> 32)};
    auto* c = dynamic_cast<Collider*>(Object::Resolve(h));
    return c && !c->destroyed_ ? c : nullptr;
}

void PhysicsService::FixedStep(float dt) {
    SyncTransforms();
    server_->Step(dt);
    WriteBack();
    Deliver();
}

// ---------------------------------------------------------------- colliders coming and going

void PhysicsService::Enable(Collider& c) {
    if (c.slot_ >= 0) return;
    // A world without colliders is a fresh start (a test, a new run): the settings may
    // have changed since it last had some.
    if (serverObjects_ == 0) ApplySettings();
    c.slot_ = int(colliders_.size());
    colliders_.push_back(&c);

    GameObject& go = *c.gameObject();
    Transform& t = *go.transform();
    c.roleDirty_ = true;
    ResolveRole(c);
    Stamp(&t, c.chain_, c.stamp_);
    PhysicsPose pose = PoseOf(t);
    c.asleep_ = false;
    if (c.handle_.IsNull()) {
        PhysicsObjectDef def = Desired(c);
        def.name = go.Path() + " (" + c.GetTypeInfo().name + ")";
        def.pose = pose;
        def.userValue = c.InstanceId();
        def.enabled = true;
        c.handle_ = server_->CreateObject(def);
        c.pushed_ = def;
        c.pushed_.name.clear();  // the server has it; every later copy of the def stays cheap
        ++serverObjects_;
    } else {
        Apply(c, Desired(c));
        server_->Teleport(c.handle_, pose);
        c.pushed_.pose = pose;
        server_->SetEnabled(c.handle_, true);
    }
    // Another collider of the object may have been the body until now.
    // Walked in place: items drawn from a pool come through here every few frames.
    if (go.GetComponent<Rigidbody>())
        for (const auto& comp : go.Components())
            if (auto* o = dynamic_cast<Collider*>(comp.get()); o && o != &c && o->slot_ >= 0) {
                o->roleDirty_ = true;
                Refresh(*o);
            }
}

void PhysicsService::Disable(Collider& c) {
    if (c.slot_ < 0) return;
    Unlist(c);
    if (!c.handle_.IsNull()) server_->SetEnabled(c.handle_, false);
    c.roleDirty_ = true;
    // If it was the body, another collider of the object takes over.
    if (GameObject* go = c.gameObject(); go && go->GetComponent<Rigidbody>()) RefreshObject(*go);
}

void PhysicsService::Release(Collider& c) {
    if (c.slot_ >= 0) Unlist(c);
    if (c.handle_.IsNull()) return;
    if (GameObject* go = c.gameObject()) released_.push_back({c.InstanceId(), go->GetHandle()});
    server_->DestroyObject(c.handle_);
    c.handle_ = {};
    --serverObjects_;
}

void PhysicsService::Unlist(Collider& c) {
    Collider* last = colliders_.back();
    colliders_[size_t(c.slot_)] = last;
    last->slot_ = c.slot_;
    colliders_.pop_back();
    c.slot_ = -1;
}

void PhysicsService::RefreshObject(GameObject& go) {
    for (const auto& comp : go.Components())
        if (auto* o = dynamic_cast<Collider*>(comp.get()); o && o->slot_ >= 0) {
            o->roleDirty_ = true;
            Refresh(*o);
        }
}

void PhysicsService::Refresh(Collider& c) {
    if (c.roleDirty_) ResolveRole(c);
    if (!c.handle_.IsNull()) Apply(c, Desired(c));
}

// ---------------------------------------------------------------- roles and fields

void PhysicsService::ResolveRole(Collider& c) {
    GameObject* go = c.gameObject();
    Rigidbody* rb = go->GetComponentInParent<Rigidbody>();
    c.rigidbody_ = rb;
    if (!rb) c.role_ = Collider::Role::Static;
    else if (rb->gameObject() == go && ElectBody(*rb) == &c) c.role_ = Collider::Role::Body;
    else c.role_ = Collider::Role::Part;
    c.roleDirty_ = false;
}

// The first enabled solid collider of the body's object, else its first enabled trigger.
Collider* PhysicsService::ElectBody(Rigidbody& rb) {
    Collider* trigger = nullptr;
    Collider* body = nullptr;
    for (const auto& comp : rb.gameObject()->Components()) {
        auto* o = dynamic_cast<Collider*>(comp.get());
        if (!o || o->destroyed_ || o->slot_ < 0) continue;
        if (!o->isTrigger) {
            body = o;
            break;
        }
        if (!trigger) trigger = o;
    }
    if (!body) body = trigger;
    rb.body_ = body;
    return body;
}

PhysicsObjectDef PhysicsService::Desired(Collider& c) const {
    PhysicsObjectDef d = c.pushed_;
    d.shape = c.Shape();
    d.isTrigger = c.isTrigger;
    d.friction = c.friction;
    d.bounciness = c.bounciness;
    d.layer = c.gameObject()->Layer();
    Rigidbody* rb = c.rigidbody_.Get();
    d.reportsEvents = rb != nullptr;
    d.bodyId = rb ? rb->InstanceId() : 0;
    if (!rb || c.role_ == Collider::Role::Static) {
        d.motion = PhysicsMotion::Static;
    } else if (c.role_ == Collider::Role::Part) {
        d.motion = PhysicsMotion::Kinematic;
    } else {
        d.motion = rb->isKinematic ? PhysicsMotion::Kinematic : PhysicsMotion::Dynamic;
        d.mass = rb->mass;
        d.useGravity = rb->useGravity;
        d.drag = rb->drag;
        d.angularDrag = rb->angularDrag;
        d.freeze = rb->FreezeBits();
    }
    return d;
}

// Pushes what differs from the server's copy. The motion goes last so a body turning
// dynamic starts with its new mass, shape and constraints.
void PhysicsService::Apply(Collider& c, const PhysicsObjectDef& want) {
    PhysicsServer& s = *server_;
    const PhysicsHandle h = c.handle_;
    PhysicsObjectDef& p = c.pushed_;
    if (!Same(want.shape, p.shape)) s.SetShape(h, want.shape);
    if (want.isTrigger != p.isTrigger) s.SetTrigger(h, want.isTrigger);
    if (!Same(want.friction, p.friction)) s.SetFriction(h, want.friction);
    if (!Same(want.bounciness, p.bounciness)) s.SetBounciness(h, want.bounciness);
    if (want.layer != p.layer) s.SetLayer(h, want.layer);
    if (want.reportsEvents != p.reportsEvents) s.SetReportsEvents(h, want.reportsEvents);
    if (want.bodyId != p.bodyId) s.SetBodyId(h, want.bodyId);
    if (!Same(want.mass, p.mass)) s.SetMass(h, want.mass);
    if (want.useGravity != p.useGravity) s.SetUseGravity(h, want.useGravity);
    if (!Same(want.drag, p.drag)) s.SetDrag(h, want.drag);
    if (!Same(want.angularDrag, p.angularDrag)) s.SetAngularDrag(h, want.angularDrag);
    if (want.freeze != p.freeze) s.SetFreeze(h, want.freeze);
    if (want.motion != p.motion) {
        s.SetMotion(h, want.motion);
        c.asleep_ = false;
    }
    PhysicsPose pose = p.pose;
    p = want;
    p.pose = pose;
}

// ---------------------------------------------------------------- the step

void PhysicsService::SyncTransforms() {
    for (size_t i = 0; i < colliders_.size(); ++i) Sync(*colliders_[i]);
}

void PhysicsService::Sync(Collider& c) {
    GameObject& go = *c.gameObject();
    const PhysicsMotion before = c.pushed_.motion;
    uint64_t chain, stamp;
    Stamp(go.transform(), chain, stamp);
    const bool reparented = chain != c.chain_;
    if (reparented || (c.role_ != Collider::Role::Static && !c.rigidbody_)) c.roleDirty_ = true;
    // A collider of a body's object turning trigger (or solid) may hand the body on.
    if (c.isTrigger != c.pushed_.isTrigger)
        if (Rigidbody* rb = c.rigidbody_.Get(); rb && rb->gameObject() == &go) RefreshObject(go);
    Refresh(c);
    const bool motionChanged = c.pushed_.motion != before;
    if (stamp != c.stamp_ || motionChanged) PushPose(c, reparented || motionChanged);
    c.chain_ = chain;
    c.stamp_ = stamp;
}

void PhysicsService::PushPose(Collider& c, bool jump) {
    PhysicsPose pose = PoseOf(*c.transform());
    switch (c.pushed_.motion) {
        case PhysicsMotion::Static: server_->Teleport(c.handle_, pose); break;
        case PhysicsMotion::Dynamic: server_->SetPose(c.handle_, pose); break;
        case PhysicsMotion::Kinematic:
            if (jump || Vec3::Distance(pose.position, c.pushed_.pose.position) > kJumpMetres)
                server_->Teleport(c.handle_, pose);
            else
                server_->SetPose(c.handle_, pose);
            break;
    }
    c.asleep_ = false;
    c.pushed_.pose = pose;
}

// A body that slept through the last write-back has not moved since.
void PhysicsService::WriteBack() {
    for (Collider* c : colliders_) {
        if (c->role_ != Collider::Role::Body || c->pushed_.motion != PhysicsMotion::Dynamic) continue;
        const bool asleep = server_->IsSleeping(c->handle_);
        if (asleep && c->asleep_) continue;
        c->asleep_ = asleep;
        PhysicsPose pose = server_->GetPose(c->handle_);
        Transform& t = *c->transform();
        t.SetPositionAndRotation(pose.position, pose.rotation);
        c->pushed_.pose.position = pose.position;
        c->pushed_.pose.rotation = pose.rotation;
        Stamp(&t, c->chain_, c->stamp_);
    }
}

// ---------------------------------------------------------------- events

void PhysicsService::Deliver() {
    events_ = server_->Events();
    for (const PhysicsEvent& e : events_) {
        if (e.type == PhysicsEventType::CollisionEnter) DeliverCollision(e);
        else DeliverTrigger(e);
    }
    released_.clear();  // their exits were in this step's events
}

GameObject* PhysicsService::ObjectOf(uint64_t userValue, Collider* alive) const {
    if (alive) return alive->gameObject();
    for (const Released& r : released_)
        if (r.userValue == userValue) return static_cast<GameObject*>(Object::Resolve(r.object));
    return nullptr;
}

// The other side is found once per side; before each call only its handle is checked, so a
// handler that destroyed it stops the rest being told.
class PhysicsService::Other {
public:
    explicit Other(uint64_t userValue) : c_(ColliderOf(userValue)), h_(c_ ? c_->GetHandle() : Handle{}) {}
    Collider* Get() const { return c_ && Object::IsAlive(h_) && !c_->destroyed_ ? c_ : nullptr; }

private:
    Collider* c_;
    Handle h_;
};

void PhysicsService::DeliverTrigger(const PhysicsEvent& e) {
    const bool exit = e.type == PhysicsEventType::TriggerExit;
    for (int side = 0; side < 2; ++side) {
        const uint64_t self = side == 0 ? e.userA : e.userB;
        const Other other(side == 0 ? e.userB : e.userA);
        // A receiver whose collider is gone can only be told that the overlap ended.
        Collider* own = ColliderOf(self);
        GameObject* receiver = ObjectOf(self, own);
        if (!receiver || (!exit && (!own || !other.Get()))) continue;
        SendTo(*receiver, scratch_, [&](Component& target) {
            Collider* o = other.Get();
            if (!o && !exit) return false;
            switch (e.type) {
                case PhysicsEventType::TriggerEnter: target.OnTriggerEnter(o); break;
                case PhysicsEventType::TriggerStay: target.OnTriggerStay(o); break;
                default: target.OnTriggerExit(o); break;
            }
            return true;
        });
    }
}

void PhysicsService::DeliverCollision(const PhysicsEvent& e) {
    for (int side = 0; side < 2; ++side) {
        Collider* receiver = ColliderOf(side == 0 ? e.userA : e.userB);
        const Other other(side == 0 ? e.userB : e.userA);
        Collider* o = other.Get();
        if (!receiver || !o) continue;
        Collision collision;
        collision.contacts.swap(contacts_);  // the last collision's storage, handed back below
        collision.contacts.clear();
        collision.collider = o;
        collision.rigidbody = o->attachedRigidbody();
        collision.gameObject = o->gameObject();
        collision.contactCount = e.contactCount;
        // The server's normals point from b toward a: toward the receiver when it is a.
        const float toward = side == 0 ? 1.0f : -1.0f;
        for (int i = 0; i < e.contactCount; ++i)
            collision.contacts.push_back({e.contacts[i].point, e.contacts[i].normal * toward});
        SendTo(*receiver->gameObject(), scratch_, [&](Component& target) {
            if (!other.Get()) return false;
            target.OnCollisionEnter(collision);
            return true;
        });
        contacts_.swap(collision.contacts);
    }
}
