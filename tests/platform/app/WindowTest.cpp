// The game's window: a real GL context on the offscreen video driver drawing a scene built
// from components, its screenshot, and what happens without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/app/SdlWindow.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderImage.h"
#include "platform/render/RenderService.h"
#include "support/EngineTest.h"

namespace {

// Sets or removes an environment variable for the life of the object.
class EnvVar {
public:
    // A null value removes the variable. The old value is copied before the change, because the
    // pointer from getenv may not survive a later setenv or unsetenv.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    // Empty means the variable was not set, which is different from set to an empty string; the
    // destructor restores either state.
    std::optional<std::string> old_;
};

class WindowTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Input::Reset();
    }
    void TearDown() override {
        // The GL renderer must go before the context it was made on.
        RenderService::SetRenderer(nullptr);
        EngineTest::TearDown();
        Input::Reset();
    }
    // Without vsync or a frame cap, no frame waits for a display or a timer.
    static WindowOptions Hidden(int w, int h) {
        WindowOptions o;
        o.width = w;
        o.height = h;
        o.hidden = true;
        o.vsync = false;
        o.frameRateCap = 0;
        return o;
    }
};

}  // namespace

TEST_F(WindowTest, AnOffscreenWindowDrawsARedCubeAndSavesItAsPng) {
    // Set before Create, because SDL chooses its video driver when video starts. Declared before
    // the window, it is also destroyed after it.
    EnvVar driver("SDL_VIDEODRIVER", "offscreen");
    std::string error;
    auto window = SdlWindow::Create(Hidden(200, 300), error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_TRUE(window->IsOffscreen());
    EXPECT_EQ(window->DrawableSize(), (Vec2Int{200, 300})) << "no high-DPI scaling: drawable = window";
    EXPECT_EQ(window->WindowSize(), window->DrawableSize());
    // Comes after the window, whose GL context it needs. Once moved into RenderService below, it
    // is reached only through RenderService::Renderer().
    auto renderer = GlRenderer::Create(error);
    ASSERT_NE(renderer, nullptr) << error;
    RenderService::SetRenderer(std::move(renderer));
    Input::SetScreenSize(200, 300);

    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    // Four units back on z and facing +z, the camera has the cube at the origin in the middle of
    // the picture, where pixel (100, 150) is read.
    cam->transform()->SetPosition({0, 0, -4});
    cam->AddComponent<Camera>()->clearColor = Color{0.1f, 0.1f, 0.1f, 1};
    GameObject::Create("Sun")->AddComponent<Light>();
    auto* cube = GameObject::Create("Cube")->AddComponent<MeshRenderer>();
    cube->color = Color::Red();
    Frames(1);

    const std::string path = ::testing::TempDir() + "window_red_cube.png";
    // Taken before Swap, because the contents of the back buffer are undefined after a swap.
    ASSERT_TRUE(window->SaveScreenshot(path));
    window->Swap();
    RenderImage img;
    ASSERT_TRUE(img.LoadPng(path));
    ASSERT_EQ(img.Width(), 200);
    ASSERT_EQ(img.Height(), 300);
    Rgba8 centre = img.At(100, 150);
    EXPECT_GT(centre.r, 120) << int(centre.r) << "," << int(centre.g) << "," << int(centre.b);
    EXPECT_LT(centre.g, 70);
    EXPECT_LT(centre.b, 70);
    // The cube does not reach this corner, so the clear colour shows: 0.1 * 255 is 25.5, about 26.
    Rgba8 corner = img.At(3, 3);
    EXPECT_NEAR(corner.r, 26, 3) << "the camera's clear colour";
    EXPECT_EQ(RenderService::Renderer().Stats().meshDraws, 1);
}

TEST_F(WindowTest, WithoutADisplayCreateFailsAndSaysWhatToDo) {
    // The driver variable is removed as well, since a value of offscreen would let Create succeed
    // without a display.
    EnvVar display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr);
    std::string error;
    auto window = SdlWindow::Create(Hidden(540, 960), error);
    EXPECT_EQ(window, nullptr);
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
}

TEST_F(WindowTest, ASizeThatIsNoWindowSizeIsRefused) {
    // With a working driver chosen, the failure can only come from the zero width and not from a
    // missing display.
    EnvVar driver("SDL_VIDEODRIVER", "offscreen");
    std::string error;
    EXPECT_EQ(SdlWindow::Create(Hidden(0, 960), error), nullptr);
    EXPECT_NE(error.find("0x960"), std::string::npos) << error;
}
