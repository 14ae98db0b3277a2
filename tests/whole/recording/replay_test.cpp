// A race records its steps beside itself: driven again from its replay file,
// the same car comes out after every tick, bit for bit, with the same laps;
// the ghost of the best lap drives beside the player and changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/replays.h"
#include "app/shell.h"
#include "platform/dinput.h"
#include "race/recorded_race.h"
#include "resources/resource.h"
#include "tests/support/autopilot.h"
#include "tests/support/game_session.h"

namespace {

// The files of a game that keeps its table and replays in `folder`.
GameFiles KeptIn(const std::filesystem::path& folder) {
    GameFiles files;
    files.highscores = (folder / "high.dat").string();
    files.replays = (folder / "replays").string();
    return files;
}

// A game on the recording back-ends, one frame a tick, whose exit's list is
// closed with OK and whose name entry is left empty.
struct ReplayGame : GameSession {
    explicit ReplayGame(const GameFiles& files) : GameSession(DataFolder(), files) {
        smoothFrames = false;
        platform.OnDialog(IDD_HIGHSCORE_LIST, [](DialogDriver& d) { d.Click(IDOK); });
        platform.OnDialog(IDD_NAME_ENTRY, [](DialogDriver& d) { d.PressKey(VK_RETURN); });
    }
};

// The race's step count and the car's state after each tick of the race.
class StepsAfterEachTick : public LoopWatch {
public:
    explicit StepsAfterEachTick(const Game& game) : game_(game) {}
    void Ticked() override {
        if (game_.race.titleShowing) return;
        const RaceRecord& record = game_.race.record;
        if (record.steps.empty()) return;
        after.push_back({record.StepCount(), CarStateHash(game_.car)});
        const GhostPose* pose = game_.replays.ghost.PoseFor(record);
        ghost.push_back(pose ? pose->world : D3DXMATRIX());
        ghostShown.push_back(pose != nullptr);
        lapStart.push_back(record.lapStart);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> after;
    std::vector<D3DXMATRIX> ghost;
    std::vector<bool> ghostShown;
    std::vector<std::uint32_t> lapStart;  // the step that crossed the line to start the lap driven

private:
    const Game& game_;
};

struct DrivenRace {
    Replay replay;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> after;
    std::vector<D3DXMATRIX> ghost;
    std::vector<bool> ghostShown;
    std::vector<std::uint32_t> lapStart;
    std::vector<std::string> sounds;
    std::vector<RecordedLap> laps;
};

// Space, the autopilot for `ticks` ticks with a new race at tick 60, a pause
// from 400 to 420 and repaints now and then, which step the car as ticks
// do; the replays kept in `folder`.
DrivenRace Drive(const std::filesystem::path& folder, bool ghost, std::uint64_t ticks) {
    ReplayGame session(KeptIn(folder));
    RecordingPlatform& platform = session.platform;
    DrivenRace race;
    EXPECT_TRUE(session.Start());
    Game& game = session.game();
    game.settings.ghost = ghost;
    session.Device()->recording = false;
    StepsAfterEachTick watch(game);
    game.loopWatch = &watch;
    auto pilot = std::make_unique<Autopilot>(game.course);
    const HWND window = game.shell.mainWindow;
    session.Play(ticks, [&](std::uint64_t tick) {
        platform.SetKeyDown(DIK_SPACE, tick < 3);
        if (tick == 60) {
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_NEW_GAME, 0), 0);
            pilot = std::make_unique<Autopilot>(game.course);  // from the start again
        }
        if (tick == 400 || tick == 420) SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_PAUSE, 0), 0);
        if (tick % 97 == 0) SendMessageA(window, WM_PAINT, 0, 0);
        if (game.race.titleShowing) return;
        HoldAutopilotKeys(platform, *pilot, game.car);
    });
    game.loopWatch = nullptr;
    race.replay = ReplayOfRace(game.race.record, game.course, game.car);
    race.laps = game.race.record.laps;
    race.after = std::move(watch.after);
    race.ghost = std::move(watch.ghost);
    race.ghostShown = std::move(watch.ghostShown);
    race.lapStart = std::move(watch.lapStart);
    race.sounds = session.sound->Lines();
    session.End();
    return race;
}

std::filesystem::path FreshFolder(const char* name) {
    const std::filesystem::path folder = TestFolder() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

TEST(Replays, ARecordedRaceDrivesTheSameCarAgainAfterEveryTickAndComesBackFromItsFile) {
    const DrivenRace race = Drive(FreshFolder("replay-record"), true, 3800);
    const Replay& replay = race.replay;
    ASSERT_GE(replay.laps.size(), 3u) << "the script drives three whole laps";
    // This race is the replay kept in tests/replay/fixtures; it is made again
    // with TARVIK_SAVE_FIXTURE=<file> (only when the car's rules change).
    if (const char* fixture = std::getenv("TARVIK_SAVE_FIXTURE")) {
        Replay kept = replay;
        kept.gameVersion = "1.0.0";
        kept.playerName = "Skript";
        kept.date = 1796990400;  // 2026-12-11 12:00 UTC
        ASSERT_TRUE(WriteReplayFile(fixture, kept));
    }
    std::size_t newRaces = 0, pauses = 0;
    for (std::uint8_t flags : replay.steps) {
        newRaces += (flags & kStepNewRace) != 0;
        pauses += (flags & kStepAfterPause) != 0;
    }
    EXPECT_EQ(newRaces, 1u);
    EXPECT_EQ(pauses, 1u);
    EXPECT_GT(replay.steps.size(), race.after.size()) << "the repaints stepped the car too";

    // Through its bytes and back, then driven again step by step.
    const std::vector<std::uint8_t> bytes = EncodeReplay(replay);
    Replay read;
    ASSERT_EQ(DecodeReplay(bytes.data(), bytes.size(), &read), ReplayProblem::None);
    const Course course((DataFolder() / "course.txt").string());
    RecordedRace again(course);
    std::size_t tick = 0;
    for (std::uint32_t step = 0; step < read.steps.size(); ++step) {
        again.Step(read.steps[step]);
        for (; tick < race.after.size() && race.after[tick].first == step + 1; ++tick)
            ASSERT_EQ(CarStateHash(again.car()), race.after[tick].second) << "after step " << step;
    }
    EXPECT_EQ(tick, race.after.size());
    ASSERT_EQ(again.race().record.laps.size(), race.laps.size());
    for (std::size_t i = 0; i < race.laps.size(); ++i) {
        EXPECT_EQ(again.race().record.laps[i].firstStep, race.laps[i].firstStep) << i;
        EXPECT_EQ(again.race().record.laps[i].lastStep, race.laps[i].lastStep) << i;
        EXPECT_EQ(again.race().record.laps[i].carState, race.laps[i].carState) << i;
        EXPECT_EQ(again.race().record.laps[i].gates, race.laps[i].gates) << i;
    }
    EXPECT_TRUE(ProveReplay(read, course).Holds());
}

TEST(Replays, TheGhostDrivesTheBestLapAndChangesNothing) {
    const std::filesystem::path folder = FreshFolder("replay-ghost");
    const DrivenRace on = Drive(folder, true, 2600);
    const DrivenRace off = Drive(FreshFolder("replay-no-ghost"), false, 2600);
    EXPECT_EQ(on.after, off.after);
    EXPECT_EQ(on.replay.steps, off.replay.steps);
    ASSERT_EQ(on.replay.laps.size(), off.replay.laps.size());
    for (std::size_t i = 0; i < on.replay.laps.size(); ++i)
        EXPECT_EQ(on.replay.laps[i].milliseconds, off.replay.laps[i].milliseconds) << i;
    EXPECT_EQ(on.sounds, off.sounds);

    // Saved at the end: the last race, and its best lap, which drives again.
    const Course course((DataFolder() / "course.txt").string());
    const RecordedRace start(course);
    const Car& car = start.car();
    std::string line;
    const std::optional<Replay> best = ReadReplayFile((folder / "replays" / kBestLapFile).string(), course, car, &line);
    ASSERT_TRUE(best) << line;
    ASSERT_TRUE(ReadReplayFile((folder / "replays" / kLastRaceFile).string(), course, car, &line)) << line;
    const std::optional<GhostLap> ghost = BestLapOf(*best, course);
    ASSERT_TRUE(ghost);

    // A second game drives the same race with that ghost from its first lap
    // on: at tick n of a lap the ghost is the best lap's car at its step n.
    const DrivenRace second = Drive(folder, true, 2600);
    EXPECT_EQ(second.after, on.after) << "the ghost changes nothing";
    std::size_t shown = 0;
    for (std::size_t i = 0; i < second.after.size(); ++i) {
        if (!second.ghostShown[i]) continue;
        ++shown;
        const std::uint32_t step = second.after[i].first - 1;
        const std::uint32_t into = step - second.lapStart[i];
        ASSERT_LT(into, ghost->poses.size());
        EXPECT_EQ(std::memcmp(&second.ghost[i], &ghost->poses[into].world, sizeof(D3DXMATRIX)), 0) << "tick " << i;
    }
    EXPECT_GT(shown, 1000u) << "the ghost drove from the first crossing of the line on";
}

TEST(Replays, WiederholungShowsTheRaceAgainAndEscGoesBackToTheTitle) {
    const std::filesystem::path folder = FreshFolder("replay-show");
    ReplayGame session(KeptIn(folder));
    RecordingPlatform& platform = session.platform;
    ASSERT_TRUE(session.Start());
    Game& game = session.game();
    session.Device()->recording = false;
    Autopilot pilot(game.course);
    const HWND window = game.shell.mainWindow;
    // The player's race: its steps' car states, to be seen again.
    std::vector<std::uint32_t> driven;
    std::vector<std::uint8_t> stepsDriven;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> shown;  // the step reached after a tick, and the car
    session.Play(1500 + 700, [&](std::uint64_t tick) {
        platform.SetKeyDown(DIK_SPACE, tick < 3);
        if (tick < 1500) {
            if (!game.race.record.steps.empty()) driven.resize(game.race.record.StepCount(), CarStateHash(game.car));
            if (game.race.titleShowing) return;
            HoldAutopilotKeys(platform, pilot, game.car);
            return;
        }
        if (tick == 1500) {
            platform.ReleaseAllKeys();
            stepsDriven = game.race.record.steps;
            ASSERT_FALSE(game.race.record.laps.empty()) << "a lap was driven";
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_REPLAY, 0), 0);
            ASSERT_TRUE(game.show.on);
            return;
        }
        if (!game.show.on) return;
        // The replay's car, step for step the player's; keys do nothing to it.
        platform.SetKeyDown(DIK_LEFT, true);
        if (game.show.next > 0) shown.push_back({game.show.next, CarStateHash(game.car)});
        if (tick == 1600) PostMessageA(window, WM_KEYDOWN, '4', 0);
        if (tick == 1700) PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    // A hundred ticks at its speed, then at four times it.
    ASSERT_FALSE(shown.empty());
    EXPECT_GT(shown.back().first, 100u + 4u * 90u);
    for (const auto& [steps, car] : shown) {
        ASSERT_LE(steps, driven.size());
        ASSERT_EQ(car, driven[steps - 1]) << "after step " << steps;
    }
    EXPECT_FALSE(game.show.on) << "Esc went back to the title";
    session.End();
    // What was kept is the player's race, not the replay.
    const Course course((DataFolder() / "course.txt").string());
    std::string line;
    const std::optional<Replay> last =
        ReadReplayFile((folder / "replays" / kLastRaceFile).string(), course, RecordedRace(course).car(), &line);
    ASSERT_TRUE(last) << line;
    // The title's flight ended by itself after the replay, and a new race went on from the start.
    ASSERT_GT(last->steps.size(), stepsDriven.size());
    EXPECT_TRUE(std::equal(stepsDriven.begin(), stepsDriven.end(), last->steps.begin()));
    EXPECT_TRUE(last->steps[stepsDriven.size()] & kStepNewRace);
    EXPECT_TRUE(ProveReplay(*last, course).Holds());
}

namespace {

// A game in `files` that drives a lap, ends with Esc and enters `name` in the
// table; its message boxes are counted into *told when they begin with `told`'s text.
void DriveALapAndEnter(const GameFiles& files, const char* name, const char* boxText = "", int* told = nullptr) {
    ReplayGame session(files);
    session.platform.OnDialog(IDD_NAME_ENTRY, [&](DialogDriver& d) {
        d.TypeText(IDC_NAME_ENTRY, name);
        d.PressKey(VK_RETURN);
    });
    ASSERT_TRUE(session.Start());
    session.Device()->recording = false;
    Game& game = session.game();
    Autopilot pilot(game.course);
    session.Play(1500, [&](std::uint64_t tick) {
        session.platform.SetKeyDown(DIK_SPACE, tick < 3);
        if (game.race.titleShowing) return;
        HoldAutopilotKeys(session.platform, pilot, game.car);
    });
    session.End();
    if (told)
        for (const RecordedMessageBox& box : session.platform.MessageBoxes())
            *told += box.text.rfind(boxText, 0) == 0;
}

}  // namespace

TEST(Replays, AnEntryWithANameKeepsItsRaceAndTheListShowsIt) {
    const std::filesystem::path folder = FreshFolder("replay-entry");
    const GameFiles files = KeptIn(folder);
    DriveALapAndEnter(files, "J\xfcrgen");
    std::vector<std::filesystem::path> entries;
    for (const auto& item : std::filesystem::directory_iterator(folder / "replays"))
        if (item.path().filename().string().rfind("1-", 0) == 0) entries.push_back(item.path());
    ASSERT_EQ(entries.size(), 1u) << "the first place's race";
    const Course course((DataFolder() / "course.txt").string());
    const RecordedRace start(course);
    std::string line;
    for (const std::filesystem::path& file : {entries[0], folder / "replays" / kLastRaceFile}) {
        const std::optional<Replay> kept = ReadReplayFile(file.string(), course, start.car(), &line);
        ASSERT_TRUE(kept) << line;
        EXPECT_EQ(kept->playerName, "J\u00fcrgen") << file;
        EXPECT_TRUE(ProveReplay(*kept, course).Holds()) << file;
    }

    // In the next game the list from the menu has the entry's button, which shows its race.
    ReplayGame session(files);
    bool offered = false;
    session.platform.OnDialog(IDD_HIGHSCORE_RACES, [&](DialogDriver& d) {
        offered = true;
        d.Click(IDC_RACE_PLACE[0]);
    });
    ASSERT_TRUE(session.Start());
    Game& game = session.game();
    SendMessageA(game.shell.mainWindow, WM_COMMAND, MAKEWPARAM(IDM_HIGHSCORE, 0), 0);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(game.show.on);
    EXPECT_EQ(game.show.replay.playerName, "J\u00fcrgen");
    session.End();
}

TEST(Replays, BrokenFilesAreRefusedWithTheirLineAndTheGamePlaysOn) {
    const std::filesystem::path folder = FreshFolder("replay-broken");
    std::filesystem::create_directories(folder / "replays");
    std::ifstream in(std::string(TARVIK_SOURCE_DIR) + "/tests/replay/fixtures/three_laps.t3r", std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ofstream(folder / "replays" / kBestLapFile, std::ios::binary) << good.substr(0, good.size() / 2);
    std::string flipped = good;
    flipped[100] ^= 0x01;
    std::ofstream(folder / "replays" / kLastRaceFile, std::ios::binary) << flipped;
    ReplayGame session(KeptIn(folder));
    ASSERT_TRUE(session.Start());
    session.Device()->recording = false;
    Game& game = session.game();
    EXPECT_FALSE(game.replays.ghost.Lap()) << "no ghost from a file cut short";
    SendMessageA(game.shell.mainWindow, WM_COMMAND, MAKEWPARAM(IDM_REPLAY, 0), 0);
    EXPECT_FALSE(game.show.on);
    ASSERT_EQ(session.platform.MessageBoxes().size(), 1u);
    EXPECT_EQ(session.platform.MessageBoxes()[0].text,
              "Die Wiederholung " + (folder / "replays" / kLastRaceFile).string() +
                  " wird nicht gelesen: ihre Pr\xfc" "fsumme stimmt nicht.");
    // The race goes on as ever.
    session.Play(100, [&](std::uint64_t tick) {
        session.platform.SetKeyDown(DIK_SPACE, tick < 3);
        session.platform.SetKeyDown(DIK_UP, tick > 10);
    });
    EXPECT_GT(game.race.record.StepCount(), 50u);
    session.End();
}

TEST(Replays, ARaceThatCannotBeKeptIsSaidOnceAndLosesNothingElse) {
    const std::filesystem::path folder = FreshFolder("replay-unsaved");
    // A file where the folder of the replays should be: nothing can go there.
    std::ofstream(folder / "replays") << "no folder";
    const GameFiles files = KeptIn(folder);
    testing::internal::CaptureStderr();
    int told = 0;
    DriveALapAndEnter(files, "Ina", "Die Wiederholung konnte nicht gespeichert werden:", &told);
    EXPECT_EQ(told, 1) << "the exit's save and the teardown's both failed; the player is told once";
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "Tarvik 3D: Die Wiederholung " + (folder / "replays" / kLastRaceFile).string() +
                             " konnte nicht gespeichert werden.\n";
    const std::size_t first = said.find(line);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << "said once: " << said;
    // The table is kept all the same.
    std::ifstream table(folder / "high.dat");
    const std::string rows{std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()};
    EXPECT_NE(rows.find("Ina"), std::string::npos) << rows;
}
