#pragma once
// The root of a screen-space overlay: everything below it with a RectTransform is laid out
// in canvas units and drawn over the 3D scene.
//
//   {"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0,
//    "sortingOrder": 0}
//
// Layouts are written for `referenceResolution`; the canvas scales them to the screen, so a
// HUD written for 1080x1920 fills a 540x960 window at half size. With `matchWidthOrHeight`
// between 0 (follow the width) and 1 (follow the height) the two ratios blend in log space,
// the usual choice when the screen's shape differs from the reference's.
//
// Canvases draw in `sortingOrder` (then hierarchy order); a higher one is on top and gets
// the pointer first. A Canvas below another Canvas is ignored: its nodes belong to the outer
// one. The canvas object's own Transform does not move or scale the canvas.
#include "platform/core/Component.h"
#include "platform/data/Enum.h"
#include "platform/data/Reflection.h"
#include "platform/ui/Affine2D.h"
#include "platform/ui/RectTransform.h"

COFFEE_ENUM(CanvasScaleMode, ConstantPixelSize, ScaleWithScreenSize)

class Canvas : public Component {
    COFFEE_COMPONENT(Canvas, Component)

    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1080, 1920};  ///< canvas units the layout is written for, > 0 each
    float matchWidthOrHeight = 0.0f;       ///< 0 = follow the width, 1 = the height; 0..1
    float scaleFactor = 1.0f;              ///< ConstantPixelSize: screen pixels per unit, > 0
    int sortingOrder = 0;                  ///< higher draws on top

    /// Screen pixels per canvas unit on a screen of `screen` pixels.
    float ScaleFor(Vec2 screen) const;
    /// The same for the current screen (Input::ScreenWidth/Height).
    float Scale() const { return ScaleFor(ScreenSize()); }
    /// Canvas units covering the current screen.
    Vec2 Size() const;
    /// The canvas's own rectangle (canvas units, origin at the screen's lower-left corner)
    /// and its map to screen pixels: what its top nodes are laid out in.
    RectTransform::Placement RootPlacement() const;
    /// False for a canvas below another canvas (which then owns its nodes).
    bool IsRootCanvas() const;

    /// The current screen in pixels (Input's, the size the frame is drawn at).
    static Vec2 ScreenSize();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};
