// A dialog makes room for a translation's longer texts and keeps the game's
// own to the pixel: in UTF-8 a control whose text does not fit grows, what
// stands right of it in its rows makes way, its group box grows round it,
// the rows it does not touch stay; in Windows-1252 every control stays at
// its template's place, fit or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/win_core.h"
#include "platform/port/code_page.h"
#include "platform/port/win_resources.h"
#include "platform/sdl/ui_imgui.h"
#include "tests/support/dialog_items.h"
#include "tests/support/test_backends.h"

namespace {

constexpr int kDialog = 9001;
enum Control { kGroup, kLabel, kButton, kFirstRadio, kSecondRadio, kBesideGroup, kBelow, kBelowRight, kCount };

// A group box with a label and a button in one row and two radio buttons in
// another, a label right of the group in the first row, and a row below it.
DialogTemplate Fixture(const std::string& label) {
    DialogTemplate d;
    d.id = kDialog;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    d.cx = 200;
    d.cy = 100;
    d.caption = "Raum";
    d.items = {
        TestItem("button", "Gruppe", 5, 5, 120, 60, BS_GROUPBOX),
        TestItem("static", label, 10, 20, 30, 8, SS_LEFT),
        TestItem("button", "Los", 45, 18, 40, 14, BS_PUSHBUTTON),
        TestItem("button", "A", 10, 40, 30, 10, BS_AUTORADIOBUTTON),
        TestItem("button", "B", 45, 40, 30, 10, BS_AUTORADIOBUTTON),
        TestItem("static", "Rechts", 130, 20, 60, 8, SS_LEFT),
        TestItem("static", "Unten", 10, 75, 30, 8, SS_LEFT),
        TestItem("button", "Weiter", 130, 73, 50, 14, BS_PUSHBUTTON),
    };
    return d;
}

struct Seen {
    UiDialogPlaces places, templatePlaces;
    std::vector<UiTextOutOfRoom> misfits;
    bool measured = false;
};

Seen Open(const DialogTemplate& dialog, UINT codePage) {
    Seen seen;
    SetActiveCodePage(codePage);
    RegisterDialogResource(dialog);
    RecordingPlatform platform;
    TestBackends backends(&platform, nullptr);
    platform.OnDialog(kDialog, [&](DialogDriver& d) {
        const DialogRuntime& runtime = *State().modalStack.back();
        seen.measured = UiTextsOutOfRoom(runtime, false, &seen.misfits);
        seen.places = UiPlaceDialog(runtime);
        SetActiveCodePage(1252);  // the template's own places, as German gets them
        seen.templatePlaces = UiPlaceDialog(runtime);
        SetActiveCodePage(codePage);
        EndDialog(d.Window(), IDOK);
    });
    DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kDialog), nullptr,
                    [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; }, 0);
    SetActiveCodePage(1252);
    return seen;
}

float Right(const UiBox& b) { return b.x + b.width; }

bool Overlap(const UiBox& a, const UiBox& b) {
    return a.x < Right(b) && b.x < Right(a) && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Same(const UiBox& a, const UiBox& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

const std::string kLong = "Ein viel zu langer Text f\u00fcr sein Feld";

TEST(DialogRoom, ATranslationsLongerTextGetsRoomWithoutMovingOtherRows) {
    const Seen s = Open(Fixture(kLong), CP_UTF8);
    ASSERT_TRUE(s.measured) << "no dialog font";
    ASSERT_EQ(s.places.controls.size(), size_t(kCount));
    const std::vector<UiBox>& now = s.places.controls;
    const std::vector<UiBox>& was = s.templatePlaces.controls;
    EXPECT_TRUE(s.misfits.empty()) << s.misfits.front().text;
    EXPECT_GT(now[kLabel].width, was[kLabel].width * 2.0f);
    EXPECT_EQ(now[kLabel].x, was[kLabel].x);
    // The row's neighbour makes way, the group box grows round it, and what
    // stands right of the group in the same rows makes way too.
    EXPECT_GT(now[kButton].x, Right(now[kLabel]));
    EXPECT_EQ(now[kButton].width, was[kButton].width);
    EXPECT_GT(Right(now[kGroup]), Right(now[kButton]));
    EXPECT_EQ(now[kGroup].x, was[kGroup].x);
    EXPECT_GT(now[kBesideGroup].x, Right(now[kGroup]));
    EXPECT_GT(s.places.width, s.templatePlaces.width);
    EXPECT_LE(Right(now[kBesideGroup]), s.places.width);
    // The rows the label does not reach stay where they were.
    for (const int untouched : {kFirstRadio, kSecondRadio, kBelow, kBelowRight})
        EXPECT_TRUE(Same(now[untouched], was[untouched])) << "control " << untouched;
    EXPECT_EQ(s.places.height, s.templatePlaces.height);
    // Nothing that stood apart comes to overlap.
    for (int a = 0; a < kCount; ++a)
        for (int b = a + 1; b < kCount; ++b)
            if (!Overlap(was[a], was[b])) {
                EXPECT_FALSE(Overlap(now[a], now[b])) << a << " and " << b;
            }
}

TEST(DialogRoom, TheGamesOwnCodePageKeepsTheTemplatesPlacesEvenForATextThatDoesNotFit) {
    const Seen s = Open(Fixture(kLong), 1252);
    ASSERT_TRUE(s.measured);
    ASSERT_EQ(s.misfits.size(), 1u);
    EXPECT_EQ(s.misfits[0].control, int(kLabel));
    EXPECT_EQ(s.places.width, s.templatePlaces.width);
    for (int i = 0; i < kCount; ++i) EXPECT_TRUE(Same(s.places.controls[i], s.templatePlaces.controls[i])) << i;
}

TEST(DialogRoom, TextsThatFitLeaveEveryPlaceAsItWas) {
    const Seen s = Open(Fixture("Kurz"), CP_UTF8);
    ASSERT_TRUE(s.measured);
    EXPECT_TRUE(s.misfits.empty());
    EXPECT_EQ(s.places.width, s.templatePlaces.width);
    for (int i = 0; i < kCount; ++i) EXPECT_TRUE(Same(s.places.controls[i], s.templatePlaces.controls[i])) << i;
}

}  // namespace
