#pragma once
// A recorded run: everything that makes it repeat exactly (the seed, the preference store it
// started from, each frame's time and screen size, every input event with the frame it
// arrived in), and the file it is kept in, so a bug report is one small file.
//
// The file (all integers little-endian; "varint" is 7 bits a byte, low bits first):
//
//   "coffee-idle replay\n"          magic, 19 bytes
//   varint  format                  kFormat
//   string  build, levels           identities of the build and of the level that ran it
//   varint  seed;  byte autoplay
//   varint  n; n x (string key, zigzag varint value)       the store at the start, by key
//   varint  n; n x frame:  byte flags (1: new dt, 2: new screen size),
//                          [f32 dt], [varint width, height]
//   varint  n; n x event:  varint frames since the previous event, byte type (+128 when
//                          posted during the frame's pump), then by type: positions as two
//                          f32, finger and key as varints, focus as a byte, size as varints
//   u32     CRC-32 of every byte before it
//
// A string is a varint length and its bytes. Reading refuses, with a message saying what is
// wrong, anything that is not one whole, undamaged replay of this format; it never trusts a
// count further than the bytes that are left.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input/InputEvent.h"

struct ReplayFrame {
    float dt = 0;        ///< seconds the runner gave the frame, 0..kMaxFrameTime
    int32_t width = 0;   ///< pixels, Input's screen size during the frame, 1..kMaxScreenSide
    int32_t height = 0;
    bool operator==(const ReplayFrame&) const = default;
};

struct ReplayEvent {
    /// The frame that first saw it, an index into Replay::frames; frames.size() for what
    /// arrived after the last frame, before the run ended.
    int32_t frame = 0;
    /// Posted by the input backend at the start of that frame (the scripted finger); else
    /// posted before it (the window's events).
    bool duringPump = false;
    InputEvent event;
};

struct Replay {
    std::string build;   ///< identity of the build that recorded it
    std::string levels;  ///< identity of the level folder it ran
    uint32_t seed = 0;
    bool autoplay = false;  ///< the run had the automatic player on
    std::vector<std::pair<std::string, int>> store;  ///< the store at the start, sorted by key
    std::vector<ReplayFrame> frames;
    std::vector<ReplayEvent> events;  ///< in the order they were posted
};

namespace ReplayFile {
inline constexpr std::string_view kMagic = "coffee-idle replay\n";
inline constexpr uint32_t kFormat = 1;
/// Files beyond this are refused before they are read.
inline constexpr std::size_t kMaxBytes = 128u << 20;
/// 27 hours at 60 frames a second; a recording stops there.
inline constexpr std::size_t kMaxFrames = 6'000'000;
inline constexpr std::size_t kMaxEvents = 4'000'000;
inline constexpr std::size_t kMaxStoreKeys = 1'000'000;
inline constexpr std::size_t kMaxKeyBytes = 1024;  ///< as the store allows
inline constexpr std::size_t kMaxIdentityBytes = 256;
inline constexpr float kMaxFrameTime = 1.0f;
inline constexpr int32_t kMaxScreenSide = 16384;

std::string Encode(const Replay& replay);
/// False, with `error` saying what is wrong, unless `bytes` are one whole, undamaged replay
/// of this format.
bool Decode(std::string_view bytes, Replay& out, std::string& error);

/// Writes to a file beside `path` and renames it over `path`, so a failed write never
/// leaves half a replay behind.
bool Write(const std::string& path, const Replay& replay, std::string& error);
bool Read(const std::string& path, Replay& out, std::string& error);

/// CRC-32 (the zlib / PNG polynomial), continued from `crc`.
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);
}  // namespace ReplayFile
