#pragma once
// Runs the real coffee-idle executable with arguments and gives back its exit code and
// everything it printed (stdout and stderr together). For end-to-end tests only.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct GameRun {
    int code = -1;
    std::string out;
};

// `env` goes before the executable (e.g. "env -u DISPLAY").
inline GameRun RunGame(const std::string& args, const std::string& env = "") {
    std::string cmd = env + " " + COFFEE_EXE + " " + args + " 2>&1";
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
