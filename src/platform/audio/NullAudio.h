#pragma once
// No sound comes out, but voices still start, move on with game time and end, so the game
// and its tests see the same IsPlaying as with a speaker. Headless runs use a fixed frame
// time, which makes the voices here repeatable too.
#include "platform/audio/IAudioBackend.h"

class NullAudio : public IAudioBackend {
public:
    bool Open(AudioMixer& mixer, std::string& whyNot) override;
    void Close() override;
    void Advance(double seconds) override;
    bool IsDevice() const override { return false; }
    std::string Name() const override { return "none"; }

private:
    AudioMixer* mixer_ = nullptr;
    double pending_ = 0;  ///< frames of time not yet whole, 0..1
};
