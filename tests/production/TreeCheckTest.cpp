// What the level checker says about trees and sticks a designer got wrong, each problem
// with its file and JSON path; a well-made tree passes.
#include <string>

#include "TreeFixtures.h"
#include "platform/data/Levels.h"
#include "support/LevelFolder.h"

namespace {

// The pieces of one tree as a level writes it; each case spoils one of them.
struct TreeJson {
    // Start and end of the shake's scroll. At the default speed the 1.2 units from 0.6 down to
    // -0.6 take 1.2 / 2.4 = 0.5 s.
    std::string offset = "[0.6, -0.6]";
    std::string noise = "2.4";
    // The refs must match the ids of the crown's children in Check. Two points is the fewest the
    // checker accepts.
    std::string points = R"([{"ref": "p0"}, {"ref": "p1"}])";
    // Holds the key and its trailing comma as well as the value, so an empty string removes the
    // field and still leaves valid JSON.
    std::string spawner = R"("Spawner": {"ref": "spawner"},)";
    std::string clips = R"([{"asset": "Tree_Pop"}])";
    // The event sits at 0.5 s, the clip's full length, so the beans come when the pop ends.
    std::string pop = R"({"type": "AnimationClip", "name": "Tree_Pop", "length": 0.5,
                          "events": [{"time": 0.5, "method": "SpawnItems"}]})";
    std::string stick = R"({"type": "TreeHit", "DropCount": 2, "Host": {"ref": "worker"}})";
    // Also decides the stick's place in its component list: TreeHit is component 1 behind the
    // collider, component 0 without it.
    bool stickVolume = true;
    std::string tag = "Tree";
    std::string maxLying = "6";
};

// Check writes a whole small level from a TreeJson into the test's own folder and returns what the
// checker says, so a case needs only the field it spoils and the text it expects.
class TreeCheckTest : public EngineTest, protected LevelFolder {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MakeLevelFolder("trees");
    }
    // The folder goes last, after the level system that read from it is closed.
    void TearDown() override {
        Levels::Close();
        EngineTest::TearDown();
        RemoveLevelFolder();
    }

    // Writes a level holding the tree and a worker with the stick, and checks the scene.
    std::string Check(const TreeJson& t) {
        // The layers named here are the ones the bean template and the tree use below.
        Write("settings.json", R"({"layers": ["Default", "Item", "Tree"], "scenes": ["boot.json", "shop.json"]})");
        Write("boot.json", R"({"objects": []})");
        Write("templates/Bean.json", R"({"tag": "Item", "layer": "Item", "components": [
            {"type": "SphereCollider", "radius": 0.15}, {"type": "Rigidbody", "isKinematic": true},
            {"type": "Item", "Type": "Bean_red", "CarryType": "Back", "MoveDuration": 0.2}]})");
        // The pop is pasted in as the second asset, after the comma that follows Tree_Shake.
        Write("assets/clips.json", R"({"assets": [
            {"type": "AnimationClip", "name": "Tree_Shake", "length": 0.4}, )" + t.pop + "]}");
        // Carries its own comma because the TreeHit always follows it; empty, it leaves the
        // TreeHit alone in the list.
        const std::string stickVolume = t.stickVolume ? R"({"type": "BoxCollider", "isTrigger": true},)" : "";
        // The order of objects and components is part of the test, since the expected messages
        // hold their indices: the tree is object 0 with its Tree as component 2, the worker is
        // object 1 with the stick as child 0.
        Write("shop.json", R"({"objects": [
          {"name": "Tree", "tag": ")" + t.tag + R"(", "layer": "Tree", "components": [
             {"type": "BoxCollider", "isTrigger": true, "size": [2, 3, 2]},
             {"type": "ClipPlayer", "playAutomatically": false, "defaultClip": {"asset": "Tree_Shake"},
              "clips": )" + t.clips + R"(},
             {"type": "Tree", "Renderer": {"ref": "crown"}, "TextureOffset": )" + t.offset +
                                  R"(, "NoiseSpeed": )" + t.noise + R"(, )" + t.spawner + R"(
              "ItemPoints": )" + t.points + R"(, "SpawnRate": 3, "MaxLying": )" + t.maxLying + R"(, "Graphics": {"ref": "graphics"}}],
           "children": [
             {"id": "graphics", "name": "Graphics", "active": false, "children": [
                {"name": "Crown", "components": [{"type": "MeshRenderer", "id": "crown", "mesh": "Sphere"}],
                 "children": [{"id": "p0", "name": "P0"}, {"id": "p1", "name": "P1"}]}]},
             {"name": "Spawner", "components": [
                {"type": "ItemSpawner_PreDefined", "id": "spawner", "TargetItem": {"template": "Bean"}}]}]},
          {"name": "Worker", "components": [{"type": "TreeCarrier", "id": "worker"}, {"type": "Rigidbody", "isKinematic": true}],
           "children": [{"name": "Stick", "components": [)" + stickVolume + t.stick + R"(]}]}]})");
        // One line per problem, each ending in a newline, and an empty string when there is none;
        // the tests rely on both.
        return Joined(Levels::Check((dir / "shop.json").string()));
    }
};

TEST_F(TreeCheckTest, AWellMadeTreeAndStickPass) { EXPECT_EQ(Check({}), ""); }

TEST_F(TreeCheckTest, EachMistakeIsNamedWithItsPlace) {
    const std::string tree = "shop.json /objects/0/components/2: 'Tree' (Tree): ";
    const std::string stick = "shop.json /objects/1/children/0/components/";
    struct Case {
        const char* what;
        TreeJson json;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh, valid TreeJson, so spoiling one never carries over into the
    // next.
    auto add = [&](const char* what, auto spoil, std::vector<std::string> expected) {
        TreeJson j;
        spoil(j);
        cases.push_back({what, j, std::move(expected)});
    };
    add("a shake that never moves", [](TreeJson& j) { j.noise = "0"; },
        {tree + "NoiseSpeed must be more than 0 (offset units per second), is 0"});
    // The end stays below 0 here, so only the order of the two values is wrong.
    add("a shake that scrolls upward", [](TreeJson& j) { j.offset = "[-0.6, -0.2]"; },
        {tree + "TextureOffset.x (where the shake starts, -0.6) must be above TextureOffset.y (where it ends, -0.2)"});
    // The expected text stops early, which is enough because messages are matched as substrings.
    add("a shake that starts where it ends", [](TreeJson& j) { j.offset = "[-0.3, -0.3]"; },
        {tree + "TextureOffset.x (where the shake starts, -0.3) must be above"});
    // The scroll still runs downward, so only the sign of the end is wrong. The drop would wait
    // for 0.7 * 0.2 = 0.14, but the shake ends at about 0.2 and never gets there; with -0.6 the
    // drop comes at -0.42, before the end.
    add("a drop point past the shake's end", [](TreeJson& j) { j.offset = "[0.8, 0.2]"; },
        {tree + "TextureOffset.y must be 0 or less, is 0.2: the beans drop at 0.7 * y"});
    add("no fallen bean may lie", [](TreeJson& j) { j.maxLying = "0"; },
        {tree + "MaxLying is 0, needs 1..1000"});
    add("an absurd number of fallen beans", [](TreeJson& j) { j.maxLying = "100000"; },
        {tree + "MaxLying is 100000, needs 1..1000"});
    add("one hanging point", [](TreeJson& j) { j.points = R"([{"ref": "p0"}])"; },
        {tree + "ItemPoints needs at least 2 points, has 1"});
    add("no spawner", [](TreeJson& j) { j.spawner = ""; }, {tree + "needs Spawner"});
    add("no pop clip", [](TreeJson& j) { j.clips = "[]"; },
        {tree + "its ClipPlayer has no \"Tree_Pop\" clip"});
    // The event is kept, so looping is the only complaint.
    add("a looping pop", [](TreeJson& j) {
            j.pop = R"({"type": "AnimationClip", "name": "Tree_Pop", "length": 0.5, "loop": true,
                        "events": [{"time": 0.5, "method": "SpawnItems"}]})";
        },
        {tree + "its \"Tree_Pop\" clip must not loop"});
    add("a pop that never starts growth",
        [](TreeJson& j) { j.pop = R"({"type": "AnimationClip", "name": "Tree_Pop", "length": 0.5})"; },
        {tree + "its \"Tree_Pop\" clip needs an event calling \"SpawnItems\""});
    // The collider remains a trigger; only the tag is lost.
    add("a volume no stick strikes", [](TreeJson& j) { j.tag = "Untagged"; },
        {tree + "needs a trigger Collider tagged \"Tree\" on its object or a child"});
    // Three faults in one component must give three separate reports. The path ends in 0 because
    // the collider that stood before the TreeHit is gone.
    add("a stick without volume, host or beans", [](TreeJson& j) {
            j.stickVolume = false;
            j.stick = R"({"type": "TreeHit", "DropCount": 0})";
        },
        {stick + "0: 'Stick' (TreeHit): needs a trigger Collider on its own object",
         stick + "0: 'Stick' (TreeHit): needs Host", stick + "0: 'Stick' (TreeHit): DropCount must be 1 or more, is 0"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Check rewrites every file of the level, so the cases can share one folder.
        const std::string all = Check(c.json);
        for (const std::string& e : c.expected) EXPECT_NE(all.find(e), std::string::npos) << "wanted: " << e << "\n" << all;
        // Nothing else is reported: each case spoils one thing.
        EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), long(c.expected.size())) << all;
    }
}

}  // namespace
