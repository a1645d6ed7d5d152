// What the widgets hand the renderer: the order of the draw list and what each entry says
// (rects in pixels, fills, slicing, text sizes, alignment and outline).
#include "UiFixture.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/SpriteAtlas.h"

namespace {

using DrawTest = UiTest;

// One name per entry: the sprite of a quad, the string of a text.
std::vector<std::string> Names() {
    // Quads and texts share one list, so reading it front to back gives the draw order across both
    // kinds; quoting the texts keeps a string from being mistaken for a sprite name.
    std::vector<std::string> out;
    for (const UiDraw& d : RenderService::LastFrame().ui) {
        if (auto* q = std::get_if<UiQuad>(&d)) out.push_back(q->sprite);
        if (auto* t = std::get_if<UiText>(&d)) out.push_back("'" + t->text + "'");
    }
    return out;
}

// Leaves the RectTransform at its defaults, which is enough for a test that compares only names
// and order. Returning the Image lets a later call use it as the parent, since any Component will
// do.
Image* SpriteBox(const std::string& name, Component* parent, const std::string& sprite) {
    auto* go = GameObject::Create(name, parent->transform());
    go->AddComponent<RectTransform>();
    auto* im = go->AddComponent<Image>();
    im->sprite.name = sprite;
    return im;
}

TEST_F(DrawTest, CanvasesBySortingOrderThenParentsBeforeChildrenAndSiblingsInOrder) {
    // The HUD is created first but has the higher sortingOrder, so "arrow" coming out ahead of it
    // shows that the order value decides, not creation.
    Canvas* hud = MakeCanvas("Hud", 1);
    Canvas* world = MakeCanvas("WorldLabels", 0);
    Image* panel = SpriteBox("Panel", hud, "rounded_rect");
    SpriteBox("Icon", panel, "icon_cash");
    auto* label = GameObject::Create("Amount", panel->transform());
    label->AddComponent<RectTransform>();
    label->AddComponent<Text>()->text = "$ 40";
    SpriteBox("Gear", hud, "icon_gear");
    SpriteBox("Marker", world, "arrow");
    // Two ways of leaving the list: an inactive object here, a disabled component on an active
    // object below. Only the first is undone later, so "icon_plus" must be missing from both
    // expected lists.
    Image* hidden = SpriteBox("Hidden", hud, "icon_lock");
    hidden->gameObject()->SetActive(false);
    Image* off = SpriteBox("Off", hud, "icon_plus");
    off->SetEnabled(false);
    Frames(1);
    EXPECT_THAT(Names(), ::testing::ElementsAre("arrow", "rounded_rect", "icon_cash", "'$ 40'", "icon_gear"));

    // Reordering siblings and canvases reorders the list.
    panel->transform()->SetAsLastSibling();
    world->sortingOrder = 2;
    hidden->gameObject()->SetActive(true);
    Frames(1);
    // The panel takes its children along when it becomes the last sibling, so the icon and amount
    // still follow it directly. "arrow" goes last because its canvas now sorts at 2 against the
    // HUD's 1.
    EXPECT_THAT(Names(),
                ::testing::ElementsAre("icon_gear", "icon_lock", "rounded_rect", "icon_cash", "'$ 40'", "arrow"));
}

TEST_F(DrawTest, ImagesCarryTheirRectColourFillAndSlicing) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* ringRt = MakeRect("Ring", canvas, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200});
    Image* ring = AddImage(ringRt, Color(0.2f, 0.8f, 0.2f, 1));
    ring->sprite.name = "ring";
    ring->type = ImageType::Filled;
    ring->fillMethod = FillMethod::Radial360;
    ring->fillOrigin = FillOrigin::Top;
    ring->fillAmount = 0.25f;
    ring->fillClockwise = false;

    // Stretched across the 1080-unit canvas and 80 narrower, so 1000 units wide with 40 left at
    // each side; at half a pixel per unit that is x 20 and width 500, and the 400 and 300 units
    // upwards become 200 and 150.
    RectTransform* panelRt = MakeRect("Panel", canvas, {0, 0}, {1, 0}, {0.5f, 0}, {0, 400}, {-80, 300});
    Image* panel = AddImage(panelRt);
    panel->sprite.name = "rounded_rect";
    panel->type = ImageType::Sliced;
    panel->pixelsPerUnitMultiplier = 0.5f;  // corners twice as big

    RectTransform* plainRt = MakeBox("Plain", canvas, {0, 0}, {100, 50});
    AddImage(plainRt, Color(0, 0, 0, 0.5f));
    Frames(1);

    // Stops the test here on a wrong count, because the entries below are dereferenced by index
    // without a null check.
    ASSERT_EQ(Drawn().size(), 3u);
    const UiQuad* q = QuadAt(0);
    EXPECT_RECT_NEAR(q->rect, (Rect{50, 50, 100, 100}));
    EXPECT_EQ(q->sprite, "ring");
    EXPECT_EQ(q->color, Color(0.2f, 0.8f, 0.2f, 1));
    EXPECT_EQ(q->fill, FillMethod::Radial360);
    EXPECT_EQ(q->fillOrigin, FillOrigin::Top);
    EXPECT_FLOAT_EQ(q->fillAmount, 0.25f);
    EXPECT_FALSE(q->fillClockwise);
    EXPECT_FALSE(q->sliced);

    q = QuadAt(1);
    EXPECT_RECT_NEAR(q->rect, (Rect{20, 200, 500, 150}));
    EXPECT_TRUE(q->sliced);
    EXPECT_EQ(q->fill, FillMethod::None);
    EXPECT_FLOAT_EQ(q->borderScale, 1.0f);  // half-size canvas, doubled corners

    q = QuadAt(2);
    EXPECT_EQ(q->sprite, "white");  // no sprite: a plain colour
    EXPECT_EQ(q->color, Color(0, 0, 0, 0.5f));
    // 100x50 units become 50x25 px around the screen centre (270, 480), hence 270 - 25 = 245 and
    // 480 - 12.5 = 467.5.
    EXPECT_RECT_NEAR(q->rect, (Rect{245, 467.5f, 50, 25}));

    // Fills of nothing and see-through images draw nothing at all.
    ring->fillAmount = 0;
    panel->color.a = 0;
    Frames(1);
    // The half-transparent plain box is the one left: low alpha still draws, only zero alpha drops
    // an entry.
    EXPECT_EQ(Drawn().size(), 1u);
}

TEST_F(DrawTest, ScaleAndTurnOfTheNodeReachTheQuad) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = MakeBox("Note", canvas, {0, 0}, {100, 100});
    Image* im = AddImage(rt);
    im->sprite.name = "icon_cash";
    rt->transform()->SetLocalScale({1.2f, 1.2f, 1});
    rt->transform()->SetLocalEulerAngles({0, 0, 30});
    Frames(1);
    const UiQuad* q = QuadAt(0);
    ASSERT_NE(q, nullptr);
    // The rect is the box before turning: scale is already in it, while the 30 degrees travel
    // separately in rotation.
    EXPECT_RECT_NEAR(q->rect, (Rect{240, 450, 60, 60}));  // 50 px grown 1.2x about the centre
    EXPECT_NEAR(q->rotation, 30, 1e-3f);
}

TEST_F(DrawTest, PreserveAspectFitsTheSpriteInsideTheRect) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = MakeBox("Icon", canvas, {0, 0}, {400, 100});
    Image* im = AddImage(rt);
    im->sprite.name = "icon_cup";
    im->preserveAspect = true;
    // The proportions come from the atlas, so the expected width holds whatever size the sprite
    // has.
    const SpriteInfo* info = SpriteAtlas::Default().Find("icon_cup");
    ASSERT_NE(info, nullptr);
    Frames(1);
    const UiQuad* q = QuadAt(0);
    float aspect = info->size.x / info->size.y;
    // The box is 200x50 px, so height is the limit for a sprite less than four times as wide as
    // tall; the width follows from it and stays centred at 270.
    EXPECT_NEAR(q->rect.height, 50, 1e-3f);
    EXPECT_NEAR(q->rect.width, 50 * aspect, 1e-3f);
    EXPECT_NEAR(q->rect.Center().x, 270, 1e-3f);

    // SetNativeSize makes the widget the sprite's own size in canvas units.
    im->SetNativeSize();
    EXPECT_EQ(rt->sizeDelta, info->size);
}

// One anchor and the horizontal and vertical alignments it has to split into.
struct AlignCase {
    TextAnchor anchor;
    TextAlignX x;
    TextAlignY y;
};

TEST_F(DrawTest, TextScalesWithTheCanvasAndKeepsItsAlignmentAndOutline) {
    Canvas* canvas = MakeCanvas("Canvas");
    // Anchor and pivot are both the top-left corner, so the offset runs 40 units right and 40
    // down: the top edge is at 960 - 20 = 940 px and the bottom at 940 - 60 = 880.
    RectTransform* rt = MakeRect("Cash", canvas, {0, 1}, {0, 1}, {0, 1}, {40, -40}, {360, 120});
    Text* text = rt->gameObject()->AddComponent<Text>();
    text->text = "$ 1250";
    text->fontSize = 64;
    text->color = Color::FromBytes(255, 255, 255);
    text->outline = true;
    text->outlineColor = Color(0.1f, 0.05f, 0, 1);
    text->outlineWidth = 6;
    text->wrap = true;
    const AlignCase cases[] = {
        {TextAnchor::UpperLeft, TextAlignX::Left, TextAlignY::Top},
        {TextAnchor::UpperRight, TextAlignX::Right, TextAlignY::Top},
        {TextAnchor::MiddleCenter, TextAlignX::Center, TextAlignY::Middle},
        {TextAnchor::MiddleLeft, TextAlignX::Left, TextAlignY::Middle},
        {TextAnchor::LowerCenter, TextAlignX::Center, TextAlignY::Bottom},
        {TextAnchor::LowerRight, TextAlignX::Right, TextAlignY::Bottom},
    };
    for (const AlignCase& c : cases) {
        text->alignment = c.anchor;
        Frames(1);
        // Fetched again after each frame, since the entry belongs to the list of the frame just
        // drawn.
        const UiText* t = TextAt(0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->alignX, c.x) << EnumName(c.anchor);
        EXPECT_EQ(t->alignY, c.y) << EnumName(c.anchor);
    }
    const UiText* t = TextAt(0);
    EXPECT_EQ(t->text, "$ 1250");
    EXPECT_RECT_NEAR(t->rect, (Rect{20, 880, 180, 60}));
    EXPECT_FLOAT_EQ(t->fontSize, 32);
    EXPECT_TRUE(t->outline);
    EXPECT_TRUE(t->wrap);
    EXPECT_FLOAT_EQ(t->outlineWidth, 3);
    EXPECT_EQ(t->outlineColor, Color(0.1f, 0.05f, 0, 1));

    // A bump on the node grows the text with it; the outline stops at what the renderer takes.
    rt->transform()->SetLocalScale({3, 3, 1});
    Frames(1);
    EXPECT_FLOAT_EQ(TextAt(0)->fontSize, 96);
    // Unlimited, the width would be 6 x 0.5 x 3 = 9; it stops at 6, while the font size takes the
    // full factor, 64 x 0.5 x 3 = 96.
    EXPECT_FLOAT_EQ(TextAt(0)->outlineWidth, 6);

    // Measured in canvas units, the same at any screen size.
    EXPECT_NEAR(text->PreferredWidth(), FontAtlas::Default().MeasureWidth("$ 1250", 64), 1e-3f);
    // An empty string adds no entry at all, rather than a text entry with nothing in it.
    text->text.clear();
    Frames(1);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(DrawTest, TheUiServiceDrawsThroughTheRenderService) {
    Canvas* canvas = MakeCanvas("Canvas");
    AddImage(MakeBox("Box", canvas, {0, 0}, {100, 100}));
    Frames(1);
    EXPECT_EQ(RenderService::Renderer().Stats().uiQuads, 1);
    std::vector<UiDraw> direct;
    // Asking the service directly must give the same single quad that went through the render
    // service, with an exactly equal rect.
    UiService::Get().AppendDraws(direct);
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(std::get<UiQuad>(direct[0]).rect, QuadAt(0)->rect);
    // Destroying the canvas object takes its child box with it, so the next frame has nothing left
    // to list.
    GameObject::DestroyImmediate(canvas->gameObject());
    Frames(1);
    EXPECT_TRUE(Drawn().empty());
}

}  // namespace
