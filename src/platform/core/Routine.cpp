/*
 * Runs coroutines in frame phases, each held by an Entry tied to the Behaviour that started it.
 * Start takes over the frame and runs it to its first suspension; the awaits record in the promise
 * what to wait for, and RunDue or RunEndOfFrame picks the entries to resume. Step does the
 * resuming, frees a frame that has ended and wakes routines awaiting it. Ended entries stay in the
 * shared list until Compact runs with no resume in progress.
 */
#include "platform/core/Routine.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace {
constexpr double kTolerance = 1e-4;  // a 0.1 s wait at 60 fps is 6 frames, not 7

struct Entry {
    uint64_t id = 0;
    Routine::Handle h;
    Handle owner;
    const GameObject* ownerObject = nullptr;
    bool executing = false;
    bool finished = false;  // ended or stopped; the frame is gone (or goes after its step)
};

struct Scheduler {
    // In starting order, so by rising id: an id is found by binary search.
    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<std::unique_ptr<Entry>> spare;  // ended entries, reused by the next starts
    std::vector<Entry*> due;                    // what a phase walks
    uint64_t nextId = 1;
    int depth = 0;  // nested resumes in progress; compaction waits for 0
};

Scheduler& Sched() {
    static Scheduler s;
    return s;
}

// Null once a routine has ended or been stopped, even if its entry is still listed. Id 0 never
// matches, as nextId starts at 1.
Entry* FindEntry(uint64_t id) {
    auto& v = Sched().entries;
    auto it = std::lower_bound(v.begin(), v.end(), id, [](const auto& e, uint64_t want) { return e->id < want; });
    return it != v.end() && (*it)->id == id && !(*it)->finished ? it->get() : nullptr;
}

// ---- coroutine frames ----
constexpr size_t kFrameGrain = 64;     // bytes per size class step
constexpr size_t kFrameClasses = 32;   // pooled up to 2 KB; larger frames use the heap
struct FreeFrame {
    FreeFrame* next;
};
FreeFrame*& FreeFrames(size_t sizeClass) {
    static FreeFrame* lists[kFrameClasses] = {};
    return lists[sizeClass];
}
// 64 bytes gives class 0, 65 gives 1, and 2048 gives 31, the last pooled one. Size 0 would wrap to
// a huge value, so callers test for it first.
size_t SizeClass(size_t size) { return (size + kFrameGrain - 1) / kFrameGrain - 1; }

// Destroying a coroutine that is not suspended is undefined, so an executing one is only marked
// and Step frees it once resume returns.
void Finish(Entry* e) {
    if (e->finished && !e->h) return;
    e->finished = true;
    if (!e->executing && e->h) {
        e->h.destroy();
        e->h = {};
    }
}

// Survivors move down in order, which keeps ids rising for FindEntry. During a resume nothing
// moves, because outer calls still hold Entry pointers and the next Start could overwrite a spare
// entry.
void Compact() {
    Scheduler& s = Sched();
    if (s.depth > 0) return;
    auto& v = s.entries;
    size_t kept = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i]->finished && !v[i]->h)
            s.spare.push_back(std::move(v[i]));
        else
            v[kept++] = std::move(v[i]);
    }
    v.resize(kept);
}

void Step(Entry* e) {
    if (e->finished) return;
    if (!Object::IsAlive(e->owner)) {
        Finish(e);
        return;
    }
    // Only an await reached in this resume sets the next wait; None is picked up by neither phase.
    e->h.promise().wait = Routine::WaitKind::None;
    e->executing = true;
    ++Sched().depth;
    e->h.resume();
    --Sched().depth;
    e->executing = false;
    if (e->h.done() || e->finished) {
        e->finished = true;
        e->h.destroy();
        e->h = {};
        // A routine awaiting this one goes on at once, in the same phase.
        for (size_t i = 0; i < Sched().entries.size(); ++i) {
            // Fetched by index on each pass, since Step(w) may start routines and reallocate the
            // list.
            Entry* w = Sched().entries[i].get();
            if (!w->finished && w->h && !w->executing && w->h.promise().wait == Routine::WaitKind::Routine &&
                w->h.promise().waitFor == e->id)
                Step(w);
        }
    }
}

bool Due(Entry* e) {
    const auto& p = e->h.promise();
    switch (p.wait) {
        case Routine::WaitKind::Seconds:
            return Time::GameTimeExact() + kTolerance >= p.wakeTime;
        case Routine::WaitKind::NextFrame:
            return Time::FrameCount() > p.wakeFrame;
        case Routine::WaitKind::Until:
            // The frame test comes first, so the predicate is not called in the frame that set it.
            // An empty predicate counts as true.
            return Time::FrameCount() > p.wakeFrame && (!p.until || p.until());
        case Routine::WaitKind::Routine:
            // Finish wakes no waiters, so those of a routine stopped while suspended are found
            // here at the next RunDue.
            return FindEntry(p.waitFor) == nullptr;
        default:
            return false;
    }
}

// The entries a phase walks, in the scheduler's reused list (phases do not nest).
template <class Pred>
const std::vector<Entry*>& Snapshot(Pred pred) {
    auto& out = Sched().due;
    out.clear();
    for (auto& e : Sched().entries)
        if (!e->finished && e->h && !e->executing && pred(e.get())) out.push_back(e.get());
    return out;
}
}  // namespace

void* Routine::promise_type::operator new(size_t size) {
    if (size == 0 || SizeClass(size) >= kFrameClasses) return ::operator new(size);
    FreeFrame*& list = FreeFrames(SizeClass(size));
    if (FreeFrame* f = list) {
        list = f->next;
        return f;
    }
    // Takes the full class size so the block can later serve any frame of its class: 100 bytes is
    // class 1 and gets 128.
    return ::operator new((SizeClass(size) + 1) * kFrameGrain);
}

void Routine::promise_type::operator delete(void* frame, size_t size) noexcept {
    if (!frame) return;
    if (size == 0 || SizeClass(size) >= kFrameClasses) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    FreeFrame*& list = FreeFrames(SizeClass(size));
    f->next = list;
    list = f;
}

// Returning normally sends the coroutine to its final suspend, so Step sees done() and wakes
// waiters as after an ordinary end.
void Routine::promise_type::unhandled_exception() {
    Log::Error("routine: an exception escaped a routine; it is stopped");
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

bool RoutineHandle::IsRunning() const { return id_ != 0 && FindEntry(id_) != nullptr; }

void Wait::Seconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::WaitKind::Seconds;
    p.wakeTime = Time::GameTimeExact() + double(seconds);
}

void Wait::NextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::WaitKind::NextFrame;
    // Due needs a higher count: a wait set in frame 10 is passed over by RunDue in frame 10 and
    // resumes in 11.
    p.wakeFrame = Time::FrameCount();
}

void Wait::EndOfFrame::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::WaitKind::EndOfFrame;
}

void Wait::Until::await_suspend(Routine::Handle h) noexcept {
    auto& p = h.promise();
    p.wait = Routine::WaitKind::Until;
    p.wakeFrame = Time::FrameCount();
    p.until = std::move(pred);
}

void Wait::ForRoutine::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::WaitKind::Routine;
    p.waitFor = handle.Id();
}

RoutineHandle Routines::Start(Behaviour* owner, Routine routine) {
    // From here the frame is no longer freed by routine's destructor, so a refused start must
    // destroy it itself.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!owner || !owner->gameObject() || !owner->gameObject()->ActiveInHierarchy()) {
        Log::Error("routine: cannot start a routine on '" + (owner ? owner->Name() : std::string("?")) +
                   "' while its object is inactive");
        h.destroy();
        return {};
    }
    std::unique_ptr<Entry> e;
    if (!Sched().spare.empty()) {
        e = std::move(Sched().spare.back());
        Sched().spare.pop_back();
        *e = Entry{};
    } else {
        e = std::make_unique<Entry>();
    }
    e->id = Sched().nextId++;
    e->h = h;
    e->owner = owner->GetHandle();
    e->ownerObject = owner->gameObject();
    Entry* raw = e.get();
    Sched().entries.push_back(std::move(e));
    Step(raw);  // the first step runs now
    // Read before Compact, which may move an ended entry to the spare list.
    uint64_t id = raw->id;
    bool ended = raw->finished;
    Compact();
    return ended ? RoutineHandle{} : RoutineHandle{id};
}

void Routines::Stop(RoutineHandle h) {
    if (Entry* e = FindEntry(h.Id())) Finish(e);
    Compact();
}

void Routines::StopAll(const Behaviour* owner) {
    if (!owner) return;
    Handle oh = owner->GetHandle();
    for (auto& e : Sched().entries)
        if (!e->finished && e->owner == oh) Finish(e.get());
    Compact();
}

void Routines::StopAllOnObject(const GameObject* go) {
    for (auto& e : Sched().entries)
        if (!e->finished && e->ownerObject == go) Finish(e.get());
    Compact();
}

// Walks a snapshot, so routines started by a step wait for a later phase. An earlier step may have
// stopped or resumed an entry further on, so finished and Due are tested at its turn.
void Routines::RunDue() {
    for (Entry* e : Snapshot([](Entry* e) {
             auto w = e->h.promise().wait;
             return w != Routine::WaitKind::EndOfFrame && w != Routine::WaitKind::None;
         }))
        if (!e->finished && Due(e)) Step(e);
    Compact();
}

void Routines::RunEndOfFrame() {
    for (Entry* e : Snapshot([](Entry* e) { return e->h.promise().wait == Routine::WaitKind::EndOfFrame; }))
        Step(e);
    Compact();
}

size_t Routines::RunningCount() {
    size_t n = 0;
    for (auto& e : Sched().entries) n += e->finished ? 0 : 1;
    return n;
}

// nextId carries on, so a RoutineHandle kept from before cannot match a later routine.
void Routines::Clear() {
    for (auto& e : Sched().entries) Finish(e.get());
    Compact();
}
