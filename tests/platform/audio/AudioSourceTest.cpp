// Sound from level objects: clips made from their data, sources that play, overlap and end
// with game time in a headless run.
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "support/EngineTest.h"

namespace {

class AudioSourceTest : public EngineTest {
protected:
    AudioClip clip;
    void SetUp() override {
        EngineTest::SetUp();
        Audio::Start(false);
        ToneLayer beep;
        beep.frequency = 660;
        beep.duration = 0.25f;
        clip.layers = {beep};
        clip.SetName("Beep");
        clip.OnLoaded();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Audio::Shutdown();
    }
};

TEST_F(AudioSourceTest, ClipIsSynthesisedFromItsLayers) {
    EXPECT_NEAR(clip.Length(), 0.25f, 0.01f);
    AudioClip empty;
    empty.OnLoaded();  // nothing that can sound: a silent clip, never a crash
    EXPECT_EQ(empty.Length(), 0.0f);
}

TEST_F(AudioSourceTest, PlayRunsForTheClipsLengthOfGameTime) {
    auto* src = GameObject::Create("sfx")->AddComponent<AudioSource>();
    src->clip = &clip;
    src->Play();
    EXPECT_TRUE(src->IsPlaying());
    Frames(10);  // 0.17 s
    EXPECT_TRUE(src->IsPlaying());
    Frames(10);
    EXPECT_FALSE(src->IsPlaying());

    src->PlayOneShot(&clip);
    src->PlayOneShot(&clip);  // overlapping one-shots
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 2);
    src->gameObject()->SetActive(false);  // a disabled source falls silent
    EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioSourceTest, LoopingSourceOnAwakeKeepsPlaying) {
    GameObject* go = GameObject::CreateDetached("music");
    auto* src = go->AddComponent<AudioSource>();
    src->clip = &clip;
    src->loop = true;
    src->playOnAwake = true;
    World::Place(go);
    Frames(60);
    EXPECT_TRUE(src->IsPlaying());
}

}  // namespace
