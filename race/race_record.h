// What a race keeps of itself so that it can be driven again: the flags of
// every step of the car, and each lap with the steps that began and ended it.
// The race is deterministic, so these drive the same car again, step for
// step. This knows nothing of files; the replays keep it.
#pragma once

#include <cstdint>
#include <vector>

class Car;
class Course;

// One step's flags. The four driving flags are what the car was told since
// its last step, the last word of each kind winning as in the car itself:
// steer right or left, accelerate or brake. The other two say what happened
// before the step.
enum : std::uint8_t {
    kStepRight = 1u << 0,
    kStepLeft = 1u << 1,
    kStepAccelerate = 1u << 2,
    kStepBrake = 1u << 3,
    kStepNewRace = 1u << 4,    // a new race started (F1) before this step
    kStepAfterPause = 1u << 5,  // the race was paused between the last step and this one
};
constexpr std::uint8_t kStepFlagsKnown = 0x3F;

// The driving flags of the car's next step, read from what it was told.
std::uint8_t DrivingFlagsOf(const Car& car);
// Tells the car what the flags say, in the order the keys are applied, so
// that its next step is the recorded one.
void ApplyDrivingFlags(std::uint8_t flags, Car& car);

struct RecordedLap {
    std::uint32_t milliseconds = 0;  // as the lap clock measured it
    std::uint32_t firstStep = 0;     // the step that crossed the line to start it
    std::uint32_t lastStep = 0;      // the step that crossed it to end it
    std::uint32_t carState = 0;      // CarStateHash after the last step
    // How many steps into the lap it reached each gate after the line: the
    // halfway gate, then the start zone.
    std::vector<std::uint32_t> gates;
};

struct RaceRecord {
    std::vector<std::uint8_t> steps;
    std::vector<RecordedLap> laps;
    // The step whose crossing of the line started the lap now driven; none
    // before the first crossing of a race.
    bool lapOpen = false;
    std::uint32_t lapStart = 0;
    std::vector<std::uint32_t> lapGates;  // the open lap's gates so far
    // What happened since the last step, for the next one's flags.
    std::uint8_t pending = 0;
    // A lap ended in the step now being taken; its car state follows the step.
    bool lapEnding = false;
    // CarStateHash after the last step.
    std::uint32_t carState = 0;
    // The number of steps taken so far, and of the one being taken.
    std::uint32_t StepCount() const { return std::uint32_t(steps.size()); }
};

// 32-bit FNV-1a hashes: of the car's whole state (its numbers' bytes), of
// its constants with the version of its rules of motion, and of the course
// as read. Two cars with the same hash have, for all a replay can tell,
// driven the same.
std::uint32_t CarStateHash(const Car& car);
std::uint32_t CarConstantsHash(const Car& car);
std::uint32_t CourseHash(const Course& course);
