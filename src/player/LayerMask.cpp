/*
 * Reads a layer mask from a data value, either an integer taken as the bits themselves or an array
 * of layer names, and writes out only when the whole value is good.
 */
#include "player/LayerMask.h"

#include <string>

#include "platform/core/Layers.h"

bool FieldTraits<LayerMask>::Read(LayerMask& out, const Value& v, ReadContext& ctx) {
    if (v.IsInt()) {
        if (v.AsInt() < 0 || v.AsInt() > int64_t(UINT32_MAX)) {
            ctx.Problem("a layer bit mask must lie in 0..4294967295, is " + v.ToJson());
            return false;
        }
        out.value = uint32_t(v.AsInt());
        return true;
    }
    if (!v.IsArray()) {
        ctx.Problem(std::string("expected ") + Expected() + ", got " + v.KindName());
        return false;
    }
    LayerMask mask;
    bool ok = true;
    for (size_t i = 0; i < v.Size(); ++i) {
        ReadContext::Scope at(ctx, i);
        const Value& name = v[i];
        const int layer = name.IsString() ? Layers::NameToLayer(name.AsString()) : -1;
        if (layer < 0) {
            ctx.Problem("unknown layer " + name.ToJson() + " (settings.json lists the layers)");
            ok = false;
            // Goes on after a bad name, so one read reports each of them.
            continue;
        }
        // Layers 3 and 5 give 8 + 32 = 40; a repeated name changes nothing.
        mask.value |= 1u << layer;
    }
    if (ok) out = mask;
    return ok;
}
