/*
 * Swaps the player's race for a replay and back again. StartReplayShow moves the race record aside
 * into show.kept, points the race's clock at the replay's step counter and restarts the race.
 * ReplayShowTick then feeds the replay's step flags to the car, one race frame per step.
 * EndReplayShow returns the kept record, drops the clock and shows the title again. ReplayShowKey
 * only changes how many steps a tick takes.
 */
#include "app/replay_show.h"

#include <cstdio>
#include <filesystem>

#include "app/game.h"
#include "app/replays.h"
#include "app/shell.h"
#include "language/language.h"
#include "platform/win.h"
#include "replay/replay_drive.h"

namespace {

// While a replay shows, the race clock is clockBase plus this much per step taken: step 25 reads
// clockBase + 1000.
constexpr std::uint32_t kStepMilliseconds = 40;

// The title as at the start: its flight from the beginning, with its sound.
void ShowTitleAgain(Game& game) {
    RaceState& race = game.race;
    race.titleShowing = 1;
    race.endingShowing = 0;
    race.titleAngle = 0.0f;
    race.titleFlightPhase = 1;
    race.dropPhase = -0.7f;
    race.dropHeight = 10.0f;
    race.dropBase = 4.0f;
    race.ResetTitleCamera();
    GameSounds& sounds = game.sounds;
    // The background sound is only stopped when its slot holds a sound.
    if (sounds.sounds[SOUND_BACKGROUND]) sounds.sounds[SOUND_BACKGROUND]->Stop();
    sounds.Play(SOUND_TITLE, 0);
}

}  // namespace

bool StartReplayShow(Game& game, const std::string& path) {
    RaceState& race = game.race;
    ReplayShow& show = game.show;
    // Nothing starts while the ending is on show; the caller gets false and the game goes on as it
    // was.
    if (race.endingShowing == 1) return false;
    // While a replay already shows, the player's own race sits in show.kept, so a start without a
    // path replays that race and not the replay on show.
    const RaceRecord& own = show.on ? show.kept : race.record;
    Replay replay;
    if (path.empty() && !own.steps.empty()) {
        replay = ReplayOfRace(own, game.course, game.car);
    } else {
        const std::string file = path.empty() ? game.replays.FilePath(kLastRaceFile) : path;
        std::error_code error;
        // Only the default last-race file gets the "no race yet" box when it is absent. A named
        // path that is missing goes on to ReadReplayFile and is refused with its reason.
        if (path.empty() && (file.empty() || !std::filesystem::exists(file, error))) {
            MessageBoxA(game.shell.mainWindow, Tr("Es gibt noch kein Rennen, das sich wiederholen lie\u00dfe."),
                        game.shell.appTitle, MB_OK | MB_ICONINFORMATION);
            return false;
        }
        std::string line, windowLine;
        std::optional<Replay> read = ReadReplayFile(file, game.course, game.car, &line, &windowLine);
        if (!read) {
            std::fprintf(stderr, "Tarvik 3D: %s\n", line.c_str());
            MessageBoxA(game.shell.mainWindow, windowLine.c_str(), game.shell.appTitle, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        replay = std::move(*read);
    }

    // As a new race does, the race on the road goes; its steps stay kept.
    SetPaused(game, false);
    if (race.titleShowing == 1) race.EndTitle();
    // Only the first start sets the player's race aside and installs the clock. Starting another
    // replay over one on show keeps the kept race and replaces just the replay.
    if (!show.on) {
        show.kept = std::move(race.record);
        show.on = true;
        game.replays.watching = true;
        // The clock follows the steps taken, not real time, so speed 4 moves it 160 ms per tick
        // and a pause stops it.
        race.clock = [&show] { return show.clockBase + show.next * kStepMilliseconds; };
    }
    // The race restarts with an empty record; EndReplayShow later moves the kept one back over it.
    race.record = RaceRecord{};
    show.replay = std::move(replay);
    show.next = 0;
    show.speed = 1;
    show.clockBase = timeGetTime();
    race.StartNewRace();
    return true;
}

void ReplayShowTick(Game& game) {
    ReplayShow& show = game.show;
    RaceState& race = game.race;
    if (race.paused) {
        race.Frame();  // draws, steps nothing
        return;
    }
    // At speed 2 each tick takes two steps and draws two frames. Running out of steps partway
    // through a tick ends the show at once.
    for (int i = 0; i < show.speed; ++i) {
        if (show.next >= show.replay.steps.size()) {
            EndReplayShow(game);
            return;
        }
        const std::uint8_t flags = show.replay.steps[show.next++];
        // A step flagged as a new race restarts the race before that step's driving flags are
        // applied.
        if (flags & kStepNewRace) race.StartNewRace();
        ApplyDrivingFlags(flags, game.car);
        race.Frame();
    }
}

void EndReplayShow(Game& game) {
    ReplayShow& show = game.show;
    // With no show on this does nothing, so a second call after the show has ended changes
    // nothing.
    if (!show.on) return;
    RaceState& race = game.race;
    SetPaused(game, false);
    race.clock = nullptr;
    race.record = std::move(show.kept);
    show.kept = RaceRecord{};
    show.replay = Replay{};
    show.on = false;
    game.replays.watching = false;
    game.replays.Resync();
    // The player's next race starts afresh, as after "Neues Spiel".
    race.StartNewRace();
    ShowTitleAgain(game);
}

bool ReplayShowKey(Game& game, unsigned key) {
    if (!game.show.on) return false;
    // Only '1', '2' and '4' match. Any other key returns false and leaves the speed as it was.
    for (const ReplaySpeedKey& speed : kReplaySpeedKeys)
        if (speed.virtualKey == key) {
            game.show.speed = speed.speed;
            return true;
        }
    return false;
}
