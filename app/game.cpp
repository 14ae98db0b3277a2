/*
 * Builds the one Game from its files. It reads the settings and prints each problem on stderr,
 * then wires the highscore table and the scene to callbacks that reach back into this Game. At
 * teardown it puts the player's race back and saves the replays. Every failed save, of whichever
 * file, goes through TellNotSaved, which shows at most one message box per kind of file.
 */
#include "app/game.h"

#include <cstdio>

#include "language/language.h"

namespace {

// The settings of the file, each problem with it told on the terminal.
GameSettings ReadSettings(const std::string& path) {
    std::vector<std::string> problems;
    GameSettings settings = LoadSettings(path, &problems);
    for (const std::string& line : problems) std::fprintf(stderr, "%s\n", line.c_str());
    return settings;
}

}  // namespace

Game::Game(const GameFiles& files)
    : race(RaceParts{car, course, controls, sounds, graphics.presentParams, scene}),
      settingsFile(files.settings),
      settings(ReadSettings(files.settings)),
      savedSettings(settings),
      graphics(shell.mainWindow, shell.appTitle),
      course(files.course),
      car(course, race, sounds),
      highscores(files.highscores, files.installedHighscores),
      credits(graphics),
      scene(SceneParts{graphics, meshes, course, race, car, credits, drawStats}),
      replays(files.replays, race.record, course, car),
      replayToShow(files.replayToShow) {
    // The table is saved at the teardown, when the window is gone: the box has no owner.
    highscores.OnSaveFailed([this](const std::string& path) { TellNotSaved(SavedFile::Highscores, path, nullptr); });
    // The scene gets its ghost from this callback. With the ghost setting off, it returns a
    // default GhostSight. Otherwise it fills in the pose for the race's current step, when the
    // ghost lap has one, and the gap text in either case.
    scene.SetGhost([this] {
        GhostSight sight;
        if (!settings.ghost) return sight;
        if (const GhostPose* pose = replays.ghost.PoseFor(race.record)) {
            sight.shown = true;
            sight.position = pose->position;
            sight.heading = pose->heading;
            sight.world = pose->world;
        }
        sight.gap = replays.ghost.GapFor(race.record);
        return sight;
    });
}

Game::~Game() {
    // A replay on show when the game ends: the player's own race is the one kept.
    if (show.on) {
        // This runs before replays.Save because Save skips everything while watching is set;
        // without this, quitting during a replay would save nothing.
        race.record = std::move(show.kept);
        replays.watching = false;
    }
    std::string failed;
    if (!replays.Save(&failed)) TellNotSaved(SavedFile::Replays, failed, nullptr);
}

bool Game::SaveSettingsFile() {
    // Without a file, the settings live in memory only, and that counts as saved.
    if (settingsFile.empty()) return true;
    if (!SaveSettings(settingsFile, settings, &savedSettings)) return false;
    // The baseline moves only after a successful write, so after a failed save the changes still
    // count as changed on the next try.
    savedSettings = settings;
    return true;
}

void Game::TellNotSaved(SavedFile file, const std::string& path, HWND owner) {
    // There is one flag per kind of file, so a second failure of the same kind returns silently.
    bool& told = notSavedTold[int(file)];
    if (told) return;
    told = true;
    const char* what = file == SavedFile::Highscores
                           ? Tr("Die Bestenliste konnte nicht gespeichert werden; sie bleibt, wie sie war:")
                       : file == SavedFile::Settings ? Tr("Die Einstellungen gelten, konnten aber nicht gespeichert werden:")
                                                     : Tr("Die Wiederholung konnte nicht gespeichert werden:");
    // The box breaks its lines at '\r', so the path stands on its own line.
    const std::string text = std::string(what) + "\r" + path;
    MessageBoxA(owner, text.c_str(), shell.appTitle, MB_OK | MB_ICONEXCLAMATION);
}
