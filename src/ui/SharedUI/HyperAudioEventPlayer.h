#pragma once
// Lets level data start sounds. Widget bindings and clip events call methods of components,
// and a HyperAudioEvent is an asset, so a button or a clip names its sound through this:
//
//   {"type": "HyperAudioEventPlayer", "Events": [{"asset": "Sfx_Tap"}, {"asset": "Sfx_Cash"}]}
//   "onClick": [{"target": {"ref": "hud"}, "method": "PlayEvent", "argument": "Sfx_Tap"}]
//   {"time": 0, "method": "PlayEvent", "argument": "Sfx_Cash"}   (an event of a clip played on this object)
//
// The name is the event's asset name; an empty one plays the first event of the list.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "ui/SharedUI/HyperAudioEvent.h"

namespace SharedUI {

class HyperAudioEventPlayer : public Behaviour {
    COFFEE_COMPONENT(HyperAudioEventPlayer, Behaviour)

    std::vector<Ref<HyperAudioEvent>> Events;  ///< what this object may play, found by asset name

    /// Plays the event of that asset name (empty: the first). An unknown name logs one error.
    void PlayEvent(const std::string& eventName);
    /// The listed event of that asset name (empty: the first), or null.
    HyperAudioEvent* FindEvent(const std::string& eventName) const;
};

}  // namespace SharedUI
