// Driving the desktop game from a test: keys as SDL hands them to the window
// system, and frames drawn with the window system's events taken first.
#pragma once

#include <SDL.h>

#include "app/game.h"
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
