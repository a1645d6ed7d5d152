/*
 * Bakes one TrueType font into a coverage atlas and turns UTF-8 text into line widths and placed
 * glyph quads. The constructor sets loaded_ last, so an early return leaves zero line widths and
 * no quads. Text passes through BreakLines, then NextCodepoint and Impl::Index give a packed
 * place, whose xadvance plus Kern moves x; LineWidth and Layout must advance alike or alignment
 * drifts from what is drawn. Metrics are kept at BakeSize and scaled by size / BakeSize. Measure
 * and Layout share lines_, and Kern fills its table from const calls, so calls on one atlas must
 * not overlap.
 */
#include "platform/render/FontAtlas.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/core/Log.h"

namespace {

// A run of consecutive codepoints. Packed places count through kRanges in order: the 95 ASCII
// codes take 0..94, so U+00B0 gets 95 and U+00D7 gets 96.
struct Range {
    int first;
    int count;
};
// Printable ASCII and the few extras the game's texts use.
constexpr Range kRanges[] = {{32, 95}, {0xB0, 1}, {0xD7, 1}, {0x2022, 1}, {0x2026, 1}, {0x20AC, 1}};

// Decodes one UTF-8 sequence at text[i], advancing i; bad bytes read as '?'.
uint32_t NextCodepoint(std::string_view text, size_t& i) {
    // The caller keeps i inside the text. This byte is consumed even when it is bad, so a loop
    // over the text moves on with every call.
    unsigned char c = text[i++];
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
    // Keeps the lead byte's payload bits. The bytes C2 B0 give 0xC2 & 0x1F = 2, then (2 << 6) |
    // 0x30 = 0xB0, the degree sign.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A byte that does not continue the sequence stays unread and starts the next codepoint:
        // C2 followed by 'A' reads as '?' and then 'A'.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp;
}

constexpr int PackedCount() {
    int n = 0;
    for (const Range& r : kRanges) n += r.count;
    return n;
}
constexpr int kPacked = PackedCount();

}  // namespace

// The stb state, kept out of the header. `font` reads from ttf_, so that buffer must stay in place
// while Kern may look pairs up.
struct FontAtlas::Impl {
    stbtt_fontinfo font{};
    float scale = 1;  // font units to pixels at BakeSize
    std::vector<std::vector<stbtt_packedchar>> chars;
    // Per packed glyph, in range order: its packing and its glyph index in the font.
    std::vector<const stbtt_packedchar*> packed;
    std::vector<int> glyphIndex;
    // Kerning of every pair of packed glyphs, filled as pairs turn up (NaN: not looked up).
    std::vector<float> kern;

    // The packed place of `cp`, or that of '?' for a letter the atlas lacks.
    int Index(uint32_t cp) const {
        int base = 0;
        for (const Range& r : kRanges) {
            uint32_t first = uint32_t(r.first);
            if (cp >= first && cp < first + uint32_t(r.count)) return base + int(cp - first);
            base += r.count;
        }
        // '?' is in the ASCII range, so this recurses once at most. The test stops endless
        // recursion should that range go; callers skip -1.
        return cp == '?' ? -1 : Index('?');
    }
};

FontAtlas::FontAtlas(const std::string& path) : impl_(std::make_unique<Impl>()) {
    pixels_.assign(size_t(kSize) * kSize, 0);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        Log::Error("render: cannot open font " + path + "; text will not show");
        return;
    }
    std::fseek(f, 0, SEEK_END);
    long len = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    ttf_.resize(len > 0 ? size_t(len) : 0);
    size_t got = ttf_.empty() ? 0 : std::fread(ttf_.data(), 1, ttf_.size(), f);
    std::fclose(f);
    if (got != ttf_.size() || ttf_.empty() ||
        !stbtt_InitFont(&impl_->font, ttf_.data(), stbtt_GetFontOffsetForIndex(ttf_.data(), 0))) {
        Log::Error("render: " + path + " is not a font this renderer can read; text will not show");
        return;
    }
    // This scale makes ascent minus descent equal BakeSize, so a text's size means that height.
    // descent is normally negative.
    impl_->scale = stbtt_ScaleForPixelHeight(&impl_->font, BakeSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->font, &ascent, &descent, &gap);
    ascent_ = ascent * impl_->scale;
    descent_ = descent * impl_->scale;
    lineGap_ = gap * impl_->scale;

    stbtt_pack_context pc;
    // The padding of 16 texels keeps neighbours out of view when Layout grows each quad by 7 a
    // side: two margins take 14.
    if (!stbtt_PackBegin(&pc, pixels_.data(), kSize, kSize, 0, Padding, nullptr)) {
        Log::Error("render: cannot start packing the font atlas");
        return;
    }
    stbtt_PackSetOversampling(&pc, Oversample, Oversample);
    std::vector<stbtt_pack_range> ranges;
    impl_->chars.resize(std::size(kRanges));
    for (size_t r = 0; r < std::size(kRanges); ++r) {
        impl_->chars[r].resize(kRanges[r].count);
        stbtt_pack_range pr{};
        pr.font_size = BakeSize;
        pr.first_unicode_codepoint_in_range = kRanges[r].first;
        pr.num_chars = kRanges[r].count;
        pr.chardata_for_range = impl_->chars[r].data();
        ranges.push_back(pr);
    }
    // A failure here does not stop loading: a glyph that found no room keeps its zeroed entry, so
    // it has no box to draw and no advance.
    int ok = stbtt_PackFontRanges(&pc, ttf_.data(), 0, ranges.data(), int(ranges.size()));
    stbtt_PackEnd(&pc);
    if (!ok) Log::Error("render: the font atlas is too small; some letters will be missing");
    // Flattens the ranges in the order Index counts them, so one place indexes packed, glyphIndex
    // and kern alike.
    for (size_t r = 0; r < std::size(kRanges); ++r)
        for (int i = 0; i < kRanges[r].count; ++i) {
            impl_->packed.push_back(&impl_->chars[r][size_t(i)]);
            impl_->glyphIndex.push_back(stbtt_FindGlyphIndex(&impl_->font, kRanges[r].first + i));
        }
    impl_->kern.assign(size_t(kPacked) * kPacked, std::numeric_limits<float>::quiet_NaN());
    loaded_ = true;
}

FontAtlas::~FontAtlas() = default;

const FontAtlas& FontAtlas::Default() {
    static const FontAtlas font;
    return font;
}

float FontAtlas::LineHeight(float size) const {
    return (ascent_ - descent_ + lineGap_) * (size / BakeSize);
}

float FontAtlas::Kern(int prev, int next) const {
    // Row prev, column next, as kerning depends on the order of the pair. The reference lets the
    // lookup below fill the table in place.
    float& k = impl_->kern[size_t(prev) * kPacked + size_t(next)];
    if (std::isnan(k))
        k = float(stbtt_GetGlyphKernAdvance(&impl_->font, impl_->glyphIndex[size_t(prev)],
                                            impl_->glyphIndex[size_t(next)])) *
            impl_->scale;
    return k;
}

float FontAtlas::LineWidth(std::string_view line, float size) const {
    if (!loaded_) return 0;
    float k = size / BakeSize;
    float x = 0;
    int prev = -1;
    for (size_t i = 0; i < line.size();) {
        int g = impl_->Index(NextCodepoint(line, i));
        if (g < 0) continue;
        if (prev >= 0) x += Kern(prev, g) * k;
        x += impl_->packed[size_t(g)]->xadvance * k;
        prev = g;
    }
    return x;
}

void FontAtlas::BreakLines(std::string_view text, float size, float maxWidth,
                           std::vector<std::string_view>& lines) const {
    size_t start = 0;
    // The <= makes a closing newline yield a last empty line: "a\n" gives "a" and "", and empty
    // text gives one empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view para = text.substr(start, end - start);
        if (maxWidth <= 0 || LineWidth(para, size) <= maxWidth) {
            lines.push_back(para);
        } else {
            // Greedy breaking at spaces; a single word wider than the rect stays whole. A
            // line is the run of the paragraph from its first word to its last, spaces as
            // written; an empty line takes the next word as its start.
            size_t from = 0, to = 0;  // the line so far: para[from, to)
            // With equal letters and room for five, "aa bb cc" goes: "aa" starts the line, "aa bb"
            // fits, "aa bb cc" does not, so "aa bb" is pushed and "cc" starts the next. The space
            // at the break belongs to neither line.
            bool empty = true;
            size_t w = 0;
            while (w < para.size()) {
                size_t sp = para.find(' ', w);
                if (sp == std::string_view::npos) sp = para.size();
                if (empty) {
                    from = w;
                    to = sp;
                    empty = from == to;
                } else if (LineWidth(para.substr(from, sp - from), size) > maxWidth) {
                    lines.push_back(para.substr(from, to - from));
                    from = w;
                    to = sp;
                    empty = from == to;
                } else {
                    to = sp;
                }
                w = sp + 1;
            }
            lines.push_back(para.substr(from, to - from));
        }
        start = end + 1;
    }
}

std::vector<std::string> FontAtlas::BreakLines(std::string_view text, float size, float maxWidth) const {
    std::vector<std::string_view> views;
    BreakLines(text, size, maxWidth, views);
    return {views.begin(), views.end()};
}

float FontAtlas::MeasureWidth(std::string_view text, float size) const {
    return Measure(text, size).x;
}

Vec2 FontAtlas::Measure(std::string_view text, float size) const {
    lines_.clear();
    BreakLines(text, size, 0, lines_);
    float w = 0;
    for (std::string_view line : lines_) w = std::max(w, LineWidth(line, size));
    // The first line counts ascent to descent only and each further one adds LineHeight, so no gap
    // trails the last. Layout's blockHeight follows the same formula.
    float h = lines_.empty() ? 0
                             : (ascent_ - descent_) * (size / BakeSize) + LineHeight(size) * float(lines_.size() - 1);
    return {w, h};
}

void FontAtlas::Layout(std::string_view text, float size, const Rect& rect, TextAlignX alignX,
                       TextAlignY alignY, bool wrap, std::vector<GlyphQuad>& out) const {
    if (!loaded_ || size <= 0 || text.empty()) return;
    const float k = size / BakeSize;
    lines_.clear();
    BreakLines(text, size, wrap ? rect.width : 0, lines_);
    const std::vector<std::string_view>& lines = lines_;
    const float lineHeight = LineHeight(size);
    const float blockHeight = (ascent_ - descent_) * k + lineHeight * float(lines.size() - 1);
    // Baseline of the first line, y up.
    float top = alignY == TextAlignY::Top      ? rect.yMax()
                : alignY == TextAlignY::Bottom ? rect.y + blockHeight
                                               : rect.y + rect.height * 0.5f + blockHeight * 0.5f;
    float baseline = top - ascent_ * k;
    const float texel = 1.0f / kSize;
    // Glyph boxes are in atlas texels; Oversample texels make one pixel at BakeSize.
    const float margin = float(GlyphMargin);
    for (std::string_view line : lines) {
        float width = LineWidth(line, size);
        float x = alignX == TextAlignX::Left    ? rect.x
                  : alignX == TextAlignX::Right ? rect.xMax() - width
                                                : rect.x + (rect.width - width) * 0.5f;
        int prev = -1;
        for (size_t i = 0; i < line.size();) {
            uint32_t cp = NextCodepoint(line, i);
            int index = impl_->Index(cp);
            if (index < 0) continue;
            const stbtt_packedchar* g = impl_->packed[size_t(index)];
            if (prev >= 0) x += Kern(prev, index) * k;
            prev = index;
            // Spaces and empty glyphs make no quad but still advance x below.
            if (g->x1 > g->x0 && cp != ' ') {
                // xoff/yoff are at BakeSize in pixels, y down from the baseline.
                float px = margin / Oversample * k;
                // px is the margin in screen pixels: 7 texels / 2 = 3.5 at BakeSize, or 1.75 at
                // size 24. The uv rect grows by the same 7 texels, so the letter itself keeps its
                // size.
                float x0 = x + g->xoff * k - px, x1 = x + g->xoff2 * k + px;
                float y0 = baseline - g->yoff2 * k - px, y1 = baseline - g->yoff * k + px;
                GlyphQuad q;
                q.rect = {x0, y0, x1 - x0, y1 - y0};
                q.uv = {(g->x0 - margin) * texel, (g->y0 - margin) * texel, (g->x1 - g->x0 + 2 * margin) * texel,
                        (g->y1 - g->y0 + 2 * margin) * texel};
                out.push_back(q);
            }
            x += g->xadvance * k;
        }
        baseline -= lineHeight;
    }
}
