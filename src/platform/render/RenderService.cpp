#include "platform/render/RenderService.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextLabel3D.h"
#include "platform/render/TrailEffect.h"

namespace {

RenderService* g_service = nullptr;

// Components that leave by swapping the last one into their slot.
template <class T>
void AddTo(std::vector<T*>& list, T& c) {
    if (c.serviceSlot_ >= 0) return;
    c.serviceSlot_ = int(list.size());
    list.push_back(&c);
}
template <class T>
void RemoveFrom(std::vector<T*>& list, T& c) {
    if (c.serviceSlot_ < 0) return;
    T* last = list.back();
    list[size_t(c.serviceSlot_)] = last;
    last->serviceSlot_ = c.serviceSlot_;
    list.pop_back();
    c.serviceSlot_ = -1;
}
// Cameras and lights keep the order they were enabled in: the first one wins.
template <class T>
void AddOrdered(std::vector<T*>& list, T& c) {
    if (c.listed_) return;
    c.listed_ = true;
    list.push_back(&c);
}
template <class T>
void RemoveOrdered(std::vector<T*>& list, T& c) {
    if (!c.listed_) return;
    c.listed_ = false;
    list.erase(std::remove(list.begin(), list.end(), &c), list.end());
}

// Entry `i` of a frame list, appended when the list is that short. Entries are overwritten
// in place with their strings and vectors, so a steady scene gathers without allocating.
// Draws cut off the end of a list wait here, buffers and all, for the next frame that needs
// more of them: the count of live effects, labels and sprites goes up and down all the time,
// and a draw destroyed at every dip would be allocated again at every rise.
template <class T>
std::vector<T>& Spares() {
    static std::vector<T> spares;
    return spares;
}

// A new effect draw comes with room for a burst (confetti, leaves, a cash puff and steam
// stay well under it), so the effects taking turns in a draw do not grow it in play.
constexpr size_t kParticlesPerDraw = 96;
void Prepare(ParticleSystemDraw& d) { d.particles.reserve(kParticlesPerDraw); }
template <class T>
void Prepare(T&) {}

template <class T>
T& Slot(std::vector<T>& list, size_t i) {
    if (i >= list.size()) {
        std::vector<T>& spares = Spares<T>();
        if (spares.empty()) {
            Prepare(list.emplace_back());
        } else {
            list.push_back(std::move(spares.back()));
            spares.pop_back();
        }
    }
    return list[i];
}

template <class T>
void Trim(std::vector<T>& list, size_t n) {
    std::vector<T>& spares = Spares<T>();
    while (list.size() > n) {
        spares.push_back(std::move(list.back()));
        list.pop_back();
    }
}

}  // namespace

RenderService::RenderService() : renderer_(std::make_unique<NullRenderer>()) {}

RenderService& RenderService::Get() {
    if (!g_service) {
        // Never deleted: components may leave it during static destruction at exit.
        g_service = new RenderService();
        World::AddService(g_service);
    }
    return *g_service;
}

RenderService* RenderService::Find() { return g_service; }

void RenderService::AddContributor(IRenderContributor* c) {
    auto& list = Get().contributors_;
    if (c && std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
}

void RenderService::RemoveContributor(IRenderContributor* c) {
    auto& list = Get().contributors_;
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

IRenderer& RenderService::Renderer() { return *Get().renderer_; }

void RenderService::SetRenderer(std::unique_ptr<IRenderer> r) {
    Get().renderer_ = r ? std::move(r) : std::make_unique<NullRenderer>();
}

const RenderFrame& RenderService::LastFrame() { return Get().frame_; }

Camera* RenderService::MainCamera() const {
    for (Camera* c : cameras_)
        if (c->CompareTag("MainCamera")) return c;
    return nullptr;
}

float RenderService::EffectRandom() { return Random::UnitFromBits(uint32_t(random_())); }

// ---------------------------------------------------------------- one frame

void RenderService::Render() {
    Gather(frame_, Time::DeltaTime());
    calling_ = contributors_;
    for (IRenderContributor* c : calling_)
        if (std::find(contributors_.begin(), contributors_.end(), c) != contributors_.end()) c->Contribute(frame_);
    renderer_->Draw(frame_);
}

void RenderService::Gather(RenderFrame& frame, float dt) {
    frame.ui.clear();
    frame.width = Input::ScreenWidth();
    frame.height = Input::ScreenHeight();
    GatherCamera(frame);
    GatherLight(frame);
    GatherMeshes(frame);
    GatherEffects(frame, dt);
    GatherLinesAndSprites(frame);
}

void RenderService::GatherCamera(RenderFrame& frame) {
    frame.camera = RenderCamera{};
    Camera* cam = MainCamera();
    if (!cam && !cameras_.empty()) cam = cameras_.front();
    if (cam) cam->WriteDraw(frame.camera);
}

void RenderService::GatherLight(RenderFrame& frame) {
    frame.light = RenderLight{};
    if (!lights_.empty()) lights_.front()->WriteDraw(frame.light);
}

void RenderService::GatherMeshes(RenderFrame& frame) {
    size_t n = 0;
    for (MeshRenderer* m : meshes_) m->WriteDraw(Slot(frame.meshes, n++));
    Trim(frame.meshes, n);
}

void RenderService::GatherEffects(RenderFrame& frame, float dt) {
    size_t n = 0;
    for (ParticleEffect* e : particles_) {
        e->Simulate(dt);
        if (e->ParticleCount() > 0) e->WriteDraw(Slot(frame.particles, n++));
    }
    Trim(frame.particles, n);

    n = 0;
    for (TrailEffect* t : trails_) {
        t->Sample(dt);
        if (t->WriteDraw(Slot(frame.lines, n))) ++n;
    }
    for (LineRenderer* l : lines_)
        if (l->WriteDraw(Slot(frame.lines, n))) ++n;
    Trim(frame.lines, n);
}

void RenderService::GatherLinesAndSprites(RenderFrame& frame) {
    size_t n = 0;
    for (SpriteRenderer* s : sprites_) s->WriteDraw(Slot(frame.sprites, n++));
    Trim(frame.sprites, n);
    n = 0;
    for (TextLabel3D* l : labels_) l->WriteDraw(Slot(frame.labels, n++));
    Trim(frame.labels, n);
}

// ---------------------------------------------------------------- components

void RenderService::Add(MeshRenderer& c) { AddTo(meshes_, c); }
void RenderService::Remove(MeshRenderer& c) { RemoveFrom(meshes_, c); }
void RenderService::Add(ParticleEffect& c) { AddTo(particles_, c); }
void RenderService::Remove(ParticleEffect& c) { RemoveFrom(particles_, c); }
void RenderService::Add(TrailEffect& c) { AddTo(trails_, c); }
void RenderService::Remove(TrailEffect& c) { RemoveFrom(trails_, c); }
void RenderService::Add(LineRenderer& c) { AddTo(lines_, c); }
void RenderService::Remove(LineRenderer& c) { RemoveFrom(lines_, c); }
void RenderService::Add(SpriteRenderer& c) { AddTo(sprites_, c); }
void RenderService::Remove(SpriteRenderer& c) { RemoveFrom(sprites_, c); }
void RenderService::Add(TextLabel3D& c) { AddTo(labels_, c); }
void RenderService::Remove(TextLabel3D& c) { RemoveFrom(labels_, c); }
void RenderService::Add(Light& c) { AddOrdered(lights_, c); }
void RenderService::Remove(Light& c) { RemoveOrdered(lights_, c); }
void RenderService::Add(Camera& c) { AddOrdered(cameras_, c); }
void RenderService::Remove(Camera& c) { RemoveOrdered(cameras_, c); }
