#include "platform/audio/SdlAudio.h"

#include <cstdlib>
#include <filesystem>

#include "platform/audio/SoundBuffer.h"
#include "platform/audio/AudioMixer.h"

#include <algorithm>

#if __has_include(<SDL.h>)
#include <SDL.h>
#else
#include <SDL2/SDL.h>
#endif

namespace {

void MixCallback(void* user, Uint8* stream, int bytes) {
    static_cast<AudioMixer*>(user)->Mix(reinterpret_cast<float*>(stream), bytes / int(sizeof(float)));
}

}  // namespace

SdlAudio::~SdlAudio() { Close(); }

namespace {
// With neither a sound card nor a sound server there is nothing to open, and probing ALSA
// anyway makes libasound print a screenful of its own errors; an explicit
// SDL_AUDIODRIVER is always tried.
bool NoSoundOnThisMachine() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return false;
    if (fs::exists("/dev/snd", ec)) return false;
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"))
        if (fs::exists(fs::path(rt) / "pulse" / "native", ec) || fs::exists(fs::path(rt) / "pipewire-0", ec))
            return false;
    return true;
}
}  // namespace

bool SdlAudio::Open(AudioMixer& mixer, std::string& whyNot) {
    Close();
    if (NoSoundOnThisMachine()) {
        whyNot = "no sound card or sound server";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        whyNot = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = SoundBuffer::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;  // ~12 ms: short enough that a tap's click feels immediate
    want.callback = MixCallback;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        whyNot = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    driver_ = driver ? driver : "?";
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::Close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // returns once the callback has finished
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlAudio::Name() const { return "SDL " + driver_; }

bool SdlAudio::DecodeWav(const std::string& path, std::vector<float>& samples, std::string& whyNot) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &bytes)) {
        whyNot = SDL_GetError();
        return false;
    }
    // SDL_AudioCVT and not SDL_AudioStream: the stream's flush drops the resampler's last
    // ~1000 frames in SDL 2.26, cutting the tail off every clip.
    SDL_AudioCVT cvt;
    bool ok = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1,
                                SoundBuffer::kSampleRate) >= 0;
    if (ok) {
        std::vector<Uint8> buffer(size_t(bytes) * size_t(cvt.len_mult));
        std::copy(data, data + bytes, buffer.begin());
        cvt.buf = buffer.data();
        cvt.len = int(bytes);
        ok = SDL_ConvertAudio(&cvt) == 0;
        int converted = cvt.needed ? cvt.len_cvt : cvt.len;
        if (ok) {
            samples.resize(size_t(converted) / sizeof(float));
            std::copy_n(buffer.data(), samples.size() * sizeof(float), reinterpret_cast<Uint8*>(samples.data()));
        }
    }
    if (!ok) whyNot = SDL_GetError();
    SDL_FreeWAV(data);
    return ok;
}
