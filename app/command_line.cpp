/*
 * Turns the program's arguments into a CommandLine and does everything that comes before the game
 * is built. ReadCommandLine walks the arguments once and records the action, the data folder and
 * the replay file. PrepareStart calls it and answers a wrong line and --version before any places
 * are searched. It then finds the places through searchOf and answers --help with the usage and
 * PlacesText. Last, it enters the data folder and either verifies a replay or fills GameFiles.
 * Texts are appended to the caller's out and err strings rather than printed here.
 */
#include "app/command_line.h"

#include "app/replays.h"
#include "language/language.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef TARVIK_VERSION
// Used when the build defines no version, so VersionText still has something to show.
#define TARVIK_VERSION "0"
#endif

namespace {

// Names where the data folder was found, for PlacesText. The option's name stays untranslated
// because it is what the player types. The empty return after the switch covers a value outside
// the enum's four cases.
const char* OriginName(DataOrigin origin) {
    switch (origin) {
        case DataOrigin::Option: return "--data";
        case DataOrigin::Installed: return TrUtf8("Installation");
        case DataOrigin::SourceTree: return TrUtf8("Quellbaum");
        case DataOrigin::WorkingFolder: return TrUtf8("Arbeitsordner");
    }
    return "";
}

// "--replay" or "--verify" when the argument is one of them, alone or with "=".
const char* FileOption(const std::string& argument) {
    // For "--verify=a.t3r" the first eight characters match "--verify" and the next is '=', so
    // "--verify" is returned. "--replayer" matches the prefix, but the character after it is 'e',
    // so it is not taken here and later falls to the unknown-option branch.
    for (const char* option : {"--replay", "--verify"}) {
        const std::size_t size = std::strlen(option);
        if (argument.compare(0, size, option) == 0 && (argument.size() == size || argument[size] == '=')) return option;
    }
    return nullptr;
}

// The error_code overload makes an unreadable path count as absent instead of throwing.
bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

// Reads left to right and stops at the first mistake, returning the line as it stood with Wrong
// and the problem set. --help and --version are only noted while reading and decided at the end.
// So "--version --help" gives Help, and a bad argument after --help still makes the line Wrong.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool help = false, version = false;
    // Returns a copy of line, so each early return carries the fields read so far plus the
    // problem.
    auto wrong = [&line](std::string problem) {
        line.action = CommandLine::Action::Wrong;
        line.problem = std::move(problem);
        return line;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else if (argument == "--data" || argument.rfind("--data=", 0) == 0) {
            std::string folder;
            if (argument == "--data") {
                // The separate form takes the next argument whatever it is, even one starting with
                // "-", and advances i past it.
                if (i + 1 == arguments.size()) return wrong(TrUtf8("--data braucht einen Ordner."));
                folder = arguments[++i];
            } else {
                // Seven is the length of "--data=", so "--data=levels" leaves "levels". "--data="
                // leaves an empty folder, which is rejected just below.
                folder = argument.substr(7);
            }
            if (folder.empty()) return wrong(TrUtf8("--data braucht einen Ordner."));
            // A repeated --data replaces the earlier folder.
            line.dataFolder = folder;
        } else if (const char* option = FileOption(argument)) {
            std::string file;
            if (argument == option) {
                if (i + 1 == arguments.size()) return wrong(Fill(TrUtf8("%s braucht eine Datei."), option));
                file = arguments[++i];
            } else {
                // Skips the option and its '=': "--replay=x" gives "x".
                file = argument.substr(std::strlen(option) + 1);
            }
            if (file.empty()) return wrong(Fill(TrUtf8("%s braucht eine Datei."), option));
            // --replay and --verify share replayFile, so the last of them decides both the file
            // and the action.
            line.replayFile = file;
            line.action = std::strcmp(option, "--replay") == 0 ? CommandLine::Action::Replay : CommandLine::Action::Verify;
        } else if (!argument.empty() && argument[0] == '-') {
            return wrong(Fill(TrUtf8("Unbekannte Option \"%s\"."), argument));
        } else {
            // Positional arguments are not accepted, and an empty argument ends up here as well.
            return wrong(Fill(TrUtf8("Unerwartetes Argument \"%s\"."), argument));
        }
    }
    if (help) {
        line.action = CommandLine::Action::Help;
    } else if (version) {
        line.action = CommandLine::Action::Version;
    }
    return line;
}

// The whole help text goes through TrUtf8 as one piece, so a catalogue translates it as a single
// entry.
std::string UsageText() {
    return TrUtf8(
        "Aufruf: tarvik3d [--data ORDNER] [--replay DATEI]\n"
        "        tarvik3d [--data ORDNER] --verify DATEI\n"
        "        tarvik3d --help | --version\n"
        "\n"
        "Tarvik 3D, ein kleines 3D-Rennspiel.\n"
        "\n"
        "  --data ORDNER  die Spieldaten (course.txt, media/) aus ORDNER lesen und die\n"
        "                 Bestenliste high.dat dort f\u00fchren\n"
        "  --replay DATEI die Wiederholung in DATEI zeigen (statt des Titels)\n"
        "  --verify DATEI die Wiederholung ohne Fenster nachfahren: jede Runde mit ihren\n"
        "                 Schritten und ihrer Zeit; Ende 0 nur, wenn jede aufgezeichnete\n"
        "                 Runde genau so wieder gefahren wird\n"
        "  --help         diese Hilfe zeigen, mit den Orten, die das Spiel n\u00e4hme\n"
        "  --version      die Version zeigen\n"
        "\n"
        "Tasten:\n"
        "  Up, Down        Gas geben; bremsen und r\u00fcckw\u00e4rts fahren\n"
        "  Left, Right     lenken\n"
        "  Space           den Titelflug beenden und losfahren\n"
        "  F1              Neues Spiel (im Titelflug wie Space)\n"
        "  F2              Hupe\n"
        "  F3              Sound (ein/aus)\n"
        "  F4              Pause (ein/aus)\n"
        "  F10, Alt        Men\u00fcleiste (mit den Pfeiltasten, Enter w\u00e4hlt, Esc schlie\u00dft)\n"
        "  F11, Alt+Enter  Vollbild (ein/aus)\n"
        "  F12             Debug-Anzeige (ein/aus)\n"
        "  1, 2, 4         in einer Wiederholung: einfache, doppelte, vierfache Geschwindigkeit\n"
        "  Esc             Beenden des Spiels (Abspann, Bestenliste, Name f\u00fcr die Liste)\n"
        "Die Fahrtasten (Up, Down, Left, Right, Space, F12) und das Gamepad stellt der\n"
        "Dialog Konfiguration (Men\u00fc Einstellungen) ein.\n"
        "\n"
        "Fl\u00fcssige Bewegung (Konfiguration, an ab Werk): das Spiel rechnet weiter alle\n"
        "40 ms einen Schritt, zeichnet aber so viele Bilder, wie der Bildschirm zeigt,\n"
        "und blendet dazwischen Wagen, Kamera und Titelflug von Schritt zu Schritt\n"
        "\u00fcber; das Rennen bleibt genau dasselbe. \"Bilder je Sekunde\" begrenzt die\n"
        "Bilder (Bildschirm, 30, 60, 120, 144, unbegrenzt). Aus: ein Bild je Schritt,\n"
        "wie im ersten Spiel.\n"
        "\n"
        "Geist der besten Runde (Konfiguration, an ab Werk): ein durchscheinender Wagen\n"
        "f\u00e4hrt ab der Ziellinie die beste je gefahrene Runde mit; die Zahl rechts\n"
        "zeigt an jedem Tor den Abstand zu ihm in Sekunden (+ hinter, - vor ihm).\n"
        "Wiederholung (Men\u00fc Spiel, oder --replay DATEI) zeigt das letzte Rennen: F4\n"
        "h\u00e4lt an, 1, 2 und 4 w\u00e4hlen die Geschwindigkeit, Esc f\u00fchrt zum Titel.\n"
        "Das Spiel beh\u00e4lt das letzte Rennen (last.t3r) und die beste Runde\n"
        "(best-lap.t3r) im Ordner replays neben der Bestenliste.\n"
        "\n"
        "Ohne --data nimmt das Spiel die Daten seiner Installation, sonst data/ im\n"
        "Quellbaum neben dem Build-Ordner, sonst den Arbeitsordner. Installiert f\u00fchrt\n"
        "es die Bestenliste jedes Spielers in $XDG_DATA_HOME/tarvik3d/high.dat\n"
        "(~/.local/share/tarvik3d/high.dat, wenn XDG_DATA_HOME nicht gesetzt ist).\n"
        "Die Einstellungen (Dialog Konfiguration) stehen in\n"
        "$XDG_CONFIG_HOME/tarvik3d/settings.ini (~/.config/tarvik3d/settings.ini).\n"
        "\n"
        "Die Sprache ist die des Desktops (LANGUAGE, LC_ALL, LC_MESSAGES, LANG),\n"
        "Englisch, wo es keine \u00dcbersetzung gibt; language = de, en oder auto\n"
        "unter [game] in settings.ini w\u00e4hlt sie fest.\n");
}

// TARVIK_VERSION is a string literal, so it joins onto the std::string.
std::string VersionText() { return std::string("Tarvik 3D ") + TARVIK_VERSION + "\n"; }

// Builds the lines that --help adds after the usage. The replay folder is listed only when the
// high-score file has a place.
std::string PlacesText(const GamePlaces& places) {
    std::string text = Fill(TrUtf8("Spieldaten:  %s (%s)\n"), places.dataFolder, OriginName(places.origin));
    if (places.highscores.empty()) {
        text += TrUtf8("Bestenliste: wird nicht gespeichert (kein Ordner daf\u00fcr: weder XDG_DATA_HOME noch HOME)\n");
    } else {
        text += Fill(TrUtf8("Bestenliste: %s\n"), places.highscores);
        text += Fill(TrUtf8("Wiederholungen: %s\n"), FilesOf(places).replays);
    }
    // When the player's own list does not exist yet but an installation list is named, adds a line
    // saying whether that installation list exists to start from.
    if (!places.installedHighscores.empty() && !Exists(places.highscores)) {
        text += Exists(places.installedHighscores)
                    ? Fill(TrUtf8("             zuerst mit der Liste der Installation: %s\n"),
                           places.installedHighscores)
                    : TrUtf8("             zuerst leer (die Installation hat keine Liste)\n");
    }
    if (places.settings.empty()) {
        text += TrUtf8(
            "Einstellungen: werden nicht gespeichert (kein Ordner daf\u00fcr: weder XDG_CONFIG_HOME noch HOME)\n");
    } else {
        // A settings file that exists is shown plainly; otherwise it is marked as not yet created.
        text += Fill(Exists(places.settings) ? TrUtf8("Einstellungen: %s\n") : TrUtf8("Einstellungen: %s (noch nicht angelegt)\n"),
                     places.settings);
    }
    return text;
}

// A wrong line and --version are answered before FindGamePlaces, so they work even where no data
// folder is found. --help waits for the places because it shows them. Returns kExitUsage for a
// wrong line or places not found, 1 when the data folder cannot be entered, and the verifier's
// code for --verify. Returns nullopt when the game is to be built.
std::optional<int> PrepareStart(const std::vector<std::string>& arguments, GameFiles* files, std::string* out,
                                std::string* err, PlaceSearch (*searchOf)(const std::string& dataOption)) {
    const CommandLine line = ReadCommandLine(arguments);
    if (line.action == CommandLine::Action::Wrong) {
        *err += "Tarvik 3D: " + line.problem + "\n\n" + UsageText();
        return kExitUsage;
    }
    if (line.action == CommandLine::Action::Version) {
        *out += VersionText();
        return 0;
    }
    std::string problem;
    // searchOf turns the --data value, which may be empty, into the search that FindGamePlaces
    // runs. On failure, FindGamePlaces leaves its reason in problem.
    const std::optional<GamePlaces> places = FindGamePlaces(searchOf(line.dataFolder), &problem);
    if (!places) {
        *err += "Tarvik 3D: " + problem + "\n";
        return kExitUsage;
    }
    if (line.action == CommandLine::Action::Help) {
        *out += UsageText() + "\n" + PlacesText(*places);
        return 0;
    }
    // A replay's file is named from the folder the player is in, before the
    // game enters its data folder.
    std::string replayFile;
    if (!line.replayFile.empty()) {
        std::error_code error;
        // The path is made absolute and normalized before the chdir below, so a relative
        // "runs/a.t3r" still names the file in the player's folder. If absolute fails, the path is
        // kept as typed.
        const std::filesystem::path absolute = std::filesystem::absolute(line.replayFile, error);
        replayFile = error ? line.replayFile : absolute.lexically_normal().string();
    }
    // Every later step, verification included, runs inside the data folder.
    if (::chdir(places->dataFolder.c_str()) != 0) {
        *err += Fill(TrUtf8("Tarvik 3D: Der Datenordner \"%s\" l\u00e4sst sich nicht betreten.\n"), places->dataFolder);
        return 1;
    }
    // --verify ends here with the verifier's exit code, so the warning about a missing high-score
    // place below is never printed for it.
    if (line.action == CommandLine::Action::Verify) return VerifyReplayFile(replayFile, out, err);
    // A missing high-score place is only a warning; the game still starts.
    if (places->highscores.empty()) {
        *err += TrUtf8(
            "Tarvik 3D: Kein Ordner f\u00fcr die Bestenliste gefunden (weder XDG_DATA_HOME noch HOME); sie "
            "wird nicht gespeichert.\n");
    }
    *files = FilesOf(*places);
    // Only Replay hands the file on; Play leaves replayToShow as FilesOf set it.
    if (line.action == CommandLine::Action::Replay) files->replayToShow = replayFile;
    return std::nullopt;
}
