#pragma once
// Sound through SDL: opens the default device and mixes in SDL's audio thread. The only
// file in audio/ that knows SDL, which is also why WAV decoding lives here.
#include "platform/audio/IAudioBackend.h"

#include <cstdint>
#include <string>
#include <vector>

class SdlAudio : public IAudioBackend {
public:
    ~SdlAudio() override;

    bool Open(AudioMixer& mixer, std::string& whyNot) override;
    void Close() override;
    void Advance(double) override {}  // the device's callback keeps time
    bool IsDevice() const override { return true; }
    std::string Name() const override;

    /// Reads a WAV file into mono float samples at SoundBuffer::kSampleRate.
    static bool DecodeWav(const std::string& path, std::vector<float>& samples, std::string& whyNot);

private:
    uint32_t device_ = 0;  ///< SDL_AudioDeviceID, 0 when closed
    std::string driver_;
};

// The device is asked for mono float at the mixer's rate and SDL converts to whatever the
// hardware wants, so the mixer never deals with formats. SDL_AUDIODRIVER picks the driver:
// "dummy" runs the callback without sound, "disk" writes the output to SDL_DISKAUDIOFILE.
