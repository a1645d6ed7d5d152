#pragma once
// The game's one mixer and where its sound goes. The app starts it once; sources are made
// on Mixer(). Without a sound device the game runs silent on the null backend: voices
// still start, advance and end, and the missing device is logged once, at Start.
#include "platform/audio/AudioMixer.h"

#include <memory>

class IAudioBackend;

class Audio {
public:
    /// The sound device when `useDevice` (falling back to silence without one), otherwise
    /// silence from the start (headless runs, tests).
    static void Start(bool useDevice);
    /// Runs on `backend`; false (and silence) when it does not open. A backend already
    /// running is closed first; sources and their voices carry over.
    static bool StartWith(std::unique_ptr<IAudioBackend> backend);
    /// Closes the backend and stops every voice; sources are forgotten.
    static void Shutdown();

    /// Once per frame with the frame's time, seconds >= 0.
    static void Update(double seconds);

    static AudioMixer& Mixer();
    /// True when sound really goes out of a device.
    static bool HasDevice();
    /// "SDL pulseaudio", "none"...
    static std::string BackendName();
};
