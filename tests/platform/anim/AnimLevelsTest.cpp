// Clips and controllers in level files: the checker's reports (file and JSON path) for
// events and tracks that do not fit the object they play on and for broken assets, a
// scene that animates from data, and the example level.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AnimFixture.h"
#include "platform/data/Levels.h"

#include "support/LevelFolder.h"

namespace fs = std::filesystem;

namespace {

// Entry 0 of "scenes" is what LoadScene(0) loads, so a test that wants a running scene writes
// scene.json into the same folder first.
const char* kSettings = R"({"layers": ["Default"], "physicsStep": 0.02, "scenes": ["scene.json"]})";

// Wave fits an object with a Listener and an "Arm" child except for one track and two
// events; Nod fits it completely.
const char* kAssets = R"({"assets": [
  {"type": "AnimationClip", "name": "Wave", "length": 1,
   "tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [1, 0, 1, 0]]},
              {"path": "Arm/Hnad", "rotation": [[0, 0, 0, 0], [1, 0, 90, 0]]}],
   "events": [{"time": 0.25, "method": "Count", "argument": "x"}, {"time": 0.5, "method": "Whistle"},
              {"time": 1, "method": "Ring"}]},
  {"type": "AnimationClip", "name": "Nod", "length": 0.5, "loop": true,
   "tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [0.25, 0, 1, 0], [0.5, 0, 0, 0]]}],
   "events": [{"time": 0, "method": "Ring"}, {"time": 0.26, "method": "Count", "argument": 2}]},
  {"type": "AnimatorController", "name": "Chair", "parameters": [{"name": "Seated", "type": "Bool"}],
   "layers": [{"states": [
     {"name": "Idle", "clip": {"asset": "Nod"}, "transitions": [{"to": "Work", "conditions": [{"parameter": "Seated"}]}]},
     {"name": "Work", "clip": {"asset": "Wave"}}]}]}
]})";

// Gives a test its own level folder on disk, with the settings and the shared assets already in
// it. The test adds scenes, templates or further asset files and then goes through Levels, so
// links between assets are resolved by the real loader; the in-memory list of AnimTest stays empty
// here.
class AnimLevelsTest : public AnimTest, protected LevelFolder {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        MakeLevelFolder("anim");
        Write("settings.json", kSettings);
        Write("assets/anim.json", kAssets);
    }
    // Undoes SetUp in reverse order: the level is closed while the engine is still set up, and the
    // folder with its files goes last.
    void TearDown() override {
        Levels::Close();
        AnimTest::TearDown();
        RemoveLevelFolder();
    }
};

// Runs the checker over a table of scenes without opening the level. The paths count from zero: in
// the first case /objects/0/components/1/clips/1 is the Bot's second component, the ClipPlayer,
// and its second clip, Wave. The problem is placed at the use of the clip, and the text in
// brackets gives the entry inside the asset file that does not fit.
TEST_F(AnimLevelsTest, CheckerReportsEventsAndTracksThatDoNotFitTheirObject) {
    struct Case {
        const char* name;
        // What fits depends on the object that holds the component. Nod passes on a Bot with a
        // Listener and an "Arm" child, but on Lamp, which has neither, its one track and both its
        // events are reported.
        const char* scene;
        const char* botTemplate;          // templates/Bot.json, or null
        // The number of entries matters as well as their text. In the first case Wave stands both
        // in "clips" and in "defaultClip" but is expected three times, not six; in the template
        // case two copies of Bot share a single report, placed in the template's own file.
        std::vector<std::string> expect;  // each a fragment of one problem line
    } cases[] = {
        {"clip player",
         R"({"objects": [{"name": "Bot", "components": [{"type": "Listener"},
             {"type": "ClipPlayer", "clips": [{"asset": "Nod"}, {"asset": "Wave"}], "defaultClip": {"asset": "Wave"}}],
           "children": [{"name": "Arm"}]}]})",
         nullptr,
         {"scene.json /objects/0/components/1/clips/1: clip \"Wave\" track 1 (assets/anim.json /assets/0/tracks/1) "
          "animates \"Arm/Hnad\", which matches no node under 'Bot'",
          "scene.json /objects/0/components/1/clips/1: clip \"Wave\" event \"Count\" at 0.25 s "
          "(assets/anim.json /assets/0/events/0) passes \"x\" but Listener.Count takes an int",
          "scene.json /objects/0/components/1/clips/1: clip \"Wave\" event \"Whistle\" at 0.5 s "
          "(assets/anim.json /assets/0/events/1) calls a method no behaviour of 'Bot' has"}},
        {"animator",
         R"({"objects": [{"name": "Chair", "components": [{"type": "Listener"},
             {"type": "Animator", "controller": {"asset": "Chair"}}], "children": [{"name": "Arm"}]}]})",
         nullptr,
         {"scene.json /objects/0/components/1/controller: controller \"Chair\" clip \"Wave\" track 1",
          "scene.json /objects/0/components/1/controller: controller \"Chair\" clip \"Wave\" event \"Count\"",
          "scene.json /objects/0/components/1/controller: controller \"Chair\" clip \"Wave\" event \"Whistle\""}},
        {"nested object without the behaviour",
         R"({"objects": [{"name": "Shop"}, {"name": "Shelf", "children": [{"name": "Lamp",
             "components": [{"type": "ClipPlayer", "clips": [{"asset": "Nod"}]}]}]}]})",
         nullptr,
         {"scene.json /objects/1/children/0/components/0/clips/0: clip \"Nod\" track 0 (assets/anim.json "
          "/assets/1/tracks/0) animates \"Arm\", which matches no node under 'Lamp'",
          "scene.json /objects/1/children/0/components/0/clips/0: clip \"Nod\" event \"Ring\" at 0 s",
          "scene.json /objects/1/children/0/components/0/clips/0: clip \"Nod\" event \"Count\" at 0.26 s"}},
        {"template, reported once for all its copies",
         R"({"objects": [{"template": "Bot"}, {"template": "Bot", "name": "Bot 2"}]})",
         R"({"components": [{"type": "Listener"}, {"type": "ClipPlayer", "clips": [{"asset": "Nod"}]}]})",
         {"templates/Bot.json /components/1/clips/0: clip \"Nod\" track 0 (assets/anim.json /assets/1/tracks/0) "
          "animates \"Arm\", which matches no node under 'Bot'"}},
        {"everything fits",
         R"({"objects": [{"name": "Bot", "components": [{"type": "Listener"},
             {"type": "ClipPlayer", "clips": [{"asset": "Nod"}]}, {"type": "Animator", "controller": null}],
           "children": [{"name": "Arm"}]}]})",
         nullptr,
         {}},
    };
    for (const auto& c : cases) {
        // The folder is shared by all the cases, so a template written by an earlier one has to go
        // before a case that has none. Removing a file that does not exist just returns false,
        // which is what happens on the first pass.
        fs::remove(dir / "templates/Bot.json");
        if (c.botTemplate) Write("templates/Bot.json", c.botTemplate);
        Write("scene.json", c.scene);
        auto problems = Levels::Check((dir / "scene.json").string());
        std::string all = Joined(problems);
        // The fragments are searched for in the joined text, so the order in which the checker
        // reports its problems does not matter.
        for (const auto& e : c.expect)
            EXPECT_NE(all.find(e), std::string::npos) << c.name << ": wanted " << e << "\n" << all;
        // Finding the fragments would not reveal an extra report, so the count has to match too.
        // For "everything fits" the loop above has nothing to look for and this line is the whole
        // test: a fitting clip and a null controller must give no problems.
        EXPECT_EQ(problems.size(), c.expect.size()) << c.name << "\n" << all;
    }
}

// Works in two rounds over the same file name. The first has mistakes that show within a single
// record, such as keys out of order or a negative speed; the second has records that read well but
// refer to names or values that do not go together.
TEST_F(AnimLevelsTest, BrokenClipsAndControllersAreReportedAtTheirEntries) {
    // The entries go wrong one by one so that a report can be tied to its index: in "Jumbled" the
    // position keys run 1 then 0.5, and the blame falls on key 1, the one that fails to come after
    // its predecessor. "Short" is 0.5 s long with a key at 1 s and an event at 0.75 s, both past
    // its end.
    Write("assets/bad.json", R"({"assets": [
      {"type": "AnimationClip", "name": "Jumbled", "tracks": [
        {"path": "Arm", "position": [[1, 0, 0, 0], [0.5, 0, 1, 0]], "active": [[0, 1]], "colour": "red"},
        {"path": "/Arm", "scale": [[0, 1, 1]]}],
       "events": [{"time": 0.1, "method": "Ring", "argument": true}, {"time": -1, "method": ""}]},
      {"type": "AnimationClip", "name": "Short", "length": 0.5,
       "tracks": [{"path": "Arm", "scale": [[0, 1], [1, 2]]}], "events": [{"time": 0.75, "method": "Ring"}]},
      {"type": "AnimatorController", "name": "Broken",
       "parameters": [{"name": "On", "type": "Bool", "default": 3}, {"name": "Seat", "type": "Int"},
                      {"name": "Seat", "type": "Float"}],
       "layers": [{"name": "Base", "defaultState": "Nap", "states": [
         {"name": "Idle", "speed": -1, "transitions": [{"to": "Work"}]},
         {"name": "Work", "transitions": [
           {"to": "Idle", "conditions": [{"parameter": "Seet"}]},
           {"to": "Idle", "conditions": [{"parameter": "On", "greater": 1}]},
           {"to": "Idle", "conditions": [{"parameter": "Seat", "equals": 1.5}]},
           {"to": "Gone", "exitTime": -0.5, "duration": 0.1},
           {"to": "Idle", "conditions": [{"parameter": "On", "equals": 1, "less": 2}]}]}]},
         {"name": "Empty", "weight": 2, "states": []}]}
    ]})");
    // A broken asset file makes the whole opening fail, but the problems collected on the way stay
    // readable through Levels::Problems().
    EXPECT_FALSE(Levels::Open(dir.string()));
    const std::string all = Joined(Levels::Problems());
    // The number that follows this prefix is the asset's place in the file: 0 is Jumbled, 1 is
    // Short and 2 is Broken. In the second round the file holds Broken alone, so it becomes 0
    // there.
    const std::string f = "assets/bad.json /assets/";
    // Here the lines just have to be present; the total is not compared, unlike in the second
    // round. The misspelt "Seet" and the unknown default state "Nap" are in the JSON above but are
    // left out of this list, for the reason given before the second Write.
    for (const std::string& e : {
             f + "0/tracks/0/position/1: key time 0.5 s does not come after the key before it (1 s)",
             f + "0/tracks/0/active/0: expected a key [time, true|false], got [0,1]",
             f + "0/tracks/0/colour: unknown field \"colour\"",
             f + "0/tracks/1/scale/0: expected a key [time, x, y, z] or [time, s], got [0,1,1]",
             f + "0/events/0/argument: an event argument is an int, a float or a string, got bool",
             f + "0/events/1: an event needs a \"method\"",
             f + "0/events/1/time: event time -1 s is before the clip's start",
             f + "1/tracks/0: the last key of track \"Arm\" at 1 s lies past the clip's length 0.5 s",
             f + "1/events/0: event \"Ring\" at 0.75 s lies past the clip's length 0.5 s",
             f + "2/parameters/0: the default 3 does not fit the Bool parameter \"On\"",
             f + "2/parameters/2: a second parameter named \"Seat\"",
             f + "2/layers/0/states/0/speed: speed -1 is negative",
             f + "2/layers/0/states/0/transitions/0: a transition needs a condition or an exit time",
             f + "2/layers/0/states/1/transitions/3/exitTime: exit time -0.5 is negative",
             f + "2/layers/0/states/1/transitions/4/conditions/0/less: a condition tests one thing",
             f + "2/layers/1/weight: weight 2 is outside 0..1",
             f + "2/layers/1: a layer needs at least one state",
         })
        EXPECT_NE(all.find(e), std::string::npos) << "wanted " << e << "\n" << all;
    // A record with a problem is dropped with the list it is in, so what needs the whole
    // controller (names of states and parameters) is checked once the lists read well.
    Write("assets/bad.json", R"({"assets": [{"type": "AnimatorController", "name": "Broken",
       "parameters": [{"name": "On", "type": "Bool"}, {"name": "Seat", "type": "Int"}],
       "layers": [{"name": "Base", "defaultState": "Nap", "states": [
         {"name": "Idle", "transitions": [{"to": "Gone", "exitTime": 1}]},
         {"name": "Idle"},
         {"name": "Work", "transitions": [
           {"to": "Idle", "conditions": [{"parameter": "Seet"}]},
           {"to": "Idle", "conditions": [{"parameter": "On", "greater": 1}]},
           {"to": "Idle", "conditions": [{"parameter": "Seat", "equals": 1.5}]},
           {"to": "Idle", "conditions": [{"parameter": "Seat"}]},
           {"to": "Idle", "conditions": [{"parameter": "On", "equals": 2}]}]}]}]}]})");
    // Opens the folder again after a failed attempt, with no Close in between. The problems of the
    // first round must be gone by then, or the count at the end would not come to 8.
    EXPECT_FALSE(Levels::Open(dir.string()));
    const std::string more = Joined(Levels::Problems());
    // A problem with the layer as a whole, such as its unknown default state, is reported at this
    // path itself; the others append the state, transition and condition they belong to.
    const std::string l = f + "0/layers/0";
    // Conditions are judged against the type of their parameter. Naming a parameter with no
    // comparison is enough for a Bool, as "Seated" shows in Chair, but not for the Int "Seat"; an
    // Int can never equal 1.5, and a Bool cannot be compared with 2 or by "greater".
    for (const std::string& e : {
             l + "/states/0/transitions/0: layer \"Base\" has no state \"Gone\" to go to",
             l + "/states/1: a second state named \"Idle\" in layer \"Base\"",
             l + ": the default state \"Nap\" is not a state of layer \"Base\"",
             l + "/states/2/transitions/0/conditions/0: unknown parameter \"Seet\"",
             l + "/states/2/transitions/1/conditions/0: \"greater\" needs an Int or Float parameter; \"On\" is a Bool",
             l + "/states/2/transitions/2/conditions/0: the Int parameter \"Seat\" never equals 1.5",
             l + "/states/2/transitions/3/conditions/0: the Int parameter \"Seat\" needs \"greater\"",
             l + "/states/2/transitions/4/conditions/0: the Bool parameter \"On\" compares with true or false, not 2",
         })
        EXPECT_NE(more.find(e), std::string::npos) << "wanted " << e << "\n" << more;
    // One problem for each entry of the list above. This also shows that the sound
    // assets/anim.json, which is still in the folder, adds none, although Wave and Chair would not
    // fit every object.
    EXPECT_EQ(Levels::Problems().size(), 8u) << more;
}

// Plays the same clip through both components, side by side: Bot starts Nod as its ClipPlayer's
// default clip, Chair as the clip of its controller's first state. The two must agree in pose and
// in the frames of their events.
TEST_F(AnimLevelsTest, AScenePlaysItsClipsAndControllersFromData) {
    // Bench is like Chair except that its Work state has no clip, so the misfits of Wave do not
    // come into play. Wave and Chair remain in the folder, but no object of this scene uses them
    // and the level still opens.
    Write("assets/bench.json", R"({"assets": [{"type": "AnimatorController", "name": "Bench",
       "parameters": [{"name": "Seated", "type": "Bool"}],
       "layers": [{"states": [
         {"name": "Idle", "clip": {"asset": "Nod"}, "transitions": [{"to": "Work", "conditions": [{"parameter": "Seated"}]}]},
         {"name": "Work"}]}]}]})");
    Write("scene.json", R"({"objects": [
      {"name": "Bot", "components": [{"type": "Listener"}, {"type": "ClipPlayer", "defaultClip": {"asset": "Nod"}}],
       "children": [{"name": "Arm"}]},
      {"name": "Chair", "components": [{"type": "Listener"}, {"type": "Animator", "controller": {"asset": "Bench"}}],
       "children": [{"name": "Arm"}]}]})");
    // These two are assertions because the lines after them use the objects found in the scene
    // without testing for null.
    ASSERT_TRUE(Levels::Open(dir.string())) << Joined(Levels::Problems());
    ASSERT_TRUE(Levels::LoadScene(0)) << Joined(Levels::Problems());
    Frames(15);  // 0.25 s: both at the top of Nod
    GameObject* bot = World::Find("Bot");
    GameObject* chair = World::Find("Chair");
    EXPECT_NEAR(Node(bot, "Arm")->LocalPosition().y, 1.0f, 1e-4f);
    EXPECT_NEAR(Node(chair, "Arm")->LocalPosition().y, 1.0f, 1e-4f);
    // The step to frame 16 brings the clip to about 0.267 s and so past the event at 0.26 s; at
    // frame 15, 0.25 s, it was still ahead.
    Frames(1);
    using Calls = std::vector<std::string>;
    // The event at time 0 belongs to the first frame, hence "Ring@1". Comparing the full list also
    // shows that an event reaches the Listener of its own object and not the one on the other
    // object, which would then hold four calls.
    EXPECT_EQ(bot->GetComponent<Listener>()->calls, (Calls{"Ring@1", "Count 2@16"}));
    EXPECT_EQ(chair->GetComponent<Listener>()->calls, (Calls{"Ring@1", "Count 2@16"}));
    auto* anim = chair->GetComponent<Animator>();
    // Setting the parameter does not change the state by itself; the transition is taken in the
    // next frame, and having no duration it is complete at once.
    anim->SetBool("Seated", true);
    Frames(1);
    EXPECT_TRUE(anim->IsInState(0, "Work"));
}

// Guards the example level kept in the source tree, which is found relative to the folder named by
// COFFEE_SOURCE_LEVELS. Changing its scene, object or clip names means changing them here as well.
TEST_F(AnimLevelsTest, TheExampleLevelChecksAndRuns) {
    const std::string folder = std::string(COFFEE_SOURCE_LEVELS) + "/../examples/anim_clip";
    // The second Check runs just when the expectation fails, to print what was found. A failure
    // here does not stop the test, so opening and running the level are still tried.
    EXPECT_TRUE(Levels::Check(folder + "/scene.json").empty()) << Joined(Levels::Check(folder + "/scene.json"));
    ASSERT_TRUE(Levels::Open(folder)) << Joined(Levels::Problems());
    ASSERT_TRUE(Levels::LoadScene(0)) << Joined(Levels::Problems());
    // 120 frames are 2 s at 60 frames a second, long enough for Rise to finish and for its last
    // event to start Spin.
    Frames(120);
    GameObject* demo = World::Find("Demo");
    ASSERT_NE(demo, nullptr);
    auto* player = demo->GetComponent<ClipPlayer>();
    EXPECT_TRUE(player->IsPlaying("Spin"));  // Rise's last event started it
    // Box must still be at the height 2 while Spin plays, so the change of clip may not put it
    // back to where it began.
    EXPECT_NEAR(Node(demo, "Box")->LocalPosition().y, 2.0f, 1e-4f);
}

}  // namespace
