// What recording and replaying cost: the recorder's share of one frame (its time and the
// events of a busy finger), and writing and reading the file of a quarter of an hour of play
// with a finger on the screen all the time.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/input/Input.h"
#include "platform/input/Replay.h"
#include "platform/input/ReplayRecorder.h"

namespace {

constexpr int kFrames = 15 * 60 * 60;  // a quarter of an hour at 60 frames a second

Replay QuarterHour() {
    Replay r;
    r.build = "0123456789abcdef";
    r.levels = "fedcba9876543210";
    for (int i = 0; i < 300; ++i) r.store.emplace_back("9aee7553-e594-4694-92a1-f2e0195b9112_" + std::to_string(i), i);
    for (int f = 0; f < kFrames; ++f) {
        r.frames.push_back({1.0f / 60 + float(f % 7) * 1e-4f, 540, 960});  // a window's uneven frames
        r.events.push_back({f, true, InputEvent::Pointer(InputEventType::PointerMove, {270.0f + float(f % 90), 480.5f})});
    }
    return r;
}

void BM_RecordAFrame(benchmark::State& state) {
    Input::Reset();
    ReplayRecorder recorder{Replay{}};
    const InputEvent move = InputEvent::Pointer(InputEventType::PointerMove, {270, 480});
    int frame = 0;
    for (auto _ : state) {
        // A fresh recording before this one would stop taking frames.
        if (recorder.Recording().events.size() + 1 >= ReplayFile::kMaxEvents) {
            state.PauseTiming();
            recorder = ReplayRecorder{Replay{}};
            state.ResumeTiming();
        }
        recorder.Posted(move, ++frame, true);
        recorder.Frame(1.0f / 60);
    }
}
BENCHMARK(BM_RecordAFrame);

void BM_WriteAQuarterHour(benchmark::State& state) {
    const Replay r = QuarterHour();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string file = ReplayFile::Encode(r);
        bytes = file.size();
        benchmark::DoNotOptimize(file);
    }
    state.counters["file_kB"] = double(bytes) / 1024;
}
BENCHMARK(BM_WriteAQuarterHour)->Unit(benchmark::kMillisecond);

void BM_ReadAQuarterHour(benchmark::State& state) {
    const std::string file = ReplayFile::Encode(QuarterHour());
    for (auto _ : state) {
        Replay r;
        std::string error;
        benchmark::DoNotOptimize(ReplayFile::Decode(file, r, error));
    }
}
BENCHMARK(BM_ReadAQuarterHour)->Unit(benchmark::kMillisecond);

}  // namespace
