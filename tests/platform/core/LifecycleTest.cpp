// Lifecycle order, activation through parents, deferred destruction and weak links,
// pinned down with a behaviour that records every callback it gets.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/data/Reflection.h"
#include "support/EngineTest.h"

namespace {
// Shared by the recorders of a test, so the order of callbacks across several objects can be
// compared as one list. Tests clear it midway when only the later callbacks matter.
std::vector<std::string> calls;

// Logs each callback as label, dot and callback name. Comparing the whole log with an expected
// list catches a missing, repeated or misplaced callback alike.
class Recorder : public Behaviour {
    COFFEE_COMPONENT(Recorder, Behaviour)
    std::string label = "r";
    int updates = 0;
    void Awake() override { calls.push_back(label + ".Awake"); }
    void OnEnable() override { calls.push_back(label + ".OnEnable"); }
    void Start() override { calls.push_back(label + ".Start"); }
    void Update() override {
        ++updates;
        calls.push_back(label + ".Update");
    }
    void OnDisable() override { calls.push_back(label + ".OnDisable"); }
    void OnDestroy() override { calls.push_back(label + ".OnDestroy"); }
};
REGISTER_COMPONENT(Recorder)
void Recorder::Reflect(TypeBuilder<Recorder>& t) { t.Field("label", &Recorder::label); }

// Returns the recorder so a test can change it before placing the object. The label has to be set
// before World::Place, because placing an active object runs Awake at once and would log it under
// the default "r".
Recorder* MakeRecorder(GameObject* go, const std::string& label) {
    // Detached objects get their fields before any callback, as the loader does it.
    auto* r = go->AddComponent<Recorder>();
    r->label = label;
    return r;
}

class LifecycleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Cleared after the base setup, so entries left from an earlier test or made during setup
        // can't leak into the first comparison.
        calls.clear();
    }
};

using Calls = std::vector<std::string>;

TEST_F(LifecycleTest, CreatedActiveRunsAwakeEnableAtOnceAndStartBeforeFirstUpdate) {
    GameObject* go = GameObject::CreateDetached("a");
    MakeRecorder(go, "a");
    World::Place(go);
    EXPECT_EQ(calls, (Calls{"a.Awake", "a.OnEnable"}));
    // Start waits for the first frame and runs once, so two frames add one Start but two Updates.
    Frames(2);
    EXPECT_EQ(calls, (Calls{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update"}));
}

TEST_F(LifecycleTest, CreatedInactiveDefersAwakeToFirstActivation) {
    GameObject* go = GameObject::CreateDetached("a");
    go->SetActive(false);
    MakeRecorder(go, "a");
    World::Place(go);
    // A frame passes while the object is inactive, to show that the frame loop doesn't wake it
    // either.
    Frames(1);
    EXPECT_TRUE(calls.empty());
    go->SetActive(true);
    EXPECT_EQ(calls, (Calls{"a.Awake", "a.OnEnable"}));
    // Switched off and on before a frame has run: Start is still pending and must come after the
    // second OnEnable, while Awake must not repeat.
    go->SetActive(false);
    go->SetActive(true);
    Frames(1);
    // Awake and Start only once; OnEnable/OnDisable at every change.
    EXPECT_EQ(calls, (Calls{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnEnable", "a.Start", "a.Update"}));
}

TEST_F(LifecycleTest, ParentDeactivationReachesChildrenAndKeepsTheirOwnFlag) {
    // The parent carries no recorder, so what is logged comes from the child alone.
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::CreateDetached("c");
    MakeRecorder(child, "c");
    World::Place(child, parent->transform());
    Frames(1);
    // Drops the child's Awake, OnEnable, Start and first Update.
    calls.clear();

    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_EQ(calls, (Calls{"c.OnDisable"}));
    Frames(1);
    EXPECT_EQ(calls, (Calls{"c.OnDisable"}));  // no Update while inactive

    child->SetActive(false);  // switched off itself as well: re-activating the parent keeps it off
    parent->SetActive(true);
    // No second OnDisable was logged either: the child was already inactive through its parent, so
    // clearing its own flag changed nothing it could notice.
    EXPECT_EQ(calls, (Calls{"c.OnDisable"}));
    // Only now are both the parent's and the child's own flag on, which is what OnEnable needs.
    child->SetActive(true);
    EXPECT_EQ(calls, (Calls{"c.OnDisable", "c.OnEnable"}));
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDisables) {
    GameObject* off = GameObject::Create("off");
    off->SetActive(false);
    GameObject* go = GameObject::CreateDetached("a");
    MakeRecorder(go, "a");
    World::Place(go);
    calls.clear();
    // The object's own flag stays on; the move alone changes its state in the hierarchy and must
    // send the callback within the call.
    go->transform()->SetParent(off->transform());
    EXPECT_EQ(calls, (Calls{"a.OnDisable"}));
    // A null parent makes it a top-level object again, so only its own flag counts and it is
    // enabled at once.
    go->transform()->SetParent(nullptr);
    EXPECT_EQ(calls, (Calls{"a.OnDisable", "a.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentIsAwakeButNotEnabledOrStarted) {
    GameObject* go = GameObject::CreateDetached("a");
    Recorder* r = MakeRecorder(go, "a");
    // The component is off but its object is active. Awake depends on the object, while OnEnable,
    // Start and Update also need the component enabled.
    r->SetEnabled(false);
    World::Place(go);
    Frames(2);
    EXPECT_EQ(calls, (Calls{"a.Awake"}));
    r->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(calls, (Calls{"a.Awake", "a.OnEnable", "a.Start", "a.Update"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToEndOfFrameAndTakesChildren) {
    GameObject* parent = GameObject::CreateDetached("p");
    MakeRecorder(parent, "p");
    World::Place(parent);
    GameObject* child = GameObject::CreateDetached("c");
    Recorder* childRec = MakeRecorder(child, "c");
    World::Place(child, parent->transform());
    // Weak links taken before the destruction. After the frame ends the raw pointers parent, child
    // and childRec dangle, so only these may be asked whether the objects still exist.
    Ref<GameObject> parentRef(parent);
    Ref<Recorder> childRef(childRec);
    Frames(1);
    calls.clear();

    GameObject::Destroy(parent);
    EXPECT_TRUE(parentRef);  // still there until the frame ends
    Frames(1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    // It still updated in the frame it was destroyed, then went down with its child.
    ASSERT_GE(calls.size(), 4u);
    // Within the frame the parent updates before its child.
    EXPECT_EQ(calls[0], "p.Update");
    EXPECT_EQ(calls[1], "c.Update");
    // Searched for rather than compared as a list, which leaves the teardown order between parent
    // and child open. Only OnDisable before OnDestroy on the same object is required.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "c.OnDestroy"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "p.OnDisable"), calls.end());
    EXPECT_LT(std::find(calls.begin(), calls.end(), "p.OnDisable"),
              std::find(calls.begin(), calls.end(), "p.OnDestroy"));
    EXPECT_TRUE(World::Roots().empty());
}

TEST_F(LifecycleTest, NeverActivatedObjectGetsNoOnDestroy) {
    GameObject* go = GameObject::CreateDetached("a");
    go->SetActive(false);
    MakeRecorder(go, "a");
    World::Place(go);
    // OnDestroy pairs with Awake. This object was never active, so it goes without any callback.
    GameObject::Destroy(go);
    Frames(1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(LifecycleTest, ObjectCreatedDuringUpdateStartsNextFrame) {
    struct Spawner : Behaviour {
        bool done = false;
        void Update() override {
            // Spawns once only; otherwise the second frame would add another "late" object and its
            // callbacks to the log.
            if (done) return;
            done = true;
            GameObject* go = GameObject::CreateDetached("late");
            MakeRecorder(go, "late");
            World::Place(go);
        }
    };
    GameObject::Create("s")->AddComponent<Spawner>();
    Frames(1);
    // Placing from inside Update still runs Awake and OnEnable at once, but the newcomer gets
    // neither Start nor Update in the frame that is already running.
    EXPECT_EQ(calls, (Calls{"late.Awake", "late.OnEnable"}));
    Frames(1);
    EXPECT_EQ(calls, (Calls{"late.Awake", "late.OnEnable", "late.Start", "late.Update"}));
}

TEST_F(LifecycleTest, FindingComponentsByClassAndInterface) {
    // The interface is no Behaviour, so a lookup by it has to match a component through its other
    // base class.
    struct IThing {
        virtual ~IThing() = default;
        virtual int Value() const = 0;
    };
    struct Thing : Behaviour, IThing {
        int Value() const override { return 7; }
    };
    GameObject* root = GameObject::Create("root");
    GameObject* mid = GameObject::Create("mid", root->transform());
    GameObject* leaf = GameObject::Create("leaf", mid->transform());
    // Only the middle object has the component: the search from leaf must climb one level and the
    // one from root go down one, while GetComponent on root looks at root alone.
    mid->AddComponent<Thing>();
    EXPECT_EQ(leaf->GetComponentInParent<IThing>()->Value(), 7);
    EXPECT_EQ(root->GetComponentInChildren<IThing>()->Value(), 7);
    EXPECT_EQ(root->GetComponent<IThing>(), nullptr);
    // Searches skip inactive objects unless called with true.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Thing>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<Thing>(true), nullptr);
    EXPECT_EQ(World::FindObjectsOfType<Thing>().size(), 0u);
    EXPECT_EQ(World::FindObjectsOfType<Thing>(true).size(), 1u);
    Ref<IThing> ref(mid->GetComponent<IThing>());
    EXPECT_TRUE(ref);
    // Destroys the whole hierarchy within the call, with no frame needed, so root, mid and leaf
    // must not be used after it.
    GameObject::DestroyImmediate(root);
    EXPECT_FALSE(ref);  // an interface link reads empty once its object is gone
}

TEST_F(LifecycleTest, SceneLoadKeepsOnlyObjectsMarkedToSurvive) {
    int loads = 0;
    // The count is captured by reference, so this loader may run only while the test's locals are
    // alive.
    SceneManager::SetLoader([&](int index) {
        ++loads;
        GameObject::Create("scene" + std::to_string(index));
        return true;
    });
    ASSERT_TRUE(SceneManager::LoadSceneNow(0));
    GameObject* keeper = GameObject::Create("keeper");
    GameObject* child = GameObject::Create("child", keeper->transform());
    SceneManager::DontDestroyOnLoad(child);  // keeps the top of its hierarchy
    SceneManager::LoadScene(1);
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), 0);  // only at the end of the frame
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), 1);
    // One load from LoadSceneNow, which runs the loader inside the call, and one from the queued
    // LoadScene.
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(World::Find("scene0"), nullptr);
    EXPECT_NE(World::Find("scene1"), nullptr);
    // The path only resolves if both the keeper and its child survived.
    EXPECT_NE(World::Find("keeper/child"), nullptr);
}

TEST_F(LifecycleTest, TransformFrameAndParentingKeepWorldOrLocalValues) {
    GameObject* parent = GameObject::Create("p");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetRotation(Quat::Euler(0, 90, 0));
    parent->transform()->SetLocalScale({2, 2, 2});
    // A positive turn about +y takes +z toward +x.
    EXPECT_NEAR(parent->transform()->Forward().x, 1.0f, 1e-5f);
    EXPECT_NEAR(parent->transform()->Right().z, -1.0f, 1e-5f);

    GameObject* a = GameObject::Create("a");
    // Placed 3 units along world +z from the parent. The true passed below keeps this world
    // position and recomputes the local one.
    a->transform()->SetPosition({10, 0, 3});
    a->transform()->SetParent(parent->transform(), true);
    Vec3 w = a->transform()->Position();
    EXPECT_NEAR(w.z, 3.0f, 1e-5f);
    // The parent's right axis points to world -z, so the offset is -3 along it, and the scale of 2
    // halves that to -1.5.
    EXPECT_NEAR(a->transform()->LocalPosition().x, -1.5f, 1e-5f);  // (0,0,3) seen from the turned, doubled parent

    GameObject* b = GameObject::Create("b");
    b->transform()->SetLocalPosition({0, 0, 1});
    b->transform()->SetParent(parent->transform(), false);
    // With false the local (0,0,1) is kept: doubled to 2, turned from +z to +x and added to the
    // parent's 10, it gives 12.
    EXPECT_NEAR(b->transform()->Position().x, 12.0f, 1e-5f);
    // a was attached first and holds index 0.
    EXPECT_EQ(b->transform()->SiblingIndex(), 1);
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(parent->transform()->GetChild(0), b->transform());

    // Top-level objects keep a sibling order too.
    GameObject* top = GameObject::Create("top");
    top->transform()->SetAsFirstSibling();
    EXPECT_EQ(World::Roots().front(), top);
    EXPECT_EQ(top->transform()->SiblingIndex(), 0);

    // A parent inside the object's own subtree is refused.
    parent->transform()->SetParent(b->transform());
    // b is a child of parent, so accepting the move would close a loop. The refused call leaves
    // parent at the top level, as before.
    EXPECT_EQ(parent->transform()->Parent(), nullptr);
}
}  // namespace
