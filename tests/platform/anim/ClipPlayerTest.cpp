// ClipPlayer: poses over time, events once per pass, event arguments, active-flag tracks,
// Play / Rewind / Stop / IsPlaying and what is left alone.
#include <cmath>

#include "AnimFixture.h"
#include "platform/anim/AnimationService.h"
#include "platform/core/Log.h"
#include "platform/data/Levels.h"

namespace {

using Calls = std::vector<std::string>;

// Each test loads clips from inline JSON, sets up a bot and steps frames of kDt, 1/60 s. Tests
// that need several clips or a node switched off beforehand skip Spawn, but must still assign bot
// and player themselves, because Pos reads through bot.
class ClipPlayerTest : public AnimTest {
protected:
    ClipPlayer* player = nullptr;
    GameObject* bot = nullptr;

    // A bot with the given children and a ClipPlayer whose default clip is `clip`.
    void Spawn(const std::vector<std::string>& children, AnimationClip* clip, bool autoplay = true) {
        // The clip and the autoplay flag are set before World::Place, so the player has both when
        // the bot enters the world. A second Spawn in one test overwrites bot and player, so
        // whatever is still needed of the first bot must be kept elsewhere.
        bot = MakeBot(children);
        player = bot->AddComponent<ClipPlayer>();
        player->defaultClip = clip;
        player->playAutomatically = autoplay;
        World::Place(bot);
    }
    // The position is relative to the node's parent. The path must name a node of the current bot,
    // because the result is dereferenced directly.
    Vec3 Pos(const std::string& path) { return Node(bot, path)->LocalPosition(); }
};

TEST_F(ClipPlayerTest, MovesAChildBetweenKeysAndHoldsTheLastFrameOfAOnceClip) {
    // A position key is [time, x, y, z]: the arm climbs from y 0 at 0 s to y 2 at 1 s, so half a
    // second gives y 1.
    auto* rise = Load<AnimationClip>(R"({"name": "Rise", "length": 1,
        "tracks": [{"path": "Body/Arm", "position": [[0, 0, 0, 0], [1, 0, 2, 0]]}]})");
    Spawn({"Body", "Body/Arm"}, rise);
    Frames(30);  // 0.5 s
    EXPECT_NEAR(Pos("Body/Arm").y, 1.0f, 1e-4f);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(Node(bot, "Body")->LocalPosition(), Vec3());  // not animated, not touched

    // 70 frames in all, well past the 60 the clip lasts. The exact comparison below holds because
    // the last key itself is written, not a value extrapolated beyond it.
    Frames(40);
    EXPECT_EQ(Pos("Body/Arm"), Vec3(0, 2, 0));
    EXPECT_FALSE(player->IsPlaying());
    // Reaching the end stops playback but does not clear the current clip.
    EXPECT_EQ(player->CurrentClip(), rise);
    // A stopped player writes nothing: code owns the node again.
    Node(bot, "Body/Arm")->SetLocalPosition({5, 5, 5});
    Frames(5);
    EXPECT_EQ(Pos("Body/Arm"), Vec3(5, 5, 5));
}

TEST_F(ClipPlayerTest, EventsFireOncePerPassAtTheStartTheWrapAndTheEnd) {
    // 0.51 s at 60 fps: the wraps fall inside frames 31 and 62, clear of frame edges.
    const char* events = R"("events": [{"time": 0.51, "method": "Count", "argument": 7},
        {"time": 0, "method": "Ring"}, {"time": 0.26, "method": "Say", "argument": "mid"}])";
    // The number after @ is the frame in which the call arrived. At 60 fps, 0.26 s is frame 15.6,
    // so Say comes in frame 16, and 0.51 s is 30.6, so Count comes in 31 with the Ring of the next
    // pass right behind it. The second pass gives 0.77 s, frame 47, and 1.02 s, frame 62. The
    // events are listed out of time order in the JSON, yet they must fire in time order.
    struct Case {
        bool loop;
        Calls expect;
    } cases[] = {
        {true, {"Ring@1", "Say mid@16", "Count 7@31", "Ring@31", "Say mid@47", "Count 7@62", "Ring@62"}},
        {false, {"Ring@1", "Say mid@16", "Count 7@31"}},
    };
    for (const auto& c : cases) {
        // Both cases expect their first call in frame 1, so the second one depends on the engine
        // starting over.
        ResetEngine();
        auto* clip = Load<AnimationClip>(std::string(R"({"name": "Beat", "length": 0.51, "loop": )") +
                                         (c.loop ? "true" : "false") + ", " + events + "}");
        Spawn({}, clip);
        // The same 62 frames run for the clip that does not loop, which shows that after its end
        // event nothing fires again.
        Frames(62);
        EXPECT_EQ(listener->calls, c.expect) << (c.loop ? "loop" : "once");
        EXPECT_EQ(player->IsPlaying(), c.loop);
    }
}

TEST_F(ClipPlayerTest, OneLongFramePassesEveryLoopItCovers) {
    auto* clip = Load<AnimationClip>(R"({"name": "Beat", "length": 0.51, "loop": true, "events": [
        {"time": 0, "method": "Ring"}, {"time": 0.26, "method": "Say", "argument": "mid"}, {"time": 0.51, "method": "Count", "argument": 7}]})");
    Spawn({}, clip);
    // 1.2 s covers two whole passes of 0.51 s and 0.18 s of a third. The third pass therefore
    // gives its Ring at 0 but not its Say at 0.26, and all seven calls carry frame 1.
    FrameLoop::Frame(1.2f);
    EXPECT_EQ(listener->calls, (Calls{"Ring@1", "Say mid@1", "Count 7@1", "Ring@1", "Say mid@1", "Count 7@1", "Ring@1"}));
    EXPECT_NEAR(player->CurrentTime(), 1.2f - 1.02f, 1e-4f);
}

TEST_F(ClipPlayerTest, EventsPassTheirIntFloatStringOrNoArgument) {
    // All four events share 0.11 s, which is frame 6.6 and so falls in frame 7. Events with equal
    // times keep the order in which they are listed.
    auto* clip = Load<AnimationClip>(R"({"name": "Talk", "length": 0.2, "events": [
        {"time": 0.11, "method": "Count", "argument": 3}, {"time": 0.11, "method": "Weigh", "argument": 0.5},
        {"time": 0.11, "method": "Say", "argument": "hi"}, {"time": 0.11, "method": "Ring"}]})");
    Spawn({}, clip);
    Frames(20);
    EXPECT_EQ(listener->calls, (Calls{"Count 3@7", "Weigh 0.5@7", "Say hi@7", "Ring@7"}));
}

TEST_F(ClipPlayerTest, ActiveTracksSwitchNodesOnAndOffStepwise) {
    auto* blink = Load<AnimationClip>(R"({"name": "Blink", "length": 0.5, "tracks": [
        {"path": "Light", "active": [[0, true], [0.2, false], [0.4, true]]},
        {"path": "Spark", "active": [[0.3, true]]}]})");
    bot = MakeBot({"Light", "Spark"});
    // Switched off before the bot is placed, so finding it on at 0.1 s can only be the clip's
    // doing. This is why the test does not use Spawn.
    Node(bot, "Spark")->gameObject()->SetActive(false);
    player = bot->AddComponent<ClipPlayer>();
    player->defaultClip = blink;
    World::Place(bot);
    GameObject* light = Node(bot, "Light")->gameObject();
    GameObject* spark = Node(bot, "Spark")->gameObject();

    Frames(6);  // 0.1 s: before its first key a channel reads the first key
    EXPECT_TRUE(light->ActiveSelf());
    EXPECT_TRUE(spark->ActiveSelf());
    // 15 frames in all: past the false key at 0.2 and short of the true key at 0.4. A flag holds
    // its last key's value until the next one.
    Frames(9);  // 0.25 s
    EXPECT_FALSE(light->ActiveSelf());
    Frames(15);  // 0.5 s
    EXPECT_TRUE(light->ActiveSelf());
    EXPECT_TRUE(spark->ActiveInHierarchy());
}

TEST_F(ClipPlayerTest, PlayRewindStopAndIsPlaying) {
    auto* slide = Load<AnimationClip>(R"({"name": "Slide", "length": 1, "loop": true,
        "tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [1, 1, 0, 0]]}]})");
    auto* hop = Load<AnimationClip>(R"({"name": "Hop", "length": 0.5,
        "tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [0.5, 0, 1, 0]]}], "events": [{"time": 0, "method": "Ring"}]})");
    bot = MakeBot({"Arm"});
    player = bot->AddComponent<ClipPlayer>();
    // Play looks clips up by name in this list. Being in the list does not make a clip the
    // default, so autoplay finds nothing here.
    player->clips = {slide, hop};
    player->playAutomatically = true;  // without a default clip there is nothing to play
    World::Place(bot);
    Frames(1);
    EXPECT_FALSE(player->IsPlaying());

    EXPECT_TRUE(player->Play("Slide"));
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(player->IsPlaying("Slide"));
    EXPECT_FALSE(player->IsPlaying("Hop"));
    // Slide moves x by 1 per second, so x reads directly as the clip's time in the checks below.
    Frames(30);
    EXPECT_NEAR(Pos("Arm").x, 0.5f, 1e-4f);

    player->Rewind();  // playing: plays on from 0
    Frames(1);
    EXPECT_TRUE(player->IsPlaying("Slide"));
    EXPECT_NEAR(Pos("Arm").x, kDt, 1e-5f);

    Frames(11);
    player->Stop();
    EXPECT_FALSE(player->IsPlaying());
    // Stop leaves the node in the pose it had, here 12 frames after the rewind, and does not send
    // it back to the first key.
    const float stoppedAt = Pos("Arm").x;
    Frames(10);
    EXPECT_EQ(Pos("Arm").x, stoppedAt);

    player->Rewind();  // stopped: shows the first frame and stays stopped
    Frames(3);
    EXPECT_EQ(Pos("Arm").x, 0.0f);
    EXPECT_FALSE(player->IsPlaying());

    EXPECT_TRUE(player->Play("Hop"));
    Frames(1);
    EXPECT_TRUE(player->IsPlaying("Hop"));
    // The event at 0 fires in the first frame after Play, not inside the Play call. Its frame
    // number is taken from Time because many frames have passed by now.
    EXPECT_EQ(listener->calls, (Calls{"Ring@" + std::to_string(Time::FrameCount())}));
    // Play restarts a clip that is already playing, and its event at 0 fires again.
    Frames(10);
    player->Play("Hop");
    Frames(1);
    EXPECT_EQ(listener->calls.size(), 2u);
    // Hop rises 1 in 0.5 s, so one frame after the restart y is 2 * kDt. Had the second Play been
    // ignored, the clip would be 12 frames in, at y 0.4.
    EXPECT_NEAR(Pos("Arm").y, kDt * 2, 1e-5f);

    Log::Capture log;
    EXPECT_FALSE(player->Play("Nope"));
    // Asking for the same missing name again is refused again but not logged again, hence the
    // count of 1 below.
    EXPECT_FALSE(player->Play("Nope"));
    EXPECT_FALSE(player->Play());
    EXPECT_EQ(log.Count("no clip \"Nope\""), 1);
    EXPECT_EQ(log.Count("no default clip"), 1);
    EXPECT_TRUE(player->IsPlaying("Hop"));  // a refused Play changes nothing
}

TEST_F(ClipPlayerTest, SpeedScalesTimeAndZeroFreezes) {
    auto* rise = Load<AnimationClip>(R"({"name": "Rise", "length": 1, "tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [1, 0, 1, 0]]}]})");
    Spawn({"Arm"}, rise);
    player->speed = 2;
    // 15 frames are 0.25 s of game time, which speed 2 turns into 0.5 s of clip time.
    Frames(15);
    EXPECT_NEAR(Pos("Arm").y, 0.5f, 1e-4f);
    player->speed = 0;
    Frames(15);
    EXPECT_NEAR(Pos("Arm").y, 0.5f, 1e-4f);
    // Frozen is not stopped: the clip stays current and playing, and only its time stands still.
    EXPECT_TRUE(player->IsPlaying());
}

TEST_F(ClipPlayerTest, ChannelsNoClipAnimatesKeepWhatCodeSet) {
    auto* bob = Load<AnimationClip>(R"({"name": "Bob", "length": 1, "loop": true, "tracks": [
        {"path": "", "scale": [[0, 1], [0.5, 2], [1, 1]]},
        {"path": "Arm", "position": [[0, 0, 0, 0], [1, 0, 1, 0]]}]})");
    Spawn({"Arm"}, bob);
    Transform* arm = Node(bot, "Arm");
    // The clip animates the arm's position and the root's scale. These lines set the other
    // channels of the same two nodes, to show that ownership goes by channel and not by node.
    arm->SetLocalScale({3, 3, 3});
    arm->SetLocalEulerAngles({0, 45, 0});
    bot->transform()->SetLocalPosition({7, 0, 0});
    // 0.25 s lies halfway between the scale keys 1 at 0 s and 2 at 0.5 s, which gives the 1.5
    // checked below.
    Frames(15);
    EXPECT_EQ(arm->LocalScale(), Vec3(3, 3, 3));
    EXPECT_NEAR(Quat::Angle(arm->LocalRotation(), Quat::Euler(0, 45, 0)), 0.0f, 1e-3f);
    EXPECT_EQ(bot->transform()->LocalPosition(), Vec3(7, 0, 0));
    EXPECT_NEAR(bot->transform()->LocalScale().x, 1.5f, 1e-4f);  // the root itself, path ""
    // An animated channel belongs to the clip while it plays.
    arm->SetLocalPosition({9, 9, 9});
    // Frame 16 overwrites the 9 set just before with the clip's own height, 16 * kDt.
    Frames(1);
    EXPECT_NEAR(arm->LocalPosition().y, 16 * kDt, 1e-4f);
}

TEST_F(ClipPlayerTest, RotationKeysAreEulerDegreesBlendedAsQuaternions) {
    auto* turn = Load<AnimationClip>(R"({"name": "Turn", "length": 1,
        "tracks": [{"path": "Arm", "rotation": [[0, 0, 0, 0], [1, 0, 90, 0]]}]})");
    Spawn({"Arm"}, turn);
    Frames(30);
    // Halfway from 0 to 90 degrees about y is 45 degrees, which turns forward from +z towards +x
    // and leaves x and z both at the square root of 0.5.
    Vec3 f = Node(bot, "Arm")->Forward();
    EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-3f);
}

TEST_F(ClipPlayerTest, AnEventCanChainTheNextClipThroughThePlayersOwnMethod) {
    auto* spin = Load<AnimationClip>(R"({"name": "Spin", "length": 0.5, "loop": true,
        "tracks": [{"path": "Arm", "rotation": [[0, 0, 0, 0], [0.25, 0, 180, 0], [0.5, 0, 359, 0]]}]})");
    auto* rise = Load<AnimationClip>(R"({"name": "Rise", "length": 0.5,
        "tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [0.5, 0, 2, 0]]}],
        "events": [{"time": 0.5, "method": "Play", "argument": "Spin"}]})");
    Spawn({"Arm"}, rise);
    // Set after Spawn, which is early enough because the name is only looked up when Rise's event
    // fires at its end. Rise itself is the default clip and need not be listed.
    player->clips = {spin};
    // 0.5 s is 30 frames. The extra one leaves room for rounding in the summed frame times.
    Frames(31);
    EXPECT_TRUE(player->IsPlaying("Spin"));
    Frames(10);
    EXPECT_EQ(Pos("Arm"), Vec3(0, 2, 0));  // Spin leaves the position where Rise put it
    // About ten frames of Spin at 180 degrees per 0.25 s turn the arm by roughly 120 degrees. The
    // loose bound only asks that it is turning.
    EXPECT_GT(Quat::Angle(Node(bot, "Arm")->LocalRotation(), Quat::Identity()), 10.0f);
}

TEST_F(ClipPlayerTest, AnEventThatDeactivatesTheObjectEndsThatFramesEvents) {
    auto* vanish = Load<AnimationClip>(R"({"name": "Vanish", "length": 0.3, "events": [
        {"time": 0.11, "method": "Hide"}, {"time": 0.11, "method": "Ring"}]})");
    Spawn({}, vanish);
    // 0.11 s is reached in frame 7. Hide switches the bot off there, so the Ring due at the same
    // moment is dropped, and the 13 frames left add nothing.
    Frames(20);
    EXPECT_EQ(listener->calls, (Calls{"Hide@7"}));
    EXPECT_FALSE(player->IsActiveAndEnabled());
    // Enabled again, it plays its default clip from the start.
    bot->SetActive(true);
    Frames(7);
    // Enabled after frame 20, the clip needs 7 frames again to reach 0.11 s, hence frame 27.
    EXPECT_EQ(listener->calls, (Calls{"Hide@7", "Hide@27"}));
}

TEST_F(ClipPlayerTest, AnEventOrAnActiveTrackMayEndItsOwnObject) {
    auto* vanish = Load<AnimationClip>(R"({"name": "Vanish", "length": 0.3, "events": [
        {"time": 0.11, "method": "Vanish"}, {"time": 0.11, "method": "Ring"}]})");
    Spawn({}, vanish);
    // Taken while the bot still exists: after the event has destroyed it, only the handle may be
    // asked, not the bot pointer.
    Handle h = bot->GetHandle();
    Frames(10);
    EXPECT_FALSE(Object::IsAlive(h));

    // The object switches itself off through its own active flag, between other channels.
    auto* off = Load<AnimationClip>(R"({"name": "Off", "length": 0.3, "tracks": [
        {"path": "Arm", "position": [[0, 0, 0, 0], [0.3, 0, 3, 0]]}, {"path": "", "active": [[0, true], [0.11, false]]},
        {"path": "Leg", "position": [[0, 0, 0, 0], [0.3, 0, 3, 0]]}],
        "events": [{"time": 0.115, "method": "Ring"}]})");
    Spawn({"Arm", "Leg"}, off);
    // The flag turns false at 0.11 s and Ring is due at 0.115 s, both inside frame 7, so the event
    // is lost to the switch-off in its own frame. The Leg track comes after the flag's track and
    // must still be written: 10 units per second times 7 frames.
    Frames(10);
    EXPECT_FALSE(bot->ActiveSelf());
    EXPECT_NEAR(Pos("Leg").y, 7 * kDt * 10, 1e-4f);  // its last frame was written whole
    EXPECT_TRUE(listener->calls.empty());           // switched off, it fires no more events
}

TEST_F(ClipPlayerTest, CopiesPlayTheirOwnChildren) {
    auto* rise = Load<AnimationClip>(R"({"name": "Rise", "length": 1, "tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [1, 0, 1, 0]]}]})");
    Spawn({"Arm"}, rise);
    Frames(30);
    // The original is halfway through its clip when it is copied. The copy starts from 0, so after
    // 15 more frames the two arms stand at 0.75 and 0.25, each moved by its own player.
    GameObject* copy = Instantiate(bot);
    auto* copied = copy->GetComponent<ClipPlayer>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->defaultClip.Get(), rise);
    Frames(15);
    EXPECT_NEAR(Pos("Arm").y, 0.75f, 1e-4f);
    EXPECT_NEAR(Node(copy, "Arm")->LocalPosition().y, 0.25f, 1e-4f);
}

TEST_F(ClipPlayerTest, ATrackWhoseNodeIsMissingAtRunTimeLogsOnceAndTheRestPlays) {
    auto* clip = Load<AnimationClip>(R"({"name": "Reach", "length": 1, "loop": true, "tracks": [
        {"path": "Hand", "position": [[0, 0, 0, 0], [1, 1, 1, 1]]},
        {"path": "Arm", "position": [[0, 0, 0, 0], [1, 0, 1, 0]]}]})");
    // Capturing starts before the bot is placed, so the message is caught whenever the player
    // first looks for the node.
    Log::Capture log;
    Spawn({"Arm"}, clip);
    // 1.5 s takes the clip through a wrap and into its second pass, so a message repeated per
    // frame or per loop would show in the count. The arm is then at 0.5 again.
    Frames(90);
    EXPECT_EQ(log.Count("has no node \"Hand\""), 1);
    EXPECT_NEAR(Pos("Arm").y, 0.5f, 1e-4f);
}

// Reads the arm's height in Update and in LateUpdate.
class Probe : public Behaviour {
    COFFEE_COMPONENT(Probe, Behaviour)
    Transform* arm = nullptr;
    // -1 is a height the clip never gives, so a callback that did not run cannot pass for a
    // reading.
    float inUpdate = -1, inLateUpdate = -1;
    void Update() override { inUpdate = arm->LocalPosition().y; }
    void LateUpdate() override { inLateUpdate = arm->LocalPosition().y; }
};
REGISTER_COMPONENT(Probe)
void Probe::Reflect(TypeBuilder<Probe>&) {}

TEST_F(ClipPlayerTest, PosesAreWrittenAfterUpdateAndBeforeLateUpdate) {
    auto* rise = Load<AnimationClip>(R"({"name": "Rise", "length": 1, "tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [1, 0, 1, 0]]}]})");
    Spawn({"Arm"}, rise);
    auto* probe = bot->AddComponent<Probe>();
    // Must be set before the first frame, because Update and LateUpdate dereference it directly.
    probe->arm = Node(bot, "Arm");
    Frames(10);
    // In frame 10 Update still sees the pose written in frame 9, while LateUpdate sees the new
    // one.
    EXPECT_NEAR(probe->inUpdate, 9 * kDt, 1e-5f);
    EXPECT_NEAR(probe->inLateUpdate, 10 * kDt, 1e-5f);
}

TEST_F(ClipPlayerTest, TheServiceAnimatesOnlyEnabledLivingPlayers) {
    auto* rise = Load<AnimationClip>(R"({"name": "Rise", "length": 1, "tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [1, 0, 1, 0]]}]})");
    Spawn({"Arm"}, rise);
    // Placing the bot is enough to register its player; no frame has run yet.
    EXPECT_EQ(AnimationService::Instance().Count(), 1u);
    Frames(6);
    player->SetEnabled(false);
    EXPECT_EQ(AnimationService::Instance().Count(), 0u);
    // While disabled the player gets no time, so the arm stays at the height of frame 6.
    Frames(6);
    EXPECT_NEAR(Pos("Arm").y, 6 * kDt, 1e-5f);
    player->SetEnabled(true);  // plays its default clip again from the start
    Frames(3);
    EXPECT_NEAR(Pos("Arm").y, 3 * kDt, 1e-5f);
    GameObject::Destroy(bot);
    Frames(2);
    EXPECT_EQ(AnimationService::Instance().Count(), 0u);
}

}  // namespace
