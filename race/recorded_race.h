// A recorded race driven again without a window, a device or a sound: the
// car, the race state and the course's gates, step by recorded step, as the
// game drove them. Its own record, kept as it drives, must come out as the
// one it was given.
#pragma once

#include <cstdint>

#include "race/car.h"
#include "race/keyboard.h"
#include "race/race_state.h"
#include "race/race_view.h"
#include "sound/game_sounds.h"

class RecordedRace {
public:
    // Drives over `course`, which must outlive it. The race starts as the
    // game's does when the title ends.
    explicit RecordedRace(const Course& course);
    RecordedRace(const RecordedRace&) = delete;
    RecordedRace& operator=(const RecordedRace&) = delete;

    // One step with the recorded flags.
    void Step(std::uint8_t flags);

    const Car& car() const { return car_; }
    const RaceState& race() const { return race_; }

private:
    class NoView : public RaceView {
    public:
        bool CreateGraphics() override { return true; }
        void DrawTitleScene() override {}
        void DrawEndingScene() override {}
        void DrawBeforeStep() override {}
        void DrawAfterStep() override {}
    };

    NoView view_;
    GameSounds sounds_;
    ControlState controls_;
    D3DPRESENT_PARAMETERS screen_{};
    RaceState race_;
    Car car_;
};
