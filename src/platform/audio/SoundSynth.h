#pragma once
// Renders a SoundDesc into mono samples at SoundBuffer::kSampleRate.
#include "platform/audio/SoundDesc.h"

#include <string_view>
#include <vector>

class SoundSynth {
public:
    /// Samples in -1..1, as long as the latest-ending layer. Bad values are logged with
    /// `name` and the layer's index and then clamped, or the layer is skipped when it
    /// cannot sound at all (no frequency, no duration).
    static std::vector<float> Render(const SoundDesc& desc, std::string_view name);

    static constexpr float kMaxSeconds = 30.0f;  ///< longest layer end; longer ones are cut
};

// Shape of a layer's level over its duration d, in seconds t from the layer's start:
// rising 0 -> 1 over `attack`, falling 1 -> `sustain` over `decay`, then held; the whole
// is multiplied by a fade (d - t) / release over the last `release` seconds. Stages that
// do not fit simply overlap (a release longer than the layer fades from the first sample),
// so no combination of values can click or blow up.
//
// Frequencies slide linearly from `frequency` to `endFrequency`; the phase is accumulated
// sample by sample so the slide is smooth. Noise picks a new random value every half
// period of the frequency, so a higher frequency gives a brighter hiss.
