#pragma once
// Command-line options of the coffee-idle executable.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Options {
    bool headless = false;
    bool autoplay = false;
    std::optional<double> seconds;   ///< game seconds to run, then quit
    uint32_t seed = 1;
    std::string prefsPath;           ///< empty: the default store in the user's data folder
    std::string levelsFolder;        ///< empty: the default level
    std::string screenshot;          ///< PNG path
    double screenshotAt = 1.0;       ///< game seconds
    std::string checkLevel;          ///< file to check
    std::string dumpScene;           ///< JSON path written at the end of the run
    int windowWidth = 540;
    int windowHeight = 960;
    int fps = 60;
    std::string record;              ///< replay file written at the end of the run
    std::string replay;              ///< replay file the run is played back from
    bool help = false;
};

// Parses argv; false with `error` set on an unknown option, a bad value, or options that do
// not go together (a replay brings its own seed, length, window size and input).
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
const char* UsageText();
