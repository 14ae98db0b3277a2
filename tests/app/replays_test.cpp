// The replays beside high.dat: an entry's race follows its entry's place and
// goes when the entry leaves the table; the ghost's gap at each gate.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "app/replays.h"
#include "race/course.h"
#include "race/recorded_race.h"
#include "tests/support/working_folder.h"

namespace fs = std::filesystem;

namespace {

// A replay whose fastest lap takes `milliseconds`, driven by `player`.
Replay Entry(std::uint32_t milliseconds, const std::string& player, std::int64_t date) {
    Replay r;
    r.playerName = player;
    r.date = date;
    r.steps.assign(40, kStepAccelerate);
    r.laps = {{milliseconds + 500, 0, 10, 0}, {milliseconds, 10, 20, 0}};
    return r;
}

void Row(HighscoreTable& table, int row, float seconds, const char* name) {
    table.rows[row].time = seconds;
    std::strncpy(table.rows[row].name, name, sizeof table.rows[row].name - 1);
}

std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
    return names;
}

}  // namespace

TEST(ReplayKeeper, EntriesFilesFollowTheirPlacesAndGoWithTheirEntries) {
    const fs::path folder = TestFolder() / "entries";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const Course course("no such course.txt");
    RecordedRace race(course);
    ReplayKeeper keeper(folder.string(), race.race().record, course, race.car());
    // 2026-12-12 12:00:00 and 13:00:00 UTC.
    ASSERT_TRUE(WriteReplayFile((folder / "1-2026-12-12-120000.t3r").string(), Entry(40360, "Ina", 1797076800)));
    ASSERT_TRUE(WriteReplayFile((folder / "2-2026-12-12-130000.t3r").string(), Entry(41000, "J\u00fcrgen", 1797080400)));
    ASSERT_TRUE(WriteReplayFile((folder / "3-2026-12-12-130000.t3r").string(), Entry(42000, "Gone", 1797080400)));
    WriteReplayFile((folder / kLastRaceFile).string(), Entry(50000, "", 1797080400));

    // A faster lap came first; Ina and Jürgen (in Windows-1252) moved down,
    // "Gone" left the table.
    HighscoreTable table("");
    Row(table, 0, 39.5f, "Neu");
    Row(table, 1, 40.36f, "Ina");
    Row(table, 2, 41.0f, "J\xfcrgen");
    Row(table, 3, 43.0f, "Ohne Rennen");
    keeper.ArrangeEntries(table);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"2-2026-12-12-120000.t3r", "3-2026-12-12-130000.t3r",
                                                      std::string(kLastRaceFile)}));
    const std::vector<std::string> files = keeper.EntryFiles(table);
    EXPECT_EQ(files[0], "");
    EXPECT_EQ(files[1], (folder / "2-2026-12-12-120000.t3r").string());
    EXPECT_EQ(files[2], (folder / "3-2026-12-12-130000.t3r").string());
    EXPECT_EQ(files[3], "") << "an entry without a kept race";

    // A name that differs, or a time off by a millisecond, is another entry.
    Row(table, 1, 40.361f, "Ina");
    Row(table, 2, 41.0f, "Jurgen");
    keeper.ArrangeEntries(table);
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{kLastRaceFile});
}

TEST(Ghost, TheGapAtEachGateIsTheStepsBetweenTheCarAndTheGhost) {
    GhostLap lap;
    lap.poses.resize(1001);  // 1000 steps from line to line
    lap.gateSteps = {400, 900};
    struct Case {
        const char* label;
        std::vector<std::uint32_t> gates;  // the open lap's gates so far
        bool lapJustEnded;
        std::uint32_t endedSteps;  // that lap's steps
        std::string gap;
    };
    const Case cases[] = {
        {"before the halfway gate", {}, false, 0, ""},
        {"behind at halfway", {411}, false, 0, "+0.44"},
        {"ahead at the start zone", {411, 890}, false, 0, "-0.40"},
        {"level", {400}, false, 0, "+0.00"},
        {"at the line, slower", {}, true, 1025, "+1.00"},
        {"at the line, faster", {}, true, 990, "-0.40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Ghost ghost;
        ghost.SetLap(lap);
        RaceRecord record;
        record.steps.assign(5000, 0);
        record.lapOpen = true;
        record.lapStart = 3000;
        record.lapGates = c.gates;
        if (c.lapJustEnded) record.laps.push_back({0, 3000 - c.endedSteps, 3000, 0, {}});
        EXPECT_EQ(ghost.GapFor(record), c.gap);
    }
    // A lap that beat the ghost becomes it: at its line the gap is to the one it beat.
    Ghost ghost;
    ghost.SetLap(lap);
    GhostLap faster = lap;
    faster.poses.resize(991);
    ghost.SetLap(faster, 3000);
    RaceRecord record;
    record.steps.assign(3001, 0);
    record.lapOpen = true;
    record.lapStart = 3000;
    record.laps.push_back({0, 2010, 3000, 0, {}});
    EXPECT_EQ(ghost.GapFor(record), "-0.40");
    // Without a lap there is no ghost and no gap.
    EXPECT_EQ(Ghost().GapFor(record), "");
    EXPECT_EQ(Ghost().PoseFor(record), nullptr);
}
