// A HUD panel that hovers over a point of the shop: it sits where the camera shows the point,
// follows it when the point or the camera moves, hides behind the camera, and is drawn only
// while the thing it belongs to is shown.
#include "WidgetFixture.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiService.h"
#include "ui/FloatingPanel.h"

namespace {

class FloatingPanelTest : public WidgetFixture {
protected:
    Camera* cam = nullptr;
    GameObject* area = nullptr;
    FloatingPanel* panel = nullptr;

    void SetUp() override {
        WidgetFixture::SetUp();
        Input::SetScreenSize(Input::kDefaultWidth, Input::kDefaultHeight);
        GameObject* camObject = GameObject::Create("Main Camera");
        camObject->SetTag("MainCamera");
        camObject->transform()->SetPosition({0, 10, -10});
        camObject->transform()->SetRotation(Quat::Euler(45, 0, 0));
        cam = camObject->AddComponent<Camera>();
        // The area, and under it a screen canvas holding its price panel.
        area = GameObject::Create("Area");
        area->transform()->SetPosition({2, 0, 3});
        GameObject* areaCanvas = GameObject::Create("PanelCanvas", area->transform());
        auto* c = areaCanvas->AddComponent<Canvas>();
        c->scaleMode = CanvasScaleMode::ConstantPixelSize;
        GameObject* widget = Widget("Panel", {0, 0}, {80, 40}, areaCanvas);
        widget->AddComponent<Image>();
        panel = widget->AddComponent<FloatingPanel>();
        panel->Target = area->transform();
        panel->Offset = {0, 1, 0};
        Frames(1);
    }
    Vec2 Expected(Vec3 world) const {
        Vec3 s = cam->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    Vec2 Drawn() const { return panel->GetComponent<RectTransform>()->ScreenPosition(); }
    static int DrawnQuads() {
        std::vector<UiDraw> draws;
        UiService::Get().AppendDraws(draws);
        return int(draws.size());
    }
};

TEST_F(FloatingPanelTest, SitsOverItsPointAndFollowsThePointAndTheCamera) {
    EXPECT_NEAR(Vec2::Distance(Drawn(), Expected({2, 1, 3})), 0, 0.5f);
    // In front of a camera looking down the shop, a point further up the shop is higher on
    // screen.
    const Vec2 before = Drawn();
    area->transform()->SetPosition({2, 0, 6});
    Frames(1);
    EXPECT_NEAR(Vec2::Distance(Drawn(), Expected({2, 1, 6})), 0, 0.5f);
    EXPECT_GT(Drawn().y, before.y + 10);

    cam->transform()->SetPosition({4, 10, -10});  // the camera slides right: the panel moves left
    Frames(1);
    EXPECT_NEAR(Vec2::Distance(Drawn(), Expected({2, 1, 6})), 0, 0.5f);
    EXPECT_LT(Drawn().x, Input::kDefaultWidth / 2.0f);
}

TEST_F(FloatingPanelTest, APointBehindTheCameraHidesThePanelUntilItComesBack) {
    EXPECT_EQ(panel->transform()->LocalScale(), Vec3::One());
    area->transform()->SetPosition({0, 0, -30});
    Frames(1);
    Vec2 unused;
    EXPECT_FALSE(panel->ScreenPoint(unused));
    EXPECT_EQ(panel->transform()->LocalScale(), Vec3::Zero());
    area->transform()->SetPosition({0, 0, 2});
    Frames(1);
    EXPECT_EQ(panel->transform()->LocalScale(), Vec3::One());
    EXPECT_NEAR(Vec2::Distance(Drawn(), Expected({0, 1, 2})), 0, 0.5f);
}

TEST_F(FloatingPanelTest, IsDrawnOnlyWhileItsOwnerIsShown) {
    const int shown = DrawnQuads();
    EXPECT_GE(shown, 1);
    area->SetActive(false);
    Frames(1);
    EXPECT_EQ(DrawnQuads(), shown - 1);
    area->SetActive(true);
    Frames(1);
    EXPECT_EQ(DrawnQuads(), shown);
}

}  // namespace
