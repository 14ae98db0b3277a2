// The Dear ImGui layer of the SDL window back-end: it draws the menu bar,
// dialogs and message boxes over a window's presented frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/win_core.h"

union SDL_Event;
struct SDL_Window;

// Makes the ImGui context for the one window that carries the user interface:
// style, the dialog font and its base units. False if ImGui could not start.
bool UiCreate(SDL_Window* window);
// Begins rendering the dialog font on a thread of its own, so that UiCreate
// finds it done. Before any ImGui context exists; at most once.
void UiPrepareFontAtlas();
void UiDestroy();
bool UiActive();
// Passes an SDL event to ImGui.
void UiProcessEvent(const SDL_Event& event);
// Draws the menu bar and the open dialogs of `window` into the current GL
// framebuffer (the OpenGL device calls it through DrawWindowOverlay).
void UiDrawOverlay(HWND window);
// Height of the menu bar in pixels, from the font.
int UiMenuBarHeight();
// Whether a pop-up of the menu bar is open: it was in the last frame, or the
// keys have opened one for the next.
bool UiMenuOpen();
// The menu bar from the keys: the first pop-up opens with its first item
// chosen. False when the window has no menu bar that can open now.
bool UiOpenMenuBar(WindowObject& window);
// Every pop-up closes, also one the mouse opened.
void UiCloseMenus();
// A key for the open pop-up: the arrows move between the items and the
// pop-ups, Enter chooses (WM_COMMAND), Esc closes.
void UiMenuKey(UINT virtualKey);
// Whether typed characters are waiting for the next frame.
bool UiTextPending();
// Milliseconds (of MonotonicMilliseconds) of the last frame drawn, 0 before any.
std::uint64_t UiLastFrameTime();
// Dialog base units of the dialog font: average character width and height.
int UiBaseUnitX();
int UiBaseUnitY();

// A control's place in a dialog, in pixels from the top left of the dialog's
// client area.
struct UiBox {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};
// A dialog's client size and the places of its controls, in their order.
struct UiDialogPlaces {
    float width = 0.0f, height = 0.0f;
    std::vector<UiBox> controls;
};
// Where `dialog` is drawn: its template's places, in Windows-1252 to the
// pixel; in UTF-8 (a translation) with room made where a text needs it.
UiDialogPlaces UiPlaceDialog(const DialogRuntime& dialog);

// A text of a dialog that does not show whole where it is drawn.
struct UiTextOutOfRoom {
    int control = -1;  // its index among the dialog's controls; -1 for the caption
    std::string text;  // UTF-8, as drawn
    float width = 0.0f, height = 0.0f;          // the room it has
    float textWidth = 0.0f, textHeight = 0.0f;  // what it takes there (a static wrapped at its width)
};
// Measures the texts of `dialog` with the dialog font against their places,
// as drawn, or with `templatePlaces` the template's (the German places),
// into `out`; in UTF-8 the font has their letters first. False when there is
// no dialog font to measure with.
bool UiTextsOutOfRoom(const DialogRuntime& dialog, bool templatePlaces, std::vector<UiTextOutOfRoom>* out);

// The dialog font's glyph of a letter, as its atlas holds it now: its place
// from the pen, its advance and its coverage, row by row.
struct UiGlyph {
    float advance = 0.0f;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    int width = 0, height = 0;
    std::vector<unsigned char> coverage;  // width x height
};
// The glyph the dialog font has for `letter` itself (not the stand-in it
// draws for a letter it lacks); false when it has none, or there is no
// dialog font yet. Texts in UTF-8 bring their letters into the atlas as they
// are shown, rendered again before the next frame.
bool UiDialogGlyph(char32_t letter, UiGlyph* glyph);
// Every letter the dialog font's atlas has a glyph for, in order.
std::vector<char32_t> UiDialogLetters();
// How often the dialog font has been rendered into an atlas since the start.
int UiDialogFontRenders();
