#pragma once
// An animation state machine, shared by name as an asset and run by Animator components:
// parameters, layers, states that play clips, and the transitions between them.
//
//   {"type": "AnimatorController", "name": "Chair",
//    "parameters": [{"name": "Seated", "type": "Bool"},
//                   {"name": "Seat", "type": "Int", "default": 0},
//                   {"name": "Hover", "type": "Float", "default": 0.5},
//                   {"name": "Drink", "type": "Trigger"}],
//    "layers": [
//      {"name": "Base", "defaultState": "Idle",
//       "states": [
//         {"name": "Idle", "clip": {"asset": "Chair_idle"},
//          "transitions": [{"to": "Work", "conditions": [{"parameter": "Seated", "equals": true},
//                                                        {"parameter": "Seat", "greater": 0}],
//                           "duration": 0.1}]},
//         {"name": "Work", "clip": {"asset": "Chair_work"}, "speed": 1.5,
//          "transitions": [{"to": "Idle", "exitTime": 1}]},
//         {"name": "Swing", "clip": {"asset": "Chair_swing"},
//          "transitions": [{"to": "Idle", "exitTime": 0.9, "duration": 0.2}]}],
//       "anyStateTransitions": [{"to": "Swing", "conditions": [{"parameter": "Drink"}]}]},
//      {"name": "Wobble", "weight": 0.5, "states": [{"name": "Wobble", "clip": {"asset": "Chair_wobble"}}]}]}
//
// Fields
//   parameters   name, type (Bool, Int, Float or Trigger) and an optional "default"
//                (false / 0 / 0.0 / unset when absent).
//   layers       blended in order: layer 0 is the base and always counts fully; a higher
//                layer overrides the channels its clips animate by its weight (0..1,
//                default 1; Animator.SetLayerWeight changes it at run time).
//     defaultState   the state a layer starts in (absent: its first state)
//     states         name (unique in the layer), clip (optional: a state without one
//                    animates nothing and counts as 1 s long), speed (>= 0, default 1),
//                    transitions (checked in order; the first that passes is taken)
//     anyStateTransitions   checked before the current state's own, from whatever state
//                    the layer is in (also while it fades); "canTransitionToSelf": true
//                    lets one restart the state it leads to (default false)
//   A transition has "to" (a state of the same layer), "conditions" (all must hold),
//   "exitTime" (optional, normalised time of the state being left: 0.9 = 90 % through
//   its clip; a looping clip passes it again at every loop) and "duration" (seconds of
//   crossfade, default 0). It needs a condition or an exit time. While a layer fades,
//   only any-state transitions are checked.
//   Conditions: {"parameter": name} for a Trigger (set) or a Bool (true);
//   {"parameter": name, "equals": v} with a bool or number, "notEquals", "greater" and
//   "less" with a number (Int parameters compare with whole numbers). A transition that
//   is taken consumes the triggers its conditions use.
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/SourcedRef.h"
#include "platform/data/Asset.h"
#include "platform/data/Enum.h"
#include "platform/data/Reflection.h"
#include "platform/data/Value.h"

COFFEE_ENUM(AnimatorParameterType, Bool, Int, Float, Trigger)

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    Value defaultValue;  ///< "default" in data; null = false / 0
    DataSite site;       ///< where it was written (messages)
    static void Fields(RecordBuilder<AnimatorParameter>& r);
};

struct AnimatorCondition {
    // As written in data.
    enum class Op : uint8_t { Plain, Equals, NotEquals, Greater, Less };
    // What it tests once its parameter's type is known.
    enum class Test : uint8_t { IsTrue, IsFalse, Set, Greater, Less, Equals, NotEquals };

    std::string parameter;
    Op op = Op::Plain;
    Value value;        ///< the operand of op (null for Plain)
    DataSite site;      ///< where it was written (messages)

    // Worked out by AnimatorController::Prepare.
    int param = -1;     ///< index into the controller's parameters, -1 when unknown
    Test test = Test::IsTrue;
    float threshold = 0;
};

struct AnimatorTransition {
    std::string to;                           ///< a state of the same layer
    std::vector<AnimatorCondition> conditions;
    float exitTime = -1;                      ///< normalised time of the state left; < 0 = none
    float duration = 0;                       ///< crossfade seconds, >= 0
    bool canTransitionToSelf = false;         ///< any-state transitions only
    DataSite site;                             ///< where it was written (messages)
    int target = -1;                          ///< state index, by Prepare
    static void Fields(RecordBuilder<AnimatorTransition>& r);
};

struct AnimatorState {
    std::string name;
    Ref<AnimationClip> clip;                   ///< optional
    float speed = 1;                           ///< rate multiplier, >= 0
    std::vector<AnimatorTransition> transitions;
    DataSite site;                             ///< where it was written (messages)
    static void Fields(RecordBuilder<AnimatorState>& r);
};

struct AnimatorLayer {
    std::string name;
    float weight = 1;                          ///< 0..1; layer 0 always counts fully
    std::string defaultState;                  ///< empty = the first state
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions;
    DataSite site;                             ///< where it was written (messages)
    int defaultIndex = -1;                     ///< by Prepare
    static void Fields(RecordBuilder<AnimatorLayer>& r);
};

class AnimatorController : public Asset {
    COFFEE_ASSET(AnimatorController, Asset)

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    // Quiet: the level checker reported this controller's problems already (Validate).
    void OnLoaded() override;
    // Resolves parameter and state names to indices. Problems that need the whole
    // controller (unknown parameter or state names, conditions that do not fit their
    // parameter's type, duplicate names, defaults of the wrong kind) go to `report` at
    // their place in the data, or to the error log without one; a condition with a problem
    // never holds, a transition to a missing state is never taken. Code that builds or
    // edits a controller calls it afterwards (Animators call it on first use of one that
    // never was).
    void Prepare(ReadContext* report = nullptr);
    bool IsPrepared() const { return prepared_; }

    int FindParameter(const std::string& name) const;
    int FindLayer(const std::string& name) const;
    int FindState(int layer, const std::string& name) const;

private:
    bool prepared_ = false;
};

template <>
struct FieldTraits<AnimatorCondition> {
    static const char* Expected() {
        return "a condition {\"parameter\": name} with optionally one of \"equals\", \"notEquals\", \"greater\", \"less\"";
    }
    static bool Read(AnimatorCondition& out, const Value& v, ReadContext& ctx);
    static void Copy(AnimatorCondition& d, const AnimatorCondition& s, CloneContext&) { d = s; }
};
// Records that remember where they were written (and check what they can on their own).
#define COFFEE_ANIMATOR_RECORD(T, EXPECTED)                                              \
    template <>                                                                          \
    struct FieldTraits<T> {                                                              \
        static const char* Expected() { return EXPECTED; }                              \
        static bool Read(T& out, const Value& v, ReadContext& ctx);                      \
        static void Copy(T& d, const T& s, CloneContext&) { d = s; }                     \
    };
COFFEE_ANIMATOR_RECORD(AnimatorParameter, "a parameter {\"name\", \"type\", \"default\"}")
COFFEE_ANIMATOR_RECORD(AnimatorTransition, "a transition {\"to\", \"conditions\", \"exitTime\", \"duration\"}")
COFFEE_ANIMATOR_RECORD(AnimatorState, "a state {\"name\", \"clip\", \"speed\", \"transitions\"}")
COFFEE_ANIMATOR_RECORD(AnimatorLayer, "a layer {\"name\", \"weight\", \"defaultState\", \"states\", \"anyStateTransitions\"}")
#undef COFFEE_ANIMATOR_RECORD
