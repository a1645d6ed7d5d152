// Routines, delayed calls and events against frame counts.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "support/EngineTest.h"

namespace {

// Writes down the frame number of its steps in `at`, so a test can compare a whole history with
// one expected list. Routines and Ping share that list, so tests clear it between phases.
class Ticker : public Behaviour {
    COFFEE_COMPONENT(Ticker, Behaviour)
    std::vector<uint64_t> at;  // frame numbers of the steps
    int pings = 0;
    void Ping() { ++pings; at.push_back(Time::FrameCount()); }
    // Counts in `pings` alone and leaves `at` untouched. The cancel goes out while this very call
    // is running, so the scheduler has to cope with the entry it is serving being taken away.
    void CancelSelf() {
        ++pings;
        CancelInvoke("CancelSelf");
    }

    // Leaves one mark before the wait and one after it. Nothing suspends ahead of the first, so it
    // shows the start frame; a routine stopped during the wait leaves just that one.
    Routine WaitThenMark(float seconds) {
        at.push_back(Time::FrameCount());
        co_await Wait::Seconds(seconds);
        at.push_back(Time::FrameCount());
    }
    // The wait also follows the last mark, so the routine is still suspended after mark n and ends
    // one resume later.
    Routine EveryEndOfFrame(int n) {
        for (int i = 0; i < n; ++i) {
            at.push_back(Time::FrameCount());
            co_await Wait::EndOfFrame();
        }
    }
    // The co_return is what makes this a coroutine: without it there would be no Routine to
    // return, as nothing here waits.
    Routine EndsAtOnce() {
        at.push_back(Time::FrameCount());
        co_return;
    }
    Routine Parent() {
        RoutineHandle child = StartRoutine(WaitThenMark(0.05f));
        // The child is already started and has made its first mark by now; what is awaited is the
        // handle, not a new routine.
        co_await child;
        // The 1000 tells the parent's mark from the child's in the shared list: in frame 8 the
        // child writes 8 and the parent 1008.
        at.push_back(1000 + Time::FrameCount());
    }
};
REGISTER_COMPONENT(Ticker)
void Ticker::Reflect(TypeBuilder<Ticker>& t) {
    // Invoke, CancelInvoke and CallMethod take these strings, so a method is reachable by name
    // only if it is registered here with the same spelling.
    t.Method("Ping", &Ticker::Ping);
    t.Method("CancelSelf", &Ticker::CancelSelf);
}

class SchedulingTest : public EngineTest {
protected:
    // Runs one frame so that the behaviour has started before any counting begins. The raw pointer
    // is good only until its object is destroyed.
    Ticker* MakeTicker() {
        Ticker* t = GameObject::Create("ticker")->AddComponent<Ticker>();
        Frames(1);  // started
        t->at.clear();
        return t;
    }
};

TEST_F(SchedulingTest, SecondsWaitResumesInTheFrameWhoseTimeReachesIt) {
    // 0.1 s at 60 fps is exactly 6 frames, despite float accumulation.
    struct Case {
        float seconds;
        uint64_t frames;
    } cases[] = {{0.1f, 6}, {0.5f, 30}, {1.0f, 60}, {1.0f / 60.0f, 1}, {0.0f, 1}};
    // The last two cases are the edges: a wait of exactly one frame, and a wait of zero, which
    // still resumes in the next frame and not at once.
    for (const auto& c : cases) {
        ResetEngine();
        Ticker* t = MakeTicker();
        Frames(3);  // start from a frame number with some float error behind it
        uint64_t start = Time::FrameCount();
        t->StartRoutine(t->WaitThenMark(c.seconds));
        // Two frames more than needed, so a resume that comes slightly late shows up as a wrong
        // frame number and not as a missing mark.
        Frames(int(c.frames) + 2);
        ASSERT_EQ(t->at.size(), 2u) << c.seconds;
        EXPECT_EQ(t->at[0], start) << "first step runs inside StartRoutine";
        EXPECT_EQ(t->at[1], start + c.frames) << c.seconds;
    }
}

TEST_F(SchedulingTest, RoutineThatEndsAtOnceHasEndedBeforeStartReturns) {
    Ticker* t = MakeTicker();
    RoutineHandle h = t->StartRoutine(t->EndsAtOnce());
    EXPECT_EQ(t->at.size(), 1u);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(Routines::RunningCount(), 0u);
}

TEST_F(SchedulingTest, EndOfFrameWaitsResumeOncePerFrame) {
    Ticker* t = MakeTicker();
    uint64_t f0 = Time::FrameCount();
    t->StartRoutine(t->EveryEndOfFrame(3));  // step 1 now, step 2 at this frame's end...
    Frames(3);
    // The third frame lets the loop's last wait finish; a routine resumed twice in one frame would
    // repeat a number here.
    EXPECT_EQ(t->at, (std::vector<uint64_t>{f0, f0 + 1, f0 + 2}));
}

TEST_F(SchedulingTest, StoppingOneOrAllAndDeactivationEndRoutines) {
    Ticker* t = MakeTicker();
    RoutineHandle a = t->StartRoutine(t->WaitThenMark(1));
    RoutineHandle b = t->StartRoutine(t->WaitThenMark(1));
    t->StopRoutine(a);
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    t->StopAllRoutines();
    EXPECT_FALSE(b.IsRunning());

    RoutineHandle c = t->StartRoutine(t->WaitThenMark(1));
    t->gameObject()->SetActive(false);
    EXPECT_FALSE(c.IsRunning());
    t->at.clear();
    // The list was cleared just before, and it must still be empty at the end, so a refused
    // routine does not even run its first step.
    EXPECT_FALSE(t->StartRoutine(t->WaitThenMark(1)).IsRunning());  // refused while inactive
    t->gameObject()->SetActive(true);
    // 90 frames are 1.5 s, longer than the one-second wait: a routine merely paused by the
    // deactivation would have made its second mark by then.
    Frames(90);
    EXPECT_TRUE(t->at.empty());

    RoutineHandle d = t->StartRoutine(t->WaitThenMark(1));
    GameObject::Destroy(t->gameObject());
    Frames(1);
    // Only the handle is asked from here on, since `t` went with its object.
    EXPECT_FALSE(d.IsRunning());
}

TEST_F(SchedulingTest, AwaitingAnotherRoutineWaitsForItsEnd) {
    Ticker* t = MakeTicker();
    uint64_t f0 = Time::FrameCount();
    t->StartRoutine(t->Parent());
    Frames(10);
    ASSERT_EQ(t->at.size(), 3u);
    EXPECT_EQ(t->at[1], f0 + 3);         // 0.05 s = 3 frames
    EXPECT_EQ(t->at[2], 1000 + f0 + 3);  // the parent resumes as soon as the child ends
}

TEST_F(SchedulingTest, DelayedCallsRunOnTimeRepeatAndCancel) {
    Ticker* t = MakeTicker();
    uint64_t f0 = Time::FrameCount();
    t->Invoke("Ping", 0.1f);
    EXPECT_TRUE(t->IsInvoking("Ping"));
    Frames(10);
    EXPECT_EQ(t->at, (std::vector<uint64_t>{f0 + 6}));
    EXPECT_FALSE(t->IsInvoking("Ping"));

    t->at.clear();
    f0 = Time::FrameCount();
    // First after 3 frames, then every 6: 3, 9 and 15. Sixteen frames take in the third call but
    // not the fourth, due at 21.
    t->InvokeRepeating("Ping", 0.05f, 0.1f);
    Frames(16);
    EXPECT_EQ(t->at, (std::vector<uint64_t>{f0 + 3, f0 + 9, f0 + 15}));
    t->CancelInvoke("Ping");
    Frames(20);
    EXPECT_EQ(t->at.size(), 3u);

    // A call that cancels itself from inside runs once.
    int before = t->pings;
    // 0.02 s is little more than a frame, so five frames would leave time for further calls if the
    // cancel were lost.
    t->InvokeRepeating("CancelSelf", 0, 0.02f);
    Frames(5);
    EXPECT_EQ(t->pings, before + 1);
}

// Unlike routines, which end on deactivation, a pending delayed call still runs on an inactive
// object.
TEST_F(SchedulingTest, DelayedCallsSurviveDeactivationButNotDestruction) {
    Ticker* t = MakeTicker();
    t->Invoke("Ping", 0.05f);
    t->gameObject()->SetActive(false);
    Frames(5);
    EXPECT_EQ(t->pings, 1);

    // The Ref turns false once its target is destroyed, which lets the test ask about the ticker
    // without touching `t`.
    Ref<Ticker> ref(t);
    t->Invoke("Ping", 0.05f);
    GameObject::Destroy(t->gameObject());
    Frames(5);
    EXPECT_FALSE(ref);
}

TEST_F(SchedulingTest, UnknownMethodNameIsReportedNotCalled) {
    Ticker* t = MakeTicker();
    Log::Capture log;
    t->Invoke("NoSuchThing", 0);
    EXPECT_FALSE(t->IsInvoking("NoSuchThing"));
    EXPECT_TRUE(log.Contains("NoSuchThing"));
    EXPECT_FALSE(t->CallMethod("AlsoMissing"));
    EXPECT_TRUE(t->CallMethod("Ping"));
}

// ---- events ----

class Listener : public Behaviour {
public:
    std::vector<int> got;
    void OnValue(int v) { got.push_back(v); }
    // Stores the negated value, so one list shows both which handler ran and in what order.
    void OnOther(int v) { got.push_back(-v); }
};

TEST_F(SchedulingTest, EventRemovalByEqualityOneEntryAtATime) {
    Listener* a = GameObject::Create("a")->AddComponent<Listener>();
    Event<int> e;
    e.Add(a, &Listener::OnValue);
    e.Add(a, &Listener::OnValue);
    e.Add(a, &Listener::OnOther);
    e.Raise(1);
    EXPECT_EQ(a->got, (std::vector<int>{1, 1, -1}));
    e.Remove(a, &Listener::OnValue);  // one of the two
    a->got.clear();
    e.Raise(2);
    EXPECT_EQ(a->got, (std::vector<int>{2, -2}));
    // A delegate built afresh from the same object and method equals the one Add stored, so
    // callers need not keep the original to unsubscribe.
    e.Remove(Delegate<int>(a, &Listener::OnValue));
    e.Remove(Delegate<int>(a, &Listener::OnValue));  // nothing left to remove: no effect
    a->got.clear();
    e.Raise(3);
    EXPECT_EQ(a->got, (std::vector<int>{-3}));
}

TEST_F(SchedulingTest, RaisingWalksASnapshotAndSkipsDestroyedTargets) {
    Listener* a = GameObject::Create("a")->AddComponent<Listener>();
    Listener* b = GameObject::Create("b")->AddComponent<Listener>();
    Event<int> e;
    // The first handler unsubscribes b and subscribes a again: neither changes this raise.
    e.Add(Delegate<int>::Bind(a, [&](int) {
        e.Remove(b, &Listener::OnValue);
        e.Add(a, &Listener::OnOther);
    }));
    e.Add(b, &Listener::OnValue);
    e.Raise(5);
    // b still gets the 5 although it was removed during the raise; had the new OnOther entry taken
    // part, a->got would hold -5.
    EXPECT_EQ(b->got, (std::vector<int>{5}));
    EXPECT_TRUE(a->got.empty());

    Listener* c = GameObject::Create("c")->AddComponent<Listener>();
    Event<int> f;
    f.Add(c, &Listener::OnValue);
    GameObject::DestroyImmediate(c->gameObject());
    // An entry whose target is destroyed no longer counts, even though nobody removed it.
    EXPECT_TRUE(f.Empty());
    f.Raise(1);  // no crash, nobody called
}

// A bound lambda acts the same whether it is small enough to live in the delegate (plain
// captures) or is kept apart (a capture with a destructor, or one that changes itself):
// copies call it and equal each other, a second binding of the same lambda is another
// delegate, and it is skipped once its owner is gone.
TEST_F(SchedulingTest, BoundLambdasSmallOrLargeKeepTheirCapturesAndOwner) {
    struct Case {
        const char* name;
        std::function<Delegate<int>(Listener*, std::vector<int>*)> bind;
    };
    const Case cases[] = {
        {"plain captures", [](Listener* owner, std::vector<int>* out) {
             // A capture that did not survive copying would read as false and record -v in place
             // of v.
             const Ref<Listener> who(owner);
             return Delegate<int>::Bind(owner, [out, who](int v) { out->push_back(who ? v : -v); });
         }},
        {"a capture with a destructor", [](Listener* owner, std::vector<int>* out) {
             auto offset = std::make_shared<int>(0);
             return Delegate<int>::Bind(owner, [out, offset](int v) { out->push_back(v + *offset); });
         }},
        {"a lambda that counts its calls", [](Listener* owner, std::vector<int>* out) {
             // Changes its own capture on every call, yet multiplies the count by 0, so the three
             // cases can share the same expected values.
             return Delegate<int>::Bind(owner, [out, calls = 0](int v) mutable { out->push_back(v + 0 * ++calls); });
         }},
    };
    for (const Case& c : cases) {
        Listener* owner = GameObject::Create("owner")->AddComponent<Listener>();
        std::vector<int> got;
        const Delegate<int> d = c.bind(owner, &got);
        const Delegate<int> copy = d;
        EXPECT_TRUE(copy == d) << c.name;
        EXPECT_FALSE(c.bind(owner, &got) == d) << c.name << ": another binding is another delegate";
        Event<int> e;
        e.Add(d);
        e.Add(copy);
        e.Raise(4);
        EXPECT_EQ(got, (std::vector<int>{4, 4})) << c.name;
        e.Remove(copy);
        e.Raise(5);
        EXPECT_EQ(got, (std::vector<int>{4, 4, 5})) << c.name << ": the copy removes its original";
        GameObject::DestroyImmediate(owner->gameObject());
        e.Raise(6);
        // Called directly, without the event, to show that the delegate itself checks its owner.
        copy(7);
        EXPECT_EQ(got, (std::vector<int>{4, 4, 5})) << c.name << ": skipped once the owner is gone";
    }
}

// The first listeners live inside the event and the rest beside them: order, removal and
// clearing hold across that line, however it is crossed.
TEST_F(SchedulingTest, ListenersKeepTheirOrderAcrossTheEventsOwnRoom) {
    Listener* a = GameObject::Create("a")->AddComponent<Listener>();
    std::vector<int> calls;
    Event<int> e;
    std::vector<Delegate<int>> added;
    for (int k = 0; k < 6; ++k) {
        added.push_back(Delegate<int>::Bind(a, [&calls, k](int v) { calls.push_back(10 * k + v); }));
        e.Add(added.back());
    }
    e.Raise(1);
    EXPECT_EQ(calls, (std::vector<int>{1, 11, 21, 31, 41, 51}));
    // Leaves 1, 2 and 4, hence 12, 22 and 42 for the raise of 2.
    for (int k : {0, 3, 5}) e.Remove(added[size_t(k)]);  // one inside, two beside
    calls.clear();
    e.Raise(2);
    EXPECT_EQ(calls, (std::vector<int>{12, 22, 42}));
    EXPECT_EQ(e.Count(), 3u);
    e.Remove(added[1]);
    e.Remove(added[2]);
    e.Add(added[0]);
    calls.clear();
    e.Raise(3);
    // Listener 0 was added again after 4 and so comes last: 10 * 4 + 3, then 0 + 3. It does not
    // get its old place back.
    EXPECT_EQ(calls, (std::vector<int>{43, 3}));
    EXPECT_TRUE(e.Contains(added[4]));
    EXPECT_FALSE(e.Contains(added[5]));
    e.Clear();
    EXPECT_TRUE(e.Empty());
    calls.clear();
    e.Raise(4);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
