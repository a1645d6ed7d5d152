#pragma once
// What the coffee-idle executable does with its options: check a level, run headless, or
// open the window. Returns the process exit code.
#include <string>

#include "platform/app/Options.h"

int RunGame(const Options& options, const std::string& executablePath);

// Writes every object in the world (hierarchy path, name, tag, active-in-hierarchy,
// world position) as JSON; false when the file cannot be written.
bool DumpScene(const std::string& path);

// The window runner (SdlWindow + renderer); set by the window module when it is linked.
using WindowRunner = int (*)(const Options& options);
void SetWindowRunner(WindowRunner runner);
