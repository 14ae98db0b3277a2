// The X error trap of native_window.h.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/core/lasting.h"
#include "platform/sdl/native_window.h"
#include "platform/port/port_texts.h"

namespace {

// State shared by the traps of all threads: lock guards set and previous, firstLock guards first
// and reported.
struct Traps {
    std::mutex lock;
    int set = 0;  // traps set on all threads
    XErrorHandler previous = nullptr;
    std::mutex firstLock;
    std::string first;  // the first error caught in the run, as Xlib words it
    bool reported = false;
};

Traps& AllTraps() {
    static Lasting<Traps> traps;
    return *traps;
}

// This thread's traps and the errors they caught.
thread_local int trapsHere = 0;
thread_local unsigned errorsHere = 0;

// The Xlib error handler while any trap exists: it counts the error on the calling thread and
// keeps the text of only the first error, for Report.
int NoteError(Display* display, XErrorEvent* event) {
    Traps& t = AllTraps();
    // A thread holding no trap hands the error to the handler that was there before, or ignores it
    // if there was none.
    if (trapsHere == 0) return t.previous ? t.previous(display, event) : 0;
    ++errorsHere;
    std::lock_guard<std::mutex> guard(t.firstLock);
    if (t.first.empty()) {
        char text[256] = "";
        XGetErrorText(display, event->error_code, text, sizeof text);
        t.first = std::string(text) + ", Anfrage " + std::to_string(event->request_code) + "." +
                  std::to_string(event->minor_code);
    }
    return 0;
}

Display* DisplayOf(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

}  // namespace

XErrorTrap::XErrorTrap() {
    Traps& t = AllTraps();
    std::lock_guard<std::mutex> guard(t.lock);
    // Only the first trap installs the handler and keeps the previous one, which the last trap to
    // end puts back.
    if (t.set++ == 0) t.previous = XSetErrorHandler(&NoteError);
    ++trapsHere;
    // Caught and Report compare against this count, so they see only errors raised after this trap
    // began.
    start_ = errorsHere;
}

XErrorTrap::~XErrorTrap() {
    Traps& t = AllTraps();
    std::lock_guard<std::mutex> guard(t.lock);
    --trapsHere;
    if (--t.set == 0) XSetErrorHandler(t.previous);
}

bool XErrorTrap::Caught(SDL_Window* window) {
    // XSync makes the server return errors for requests already sent before the count is compared;
    // a window not on X skips it.
    if (Display* display = DisplayOf(window)) XSync(display, False);
    return errorsHere != start_;
}

void XErrorTrap::Report() const {
    Traps& t = AllTraps();
    std::lock_guard<std::mutex> guard(t.firstLock);
    // Printed at most once per run, and only when this trap caught an error.
    if (t.reported || errorsHere == start_) return;
    t.reported = true;
    std::fprintf(stderr, PortTerminalText("Tarvik 3D: OpenGL l\u00e4sst sich nicht einrichten (X-Fehler: %s).\n"),
                 t.first.c_str());
}
