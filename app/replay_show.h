// A replay on show in the game's window: the game's own car and race state
// driven by the replay's steps instead of the keys, with its sounds and the
// chase camera and read-outs as they were. F4 pauses, 1, 2 and 4 set the
// speed, Esc (and the replay's end) goes back to the title. Nothing is
// written while it shows: the race the player drove stays aside, and goes
// on being the one kept.
#pragma once

#include <cstdint>
#include <string>

#include "race/race_record.h"
#include "replay/replay_file.h"

class Game;

struct ReplayShow {
    bool on = false;
    Replay replay;
    std::uint32_t next = 0;  // the next step to take
    int speed = 1;           // steps a tick
    std::uint32_t clockBase = 0;
    RaceRecord kept;  // the player's own race while the replay shows
};

// Shows the replay in `path`, or without a path the last race: the one
// driven in this game, else last.t3r. A file that is refused is said in a
// message box (and on the terminal), and the game goes on as it was.
bool StartReplayShow(Game& game, const std::string& path = "");
// One tick of the replay on show: `speed` steps, or none while paused.
void ReplayShowTick(Game& game);
// Back to the title, the player's race kept as it was recorded.
void EndReplayShow(Game& game);
// The keys of a replay's speed, as steps a tick.
struct ReplaySpeedKey {
    unsigned virtualKey;
    int speed;
};
inline constexpr ReplaySpeedKey kReplaySpeedKeys[] = {{'1', 1}, {'2', 2}, {'4', 4}};

// The speed keys while a replay shows; false for any other key.
bool ReplayShowKey(Game& game, unsigned key);
