/*
 * Runs a controller's layers as state machines and turns their current states into one pose a
 * frame. Public calls go through EnsureBound, which builds the parameter values and layer runs
 * when the controller changes, so they work before the first frame. Setters only store values;
 * TakeTransitions reads them at the next Advance and calls EnterState, as Play and CrossFade do
 * directly. Advance then steps the clips, blends layers from the bottom up, writes the pose and
 * fires events last.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

REGISTER_COMPONENT(Animator)
void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::controller).Field("speed", &Animator::speed);
    t.Method("SetTrigger", &Animator::SetTrigger)
        .Method("ResetTrigger", &Animator::ResetTrigger)
        .Method("Play", &Animator::PlayByName);
    t.Validate([](Animator& a, ReadContext& ctx) {
        if (a.speed < 0) ctx.Problem("Animator speed " + std::to_string(a.speed) + " is negative (>= 0)");
        AnimatorController* c = a.controller.Get();
        // A link copied from a template was checked with the template.
        if (!c || a.controller.file != ctx.file) return;
        ReadContext::At at(ctx, a.controller.path);
        const std::string what = "controller \"" + c->Name() + "\"";
        // Several states may share a clip; it is checked once so that its problems are not
        // repeated.
        std::vector<const AnimationClip*> seen;
        for (const AnimatorLayer& layer : c->layers)
            for (const AnimatorState& state : layer.states) {
                AnimationClip* clip = state.clip.Get();
                if (!clip || std::find(seen.begin(), seen.end(), clip) != seen.end()) continue;
                seen.push_back(clip);
                CheckClip(*clip, a.gameObject(), what + " clip \"" + clip->Name() + "\"", ctx);
            }
    });
}

// ---- binding -----------------------------------------------------------------------------

bool Animator::EnsureBound() const {
    // Binding is judged by the controller's handle, so assigning another controller takes effect
    // at the next call that needs it, with parameters and states starting from that controller's
    // defaults.
    AnimatorController* c = controller.Get();
    if (!c) {
        // Without a controller the old values are dropped, so setting the same one again later
        // starts it over.
        if (!(boundController_ == Handle{})) {
            boundController_ = {};
            params_.clear();
            layers_.clear();
        }
        return false;
    }
    if (c->GetHandle() == boundController_) return true;
    // Preparation comes before the reset, which relies on the controller's state indexes.
    if (!c->IsPrepared()) c->Prepare();
    boundController_ = c->GetHandle();
    ResetToDefaults();
    return true;
}

void Animator::ResetToDefaults() const {
    const AnimatorController* c = controller.Get();
    if (!c) return;
    params_.assign(c->parameters.size(), ParamValue{});
    for (size_t i = 0; i < c->parameters.size(); ++i) {
        const Value& d = c->parameters[i].defaultValue;
        // The default is stored in all three forms, and later code reads the one that matches the
        // parameter's type. Triggers use the bool.
        params_[i].b = d.AsBool();
        params_[i].i = int(d.AsInt());
        params_[i].f = d.AsFloat();
    }
    layers_.assign(c->layers.size(), LayerRun{});
    for (size_t li = 0; li < c->layers.size(); ++li) {
        const AnimatorLayer& layer = c->layers[li];
        LayerRun& run = layers_[li];
        run.weight = layer.weight;
        run.state = layer.defaultIndex;
        // A layer without a default state starts nothing; Advance passes over it until an
        // any-state transition, Play or CrossFade enters a state.
        if (run.state >= 0) run.play.Start(layer.states[size_t(run.state)].clip.Get(), 0);
    }
}

void Animator::OnDriverEnable() {
    // The flag is set by a disable, so re-enabling starts from the defaults and overwrites
    // parameters that were set while the component was disabled.
    if (resetOnEnable_ && EnsureBound()) ResetToDefaults();
    resetOnEnable_ = false;
    EnsureBound();
}

void Animator::OnDriverDisable() { resetOnEnable_ = true; }

// ---- parameters ----------------------------------------------------------------------------

int Animator::Param(const std::string& name, AnimatorParameterType type, const char* use, bool orTrigger) const {
    // The common gate of the typed setters and getters: it gives the parameter's index, or logs
    // once and gives -1, which setters ignore and getters turn into false or 0. `use` is the
    // caller's name for the message.
    if (!EnsureBound()) {
        ErrorOnce("anim: the Animator of '" + gameObject()->Name() + "' has no controller (" + use + " \"" + name + "\")");
        return -1;
    }
    const AnimatorController* c = controller.Get();
    int i = c->FindParameter(name);
    if (i < 0) {
        ErrorOnce("anim: controller \"" + c->Name() + "\" of '" + gameObject()->Name() + "' has no parameter \"" +
                  name + "\" (" + use + ")");
        return -1;
    }
    AnimatorParameterType actual = c->parameters[size_t(i)].type;
    // `orTrigger` lets GetBool read a pending trigger, while SetBool still refuses one.
    bool fits = actual == type || (orTrigger && actual == AnimatorParameterType::Trigger);
    if (!fits) {
        ErrorOnce("anim: \"" + name + "\" of '" + gameObject()->Name() + "' is a " + EnumName(actual) +
                  " parameter; " + use + " is for " + EnumName(type) + " parameters");
        return -1;
    }
    return i;
}

void Animator::SetBool(const std::string& name, bool value) {
    if (int i = Param(name, AnimatorParameterType::Bool, "SetBool"); i >= 0) params_[size_t(i)].b = value;
}
void Animator::SetInteger(const std::string& name, int value) {
    if (int i = Param(name, AnimatorParameterType::Int, "SetInteger"); i >= 0) params_[size_t(i)].i = value;
}
void Animator::SetFloat(const std::string& name, float value) {
    if (int i = Param(name, AnimatorParameterType::Float, "SetFloat"); i >= 0) params_[size_t(i)].f = value;
}
void Animator::SetTrigger(const std::string& name) {
    if (int i = Param(name, AnimatorParameterType::Trigger, "SetTrigger"); i >= 0) params_[size_t(i)].b = true;
}
void Animator::ResetTrigger(const std::string& name) {
    if (int i = Param(name, AnimatorParameterType::Trigger, "ResetTrigger"); i >= 0) params_[size_t(i)].b = false;
}
bool Animator::GetBool(const std::string& name) const {
    int i = Param(name, AnimatorParameterType::Bool, "GetBool", true);
    return i >= 0 && params_[size_t(i)].b;
}
int Animator::GetInteger(const std::string& name) const {
    int i = Param(name, AnimatorParameterType::Int, "GetInteger");
    return i >= 0 ? params_[size_t(i)].i : 0;
}
float Animator::GetFloat(const std::string& name) const {
    int i = Param(name, AnimatorParameterType::Float, "GetFloat");
    return i >= 0 ? params_[size_t(i)].f : 0.0f;
}
bool Animator::HasParameter(const std::string& name) const {
    // Logs nothing for an unknown name, so it can be used to ask before setting.
    return EnsureBound() && controller->FindParameter(name) >= 0;
}

// ---- states and layers ---------------------------------------------------------------------

const Animator::LayerRun* Animator::Run(int layer) const {
    // Once this returns a run, layers_ is bound and the index is in range, which its callers rely
    // on.
    if (!EnsureBound() || layer < 0 || layer >= int(layers_.size())) return nullptr;
    return &layers_[size_t(layer)];
}

int Animator::LayerCount() const { return EnsureBound() ? int(layers_.size()) : 0; }

int Animator::GetLayerIndex(const std::string& layerName) const {
    return EnsureBound() ? controller->FindLayer(layerName) : -1;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (!Run(layer)) {
        ErrorOnce("anim: the Animator of '" + gameObject()->Name() + "' has no layer " + std::to_string(layer));
        return;
    }
    // A weight given to layer 0 is stored and can be read back, but Advance counts that layer as 1
    // regardless.
    layers_[size_t(layer)].weight = Mathf::Clamp01(weight);
}

float Animator::GetLayerWeight(int layer) const {
    const LayerRun* run = Run(layer);
    return run ? run->weight : 0.0f;
}

const std::string& Animator::GetCurrentStateName(int layer) const {
    // Static, because the function returns a reference that has to outlive the call.
    static const std::string none;
    const LayerRun* run = Run(layer);
    if (!run || run->state < 0) return none;
    return controller->layers[size_t(layer)].states[size_t(run->state)].name;
}

bool Animator::IsInState(int layer, const std::string& stateName) const {
    const LayerRun* run = Run(layer);
    return run && run->state >= 0 && GetCurrentStateName(layer) == stateName;
}

float Animator::GetCurrentNormalizedTime(int layer) const {
    const LayerRun* run = Run(layer);
    return run && run->state >= 0 ? run->play.NormalizedTime() : 0.0f;
}

bool Animator::IsInTransition(int layer) const {
    const LayerRun* run = Run(layer);
    return run && run->from >= 0;
}

// Finds a state by name and gives its layer, with the state's index in `state`. A negative layer
// means search from layer 0 up and take the first match: a name found in layers 1 and 2 resolves
// to 1. On failure both results are -1.
int Animator::ResolveLayer(const std::string& stateName, int layer, int& state, const char* use) {
    state = -1;
    if (!EnsureBound()) {
        ErrorOnce("anim: the Animator of '" + gameObject()->Name() + "' has no controller (" + use + " \"" +
                  stateName + "\")");
        return -1;
    }
    const AnimatorController* c = controller.Get();
    if (layer >= 0) {
        state = c->FindState(layer, stateName);
    } else {
        for (int li = 0; li < int(c->layers.size()) && state < 0; ++li)
            if ((state = c->FindState(li, stateName)) >= 0) layer = li;
    }
    if (state < 0) {
        ErrorOnce("anim: controller \"" + c->Name() + "\" of '" + gameObject()->Name() + "' has no state \"" +
                  stateName + "\"" + (layer >= 0 ? " in layer " + std::to_string(layer) : std::string()) + " (" +
                  use + ")");
        return -1;
    }
    return layer;
}

void Animator::EnterState(int layer, int state, double startNormalized, float fadeSeconds) {
    LayerRun& run = layers_[size_t(layer)];
    const AnimatorState& s = controller->layers[size_t(layer)].states[size_t(state)];
    // A fade needs a state to come from. Without one, or with no duration, the change is immediate
    // and ends a fade already running.
    if (fadeSeconds > 0 && run.state >= 0) {
        // Fading out of a fade would need a third pose; the newer source is the one shown.
        run.from = run.state;
        // Copied before `play` is restarted below, so the state being left goes on from where it
        // was. If a fade from A to B is cut by one to C, B becomes the source and A is dropped.
        run.fromPlay = run.play;
        run.fadeElapsed = 0;
        run.fadeDuration = fadeSeconds;
    } else {
        run.from = -1;
    }
    run.state = state;
    run.play.StartNormalized(s.clip.Get(), startNormalized);
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    int state;
    layer = ResolveLayer(stateName, layer, state, "Play");
    if (layer >= 0) EnterState(layer, state, std::max(0.0f, normalizedTime), 0);
}

void Animator::CrossFade(const std::string& stateName, float durationSeconds, int layer) {
    int state;
    layer = ResolveLayer(stateName, layer, state, "CrossFade");
    // A duration of 0 or less acts like Play from the start of the state.
    if (layer >= 0) EnterState(layer, state, 0, std::max(0.0f, durationSeconds));
}

// ---- transitions -----------------------------------------------------------------------------

bool Animator::Holds(const AnimatorCondition& c) const {
    // A condition whose parameter was not found fails, and so blocks its transition.
    if (c.param < 0 || c.param >= int(params_.size())) return false;
    const ParamValue& p = params_[size_t(c.param)];
    const bool isInt = controller->parameters[size_t(c.param)].type == AnimatorParameterType::Int;
    using Test = AnimatorCondition::Test;
    switch (c.test) {
        case Test::IsTrue:
        // Both tests read the same flag; they differ in TakeTransitions, which clears the
        // parameter only for Set.
        case Test::Set: return p.b;
        case Test::IsFalse: return !p.b;
        case Test::Greater: return isInt ? float(p.i) > c.threshold : p.f > c.threshold;
        case Test::Less: return isInt ? float(p.i) < c.threshold : p.f < c.threshold;
        // For ints the threshold is rounded here but not in Greater and Less: 2.6 equals 3, while
        // Greater 2.6 holds for 3 and not for 2.
        case Test::Equals: return isInt ? p.i == int(std::lround(c.threshold)) : Mathf::Approximately(p.f, c.threshold);
        case Test::NotEquals:
            return isInt ? p.i != int(std::lround(c.threshold)) : !Mathf::Approximately(p.f, c.threshold);
    }
    return false;
}

bool Animator::Passes(const AnimatorTransition& t, const LayerRun& run) const {
    if (t.target < 0) return false;
    // A negative exit time means no waiting. With no conditions either, the transition passes at
    // once.
    if (t.exitTime >= 0 && !run.play.Reached(t.exitTime)) return false;
    for (const AnimatorCondition& c : t.conditions)
        if (!Holds(c)) return false;
    return true;
}

// Takes at most one transition per layer and frame, the first in list order that passes. Any-state
// transitions come first and may cut into a running fade; the state's own wait until the fade is
// over.
void Animator::TakeTransitions(int layer) {
    const AnimatorLayer& def = controller->layers[size_t(layer)];
    const LayerRun& run = layers_[size_t(layer)];
    const AnimatorTransition* taken = nullptr;
    for (const AnimatorTransition& t : def.anyStateTransitions) {
        // Otherwise a bool condition that stays true would restart the state it led to frame after
        // frame.
        if (t.target == run.state && !t.canTransitionToSelf) continue;
        if (Passes(t, run)) {
            taken = &t;
            break;
        }
    }
    if (!taken && run.from < 0 && run.state >= 0)
        for (const AnimatorTransition& t : def.states[size_t(run.state)].transitions)
            if (Passes(t, run)) {
                taken = &t;
                break;
            }
    if (!taken) return;
    // Triggers are used up only by the transition taken, so one that passes nowhere stays pending.
    // Parameters are shared by the layers: once a lower layer takes a trigger, higher ones find it
    // cleared in the same frame.
    for (const AnimatorCondition& c : taken->conditions)
        if (c.test == AnimatorCondition::Test::Set && c.param >= 0) params_[size_t(c.param)].b = false;
    EnterState(layer, taken->target, 0, taken->duration);
}

// ---- one frame -------------------------------------------------------------------------------

void Animator::Advance(float dt) {
    if (!EnsureBound()) return;
    const AnimatorController& c = *controller.Get();
    // A negative speed holds the animation still instead of running it backwards.
    const double step = double(dt) * std::max(0.0f, speed);
    GameObject* go = gameObject();

    pose_.BeginFrame();
    accum_.Clear();
    const int n = int(std::min(layers_.size(), c.layers.size()));
    for (int li = 0; li < n; ++li) {
        // Done before stepping, so a state entered now is already stepped and shown in this frame.
        TakeTransitions(li);
        LayerRun& run = layers_[size_t(li)];
        if (run.state < 0) continue;
        const AnimatorLayer& layer = c.layers[size_t(li)];
        // Layer 0 is the base: it always counts fully.
        const float weight = li == 0 ? 1.0f : Mathf::Clamp01(run.weight);
        // A layer at weight 0 keeps its time running but passes no events.
        run.play.Step(step * layer.states[size_t(run.state)].speed, weight > 0 ? &passed_ : nullptr);

        to_.Clear();
        // A state without a clip leaves to_ empty, so its channels fall to the lower layers or the
        // rest value.
        if (AnimationClip* clip = run.play.Clip()) pose_.Sample(to_, *clip, pose_.Bind(*clip, go), run.play.Time());
        if (run.from < 0) {
            pose_.Layer(accum_, to_, weight);
            continue;
        }
        // The state being left still moves, but its events are not gathered, so a fade fires only
        // those of the state it enters.
        run.fromPlay.Step(step * layer.states[size_t(run.from)].speed, nullptr);
        // Fades follow the component's speed but not the state's: at speed 2 a fade of 0.5 s takes
        // 0.25 s of game time. With a step of 0.1 and that duration, the first frame is at f =
        // 0.2.
        run.fadeElapsed += float(step);
        const float f = run.fadeDuration > 0 ? std::min(1.0f, run.fadeElapsed / run.fadeDuration) : 1.0f;
        from_.Clear();
        layer_.Clear();
        if (AnimationClip* clip = run.fromPlay.Clip())
            pose_.Sample(from_, *clip, pose_.Bind(*clip, go), run.fromPlay.Time());
        // Blended into its own buffer against the layers below, and only then weighted onto them,
        // so the fade and the layer weight stay separate.
        pose_.Crossfade(layer_, from_, to_, f, accum_);
        pose_.Layer(accum_, layer_, weight);
        // The last frame of a fade still blends both sides (at f = 1), so channels only the
        // state left animated land exactly on their rest value.
        if (f >= 1) run.from = -1;
    }
    // On false this component is gone, so no member may be touched after it.
    if (!pose_.Write(accum_, true, GetHandle())) return;
    // Comes after the write, so handlers see the new pose, and last, because a handler may destroy
    // this component.
    FireEvents();
}
