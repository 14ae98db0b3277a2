/*
 * Stands in for the window system during scripted runs. A virtual clock, a 256-byte keyboard state
 * and a set of failure switches answer the WinBackend calls, and the texts that windows, dialogs
 * and message boxes would show are noted as shown. Each script action (time, keys, resizes,
 * exposes) bumps State().activity. Idle compares that counter before and after giving the script a
 * turn, and when nothing moved it advances the clock or aborts. A modal dialog is worked by a
 * handler registered for its template id, or by the message box handler, through a DialogDriver;
 * unscripted dialogs are answered with OK.
 */
#include "platform/recording/win_recording.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/core/backends.h"
#include "platform/core/win_core.h"
#include "platform/core/win_text.h"
#include "platform/shown_texts.h"

namespace {

// What the window system would show of a dialog: its caption and the texts
// of its visible controls, as the SDL back-end draws them. The recording
// windows stand in for the screen, so they note them as shown.
void NoteDialogShown(const DialogRuntime& d) {
    // A dialog that has ended notes nothing, so its texts are not counted again once it is gone.
    if (!NotingShownTexts() || d.ended) return;
    // WS_CAPTION is two style bits, and the caption counts only when both are set.
    if ((d.tmpl.style & WS_CAPTION) == WS_CAPTION) NoteShownText(d.tmpl.caption);
    for (const ControlRuntime& c : d.controls) {
        if (!(c.item.style & WS_VISIBLE)) continue;
        // Statics lose mnemonics and get Unix line breaks, edit fields show their text as it is,
        // trackbars and other controls show none, and the remaining kinds lose only their
        // mnemonics.
        switch (c.kind) {
            case ControlRuntime::Kind::Static:
                NoteShownText(WithoutMnemonic(UnixLineBreaks(c.text)));
                break;
            case ControlRuntime::Kind::Edit:
                NoteShownText(c.text);
                break;
            case ControlRuntime::Kind::Trackbar:
            case ControlRuntime::Kind::Other:
                break;
            default:
                NoteShownText(WithoutMnemonic(c.text));
                break;
        }
    }
}

}  // namespace

// Every override reads or changes the RecordingPlatform it refers to; that platform owns this
// back-end through backend_.
class RecordingPlatform::Backend : public WinBackend {
public:
    explicit Backend(RecordingPlatform& p) : p_(p) {}

    DWORD Now() override { return p_.now_; }
    DWORD Elapsed() override { return p_.now_ - p_.start_; }
    // Sleep never blocks: it moves the virtual clock and bumps activity, so Idle counts it as
    // progress.
    void Sleep(DWORD milliseconds) override { p_.AdvanceTime(milliseconds); }

    bool AllowRegisterClass() override { return !p_.failures.registerClass; }

    bool CreateNativeWindow(WindowObject& w) override {
        if (p_.failures.createWindow) return false;
        // Creation is only recorded: the client size comes from the outer size, and the title is
        // noted as shown.
        SetClientFromDrawable(w, w.outerWidth, w.outerHeight);
        NoteShownText(w.text);
        return true;
    }
    void SetNativeTitle(WindowObject& w) override { NoteShownText(w.text); }
    void ShowNativeWindow(WindowObject&, int) override {}

    bool SetFullScreen(WindowObject& w, bool on) override {
        if (p_.failures.fullScreen) return false;
        if (on) {
            // The saved size includes the menu bar because it is fed back to SetClientFromDrawable
            // as a drawable size; a 640x480 client with a menu is saved as 640 by 480 plus
            // kMenuBarHeight.
            p_.windowedSizes_[&w] = {w.clientWidth, w.clientHeight + (w.menu ? RecordingPlatform::kMenuBarHeight : 0)};
            SetClientFromDrawable(w, p_.screenWidth_, p_.screenHeight_);
        } else {
            // Leaving full screen with no saved size keeps the current size. The entry is erased,
            // so a second leave changes nothing.
            auto it = p_.windowedSizes_.find(&w);
            if (it != p_.windowedSizes_.end()) {
                SetClientFromDrawable(w, it->second.first, it->second.second);
                p_.windowedSizes_.erase(it);
            }
        }
        // As in Resize, only a visible, unminimized window is told its new size and repainted.
        if (w.visible && !w.minimized) {
            SendSizeMessage(w, w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, w.clientWidth, w.clientHeight);
            w.needsPaint = true;
        }
        return true;
    }
    // The saved size is keyed by the window's address, so it is dropped here and a later window at
    // that address cannot inherit it.
    void DestroyNativeWindow(WindowObject& w) override { p_.windowedSizes_.erase(&w); }
    int MenuBarHeight() override { return RecordingPlatform::kMenuBarHeight; }
    bool OpenMenuBar(WindowObject&) override {
        // Openings are only counted for the script to check; opening always succeeds.
        ++p_.menuBarOpenings_;
        return true;
    }

    void PumpEvents() override {}

    void Idle(DWORD timeout) override {
        ++p_.idleCalls_;
        WinState& state = State();
        // The activity count before the script's turn; any change during the turn means the script
        // moved something.
        std::uint64_t before = state.activity;
        if (!state.modalStack.empty()) {
            DialogRuntime& top = *state.modalStack.back();
            DialogHandler* handler = nullptr;
            // Message boxes share one handler, and other dialogs look theirs up by template id. An
            // empty function counts as no handler.
            if (top.isMessageBox) {
                if (p_.messageBoxHandler_) handler = &p_.messageBoxHandler_;
            } else {
                auto it = p_.dialogHandlers_.find(top.tmpl.id);
                if (it != p_.dialogHandlers_.end() && it->second) handler = &it->second;
            }
            // Noted before the handler runs, so texts the dialog showed first count even if the
            // handler changes them.
            NoteDialogShown(top);
            if (handler) {
                // The per-dialog turn count lives until DialogEnded erases it.
                int& calls = p_.handlerCalls_[&top];
                DialogDriver driver(p_, top, calls);
                ++calls;
                (*handler)(driver);
                NoteDialogShown(top);
            } else {
                // Unscripted dialogs are answered with OK.
                ControlRuntime* ok = FindControl(top, IDOK);
                SendMessageA(top.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                             reinterpret_cast<LPARAM>(ok ? ok->window : nullptr));
                // A dialog that stays open after OK would be offered OK forever, so the run stops
                // here.
                if (!top.ended) {
                    std::fprintf(stderr, "RecordingPlatform: dialog %d has no script and does not close on OK\n",
                                 top.tmpl.id);
                    std::abort();
                }
            }
        } else if (p_.idle_) {
            p_.idle_();
        }
        // The script moved something, so the loop goes round again without the clock moving.
        if (state.activity != before) return;
        // The script moved nothing: time goes on to the next timer expiry.
        if (timeout == kWaitForever) {
            std::fprintf(stderr,
                         "RecordingPlatform: the message loop waits, but there is no timer and the script "
                         "does nothing\n");
            std::abort();
        }
        // Time moves by at least 1 ms, so a zero timeout still moves the clock. A timeout of 0
        // gives 1 ms, and 250 gives 250 ms.
        p_.AdvanceTime(std::max<DWORD>(timeout, 1));
    }

    // Whatever buttons the type asks for, the answer is IDOK. Each box is recorded before any
    // handler runs.
    int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
        p_.messageBoxes_.push_back(RecordedMessageBox{owner, text, caption, type});
        NoteShownText(caption);
        NoteShownText(UnixLineBreaks(text));
        if (p_.messageBoxHandler_) RunMessageBoxDialog(owner, text, caption, type);
        return IDOK;
    }

    bool OpenWithShell(const std::string& file) override {
        if (p_.failures.openWithShell) return false;
        p_.opened_.push_back(file);
        return true;
    }

    // Each keyboard setup step fails on its own switch with DIERR_GENERIC. Only Acquire is
    // counted.
    HRESULT KeyboardStepResult(KeyboardStep step) override {
        const Failures& f = p_.failures;
        bool fail = false;
        switch (step) {
            case KeyboardStep::Create:
                fail = f.directInputCreate;
                break;
            case KeyboardStep::CreateDevice:
                fail = f.createDevice;
                break;
            case KeyboardStep::SetDataFormat:
                fail = f.setDataFormat;
                break;
            case KeyboardStep::SetCooperativeLevel:
                fail = f.setCooperativeLevel;
                break;
            case KeyboardStep::Acquire:
                ++p_.acquireCalls_;
                fail = f.acquire;
                break;
        }
        return fail ? DIERR_GENERIC : S_OK;
    }

    void KeyboardSnapshot(BYTE keys[256]) override { std::memcpy(keys, p_.keys_, 256); }

    // Every read is counted, failed ones too. InputLostOnce clears itself, so only the next read
    // fails. InputLostAlways fails every read, and OtherError returns a different code.
    HRESULT ReadKeyboard(BYTE keys[256]) override {
        ++p_.keyboardReads_;
        switch (p_.failures.read) {
            case ReadFailure::InputLostOnce:
                p_.failures.read = ReadFailure::None;
                return DIERR_INPUTLOST;
            case ReadFailure::InputLostAlways:
                return DIERR_INPUTLOST;
            case ReadFailure::OtherError:
                return DIERR_INVALIDPARAM;
            case ReadFailure::None:
                break;
        }
        KeyboardSnapshot(keys);
        return S_OK;
    }

    // Message boxes are not recorded. The index into dialogs_ is kept by dialog address, so
    // DialogEnded can fill in closed and result.
    void DialogStarted(DialogRuntime& d) override {
        if (d.isMessageBox) return;
        p_.dialogRecord_[&d] = p_.dialogs_.size();
        p_.dialogs_.push_back(RecordedDialog{d.tmpl.id, false, 0});
    }

    void DialogEnded(DialogRuntime& d) override {
        // Erased before the early return, so a message box's turn count goes too.
        p_.handlerCalls_.erase(&d);
        auto it = p_.dialogRecord_.find(&d);
        if (it == p_.dialogRecord_.end()) return;
        p_.dialogs_[it->second].closed = true;
        p_.dialogs_[it->second].result = d.result;
        p_.dialogRecord_.erase(it);
    }

private:
    RecordingPlatform& p_;
};

// ---------------------------------------------------------------------------

RecordingPlatform::RecordingPlatform() : backend_(std::make_unique<Backend>(*this)) {}

// The installed back-ends are cleared only when this platform's window back-end is still the one
// installed; the others stay as they are.
RecordingPlatform::~RecordingPlatform() {
    // Nothing may call into a window back-end that is gone.
    if (InstalledBackends().window == backend_.get()) {
        Backends rest = InstalledBackends();
        rest.window = nullptr;
        InstallBackends(rest);
    }
}

WinBackend& RecordingPlatform::WindowBackend() { return *backend_; }

DWORD RecordingPlatform::Now() const { return now_; }

// SetTime may move the clock backwards. Like AdvanceTime, it counts as script activity.
void RecordingPlatform::SetTime(DWORD milliseconds) {
    now_ = milliseconds;
    ++State().activity;
}

void RecordingPlatform::AdvanceTime(DWORD milliseconds) {
    now_ += milliseconds;
    ++State().activity;
}

void RecordingPlatform::SetKeyDown(BYTE dik, bool down) {
    // The high bit marks a key as down, as in DirectInput's key state; IsKeyDown tests only that
    // bit.
    keys_[dik] = down ? 0x80 : 0x00;
    ++State().activity;
}

void RecordingPlatform::ReleaseAllKeys() {
    std::memset(keys_, 0, sizeof keys_);
    ++State().activity;
}

bool RecordingPlatform::IsKeyDown(BYTE dik) const { return (keys_[dik] & 0x80) != 0; }

// Returns the first top-level window, in State().windows order, that is not being destroyed, or
// null when there is none.
HWND RecordingPlatform::MainWindow() const {
    for (auto& w : State().windows)
        if (w->kind == WindowObject::Kind::TopLevel && !w->destroying) return w.get();
    return nullptr;
}

// Keys go to the top modal dialog, or to the main window when no dialog is up. With alt,
// WM_SYSKEYDOWN carries repeat count 1 and lParam bit 29, the Alt context flag.
void RecordingPlatform::QueueKey(UINT virtualKey, bool alt) {
    WinState& state = State();
    state.padInput = false;  // the keyboard, not a pad
    HWND target = state.modalStack.empty() ? MainWindow() : state.modalStack.back()->window;
    PostToQueue(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, alt ? 1 | (1L << 29) : 1);
}

// Used only when a window next enters full screen; a window already full screen keeps its size.
void RecordingPlatform::SetScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
}

// Here and in the methods below, a null window means the main window.
void RecordingPlatform::CloseBox(HWND window) {
    WindowObject* w = WindowOf(window ? window : MainWindow());
    // The close box of a window under a modal dialog does nothing.
    if (w && w->disabledCount == 0) PostToQueue(w, WM_CLOSE, 0, 0);
}

// The client size is kept, so Restore sends it back unchanged.
void RecordingPlatform::Minimize(HWND window) {
    WindowObject* w = WindowOf(window ? window : MainWindow());
    if (!w || !w->visible) return;
    w->minimized = true;
    SendSizeMessage(*w, SIZE_MINIMIZED, 0, 0);
}

void RecordingPlatform::SetActive(bool active, HWND window) {
    WindowObject* w = WindowOf(window ? window : MainWindow());
    if (w && w->visible) PostToQueue(w, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

void RecordingPlatform::Restore(HWND window) {
    WindowObject* w = WindowOf(window ? window : MainWindow());
    if (!w || !w->visible) return;
    w->minimized = false;
    w->maximized = false;
    SendSizeMessage(*w, SIZE_RESTORED, w->clientWidth, w->clientHeight);
    w->needsPaint = true;
    ++State().activity;
}

// The size is set even while the window is hidden or minimized; only the message and the repaint
// wait.
void RecordingPlatform::Resize(int width, int height, HWND window) {
    WindowObject* w = WindowOf(window ? window : MainWindow());
    if (!w) return;
    SetClientFromDrawable(*w, width, height);
    if (!w->visible || w->minimized) return;
    SendSizeMessage(*w, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, w->clientWidth, w->clientHeight);
    w->needsPaint = true;
    ++State().activity;
}

void RecordingPlatform::Expose(HWND window) {
    WindowObject* w = WindowOf(window ? window : MainWindow());
    if (!w || !w->visible) return;
    w->needsPaint = true;
    ++State().activity;
}

void RecordingPlatform::OnIdle(IdleHandler handler) { idle_ = std::move(handler); }
// A second handler for the same id replaces the first.
void RecordingPlatform::OnDialog(int id, DialogHandler handler) { dialogHandlers_[id] = std::move(handler); }
void RecordingPlatform::OnMessageBox(DialogHandler handler) { messageBoxHandler_ = std::move(handler); }

// ---------------------------------------------------------------------------

ControlRuntime* DialogDriver::Control(int id) const { return FindControl(dialog_, id); }

int DialogDriver::Id() const { return dialog_.tmpl.id; }
HWND DialogDriver::Window() const { return dialog_.window; }
std::string DialogDriver::Caption() const { return dialog_.tmpl.caption; }

std::string DialogDriver::ItemText(int id) const {
    ControlRuntime* c = Control(id);
    return c ? c->text : std::string();
}

// The whole text is replaced without the code-page check TypeUtf8 makes. Nothing happens for a
// control that is not an edit field, for a read-only field or after the dialog has ended.
void DialogDriver::TypeText(int id, const std::string& text) {
    ControlRuntime* c = Control(id);
    if (!c || c->kind != ControlRuntime::Kind::Edit || c->readOnly || dialog_.ended) return;
    c->text = text;
    ++State().activity;
}

void DialogDriver::TypeUtf8(int id, const std::string& text) {
    ControlRuntime* c = Control(id);
    if (!c || c->kind != ControlRuntime::Kind::Edit || c->readOnly || dialog_.ended) return;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        // The length comes from the lead byte. An ASCII byte is 1, 0xC0 to 0xDF gives 2, 0xE0 to
        // 0xEF gives 3 and 0xF0 and up gives 4. A stray continuation byte counts as 1; for
        // example, C3 A9 is one 2-byte character. substr clamps a sequence cut short at the end.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const std::string_view character = std::string_view(text).substr(at, length);
        at += length;
        if (lead < 0x20) continue;  // control characters type nothing
        // A field keeps only what the game's files can (Windows-1252), in
        // whatever code page the texts cross in.
        if (Windows1252FromUtf8(character) == "?" && character != "?") {
            RefuseTypedCharacter(dialog_, IndexOf(id));
        } else {
            c->text += AnsiFromUtf8(character);
        }
    }
    ++State().activity;
}

int DialogDriver::TrackbarPosition(int id) const {
    ControlRuntime* c = Control(id);
    return c ? c->position : 0;
}

int DialogDriver::TrackbarMin(int id) const {
    ControlRuntime* c = Control(id);
    return c ? c->rangeMin : 0;
}

int DialogDriver::TrackbarMax(int id) const {
    ControlRuntime* c = Control(id);
    return c ? c->rangeMax : 0;
}

// Returns -1 when no control has the id; with duplicate ids, the first one wins.
int DialogDriver::IndexOf(int id) const {
    for (size_t i = 0; i < dialog_.controls.size(); ++i)
        if (dialog_.controls[i].item.id == id) return static_cast<int>(i);
    return -1;
}

void DialogDriver::PressTrackbar(int id) { ::PressTrackbar(dialog_, IndexOf(id)); }

void DialogDriver::DragThumbTo(int id, int position) { MoveTrackbar(dialog_, IndexOf(id), position, TB_THUMBTRACK); }

void DialogDriver::ReleaseTrackbar(int id) { ::ReleaseTrackbar(dialog_, IndexOf(id)); }

// Sends the same sequence a mouse drag does: press, one thumb-track move, release.
void DialogDriver::DragTrackbar(int id, int position) {
    PressTrackbar(id);
    DragThumbTo(id, position);
    ReleaseTrackbar(id);
}

// Only TB_PAGEUP and TB_PAGEDOWN move the thumb; any other page value presses and releases without
// moving it.
void DialogDriver::ClickTrackbarChannel(int id, WORD page) {
    PressTrackbar(id);
    if (page == TB_PAGEUP || page == TB_PAGEDOWN) MoveTrackbar(dialog_, IndexOf(id), 0, page);
    ReleaseTrackbar(id);
}

bool DialogDriver::IsChecked(int id) const {
    ControlRuntime* c = Control(id);
    return c && c->checked;
}

bool DialogDriver::HasItem(int id) const { return Control(id) != nullptr; }

// Clicks the first control with the id; an unknown id does nothing.
void DialogDriver::Click(int id) {
    for (size_t i = 0; i < dialog_.controls.size(); ++i) {
        if (dialog_.controls[i].item.id == id) {
            ClickControl(dialog_, static_cast<int>(i));
            return;
        }
    }
}

void DialogDriver::PressKey(UINT virtualKey) {
    DialogKey(dialog_, virtualKey);
    DialogKeyUp(dialog_, virtualKey);
}

void DialogDriver::CloseBox() { ::CloseBox(dialog_); }

bool DialogDriver::Closed() const { return dialog_.ended; }

// Returns 0 when the pad has no focus or the focus index is out of range.
int DialogDriver::PadFocusId() const {
    if (!dialog_.padFocus || dialog_.focusControl < 0 ||
        static_cast<std::size_t>(dialog_.focusControl) >= dialog_.controls.size())
        return 0;
    return dialog_.controls[dialog_.focusControl].item.id;
}
INT_PTR DialogDriver::Result() const { return dialog_.result; }

// Dispatches everything pending, then moves the clock to the next timer, at least 1 ms and no more
// than what is left. With a 100 ms repeating timer, RunFor(250) steps 100, 100 and then 50 ms.
// RunFor(0) only dispatches.
void DialogDriver::RunFor(DWORD milliseconds) {
    DWORD left = milliseconds;
    for (;;) {
        while (!dialog_.ended && ModalDispatchOne(dialog_)) {
        }
        NoteDialogShown(dialog_);
        if (dialog_.ended || left == 0) return;
        DWORD step = std::clamp<DWORD>(TimeToNextTimer(), 1, left);
        platform_.AdvanceTime(step);
        left -= step;
    }
}
