/*
 * Runs one clip at a time on an object with a playback clock and two flags: one says time is
 * moving, the other asks for a single frame while stopped. The Play overloads end in the pointer
 * one, which restarts the clock and sets the flags. Advance then steps the clock, samples the clip
 * at the new time, writes the pose and fires events.
 */
#include "platform/anim/ClipPlayer.h"

#include <algorithm>

#include "platform/core/Log.h"

REGISTER_COMPONENT(ClipPlayer)
void ClipPlayer::Reflect(TypeBuilder<ClipPlayer>& t) {
    t.Field("clips", &ClipPlayer::clips)
        .Field("defaultClip", &ClipPlayer::defaultClip)
        .Field("playAutomatically", &ClipPlayer::playAutomatically)
        .Field("speed", &ClipPlayer::speed);
    // Play is overloaded, so the cast picks the form that takes a name.
    t.Method("Play", static_cast<bool (ClipPlayer::*)(const std::string&)>(&ClipPlayer::Play))
        .Method("Stop", &ClipPlayer::Stop)
        .Method("Rewind", &ClipPlayer::Rewind);
    t.Validate([](ClipPlayer& p, ReadContext& ctx) {
        if (p.speed < 0) ctx.Problem("ClipPlayer speed " + std::to_string(p.speed) + " is negative (>= 0)");
        std::vector<const AnimationClip*> seen;
        auto check = [&](const SourcedRef<AnimationClip>& link) {
            AnimationClip* clip = link.Get();
            // A link copied from a template was checked with the template.
            if (!clip || link.file != ctx.file) return;
            // A clip linked twice is checked once, under its first link; the list goes before the
            // default clip.
            if (std::find(seen.begin(), seen.end(), clip) != seen.end()) return;
            seen.push_back(clip);
            ReadContext::At at(ctx, link.path);
            CheckClip(*clip, p.gameObject(), "clip \"" + clip->Name() + "\"", ctx);
        };
        for (const auto& c : p.clips) check(c);
        check(p.defaultClip);
    });
}

AnimationClip* ClipPlayer::FindClip(const std::string& clipName) const {
    // The default clip wins over a listed clip of the same name; among listed ones the first wins.
    if (AnimationClip* d = defaultClip.Get(); d && d->Name() == clipName) return d;
    for (const auto& c : clips)
        if (AnimationClip* clip = c.Get(); clip && clip->Name() == clipName) return clip;
    return nullptr;
}

bool ClipPlayer::Play() {
    if (!defaultClip) {
        ErrorOnce("anim: the ClipPlayer of '" + gameObject()->Name() + "' has no default clip to play");
        return false;
    }
    return Play(defaultClip.Get());
}

bool ClipPlayer::Play(const std::string& clipName) {
    if (clipName.empty()) return Play();
    AnimationClip* clip = FindClip(clipName);
    if (!clip) {
        ErrorOnce("anim: the ClipPlayer of '" + gameObject()->Name() + "' has no clip \"" + clipName + "\"");
        return false;
    }
    return Play(clip);
}

bool ClipPlayer::Play(AnimationClip* clip) {
    if (!clip) return false;
    playback_.Start(clip, 0);
    playing_ = true;
    showFrame_ = false;
    return true;
}

void ClipPlayer::Rewind() {
    AnimationClip* clip = playback_.Clip();
    if (!clip) return;
    playback_.Start(clip, 0);
    // A playing clip needs no request, since Advance writes its pose anyway.
    showFrame_ = !playing_;
}

void ClipPlayer::Stop() {
    playing_ = false;
    showFrame_ = false;
}

bool ClipPlayer::IsPlaying(const std::string& clipName) const {
    const AnimationClip* clip = playback_.Clip();
    return IsPlaying() && clip && clip->Name() == clipName;
}

void ClipPlayer::OnDriverEnable() {
    if (playAutomatically && defaultClip) Play();
}

void ClipPlayer::Advance(float dt) {
    AnimationClip* clip = playback_.Clip();
    if (!clip) {
        playing_ = false;
        return;
    }
    if (!playing_ && !showFrame_) return;
    // Code can set a negative speed, and Step needs seconds >= 0, so it counts as 0. At speed 2, a
    // dt of 0.02 moves the clip 0.04 seconds.
    if (playing_) playback_.Step(double(dt) * std::max(0.0f, speed), &passed_);
    showFrame_ = false;

    pose_.BeginFrame();
    sample_.Clear();
    pose_.Sample(sample_, *clip, pose_.Bind(*clip, gameObject()), playback_.Time());
    // Tested after sampling, so the last frame is still written before the player goes quiet.
    if (playback_.Ended()) playing_ = false;
    if (!pose_.Write(sample_, false, GetHandle())) return;
    FireEvents();
}
