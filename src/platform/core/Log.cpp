/*
 * Info and Error both end in Write, which hands the line to the current sink or, if that is empty,
 * to stdout or stderr with a newline. The sink is one shared variable without a lock, and Capture
 * swaps it for its own lifetime.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace Log {
namespace {
Sink& CurrentSink() {
    static Sink sink;
    return sink;
}
void Write(Level level, std::string_view text) {
    if (auto& sink = CurrentSink()) {
        sink(level, text);
        return;
    }
    std::FILE* out = level == Level::Error ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
    if (level == Level::Error) std::fflush(out);
}
}  // namespace

void Info(std::string_view text) { Write(Level::Info, text); }
void Error(std::string_view text) { Write(Level::Error, text); }
void SetSink(Sink sink) { CurrentSink() = std::move(sink); }

Capture::Capture() : previous_(CurrentSink()) {
    // The sink holds this object's address, so nested captures must end in reverse order of
    // creation.
    CurrentSink() = [this](Level level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    };
}
Capture::~Capture() { CurrentSink() = std::move(previous_); }

bool Capture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }
int Capture::Count(std::string_view fragment) const {
    int n = 0;
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace Log
