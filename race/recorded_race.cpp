/*
 * Replays recorded flag bytes with no window, device or sound; each step goes through the same
 * StartNewRace, ApplyDrivingFlags and Frame path the game takes.
 */
#include "race/recorded_race.h"

RecordedRace::RecordedRace(const Course& course)
    : race_(RaceParts{car_, course, controls_, sounds_, screen_, view_}), car_(course, race_, sounds_) {
    // As start-up leaves the race, with the title over.
    race_.lapCount = -1;
    race_.titleShowing = 0;
    race_.endingShowing = 0;
    sounds_.soundOn = 0;
}

void RecordedRace::Step(std::uint8_t flags) {
    if (flags & kStepNewRace) race_.StartNewRace();
    if (flags & kStepAfterPause) race_.record.pending |= kStepAfterPause;
    ApplyDrivingFlags(flags, car_);
    race_.Frame();
}
