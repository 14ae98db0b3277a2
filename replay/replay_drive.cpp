/*
 * Turns a finished race's record into a Replay, and drives a replay's steps again on a course to
 * check its laps or to take a ghost lap from it. ReplayOfRace copies the laps and steps and stamps
 * the course and car hashes. Drive is the one loop that feeds each step's flags to a fresh
 * RecordedRace, and DriveReplay, ProveReplay and BestLapOf all go through it. ProveReplay sets
 * each recorded lap beside the driven lap of the same index, and ProofText turns that into lines.
 * BestLapOf keeps the car's poses during the fastest lap, but only if the drive repeats that lap
 * exactly.
 */
#include "replay/replay_drive.h"

#include <cstdio>

#include "language/language.h"
#include "race/car.h"
#include "race/course.h"
#include "race/recorded_race.h"

Replay ReplayOfRace(const RaceRecord& record, const Course& course, const Car& car) {
    Replay replay;
    replay.courseHash = CourseHash(course);
    replay.carHash = CarConstantsHash(car);
    replay.endState = record.carState;
    replay.steps = record.steps;
    // The record's firstStep and lastStep become the replay's firstTick and lastTick. The record's
    // gates are not kept, so BestLapOf gets them back by driving the replay again.
    for (const RecordedLap& lap : record.laps)
        replay.laps.push_back({lap.milliseconds, lap.firstStep, lap.lastStep, lap.carState});
    return replay;
}

namespace {

// Drives every step of the replay; `each` sees the race after each step.
template <typename EachStep>
DrivenReplay Drive(const Replay& replay, const Course& course, EachStep&& each) {
    // A new race for each drive, so no two drives share state; the index passed to `each` is what
    // BestLapOf compares with a lap's firstTick and lastTick.
    RecordedRace race(course);
    for (std::uint32_t i = 0; i < replay.steps.size(); ++i) {
        race.Step(replay.steps[i]);
        each(i, race);
    }
    // Read from the race's record after the last step; with no steps they are those of a race that
    // never stepped.
    return {race.race().record.laps, race.race().record.carState};
}

}  // namespace

DrivenReplay DriveReplay(const Replay& replay, const Course& course) {
    return Drive(replay, course, [](std::uint32_t, const RecordedRace&) {});
}

bool ReplayProof::Holds() const {
    if (!endHolds) return false;
    for (const LapProof& lap : laps)
        if (!lap.Holds()) return false;
    return true;
}

ReplayProof ProveReplay(const Replay& replay, const Course& course) {
    const DrivenReplay driven = DriveReplay(replay, course);
    ReplayProof proof;
    // Laps are matched by index. A drive that finds fewer laps leaves `driven` empty for the rest,
    // so Holds fails there; driven laps beyond the recorded ones are ignored.
    for (std::size_t i = 0; i < replay.laps.size(); ++i) {
        LapProof lap{replay.laps[i], std::nullopt};
        if (i < driven.laps.size()) lap.driven = driven.laps[i];
        proof.laps.push_back(lap);
    }
    proof.endHolds = driven.endState == replay.endState;
    return proof;
}

std::string ProofText(const ReplayProof& proof) {
    std::string text;
    char number[32], seconds[32], first[16], last[16];
    for (std::size_t i = 0; i < proof.laps.size(); ++i) {
        const LapProof& lap = proof.laps[i];
        std::snprintf(number, sizeof number, "%zu", i + 1);
        // The lap time in seconds with three decimals: 83412 ms gives "83.412".
        std::snprintf(seconds, sizeof seconds, "%.3f", double(lap.recorded.milliseconds) * 0.001);
        std::snprintf(first, sizeof first, "%u", lap.recorded.firstTick);
        std::snprintf(last, sizeof last, "%u", lap.recorded.lastTick);
        if (lap.Holds()) {
            text += Fill(TrUtf8("Runde %s: Schritt %s bis %s, %s s: nachgefahren\n"), number, first, last, seconds);
        } else if (!lap.driven) {
            text += Fill(TrUtf8("Runde %s: Schritt %s bis %s, %s s: weicht ab, die Schritte fahren diese Runde nicht\n"),
                         number, first, last, seconds);
        } else {
            char drivenFirst[16], drivenLast[16];
            std::snprintf(drivenFirst, sizeof drivenFirst, "%u", lap.driven->firstStep);
            std::snprintf(drivenLast, sizeof drivenLast, "%u", lap.driven->lastStep);
            // The same steps without Holds means only the car's state hash differs; otherwise the
            // line names the steps the drive did use.
            const bool sameSteps =
                lap.driven->firstStep == lap.recorded.firstTick && lap.driven->lastStep == lap.recorded.lastTick;
            text += sameSteps ? Fill(TrUtf8("Runde %s: Schritt %s bis %s, %s s: weicht ab, der Wagen steht am Ende "
                                            "anders\n"),
                                     number, first, last, seconds)
                              : Fill(TrUtf8("Runde %s: Schritt %s bis %s, %s s: weicht ab, gefahren Schritt %s bis %s\n"),
                                     number, first, last, seconds, drivenFirst, drivenLast);
        }
    }
    text += proof.endHolds ? TrUtf8("Ende: der Wagen steht, wie aufgezeichnet\n")
                           : TrUtf8("Ende: der Wagen steht anders als aufgezeichnet\n");
    return text;
}

int FastestLapIndex(const Replay& replay) {
    int best = -1;
    for (std::size_t i = 0; i < replay.laps.size(); ++i)
        if (best < 0 || replay.laps[i].milliseconds < replay.laps[std::size_t(best)].milliseconds) best = int(i);
    return best;
}

std::optional<GhostLap> BestLapOf(const Replay& replay, const Course& course) {
    const int best = FastestLapIndex(replay);
    if (best < 0) return std::nullopt;
    const ReplayLap& lap = replay.laps[std::size_t(best)];
    GhostLap ghost;
    ghost.milliseconds = lap.milliseconds;
    // Poses are taken after each step from firstTick through lastTick inclusive, so a lap from
    // step 100 to 349 gives 250 poses. They are collected before it is known whether the drive
    // repeats the lap.
    const DrivenReplay driven = Drive(replay, course, [&](std::uint32_t step, const RecordedRace& race) {
        if (step < lap.firstTick || step > lap.lastTick) return;
        const Car& car = race.car();
        ghost.poses.push_back({car.position, car.heading, car.world});
    });
    const std::size_t index = std::size_t(best);
    // The poses are returned only when the lap at the same index is driven again with the same
    // first step, last step and car state; otherwise nothing is returned.
    if (index >= driven.laps.size()) return std::nullopt;
    const RecordedLap& again = driven.laps[index];
    if (again.firstStep != lap.firstTick || again.lastStep != lap.lastTick || again.carState != lap.carState)
        return std::nullopt;
    // The gates come from the driven lap, since ReplayLap holds none.
    ghost.gateSteps = again.gates;
    return ghost;
}
