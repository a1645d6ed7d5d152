#pragma once
// The scheduler behind Behaviour::Invoke and InvokeRepeating. Calls are due in the
// delayed-calls phase of the first frame whose game time reaches them (1e-4 s tolerance).
#include <string_view>

class Behaviour;

class DelayedCalls {
public:
    static void Add(Behaviour* owner, std::string_view method, float delay, float period);
    static void Cancel(const Behaviour* owner);
    static void Cancel(const Behaviour* owner, std::string_view method);
    static bool IsPending(const Behaviour* owner, std::string_view method);
    static bool IsPending(const Behaviour* owner);
    static void RunDue();
    static void Clear();
};
