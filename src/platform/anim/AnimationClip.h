#pragma once
// A keyframed animation of an object and its children, shared by name as an asset
// (levels/assets/*.json). ClipPlayer plays clips directly; Animator states play them.
//
//   {"type": "AnimationClip", "name": "Bean_pop", "length": 0.4, "loop": false,
//    "tracks": [
//      {"path": "",         "scale":    [[0, 0], [0.25, 1.2], [0.4, 1]]},
//      {"path": "Body/Arm", "position": [[0, 0, 1, 0], [0.4, 0, 1.5, 0]],
//                           "rotation": [[0, 0, 0, 0], [0.2, 0, 90, 0], [0.4, 0, 180, 0]]},
//      {"path": "Sparkle",  "active":   [[0, false], [0.3, true]]}],
//    "events": [{"time": 0, "method": "PlaySound", "argument": "pop"},
//               {"time": 0.4, "method": "Landed"}]}
//
// Fields
//   length   seconds, >= 0. 0 (or absent) = up to the last key or event.
//   loop     true wraps to 0 at the end; false holds the last frame and ends.
//   tracks   one per animated node. "path" names it relative to the animated object
//            ("" = the object itself, "Body/Arm" = a descendant, child names joined by /).
//            Channels, each a list of keys in ascending time:
//              position [time, x, y, z]     local position, metres
//              rotation [time, x, y, z]     local Euler angles in degrees, blended as
//                                           quaternions the short way round (a full turn
//                                           needs keys at least every 180 degrees)
//              scale    [time, x, y, z] or [time, s] for a uniform scale
//              active   [time, true|false]  stepped: the last key at or before the time
//            Between keys values are interpolated linearly; before the first key a channel
//            reads the first key, after the last key the last one.
//   events   {"time": seconds, "method": name, "argument": int | float | string (optional)}.
//            The method is called on every behaviour of the animated object that has it in
//            its reflection table. An event fires once each time playback passes its time:
//            at the start of a play (time 0 included), at every loop (an event at the end
//            and one at 0 both fire at the wrap) and at the very end of a clip that does not
//            loop.
//
// Only the channels a clip has keys for are written; a channel no clip animates keeps
// what code set.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/SourcedRef.h"
#include "platform/core/Math.h"
#include "platform/data/Asset.h"
#include "platform/data/Reflection.h"
#include "platform/data/Value.h"

struct Vec3Key {
    float time = 0;  ///< seconds from the clip's start, >= 0
    Vec3 value;      ///< metres (position) or factor (scale)
};

struct RotationKey {
    float time = 0;  ///< seconds from the clip's start, >= 0
    Quat value;      ///< written in data as Euler angles in degrees
};

struct ActiveKey {
    float time = 0;     ///< seconds from the clip's start, >= 0
    bool value = true;  ///< the node's own active flag from this key on
};

// The keys of one node. Every channel is optional.
struct ClipTrack {
    std::string path;                   ///< relative to the animated object; "" = the object itself
    std::vector<Vec3Key> position;      ///< ascending time
    std::vector<RotationKey> rotation;  ///< ascending time
    std::vector<Vec3Key> scale;         ///< ascending time
    std::vector<ActiveKey> active;      ///< ascending time
    DataSite site;                      ///< where it was written (messages)
    static void Fields(RecordBuilder<ClipTrack>& r);
};

struct ClipEvent {
    float time = 0;      ///< seconds from the clip's start, 0..length
    std::string method;  ///< a method in the reflection table of a behaviour of the animated object
    Value argument;      ///< null (no argument), an int, a float or a string
    DataSite site;       ///< where it was written (messages)
    static void Fields(RecordBuilder<ClipEvent>& r);
};

class AnimationClip : public Asset {
    COFFEE_ASSET(AnimationClip, Asset)

    float length = 0;               ///< seconds, >= 0; 0 = up to the last key or event
    bool loop = false;              ///< wraps at the end instead of holding the last frame
    std::vector<ClipTrack> tracks;  ///< one per animated node
    std::vector<ClipEvent> events;  ///< sorted by time once prepared

    // Quiet: the level checker reported this clip's problems already (Validate).
    void OnLoaded() override;
    // Sorts the events and works out the length. The loader calls it; code that builds or
    // edits a clip calls it again afterwards (players call it on first use of a clip that
    // never was). Problems that need the whole clip (keys or events past an explicit
    // length) go to `report` at their place in the data, or to the error log without one.
    void Prepare(ReadContext* report = nullptr);
    bool IsPrepared() const { return prepared_; }

    // Seconds one pass takes, > 0 once prepared unless the clip is empty.
    float Length() const { return effectiveLength_; }
    // Loops only with a length: an empty looping clip would wrap forever.
    bool Loops() const { return loop && effectiveLength_ > 0; }

    // Channel values of a track at `time` (seconds; outside the keys the nearest key
    // holds). False when the track has no keys on that channel.
    static bool Sample(const std::vector<Vec3Key>& keys, float time, Vec3& out);
    static bool Sample(const std::vector<RotationKey>& keys, float time, Quat& out);
    static bool Sample(const std::vector<ActiveKey>& keys, float time, bool& out);

private:
    bool prepared_ = false;
    float effectiveLength_ = 0;
};

// Keys read from compact arrays: [time, x, y, z], [time, s] (scale), [time, bool].
template <>
struct FieldTraits<Vec3Key> {
    static const char* Expected() { return "a key [time, x, y, z]"; }
    static bool Read(Vec3Key& out, const Value& v, ReadContext& ctx);
    static void Copy(Vec3Key& d, const Vec3Key& s, CloneContext&) { d = s; }
};
template <>
struct FieldTraits<RotationKey> {
    static const char* Expected() { return "a key [time, x, y, z] (Euler degrees)"; }
    static bool Read(RotationKey& out, const Value& v, ReadContext& ctx);
    static void Copy(RotationKey& d, const RotationKey& s, CloneContext&) { d = s; }
};
template <>
struct FieldTraits<ActiveKey> {
    static const char* Expected() { return "a key [time, true|false]"; }
    static bool Read(ActiveKey& out, const Value& v, ReadContext& ctx);
    static void Copy(ActiveKey& d, const ActiveKey& s, CloneContext&) { d = s; }
};
// Tracks and events remember where they were written; each reader also checks what it
// can see on its own (key order, argument kinds).
template <>
struct FieldTraits<ClipTrack> {
    static const char* Expected() { return "a track {\"path\", \"position\", \"rotation\", \"scale\", \"active\"}"; }
    static bool Read(ClipTrack& out, const Value& v, ReadContext& ctx);
    static void Copy(ClipTrack& d, const ClipTrack& s, CloneContext&) { d = s; }
};
template <>
struct FieldTraits<ClipEvent> {
    static const char* Expected() { return "an event {\"time\", \"method\", \"argument\"}"; }
    static bool Read(ClipEvent& out, const Value& v, ReadContext& ctx);
    static void Copy(ClipEvent& d, const ClipEvent& s, CloneContext&) { d = s; }
};
