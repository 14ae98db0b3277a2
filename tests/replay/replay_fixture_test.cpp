// The replay kept in tests/replay/fixtures (three laps driven by the
// whole-game autopilot, with a new race, a pause and repaints) drives its
// laps again in every build, and --verify says so; one changed step makes
// the lap it lies in fail, and a broken file is refused with its line.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/command_line.h"
#include "app/replays.h"
#include "race/course.h"
#include "race/recorded_race.h"
#include "tests/support/working_folder.h"

namespace {

const std::filesystem::path kFixture = std::filesystem::path(TARVIK_SOURCE_DIR) / "tests/replay/fixtures/three_laps.t3r";

Replay ReadFixture() {
    std::ifstream in(kFixture, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Replay replay;
    EXPECT_EQ(DecodeReplay(bytes.data(), bytes.size(), &replay), ReplayProblem::None);
    return replay;
}

// --verify on `file` as the program runs it, from the test's folder.
struct Verified {
    int exitCode = -1;
    std::string out, err;
};
Verified Verify(const std::string& file) {
    const WorkingFolder back(std::filesystem::current_path());
    Verified v;
    GameFiles files;
    const std::optional<int> code = PrepareStart({"--data", DataFolder().string(), "--verify", file}, &files, &v.out, &v.err);
    EXPECT_TRUE(code) << "--verify ends the program";
    v.exitCode = code.value_or(-1);
    return v;
}

}  // namespace

TEST(ReplayFixture, DrivesItsLapsAndEndAgainBitForBit) {
    const Replay replay = ReadFixture();
    ASSERT_EQ(replay.laps.size(), 3u);
    const Course course((DataFolder() / "course.txt").string());
    const ReplayProof proof = ProveReplay(replay, course);
    for (const LapProof& lap : proof.laps) EXPECT_TRUE(lap.Holds()) << lap.recorded.firstTick;
    EXPECT_TRUE(proof.endHolds);

    const Verified v = Verify(kFixture.string());
    EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
    EXPECT_NE(v.out.find("Runde 3: Schritt 2145 bis 3181, 41.040 s: nachgefahren\n"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("Nachgefahren: alle 3 Runden"), std::string::npos) << v.out;
    EXPECT_EQ(v.err, "");
}

TEST(ReplayFixture, OneChangedStepFailsTheLapItLiesIn) {
    Replay replay = ReadFixture();
    ASSERT_EQ(replay.laps.size(), 3u);
    // Left for one step in the middle of the second lap.
    const ReplayLap second = replay.laps[1];
    replay.steps[(second.firstTick + second.lastTick) / 2] ^= kStepLeft;
    const std::filesystem::path changed = TestFolder() / "changed.t3r";
    ASSERT_TRUE(WriteReplayFile(changed.string(), replay));

    const Verified v = Verify(changed.string());
    EXPECT_EQ(v.exitCode, kExitNotVerified);
    EXPECT_NE(v.out.find("Runde 1: Schritt 94 bis 1113, 40.360 s: nachgefahren\n"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("Runde 2: Schritt 1113 bis 2145, 40.840 s: weicht ab"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("Nicht nachgefahren"), std::string::npos) << v.out;
}

TEST(ReplayFixture, ABrokenFileIsRefusedWithOneLineNamingIt) {
    std::ifstream in(kFixture, std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    struct Case {
        const char* name;
        std::string bytes;  // none: the file is not there
        const char* reason;
    };
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x10;
    const Case cases[] = {
        {"missing.t3r", "", "sie l\u00e4sst sich nicht lesen"},
        {"cut.t3r", good.substr(0, 30), "sie endet zu fr\u00fch"},
        {"flipped.t3r", flipped, "ihre Pr\u00fcfsumme stimmt nicht"},
        {"other.t3r", "GIF89a" + good.substr(6), "sie ist keine Wiederholung von Tarvik 3D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = TestFolder() / c.name;
        if (!c.bytes.empty()) std::ofstream(file, std::ios::binary) << c.bytes;
        const Verified v = Verify(file.string());
        EXPECT_EQ(v.exitCode, kExitNotVerified);
        EXPECT_EQ(v.out, "");
        EXPECT_EQ(v.err, "Tarvik 3D: Die Wiederholung " + file.string() + " wird nicht gelesen: " + c.reason + ".\n");
    }
}
