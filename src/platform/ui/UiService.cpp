#include "platform/ui/UiService.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "platform/core/GameObject.h"
#include "platform/core/ScratchList.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectClip.h"
#include "platform/ui/RectTransform.h"

namespace {
UiService*& Instance() {
    static UiService* s = nullptr;
    return s;
}

using Placement = RectTransform::Placement;
using Clip = std::optional<Rect>;  ///< screen pixels a subtree may show in; none: anywhere

// What a component is to the widget layer, worked out once per component (its class
// never changes) and kept in its widgetRoles_ byte.
enum Role : uint8_t { kKnown = 1, kLayout = 2, kGraphic = 4, kHandler = 8, kCanvas = 16, kClip = 32 };
uint8_t Roles(const Component* c) {
    if (!(c->widgetRoles_ & kKnown)) {
        uint8_t r = kKnown;
        if (dynamic_cast<const RectTransform*>(c)) r |= kLayout;
        if (dynamic_cast<const Graphic*>(c)) r |= kGraphic;
        if (dynamic_cast<const IPointerHandler*>(c)) r |= kHandler;
        if (dynamic_cast<const Canvas*>(c)) r |= kCanvas;
        if (dynamic_cast<const RectClip*>(c)) r |= kClip;
        c->widgetRoles_ = r;
    }
    return c->widgetRoles_;
}
bool Is(const Component* c, Role r) { return (Roles(c) & r) != 0; }

RectTransform* LayoutOf(const GameObject* go) {
    for (const auto& c : go->Components())
        if (Is(c.get(), kLayout) && !c->destroyed_) return static_cast<RectTransform*>(c.get());
    return nullptr;
}
bool HasCanvas(const GameObject* go) {
    for (const auto& c : go->Components())
        if (Is(c.get(), kCanvas) && !c->destroyed_) return true;
    return false;
}

// Sibling place of an object among its parent's children or the world's top objects.
int PlaceAmongSiblings(const GameObject* go) {
    if (go->ParentObject()) return go->transform()->SiblingIndex();
    const auto& roots = World::Roots();
    return int(std::find(roots.begin(), roots.end(), go) - roots.begin());
}
int Depth(const GameObject* go) {
    int d = 0;
    for (const GameObject* g = go->ParentObject(); g; g = g->ParentObject()) ++d;
    return d;
}
// Whether `a` comes before `b` in the world's hierarchy (parents first, then sibling
// order): canvases of equal sorting order draw in this order.
bool HierarchyBefore(const GameObject* a, const GameObject* b) {
    int da = Depth(a), db = Depth(b);
    bool aDeeper = da > db;
    const GameObject* x = a;
    const GameObject* y = b;
    while (da > db) x = x->ParentObject(), --da;
    while (db > da) y = y->ParentObject(), --db;
    if (x == y) return !aDeeper && a != b;  // one holds the other: the holder comes first
    while (x->ParentObject() != y->ParentObject()) x = x->ParentObject(), y = y->ParentObject();
    return PlaceAmongSiblings(x) < PlaceAmongSiblings(y);
}

bool ReleaseWasCanceled() {
    if (!Input::HasFocus()) return true;
    for (const Touch& t : Input::Touches())
        if (t.phase == TouchPhase::Canceled) return true;
    return false;
}

bool Live(const Component* c) { return !c->destroyed_ && c->IsActiveAndEnabled(); }

// The clip a node's graphics and subtree keep to: the one it is in, cut by its own RectClip.
Clip ClipOf(const GameObject* go, const Placement& here, const Clip& outer) {
    for (const auto& c : go->Components())
        if (Is(c.get(), kClip) && Live(c.get())) return RectClip::Cut(here, outer);
    return outer;
}
bool ShowsNothing(const Clip& clip) { return clip && !(clip->width > 0 && clip->height > 0); }

// Parents before children, siblings in order: the drawing order. A subtree clipped to
// nothing is not visited.
template <class Visit>
void WalkNode(GameObject* go, const Placement& here, const Clip& outer, Visit& visit) {
    const Clip clip = ClipOf(go, here, outer);
    if (ShowsNothing(clip)) return;
    visit(go, here, clip);
    for (Transform* child : go->transform()->Children()) {
        GameObject* c = child->gameObject();
        if (!c->ActiveInHierarchy()) continue;
        auto* rt = LayoutOf(c);
        WalkNode(c, rt ? rt->PlaceIn(here) : here, clip, visit);
    }
}

template <class Visit>
void WalkCanvas(Canvas* canvas, Visit& visit) {
    // The canvas drives its own rect.
    WalkNode(canvas->gameObject(), canvas->RootPlacement(), Clip(), visit);
}

// The reverse of the drawing order, stopping at the first hit. Outside a node's clip
// nothing of its subtree is hit, so the press goes on to what lies behind.
Graphic* HitNode(GameObject* go, const Placement& here, const Clip& outer, Vec2 screen) {
    const Clip clip = ClipOf(go, here, outer);
    if (clip && !clip->Contains(screen)) return nullptr;
    const auto& children = go->transform()->Children();
    for (size_t i = children.size(); i-- > 0;) {
        GameObject* child = children[i]->gameObject();
        if (!child->ActiveInHierarchy()) continue;
        auto* rt = LayoutOf(child);
        if (Graphic* g = HitNode(child, rt ? rt->PlaceIn(here) : here, clip, screen)) return g;
    }
    const auto& comps = go->Components();
    Affine2D inverse;
    bool inverted = false, invertible = false;
    for (size_t i = comps.size(); i-- > 0;) {
        if (!Is(comps[i].get(), kGraphic)) continue;
        auto* g = static_cast<Graphic*>(comps[i].get());
        if (!g->raycastTarget || !Live(g)) continue;
        if (!inverted) {
            invertible = here.toScreen.Inverse(inverse);
            inverted = true;
        }
        if (invertible && g->HitsLocalPoint(here, inverse.Apply(screen))) return g;
    }
    return nullptr;
}
}  // namespace

UiService::UiService() {
    order = kOrder;
    World::AddService(this);
    RenderService::AddContributor(this);
}

UiService& UiService::Get() {
    if (!Instance()) Instance() = new UiService();  // lives for the run, like the world's other services
    return *Instance();
}

UiService* UiService::Find() { return Instance(); }

void UiService::Add(Canvas& c) {
    if (std::find(canvases_.begin(), canvases_.end(), &c) == canvases_.end()) canvases_.push_back(&c);
}
void UiService::Remove(Canvas& c) { canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &c), canvases_.end()); }
void UiService::Add(Button& b) {
    if (std::find(buttons_.begin(), buttons_.end(), &b) == buttons_.end()) buttons_.push_back(&b);
}
void UiService::Remove(Button& b) { buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), &b), buttons_.end()); }

const std::vector<Canvas*>& UiService::DrawOrder() {
    // Insertion sort: stable, in place, and quick for the handful of canvases a game has.
    auto& out = order_;
    out.clear();
    for (Canvas* c : canvases_) {
        if (!Live(c) || !c->IsRootCanvas()) continue;
        size_t at = out.size();
        while (at > 0) {
            const Canvas* prev = out[at - 1];
            bool after = c->sortingOrder != prev->sortingOrder ? c->sortingOrder > prev->sortingOrder
                                                               : !HierarchyBefore(c->gameObject(), prev->gameObject());
            if (after) break;
            --at;
        }
        out.insert(out.begin() + long(at), c);
    }
    return out;
}

std::vector<Canvas*> UiService::SortedCanvases() const {
    return const_cast<UiService*>(this)->DrawOrder();
}

Graphic* UiService::Raycast(Vec2 screen) {
    UiService* s = Find();
    if (!s) return nullptr;
    const auto& canvases = s->DrawOrder();
    for (size_t i = canvases.size(); i-- > 0;)
        if (Graphic* g = HitNode(canvases[i]->gameObject(), canvases[i]->RootPlacement(), Clip(), screen))
            return g;
    return nullptr;
}

bool UiService::IsPointerOverWidget() { return WidgetUnderPointer() != nullptr; }

GameObject* UiService::WidgetUnderPointer() {
    UiService* s = Find();
    Graphic* g = s ? s->hovered_.Get() : nullptr;
    return g ? g->gameObject() : nullptr;
}

GameObject* UiService::PressedObject() {
    UiService* s = Find();
    return s ? s->pressed_.Get() : nullptr;
}

bool UiService::IsHeldOver(const GameObject* go) {
    UiService* s = Find();
    return s && go && s->pressed_.Get() == go && s->pressInside_;
}

GameObject* UiService::HandlerFor(const Graphic* hit) {
    if (!hit) return nullptr;
    for (GameObject* g = hit->gameObject(); g; g = g->ParentObject()) {
        for (const auto& c : g->Components())
            if (Is(c.get(), kHandler) && Live(c.get())) return g;
        if (HasCanvas(g) && g->GetComponent<Canvas>()->IsRootCanvas()) break;
    }
    return nullptr;
}

void UiService::Deliver(GameObject* target, void (IPointerHandler::*what)(const PointerEventData&),
                        const PointerEventData& e) {
    if (!target) return;
    // Handlers may destroy or disable each other; take handles first.
    ScratchList<Handle> handlers;
    for (const auto& c : target->Components())
        if (Is(c.get(), kHandler)) handlers->push_back(c->GetHandle());
    for (Handle h : *handlers) {
        auto* c = static_cast<Component*>(Object::Resolve(h));
        if (!c || !Live(c)) continue;
        (dynamic_cast<IPointerHandler*>(c)->*what)(e);
    }
}

void UiService::Release(const PointerEventData& e, bool click) {
    GameObject* target = pressed_.Get();
    pressed_ = nullptr;
    pressInside_ = false;
    Ref<GameObject> keep = target;
    Deliver(target, &IPointerHandler::OnPointerUp, e);
    if (click && keep) Deliver(keep.Get(), &IPointerHandler::OnPointerClick, e);
}

void UiService::BeginFrame() {
    const Vec2 pos = Input::MousePosition();
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    const bool up = Input::GetMouseButtonUp(0);

    Graphic* hit = Raycast(pos);
    hovered_ = hit;
    GameObject* handler = HandlerFor(hit);

    if (down) {
        if (pressed_) Release({pos, pos - lastPosition_, pressPosition_}, false);  // its release never came
        pressed_ = handler;
        pressPosition_ = lastPosition_ = pos;
        pressInside_ = handler != nullptr;
        Deliver(handler, &IPointerHandler::OnPointerDown, {pos, Vec2::Zero(), pos});
    } else if (GameObject* target = pressed_.Get()) {
        if (!target->ActiveInHierarchy()) {
            pressed_ = nullptr;  // switched off mid-press: it hears nothing more
        } else if (held && pos != lastPosition_) {
            PointerEventData e{pos, pos - lastPosition_, pressPosition_};
            lastPosition_ = pos;
            Deliver(target, &IPointerHandler::OnDrag, e);
        }
    }

    GameObject* target = pressed_.Get();
    if (!target) {
        pressed_ = nullptr;
        pressInside_ = false;
        return;
    }
    pressInside_ = HandlerFor(hovered_.Get()) == target;
    if (up || !held) {
        // Where the pointer was let go decides the click, not where it was last dragged. A
        // release that the system made (focus lost, touch canceled) is no click.
        Release({pos, pos - lastPosition_, pressPosition_}, up && pressInside_ && !ReleaseWasCanceled());
        lastPosition_ = pos;
    }
}

void UiService::AppendDraws(UiDrawList& out) {
    // By index: refreshing a tint changes no list, but a button may go while others refresh.
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (Live(buttons_[i])) buttons_[i]->RefreshTint();
    auto draw = [&out](GameObject* go, const Placement& at, const Clip& clip) {
        for (const auto& c : go->Components()) {
            if (!Is(c.get(), kGraphic)) continue;
            auto* g = static_cast<Graphic*>(c.get());
            if (!Live(g)) continue;
            const size_t from = out.size();
            g->AppendDraws(at, out);
            if (clip)
                for (size_t i = from; i < out.size(); ++i) std::visit([&clip](auto& d) { d.clip = clip; }, out[i]);
        }
    };
    for (Canvas* c : DrawOrder()) WalkCanvas(c, draw);
}

void UiService::AppendDraws(std::vector<UiDraw>& out) {
    UiDrawList list;
    AppendDraws(list);
    out.insert(out.end(), list.begin(), list.end());
}

void UiService::Contribute(RenderFrame& frame) { AppendDraws(frame.ui); }
