#pragma once
// Where the mixer's sound goes. A backend either pulls the mix itself on its own clock (a
// sound device) or is told once per frame how much time passed (no device).
#include <string>

class AudioMixer;

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    /// Starts feeding `mixer`, which outlives the backend's use of it (until Close). False,
    /// with the reason in `whyNot`, when it cannot.
    virtual bool Open(AudioMixer& mixer, std::string& whyNot) = 0;
    virtual void Close() = 0;
    /// Time that passed this frame, seconds >= 0.
    virtual void Advance(double seconds) = 0;
    /// True when sound really comes out (or goes to a capture file).
    virtual bool IsDevice() const = 0;
    virtual std::string Name() const = 0;
};
