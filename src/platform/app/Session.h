#pragma once
// What a run of the executable records (--record) or plays back (--replay) around the frame
// loop. Both runners step their frames through here, so a run in the window and a headless
// run record alike, and either plays back in either:
//
//   for (;;) {
//       Session::BetweenFrames();                  // also once more before quitting
//       float dt;
//       if (!Session::NextFrame(liveDt, dt)) break;  // the replay is over
//       Engine::Frame(dt);
//   }
//   Engine::Quit();
#include <cstdint>
#include <string>

#include "platform/input/Replay.h"

namespace Session {

/// Reads `path` and checks it was recorded by this build; false with a message for the
/// player otherwise.
bool ReadReplay(const std::string& path, Replay& out, std::string& error);
/// False, with a message, when `replay` ran another level than the one in `levelsFolder`.
bool CheckLevel(const Replay& replay, const std::string& levelsFolder, std::string& error);
/// Empties the preference store and fills it as the recorded run found it.
void RestoreStore(const Replay& replay);

/// Starts writing the run down from the next frame on: the store as it is now, `seed`,
/// `autoplay` and the level in `levelsFolder`.
void StartRecording(uint32_t seed, bool autoplay, const std::string& levelsFolder);
/// Starts playing `replay` back from the next frame on; live input is kept out from now.
void StartReplay(Replay replay);
bool Recording();
bool Replaying();

/// Between two frames: a replay's recorded input from before the next frame goes in, then
/// focus changes reach the game (Engine::Focus).
void BetweenFrames();
/// The next frame's time: the recorded one when replaying (false once the recording is
/// over), else `live`, which a recording writes down.
bool NextFrame(float live, float& dt);

/// Writes what was recorded to `path`; false with the reason.
bool WriteRecording(const std::string& path, std::string& error);
/// Stops recording or replaying.
void End();

/// A short hash of the level files (every .json below `folder`, by path and content).
std::string LevelIdentity(const std::string& folder);

}  // namespace Session
