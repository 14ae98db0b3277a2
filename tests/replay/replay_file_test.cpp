// A race kept as a file comes back as it was written, a five-lap race takes
// a few kilobytes, and a file that is broken in any way is refused with the
// reason, never read past its end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "replay/replay_file.h"

namespace {

// Flags as a driver holds keys: runs of a few to a few dozen steps.
std::vector<std::uint8_t> DrivenSteps(std::uint32_t count) {
    std::vector<std::uint8_t> steps;
    std::uint32_t seed = 12345;
    while (steps.size() < count) {
        seed = seed * 1103515245u + 12345u;
        const std::uint8_t flags = std::uint8_t(1 | ((seed >> 16) & 0x0E));  // accelerating, now and then steering
        const std::uint32_t length = 3 + (seed >> 24) % 30;
        for (std::uint32_t i = 0; i < length && steps.size() < count; ++i) steps.push_back(flags);
    }
    return steps;
}

Replay FiveLaps() {
    Replay r;
    r.courseHash = 0x12345678u;
    r.carHash = 0x9ABCDEF0u;
    r.gameVersion = "1.0.0";
    r.playerName = "\u00c4rger \u0141ukasz";
    r.date = 1796990400;  // 2026-12-11 12:00 UTC
    // Five laps of 25 s each after 3 s at the start.
    r.steps = DrivenSteps(75 + 5 * 625 + 10);
    for (std::uint32_t lap = 0; lap < 5; ++lap)
        r.laps.push_back({25000u + lap, 75 + lap * 625, 75 + lap * 625 + 624, 0xC0FFEE00u + lap});
    r.endState = 0xFEEDBEEFu;
    return r;
}

void ExpectSame(const Replay& a, const Replay& b) {
    EXPECT_EQ(a.courseHash, b.courseHash);
    EXPECT_EQ(a.carHash, b.carHash);
    EXPECT_EQ(a.gameVersion, b.gameVersion);
    EXPECT_EQ(a.playerName, b.playerName);
    EXPECT_EQ(a.date, b.date);
    ASSERT_EQ(a.laps.size(), b.laps.size());
    for (size_t i = 0; i < a.laps.size(); ++i) {
        EXPECT_EQ(a.laps[i].milliseconds, b.laps[i].milliseconds) << i;
        EXPECT_EQ(a.laps[i].firstTick, b.laps[i].firstTick) << i;
        EXPECT_EQ(a.laps[i].lastTick, b.laps[i].lastTick) << i;
        EXPECT_EQ(a.laps[i].carState, b.laps[i].carState) << i;
    }
    EXPECT_EQ(a.endState, b.endState);
    EXPECT_EQ(a.steps, b.steps);
}

// The checksum put right after a change, so that the field changed is what
// the reader meets.
void Reseal(std::vector<std::uint8_t>& bytes) {
    const std::uint32_t crc = Crc32(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = std::uint8_t(crc >> (8 * i));
}

// Where the fields of a file written from `r` lie.
struct Offsets {
    size_t version = 4, courseHash = 8, steps, lapCount, firstLap, runCount, firstRun;
    explicit Offsets(const Replay& r) {
        steps = 16 + 1 + r.gameVersion.size() + 1 + r.playerName.size() + 8;
        lapCount = steps + 8;
        firstLap = lapCount + 2;
        runCount = firstLap + 16 * r.laps.size();
        firstRun = runCount + 4;
    }
};

void PutU32(std::vector<std::uint8_t>& bytes, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

TEST(ReplayFile, ComesBackAsWrittenAndAFiveLapRaceTakesAFewKilobytes) {
    const Replay race = FiveLaps();
    const std::vector<std::uint8_t> bytes = EncodeReplay(race);
    EXPECT_LT(bytes.size(), 10u * 1024u) << "a five-lap race";
    Replay read;
    ASSERT_EQ(DecodeReplay(bytes.data(), bytes.size(), &read), ReplayProblem::None);
    ExpectSame(read, race);
    EXPECT_EQ(EncodeReplay(read), bytes) << "written again, the same bytes";
    EXPECT_EQ(CheckReplayFits(read, race.courseHash, race.carHash), ReplayProblem::None);
    EXPECT_EQ(CheckReplayFits(read, race.courseHash + 1, race.carHash), ReplayProblem::OtherCourse);
    EXPECT_EQ(CheckReplayFits(read, race.courseHash, race.carHash + 1), ReplayProblem::OtherCar);

    // No laps, no name, and a step held for a long run.
    Replay quiet;
    quiet.steps.assign(100000, 0x01);
    ASSERT_EQ(DecodeReplay(EncodeReplay(quiet).data(), EncodeReplay(quiet).size(), &read), ReplayProblem::None);
    ExpectSame(read, quiet);

    // What breaks the limits is cut to them on writing: the file still reads.
    Replay wild = FiveLaps();
    wild.playerName.assign(300, 'x');
    wild.laps.push_back({1, 10, 5});  // ends before it starts
    wild.laps.push_back({1, 10, 99999});  // beyond the race
    ASSERT_EQ(DecodeReplay(EncodeReplay(wild).data(), EncodeReplay(wild).size(), &read), ReplayProblem::None);
    EXPECT_EQ(read.playerName.size(), kMaxTextBytes);
    EXPECT_EQ(read.laps.size(), 5u);
}

TEST(ReplayFile, CrcIsTheCommonOne) {
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
}

TEST(ReplayFile, ABrokenFileIsRefusedWithItsReason) {
    const Replay race = FiveLaps();
    const std::vector<std::uint8_t> good = EncodeReplay(race);
    const Offsets at(race);
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        ReplayProblem expected;
    };
    std::vector<Case> cases;
    auto changed = [&](const char* label, ReplayProblem expected, auto&& change, bool reseal = true) {
        std::vector<std::uint8_t> bytes = good;
        change(bytes);
        if (reseal) Reseal(bytes);
        cases.push_back({label, bytes, expected});
    };
    cases.push_back({"empty", {}, ReplayProblem::CutShort});
    cases.push_back({"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 20), ReplayProblem::CutShort});
    cases.push_back({"cut in the steps", std::vector<std::uint8_t>(good.begin(), good.end() - 9), ReplayProblem::WrongChecksum});
    changed("one flipped byte in the steps", ReplayProblem::WrongChecksum, [&](auto& b) { b[at.firstRun + 5] ^= 0x40; }, false);
    changed("a wrong magic", ReplayProblem::WrongMagic, [](auto& b) { b[0] = 'X'; });
    changed("an unknown version", ReplayProblem::UnknownVersion, [&](auto& b) { b[at.version] = 2; });
    changed("more steps than a day", ReplayProblem::AbsurdCounts, [&](auto& b) { PutU32(b, at.steps, kMaxReplaySteps + 1); });
    changed("more laps than steps", ReplayProblem::AbsurdCounts, [&](auto& b) {
        PutU32(b, at.steps, 3);
        b[at.lapCount] = 5;
    });
    changed("more runs than the file holds", ReplayProblem::AbsurdCounts, [&](auto& b) { PutU32(b, at.runCount, 3000); });
    changed("a lap that ends before it starts", ReplayProblem::LapsOutsideTheRace,
            [&](auto& b) { PutU32(b, at.firstLap + 8, 0); });
    changed("a lap beyond the race", ReplayProblem::LapsOutsideTheRace,
            [&](auto& b) { PutU32(b, at.firstLap + 8, std::uint32_t(race.steps.size())); });
    changed("fewer steps than the runs hold", ReplayProblem::StepsDoNotAddUp,
            [&](auto& b) { PutU32(b, at.steps, std::uint32_t(race.steps.size() - 1)); });
    changed("more steps than the runs hold", ReplayProblem::StepsDoNotAddUp,
            [&](auto& b) { PutU32(b, at.steps, std::uint32_t(race.steps.size() + 1)); });
    changed("a run of no steps", ReplayProblem::StepsDoNotAddUp, [&](auto& b) { b[at.firstRun + 1] = 0; });
    // A run length of more than 32 bits, the rest of the file unchanged.
    {
        std::vector<std::uint8_t> b(good.begin(), good.begin() + long(at.firstRun));
        PutU32(b, at.runCount, 1);
        b.push_back(0x01);
        for (int i = 0; i < 5; ++i) b.push_back(0xFF);
        b.push_back(0x7F);
        b.insert(b.end(), 4, 0);
        Reseal(b);
        cases.push_back({"a run length that overflows", b, ReplayProblem::StepsDoNotAddUp});
    }
    changed("bytes after the last run", ReplayProblem::StepsDoNotAddUp, [&](auto& b) { b.insert(b.end() - 4, 0x00); });
    cases.push_back({"larger than any race", std::vector<std::uint8_t>(kMaxReplayBytes + 1, 0), ReplayProblem::TooLarge});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Replay read;
        read.gameVersion = "untouched";
        EXPECT_EQ(DecodeReplay(c.bytes.data(), c.bytes.size(), &read), c.expected);
        EXPECT_EQ(read.gameVersion, "untouched") << "a refused file changes nothing";
        EXPECT_STRNE(ReplayProblemText(c.expected), "");
    }
    // Cut anywhere, a file is refused, and never read past its end (the
    // sanitizers watch every length).
    for (size_t size = 0; size < good.size(); ++size) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + long(size));
        Replay read;
        EXPECT_NE(DecodeReplay(cut.data(), cut.size(), &read), ReplayProblem::None) << size;
    }
}
