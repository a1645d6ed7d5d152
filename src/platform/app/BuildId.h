#pragma once
// The identity of this build: a short hash of the game's sources and compiler settings,
// made at build time (BuildId.cmake). Replays carry it, so one recorded by other code is
// refused.
const char* BuildId();
