// coffee-idle: the game's executable. See README.md for the options.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/app/Options.h"
#include "platform/app/Runner.h"

// Parses the arguments after the program name, then returns 2 with the usage on stderr for bad
// ones, 0 after printing help to stdout, or RunGame's own result.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    std::string error;
    if (!ParseOptions(args, options, error)) {
        std::fprintf(stderr, "coffee-idle: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (options.help) {
        std::printf("%s", UsageText());
        return 0;
    }
    return RunGame(options, argv[0]);
}
