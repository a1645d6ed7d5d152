/*
 * Turns clip tracks into numbered channel slots, samples and blends values by slot number, and
 * writes the result to the nodes. Bind gives tracks their slots, Sample fills buffers, Crossfade
 * and Layer combine them through Mix, and Write applies the final one. Clips bound to the same
 * pose share slots, so two clips that move one channel of a node meet at the same index.
 * BeginFrame has to come before a frame's blends, because rest values and the release of channels
 * are both judged by the frame counter.
 */
#include "platform/anim/AnimationPose.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

void AnimationPose::Buffer::Set(int slot, const ChannelValue& v) {
    size_t i = size_t(slot);
    if (i >= value_.size()) {
        // Grows on demand. New stamps are 0 while generations start at 1, so slots that were
        // skipped read as unset: Set(5) on an empty buffer makes six entries, of which only the
        // last is set.
        value_.resize(i + 1);
        stamp_.resize(i + 1, 0);
    }
    value_[i] = v;
    stamp_[i] = generation_;
}

void AnimationPose::Reset() {
    // Both lists go together because bindings hold indexes into slots_. Rest values go too, so the
    // next Rest takes whatever the node holds at that time.
    slots_.clear();
    bindings_.clear();
}

int AnimationPose::SlotFor(Transform* node, PoseChannel ch) {
    Handle h = node->GetHandle();
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].node == h && slots_[i].channel == ch) return int(i);
    Slot s;
    s.node = h;
    s.channel = ch;
    // Slots are only appended until Reset, so an index handed out earlier stays right.
    slots_.push_back(s);
    return int(slots_.size() - 1);
}

// The returned reference points into bindings_, so use it before the next Bind or Reset.
const std::vector<AnimationPose::TrackSlots>& AnimationPose::Bind(AnimationClip& clip, GameObject* root) {
    Handle h = clip.GetHandle();
    for (auto& b : bindings_)
        if (b.clip == h && b.trackCount == clip.tracks.size()) return b.tracks;
    for (size_t i = 0; i < bindings_.size(); ++i)
        if (bindings_[i].clip == h) {  // the clip was edited from code: bind it afresh
            bindings_.erase(bindings_.begin() + long(i));
            break;
        }
    Binding b;
    b.clip = h;
    b.trackCount = clip.tracks.size();
    for (const ClipTrack& t : clip.tracks) {
        TrackSlots ts;
        Transform* node = t.path.empty() ? root->transform() : root->transform()->Find(t.path);
        if (!node) {
            Log::Error("anim: '" + root->Name() + "' has no node \"" + t.path + "\" for a track of clip \"" +
                       clip.Name() + "\"; the track is skipped");
        } else {
            if (!t.position.empty()) ts.position = SlotFor(node, PoseChannel::Position);
            if (!t.rotation.empty()) ts.rotation = SlotFor(node, PoseChannel::Rotation);
            if (!t.scale.empty()) ts.scale = SlotFor(node, PoseChannel::Scale);
            if (!t.active.empty()) ts.active = SlotFor(node, PoseChannel::Active);
        }
        // Pushed even when the node is missing, so entry i still belongs to track i: if the second
        // of three tracks has no node, its entry is all -1 and the third keeps index 2.
        b.tracks.push_back(ts);
    }
    bindings_.push_back(std::move(b));
    return bindings_.back().tracks;
}

void AnimationPose::Sample(Buffer& out, const AnimationClip& clip, const std::vector<TrackSlots>& binding,
                           float time) const {
    size_t n = std::min(binding.size(), clip.tracks.size());
    for (size_t i = 0; i < n; ++i) {
        const ClipTrack& t = clip.tracks[i];
        const TrackSlots& s = binding[i];
        // One value serves all four channels. Leftovers from an earlier channel do no harm, since
        // Mix and Apply read only the member that the slot's channel uses.
        ChannelValue v;
        if (s.position >= 0 && AnimationClip::Sample(t.position, time, v.vec)) out.Set(s.position, v);
        if (s.scale >= 0 && AnimationClip::Sample(t.scale, time, v.vec)) out.Set(s.scale, v);
        if (s.rotation >= 0 && AnimationClip::Sample(t.rotation, time, v.rot)) out.Set(s.rotation, v);
        if (s.active >= 0 && AnimationClip::Sample(t.active, time, v.on)) out.Set(s.active, v);
    }
}

ChannelValue AnimationPose::Mix(PoseChannel ch, const ChannelValue& a, const ChannelValue& b, float t) {
    // The ends return a side untouched, so a finished blend lands exactly on its target without
    // rounding.
    if (t <= 0) return a;
    if (t >= 1) return b;
    ChannelValue out = a;
    switch (ch) {
        case PoseChannel::Position:
        case PoseChannel::Scale: out.vec = Vec3::LerpUnclamped(a.vec, b.vec, t); break;
        case PoseChannel::Rotation: out.rot = Quat::Slerp(a.rot, b.rot, t); break;
        case PoseChannel::Active: out.on = t >= 0.5f ? b.on : a.on; break;
    }
    return out;
}

void AnimationPose::Crossfade(Buffer& out, const Buffer& from, const Buffer& to, float f, const Buffer& base) {
    for (int i = 0; i < SlotCount(); ++i) {
        bool hasFrom = from.Has(i), hasTo = to.Has(i);
        if (!hasFrom && !hasTo) continue;
        // The missing side is filled from below: with a base of 10, nothing in `from`, 20 in `to`
        // and f = 0.25, a position coordinate comes out as 12.5. Channels neither side set are
        // left alone in `out`, so the caller clears it first.
        const ChannelValue& under = base.Has(i) ? base.Get(i) : Rest(i);
        out.Set(i, Mix(slots_[size_t(i)].channel, hasFrom ? from.Get(i) : under, hasTo ? to.Get(i) : under, f));
    }
}

void AnimationPose::Layer(Buffer& accum, const Buffer& layer, float weight) {
    for (int i = 0; i < SlotCount(); ++i) {
        if (!layer.Has(i)) continue;
        const ChannelValue& under = accum.Has(i) ? accum.Get(i) : Rest(i);
        // A weight of 0 still sets the channel, to the value under it. With nothing below, a rest
        // of 1, a layer value of 3 and weight 0.5 give 2.
        accum.Set(i, Mix(slots_[size_t(i)].channel, under, layer.Get(i), weight));
    }
}

bool AnimationPose::Read(const Slot& s, ChannelValue& out) {
    auto* t = static_cast<Transform*>(Object::Resolve(s.node));
    if (!t) return false;
    switch (s.channel) {
        case PoseChannel::Position: out.vec = t->LocalPosition(); break;
        case PoseChannel::Rotation: out.rot = t->LocalRotation(); break;
        case PoseChannel::Scale: out.vec = t->LocalScale(); break;
        case PoseChannel::Active: out.on = t->gameObject()->ActiveSelf(); break;
    }
    return true;
}

const ChannelValue& AnimationPose::Rest(int slot) {
    Slot& s = slots_[size_t(slot)];
    // Looked up at most once a frame, so the blends and the write of one frame agree on the value.
    // A new slot has restFrame 0 and is therefore read on first use.
    if (s.restFrame != frame_) {
        s.restFrame = frame_;
        ChannelValue now;
        // If 5 was last written and the node still holds 5, the old rest stays; if code has moved
        // it to 8, 8 becomes the rest. A node that is gone keeps its last rest value.
        if (Read(s, now) && (!s.hasWritten || !(now == s.written))) s.rest = now;
    }
    return s.rest;
}

void AnimationPose::Apply(int slot, const ChannelValue& v, uint32_t writeFrame) {
    Slot& s = slots_[size_t(slot)];
    auto* t = static_cast<Transform*>(Object::Resolve(s.node));
    if (!t) return;
    s.writeFrame = writeFrame;
    // Unchanged values are not written: every write marks the node as moved by code for
    // the services that mirror transforms.
    switch (s.channel) {
        case PoseChannel::Position:
            if (!(t->LocalPosition() == v.vec)) t->SetLocalPosition(v.vec);
            break;
        case PoseChannel::Rotation:
            if (!(t->LocalRotation() == v.rot)) t->SetLocalRotation(v.rot);
            break;
        case PoseChannel::Scale:
            if (!(t->LocalScale() == v.vec)) t->SetLocalScale(v.vec);
            break;
        case PoseChannel::Active:
            // Recorded before the call because `s` may no longer exist once the callbacks have
            // run.
            s.written.on = v.on;
            s.hasWritten = true;
            // Runs OnEnable/OnDisable callbacks, which may rebind this pose or destroy
            // its owner: nothing here is touched afterwards.
            t->gameObject()->SetActive(v.on);
            return;
    }
    // Read back rather than keep `v`: the node normalises rotations.
    s.hasWritten = Read(s, s.written);
}

bool AnimationPose::Write(const Buffer& pose, bool releaseToRest, Handle owner) {
    // The count is read afresh on each pass, since a callback may rebind the pose and empty
    // slots_.
    for (int i = 0; i < SlotCount(); ++i) {
        if (pose.Has(i)) {
            if (releaseToRest) Rest(i);  // note a code move before this write hides it
            Apply(i, pose.Get(i), frame_);
        } else if (releaseToRest && slots_[size_t(i)].writeFrame + 1 == frame_) {
            ChannelValue rest = Rest(i);
            // Passing 0 as the write frame makes the release happen once; afterwards code owns the
            // channel again.
            Apply(i, rest, 0);
        } else {
            continue;
        }
        if (!Object::IsAlive(owner)) return false;  // an activation callback destroyed it
    }
    return true;
}
