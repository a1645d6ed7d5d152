#pragma once
// Routes the pointer to widgets and draws every canvas. Made on demand when the first
// Canvas or Button is enabled, so it runs in the game and in tests that step the frame loop.
//
// BeginFrame (order kOrder, after the input hook at 0, before any Update): the topmost
// raycast target under the pointer is found; a press goes to the handler object above it
// (see IPointerHandler.h), which then gets the drags, the release and perhaps the click.
// Render (as a contributor of the RenderService): every active graphic is appended to
// frame.ui, canvases by sorting order, then parents before children and siblings in order.
// Under an enabled RectClip (see RectClip.h) the entries carry the clip they keep to, and
// the raycast finds nothing outside it.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/RenderService.h"
#include "platform/ui/IPointerHandler.h"

class Button;
class Canvas;
class GameObject;
class Graphic;

class UiService final : public EngineService, public IRenderContributor {
public:
    static constexpr int kOrder = 10;  ///< after the engine's input hook (0)

    static UiService& Get();
    static UiService* Find();

    // ---- queries (safe without a service: nothing is over anything then) ----
    /// The topmost raycast target at a screen point (pixels, bottom-left), or null.
    static Graphic* Raycast(Vec2 screen);
    /// The pointer is over a raycast target (as of this frame's BeginFrame).
    static bool IsPointerOverWidget();
    /// The object of the topmost raycast target under the pointer, or null.
    static GameObject* WidgetUnderPointer();
    /// The handler object holding the current press, or null.
    static GameObject* PressedObject();
    /// `go` holds the press and the pointer is over it.
    static bool IsHeldOver(const GameObject* go);
    /// The object that handles a press on `hit`: its own object or the nearest ancestor
    /// (within its canvas) with an enabled IPointerHandler component; null when none.
    static GameObject* HandlerFor(const Graphic* hit);

    /// Appends every canvas's draws, in order (what Contribute adds to the frame).
    void AppendDraws(UiDrawList& out);
    void AppendDraws(std::vector<UiDraw>& out);
    /// Root canvases in drawing order.
    std::vector<Canvas*> SortedCanvases() const;

    void BeginFrame() override;
    void Contribute(RenderFrame& frame) override;

    // ---- called by the components ----
    void Add(Canvas& c);
    void Remove(Canvas& c);
    void Add(Button& b);
    void Remove(Button& b);

private:
    UiService();
    void Deliver(GameObject* target, void (IPointerHandler::*what)(const PointerEventData&),
                 const PointerEventData& e);
    void Release(const PointerEventData& e, bool click);

    // Root canvases in drawing order, in a list kept from frame to frame.
    const std::vector<Canvas*>& DrawOrder();

    std::vector<Canvas*> canvases_;  ///< enabled ones
    std::vector<Button*> buttons_;   ///< enabled ones
    std::vector<Canvas*> order_;     ///< DrawOrder's list
    Ref<Graphic> hovered_;           ///< topmost target under the pointer this frame
    Ref<GameObject> pressed_;        ///< handler object of the press being held
    bool pressInside_ = false;       ///< the pointer is over pressed_ this frame
    Vec2 pressPosition_;
    Vec2 lastPosition_;
};
