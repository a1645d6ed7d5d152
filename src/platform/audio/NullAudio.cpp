#include "platform/audio/NullAudio.h"

#include "platform/audio/SoundBuffer.h"
#include "platform/audio/AudioMixer.h"

#include <cmath>

bool NullAudio::Open(AudioMixer& mixer, std::string&) {
    mixer_ = &mixer;
    pending_ = 0;
    return true;
}

void NullAudio::Close() { mixer_ = nullptr; }

void NullAudio::Advance(double seconds) {
    if (!mixer_ || !(seconds > 0)) return;
    // Whole frames only, the rest carried: 1/60 s is 735 frames, but 1/30 s of a clip
    // must not drift by a frame per call at other rates.
    pending_ += seconds * SoundBuffer::kSampleRate;
    double whole = std::floor(pending_ + 1e-6);
    pending_ = std::max(0.0, pending_ - whole);
    mixer_->Advance(static_cast<int>(whole));
}
