// Animator: parameters and triggers, transitions with conditions and exit times,
// any-state transitions, Play, crossfades, layer weights and events.
#include "AnimFixture.h"
#include "platform/core/Log.h"

namespace {

using Calls = std::vector<std::string>;

// Tests describe a controller in JSON and hand it to Spawn, then advance with Frames and read the
// state from `anim` and the pose from Arm(). The clips are loaded in SetUp because an {"asset":
// name} link finds just what was loaded before it. `anim` and `bot` are null until Spawn and point
// to the newest object; tests that call ResetEngine spawn again before using them.
class AnimatorTest : public AnimTest {
protected:
    Animator* anim = nullptr;
    GameObject* bot = nullptr;

    void SetUp() override {
        AnimTest::SetUp();
        // Two poses of one arm, far apart so blends are easy to read.
        Load<AnimationClip>(R"({"name": "Low", "length": 1, "loop": true,
            "tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [1, 0, 0, 0]]}]})");
        // Low keeps the arm at y = 0 and High at y = 10, whatever their time, so a blend reads
        // directly: y = 5 means that High has half the weight.
        Load<AnimationClip>(R"({"name": "High", "length": 1, "loop": true,
            "tracks": [{"path": "Arm", "position": [[0, 0, 10, 0], [1, 0, 10, 0]]}]})");
        // Does not loop, and climbs from 0 to 5 in 0.5 s. At normalised time n the arm is at 5 *
        // n, and one frame of 1/60 s adds 1/6, so the height tells how far the clip has played.
        Load<AnimationClip>(R"({"name": "Once", "length": 0.5,
            "tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [0.5, 0, 5, 0]]}]})");
    }

    // The controller is assigned while the object is still detached, so the animator already has
    // it when Place brings the object into the world. Loading comes first and fails the test on
    // any problem in the JSON.
    void Spawn(const std::string& controllerJson) {
        auto* c = Load<AnimatorController>(controllerJson);
        bot = MakeBot({"Arm"});
        anim = bot->AddComponent<Animator>();
        anim->controller = c;
        World::Place(bot);
    }
    Vec3 Arm() { return Node(bot, "Arm")->LocalPosition(); }
};

// Idle <-> Swing by trigger; Swing plays once and goes back at its end.
const char* kSwing = R"({"name": "Chair",
  "parameters": [{"name": "Drink", "type": "Trigger"}, {"name": "Seated", "type": "Bool", "default": true},
                 {"name": "Seat", "type": "Int", "default": 2}, {"name": "Hover", "type": "Float", "default": 0.5}],
  "layers": [{"name": "Base", "defaultState": "Idle", "states": [
    {"name": "Idle", "clip": {"asset": "Low"}, "transitions": [{"to": "Swing", "conditions": [{"parameter": "Drink"}]}]},
    {"name": "Swing", "clip": {"asset": "Once"}, "transitions": [{"to": "Idle", "exitTime": 1}]}]}]})";

// "Drink" has no default and starts unset; GetBool can read a trigger as well as a Bool. The
// second half covers calls that do not match the declared parameters.
TEST_F(AnimatorTest, ParametersStartAtTheirDefaultsAndRefuseTheWrongType) {
    Spawn(kSwing);
    EXPECT_TRUE(anim->GetBool("Seated"));
    EXPECT_EQ(anim->GetInteger("Seat"), 2);
    EXPECT_FLOAT_EQ(anim->GetFloat("Hover"), 0.5f);
    EXPECT_FALSE(anim->GetBool("Drink"));
    anim->SetBool("Seated", false);
    anim->SetInteger("Seat", -3);
    anim->SetFloat("Hover", 2.5f);
    EXPECT_FALSE(anim->GetBool("Seated"));
    EXPECT_EQ(anim->GetInteger("Seat"), -3);
    EXPECT_FLOAT_EQ(anim->GetFloat("Hover"), 2.5f);
    EXPECT_TRUE(anim->HasParameter("Hover"));
    EXPECT_FALSE(anim->HasParameter("Shown"));

    // Captured from here on, so the counts below cover the three bad calls that follow.
    Log::Capture log;
    // A setter of the wrong type is refused instead of converted: Seat has to stay at -3. The same
    // call is made twice and must be logged once, so a mistake repeated in each frame does not
    // flood the log.
    anim->SetFloat("Seat", 1.0f);  // an Int
    anim->SetFloat("Seat", 1.0f);
    anim->SetBool("Shown", true);
    EXPECT_EQ(anim->GetInteger("Seat"), -3);
    EXPECT_EQ(log.Count("\"Seat\" of 'Bot' is a Int parameter; SetFloat is for Float parameters"), 1);
    EXPECT_EQ(log.Count("has no parameter \"Shown\""), 1);
}

// Follows one trigger through being used, waiting and being reset. Idle leaves on the trigger
// alone, while Swing leaves at the end of its clip and does not look at it.
TEST_F(AnimatorTest, ATriggerIsConsumedByTheTransitionThatUsesItOnce) {
    Spawn(kSwing);
    Frames(1);
    EXPECT_TRUE(anim->IsInState(0, "Idle"));
    anim->SetTrigger("Drink");
    anim->SetTrigger("Drink");  // setting it twice is still one trigger
    EXPECT_TRUE(anim->GetBool("Drink"));
    Frames(1);
    EXPECT_TRUE(anim->IsInState(0, "Swing"));
    EXPECT_FALSE(anim->GetBool("Drink"));
    // One frame into Once: 5 * (1/60) / 0.5 is about 0.167. A value of 0 would mean that the
    // change of state had cost a frame.
    EXPECT_NEAR(Arm().y, 5 * kDt / 0.5f, 1e-4f);  // the new state already advanced this frame
    // Swing has already played one frame, so 29 more bring it to its end, the next one sees the
    // exit time and goes to Idle, and the last is spent in Idle, where no trigger is left to start
    // Swing again.
    Frames(31);                                    // Swing ends at 0.5 s and hands back to Idle
    EXPECT_TRUE(anim->IsInState(0, "Idle"));

    // Set while nothing can use it, it waits for a transition that can.
    anim->SetTrigger("Drink");
    Frames(1);
    EXPECT_TRUE(anim->IsInState(0, "Swing"));
    // Swing has no transition that uses the trigger, so it is neither consumed nor dropped; it
    // must still be set ten frames later.
    anim->SetTrigger("Drink");
    Frames(10);
    EXPECT_TRUE(anim->IsInState(0, "Swing"));
    EXPECT_TRUE(anim->GetBool("Drink"));
    // Swing is 11 frames into its 30 at this point. 19 more finish it, and the remaining 6 are
    // enough to pass through Idle, where the waiting trigger is used up, and to be in Swing again.
    Frames(25);
    EXPECT_TRUE(anim->IsInState(0, "Swing"));  // back to Idle, and straight on to Swing
    EXPECT_FALSE(anim->GetBool("Drink"));
    anim->SetTrigger("Drink");
    anim->ResetTrigger("Drink");
    // 40 frames are more than the 30 that Swing can last, so it has returned to Idle by then. A
    // trigger that survived ResetTrigger would have sent it into Swing once more.
    Frames(40);
    EXPECT_TRUE(anim->IsInState(0, "Idle"));
}

// Builds one small controller per row, with a single parameter P and a single transition, and
// looks at whether one frame takes it.
TEST_F(AnimatorTest, ConditionsCompareParametersByType) {
    struct Case {
        const char* name;
        const char* condition;  // on the Idle -> Go transition
        const char* param;      // "Bool", "Int" or "Float"
        double value;           // what the test sets
        // "greater" and "less" are strict: the value 2 does not pass "greater": 2, while 3 does.
        bool goes;
    } cases[] = {
        {"bool plain true", R"({"parameter": "P"})", "Bool", 1, true},
        {"bool plain false", R"({"parameter": "P"})", "Bool", 0, false},
        {"bool equals false", R"({"parameter": "P", "equals": false})", "Bool", 0, true},
        {"bool notEquals true", R"({"parameter": "P", "notEquals": true})", "Bool", 1, false},
        {"int greater", R"({"parameter": "P", "greater": 2})", "Int", 3, true},
        {"int greater edge", R"({"parameter": "P", "greater": 2})", "Int", 2, false},
        {"int less", R"({"parameter": "P", "less": 0})", "Int", -1, true},
        {"int equals", R"({"parameter": "P", "equals": 4})", "Int", 4, true},
        {"int equals other", R"({"parameter": "P", "equals": 4})", "Int", 5, false},
        {"int notEquals", R"({"parameter": "P", "notEquals": 4})", "Int", 5, true},
        {"float greater", R"({"parameter": "P", "greater": 0.5})", "Float", 0.75, true},
        {"float less", R"({"parameter": "P", "less": 0.5})", "Float", 0.75, false},
        {"float equals", R"({"parameter": "P", "equals": 0.1})", "Float", 0.1, true},
    };
    for (const auto& c : cases) {
        // Starts a row with a fresh engine, since Spawn places another "Bot". Assets loaded by
        // earlier rows stay in the fixture's list until TearDown, but the repeated name "Cond"
        // does no harm: Spawn uses the pointer that Load returns and does not look the controller
        // up by name.
        ResetEngine();
        Spawn(std::string(R"({"name": "Cond", "parameters": [{"name": "P", "type": ")") + c.param +
              R"("}], "layers": [{"states": [
                {"name": "Idle", "transitions": [{"to": "Go", "conditions": [)" + c.condition + R"(]}]},
                {"name": "Go"}]}]})");
        // The setter has to match the declared type, because a mismatched one is refused and P
        // would keep its initial value. In the "float equals" row float(0.1) differs slightly from
        // the double 0.1, and the comparison is still expected to hold.
        std::string type = c.param;
        if (type == "Bool") anim->SetBool("P", c.value != 0);
        else if (type == "Int") anim->SetInteger("P", int(c.value));
        else anim->SetFloat("P", float(c.value));
        Frames(1);
        EXPECT_EQ(anim->IsInState(0, "Go"), c.goes) << c.name;
    }
}

// "Both" stands before "OnlyA" in the list. With just B set neither passes; once A is set as well
// both of them pass, and the order in the list decides for "Both".
TEST_F(AnimatorTest, AllConditionsMustHoldAndTheFirstPassingTransitionWins) {
    Spawn(R"({"name": "Pick", "parameters": [{"name": "A", "type": "Bool"}, {"name": "B", "type": "Bool"}],
      "layers": [{"states": [
        {"name": "Idle", "transitions": [
          {"to": "Both", "conditions": [{"parameter": "A"}, {"parameter": "B"}]},
          {"to": "OnlyA", "conditions": [{"parameter": "A"}]}]},
        {"name": "Both"}, {"name": "OnlyA"}]}]})");
    anim->SetBool("B", true);
    Frames(1);
    EXPECT_TRUE(anim->IsInState(0, "Idle"));
    anim->SetBool("A", true);
    Frames(1);
    EXPECT_TRUE(anim->IsInState(0, "Both"));
}

// An exit time is a point in the clip, counted in lengths of it, and on a looping clip it comes
// round again in each loop: 0.5, then 1.5.
TEST_F(AnimatorTest, ExitTimesWaitForTheirPointInTheClip) {
    // Work loops (1 s); it may leave at 50 % of a loop, once Done is set.
    Spawn(R"({"name": "Shift", "parameters": [{"name": "Done", "type": "Bool"}],
      "layers": [{"states": [
        {"name": "Work", "clip": {"asset": "Low"},
         "transitions": [{"to": "Rest", "exitTime": 0.5, "conditions": [{"parameter": "Done"}]}]},
        {"name": "Rest", "clip": {"asset": "Once"}, "transitions": [{"to": "Work", "exitTime": 1}]}]}]})");
    Frames(42);  // 0.7 s: past the exit point of the first loop, but Done was false then
    // Setting Done at 0.7 does not make up for the missed chance at 0.5. The conditions have to
    // hold when an exit point is reached, so the next opportunity is at 1.5, which is frame 90.
    anim->SetBool("Done", true);
    Frames(40);  // 1.37 s: not yet at 1.5
    EXPECT_TRUE(anim->IsInState(0, "Work"));
    // The normalised time of a looping clip counts on past 1 instead of wrapping: 82 frames of a 1
    // s clip read as 1.367, not 0.367.
    EXPECT_NEAR(anim->GetCurrentNormalizedTime(0), 82 * kDt, 1e-4f);
    Frames(8);  // the step that reaches 1.5 is seen at the start of the next frame
    EXPECT_TRUE(anim->IsInState(0, "Work"));
    Frames(1);
    EXPECT_TRUE(anim->IsInState(0, "Rest"));
    anim->SetBool("Done", false);
    // A once-clip with exit time 1 leaves right after its end (0.5 s, 30 frames in).
    Frames(29);
    EXPECT_TRUE(anim->IsInState(0, "Rest"));
    // Rest played its first frame when it was entered, so with the 29 above it stands at frame 30,
    // exactly at its end. It is still the current state, as the exit is noticed one frame later.
    EXPECT_NEAR(anim->GetCurrentNormalizedTime(0), 1.0f, 1e-4f);
    Frames(1);
    EXPECT_TRUE(anim->IsInState(0, "Work"));
}

// Runs the same controller twice, with "canTransitionToSelf" off and on, and fires the trigger a
// second time while Float is already the current state.
TEST_F(AnimatorTest, AnyStateTransitionsLeaveWhateverStateTheLayerIsIn) {
    // SELF is not valid JSON; the loop below puts true or false in its place before the text is
    // loaded.
    const char* json = R"({"name": "Hover", "parameters": [{"name": "Hover", "type": "Trigger"}, {"name": "Go", "type": "Bool"}],
      "layers": [{"states": [
        {"name": "Idle", "transitions": [{"to": "Walk", "conditions": [{"parameter": "Go"}]}]},
        {"name": "Walk", "clip": {"asset": "Low"}},
        {"name": "Float", "clip": {"asset": "Low"}}],
       "anyStateTransitions": [{"to": "Float", "conditions": [{"parameter": "Hover"}], "canTransitionToSelf": SELF}]}]})";
    for (bool self : {false, true}) {
        ResetEngine();
        std::string text = json;
        // The search is case-sensitive, so it passes over the "Self" in "canTransitionToSelf" and
        // finds the capitals after it. 4 is the length of the word replaced.
        text.replace(text.find("SELF"), 4, self ? "true" : "false");
        Spawn(text);
        anim->SetTrigger("Hover");
        Frames(1);
        EXPECT_TRUE(anim->IsInState(0, "Float"));
        anim->SetBool("Go", true);
        // Go would take the layer from Idle to Walk, but Float is the current state and has no
        // transitions of its own, so nothing happens for 30 frames.
        Frames(30);
        EXPECT_TRUE(anim->IsInState(0, "Float")) << "state transitions of Idle no longer apply";
        anim->SetTrigger("Hover");
        Frames(1);
        // Restarting Float is allowed only when the transition says so; otherwise the
        // trigger stays set.
        EXPECT_NEAR(anim->GetCurrentNormalizedTime(0), self ? kDt : 32 * kDt, 1e-4f) << self;
        // The trigger is consumed when the restart happens. Without it no transition is taken,
        // Float carries on to its 32nd frame and the trigger keeps waiting.
        EXPECT_EQ(anim->GetBool("Hover"), !self);
    }
}

// Play takes effect at once, without waiting for a frame: the state and its time can be read back
// right after the call, while the pose follows with the next frame.
TEST_F(AnimatorTest, PlayJumpsToAStateAtANormalisedTime) {
    Spawn(R"({"name": "Two", "layers": [
        {"name": "Base", "states": [{"name": "Idle", "clip": {"asset": "Low"}}, {"name": "Reach", "clip": {"asset": "Once"}}]},
        {"name": "Face", "states": [{"name": "Blank"}, {"name": "Smile"}]}]})");
    Frames(1);
    anim->Play("Reach", 0, 0.5f);
    EXPECT_TRUE(anim->IsInState(0, "Reach"));
    EXPECT_FLOAT_EQ(anim->GetCurrentNormalizedTime(0), 0.5f);
    Frames(1);
    // Half of Once is y = 2.5, and the frame just played adds 1/6, giving about 2.667.
    EXPECT_NEAR(Arm().y, 2.5f + 5 * kDt / 0.5f, 1e-4f);

    anim->Play("Smile");  // layer -1: found in layer 1
    EXPECT_TRUE(anim->IsInState(1, "Smile"));
    // Moving layer 1 to Smile must leave layer 0 in the state it was in.
    EXPECT_EQ(anim->GetCurrentStateName(0), "Reach");
    EXPECT_EQ(anim->GetLayerIndex("Face"), 1);

    Log::Capture log;
    anim->Play("Frown");
    // With the layer given, no other one is searched: Smile exists in layer 1, but asking for it
    // in layer 0 is logged as an error and changes nothing.
    anim->Play("Smile", 0);
    EXPECT_EQ(log.Count("has no state \"Frown\""), 1);
    EXPECT_EQ(log.Count("has no state \"Smile\" in layer 0"), 1);
    EXPECT_EQ(anim->GetCurrentStateName(0), "Reach");
    // A layer index past the end gives an empty name.
    EXPECT_EQ(anim->GetCurrentStateName(5), "");
}

TEST_F(AnimatorTest, CrossfadesBlendTheStateLeftIntoTheStateEntered) {
    Spawn(R"({"name": "Fade", "parameters": [{"name": "Up", "type": "Trigger"}], "layers": [{"states": [
        {"name": "Down", "clip": {"asset": "Low"}, "transitions": [{"to": "Up", "conditions": [{"parameter": "Up"}], "duration": 0.5}]},
        {"name": "Up", "clip": {"asset": "High"}}]}]})");
    Frames(1);
    anim->SetTrigger("Up");
    // The fade lasts 0.5 s, or 30 frames, and the frame that starts it already counts. After 15 of
    // them Up has half the weight and the arm is at 10 * 0.5 = 5.
    Frames(15);
    EXPECT_TRUE(anim->IsInState(0, "Up"));  // the state faded into
    EXPECT_TRUE(anim->IsInTransition(0));
    EXPECT_NEAR(Arm().y, 10 * 15 * kDt / 0.5f, 1e-3f);
    Frames(15);
    EXPECT_NEAR(Arm().y, 10.0f, 1e-4f);
    // At 30 frames the weight has reached 1, and one frame more must find the transition over.
    // From then on the pose comes from High alone, which is why the last check asks for exactly
    // 10.
    Frames(1);
    EXPECT_FALSE(anim->IsInTransition(0));
    EXPECT_EQ(Arm().y, 10.0f);
}

// The base layer animates the arm's position, the upper one its position and scale. Position
// therefore blends between two layers, while scale has nothing below it but the value that code
// gave the arm.
TEST_F(AnimatorTest, LayersOverrideTheChannelsTheyAnimateByTheirWeight) {
    // A single key holds its value for the whole clip, and the short form [0, 3] sets all three
    // axes of the scale to 3.
    Load<AnimationClip>(R"({"name": "Grow", "length": 1, "loop": true, "tracks": [
        {"path": "Arm", "position": [[0, 0, 10, 0]], "scale": [[0, 3]]}]})");
    Spawn(R"({"name": "Layers", "layers": [
        {"name": "Base", "states": [{"name": "Idle", "clip": {"asset": "Low"}}]},
        {"name": "Over", "weight": 0.5, "states": [{"name": "Grow", "clip": {"asset": "Grow"}}]}]})");
    Transform* arm = Node(bot, "Arm");
    arm->SetLocalScale({1, 1, 1});
    Frames(1);
    EXPECT_NEAR(Arm().y, 5.0f, 1e-4f);
    EXPECT_NEAR(arm->LocalScale().x, 2.0f, 1e-4f);  // half way from what code set
    Frames(20);  // a blend against the rest value stays put instead of creeping
    // Blending half way to 3 from the previous frame's result would give 2, then 2.5, then 2.75,
    // and so on. Staying at 2 shows that the blend starts from the remembered 1 in each frame.
    EXPECT_NEAR(arm->LocalScale().x, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 0.5f);

    anim->SetLayerWeight(1, 1);
    Frames(1);
    EXPECT_NEAR(Arm().y, 10.0f, 1e-4f);
    EXPECT_NEAR(arm->LocalScale().x, 3.0f, 1e-4f);
    anim->SetLayerWeight(1, 0);
    // At weight 0 the layer lets go of its channels: position falls back to the base layer's 0 and
    // scale to the value remembered from code.
    Frames(1);
    EXPECT_EQ(Arm().y, 0.0f);
    EXPECT_EQ(arm->LocalScale(), Vec3(1, 1, 1));  // back to what code set
    // Code may move a channel no layer holds; later blends start from there.
    arm->SetLocalScale({2, 2, 2});
    anim->SetLayerWeight(1, 0.5f);
    Frames(1);
    // Half way from the new 2 to 3 is 2.5. A result of 2 would mean that the old value 1 was still
    // the start of the blend.
    EXPECT_NEAR(arm->LocalScale().x, 2.5f, 1e-4f);
    // The base layer always counts fully.
    anim->SetLayerWeight(0, 0);
    Frames(1);
    EXPECT_NEAR(Arm().y, 5.0f, 1e-4f);
}

// Both clips are 0.51 s long, which no whole number of 1/60 s frames hits, so rounding cannot
// decide the frame in which a pass begins.
TEST_F(AnimatorTest, EventsFireOncePerPassAndNotOnWeightlessLayers) {
    Load<AnimationClip>(R"({"name": "Tick", "length": 0.51, "loop": true, "events": [{"time": 0, "method": "Ring"}]})");
    Load<AnimationClip>(R"({"name": "Tock", "length": 0.51, "loop": true, "events": [{"time": 0.26, "method": "Say", "argument": "tock"}]})");
    Spawn(R"({"name": "Clock", "layers": [
        {"states": [{"name": "Tick", "clip": {"asset": "Tick"}}]},
        {"weight": 0, "states": [{"name": "Tock", "clip": {"asset": "Tock"}}]}]})");
    Frames(62);
    // New passes begin at 0.51 s and 1.02 s, first reached by frames 31 and 62. Tock went by its
    // event in the meantime, at 0.26 s and 0.77 s, but at weight 0 it must leave no "Say tock" in
    // the list.
    EXPECT_EQ(listener->calls, (Calls{"Ring@1", "Ring@31", "Ring@62"}));
    anim->SetLayerWeight(1, 0.1f);
    Frames(20);  // the weightless layer kept time: its third pass reaches 0.26 s at 1.28 s
    // Two full passes and 0.26 s make 1.28 s, or 76.8 frames, so the event falls in frame 77. Had
    // the layer's clock stood still until it got its weight at frame 62, the frame would be a
    // different one.
    EXPECT_EQ(listener->calls.back(), "Say tock@77");
}

// Changes a parameter and leaves the default state first, so that a reset can be told from values
// that were merely kept.
TEST_F(AnimatorTest, ReenablingStartsOverFromTheDefaults) {
    Spawn(kSwing);
    anim->SetBool("Seated", false);
    anim->SetTrigger("Drink");
    Frames(5);
    EXPECT_TRUE(anim->IsInState(0, "Swing"));
    bot->SetActive(false);
    bot->SetActive(true);
    // No frame has passed since the object became active again; state, parameters and time must
    // already be back at their start.
    EXPECT_TRUE(anim->IsInState(0, "Idle"));
    EXPECT_TRUE(anim->GetBool("Seated"));
    EXPECT_FLOAT_EQ(anim->GetCurrentNormalizedTime(0), 0.0f);
}

// Calls go through reflection with one Value as the argument, so Play gets just the state's name
// here, without a layer or a time. The calls are asserted because a name that cannot be resolved
// would leave the checks after them without meaning.
TEST_F(AnimatorTest, TriggersAndStatesCanBeReachedByMethodName) {
    Spawn(kSwing);
    ASSERT_TRUE(anim->CallMethod("SetTrigger", Value("Drink")));
    Frames(1);
    EXPECT_TRUE(anim->IsInState(0, "Swing"));
    ASSERT_TRUE(anim->CallMethod("Play", Value("Idle")));
    EXPECT_TRUE(anim->IsInState(0, "Idle"));
}

}  // namespace
