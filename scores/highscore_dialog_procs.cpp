#include "scores/highscore_dialog_procs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "language/language.h"
#include "platform/port/code_page.h"

#include "platform/port/edit_refusal.h"
#include "resources/resource.h"
#include "resources/resources.h"

namespace {
// The caller's buffer of the open name entry; the entry is modal, so only one
// is open at a time.
char* nameBuffer = nullptr;

// What the list with races ends with for a row's race: this plus its row.
constexpr INT_PTR kRaceChosen = 100;

const char* const kRefusedLetter = N_("Dieses Zeichen kann die Bestenliste nicht speichern");
}  // namespace

INT_PTR HighscoreListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* table = reinterpret_cast<const HighscoreTable*>(lParam);
        if (table) {
            for (int place = 0; place < HighscoreTable::RowCount; ++place) {
                const std::string time = Fill(Tr("%s sec"), FormatFixed(double(table->rows[place].time), 3, 12));
                SetDlgItemTextA(dialog, IDC_TIME_PLACE[place], time.c_str());
            }
            // The names are kept in Windows-1252, whatever the windows speak.
            for (int place = 0; place < HighscoreTable::RowCount; ++place)
                SetDlgItemTextA(dialog, IDC_NAME_PLACE[place], TextFromWindows1252(table->rows[place].name).c_str());
        }
        return TRUE;
    }
    // Only OK (or Enter) closes the list; Esc and the close box do nothing.
    if (message == WM_COMMAND && wParam == IDOK) EndDialog(dialog, 1);
    // A row's race to watch: the list closes with its row.
    for (int place = 0; place < HighscoreTable::RowCount; ++place)
        if (message == WM_COMMAND && LOWORD(wParam) == IDC_RACE_PLACE[place]) EndDialog(dialog, kRaceChosen + place);
    return FALSE;
}

INT_PTR NameEntryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        nameBuffer = reinterpret_cast<char*>(lParam);
        if (nameBuffer) SetDlgItemTextA(dialog, IDC_CONGRATULATION, nameBuffer);
        return TRUE;
    }
    // A letter the table cannot keep is not typed; the player is told why
    // rather than left to wonder where it went.
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_NAME_ENTRY && HIWORD(wParam) == EN_REFUSEDCHAR) {
        SetDlgItemTextA(dialog, IDC_NAME_REFUSED, Tr(kRefusedLetter));
        return TRUE;
    }
    // The entry cannot be cancelled: only OK (or Enter) ends it.
    if (message == WM_COMMAND && wParam == IDOK) {
        if (nameBuffer) {
            // The field refuses what Windows-1252 cannot hold, so the name
            // reaches the table whole; in UTF-8 it may take more bytes than
            // it will in the table.
            char typed[256 * 4] = {};
            GetDlgItemTextA(dialog, IDC_NAME_ENTRY, typed, sizeof typed);
            const std::string name = Windows1252FromText(typed);
            const size_t kept = std::min<size_t>(name.size(), 255);
            std::memcpy(nameBuffer, name.data(), kept);
            nameBuffer[kept] = '\0';
        }
        EndDialog(dialog, 1);
    }
    return FALSE;
}

void GameHighscoreDialogs::ShowList(const HighscoreTable& table) {
    DialogBoxParamA(instance_, MAKEINTRESOURCEA(IDD_HIGHSCORE_LIST), owner_, HighscoreListProc,
                    reinterpret_cast<LPARAM>(&table));
}

int GameHighscoreDialogs::ChooseRace(const HighscoreTable& table, const bool (&hasRace)[5]) {
    RegisterHighscoreRaces(hasRace);
    const INT_PTR chosen = DialogBoxParamA(instance_, MAKEINTRESOURCEA(IDD_HIGHSCORE_RACES), owner_,
                                           HighscoreListProc, reinterpret_cast<LPARAM>(&table));
    return chosen >= kRaceChosen && chosen < kRaceChosen + HighscoreTable::RowCount ? int(chosen - kRaceChosen) : -1;
}

void GameHighscoreDialogs::AskName(char (&buffer)[256]) {
    DialogBoxParamA(instance_, MAKEINTRESOURCEA(IDD_NAME_ENTRY), owner_, NameEntryProc,
                    reinterpret_cast<LPARAM>(&buffer[0]));
    buffer[255] = '\0';
}
