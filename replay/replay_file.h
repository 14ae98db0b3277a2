// A race kept as a file: what is needed to drive it again, step for step,
// and to show that its laps were driven. The layout is docs/replay_format.md.
// This folder knows bytes only; where a file lives, and what the steps'
// flags mean to the car, is for those that use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ReplayLap {
    std::uint32_t milliseconds = 0;  // as the lap clock measured it
    std::uint32_t firstTick = 0;     // the step that started the lap
    std::uint32_t lastTick = 0;      // the step that ended it
    std::uint32_t carState = 0;      // the hash of the car's state after that step
};

struct Replay {
    std::uint32_t courseHash = 0;  // CRC-32 of course.txt as read
    std::uint32_t carHash = 0;     // CRC-32 of the car's constants
    std::string gameVersion;       // at most kMaxTextBytes
    std::string playerName;        // UTF-8, empty when none was entered; at most kMaxTextBytes
    std::int64_t date = 0;         // seconds since 1970, UTC
    std::uint32_t endState = 0;    // the hash of the car's state after the last step
    std::vector<ReplayLap> laps;
    std::vector<std::uint8_t> steps;  // one byte of flags per step of the race
};

inline constexpr std::size_t kMaxTextBytes = 255;
// A day of steps at 25 a second: more is no race.
inline constexpr std::uint32_t kMaxReplaySteps = 25u * 60u * 60u * 24u;
// What a file may hold at the most: every step a run of its own.
inline constexpr std::size_t kMaxReplayBytes = 64u + 2u * kMaxTextBytes + 16u * 65535u + 6u * kMaxReplaySteps;

enum class ReplayProblem {
    None,
    TooLarge,
    CutShort,
    WrongChecksum,
    WrongMagic,
    UnknownVersion,
    AbsurdCounts,
    StepsDoNotAddUp,
    LapsOutsideTheRace,
    OtherCourse,
    OtherCar,
};

// The bytes of the file; a replay that breaks the limits above is cut to
// them (texts shortened, steps and laps beyond them dropped).
std::vector<std::uint8_t> EncodeReplay(const Replay& replay);

// The replay in `bytes`, or the first problem found (`*replay` untouched then).
ReplayProblem DecodeReplay(const std::uint8_t* bytes, std::size_t size, Replay* replay);

// Whether a replay read well was driven on this course with this car.
ReplayProblem CheckReplayFits(const Replay& replay, std::uint32_t courseHash, std::uint32_t carHash);

// Why a file was refused, as the German key of its translation (a clause
// that follows "…: "); empty for None.
const char* ReplayProblemText(ReplayProblem problem);

// CRC-32 (the one of zlib and PNG) of `size` bytes.
std::uint32_t Crc32(const void* data, std::size_t size);
