#pragma once
// The tutorial's switch, read by those who behave differently while the tutorial runs (the
// customer spawner sends the scripted first customer then). The sequence itself, which sets
// it, comes with the tutorial.
class TutorialManager {
public:
    static inline bool IsInTutorial = false;
};
