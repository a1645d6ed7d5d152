/*
 * Turns controller data into a state machine whose names are resolved to indices, in two stages.
 * While reading, each record is filled as a local, checked for what it can know alone, and moved
 * out only if it passed. Prepare then goes over the whole controller, where parameter types and
 * state lists are known, and writes the derived fields (param, test, threshold, target,
 * defaultIndex) beside the data they come from. Those indices hold only while the vectors keep
 * their order, so an edit calls for Prepare again.
 */
#include "platform/anim/AnimatorController.h"

#include <cmath>

#include "platform/core/Log.h"

REGISTER_ASSET(AnimatorController)
void AnimatorController::Reflect(TypeBuilder<AnimatorController>& t) {
    t.Field("parameters", &AnimatorController::parameters).Field("layers", &AnimatorController::layers);
    // Hands Prepare the reader's own context, so whole-controller problems land in the same report
    // as the ones found while reading.
    t.Validate([](AnimatorController& c, ReadContext& ctx) { c.Prepare(&ctx); });
}

void AnimatorController::OnLoaded() {
    // Problems go into this local context and vanish with it; a null report would send them to the
    // error log instead.
    ReadContext quiet;
    Prepare(&quiet);
}

void AnimatorParameter::Fields(RecordBuilder<AnimatorParameter>& r) {
    r.Field("name", &AnimatorParameter::name)
        .Field("type", &AnimatorParameter::type)
        .Field("default", &AnimatorParameter::defaultValue);
}

void AnimatorTransition::Fields(RecordBuilder<AnimatorTransition>& r) {
    // The derived target and the site have no key here because they are not authored. An absent
    // "exitTime" leaves -1, which means none.
    r.Field("to", &AnimatorTransition::to)
        .Field("conditions", &AnimatorTransition::conditions)
        .Field("exitTime", &AnimatorTransition::exitTime)
        .Field("duration", &AnimatorTransition::duration)
        .Field("canTransitionToSelf", &AnimatorTransition::canTransitionToSelf);
}

void AnimatorState::Fields(RecordBuilder<AnimatorState>& r) {
    r.Field("name", &AnimatorState::name)
        .Field("clip", &AnimatorState::clip)
        .Field("speed", &AnimatorState::speed)
        .Field("transitions", &AnimatorState::transitions);
}

void AnimatorLayer::Fields(RecordBuilder<AnimatorLayer>& r) {
    r.Field("name", &AnimatorLayer::name)
        .Field("weight", &AnimatorLayer::weight)
        .Field("defaultState", &AnimatorLayer::defaultState)
        .Field("states", &AnimatorLayer::states)
        .Field("anyStateTransitions", &AnimatorLayer::anyStateTransitions);
}

// ---- reading: what each record can check on its own ----------------------------------

namespace {
bool NeedName(const std::string& name, const char* what, const Value& v, ReadContext& ctx) {
    // A value that is not an object passes, so it draws no complaint about a missing name; the
    // callers combine this result with that of the record read.
    if (!name.empty() || !v.IsObject()) return true;
    ctx.Problem(std::string(what) + " needs a \"name\"");
    return false;
}

// The data gives no entries for `key` (as written, whether or not they read well).
bool EmptyList(const Value& v, const char* key) {
    // Only an absent key or [] counts as empty. Something like "states": 5 does not, so it gets no
    // "at least one state" message.
    const Value* list = v.Find(key);
    return !list || (list->IsArray() && list->Size() == 0);
}
}  // namespace

bool FieldTraits<AnimatorCondition>::Read(AnimatorCondition& out, const Value& v, ReadContext& ctx) {
    if (!v.IsObject()) {
        ctx.Problem(std::string("expected ") + Expected() + ", got " + v.ToJson());
        return false;
    }
    static const std::pair<const char*, AnimatorCondition::Op> ops[] = {
        {"equals", AnimatorCondition::Op::Equals},
        {"notEquals", AnimatorCondition::Op::NotEquals},
        {"greater", AnimatorCondition::Op::Greater},
        {"less", AnimatorCondition::Op::Less}};
    // The operator is a key of its own, so the members are walked by hand. {"parameter": "Seat",
    // "greater": 0} gives op Greater with value 0, while {"parameter": "Drink"} meets no operator
    // and stays Plain.
    AnimatorCondition c;
    bool ok = true, hasOp = false;
    for (const auto& [key, value] : v.AsMembers()) {
        ReadContext::Scope s(ctx, key);
        if (key == "parameter") {
            // The read stands before "&& ok" so that it still runs, and reports, after an earlier
            // member has failed.
            ok = FieldTraits<std::string>::Read(c.parameter, value, ctx) && ok;
            continue;
        }
        const AnimatorCondition::Op* op = nullptr;
        for (const auto& [name, o] : ops)
            if (key == name) op = &o;
        if (!op) {
            ctx.Problem("unknown field \"" + key + "\" (parameter, equals, notEquals, greater, less)");
            ok = false;
        } else if (hasOp) {
            // hasOp is set only by an operator that was accepted. With "greater": 0 and "less": 5
            // the second one visited fails, but an operator refused for its operand does not make
            // the next one a duplicate.
            ctx.Problem("a condition tests one thing; split \"" + key + "\" into a condition of its own");
            ok = false;
        } else if (!value.IsNumber() && !(value.IsBool() && (*op == AnimatorCondition::Op::Equals ||
                                                             *op == AnimatorCondition::Op::NotEquals))) {
            // Only the kind of operand is checked here. Whether a bool or a number suits the
            // parameter waits for FitCondition, because the parameter's type is not known yet.
            ctx.Problem(std::string("expected a number") +
                        (*op == AnimatorCondition::Op::Equals || *op == AnimatorCondition::Op::NotEquals ? " or a bool" : "") +
                        ", got " + value.ToJson());
            ok = false;
        } else {
            hasOp = true;
            c.op = *op;
            c.value = value;
        }
    }
    if (c.parameter.empty()) {
        ctx.Problem("a condition needs a \"parameter\"");
        ok = false;
    }
    // Kept because Prepare finds further problems once reading has moved on, and needs the place
    // to report them.
    c.site = anim_detail::Site(ctx);
    if (ok) out = std::move(c);
    return ok;
}

bool FieldTraits<AnimatorParameter>::Read(AnimatorParameter& out, const Value& v, ReadContext& ctx) {
    AnimatorParameter p;
    // The default is not compared with the type here; DefaultProblem does that during Prepare.
    bool ok = anim_detail::ReadSitedRecord(p, v, ctx);
    ok = NeedName(p.name, "a parameter", v, ctx) && ok;
    if (ok) out = std::move(p);
    return ok;
}

bool FieldTraits<AnimatorTransition>::Read(AnimatorTransition& out, const Value& v, ReadContext& ctx) {
    AnimatorTransition t;
    bool ok = anim_detail::ReadSitedRecord(t, v, ctx);
    // The checks below look up members of v, so anything but an object has to leave first.
    if (!v.IsObject()) return false;
    if (t.to.empty()) {
        ctx.Problem("a transition needs a \"to\" state");
        ok = false;
    }
    // Has() separates a written negative from the -1 that stands for no exit time: "exitTime": -1
    // is refused, leaving the key out is fine.
    if (v.Has("exitTime") && t.exitTime < 0) {
        ReadContext::Scope s(ctx, "exitTime");
        ctx.Problem("exit time " + v["exitTime"].ToJson() + " is negative (normalised time, >= 0)");
        ok = false;
    }
    // Needs no Has() check: the preset is 0, so a negative duration can only have come from the
    // data.
    if (t.duration < 0) {
        ReadContext::Scope s(ctx, "duration");
        ctx.Problem("duration " + v["duration"].ToJson() + " is negative (seconds, >= 0)");
        ok = false;
    }
    // Looks at the data as written, not at t.conditions, so conditions that failed to read do not
    // also bring up this message.
    if (EmptyList(v, "conditions") && !v.Has("exitTime")) {
        ctx.Problem("a transition needs a condition or an exit time (without either it would be taken every frame)");
        ok = false;
    }
    if (ok) out = std::move(t);
    return ok;
}

bool FieldTraits<AnimatorState>::Read(AnimatorState& out, const Value& v, ReadContext& ctx) {
    AnimatorState s;
    bool ok = anim_detail::ReadSitedRecord(s, v, ctx);
    ok = NeedName(s.name, "a state", v, ctx) && ok;
    // Zero is allowed, and an absent speed keeps the preset 1. A missing clip is no problem
    // either, since it is optional.
    if (s.speed < 0) {
        ReadContext::Scope sc(ctx, "speed");
        ctx.Problem("speed " + v["speed"].ToJson() + " is negative (>= 0)");
        ok = false;
    }
    if (ok) out = std::move(s);
    return ok;
}

bool FieldTraits<AnimatorLayer>::Read(AnimatorLayer& out, const Value& v, ReadContext& ctx) {
    AnimatorLayer l;
    bool ok = anim_detail::ReadSitedRecord(l, v, ctx);
    if (!v.IsObject()) return false;
    // Both ends are valid weights. A layer may go without a name, unlike a state, and LayerLabel
    // then names it by index.
    if (l.weight < 0 || l.weight > 1) {
        ReadContext::Scope s(ctx, "weight");
        ctx.Problem("weight " + v["weight"].ToJson() + " is outside 0..1");
        ok = false;
    }
    if (EmptyList(v, "states")) {
        ctx.Problem("a layer needs at least one state");
        ok = false;
    }
    if (ok) out = std::move(l);
    return ok;
}

// ---- the whole controller ---------------------------------------------------------------

int AnimatorController::FindParameter(const std::string& name) const {
    // The first match wins. Prepare relies on this to spot duplicates.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return int(i);
    return -1;
}

int AnimatorController::FindLayer(const std::string& name) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == name) return int(i);
    return -1;
}

int AnimatorController::FindState(int layer, const std::string& name) const {
    // The bounds check lets the -1 of a failed FindLayer be passed straight in; the result is then
    // -1 too.
    if (layer < 0 || layer >= int(layers.size())) return -1;
    const auto& states = layers[size_t(layer)].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

namespace {
using Type = AnimatorParameterType;
using Op = AnimatorCondition::Op;
using Test = AnimatorCondition::Test;

// Works out what a condition tests; an empty result means it fits its parameter.
std::string FitCondition(AnimatorCondition& c, Type type) {
    const std::string& name = c.parameter;
    const std::string typeName = EnumName(type);
    c.threshold = c.value.AsFloat();
    switch (c.op) {
        case Op::Plain:
            if (type == Type::Trigger) c.test = Test::Set;
            else if (type == Type::Bool) c.test = Test::IsTrue;
            else return "the " + typeName + " parameter \"" + name + "\" needs \"greater\", \"less\", \"equals\" or \"notEquals\"";
            return "";
        case Op::Equals:
        case Op::NotEquals: {
            bool eq = c.op == Op::Equals;
            if (type == Type::Trigger) return "the trigger \"" + name + "\" is tested as {\"parameter\": \"" + name + "\"} alone";
            if (type == Type::Bool) {
                if (!c.value.IsBool()) return "the Bool parameter \"" + name + "\" compares with true or false, not " + c.value.ToJson();
                // The test is IsTrue when the operand and the operator agree: "equals": true and
                // "notEquals": false give IsTrue, "equals": false and "notEquals": true give
                // IsFalse.
                c.test = c.value.AsBool() == eq ? Test::IsTrue : Test::IsFalse;
                return "";
            }
            if (!c.value.IsNumber()) return "the " + typeName + " parameter \"" + name + "\" compares with a number, not " + c.value.ToJson();
            // Compares as double, because the float threshold could round a fraction away. 2.0
            // passes; 2.5 has floor 2 and is refused, for "notEquals" as well.
            if (type == Type::Int && c.value.AsDouble() != std::floor(c.value.AsDouble()))
                return "the Int parameter \"" + name + "\" never equals " + c.value.ToJson() + " (use a whole number)";
            c.test = eq ? Test::Equals : Test::NotEquals;
            return "";
        }
        case Op::Greater:
        case Op::Less:
            if (type == Type::Bool || type == Type::Trigger)
                return "\"" + std::string(c.op == Op::Greater ? "greater" : "less") + "\" needs an Int or Float parameter; \"" + name + "\" is a " + typeName;
            // The operand is not checked again, as reading already insists on a number for these
            // two. A fraction is accepted even for an Int: the first whole number above 2.5 is 3.
            c.test = c.op == Op::Greater ? Test::Greater : Test::Less;
            return "";
    }
    // Each declared operator returns inside the switch. A new Op without a case would end up here
    // and count as fitting, with its test left unset.
    return "";
}

std::string DefaultProblem(const AnimatorParameter& p) {
    const Value& d = p.defaultValue;
    // Null means no default was given, which suits every type.
    if (d.IsNull()) return "";
    bool fits = false;
    switch (p.type) {
        case Type::Bool:
        case Type::Trigger: fits = d.IsBool(); break;
        // An Int needs an integer value, while a Float takes any number. A Bool or Trigger given 1
        // instead of true is refused.
        case Type::Int: fits = d.IsInt(); break;
        case Type::Float: fits = d.IsNumber(); break;
    }
    return fits ? "" : "the default " + d.ToJson() + " does not fit the " + EnumName(p.type) + " parameter \"" + p.name + "\"";
}
}  // namespace

namespace {
std::string LayerLabel(const AnimatorLayer& layer, size_t index) {
    return layer.name.empty() ? "layer " + std::to_string(index) : "layer \"" + layer.name + "\"";
}
}  // namespace

void AnimatorController::Prepare(ReadContext* report) {
    auto problem = [&](const DataSite& site, const std::string& what) {
        if (!report) {
            Log::Error("anim: controller \"" + Name() + "\": " + what);
            return;
        }
        // Moves the report to the place the record was read from, so the message appears there and
        // not where the context stands now.
        ReadContext::At at(*report, site.path);
        report->Problem(what);
    };

    for (size_t i = 0; i < parameters.size(); ++i) {
        const AnimatorParameter& p = parameters[i];
        // FindParameter returns the first of equal names. With "Seat" at 0 and 2, index 2 finds 0
        // and is reported, index 0 is not, and conditions on "Seat" use the first.
        if (FindParameter(p.name) != int(i)) problem(p.site, "a second parameter named \"" + p.name + "\"");
        if (auto d = DefaultProblem(p); !d.empty()) problem(p.site, d);
    }

    auto resolveTransition = [&](size_t layer, AnimatorTransition& t) {
        // The search covers the whole layer, so a transition may lead to a state listed further
        // down, but not to one of another layer.
        t.target = FindState(int(layer), t.to);
        if (t.target < 0)
            problem(t.site, LayerLabel(layers[layer], layer) + " has no state \"" + t.to + "\" to go to");
        for (AnimatorCondition& c : t.conditions) {
            c.param = FindParameter(c.parameter);
            if (c.param < 0) {
                problem(c.site, "unknown parameter \"" + c.parameter + "\"");
                // Must skip the rest: -1 would be used as an index into parameters just below.
                continue;
            }
            if (auto what = FitCondition(c, parameters[size_t(c.param)].type); !what.empty()) {
                problem(c.site, what);
                c.param = -1;  // never passes
            }
        }
    };

    for (size_t li = 0; li < layers.size(); ++li) {
        AnimatorLayer& layer = layers[li];
        // Unnamed layers are exempt, since FindLayer("") finds the first of them and every later
        // one would look like a duplicate.
        if (FindLayer(layer.name) != int(li) && !layer.name.empty())
            problem(layer.site, "a second layer named \"" + layer.name + "\"");
        for (size_t si = 0; si < layer.states.size(); ++si) {
            AnimatorState& s = layer.states[si];
            // Names need to be unique only within their layer, because FindState searches layer li
            // alone.
            if (FindState(int(li), s.name) != int(si))
                problem(s.site, "a second state named \"" + s.name + "\" in " + LayerLabel(layer, li));
            for (auto& t : s.transitions) resolveTransition(li, t);
        }
        for (auto& t : layer.anyStateTransitions) resolveTransition(li, t);
        // No name given picks state 0, or -1 when the layer has no states. A given name is looked
        // up, and -1 then means it was not found, which is reported below.
        layer.defaultIndex = layer.defaultState.empty() ? (layer.states.empty() ? -1 : 0)
                                                        : FindState(int(li), layer.defaultState);
        if (!layer.defaultState.empty() && layer.defaultIndex < 0)
            problem(layer.site, "the default state \"" + layer.defaultState + "\" is not a state of " + LayerLabel(layer, li));
    }
    // Set even when problems were found: it says that the names have been resolved once, not that
    // all of them matched.
    prepared_ = true;
}
