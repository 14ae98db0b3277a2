// Fuzzes the replay reader: any bytes are refused or give a replay that
// holds together, and a replay read well, written and read again, is the
// same replay (the bytes may differ: runs of equal flags are joined, counts
// written in their fewest bytes).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "replay/replay_file.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "replay fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Replay replay;
    const ReplayProblem problem = DecodeReplay(data, size, &replay);
    if (problem != ReplayProblem::None) {
        Check(ReplayProblemText(problem)[0] != '\0', "a refusal without its reason");
        Check(replay.steps.empty() && replay.laps.empty(), "a refused file changed the replay");
        return 0;
    }
    Check(replay.steps.size() <= kMaxReplaySteps, "more steps than a day");
    Check(replay.gameVersion.size() <= kMaxTextBytes && replay.playerName.size() <= kMaxTextBytes, "a text too long");
    for (const ReplayLap& lap : replay.laps)
        Check(lap.firstTick <= lap.lastTick && lap.lastTick < replay.steps.size(), "a lap outside the race");
    const std::vector<std::uint8_t> written = EncodeReplay(replay);
    Replay again;
    Check(DecodeReplay(written.data(), written.size(), &again) == ReplayProblem::None, "written back, refused");
    Check(again.courseHash == replay.courseHash && again.carHash == replay.carHash && again.date == replay.date &&
              again.gameVersion == replay.gameVersion && again.playerName == replay.playerName &&
              again.steps == replay.steps && again.laps.size() == replay.laps.size(),
          "written back, another replay");
    for (std::size_t i = 0; i < replay.laps.size(); ++i)
        Check(again.laps[i].milliseconds == replay.laps[i].milliseconds &&
                  again.laps[i].firstTick == replay.laps[i].firstTick &&
                  again.laps[i].lastTick == replay.laps[i].lastTick,
              "written back, other laps");
    return 0;
}
