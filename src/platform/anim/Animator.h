#pragma once
// Runs an AnimatorController on its object: parameter values, the state of each layer,
// transitions, crossfades and the blend of the layers' poses.
//
//   {"type": "Animator", "controller": {"asset": "Chair"}, "speed": 1}
//
// Fields
//   controller   link to an AnimatorController asset
//   speed        playback rate multiplier for every layer and crossfade, >= 0, default 1
//
// Each frame, per layer in order: the first transition that passes is taken (any-state
// transitions first, then the current state's; triggers its conditions use are
// consumed), then the state's clock advances and its clip is sampled; layers blend into
// one pose that is written to the nodes. Events fire for the state a layer is in (not the
// one it fades out of), and not for layers whose weight is 0.
//
// "Current state" means the state a layer is in or fading into. Parameters keep their
// values while the component is enabled; disabling it and enabling it again starts over
// from the defaults and the default states, as if freshly placed.
//
// Names that match nothing (a parameter, a state) log one error naming the object and are
// ignored, as do setters used on a parameter of another type. Methods callable by name
// (clip events, widget bindings): "SetTrigger", "ResetTrigger" and "Play" (a state name),
// each with a string argument.
#include <string>
#include <vector>

#include "platform/anim/AnimationDriver.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/ClipPlayback.h"
#include "platform/anim/SourcedRef.h"

class Animator : public AnimationDriver {
    COFFEE_COMPONENT(Animator, AnimationDriver)

    SourcedRef<AnimatorController> controller;  ///< the state machine to run
    float speed = 1.0f;                         ///< rate multiplier, >= 0

    void SetBool(const std::string& name, bool value);
    void SetInteger(const std::string& name, int value);
    void SetFloat(const std::string& name, float value);
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool GetBool(const std::string& name) const;  ///< also reads whether a trigger is set
    int GetInteger(const std::string& name) const;
    float GetFloat(const std::string& name) const;
    bool HasParameter(const std::string& name) const;

    // Jumps to a state at once (no crossfade), `normalizedTime` into its clip (0..1; events
    // exactly there fire on the next frame). Layer -1: the first layer with that state.
    void Play(const std::string& stateName, int layer = -1, float normalizedTime = 0);
    // Fades into a state over `durationSeconds`, as a transition would.
    void CrossFade(const std::string& stateName, float durationSeconds, int layer = -1);

    int LayerCount() const;
    int GetLayerIndex(const std::string& layerName) const;
    // 0..1. Layer 0 is the base and counts fully whatever its weight.
    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer) const;

    // Empty when the layer does not exist or has no state.
    const std::string& GetCurrentStateName(int layer) const;
    bool IsInState(int layer, const std::string& stateName) const;
    // Of the current state: the integer part counts loops; past 1 once a clip that does
    // not loop has ended.
    float GetCurrentNormalizedTime(int layer) const;
    bool IsInTransition(int layer) const;

    void Advance(float dt) override;

protected:
    void OnDriverEnable() override;
    void OnDriverDisable() override;

private:
    struct ParamValue {
        bool b = false;
        int i = 0;
        float f = 0;
    };
    struct LayerRun {
        int state = -1;
        ClipPlayback play;
        int from = -1;  // the state being faded out of, or -1
        ClipPlayback fromPlay;
        float fadeElapsed = 0;   // seconds
        float fadeDuration = 0;  // seconds
        float weight = 1;
    };

    // Builds parameter values and layer runs from the controller when it changed (or was
    // never bound); false without a controller.
    bool EnsureBound() const;
    void ResetToDefaults() const;
    // Index of a parameter of that type, or -1 after logging why not.
    int Param(const std::string& name, AnimatorParameterType type, const char* use, bool orTrigger = false) const;
    int ResolveLayer(const std::string& stateName, int layer, int& state, const char* use);
    void EnterState(int layer, int state, double startNormalized, float fadeSeconds);
    void TakeTransitions(int layer);
    bool Passes(const AnimatorTransition& t, const LayerRun& run) const;
    bool Holds(const AnimatorCondition& c) const;
    const LayerRun* Run(int layer) const;
    void PlayByName(const std::string& stateName) { Play(stateName); }  // for the method table

    // Bound to `boundController_`; mutable so getters can bind a controller set by code.
    mutable Handle boundController_;
    mutable std::vector<ParamValue> params_;
    mutable std::vector<LayerRun> layers_;
    bool resetOnEnable_ = false;
    AnimationPose::Buffer accum_, layer_, from_, to_;
};
