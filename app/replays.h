// The replays the game keeps beside high.dat: the last race (last.t3r) and
// the best lap ever driven on this course (best-lap.t3r), and the ghost that
// drives that lap beside the player. The race records itself; this saves
// what it recorded, reads it back, and follows the ghost step by step.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "race/race_record.h"
#include "scores/highscore_table.h"
#include "replay/replay_drive.h"
#include "replay/replay_file.h"

class Car;
class Course;

inline constexpr const char* kLastRaceFile = "last.t3r";
inline constexpr const char* kBestLapFile = "best-lap.t3r";

// Reads the replay at `path` and checks that it was driven on this course
// with this car. On refusal, *line is the one German line that names the
// file and the reason, in the language in use as the terminal wants it, and
// *windowLine (when given) the same as the windows want it.
std::optional<Replay> ReadReplayFile(const std::string& path, const Course& course, const Car& car,
                                     std::string* line, std::string* windowLine = nullptr);

// Writes the replay to `path` the way high.dat is written: whole or not at
// all, the folders made on the way for the player alone.
bool WriteReplayFile(const std::string& path, const Replay& replay);

// --verify's end when the replay's laps do not hold, or the file was refused.
constexpr int kExitNotVerified = 1;

// --verify: drives the replay at `path` again on the course of the working
// folder and appends each lap's proof to *out (a refusal to *err). 0 when
// every recorded lap and the end hold, else kExitNotVerified.
int VerifyReplayFile(const std::string& path, std::string* out, std::string* err);

// Where the ghost of the best lap is, step by step of the race.
class Ghost {
public:
    // The best lap to drive. `endingAt` is the step of this race that ended
    // it when the race itself drove it: at the line of that lap the gap is
    // then the one to the ghost it beat.
    void SetLap(std::optional<GhostLap> lap, std::optional<std::uint32_t> endingAt = std::nullopt);
    const std::optional<GhostLap>& Lap() const { return lap_; }

    // The ghost after the race's last step: from the step that crossed the
    // line to start a lap, the best lap's car as many steps into its lap;
    // none before the first crossing, after the best lap's end, or without
    // a best lap.
    const GhostPose* PoseFor(const RaceRecord& record) const;
    // The gap to the ghost at the last gate the open lap reached (at the
    // line, of the lap just ended), in seconds of steps, as "+0.42" or
    // "-1.10"; empty when there is none to show.
    std::string GapFor(const RaceRecord& record) const;

private:
    std::optional<GhostLap> lap_;
    std::optional<std::uint32_t> endingAt_;
    std::optional<std::uint32_t> beatenSteps_;  // the steps of the lap it beat
};

// Keeps the replays of one game: reads the best lap at the start, follows
// the race for a faster one, and saves both files at the end.
class ReplayKeeper {
public:
    // `folder` is where the files are kept; empty keeps none (and reads none).
    ReplayKeeper(std::string folder, const RaceRecord& record, const Course& course, const Car& car);

    // Reads best-lap.t3r for the ghost; a file that is refused is said on
    // the terminal, and the game goes on without it.
    void Start();
    // After the race stepped: a lap faster than the best becomes the best
    // and the ghost's.
    void Follow();
    // Saves last.t3r, and best-lap.t3r when this race drove the best lap.
    // False when a file could not be saved (*failed names it); a race of no
    // steps saves nothing.
    bool Save(std::string* failed);

    // The race took row `place` of the table: with a name, its replay is
    // kept as "<place>-<date>.t3r" (places from 1), and so is the name in
    // last.t3r. Either way the entries' files follow the table (see
    // ArrangeEntries). False when the file could not be saved.
    bool KeepEntry(int place, const HighscoreTable& table);
    // Renames the entries' files to the places their entries hold now, and
    // removes those whose entries left the table. An entry's file is the one
    // whose fastest lap is its time and whose player is its name.
    void ArrangeEntries(const HighscoreTable& table);
    // The file of each row's race, empty where it has none.
    std::vector<std::string> EntryFiles(const HighscoreTable& table) const;

    std::string FilePath(const char* name) const;
    // The race's record was put back after a replay: its laps are known.
    void Resync() { lapsSeen_ = record_.laps.size(); }
    Ghost ghost;
    // A replay on show records nothing that is saved.
    bool watching = false;

private:
    std::string folder_;
    const RaceRecord& record_;
    const Course& course_;
    const Car& car_;
    // The race as a file of this game, its name and date filled in.
    Replay ThisRace() const;
    // A file that could not be saved, said on the terminal once.
    void TellNotSaved(const std::string& path);
    std::set<std::string> notSavedTold_;

    std::string playerName_;  // UTF-8, once entered
    std::int64_t date_ = 0;   // when the race was first saved
    std::optional<std::uint32_t> bestMilliseconds_;  // of the best lap known
    bool raceHoldsBest_ = false;
    std::size_t lapsSeen_ = 0;
};
