// Particle effects as the render service runs them: bursts and streams that start, fly,
// fall, fade and end, and the switches game code uses on them.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/RenderService.h"
#include "support/EngineTest.h"

namespace {

// Steps particle effects frame by frame without a renderer and inspects the frame data the render
// service collected. A test sets up an effect, plays it, advances with Frames and then reads the
// result. DrawnParticles tells what the last frame contained, so it changes only after another
// frame, while ParticleCount asks the effect itself and reflects Clear at once. The first frame
// after Play shows particles at age zero, which is why flight times are written as one frame plus
// the duration.
class ParticleEffectTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Input::Reset();
        // With no renderer set, frames are still gathered and can be read through LastFrame.
        RenderService::SetRenderer(nullptr);
    }
    static int DrawnParticles() {
        int n = 0;
        for (const ParticleSystemDraw& s : RenderService::LastFrame().particles) n += int(s.particles.size());
        return n;
    }
    // A one-shot burst: `count` particles at once and nothing after.
    static ParticleEffect* Burst(GameObject* go, int count, float lifetime = 0.5f) {
        auto* e = go->AddComponent<ParticleEffect>();
        e->playOnEnable = false;
        e->burstCount = count;
        e->emissionRate = 0;
        // Shorter than the particle lifetimes used here, so the effect's end is decided by its
        // particles dying out.
        e->duration = 0.1f;
        e->lifetime = lifetime;
        // No spread in the values, so tests can compare size, speed and fade with exact numbers.
        e->randomness = 0;
        e->Stop();  // AddComponent enabled it, and it plays on enable by default
        return e;
    }
    // Rounds because the float quotient can land just under a whole number: 14.9999 must give 15
    // frames, not 14.
    static int FramesFor(float seconds) { return int(std::lround(seconds / kDt)); }
};

}  // namespace

TEST_F(ParticleEffectTest, ABurstPlaysFadesAndEndsWithNothingLeft) {
    GameObject* go = GameObject::Create("Unlock");
    go->transform()->SetPosition({1, 0, 2});
    ParticleEffect* e = Burst(go, 12);
    e->startColor = Color{1, 0.8f, 0.2f, 1};
    e->endColor = Color{1, 0.8f, 0.2f, 0};
    e->size = 0.4f;
    e->endSize = 0.1f;
    Frames(1);
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_EQ(DrawnParticles(), 0) << "not played yet";

    e->Play();
    EXPECT_TRUE(e->IsPlaying());
    Frames(1);
    ASSERT_EQ(DrawnParticles(), 12);
    // Used only until the next Frames call; the later checks fetch the frame again.
    const ParticleSystemDraw& first = RenderService::LastFrame().particles[0];
    EXPECT_EQ(first.sprite, "soft_circle");
    for (const Particle& p : first.particles) {
        EXPECT_NEAR((p.position - Vec3{1, 0, 2}).Magnitude(), 0.0f, 1e-4f) << "emitted at the node";
        EXPECT_NEAR(p.size, 0.4f, 1e-4f);
        EXPECT_NEAR(p.color.a, 1.0f, 1e-4f);
    }

    Frames(FramesFor(0.25f));
    ASSERT_EQ(DrawnParticles(), 12);
    // At 0.25 s of a 0.5 s life, alpha has gone from 1 to 0.5 and size from 0.4 to 0.25.
    const Particle& mid = RenderService::LastFrame().particles[0].particles[0];
    EXPECT_NEAR(mid.color.a, 0.5f, 0.05f) << "half-way through its life, half faded";
    EXPECT_NEAR(mid.size, 0.25f, 0.02f);
    // Emission ended at 0.1 s, but an effect counts as playing while its particles live.
    EXPECT_TRUE(e->IsPlaying());

    // Brings the age to about 0.55 s, past the 0.5 s lifetime.
    Frames(FramesFor(0.3f));
    EXPECT_EQ(DrawnParticles(), 0);
    EXPECT_TRUE(RenderService::LastFrame().particles.empty()) << "an ended effect costs nothing";
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_FALSE(e->IsAlive());
}

TEST_F(ParticleEffectTest, ParticlesFlyInTheirConeAndFallWithGravity) {
    GameObject* go = GameObject::Create("Fountain");
    // A lifetime of 2 s outlasts the longest flight measured below.
    ParticleEffect* e = Burst(go, 40, 2.0f);
    e->speed = 3;
    e->angle = 20;
    e->Play();
    Frames(1 + FramesFor(0.2f));
    const float cos20 = std::cos(20 * Mathf::Deg2Rad);
    for (const Particle& p : RenderService::LastFrame().particles[0].particles) {
        EXPECT_NEAR(p.position.Magnitude(), 0.6f, 1e-3f) << "3 m/s for 0.2 s";
        // The y of a unit vector is the cosine of its angle from +y, so a value of at least cos
        // 20° means within 20 degrees.
        EXPECT_GE(p.position.Normalized().y, cos20 - 1e-4f) << "inside the cone around +y";
    }
    // Turned on its side, the node sends them along +x.
    go->transform()->SetRotation(Quat::Euler(0, 0, -90));
    // Removes the upright particles first, or they would fail the sideways check.
    e->Clear();
    e->Play();
    Frames(1 + FramesFor(0.2f));
    for (const Particle& p : RenderService::LastFrame().particles[0].particles)
        EXPECT_GE(p.position.Normalized().x, cos20 - 1e-4f);

    go->transform()->SetRotation(Quat::Identity());
    e->gravity = 10;
    e->Clear();
    e->Play();
    // After one second the height is at most 3 - 0.5 * 10 = -2, so the limit of -1.5 leaves room
    // for the error of stepping in frames.
    Frames(1 + FramesFor(1.0f));
    // Up at 3 m/s or less against 10 m/s² for a second: back below where they started.
    for (const Particle& p : RenderService::LastFrame().particles[0].particles) EXPECT_LT(p.position.y, -1.5f);
}

TEST_F(ParticleEffectTest, AStreamEmitsAtItsRateAndStopLetsParticlesLiveOut) {
    GameObject* go = GameObject::Create("Steam");
    // Does not use Burst, because that helper turns off the play-on-enable default checked here.
    auto* e = go->AddComponent<ParticleEffect>();
    e->looping = true;
    e->emissionRate = 30;
    e->lifetime = 10;  // nothing dies during the count
    e->randomness = 0;
    Frames(FramesFor(1.0f));
    EXPECT_TRUE(e->IsPlaying()) << "plays on enable by default";
    // One particle of slack covers whether an emission falls just inside or just outside the last
    // frame.
    EXPECT_NEAR(DrawnParticles(), 30, 1);
    Frames(FramesFor(1.0f));
    EXPECT_NEAR(DrawnParticles(), 60, 1) << "a looping stream carries on past its duration";

    e->Stop();
    EXPECT_FALSE(e->IsPlaying());
    int atStop = e->ParticleCount();
    Frames(10);
    EXPECT_EQ(e->ParticleCount(), atStop) << "no new ones, the old ones stay";
    e->Clear();
    // The drawn count comes from the last frame, so a new one is needed before the clearing shows.
    Frames(1);
    EXPECT_EQ(DrawnParticles(), 0);
}

TEST_F(ParticleEffectTest, PlayAndStopReachChildEffectsUnlessAskedNot) {
    GameObject* root = GameObject::Create("Burst");
    GameObject* sparks = GameObject::Create("Sparks", root->transform());
    ParticleEffect* outer = Burst(root, 5, 1.0f);
    ParticleEffect* inner = Burst(sparks, 7, 1.0f);
    outer->Play(false);
    EXPECT_FALSE(inner->IsPlaying());
    // The outer effect is already playing. The total of 5 + 7 = 12 below shows that a second Play
    // before any frame does not double its burst.
    outer->Play();
    EXPECT_TRUE(inner->IsPlaying());
    Frames(1);
    EXPECT_EQ(DrawnParticles(), 12);
    outer->Clear(false);
    EXPECT_EQ(outer->ParticleCount(), 0);
    EXPECT_EQ(inner->ParticleCount(), 7);
    outer->Stop();
    EXPECT_FALSE(inner->IsPlaying());
}

TEST_F(ParticleEffectTest, SwitchingOffClearsTheEffectAndSwitchingOnReplaysIt) {
    GameObject* go = GameObject::Create("Pooled");
    ParticleEffect* e = Burst(go, 9, 1.0f);
    // Set after Burst, which switches it off; reactivating the object relies on it.
    e->playOnEnable = true;
    e->Play();
    Frames(1);
    EXPECT_EQ(e->ParticleCount(), 9);
    go->SetActive(false);
    // Checked without a frame in between: deactivation itself must drop the particles.
    EXPECT_EQ(e->ParticleCount(), 0);
    EXPECT_FALSE(e->IsPlaying());
    Frames(1);
    EXPECT_EQ(DrawnParticles(), 0);
    go->SetActive(true);
    Frames(1);
    EXPECT_EQ(DrawnParticles(), 9) << "played again by playOnEnable";
}

TEST_F(ParticleEffectTest, TheCapHoldsAndEffectRandomnessLeavesTheGameSequenceAlone) {
    GameObject* go = GameObject::Create("Flood");
    ParticleEffect* e = Burst(go, 1000, 1.0f);
    e->maxParticles = 50;
    // Randomness and a sphere shape make the effect need random numbers, without which the
    // sequence check would prove nothing.
    e->randomness = 0.5f;
    e->shape = ParticleShape::Sphere;
    Random::Seed(7);
    float expected = Random::Value();
    // Seeding again rewinds the sequence, so the next value equals expected unless the effect
    // draws from the game's generator in between.
    Random::Seed(7);
    e->Play();
    // The second frame shows that the cap still holds after the burst frame.
    Frames(2);
    EXPECT_EQ(e->ParticleCount(), 50);
    EXPECT_EQ(Random::Value(), expected);
}
