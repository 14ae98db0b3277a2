// Windows, the message queue, timers, menus, accelerators and the small
// calls around them; independent of the backend.
#include "platform/core/win_core.h"
#include "platform/port/frame_pacing.h"

#include "platform/core/lasting.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/dinput.h"

namespace {


// Class names match case-insensitively, and a null name never matches.
bool SameName(const std::string& a, const char* b) { return b && strcasecmp(a.c_str(), b) == 0; }

// Only top-level windows with a native window are destroyed through the back-end. No WM_DESTROY is
// sent, and the other kinds are simply dropped.
void DropWindowObjects(WinState& state) {
    for (auto& w : state.windows)
        if (w->kind == WindowObject::Kind::TopLevel && w->native) Backend().DestroyNativeWindow(*w);
    state.windows.clear();
    state.liveWindows.clear();
}

// A window handle is the object's own address. The new address goes into liveWindows, which
// WindowOf checks, so a stale handle is refused rather than followed.
WindowObject* NewWindow(WindowObject::Kind kind) {
    WinState& state = State();
    state.windows.push_back(std::make_unique<WindowObject>());
    WindowObject* w = state.windows.back().get();
    w->kind = kind;
    state.liveWindows.insert(w);
    return w;
}

// The handle is made invalid before the owning pointer is erased. Erasing frees the object.
void RemoveWindowObject(WindowObject* w) {
    WinState& state = State();
    state.liveWindows.erase(w);
    auto& windows = state.windows;
    windows.erase(std::remove_if(windows.begin(), windows.end(), [w](const auto& p) { return p.get() == w; }),
                  windows.end());
}

// Only removes the handles of this menu and all its submenus from the live set. The objects are
// freed by whoever owns the top-level menu.
void ForgetMenuTree(MenuObject* menu) {
    State().liveMenus.erase(menu);
    for (auto& item : menu->items)
        if (item.popup) ForgetMenuTree(item.popup.get());
}

// An item becomes a popup if it has children or carries MF_POPUP, so a flagged item with no
// children still gets an empty submenu. Each submenu records its parent, which DestroyMenu uses to
// refuse submenus.
std::unique_ptr<MenuObject> BuildMenu(const std::vector<MenuItemTemplate>& items, MenuObject* parent) {
    auto menu = std::make_unique<MenuObject>();
    menu->parent = parent;
    State().liveMenus.insert(menu.get());
    for (const MenuItemTemplate& t : items) {
        MenuObject::Item item;
        item.text = t.text;
        item.id = t.id;
        item.flags = t.flags;
        if (!t.items.empty() || (t.flags & MF_POPUP)) {
            item.flags |= MF_POPUP;
            item.popup = BuildMenu(t.items, menu.get());
        }
        menu->items.push_back(std::move(item));
    }
    return menu;
}

// By position, only this menu's own items are indexed. By command, the search goes depth-first: a
// popup's submenu is searched in place of the popup item itself, so popup items never match by id.
// Separators are skipped, and the first match wins.
MenuObject::Item* FindMenuItem(MenuObject* menu, UINT item, UINT flags) {
    if (!menu) return nullptr;
    if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
    for (auto& entry : menu->items) {
        if (entry.popup) {
            if (MenuObject::Item* found = FindMenuItem(entry.popup.get(), item, flags)) return found;
        } else if (!(entry.flags & MF_SEPARATOR) && entry.id == item) {
            return &entry;
        }
    }
    return nullptr;
}

void UpdateTimers(DWORD now) {
    for (Timer& t : State().timers) {
        // The signed difference stays correct across the wrap of the millisecond clock.
        auto late = static_cast<std::int32_t>(now - t.nextDue);
        if (late >= 0) {
            // dueSince keeps the first expiry not yet collected, so NextMessage can serve the
            // timer that has waited longest.
            if (!t.pending) t.dueSince = t.nextDue;
            t.pending = true;
            // Expiries missed while the message was unread are lost, as on Windows.
            DWORD periods = static_cast<DWORD>(late) / t.period + 1;
            t.nextDue += periods * t.period;
        }
    }
}

bool InRange(UINT message, UINT filterMin, UINT filterMax) {
    // As with Windows, a range of 0 to 0 means no filter.
    if (filterMin == 0 && filterMax == 0) return true;
    return message >= filterMin && message <= filterMax;
}

MSG MakeMsg(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Backend().Now();
    return m;
}

}  // namespace

// The one shared state behind every window, menu, timer and queue call.
WinState& State() {
    static Lasting<WinState> state;
    return *state;
}

// Resets everything to the empty state. Windows are dropped without WM_DESTROY, and the activity
// counter is bumped as every change here does.
void DropWindowState() {
    WinState& state = State();
    DropWindowObjects(state);
    state.classes.clear();
    state.menus.clear();
    state.liveMenus.clear();
    state.accelerators.clear();
    state.queue.clear();
    state.timers.clear();
    state.quitPosted = false;
    state.quitCode = 0;
    state.modalStack.clear();
    state.padInput = false;
    ++state.activity;
}

WindowObject* WindowOf(HWND window) {
    if (!window) return nullptr;
    // Null and unknown handles both give nullptr, so callers need only one check.
    return State().liveWindows.count(window) ? window : nullptr;
}

MenuObject* MenuOf(HMENU menu) {
    if (!menu) return nullptr;
    return State().liveMenus.count(menu) ? menu : nullptr;
}

// Walks owners up to a top-level window. The guard caps the walk at 64 steps, so an owner cycle
// cannot hang; after that the window reached is returned as it is. A chain that breaks gives
// nullptr.
WindowObject* RootOf(WindowObject* window) {
    int guard = 0;
    while (window && window->kind != WindowObject::Kind::TopLevel && guard++ < 64) window = WindowOf(window->owner);
    return window;
}

// ---------------------------------------------------------------------------
// Instance, classes, windows

HINSTANCE GetModuleHandleA(LPCSTR) {
    // Every module name gives the same instance.
    static InstanceObject instance;
    return &instance;
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    // Refuses a wrong cbSize, a missing procedure or name, a veto from the back-end, and a name
    // already registered in any letter case.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpfnWndProc || !wc->lpszClassName) return 0;
    if (!Backend().AllowRegisterClass()) return 0;
    WinState& state = State();
    for (const WindowClass& c : state.classes)
        if (SameName(c.name, wc->lpszClassName)) return 0;
    WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    c.smallIcon = wc->hIconSm;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    // -1 marks a class without a menu.
    c.menuId = wc->lpszMenuName ? ResourceIdOf(wc->lpszMenuName) : -1;
    state.classes.push_back(c);
    // Atoms count up from 0xC000 by the class's place in the list, so the first class gets 0xC000.
    return static_cast<ATOM>(0xC000 + state.classes.size() - 1);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    auto& classes = State().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (SameName(it->name, className)) {
            classes.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    const WindowClass* wc = nullptr;
    for (const WindowClass& c : State().classes)
        if (SameName(c.name, className)) wc = &c;
    // Names are compared the same way as in RegisterClassExA. An unknown class gives nullptr
    // without making an object.
    if (!wc) return nullptr;
    // Child windows are not made this way in this program.
    if (style & WS_CHILD) return nullptr;

    WindowObject* w = NewWindow(WindowObject::Kind::TopLevel);
    w->className = wc->name;
    w->text = windowName ? windowName : "";
    w->proc = wc->proc;
    w->style = style;
    w->exStyle = exStyle;
    w->owner = WindowOf(parent);
    w->icon = wc->icon ? wc->icon : wc->smallIcon;
    w->x = x;
    w->y = y;
    // CW_USEDEFAULT gives 800 by 600. Any other size is raised to at least 1 pixel.
    w->outerWidth = width == CW_USEDEFAULT ? 800 : std::max(width, 1);
    w->outerHeight = height == CW_USEDEFAULT ? 600 : std::max(height, 1);
    // A menu passed in is used only if it is a live handle. Only with no menu passed is the class
    // menu loaded, and the window then owns it.
    if (menu && MenuOf(menu))
        w->menu = menu;
    else if (!menu && wc->menuId >= 0)
        w->menu = LoadMenuA(wc->instance, MAKEINTRESOURCEA(wc->menuId));
    w->clientWidth = w->outerWidth;
    // The client area starts as the outer size minus the menu bar, never below 0.
    // SetClientFromDrawable later refines it from the real drawable.
    w->clientHeight = std::max(0, w->outerHeight - (w->menu ? Backend().MenuBarHeight() : 0));

    if (!Backend().CreateNativeWindow(*w)) {
        // Only a menu loaded here from the class is destroyed on failure. A menu passed in is left
        // to the caller.
        if (w->menu && !menu) DestroyMenu(w->menu);
        RemoveWindowObject(w);
        return nullptr;
    }

    CREATESTRUCTA create{};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = w->menu;
    create.hwndParent = parent;
    create.cx = w->outerWidth;
    create.cy = w->outerHeight;
    // CW_USEDEFAULT positions are reported to WM_CREATE as 0.
    create.x = x == CW_USEDEFAULT ? 0 : x;
    create.y = y == CW_USEDEFAULT ? 0 : y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    // As on Windows, -1 from WM_CREATE aborts creation. DestroyWindow then still sends WM_DESTROY.
    if (SendMessageA(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    return w;
}

// For example, an 800 by 600 drawable with a menu bar of 20 pixels gives an 800 by 580 client
// area. In full screen it stays 800 by 600.
void SetClientFromDrawable(WindowObject& w, int drawableWidth, int drawableHeight) {
    w.clientWidth = std::max(0, drawableWidth);
    // In full screen the picture takes the whole screen, and the menu bar
    // shows over it only when asked for.
    const bool menuBar = w.menu && !w.fullScreen;
    w.clientHeight = std::max(0, drawableHeight - (menuBar ? Backend().MenuBarHeight() : 0));
}

// The width goes in the low 16 bits and the height in the high 16 bits. A message with the same
// type and size as the last one sent is skipped, while the first is always sent.
void SendSizeMessage(WindowObject& w, WPARAM type, int width, int height) {
    LPARAM size = MAKELPARAM(static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (w.sizeSent && w.lastSizeType == type && w.lastSizeParam == size) return;
    w.sizeSent = true;
    w.lastSizeType = type;
    w.lastSizeParam = size;
    SendMessageA(&w, WM_SIZE, type, size);
}

// Returns whether the window was visible before. SW_HIDE sends no WM_SIZE. Minimizing reports
// SIZE_MINIMIZED with 0 by 0.
BOOL ShowWindow(HWND window, int showCommand) {
    WindowObject* w = WindowOf(window);
    if (!w || w->kind != WindowObject::Kind::TopLevel) return FALSE;
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    switch (showCommand) {
        case SW_HIDE:
            w->visible = false;
            Backend().ShowNativeWindow(*w, showCommand);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            w->visible = true;
            w->minimized = true;
            Backend().ShowNativeWindow(*w, showCommand);
            SendSizeMessage(*w, SIZE_MINIMIZED, 0, 0);
            break;
        default: {
            bool firstOrRestored = !w->visible || w->minimized || !w->sizeSent;
            w->visible = true;
            w->minimized = false;
            // SW_SHOWMAXIMIZED sets the maximized state and SW_RESTORE clears it. Other commands
            // keep whatever it was.
            if (showCommand == SW_SHOWMAXIMIZED) w->maximized = true;
            if (showCommand == SW_RESTORE) w->maximized = false;
            Backend().ShowNativeWindow(*w, showCommand);
            // The back-end may run window code that destroys the window, so the handle is checked
            // again before w is touched.
            if (!WindowOf(window)) return wasVisible;
            SendSizeMessage(*w, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, w->clientWidth, w->clientHeight);
            // A repaint is asked for only when the window first appears or comes back from hidden
            // or minimized.
            if (firstOrRestored && WindowOf(window)) {
                w->needsPaint = true;
                ++State().activity;
            }
            break;
        }
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND window) {
    WindowObject* w = WindowOf(window);
    if (!w) return FALSE;
    // WM_PAINT is sent directly, bypassing the queue, and only when a paint is pending and the
    // window is visible.
    if (w->needsPaint && w->visible) SendMessageA(w, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL DestroyWindow(HWND window) {
    WindowObject* w = WindowOf(window);
    // The destroying flag makes a second call from inside the WM_DESTROY handler return FALSE
    // instead of recursing.
    if (!w || w->kind != WindowObject::Kind::TopLevel || w->destroying) return FALSE;
    w->destroying = true;
    // As on Windows, the window is off the screen before WM_DESTROY arrives.
    if (w->visible) {
        w->visible = false;
        Backend().ShowNativeWindow(*w, SW_HIDE);
    }
    SendMessageA(w, WM_DESTROY, 0, 0);

    WinState& state = State();
    auto& timers = state.timers;
    // Timers and posted messages for the window are dropped, so none can reach the handle after it
    // is freed.
    timers.erase(std::remove_if(timers.begin(), timers.end(), [w](const Timer& t) { return t.window == w; }),
                 timers.end());
    auto& queue = state.queue;
    queue.erase(std::remove_if(queue.begin(), queue.end(), [w](const MSG& m) { return m.hwnd == w; }), queue.end());
    // This also destroys a menu the caller passed to CreateWindowExA. DestroyMenu clears the menu
    // from every window that uses it.
    if (w->menu) DestroyMenu(w->menu);
    if (w->native) Backend().DestroyNativeWindow(*w);
    RemoveWindowObject(w);
    ++state.activity;
    return TRUE;
}

BOOL IsWindow(HWND window) { return WindowOf(window) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND window) {
    WindowObject* w = WindowOf(window);
    return w && w->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
    WindowObject* w = WindowOf(window);
    return w && w->minimized ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    WindowObject* w = WindowOf(window);
    if (!w) return FALSE;
    BOOL wasDisabled = w->disabledCount > 0 ? TRUE : FALSE;
    // Disabling does not nest: one enable call clears any number of disables. The return value is
    // the previous disabled state.
    w->disabledCount = enable ? 0 : std::max(1, w->disabledCount);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    WindowObject* w = WindowOf(window);
    return w && w->disabledCount == 0 ? TRUE : FALSE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    WindowObject* w = WindowOf(window);
    if (!w || !rect) return FALSE;
    rect->left = rect->top = 0;
    // A minimized window reports an empty client area.
    rect->right = w->minimized ? 0 : w->clientWidth;
    rect->bottom = w->minimized ? 0 : w->clientHeight;
    return TRUE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    WindowObject* w = WindowOf(window);
    if (!w) return FALSE;
    // A control's text belongs to its own procedure, so it is set through WM_SETTEXT. Dialogs only
    // store the text, and top-level windows also update their title.
    if (w->kind == WindowObject::Kind::Control) {
        SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        return TRUE;
    }
    w->text = text ? text : "";
    if (w->kind == WindowObject::Kind::TopLevel) Backend().SetNativeTitle(*w);
    return TRUE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int maxCount) {
    WindowObject* w = WindowOf(window);
    if (!w || !buffer || maxCount <= 0) return 0;
    if (w->kind == WindowObject::Kind::Control)
        return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                             reinterpret_cast<LPARAM>(buffer)));
    // Copies at most maxCount - 1 bytes and returns the length without the NUL.
    size_t n = std::min(w->text.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(buffer, w->text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
    // A null window marks every top-level window. The rectangle and erase arguments are ignored,
    // so the whole window is repainted.
    if (!window) {
        for (auto& w : State().windows)
            if (w->kind == WindowObject::Kind::TopLevel) w->needsPaint = true;
        ++State().activity;
        return TRUE;
    }
    WindowObject* w = WindowOf(window);
    if (!w) return FALSE;
    w->needsPaint = true;
    ++State().activity;
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
    WindowObject* w = WindowOf(window);
    if (!w) return FALSE;
    // A part of the client area leaves the rest to be painted.
    bool whole = !rect || (rect->left <= 0 && rect->top <= 0 && rect->right >= w->clientWidth &&
                           rect->bottom >= w->clientHeight);
    if (whole) w->needsPaint = false;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Messages

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    WindowObject* w = WindowOf(window);
    if (!w) return 0;
    // WM_CLOSE destroys the window and WM_PAINT validates it. Every message returns 0.
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_PAINT:
            w->needsPaint = false;
            return 0;
        default:
            return 0;
    }
}

// Appends to the first-in, first-out queue. A null window makes a thread message.
void PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State().queue.push_back(MakeMsg(window, message, wParam, lParam));
    ++State().activity;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed and posts a thread message. A non-null handle must be live.
    if (window && !WindowOf(window)) return FALSE;
    PostToQueue(window, message, wParam, lParam);
    return TRUE;
}

// Runs synchronously, with no queue involved. Controls and dialogs have built-in procedures;
// top-level windows use the class procedure copied at creation.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowObject* w = WindowOf(window);
    if (!w) return 0;
    ++State().activity;
    switch (w->kind) {
        case WindowObject::Kind::Control:
            return ControlWindowProc(*w, message, wParam, lParam);
        case WindowObject::Kind::Dialog:
            return DialogWindowProc(*w, message, wParam, lParam);
        default:
            return w->proc ? w->proc(window, message, wParam, lParam) : 0;
    }
}

// Only sets the flag. WM_QUIT is produced by NextMessage once the queue is empty, and a second
// call overwrites the exit code.
void PostQuitMessage(int exitCode) {
    State().quitPosted = true;
    State().quitCode = exitCode;
    ++State().activity;
}

// Priority follows Windows: posted messages in order, then WM_QUIT, then WM_PAINT, then WM_TIMER.
// WM_QUIT ignores both filters.
bool NextMessage(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    WinState& state = State();
    for (auto it = state.queue.begin(); it != state.queue.end(); ++it) {
        if ((filter && it->hwnd != filter) || !InRange(it->message, filterMin, filterMax)) continue;
        *msg = *it;
        // The message is copied before erasing, and the loop returns at once, so the invalid
        // iterator is never used.
        if (remove) state.queue.erase(it);
        return true;
    }
    if (state.quitPosted) {
        *msg = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0);
        if (remove) state.quitPosted = false;
        return true;
    }
    if (InRange(WM_PAINT, filterMin, filterMax)) {
        for (auto& w : state.windows) {
            if (w->kind != WindowObject::Kind::TopLevel || !w->needsPaint || !w->visible) continue;
            if (filter && w.get() != filter) continue;
            // WM_PAINT stays due until the window is validated.
            *msg = MakeMsg(w.get(), WM_PAINT, 0, 0);
            return true;
        }
    }
    if (InRange(WM_TIMER, filterMin, filterMax) && !state.timers.empty()) {
        UpdateTimers(Backend().Now());
        // The one pending longest first: a short timer always due again
        // (the game's tick behind slow frames) must not starve the others.
        Timer* first = nullptr;
        for (Timer& t : state.timers) {
            if (!t.pending || (filter && t.window != filter)) continue;
            // Wrap-safe comparison of dueSince: the timer whose first uncollected expiry is oldest
            // wins.
            if (!first || static_cast<std::int32_t>(t.dueSince - first->dueSince) < 0) first = &t;
        }
        if (first) {
            *msg = MakeMsg(first->window, WM_TIMER, first->id, reinterpret_cast<LPARAM>(first->proc));
            // Peeking without removal leaves the timer pending, so the same timer is returned
            // again.
            if (remove) first->pending = false;
            return true;
        }
    }
    return false;
}

// Returns 0 when any timer is pending or overdue. Otherwise it returns the milliseconds to the
// nearest expiry, or kWaitForever with no timers; for example, timers due in 30 and 12 give 12.
DWORD TimeToNextTimer() {
    WinState& state = State();
    if (state.timers.empty()) return kWaitForever;
    DWORD now = Backend().Now();
    DWORD best = kWaitForever;
    for (const Timer& t : state.timers) {
        if (t.pending) return 0;
        auto left = static_cast<std::int32_t>(t.nextDue - now);
        if (left <= 0) return 0;
        best = std::min(best, static_cast<DWORD>(left));
    }
    return best;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    // A filter window that is not live fails at once, without pumping events.
    if (!msg || (window && !WindowOf(window))) return FALSE;
    Backend().PumpEvents();
    bool remove = (removeFlags & PM_REMOVE) != 0;
    if (NextMessage(msg, window, filterMin, filterMax, remove)) return TRUE;
    // The polling pattern of a game loop: wait for the next event or timer
    // expiry instead of returning at once, so the loop does not spin.
    if (!remove && !window && filterMin == 0 && filterMax == 0) Backend().Idle(TimeToNextTimer());
    return FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    // Returns -1 for bad arguments, 0 for WM_QUIT and 1 for anything else. It idles until an event
    // or the next timer expiry instead of spinning.
    if (!msg || (window && !WindowOf(window))) return -1;
    for (;;) {
        Backend().PumpEvents();
        if (NextMessage(msg, window, filterMin, filterMax, true)) return msg->message == WM_QUIT ? 0 : 1;
        Backend().Idle(TimeToNextTimer());
    }
}

// No character messages are produced, and FALSE is always returned.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    // A timer with a procedure calls that procedure with the message time, and the window
    // procedure is not involved.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    // Thread messages have no window to go to and are dropped here.
    if (!msg->hwnd) return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace {

// Declared ahead so that SetTimer and SetFrameTimer can call it.
UINT_PTR MakeTimer(HWND window, UINT_PTR id, UINT elapse, UINT shortest, TIMERPROC proc);

}  // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    // SetTimer intervals are raised to at least 10 ms, while SetFrameTimer allows 1 ms and never
    // uses a timer procedure.
    return MakeTimer(window, id, elapse, 10u, proc);
}

UINT_PTR SetFrameTimer(HWND window, UINT_PTR id, UINT milliseconds) {
    return MakeTimer(window, id, milliseconds, 1u, nullptr);
}

int DisplayRefreshRate(HWND window) {
    WindowObject* w = WindowOf(window);
    // Asks for the refresh rate of the window's top-level root. An invalid handle gives 0.
    return w ? Backend().RefreshRate(*RootOf(w)) : 0;
}

BOOL SetPresentSync(HWND window, BOOL sync) {
    WindowObject* w = WindowOf(window);
    return w && Backend().SetPresentSync(*RootOf(w), sync != FALSE) ? TRUE : FALSE;
}

namespace {

UINT_PTR MakeTimer(HWND window, UINT_PTR id, UINT elapse, UINT shortest, TIMERPROC proc) {
    // A window handle that is not live gives 0.
    if (window && !WindowOf(window)) return 0;
    WinState& state = State();
    if (!window) {
        // Thread timers get fresh ids.
        UINT_PTR next = 1;
        for (const Timer& t : state.timers)
            if (!t.window) next = std::max(next, t.id + 1);
        // The id passed in is ignored. A thread timer takes one past the highest thread timer id,
        // so a new thread timer never replaces an old one.
        id = next;
    }
    // The floor keeps the period non-zero for the division in UpdateTimers. The ceiling keeps due
    // times within the signed range used by the wrap-safe differences.
    elapse = std::clamp<UINT>(elapse, shortest, 0x7FFFFFFFu);
    Timer* timer = nullptr;
    for (Timer& t : state.timers)
        if (t.window == window && t.id == id) timer = &t;
    if (!timer) {
        state.timers.push_back(Timer{});
        timer = &state.timers.back();
    }
    timer->window = window;
    timer->id = id;
    timer->period = elapse;
    timer->nextDue = Backend().Now() + elapse;
    timer->pending = false;
    timer->proc = proc;
    ++state.activity;
    return id == 0 ? 1 : id;
}

}  // namespace

BOOL KillTimer(HWND window, UINT_PTR id) {
    auto& timers = State().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers.end()) return FALSE;
    // WM_TIMER is made from the timer list, not queued, so killing the timer also cancels an
    // expiry not yet collected.
    timers.erase(it);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Menus

HMENU LoadMenuA(HINSTANCE, LPCSTR name) {
    // Each call builds a fresh tree from the template, so loading the same resource twice gives
    // two separate menus.
    const MenuTemplate* t = FindMenuResource(ResourceIdOf(name));
    if (!t) return nullptr;
    State().menus.push_back(BuildMenu(t->items, nullptr));
    return State().menus.back().get();
}

HMENU GetMenu(HWND window) {
    WindowObject* w = WindowOf(window);
    return w && w->kind == WindowObject::Kind::TopLevel ? w->menu : nullptr;
}

BOOL SetMenu(HWND window, HMENU menu) {
    WindowObject* w = WindowOf(window);
    if (!w || w->kind != WindowObject::Kind::TopLevel || (menu && !MenuOf(menu))) return FALSE;
    // One menu for another keeps the client area; a window gaining or losing
    // its menu bar is not something the game does.
    if ((w->menu != nullptr) != (menu != nullptr)) return FALSE;
    w->menu = menu;
    ++State().activity;
    return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
    MenuObject* m = MenuOf(menu);
    // Submenus belong to their parent menu and are refused, as are unknown handles.
    if (!m || m->parent) return FALSE;
    for (auto& w : State().windows)
        if (w->menu == m) w->menu = nullptr;
    // Windows are detached first and the handles forgotten before the tree is freed, so a stale
    // handle fails in MenuOf.
    ForgetMenuTree(m);
    auto& menus = State().menus;
    menus.erase(std::remove_if(menus.begin(), menus.end(), [m](const auto& p) { return p.get() == m; }),
                menus.end());
    return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuObject::Item* entry = FindMenuItem(MenuOf(menu), item, flags);
    if (!entry) return static_cast<DWORD>(-1);
    DWORD previous = entry->flags & MF_CHECKED;
    // Only the MF_CHECKED bit of flags is applied. Its other bits serve only to find the item, and
    // a missing item gives 0xFFFFFFFF.
    entry->flags = (entry->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuObject::Item* entry = FindMenuItem(MenuOf(menu), item, flags);
    if (!entry) return -1;
    BOOL previous = static_cast<BOOL>(entry->flags & (MF_GRAYED | MF_DISABLED));
    // Same pattern as CheckMenuItem, for the grayed and disabled bits.
    entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

int GetMenuItemCount(HMENU menu) {
    MenuObject* m = MenuOf(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

HMENU GetSubMenu(HMENU menu, int position) {
    MenuObject* m = MenuOf(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
    // A position that holds a plain item gives nullptr.
    return m->items[position].popup.get();
}

UINT GetMenuItemID(HMENU menu, int position) {
    MenuObject* m = MenuOf(menu);
    // Popup items and positions out of range give -1.
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size() || m->items[position].popup)
        return static_cast<UINT>(-1);
    return m->items[position].id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuObject::Item* entry = FindMenuItem(MenuOf(menu), item, flags);
    if (!entry) return static_cast<UINT>(-1);
    // For a popup, the item count goes above the low byte of flags; for example, 3 items with
    // flags 0x10 give 0x310.
    if (entry->popup) return (static_cast<UINT>(entry->popup->items.size()) << 8) | (entry->flags & 0xFF);
    return entry->flags;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags) {
    MenuObject::Item* entry = FindMenuItem(MenuOf(menu), item, flags);
    if (!entry) return 0;
    // With no buffer, the text length is returned. The text is stored as the template gives it,
    // with any '&' markers.
    if (!buffer || maxCount <= 0) return static_cast<int>(entry->text.size());
    size_t n = std::min(entry->text.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(buffer, entry->text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// ---------------------------------------------------------------------------
// Accelerators

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name) {
    const AcceleratorTable* t = FindAcceleratorResource(ResourceIdOf(name));
    if (!t) return nullptr;
    auto table = std::make_unique<AcceleratorObject>();
    // Each call makes a new table with its own copy of the entries.
    table->entries = t->entries;
    State().accelerators.push_back(std::move(table));
    return State().accelerators.back().get();
}

int TranslateAcceleratorA(HWND window, HACCEL table, const MSG* msg) {
    WindowObject* w = WindowOf(window);
    if (!w || !table || !msg) return 0;
    auto& tables = State().accelerators;
    // Only tables made by LoadAcceleratorsA are accepted.
    if (std::none_of(tables.begin(), tables.end(), [table](const auto& p) { return p.get() == table; })) return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;

    BYTE keys[256];
    Backend().KeyboardSnapshot(keys);
    // The snapshot is indexed by DIK_ codes, and its high bit marks a key held down.
    bool shift = (keys[DIK_LSHIFT] | keys[DIK_RSHIFT]) & 0x80;
    bool control = (keys[DIK_LCONTROL] | keys[DIK_RCONTROL]) & 0x80;
    bool alt = (keys[DIK_LMENU] | keys[DIK_RMENU]) & 0x80;

    for (const ACCEL& a : table->entries) {
        if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam) continue;
        // Modifiers must match exactly, so a Ctrl+S entry does not fire for Ctrl+Shift+S.
        if (shift != ((a.fVirt & FSHIFT) != 0) || control != ((a.fVirt & FCONTROL) != 0) ||
            alt != ((a.fVirt & FALT) != 0))
            continue;
        MenuObject::Item* item = FindMenuItem(MenuOf(w->menu), a.cmd, MF_BYCOMMAND);
        // A disabled menu command still consumes the key but sends nothing. A command with no menu
        // item is always sent.
        if (item && (item->flags & (MF_GRAYED | MF_DISABLED))) return 1;
        // High word 1 marks the WM_COMMAND as coming from an accelerator.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count) {
    auto& tables = State().accelerators;
    if (!table || std::none_of(tables.begin(), tables.end(), [table](const auto& p) { return p.get() == table; }))
        return 0;
    const int held = static_cast<int>(table->entries.size());
    // With no buffer, the entry count is returned. Otherwise the count is clamped to 0 up to that
    // many, and the number copied is returned.
    if (!entries) return held;
    const int copied = std::clamp(count, 0, held);
    std::copy_n(table->entries.begin(), copied, entries);
    return copied;
}

// ---------------------------------------------------------------------------
// Icons and cursors

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    int id = ResourceIdOf(name);
    if (!instance) {
        // Stock icons: IDI_APPLICATION and its kin.
        if (id < 32512 || id > 32518) return nullptr;
        // All stock icons share one object under id 0. Icons are cached by id, so loading one
        // again returns the same handle.
        id = 0;
    } else if (!FindIconResource(id)) {
        return nullptr;
    }
    auto& icons = State().icons;
    for (auto& icon : icons)
        if (icon->resourceId == id) return icon.get();
    icons.push_back(std::make_unique<IconObject>());
    icons.back()->resourceId = id;
    return icons.back().get();
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    int id = ResourceIdOf(name);
    // Only stock cursors with a null instance are served, and each id gets one cached object.
    if (instance || id < 32512 || id > 32651) return nullptr;
    static Lasting<std::vector<std::unique_ptr<CursorObject>>> lastingCursors;
    auto& cursors = *lastingCursors;
    for (auto& c : cursors)
        if (c->id == id) return c.get();
    cursors.push_back(std::make_unique<CursorObject>());
    cursors.back()->id = id;
    return cursors.back().get();
}

// ---------------------------------------------------------------------------
// Message boxes, shell, clocks

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::string body = text ? text : "";
    std::string title = caption ? caption : "Error";
    // The back-end decides whether the box is drawn as a dialog in the owner or shown natively. A
    // null caption becomes "Error".
    if (Backend().CanDrawMessageBoxIn(owner)) return RunMessageBoxDialog(owner, body, title, type);
    return Backend().ShowMessageBox(owner, body, title, type);
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, int) {
    auto code = [](INT_PTR value) { return reinterpret_cast<HINSTANCE>(value); };
    // Any verb but "open", in any letter case, or a null verb, fails. Success returns 42,
    // following the ShellExecute rule that values above 32 mean success.
    if (verb && strcasecmp(verb, "open") != 0) return code(SE_ERR_NOASSOC);
    if (!file || !*file) return code(2);  // ERROR_FILE_NOT_FOUND
    // A name that starts like an option would be taken as one by the opener.
    if (file[0] == '-') return code(2);
    return Backend().OpenWithShell(file) ? code(42) : code(SE_ERR_NOASSOC);
}

int DialogUnitsToPixelsX(int units, int baseWidth) {
    long v = static_cast<long>(units) * baseWidth;
    // Rounds units * base / 4 half away from zero. For example, 10 units at base 7 give 70, so (70
    // + 2) / 4 = 18, and -10 gives -18.
    return static_cast<int>(v >= 0 ? (v + 2) / 4 : (v - 2) / 4);
}

int DialogUnitsToPixelsY(int units, int baseHeight) {
    long v = static_cast<long>(units) * baseHeight;
    // Rounds units * base / 8 half away from zero. For example, 5 units at base 13 give 65, so (65
    // + 4) / 8 = 8.
    return static_cast<int>(v >= 0 ? (v + 4) / 8 : (v - 4) / 8);
}
