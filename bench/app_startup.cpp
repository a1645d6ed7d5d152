// Cold start: from starting the coffee-idle process to the end of its first frame, as a
// player (or a test) waits for it. Each iteration is a fresh process running one headless
// frame of the default level and quitting:
//   coffee-idle --headless --seconds 0.0167 --prefs <temporary store>
// so it covers loading and checking the level folder, making its sounds, building the
// first scene and one frame (and the process's own start and exit).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void BM_ColdStartToFirstFrame(benchmark::State& state) {
    char dir[] = "/tmp/coffee-start-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::vector<std::string> args = {COFFEE_EXE, "--headless", "--seconds", "0.0167", "--prefs",
                                      std::string(dir) + "/prefs.db"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start coffee-idle");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("coffee-idle did not run its frame cleanly");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ColdStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
