/*
 * Turns a label into one UiText entry of the draw list, with canvas units converted to screen
 * pixels. Font size and outline width grow by the vertical scale of the placement, and colour and
 * rim share one alpha. Labels that would show nothing add no entry.
 */
#include "platform/ui/Text.h"

#include <algorithm>

#include "platform/render/FontAtlas.h"

REGISTER_COMPONENT(Text)

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap)
        .Field("outline", &Text::outline)
        .Field("outlineColor", &Text::outlineColor)
        .Field("outlineWidth", &Text::outlineWidth);
    t.Validate([](Text& x, ReadContext& ctx) {
        if (!(x.fontSize > 0)) ctx.Problem("Text fontSize must be positive, got " + std::to_string(x.fontSize));
        if (!(x.outlineWidth >= 0))
            ctx.Problem("Text outlineWidth must not be negative, got " + std::to_string(x.outlineWidth));
    });
}

// Measured at the unscaled font size, so the result stays in canvas units; `wrap` and the outline
// play no part.
float Text::PreferredWidth() const { return FontAtlas::Default().MeasureWidth(text, fontSize); }

void Text::AppendDraws(const RectTransform::Placement& at, UiDrawList& out) const {
    if (text.empty()) return;
    const Color c = DrawColor();
    if (c.a <= 0) return;
    const float scale = at.toScreen.AxisScale().y;
    const float size = fontSize * scale;
    // Also catches a node scaled to nothing, before an entry is added.
    if (!(size > 0)) return;
    UiText& t = out.Add<UiText>();
    t.fontSize = size;
    float turn;  // text stays upright
    t.rect = ScreenRect(at.toScreen, at.rect, turn);
    t.text = text;
    t.label = InstanceId();
    t.color = c;
    // Relies on TextAnchor's order, rows of left, centre, right from the top: MiddleRight is 5, so
    // 5 % 3 = 2 is right and 5 / 3 = 1 is the middle row.
    int a = int(alignment);
    t.alignX = TextAlignX(a % 3);
    t.alignY = a / 3 == 0 ? TextAlignY::Top : (a / 3 == 1 ? TextAlignY::Middle : TextAlignY::Bottom);
    t.wrap = wrap;
    t.outline = outline;
    t.outlineColor = outlineColor;
    t.outlineColor.a *= c.a;  // a fading label fades its rim too
    t.outlineWidth = std::clamp(outlineWidth * scale, 0.0f, 6.0f);
}
