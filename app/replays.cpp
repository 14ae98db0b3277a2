/*
 * Reads, checks and writes replay files and keeps the race's replays. These are the last race on
 * each save, the best lap when this race set a new one, and one file per highscore entry, named by
 * its place and date. ReplayKeeper::Start loads the saved best lap as the ghost, Follow moves the
 * ghost to each faster lap of the race record, and Save writes at the end. KeepEntry and
 * ArrangeEntries rename entry files to match the highscore table. While watching is set, Follow
 * does nothing, and Save and KeepEntry write nothing.
 */
#include "app/replays.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "language/language.h"
#include "race/car.h"
#include "race/course.h"
#include "race/recorded_race.h"
#include "platform/port/code_page.h"
#include "scores/file_save.h"

#ifndef TARVIK_VERSION
#define TARVIK_VERSION "0"
#endif

namespace {

// The file's bytes, read no further than just past the largest replay there
// can be: a larger file is refused as too large without being read whole.
std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    // Reading stops once the total passes kMaxReplayBytes, so a huge file costs at most the limit
    // plus one 64 KiB chunk of memory.
    while (in) {
        in.read(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (bytes.size() > kMaxReplayBytes) break;
    }
    // End of file sets fail but not bad, so a normal end still returns the bytes; only a read
    // error gives nothing.
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<Replay> ReadReplayFile(const std::string& path, const Course& course, const Car& car,
                                     std::string* line, std::string* windowLine) {
    const char* pattern = N_("Die Wiederholung %s wird nicht gelesen: %s.");
    // The pattern and the reason are translated only when a file is refused: TrUtf8 for the
    // terminal line, and Tr for the box's line, which is built only when windowLine is given
    // (Start passes none).
    auto refuse = [&](const char* reason) {
        *line = Fill(TrUtf8(pattern), path, TrUtf8(reason));
        if (windowLine) *windowLine = Fill(Tr(pattern), path, Tr(reason));
        return std::nullopt;
    };
    const std::optional<std::vector<std::uint8_t>> bytes = ReadBytes(path);
    if (!bytes) return refuse(N_("sie l\u00e4sst sich nicht lesen"));
    Replay replay;
    ReplayProblem problem = DecodeReplay(bytes->data(), bytes->size(), &replay);
    // A replay that decodes is then checked against the hashes of this course and these car
    // constants. One made on another course or with other car constants is refused with its own
    // reason.
    if (problem == ReplayProblem::None) problem = CheckReplayFits(replay, CourseHash(course), CarConstantsHash(car));
    if (problem != ReplayProblem::None) return refuse(ReplayProblemText(problem));
    return replay;
}

bool WriteReplayFile(const std::string& path, const Replay& replay) {
    if (!MakeFolders(FolderOf(path))) return false;
    const std::vector<std::uint8_t> bytes = EncodeReplay(replay);
    return ReplaceFile(path, std::string(bytes.begin(), bytes.end()));
}

void Ghost::SetLap(std::optional<GhostLap> lap, std::optional<std::uint32_t> endingAt) {
    // Before the lap is replaced, the step count of the lap it replaces (its poses minus one) is
    // kept, so GapFor can still show how far the new lap beat it. With no previous lap there is no
    // such count.
    beatenSteps_.reset();
    if (lap_ && !lap_->poses.empty()) beatenSteps_ = std::uint32_t(lap_->poses.size() - 1);
    lap_ = std::move(lap);
    endingAt_ = endingAt;
}

const GhostPose* Ghost::PoseFor(const RaceRecord& record) const {
    if (!lap_ || !record.lapOpen || record.steps.empty()) return nullptr;
    // The pose index is the number of steps since the lap opened. With 120 steps recorded and the
    // lap opened at step 100, pose 19 is shown; past the end of the ghost lap, nothing is.
    const std::uint32_t into = record.StepCount() - 1 - record.lapStart;
    if (into >= lap_->poses.size()) return nullptr;
    return &lap_->poses[into];
}

std::string Ghost::GapFor(const RaceRecord& record) const {
    if (!lap_ || lap_->poses.empty()) return "";
    long steps = 0;
    const std::size_t gate = record.lapGates.size();
    // Inside a lap, with gates passed, the gap compares the step at the last gate against the
    // ghost's step at the same gate. Gate 3 reached at step 250 against the ghost's 240 gives
    // "+0.40". A lap with more gates than the ghost's gets no text.
    if (record.lapOpen && gate > 0) {
        if (gate > lap_->gateSteps.size()) return "";
        steps = long(record.lapGates[gate - 1]) - long(lap_->gateSteps[gate - 1]);
    } else if (record.lapOpen && !record.laps.empty() && record.laps.back().lastStep == record.lapStart) {
        const RecordedLap& lap = record.laps.back();
        std::uint32_t ghostSteps = std::uint32_t(lap_->poses.size() - 1);
        if (endingAt_ && *endingAt_ == lap.lastStep) {
            // The ghost is this very lap now: the gap is to the one it beat.
            if (!beatenSteps_) return "";
            ghostSteps = *beatenSteps_;
        }
        steps = long(lap.lastStep - lap.firstStep) - long(ghostSteps);
    } else {
        return "";
    }
    char text[32];
    // The %+ format always prints a sign, so ten steps ahead of the ghost shows as "-0.40".
    std::snprintf(text, sizeof text, "%+.2f", double(steps) * 0.04);
    return text;
}

ReplayKeeper::ReplayKeeper(std::string folder, const RaceRecord& record, const Course& course, const Car& car)
    : folder_(std::move(folder)), record_(record), course_(course), car_(car) {}

std::string ReplayKeeper::FilePath(const char* name) const {
    return folder_.empty() ? std::string() : folder_ + "/" + name;
}

void ReplayKeeper::Start() {
    const std::string path = FilePath(kBestLapFile);
    if (path.empty()) return;
    std::error_code error;
    // A missing best-lap file is not an error: the game simply starts without a ghost.
    if (!std::filesystem::exists(path, error)) return;
    std::string line;
    const std::optional<Replay> best = ReadReplayFile(path, course_, car_, &line);
    if (!best) {
        std::fprintf(stderr, "Tarvik 3D: %s\n", line.c_str());
        return;
    }
    std::optional<GhostLap> lap = BestLapOf(*best, course_);
    // A file that reads but whose best lap cannot be driven again on this course gives no ghost,
    // and gets its own line on the terminal.
    if (!lap) {
        std::fprintf(stderr, "Tarvik 3D: %s\n",
                     Fill(TrUtf8("Die Wiederholung %s wird nicht gelesen: %s."), path,
                          TrUtf8("ihre beste Runde l\u00e4sst sich nicht nachfahren"))
                         .c_str());
        return;
    }
    // Keeping the saved best here means Follow only takes laps that beat the file's best, not just
    // the race's.
    bestMilliseconds_ = lap->milliseconds;
    ghost.SetLap(std::move(lap));
}

void ReplayKeeper::Follow() {
    if (watching) return;
    // Fewer laps than already seen means the record was started again, so counting starts from its
    // first lap.
    if (record_.laps.size() < lapsSeen_) lapsSeen_ = 0;
    for (; lapsSeen_ < record_.laps.size(); ++lapsSeen_) {
        const RecordedLap& lap = record_.laps[lapsSeen_];
        // Only a lap strictly faster than the best so far becomes the ghost; a tie keeps the
        // earlier lap.
        if (bestMilliseconds_ && lap.milliseconds >= *bestMilliseconds_) continue;
        bestMilliseconds_ = lap.milliseconds;
        // This flag is what makes Save write the best-lap file as well.
        raceHoldsBest_ = true;
        // The ghost is rebuilt from the whole race's replay, and the lap's last step is noted, so
        // GapFor can tell when the ghost is the lap just driven.
        ghost.SetLap(BestLapOf(ReplayOfRace(record_, course_, car_), course_), lap.lastStep);
    }
}

Replay ReplayKeeper::ThisRace() const {
    Replay race = ReplayOfRace(record_, course_, car_);
    race.gameVersion = TARVIK_VERSION;
    race.playerName = playerName_;
    // The first KeepEntry fixes date_, so the entry file's name and the replay's date agree;
    // without it, the time of saving is used.
    race.date = date_ ? date_ : std::int64_t(std::time(nullptr));
    return race;
}

void ReplayKeeper::TellNotSaved(const std::string& path) {
    // Each path is told on the terminal once; insert returns false as its second value for a path
    // already told.
    if (!notSavedTold_.insert(path).second) return;
    std::fprintf(stderr, "%s\n", Fill(TrUtf8("Tarvik 3D: Die Wiederholung %s konnte nicht gespeichert werden."), path).c_str());
}

bool ReplayKeeper::Save(std::string* failed) {
    // Having nothing to write counts as saved: while watching, without a folder, or before any
    // step was recorded.
    if (watching || folder_.empty() || record_.steps.empty()) return true;
    const Replay race = ThisRace();
    bool saved = true;
    auto save = [&](const char* name) {
        const std::string path = FilePath(name);
        if (WriteReplayFile(path, race)) return;
        TellNotSaved(path);
        // Only the first failed path goes to *failed, but both files are still tried.
        if (saved) *failed = path;
        saved = false;
    };
    save(kLastRaceFile);
    if (raceHoldsBest_) save(kBestLapFile);
    return saved;
}

int VerifyReplayFile(const std::string& path, std::string* out, std::string* err) {
    // The replay is checked against course.txt in the working folder and the car that a fresh
    // RecordedRace starts with. The exit code is 0 only when the proof holds, and kExitNotVerified
    // when the file is refused or the proof fails.
    const Course course("course.txt");
    const RecordedRace start(course);
    std::string line;
    const std::optional<Replay> replay = ReadReplayFile(path, course, start.car(), &line);
    if (!replay) {
        *err += "Tarvik 3D: " + line + "\n";
        return kExitNotVerified;
    }
    const ReplayProof proof = ProveReplay(*replay, course);
    *out += path + ":\n" + ProofText(proof);
    char laps[16];
    std::snprintf(laps, sizeof laps, "%zu", proof.laps.size());
    if (proof.Holds()) {
        *out += Fill(TrUtf8("Nachgefahren: alle %s Runden, wie aufgezeichnet.\n"), laps);
        return 0;
    }
    *out += TrUtf8("Nicht nachgefahren: die Wiederholung f\u00e4hrt nicht, was sie aufzeichnet.\n");
    return kExitNotVerified;
}

namespace {

// "<place>-<date>.t3r": the place of an entry's file, 0 for any other file.
int PlaceOfEntryFile(const std::string& name) {
    // A name needs at least seven characters: a digit from 1 to 9, '-', and ".t3r". A name
    // starting with 0 or anything else gives 0, like any other file.
    if (name.size() < 7 || name.compare(name.size() - 4, 4, ".t3r") != 0) return 0;
    if (name[0] < '1' || name[0] > '9' || name[1] != '-') return 0;
    return name[0] - '0';
}

std::string EntryFileName(int place, std::int64_t date) {
    // The name uses the date in UTC: place 3 at zero seconds gives "3-1970-01-01-000000.t3r".
    const std::time_t when = std::time_t(date);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char name[64];
    std::snprintf(name, sizeof name, "%d-%04d-%02d-%02d-%02d%02d%02d.t3r", place, utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return name;
}

struct EntryFile {
    std::filesystem::path path;
    std::int64_t date = 0;
    float seconds = 0.0f;
    std::string player;
    int row = -1;  // the row it belongs to, once matched
};

// Every file of an entry in the folder that reads as a replay.
std::vector<EntryFile> EntryFilesIn(const std::string& folder) {
    std::vector<EntryFile> files;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = item.path().filename().string();
        if (!PlaceOfEntryFile(name)) continue;
        const std::optional<std::vector<std::uint8_t>> bytes = ReadBytes(item.path().string());
        Replay replay;
        // A file that does not decode, or that has no lap, is left out of the list, so
        // ArrangeEntries never removes it.
        if (!bytes || DecodeReplay(bytes->data(), bytes->size(), &replay) != ReplayProblem::None) continue;
        const int fastest = FastestLapIndex(replay);
        if (fastest < 0) continue;
        files.push_back({item.path(), replay.date, float(replay.laps[std::size_t(fastest)].milliseconds) * 0.001f,
                         replay.playerName});
    }
    return files;
}

// Which file is each row's: its fastest lap the row's time (within half a
// millisecond, as the table keeps it), its player the row's name.
void MatchRows(std::vector<EntryFile>& files, const HighscoreTable& table) {
    for (int row = 0; row < HighscoreTable::RowCount; ++row) {
        const HighscoreEntry& entry = table.rows[row];
        // Empty rows, with no time or no name, match no file.
        if (entry.time == 0.0f || entry.name[0] == '\0') continue;
        // The table holds Windows-1252 bytes, while the replay's player name is UTF-8.
        const std::string name = Utf8FromWindows1252(entry.name);
        for (EntryFile& file : files)
            if (file.row < 0 && file.player == name && std::fabs(file.seconds - entry.time) < 0.0005f) {
                file.row = row;
                break;
            }
    }
}

}  // namespace

bool ReplayKeeper::KeepEntry(int place, const HighscoreTable& table) {
    // A place outside the table, or having no folder, is not a failure and writes nothing.
    if (watching || folder_.empty() || place < 0 || place >= HighscoreTable::RowCount) return true;
    bool saved = true;
    const std::string name = Utf8FromWindows1252(table.rows[place].name);
    // An entry without a name, or a race with no steps, writes no file, but the files are still
    // rearranged.
    if (!name.empty() && !record_.steps.empty()) {
        playerName_ = name;
        if (!date_) date_ = std::int64_t(std::time(nullptr));
        // The row index counts from zero, so row 0 is written as place 1.
        const std::string path = folder_ + "/" + EntryFileName(place + 1, date_);
        saved = WriteReplayFile(path, ThisRace());
        if (!saved) TellNotSaved(path);
    }
    ArrangeEntries(table);
    return saved;
}

void ReplayKeeper::ArrangeEntries(const HighscoreTable& table) {
    if (folder_.empty()) return;
    std::vector<EntryFile> files = EntryFilesIn(folder_);
    MatchRows(files, table);
    std::error_code error;
    // Out of the way first, so that no file is renamed over another's name.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moves;
    for (std::size_t i = 0; i < files.size(); ++i) {
        EntryFile& file = files[i];
        // A file that matches no row, such as that of an entry pushed off the table, is deleted.
        if (file.row < 0) {
            std::filesystem::remove(file.path, error);
            continue;
        }
        const std::filesystem::path target = std::filesystem::path(folder_) / EntryFileName(file.row + 1, file.date);
        if (target == file.path) continue;
        const std::filesystem::path aside = file.path.string() + ".moving";
        std::filesystem::rename(file.path, aside, error);
        // A rename that fails leaves the file under its old name and out of the second pass.
        if (!error) moves.emplace_back(aside, target);
    }
    for (const auto& [from, to] : moves) std::filesystem::rename(from, to, error);
}

std::vector<std::string> ReplayKeeper::EntryFiles(const HighscoreTable& table) const {
    // Returns one path per row, empty for a row with no file. The matching is the same as in
    // ArrangeEntries, but nothing on disk changes.
    std::vector<std::string> paths(HighscoreTable::RowCount);
    if (folder_.empty()) return paths;
    std::vector<EntryFile> files = EntryFilesIn(folder_);
    MatchRows(files, table);
    for (const EntryFile& file : files)
        if (file.row >= 0) paths[std::size_t(file.row)] = file.path.string();
    return paths;
}
