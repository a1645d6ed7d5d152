/*
 * Turns a Replay into bytes and back, and keeps those bytes in a file. Encode passes each field
 * through a Writer and closes with a checksum; Decode tests magic, format and checksum first, then
 * takes the same fields in the same order from a Reader. The Reader keeps its first failure and
 * from then on yields zero bytes, so the parsing functions can read several fields in a row and
 * test for failure afterwards. No layout description is shared between the two sides: a change to
 * one needs the matching change in the other.
 */
#include "platform/input/Replay.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// These bits are stored in the file, so changing their values changes what existing replays mean.
constexpr uint8_t kNewDt = 1;
constexpr uint8_t kNewSize = 2;
// The top bit of an event's type byte, which leaves InputEventType the values below 128. A
// PointerUp (2) posted during the pump is stored as 130.
constexpr uint8_t kPumpFlag = 128;
constexpr std::size_t kCrcBytes = 4;

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // One step for each bit of the index, lowest bit first, which is why the polynomial
        // appears in its bit-reversed form and the shift goes right.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// WriteEvent and ReadEvent both choose an event's layout through these three tests, so a type
// moved between groups changes on both sides at once.
bool IsPointer(InputEventType t) {
    return t == InputEventType::PointerDown || t == InputEventType::PointerMove || t == InputEventType::PointerUp;
}
bool IsTouch(InputEventType t) {
    return t == InputEventType::TouchBegin || t == InputEventType::TouchMove || t == InputEventType::TouchEnd ||
           t == InputEventType::TouchCancel;
}
bool IsKey(InputEventType t) { return t == InputEventType::KeyDown || t == InputEventType::KeyUp; }

// ---- writing ---------------------------------------------------------------------------

class Writer {
public:
    std::string bytes;

    void Byte(uint8_t b) { bytes.push_back(char(b)); }
    void Varint(uint64_t v) {
        while (v >= 0x80) {
            // The cast keeps the low seven bits and the set top bit says that more follow. 300
            // becomes 0xAC, then 0x02.
            Byte(uint8_t(v | 0x80));
            v >>= 7;
        }
        Byte(uint8_t(v));
    }
    // Zigzag: the sign moves to the lowest bit so small negative numbers stay short. 3 is stored
    // as 6 and -3 as 5; a plain cast of -3 would take ten bytes.
    void Signed(int64_t v) { Varint((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Byte(uint8_t(v >> (8 * i)));
    }
    // The bits themselves, so a replay gives the game exactly the floats it had.
    void F32(float f) { U32(std::bit_cast<uint32_t>(f)); }
    void String(std::string_view s) {
        Varint(s.size());
        bytes.append(s);
    }
};

// Writes only what follows the type byte, which Encode has already put down. Quit matches no
// branch and has nothing more to store.
void WriteEvent(Writer& w, const InputEvent& e) {
    if (IsPointer(e.type) || IsTouch(e.type)) {
        if (IsTouch(e.type)) w.Varint(uint64_t(e.fingerId));
        w.F32(e.position.x);
        w.F32(e.position.y);
    } else if (IsKey(e.type)) {
        w.Varint(uint64_t(e.key));
    } else if (e.type == InputEventType::Focus) {
        w.Byte(e.focused ? 1 : 0);
    } else if (e.type == InputEventType::Resize) {
        w.Varint(uint64_t(e.width));
        w.Varint(uint64_t(e.height));
    }
}

// ---- reading ---------------------------------------------------------------------------

// A cursor over the bytes that fails, once and for good, instead of reading past the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    std::size_t Left() const { return bytes_.size() - at_; }
    void Fail(const std::string& what) {
        // Only the first message is kept, because later ones would merely be results of it. A
        // message must not be empty, since Failed() tests the text itself.
        if (error_.empty()) error_ = what;
    }

    uint8_t Byte(const char* what) {
        if (Failed()) return 0;
        if (Left() < 1) return Fail(std::string("it ends inside ") + what), 0;
        return uint8_t(bytes_[at_++]);
    }
    uint64_t Varint(const char* what) {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = Byte(what);
            if (Failed()) return 0;
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        // Reached when ten bytes in a row all announce another one; a 64-bit value never needs
        // more than ten.
        Fail(std::string("its ") + what + " is not a number");
        return 0;
    }
    int64_t Signed(const char* what) {
        const uint64_t v = Varint(what);
        // Undoes the zigzag: 5 gives 2 ^ -1 = -3, and 6 gives 3 ^ 0 = 3.
        return int64_t(v >> 1) ^ -int64_t(v & 1);
    }
    uint32_t U32(const char* what) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(Byte(what)) << (8 * i);
        return v;
    }
    float F32(const char* what) {
        const float f = std::bit_cast<float>(U32(what));
        // NaN has to be caught here: both comparisons in the frame time's range test are false for
        // it, so it would pass there.
        if (!Failed() && !std::isfinite(f)) Fail(std::string("its ") + what + " is not a finite number");
        return f;
    }
    // A varint within [min, max]; `what` names it in the message.
    uint64_t Count(const char* what, uint64_t max) {
        const uint64_t v = Varint(what);
        if (!Failed() && v > max) Fail(std::string("its ") + what + " " + std::to_string(v) + " is above " + std::to_string(max));
        // Zero after a failure keeps the callers' casts in range and their loops from starting.
        // There is no lower limit here; ScreenSide refuses 0 by itself.
        return Failed() ? 0 : v;
    }
    std::string String(const char* what, std::size_t max) {
        const uint64_t n = Count(what, max);
        if (Failed()) return {};
        // Needed although n is within max: substr would quietly shorten the string, and at_ would
        // then move past the end and make Left() wrap round.
        if (n > Left()) return Fail(std::string("it ends inside ") + what), std::string();
        std::string s(bytes_.substr(at_, std::size_t(n)));
        at_ += std::size_t(n);
        return s;
    }
    // A count of records that each take at least `minBytes`: never more than the bytes left
    // can hold, so a damaged count cannot make us reserve gigabytes.
    std::size_t Records(const char* what, std::size_t max, std::size_t minBytes) {
        const uint64_t n = Count(what, max);
        // Dividing the bytes left avoids an overflow that multiplying n could cause. With 11 bytes
        // left and 2 per record, 5 records are accepted and 6 refused.
        if (!Failed() && n > Left() / minBytes) Fail(std::string("it claims ") + std::to_string(n) + " " + what + " but is too short for them");
        return Failed() ? 0 : std::size_t(n);
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    std::string error_;
};

int32_t ScreenSide(Reader& r, const char* what) {
    const uint64_t v = r.Count(what, uint64_t(ReplayFile::kMaxScreenSide));
    if (!r.Failed() && v < 1) r.Fail(std::string("its ") + what + " is 0");
    return int32_t(v);
}

// The caller must have set e.type to a known value, since it alone decides which fields are read.
void ReadEvent(Reader& r, InputEvent& e) {
    if (IsPointer(e.type) || IsTouch(e.type)) {
        if (IsTouch(e.type)) e.fingerId = int(r.Count("finger id", 1u << 30));
        e.position.x = r.F32("event position");
        e.position.y = r.F32("event position");
    } else if (IsKey(e.type)) {
        // Keys are stored by their place in the enum, so inserting one in the middle would change
        // the meaning of recorded keys. Count itself is no key, hence the - 1.
        const uint64_t k = r.Count("key", uint64_t(Key::Count) - 1);
        if (!r.Failed() && k == uint64_t(Key::None)) r.Fail("it has a key event without a key");
        e.key = static_cast<Key>(k);
    } else if (e.type == InputEventType::Focus) {
        const uint8_t b = r.Byte("focus event");
        if (b > 1) r.Fail("it has a focus event that is neither gained nor lost");
        e.focused = b == 1;
    } else if (e.type == InputEventType::Resize) {
        e.width = ScreenSide(r, "resize width");
        e.height = ScreenSide(r, "resize height");
    }
}

void ReadStore(Reader& r, Replay& out) {
    // The smallest record is an empty key, one length byte, with a one-byte value.
    const std::size_t n = r.Records("store keys", ReplayFile::kMaxStoreKeys, 2);
    out.store.reserve(n);
    for (std::size_t i = 0; i < n && !r.Failed(); ++i) {
        std::string key = r.String("store key", ReplayFile::kMaxKeyBytes);
        const int64_t value = r.Signed("store value");
        if (r.Failed()) break;
        if (value < INT32_MIN || value > INT32_MAX) r.Fail("its store value of \"" + key + "\" is outside 32 bits");
        // The <= refuses a repeated key as well as a wrong order. The record is still appended
        // after a failure, but the loop then ends and Decode discards the whole result.
        if (!out.store.empty() && key <= out.store.back().first) r.Fail("its store keys are not in order");
        out.store.emplace_back(std::move(key), int(value));
    }
}

void ReadFrames(Reader& r, Replay& out) {
    const std::size_t n = r.Records("frames", ReplayFile::kMaxFrames, 1);
    out.frames.reserve(n);
    // Lives outside the loop so that a field without its flag keeps the previous frame's value. A
    // frame with flags 0 is a single byte and repeats the one before.
    ReplayFrame frame;
    for (std::size_t i = 0; i < n && !r.Failed(); ++i) {
        const uint8_t flags = r.Byte("a frame");
        if (flags & ~(kNewDt | kNewSize)) r.Fail("frame " + std::to_string(i) + " is not a frame");
        // Nothing comes before the first frame to repeat, and the defaults would give it a screen
        // of 0 by 0.
        if (i == 0 && flags != (kNewDt | kNewSize)) r.Fail("its first frame has no time or screen size");
        if (flags & kNewDt) {
            frame.dt = r.F32("frame time");
            if (!r.Failed() && (frame.dt < 0 || frame.dt > ReplayFile::kMaxFrameTime))
                r.Fail("frame " + std::to_string(i) + " lasts " + std::to_string(frame.dt) + " s");
        }
        if (flags & kNewSize) {
            frame.width = ScreenSide(r, "screen width");
            frame.height = ScreenSide(r, "screen height");
        }
        out.frames.push_back(frame);
    }
}

void ReadEvents(Reader& r, Replay& out) {
    // Two bytes are the least an event takes: the frame step and the type, as for Quit.
    const std::size_t n = r.Records("events", ReplayFile::kMaxEvents, 2);
    out.events.reserve(n);
    const uint64_t frames = out.frames.size();
    uint64_t frame = 0;
    bool lastPump = false;
    for (std::size_t i = 0; i < n && !r.Failed(); ++i) {
        ReplayEvent e;
        // Steps add up to the frame index: with 3 frames, steps 0, 2, 1 mean frames 0, 2 and 3,
        // the last being after the run's final frame. Limiting each step to the frame count keeps
        // the sum from overflowing before it is checked below.
        frame += r.Count("event frame", frames);
        const uint8_t kind = r.Byte("an event");
        e.duringPump = kind & kPumpFlag;
        const uint8_t type = kind & ~kPumpFlag;
        if (r.Failed()) break;
        if (frame > frames) r.Fail("event " + std::to_string(i) + " comes after the last frame");
        // Relies on Resize being the last enumerator. The stored number is the enum's own, so
        // reordering the types would change the meaning of existing files.
        if (type > uint8_t(InputEventType::Resize)) r.Fail("event " + std::to_string(i) + " is of no known kind");
        // A pump happens inside a frame, after what came before that frame.
        if (e.duringPump && frame == frames) r.Fail("event " + std::to_string(i) + " is pumped after the last frame");
        // Within one frame, pumped events come last. After a pumped event of frame 5, an unpumped
        // one may belong to frame 6 but not to 5.
        if (!e.duringPump && lastPump && i > 0 && uint64_t(out.events.back().frame) == frame)
            r.Fail("event " + std::to_string(i) + " comes before its frame but after that frame's pump");
        // Leaves before the cast below, so an unknown number never becomes an InputEventType.
        if (r.Failed()) break;
        e.frame = int32_t(frame);
        e.event.type = static_cast<InputEventType>(type);
        ReadEvent(r, e.event);
        lastPump = e.duringPump;
        out.events.push_back(e);
    }
}

}  // namespace

namespace ReplayFile {

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
    // Inverting on entry and on exit is what lets a result be passed back in: Crc32(b, Crc32(a))
    // equals the checksum of a followed by b.
    crc = ~crc;
    for (char ch : bytes) crc = kCrcTable[(crc ^ uint8_t(ch)) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// Checks nothing itself. The store must be sorted with no key twice and the values must lie within
// the limits Decode enforces, or the result cannot be read back.
std::string Encode(const Replay& replay) {
    Writer w;
    w.bytes.reserve(64 + replay.store.size() * 48 + replay.frames.size() + replay.events.size() * 10);
    w.bytes.append(kMagic);
    w.Varint(kFormat);
    w.String(replay.build);
    w.String(replay.levels);
    w.Varint(replay.seed);
    w.Byte(replay.autoplay ? 1 : 0);
    w.Varint(replay.store.size());
    for (const auto& [key, value] : replay.store) {
        w.String(key);
        w.Signed(value);
    }
    w.Varint(replay.frames.size());
    for (std::size_t i = 0; i < replay.frames.size(); ++i) {
        const ReplayFrame& f = replay.frames[i];
        // Bit for bit: a frame time of -0 or a changed NaN payload is still a new time.
        const bool newDt = i == 0 || std::bit_cast<uint32_t>(f.dt) != std::bit_cast<uint32_t>(replay.frames[i - 1].dt);
        const bool newSize = i == 0 || f.width != replay.frames[i - 1].width || f.height != replay.frames[i - 1].height;
        w.Byte(uint8_t((newDt ? kNewDt : 0) | (newSize ? kNewSize : 0)));
        if (newDt) w.F32(f.dt);
        if (newSize) {
            w.Varint(uint64_t(f.width));
            w.Varint(uint64_t(f.height));
        }
    }
    w.Varint(replay.events.size());
    int32_t frame = 0;
    for (const ReplayEvent& e : replay.events) {
        // Events must be ordered by frame: a step backwards would be negative and turn into a huge
        // unsigned number.
        w.Varint(uint64_t(e.frame - frame));
        frame = e.frame;
        w.Byte(uint8_t(uint8_t(e.event.type) | (e.duringPump ? kPumpFlag : 0)));
        WriteEvent(w, e.event);
    }
    // The checksum is computed before U32 appends anything, so it covers all earlier bytes, the
    // magic included.
    w.U32(Crc32(w.bytes));
    // A member of a local object is not moved out by a plain return; without std::move the whole
    // buffer would be copied.
    return std::move(w.bytes);
}

bool Decode(std::string_view bytes, Replay& out, std::string& error) {
    // Cleared first, and again when parsing fails below, so a false result always leaves an empty
    // Replay.
    out = Replay{};
    if (bytes.empty()) return error = "it is empty, not a replay", false;
    if (bytes.substr(0, kMagic.size()) != kMagic) return error = "it is not a coffee-idle replay", false;

    // The format is looked at before the checksum so that a replay of another format is reported
    // as such and not as damaged. If it cannot be read at all, the checks below give the message.
    Reader header(bytes.substr(kMagic.size()));
    const uint64_t format = header.Varint("format");
    if (!header.Failed() && format != kFormat)
        return error = "it is a replay of format " + std::to_string(format) + "; this build reads format " +
                       std::to_string(kFormat),
               false;
    // Makes the subtraction below valid and guarantees that the body still holds the magic and at
    // least one byte: 19 + 1 + 4 = 24 bytes.
    if (bytes.size() < kMagic.size() + 1 + kCrcBytes) return error = "it is cut short", false;
    const std::string_view body = bytes.substr(0, bytes.size() - kCrcBytes);
    Reader crc(bytes.substr(body.size()));
    if (crc.U32("checksum") != Crc32(body))
        return error = "it is damaged or cut short (its checksum does not match)", false;

    // From here on the bytes are the ones that were written; anything odd means the writer
    // was not ours.
    Reader r(body.substr(kMagic.size()));
    // Already checked above; read again only to step over it.
    r.Varint("format");
    out.build = r.String("build", kMaxIdentityBytes);
    out.levels = r.String("levels", kMaxIdentityBytes);
    out.seed = uint32_t(r.Count("seed", UINT32_MAX));
    const uint8_t autoplay = r.Byte("autoplay flag");
    if (autoplay > 1) r.Fail("its autoplay flag is neither on nor off");
    out.autoplay = autoplay == 1;
    ReadStore(r, out);
    ReadFrames(r, out);
    // Must come after ReadFrames, because event frames are checked against out.frames.size().
    ReadEvents(r, out);
    if (!r.Failed() && r.Left() != 0) r.Fail("it has " + std::to_string(r.Left()) + " bytes after its last event");
    if (r.Failed()) {
        error = "it is damaged: " + r.Error();
        out = Replay{};
        return false;
    }
    return true;
}

bool Write(const std::string& path, const Replay& replay, std::string& error) {
    const std::string bytes = Encode(replay);
    const std::string temporary = path + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return error = "cannot write " + temporary, false;
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Forces buffered bytes out while the result can still be tested; an error while the
        // destructor closes the stream would go unnoticed.
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return error = "cannot write " + temporary + " (is the disk full?)", false;
        }
    }
    std::error_code ec;
    // The stream is closed by now, at the end of its scope. The overload with ec reports a failure
    // as a value instead of throwing.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        return error = "cannot move the replay to " + path + " (" + ec.message() + ")", false;
    }
    return true;
}

// Failures found before Decode is called leave `out` as it was; from there on Decode clears it.
bool Read(const std::string& path, Replay& out, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return error = "there is no such file", false;
    if (!fs::is_regular_file(status)) return error = "it is not a file", false;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return error = "cannot read it (" + ec.message() + ")", false;
    if (size > kMaxBytes)
        return error = "it is " + std::to_string(size >> 20) + " MB; a replay is at most " +
                       std::to_string(kMaxBytes >> 20) + " MB",
               false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot open it", false;
    std::string bytes(std::size_t(size), '\0');
    in.read(bytes.data(), std::streamsize(size));
    // The file may have become shorter since its size was taken. A short read does not set bad(),
    // so the bytes that did arrive go to Decode, which judges them.
    bytes.resize(std::size_t(in.gcount()));
    if (in.bad()) return error = "cannot read it", false;
    return Decode(bytes, out, error);
}

}  // namespace ReplayFile
