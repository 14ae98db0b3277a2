#include "app/draw_stats.h"

#include <cstdio>

#include "app/game.h"
#include "language/language.h"
#include "platform/win.h"

void DrawStats::BeginFrame() { frameStart = ElapsedMillisecondsSinceStart(); }

void DrawStats::EndFrame() {
    totalTime += ElapsedMillisecondsSinceStart() - frameStart;
    frameCount += 1;
}

std::string DrawStats::ReportText() const {
    unsigned perCall = frameCount ? totalTime / frameCount : 0;
    // One text per line: the box breaks its lines at '\r'.
    return Fill(Tr("Gesamtzeit:      %s ms"), std::to_string(int(totalTime))) + "\r" +
           Fill(Tr("Anzahl Aufrufe: %s"), std::to_string(int(frameCount))) + "\r" +
           Fill(Tr("Zeit pro Aufruf: %s ms"), std::to_string(int(perCall)));
}

void DrawStats::ShowReport(Game& game) const {
    // TRANSLATORS: the caption of the drawing statistics' box: in German the
    // original's own placeholder, kept; elsewhere the game's name.
    MessageBoxA(game.shell.mainWindow, ReportText().c_str(), Tr("game.name"),
                MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}
