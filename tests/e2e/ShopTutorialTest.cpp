// The tutorial and the workers end to end on the real level and store, played by the automatic
// player through the scripted pointer: it follows the pointer through all twelve steps to the
// worker shop, a hired worker carries beans to a machine on its own, and a game quit halfway
// through the tutorial resumes at the step it was on and hires its workers again.
#include "ShopFixture.h"
#include "platform/render/SpriteRenderer.h"
#include "player/PlayerController.h"
#include "stations/Container.h"
#include "tutorial/TutorialManager.h"
#include "workers/Worker.h"
#include "workers/WorkerStation.h"

namespace {

class ShopTutorialTest : public ShopFixture {
protected:
    static TutorialManager* Tutorial() { return World::FindObjectOfType<TutorialManager>(true); }
    static int HiredWorkers() {
        WorkerStation* station = WorkerStation::Instance.Get();
        int n = 0;
        if (station)
            for (const auto& [type, list] : station->Workers)
                for (const auto& w : list) n += w ? 1 : 0;
        return n;
    }
};

TEST_F(ShopTutorialTest, TheAutomaticPlayerFollowsThePointerThroughTheTutorialAndAWorkerDelivers) {
    Launch(21);
    TutorialManager* tutorial = Tutorial();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(TutorialManager::IsInTutorial);
    EXPECT_EQ(tutorial->TutorialSteps.size(), 12u);

    // Step by step: every finished step is stored, in order.
    int seen = 0;
    bool pointerShown = false;
    const float took = Until(
        [&] {
            const int step = Prefs::GetInt(TutorialManager::TUTORIALSTEPINDEX, 0);
            EXPECT_GE(step, seen);
            seen = step;
            pointerShown = pointerShown || tutorial->AreaObject->gameObject()->ActiveInHierarchy();
            return Prefs::GetBool(TutorialManager::TUTORIALKEY);
        },
        600);
    ASSERT_GE(took, 0) << "the tutorial stopped at step " << seen;
    EXPECT_TRUE(pointerShown);
    EXPECT_EQ(Prefs::GetInt(TutorialManager::TUTORIALSTEPINDEX, 0), 12);
    EXPECT_FALSE(TutorialManager::IsInTutorial);
    EXPECT_FALSE(tutorial->AreaObject->gameObject()->ActiveInHierarchy());  // the pointers are gone

    // A worker is hired and carries beans to a machine while the player is elsewhere.
    ASSERT_GE(Until([&] { return HiredWorkers() > 0; }, 300), 0) << "nobody was hired";
    PlayerController* player = PlayerController::Instance.Get();
    bool delivered = false;
    std::map<Container*, int> before;
    EXPECT_GE(Until(
                  [&] {
                      for (Factory* f : World::FindObjectsOfType<Factory>()) {
                          Container* intake = f->ResourceContainer.Get();
                          if (!intake) continue;
                          const bool playerAway =
                              Vec3::Distance(player->transform()->Position(), intake->transform()->Position()) > 4;
                          if (before.count(intake) && intake->StackSize() > before[intake] && playerAway)
                              delivered = true;
                          before[intake] = intake->StackSize();
                      }
                      return delivered;
                  },
                  300),
              0)
        << "no worker delivered";
}

TEST_F(ShopTutorialTest, AGameQuitHalfwayResumesTheTutorialAndHiresItsWorkersAgain) {
    Launch(22);
    ASSERT_GE(Until([&] { return Prefs::GetInt(TutorialManager::TUTORIALSTEPINDEX, 0) >= 6; }, 300), 0);
    const int step = Prefs::GetInt(TutorialManager::TUTORIALSTEPINDEX, 0);
    QuitGame();

    Launch(23);
    TutorialManager* tutorial = Tutorial();
    ASSERT_NE(tutorial, nullptr);
    Frames(2);  // the first step is targeted on the manager's first frame
    EXPECT_TRUE(TutorialManager::IsInTutorial);
    EXPECT_EQ(tutorial->CurrentStepIndex, step);
    // What the finished steps bought stays bought.
    EXPECT_TRUE(Area("CoffeeMachineArea")->Closed);
    EXPECT_TRUE(Machine("CoffeeMachine")->gameObject()->ActiveInHierarchy());
    EXPECT_FALSE(Shown("StartCash"));

    ASSERT_GE(Until([&] { return Prefs::GetBool(TutorialManager::TUTORIALKEY); }, 600), 0);
    ASSERT_GE(Until([&] { return HiredWorkers() > 0; }, 300), 0);
    const int hired = HiredWorkers();
    QuitGame();

    // The tutorial does not come back, and the workers are there again.
    Launch(24);
    Frames(Seconds(0.5f));  // the shop hires its bought workers 0.05 s after the HUD starts
    EXPECT_FALSE(TutorialManager::IsInTutorial);
    EXPECT_EQ(HiredWorkers(), hired);
}

}  // namespace
