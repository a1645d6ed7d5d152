#pragma once
// Plain log lines. The game writes a handful of untagged information lines and a few
// errors; tests capture them through a sink.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Log {

enum class Level { Info, Error };

struct Line {
    Level level;
    std::string text;
};

void Info(std::string_view text);
void Error(std::string_view text);

// Replaces where lines go (stdout/stderr by default). Passing an empty function restores
// the default.
using Sink = std::function<void(Level, std::string_view)>;
void SetSink(Sink sink);

// Keeps every line written while it lives; restores the previous sink afterwards.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::vector<Line>& Lines() const { return lines_; }
    bool Contains(std::string_view fragment) const;
    int Count(std::string_view fragment) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    Sink previous_;
};

}  // namespace Log
