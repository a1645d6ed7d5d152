#pragma once
// The animation player: plays named clips on its object and the object's children.
//
//   {"type": "ClipPlayer", "clips": [{"asset": "Bean_pop"}, {"asset": "Bean_wiggle"}],
//    "defaultClip": {"asset": "Bean_pop"}, "playAutomatically": true, "speed": 1}
//
// Fields
//   clips              links to AnimationClip assets, played by their asset name
//   defaultClip        what Play() plays; it can be played by name too without being listed
//   playAutomatically  plays the default clip from the start each time the component is
//                      enabled (object activated); default true
//   speed              playback rate multiplier, >= 0 (0 freezes the clip), default 1
//
// One clip plays at a time. Play restarts from 0 even when that clip is playing already. A
// clip that does not loop stops at its end and leaves the pose at its last frame; a
// stopped player writes nothing, so code can move the nodes freely. Events fire on the
// behaviours of this object (see AnimationClip.h).
//
// Methods callable by name (clip events, widget bindings): "Play" with an optional clip
// name (empty = the default clip), "Stop", "Rewind".
#include <string>
#include <vector>

#include "platform/anim/AnimationDriver.h"
#include "platform/anim/ClipPlayback.h"
#include "platform/anim/SourcedRef.h"

class ClipPlayer : public AnimationDriver {
    COFFEE_COMPONENT(ClipPlayer, AnimationDriver)

    std::vector<SourcedRef<AnimationClip>> clips;  ///< playable by asset name
    SourcedRef<AnimationClip> defaultClip;         ///< Play() plays it; may be empty
    bool playAutomatically = true;                 ///< play the default clip when enabled
    float speed = 1.0f;                            ///< rate multiplier, >= 0

    // Plays the default clip from the start. False (one error line) without one.
    bool Play();
    // Plays the clip of that asset name from the start; an empty name plays the default.
    // False (one error line) when this player has no such clip.
    bool Play(const std::string& clipName);
    // Plays any clip from the start (code-built clips, clips not listed).
    bool Play(AnimationClip* clip);
    // Back to time 0 of the current clip. A playing clip plays on from there (its events
    // at 0 fire again); a stopped one just shows its first frame.
    void Rewind();
    // Stops where it is: the pose stays, nothing more is written.
    void Stop();

    bool IsPlaying() const { return playing_ && playback_.Clip(); }
    bool IsPlaying(const std::string& clipName) const;
    // The clip playing or last played, or null.
    AnimationClip* CurrentClip() const { return playback_.Clip(); }
    // Seconds into the current clip, 0..its length.
    float CurrentTime() const { return playback_.Time(); }
    // A clip of this player by asset name (listed or the default), or null.
    AnimationClip* FindClip(const std::string& clipName) const;

    void Advance(float dt) override;

protected:
    void OnDriverEnable() override;

private:
    ClipPlayback playback_;
    AnimationPose::Buffer sample_;
    bool playing_ = false;
    bool showFrame_ = false;  // a stopped clip was rewound: write its first frame once
};
