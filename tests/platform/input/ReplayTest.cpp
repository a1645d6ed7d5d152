// Recorded runs: the file keeps every frame and event bit for bit, refuses whatever is not
// one whole replay with a reason and never crashes on it, and a recording played back
// gives Input the same frames it had, with the live input kept out.
#include "InputFixture.h"
#include "platform/input/Replay.h"
#include "platform/input/ReplayPlayer.h"
#include "platform/input/ReplayRecorder.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Every field of an event, floats by their bits, so "equal" means what the game would see.
std::string Describe(const InputEvent& e) {
    std::ostringstream os;
    os << int(e.type) << " x" << std::bit_cast<uint32_t>(e.position.x) << " y" << std::bit_cast<uint32_t>(e.position.y)
       << " f" << e.fingerId << " k" << int(e.key) << " focus" << e.focused << " " << e.width << "x" << e.height;
    return os.str();
}

// A replay with one of every kind of event and awkward numbers everywhere.
Replay Sample() {
    Replay r;
    r.build = "build-7";
    r.levels = "0123456789abcdef";
    r.seed = 0xfffffffeu;
    r.autoplay = true;
    r.store = {{"", 0},
               {"PlayerCashAmount", std::numeric_limits<int>::max()},
               {"Vibrate", std::numeric_limits<int>::min()},
               {"\xc3\xa9t\xc3\xa9", -1}};
    const float third = 1.0f / 3.0f;
    r.frames = {{1.0f / 60, 540, 960}, {1.0f / 60, 540, 960}, {0.0123f, 540, 960},
                {third, 1, 16384},     {0, 1, 16384},         {1.0f, 800, 600}};
    auto pointer = [](InputEventType t, Vec2 p) { return InputEvent::Pointer(t, p); };
    r.events = {
        {0, false, pointer(InputEventType::PointerDown, {270, 480})},
        {0, true, pointer(InputEventType::PointerMove, {-0.0f, std::numeric_limits<float>::denorm_min()})},
        {0, true, pointer(InputEventType::PointerUp, {third, -1e30f})},
        {2, false, InputEvent::Finger(InputEventType::TouchBegin, 0, {1, 2})},
        {2, false, InputEvent::Finger(InputEventType::TouchMove, 1 << 30, {3, 4})},
        {2, true, InputEvent::Finger(InputEventType::TouchEnd, 0, {5, 6})},
        {3, false, InputEvent::Finger(InputEventType::TouchCancel, 7, {7, 8})},
        {3, false, InputEvent::KeyEvent(InputEventType::KeyDown, Key::A)},
        {3, false, InputEvent::KeyEvent(InputEventType::KeyUp, Key::Right)},
        {5, false, InputEvent::FocusEvent(false)},
        {5, false, InputEvent::FocusEvent(true)},
        {5, true, InputEvent::ResizeEvent(800, 600)},
        {6, false, InputEvent::QuitEvent()},  // after the last frame
    };
    return r;
}

void ExpectSame(const Replay& a, const Replay& b) {
    EXPECT_EQ(a.build, b.build);
    EXPECT_EQ(a.levels, b.levels);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.autoplay, b.autoplay);
    EXPECT_EQ(a.store, b.store);
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) {
        EXPECT_EQ(std::bit_cast<uint32_t>(a.frames[i].dt), std::bit_cast<uint32_t>(b.frames[i].dt)) << "frame " << i;
        EXPECT_EQ(a.frames[i].width, b.frames[i].width) << "frame " << i;
        EXPECT_EQ(a.frames[i].height, b.frames[i].height) << "frame " << i;
    }
    ASSERT_EQ(a.events.size(), b.events.size());
    for (size_t i = 0; i < a.events.size(); ++i) {
        EXPECT_EQ(a.events[i].frame, b.events[i].frame) << "event " << i;
        EXPECT_EQ(a.events[i].duringPump, b.events[i].duringPump) << "event " << i;
        EXPECT_EQ(Describe(a.events[i].event), Describe(b.events[i].event)) << "event " << i;
    }
}

// Bytes with a good checksum on the end, as a writer that is not ours could make them.
std::string Sealed(std::string body) {
    const uint32_t crc = ReplayFile::Crc32(body);
    for (int i = 0; i < 4; ++i) body.push_back(char(uint8_t(crc >> (8 * i))));
    return body;
}

std::string Varint(uint64_t v) {
    std::string s;
    while (v >= 0x80) {
        s.push_back(char(uint8_t(v | 0x80)));
        v >>= 7;
    }
    s.push_back(char(uint8_t(v)));
    return s;
}

// The start of a format-1 replay: magic, format, build "b", levels "l", seed 1, autoplay off.
std::string Header() { return std::string(ReplayFile::kMagic) + Varint(1) + "\x01" "b" "\x01" "l" + Varint(1) + '\0'; }

std::string Refusal(std::string_view bytes) {
    Replay out;
    std::string error;
    if (ReplayFile::Decode(bytes, out, error)) return "accepted";
    EXPECT_TRUE(out.frames.empty() && out.events.empty() && out.store.empty()) << "a refused replay leaves nothing behind";
    return error;
}

TEST(ReplayFileTest, EveryFrameAndEventComesBackBitForBit) {
    const Replay sample = Sample();
    const std::string bytes = ReplayFile::Encode(sample);
    Replay back;
    std::string error;
    ASSERT_TRUE(ReplayFile::Decode(bytes, back, error)) << error;
    ExpectSame(sample, back);
    // The same time and size again cost a byte a frame: a headless hour stays small.
    Replay still;
    still.frames.assign(216000, {1.0f / 60, 540, 960});
    EXPECT_LT(ReplayFile::Encode(still).size(), 216000u + 64);
}

TEST(ReplayFileTest, TheChecksumIsTheUsualCrc32) {
    EXPECT_EQ(ReplayFile::Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(ReplayFile::Crc32("6789", ReplayFile::Crc32("12345")), 0xCBF43926u);
}

TEST(ReplayFileTest, WhatIsNotAReplayIsRefusedWithItsReason) {
    const std::string good = ReplayFile::Encode(Sample());
    const std::string magic(ReplayFile::kMagic);
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"an empty file", "", "it is empty, not a replay"},
        {"a level file", R"({"objects": []})", "it is not a coffee-idle replay"},
        {"a picture", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "it is not a coffee-idle replay"},
        {"the start of the magic", magic.substr(0, 8), "it is not a coffee-idle replay"},
        {"the magic alone", magic, "it is cut short"},
        {"a later format", Sealed(magic + Varint(2) + "whatever"), "it is a replay of format 2; this build reads format 1"},
        {"half a replay", good.substr(0, good.size() / 2), "it is damaged or cut short"},
        {"a replay with its last byte lost", good.substr(0, good.size() - 1), "it is damaged or cut short"},
        {"a replay with bytes added", good + "more", "it is damaged or cut short"},
        {"frames beyond the file", Sealed(Header() + Varint(0) + Varint(1000)), "it claims 1000 frames but is too short"},
        {"a count that is no number", Sealed(Header() + std::string(11, '\xff')), "is not a number"},
        {"events before any frame", Sealed(Header() + Varint(0) + Varint(0) + Varint(1) + Varint(0) + "\x81"),
         "pumped after the last frame"},
        {"a first frame without a time", Sealed(Header() + Varint(0) + Varint(1) + "\x02" + Varint(5) + Varint(5) + Varint(0)),
         "its first frame has no time or screen size"},
        {"a frame of an hour", Sealed(Header() + Varint(0) + Varint(1) + "\x03" + std::string("\x00\x10\x61\x45", 4) +
                                      Varint(5) + Varint(5) + Varint(0)),
         "frame 0 lasts"},
        {"bytes after the last event", Sealed(Header() + Varint(0) + Varint(0) + Varint(0) + "x"), "bytes after its last event"},
        {"keys out of order", Sealed(Header() + Varint(2) + "\x01" "b" + Varint(0) + "\x01" "a" + Varint(0)),
         "not in order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string said = Refusal(c.bytes);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

TEST(ReplayFileTest, EveryCutAndEveryFlippedBitIsRefused) {
    const std::string good = ReplayFile::Encode(Sample());
    for (size_t n = 0; n < good.size(); ++n) EXPECT_NE(Refusal(good.substr(0, n)), "accepted") << "cut at " << n;
    for (size_t i = 0; i < good.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::string bad = good;
            bad[i] = char(bad[i] ^ (1 << bit));
            EXPECT_NE(Refusal(bad), "accepted") << "byte " << i << " bit " << bit;
        }
}

// Noise behind a good magic and format, sealed so it passes the checksum and reaches the
// parser: it must say no (or, rarely, yes) without reading out of bounds or asking for the
// memory a wild count would need.
TEST(ReplayFileTest, SealedNoiseIsReadSafely) {
    std::mt19937 random(12345);
    const std::string good = ReplayFile::Encode(Sample());
    for (int round = 0; round < 3000; ++round) {
        std::string body = Header();
        if (round % 3 == 0) body = good.substr(0, good.size() - 4);  // a real body, mutated below
        const int noise = int(random() % 64);
        for (int i = 0; i < noise; ++i) {
            const size_t at = ReplayFile::kMagic.size() + random() % (body.size() - ReplayFile::kMagic.size() + 1);
            if (random() % 2) body.insert(body.begin() + long(at), char(random()));
            else if (at < body.size()) body[at] = char(random());
        }
        Replay out;
        std::string error;
        if (!ReplayFile::Decode(Sealed(body), out, error)) {
            EXPECT_FALSE(error.empty());
        }
    }
}

class ReplayFileOnDisk : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "coffee-replay-XXXXXX").string();
        dir = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string ReadError(const fs::path& p) {
        Replay out;
        std::string error;
        if (ReplayFile::Read(p.string(), out, error)) return "accepted";
        return error;
    }
};

TEST_F(ReplayFileOnDisk, AWrittenReplayReadsBackAndAFailedWriteLeavesNothing) {
    const fs::path file = dir / "bug.replay";
    std::string error;
    ASSERT_TRUE(ReplayFile::Write(file.string(), Sample(), error)) << error;
    Replay back;
    ASSERT_TRUE(ReplayFile::Read(file.string(), back, error)) << error;
    ExpectSame(Sample(), back);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no partial file left over";

    EXPECT_FALSE(ReplayFile::Write((dir / "no" / "such" / "folder.replay").string(), Sample(), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(ReplayFileOnDisk, WhatCannotBeAReplayFileIsRefusedBeforeItIsRead) {
    // A sparse file: huge on paper, nothing on the disk.
    const fs::path huge = dir / "huge.replay";
    std::ofstream(huge) << ReplayFile::kMagic;
    fs::resize_file(huge, ReplayFile::kMaxBytes + 1);
    EXPECT_NE(ReadError(huge).find("a replay is at most 128 MB"), std::string::npos) << ReadError(huge);
    EXPECT_EQ(ReadError(dir / "missing.replay"), "there is no such file");
    EXPECT_EQ(ReadError(dir), "it is not a file");
    EXPECT_EQ(ReadError("/dev/zero"), "it is not a file");
}

// ---- recording and playing back through Input ------------------------------------------

// What Input shows in one frame, as one line, so whole runs compare at once.
std::string Snapshot() {
    std::ostringstream os;
    const Vec2 p = Input::MousePosition();
    os << "frame " << Input::FrameCount() << " pointer " << Input::GetMouseButton(0) << Input::GetMouseButtonDown(0)
       << Input::GetMouseButtonUp(0) << " (" << p.x << ", " << p.y << ")";
    for (const Touch& t : Input::Touches())
        os << " touch " << t.fingerId << ":" << int(t.phase) << "(" << t.position.x << ", " << t.position.y << ")";
    for (Key k : {Key::W, Key::Up, Key::Escape})
        os << " " << KeyName(k) << Input::GetKey(k) << Input::GetKeyDown(k) << Input::GetKeyUp(k);
    os << " focus " << Input::HasFocus() << " screen " << Input::ScreenWidth() << "x" << Input::ScreenHeight();
    return os.str();
}

// The focus changes a runner hands the game between two frames.
std::string Delivered() {
    std::string s;
    for (bool f : Input::TakeFocusChanges()) s += f ? " gained" : " lost";
    return s;
}

class ReplayRunTest : public InputFixture {
protected:
    // The runner's side of one frame: between frames, then the frame.
    template <class Before>
    std::string Frame(float dt, Before before) {
        before();
        const std::string delivered = Delivered();
        times.push_back(dt);
        Input::BeginFrame();
        return "delivered" + delivered + ", then " + Snapshot();
    }
    std::vector<float> times;
};

TEST_F(ReplayRunTest, APlayedBackRecordingShowsInputTheSameFramesAndKeepsTheLiveInputOut) {
    // The run: a scripted finger pumped in each frame, window events posted between frames,
    // a finger that goes down and up between two frames (held back a frame by Input), keys,
    // focus lost and back, a resize, and something after the last frame.
    auto recorder = std::make_shared<ReplayRecorder>(Replay{});
    Input::SetTap(recorder);
    script->PointerDown({100, 200});
    script->MoveOver({100, 200}, {160, 260}, 3, 1);
    script->PointerUp({160, 260}, 4);
    script->KeyPress(Key::W, 2);
    script->FocusChange(false, 4);  // pumped in a frame, so the game hears it before the next
    script->FocusChange(true, 5);
    const std::vector<std::function<void()>> between = {
        [] {},
        [] { Input::Post(InputEvent::KeyEvent(InputEventType::KeyDown, Key::Up)); },
        [] {
            Input::Post(InputEvent::Finger(InputEventType::TouchBegin, 0, {10, 10}));
            Input::Post(InputEvent::Finger(InputEventType::TouchEnd, 0, {12, 12}));
        },
        [] { Input::Post(InputEvent::FocusEvent(false)); },
        [] {
            Input::Post(InputEvent::FocusEvent(true));
            Input::Post(InputEvent::ResizeEvent(600, 800));
        },
        [] { Input::Post(InputEvent::KeyEvent(InputEventType::KeyDown, Key::Escape)); },
        [] {},
    };
    std::vector<std::string> recorded;
    for (size_t i = 0; i < between.size(); ++i) {
        const float dt = i == 3 ? 0.05f : 1.0f / 60;  // one slow frame, as a window has
        recorded.push_back(Frame(dt, [&] {
            between[i]();
            recorder->Frame(dt);
        }));
    }
    Input::Post(InputEvent::KeyEvent(InputEventType::KeyUp, Key::Escape));  // after the last frame
    Input::SetTap(nullptr);
    const Replay recording = recorder->Recording();
    ASSERT_EQ(recording.frames.size(), between.size());
    EXPECT_EQ(recording.frames[3].dt, 0.05f);
    EXPECT_EQ(recording.frames[5].width, 600);
    EXPECT_EQ(recording.events.back().frame, int(between.size())) << "the key let go after the last frame";

    // The same run from the file, with a live finger and keyboard doing something else
    // entirely: none of that may reach the game.
    Replay played;
    std::string error;
    ASSERT_TRUE(ReplayFile::Decode(ReplayFile::Encode(recording), played, error)) << error;
    Input::Reset();
    auto live = std::make_shared<ScriptedInput>();
    Input::SetBackend(live);
    for (int i = 0; i < 10; ++i) live->Tap({5, 5}, i * 2);
    live->KeyDown(Key::Escape);
    auto player = std::make_shared<ReplayPlayer>(played);
    Input::SetTap(player);
    std::vector<std::string> replayed;
    std::vector<float> replayedTimes;
    for (;;) {
        player->BeforeFrame();
        Input::Post(InputEvent::Pointer(InputEventType::PointerDown, {1, 1}));  // the window's own events
        Input::Post(InputEvent::FocusEvent(false));
        const std::string delivered = Delivered();
        if (!player->HasFrame()) break;
        replayedTimes.push_back(player->NextFrameTime());
        Input::BeginFrame();
        replayed.push_back("delivered" + delivered + ", then " + Snapshot());
    }
    EXPECT_EQ(replayed, recorded);
    EXPECT_EQ(replayedTimes, times);
    // What came after the last frame went in before the end.
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
    EXPECT_TRUE(Input::HasFocus());
}

TEST_F(ReplayRunTest, ARecordingStopsAtWhatAFileHolds) {
    ReplayRecorder recorder{Replay{}};
    for (size_t i = 0; i < ReplayFile::kMaxFrames + 5; ++i) recorder.Frame(1.0f / 60);
    EXPECT_TRUE(recorder.Cut());
    EXPECT_EQ(recorder.Recording().frames.size(), ReplayFile::kMaxFrames);
    EXPECT_TRUE(log.Contains("keeps the first"));
    Replay back;
    std::string error;
    EXPECT_TRUE(ReplayFile::Decode(ReplayFile::Encode(recorder.Recording()), back, error)) << error;
}

}  // namespace
