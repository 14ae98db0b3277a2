// Driving the desktop game from a test: keys as SDL hands them to the window
// system, frames drawn with the window system's events taken first, and the
// dialogs answered once they have been on screen.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <utility>

#include "app/game.h"
#include "platform/core/win_core.h"
#include "platform/sdl/ui_imgui.h"
#include "platform/win.h"

// A key pressed and let go, queued as the keyboard would queue it.
inline bool PressKey(SDL_Scancode key) {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = key;
        e.key.keysym.sym = SDL_GetKeyFromScancode(key);
        if (SDL_PushEvent(&e) != 1) return false;
    }
    return true;
}

// Takes the window system's events and draws `frames` frames of the game,
// the menu bar and dialogs over them.
inline void Frames(Game& game, int frames) {
    for (int i = 0; i < frames; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        game.race.Frame();
    }
}

// For QuietBackend::onEvents: once the dialog on top has been drawn `frames`
// frames, `shown` gets it, and says whether it answered it; a dialog it did
// not answer is given again after as many frames more. `cameOnTop` hears of
// each dialog as it comes on top.
class DialogWatch {
public:
    DialogWatch(int frames, std::function<bool(DialogRuntime&)> shown,
                std::function<void(DialogRuntime&)> cameOnTop = {})
        : frames_(frames), shown_(std::move(shown)), cameOnTop_(std::move(cameOnTop)) {}

    void operator()() {
        auto& stack = State().modalStack;
        if (stack.empty()) return;
        DialogRuntime& d = *stack.back();
        if (&d != showing_) {
            showing_ = &d;
            framesShown_ = 0;
            lastFrame_ = UiLastFrameTime();
            if (cameOnTop_) cameOnTop_(d);
            return;
        }
        if (UiLastFrameTime() != lastFrame_) {
            lastFrame_ = UiLastFrameTime();
            ++framesShown_;
        }
        if (framesShown_ < frames_ || d.ended) return;
        if (shown_(d))
            showing_ = nullptr;
        else
            framesShown_ = 0;
    }

private:
    int frames_;
    std::function<bool(DialogRuntime&)> shown_;
    std::function<void(DialogRuntime&)> cameOnTop_;
    const DialogRuntime* showing_ = nullptr;
    int framesShown_ = 0;
    std::uint64_t lastFrame_ = 0;
};

// Clicks the control `id` of dialog `d`, as the mouse would.
inline void ClickControl(DialogRuntime& d, int id) {
    for (size_t i = 0; i < d.controls.size(); ++i)
        if (d.controls[i].item.id == id) PostToQueue(d.window, kUiClick, i, 0);
}
