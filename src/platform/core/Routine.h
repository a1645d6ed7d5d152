#pragma once
// Stepwise routines as C++20 coroutines.
//
//   Routine Flight(Vec3 target) {            // parameters by value: references dangle
//       while (...) { ...; co_await Wait::EndOfFrame(); }
//       co_await Wait::Seconds(0.4f);
//   }
//   handle = StartRoutine(Flight(p));         // the first step runs inside StartRoutine
//
// A routine belongs to the Behaviour that started it and stops when that behaviour's
// object is deactivated or destroyed. Waits resume in these frame phases:
//   Wait::Seconds(t)  routines phase of the first frame whose game time reaches the end
//                     (with a 1e-4 s tolerance, so 0.1 s at 60 fps is exactly 6 frames)
//   Wait::NextFrame() routines phase of the next frame
//   Wait::EndOfFrame() end-of-frame phase of this frame (after rendering)
//   co_await handle   once that other routine has ended
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/core/Object.h"

class Behaviour;

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    enum class WaitKind { None, Seconds, NextFrame, EndOfFrame, Routine, Until };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double wakeTime = 0;
        uint64_t wakeFrame = 0;
        uint64_t waitFor = 0;  // routine id for WaitKind::Routine
        std::function<bool()> until;

        // Frames come from free lists kept per size class, so starting a routine allocates
        // nothing once as many routines of its size have run at the same time before.
        static void* operator new(size_t size);
        static void operator delete(void* frame, size_t size) noexcept;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    // Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_{};
};

// Returned by StartRoutine. Empty (id 0) when nothing was started or the routine ended
// during its first step.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    uint64_t Id() const { return id_; }
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    bool operator==(const RoutineHandle&) const = default;
    void Clear() { id_ = 0; }

private:
    uint64_t id_ = 0;
};

namespace Wait {
struct Seconds {
    float seconds;
    explicit Seconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
// Resumes in the routines phase of the first frame (from the next one on) where pred() holds.
struct Until {
    std::function<bool()> pred;
    explicit Until(std::function<bool()> p) : pred(std::move(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
struct ForRoutine {
    RoutineHandle handle;
    bool await_ready() const noexcept { return !handle.IsRunning(); }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
}  // namespace Wait

inline Wait::ForRoutine operator co_await(RoutineHandle h) { return Wait::ForRoutine{h}; }

// The scheduler behind StartRoutine. The frame loop drives its phases.
class Routines {
public:
    static RoutineHandle Start(Behaviour* owner, Routine routine);
    static void Stop(RoutineHandle h);
    static void StopAll(const Behaviour* owner);
    // Stops the routines of every behaviour on `go`'s object.
    static void StopAllOnObject(const class GameObject* go);

    static void RunDue();        // Seconds, NextFrame, Until, Routine waits
    static void RunEndOfFrame(); // EndOfFrame waits
    static size_t RunningCount();
    static void Clear();         // drops everything (engine shutdown / tests)
};
