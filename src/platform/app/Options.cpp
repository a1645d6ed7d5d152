/*
 * Turns the argument list into an Options record in one pass from left to right, then checks that
 * the options fit together. Each value is converted and range-checked before it is stored, and the
 * first mistake ends parsing with a message in error. Fields stored before that mistake keep their
 * new values, so the record is only meaningful when the result is true. A repeated option simply
 * overwrites its earlier value.
 */
#include "platform/app/Options.h"

#include <algorithm>
#include <cstdlib>

namespace {
// The end pointer must land on the terminating zero, so the whole text has to be a number: "2.5"
// passes, "2.5s" and "" do not. The output is written even on failure, so callers test the result
// first.
bool ToDouble(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == 0;
}
// Base 10 only: "0x10" stops at the x and is refused. A number too large for long long comes back
// as the largest or smallest one, which the range tests of the callers then turn down.
bool ToLong(const std::string& s, long long& out) {
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 10);
    return !s.empty() && end && *end == 0;
}
}  // namespace

// The defaults quoted in this text repeat the initial values in Options, so a change to one needs
// the same change in the other.
const char* UsageText() {
    return "usage: coffee-idle [options]\n"
           "  --headless            run without a window (as fast as possible)\n"
           "  --autoplay            a bot plays through the same input a finger uses\n"
           "  --seconds S           run S seconds of game time, then quit\n"
           "  --seed N              seed of the random numbers (default 1)\n"
           "  --prefs PATH          preference store file (default $XDG_DATA_HOME/coffee-idle/prefs.db)\n"
           "  --levels DIR          folder with settings.json, the scenes, templates/ and assets/\n"
           "  --window WxH          window size in pixels (default 540x960)\n"
           "  --fps 30|60           frame rate (default 60; 30 saves battery)\n"
           "  --screenshot FILE     write a PNG of the frame at --at seconds, then quit\n"
           "  --at SECONDS          game time of the screenshot (default 1)\n"
           "  --dump-scene FILE     write every object (path, name, tag, active, position, components) as JSON at the end\n"
           "  --check-level FILE    check a level file and print its problems (exit 1) or \"ok\"\n"
           "  --record FILE         at the end, write the run (seed, starting store, frame times, every input\n"
           "                        event) to FILE: a bug report that replays exactly\n"
           "  --replay FILE         play a recorded run back, headless or in the window; the store starts as\n"
           "                        the recorded one did (in memory, or replacing the file --prefs names)\n"
           "  --help                this text\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    std::vector<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves the index on to it, so the loop
        // does not read it again as an option. The argument is taken as it is, even when it starts
        // with dashes.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--seconds") {
            double d;
            if (!value(v)) return false;
            // The comma expression stores the message and then yields false, which is what gets
            // returned.
            if (!ToDouble(v, d) || d < 0) return error = "--seconds needs a number >= 0, got " + v, false;
            o.seconds = d;
        } else if (a == "--seed") {
            long long n;
            if (!value(v)) return false;
            // The upper bound is 4294967295, the largest uint32_t, so the cast below cannot change
            // the number.
            if (!ToLong(v, n) || n < 0 || n > 0xffffffffLL) return error = "--seed needs a whole number, got " + v, false;
            o.seed = uint32_t(n);
        } else if (a == "--prefs") {
            if (!value(o.prefsPath)) return false;
        } else if (a == "--levels") {
            if (!value(o.levelsFolder)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--at") {
            double d;
            if (!value(v)) return false;
            if (!ToDouble(v, d) || d < 0) return error = "--at needs a number >= 0, got " + v, false;
            o.screenshotAt = d;
        } else if (a == "--dump-scene") {
            if (!value(o.dumpScene)) return false;
        } else if (a == "--check-level") {
            if (!value(o.checkLevel)) return false;
        } else if (a == "--record") {
            if (!value(o.record)) return false;
        } else if (a == "--replay") {
            if (!value(o.replay)) return false;
        } else if (a == "--window") {
            if (!value(v)) return false;
            // "540x960" splits at index 3 into "540" and "960". A second x, as in "540x960x2",
            // stays in the height and makes it fail. The tests below run left to right, so the
            // sizes are compared only after both were converted.
            auto x = v.find('x');
            long long w, h;
            if (x == std::string::npos || !ToLong(v.substr(0, x), w) || !ToLong(v.substr(x + 1), h) || w < 64 ||
                h < 64 || w > 8192 || h > 8192)
                return error = "--window needs WIDTHxHEIGHT (64..8192), got " + v, false;
            o.windowWidth = int(w);
            o.windowHeight = int(h);
        } else if (a == "--fps") {
            long long n;
            if (!value(v)) return false;
            if (!ToLong(v, n) || (n != 30 && n != 60)) return error = "--fps needs 30 or 60, got " + v, false;
            o.fps = int(n);
        } else {
            error = "unknown option " + a;
            return false;
        }
        // Notes the option's name, not its value, so the clash test also sees an option given with
        // its default, such as "--fps 60".
        given.push_back(a);
    }
    // Done after the loop, so it makes no difference whether --replay comes before or after the
    // option it clashes with.
    if (!o.replay.empty()) {
        // The recording says how the run went; an option that would change it is a mistake.
        for (const char* clash : {"--record", "--autoplay", "--seed", "--seconds", "--window", "--fps"})
            if (std::find(given.begin(), given.end(), clash) != given.end())
                return error = std::string("--replay plays the recorded run as it was; it does not go with ") + clash,
                       false;
    }
    return true;
}
