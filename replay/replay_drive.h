// A race made a replay, and a replay driven again: to prove its laps, and to
// give the ghost its best lap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "race/race_record.h"
#include "replay/replay_file.h"
#include "util3d/d3dx_math.h"

class Car;
class Course;

// The race recorded so far as a replay of this course and car (the game's
// version, the player's name and the date are the caller's to fill in).
Replay ReplayOfRace(const RaceRecord& record, const Course& course, const Car& car);

// The laps a replay's steps drive again, and the car's state after its last.
struct DrivenReplay {
    std::vector<RecordedLap> laps;
    std::uint32_t endState = 0;
};
DrivenReplay DriveReplay(const Replay& replay, const Course& course);

// Each recorded lap beside the one driven again.
struct LapProof {
    ReplayLap recorded;
    std::optional<RecordedLap> driven;  // none when the drive has no such lap
    bool Holds() const {
        return driven && driven->firstStep == recorded.firstTick && driven->lastStep == recorded.lastTick &&
               driven->carState == recorded.carState;
    }
};
struct ReplayProof {
    std::vector<LapProof> laps;
    bool endHolds = false;  // the car stands after the last step as recorded
    bool Holds() const;
};
ReplayProof ProveReplay(const Replay& replay, const Course& course);

// The proof as the terminal shows it, one line a lap and one for the end,
// in the language in use.
std::string ProofText(const ReplayProof& proof);

// The fastest recorded lap of a replay, as the ghost drives it: the car's
// place, heading and world after each step from the one that started the
// lap to the one that ended it, and how many steps into the lap it reached
// the halfway gate and the start zone.
struct GhostPose {
    D3DXVECTOR3 position{};
    float heading = 0.0f;
    D3DXMATRIX world;
};
struct GhostLap {
    std::uint32_t milliseconds = 0;
    std::vector<GhostPose> poses;
    std::vector<std::uint32_t> gateSteps;  // the steps into the lap of each gate after the line, in order
};
// None when the replay holds no lap, or its fastest lap is not driven again.
std::optional<GhostLap> BestLapOf(const Replay& replay, const Course& course);
// The index of the fastest lap of a replay; -1 without laps.
int FastestLapIndex(const Replay& replay);
