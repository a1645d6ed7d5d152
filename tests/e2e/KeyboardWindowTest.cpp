// The default level in its window, played by keyboard: SDL key events through the real
// window runner start the game, run the player as the stick does and stop it when let go,
// and Escape closes the open worker shop.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "WindowScript.h"
#include "customers/UIManager.h"
#include "platform/core/GameObject.h"
#include "player/PlayerController.h"
#include "workers/ShopPanel.h"

namespace {

namespace fs = std::filesystem;

class KeyboardWindowTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        char t[] = "/tmp/coffee-keys-XXXXXX";
        dir = mkdtemp(t);
    }
    void TearDown() override { fs::remove_all(dir); }
};

struct Seen {
    Vec3 position;
    bool startScreen = false;
    bool canMove = false;
    bool shopOpen = false;
    bool shopShown = false;
};

Seen Look() {
    Seen s;
    if (PlayerController* p = PlayerController::Instance.Get()) {
        s.position = p->transform()->Position();
        s.canMove = p->CanMove;
    }
    if (UIManager* hud = UIManager::Instance.Get()) {
        s.startScreen = hud->StartMenu && hud->StartMenu->ActiveSelf();
        s.shopOpen = hud->ShopOpen;
        s.shopShown = hud->workerPanel && hud->workerPanel->gameObject()->ActiveSelf();
    }
    return s;
}

TEST_F(KeyboardWindowTest, ArrowKeysStartAndSteerThePlayerAndEscapeClosesTheShop) {
    WindowScript script;
    std::map<long, Seen> seen;
    auto look = [&](long f) { script.At(f, [&seen, f] { seen[f] = Look(); }); };

    look(10);
    script.At(10, [] { WindowScript::Key(SDL_KEYDOWN, SDLK_UP); });  // closes the start screen and runs
    look(12);
    look(50);
    script.At(50, [] { WindowScript::Key(SDL_KEYUP, SDLK_UP); });
    look(60);
    look(90);
    script.At(90, [] { WindowScript::Key(SDL_KEYDOWN, SDLK_d); });
    look(120);
    script.At(120, [] { WindowScript::Key(SDL_KEYUP, SDLK_d); });
    look(130);
    // The shop opens as the worker station opens it.
    script.At(150, [] { UIManager::Instance->OpenWorkerMenu(true); });
    look(160);
    script.At(160, [] {
        WindowScript::Key(SDL_KEYDOWN, SDLK_LEFT);  // the stick is away while a panel is open
        WindowScript::Key(SDL_KEYDOWN, SDLK_ESCAPE);
    });
    look(162);
    script.At(162, [] { WindowScript::Key(SDL_KEYUP, SDLK_ESCAPE); });
    look(200);
    look(230);
    script.At(230, [] { WindowScript::Key(SDL_KEYUP, SDLK_LEFT); });

    Options o;
    o.seconds = 4.0;
    o.prefsPath = (dir / "prefs.db").string();
    ASSERT_EQ(script.Run(o), 0);
    ASSERT_GE(script.frame, 230);

    EXPECT_TRUE(seen[10].startScreen);
    EXPECT_FALSE(seen[12].startScreen) << "the arrow key closed the start screen";
    EXPECT_GT(seen[50].position.z - seen[10].position.z, 2.0f) << "up runs the player up the screen";
    EXPECT_NEAR(seen[50].position.x, seen[10].position.x, 0.05f);
    EXPECT_LT(Vec3::Distance(seen[60].position, seen[90].position), 0.02f) << "let go, the player stands";
    EXPECT_GT(seen[120].position.x - seen[90].position.x, 2.0f) << "D runs it to the right";
    EXPECT_NEAR(seen[120].position.z, seen[90].position.z, 0.05f);

    EXPECT_TRUE(seen[160].shopOpen && seen[160].shopShown);
    EXPECT_FALSE(seen[160].canMove);
    EXPECT_FALSE(seen[162].shopOpen) << "Escape closed the shop";
    EXPECT_TRUE(seen[162].canMove);
    EXPECT_FALSE(seen[200].shopShown) << "and it slid away";
    // Left was held from before the shop closed: the keys steer again once it has.
    EXPECT_LT(seen[230].position.x - seen[200].position.x, -1.0f);
}

}  // namespace
