#pragma once
// The channels one animated object's clips move (a node's local position, rotation, scale
// or active flag), sampled clip poses, their blends, and writing the result back.
//
// A frame: BeginFrame, Sample each playing clip into a cleared Buffer, Crossfade / Layer
// them together, Write. Only channels set in the final buffer are written, so a channel
// no clip animates keeps what code set.
//
// Blends need a value to start from where only one side animates a channel: the "rest"
// value, which is whatever code last set on that channel. It is read from the node when a
// channel is first used and again whenever the node's value differs from what was last
// written (code moved it).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class GameObject;
class Transform;

enum class PoseChannel : uint8_t { Position, Rotation, Scale, Active };

struct ChannelValue {
    Vec3 vec;        ///< position (metres) or scale
    Quat rot;        ///< rotation
    bool on = true;  ///< active flag
    bool operator==(const ChannelValue&) const = default;
};

class AnimationPose {
public:
    // One value per channel slot, each set or not. Clear() unsets every slot at once.
    class Buffer {
    public:
        void Clear() { ++generation_; }
        bool Has(int slot) const { return slot < int(stamp_.size()) && stamp_[size_t(slot)] == generation_; }
        const ChannelValue& Get(int slot) const { return value_[size_t(slot)]; }
        void Set(int slot, const ChannelValue& v);

    private:
        std::vector<ChannelValue> value_;
        std::vector<uint32_t> stamp_;
        uint32_t generation_ = 1;
    };

    // Slots of one track's channels; -1 where the track has no keys or no node.
    struct TrackSlots {
        int position = -1, rotation = -1, scale = -1, active = -1;
    };

    // Where each track of `clip` writes, relative to `root`; worked out on first use. A
    // track whose path matches no node logs one error naming the object and is skipped.
    const std::vector<TrackSlots>& Bind(AnimationClip& clip, GameObject* root);
    // Forgets every slot and binding (after animated children were added or renamed).
    void Reset();

    void BeginFrame() { ++frame_; }
    uint32_t Frame() const { return frame_; }
    int SlotCount() const { return int(slots_.size()); }

    // Sets the clip's channels at `time` (seconds) in `out`.
    void Sample(Buffer& out, const AnimationClip& clip, const std::vector<TrackSlots>& binding, float time) const;
    // out = from -> to at `f` (0..1) for every channel either side set; a channel only one
    // side animates blends against `base` (lower layers) or the rest value.
    void Crossfade(Buffer& out, const Buffer& from, const Buffer& to, float f, const Buffer& base);
    // accum = accum -> layer at `weight` (0..1) for every channel the layer set, starting
    // from the rest value where nothing below set it.
    void Layer(Buffer& accum, const Buffer& layer, float weight);
    // Writes every channel set in `pose`. With `releaseToRest`, channels written last frame
    // that no clip sets now go back to their rest value. Active flags run activation
    // callbacks: false when one destroyed `owner` (the animating component), and the rest
    // of the write was dropped.
    bool Write(const Buffer& pose, bool releaseToRest, Handle owner);

    // Blend of two values of one channel kind (active flags switch at the half-way point).
    static ChannelValue Mix(PoseChannel ch, const ChannelValue& a, const ChannelValue& b, float t);

private:
    struct Slot {
        Handle node;  // the Transform
        PoseChannel channel = PoseChannel::Position;
        ChannelValue rest;
        ChannelValue written;
        bool hasWritten = false;
        uint32_t restFrame = 0;
        uint32_t writeFrame = 0;
    };
    struct Binding {
        Handle clip;
        size_t trackCount = 0;
        std::vector<TrackSlots> tracks;
    };

    int SlotFor(Transform* node, PoseChannel ch);
    const ChannelValue& Rest(int slot);
    static bool Read(const Slot& s, ChannelValue& out);
    void Apply(int slot, const ChannelValue& v, uint32_t writeFrame);

    std::vector<Slot> slots_;
    std::vector<Binding> bindings_;
    uint32_t frame_ = 1;
};
