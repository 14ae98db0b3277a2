// The command line, and where the game finds its data and keeps high.dat:
// the four origins of the data folder in their order, the player's own table
// of an installed game under the XDG rules, and what main does before it
// builds the game (help, version, usage errors, entering the data folder).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/game_places.h"

namespace {

namespace fs = std::filesystem;

// A folder tree of the test's own with an installed game, a source tree with
// its build folder, and a plain folder to start from:
//   prefix/games/tarvik3d, prefix/share/games/tarvik3d/media/
//   src/build/tarvik3d,    src/data/media/
//   elsewhere/
class Layout : public ::testing::Test {
protected:
    // Each test gets its own folder from mkdtemp, and that path is made canonical so that the
    // expected paths built from root compare equal, as plain strings, to folders the search has
    // resolved through any links above the temporary directory.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tarvik-places-XXXXXX").string();
        // An ASSERT in SetUp stops the test before it runs on a folder that was never made.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = fs::canonical(pattern);
        fs::create_directories(root / "prefix/games");
        // The media subfolder is what marks a folder as game data;
        // AFolderWithoutMediaIsNoInstallationNorSourceTree below turns it into a file to show
        // that.
        fs::create_directories(InstalledData() / "media");
        fs::create_directories(root / "src/build");
        fs::create_directories(root / "src/data/media");
        fs::create_directories(root / "elsewhere");
    }
    // Errors are ignored so that a tree left half removed, or one whose permissions a test
    // changed, never fails the test that is already over.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The installed data lies where kInstalledDataFromExecutable leads from the folder of the
    // installed executable.
    fs::path InstalledData() const { return root / "prefix/games" / kInstalledDataFromExecutable; }
    // Resolved so that the expected folder has no dots or links left; the found data folder is
    // compared with it character for character.
    std::string Installed() const { return fs::weakly_canonical(InstalledData()).string(); }

    // An empty executable stays empty and stands for an unknown executable. The home folder is
    // never created, which the search is expected to accept.
    PlaceSearch Search(const std::string& executable) const {
        PlaceSearch search;
        search.executable = executable.empty() ? "" : (root / executable).string();
        search.workingFolder = (root / "elsewhere").string();
        search.home = (root / "home").string();
        return search;
    }

    // On failure the error text goes into the test output, and a default GamePlaces comes back, so
    // the later checks fail instead of the test crashing.
    GamePlaces Find(const PlaceSearch& search) const {
        std::string error;
        std::optional<GamePlaces> places = FindGamePlaces(search, &error);
        EXPECT_TRUE(places.has_value()) << error;
        return places.value_or(GamePlaces{});
    }

    fs::path root;
};

TEST_F(Layout, TheDataFolderIsTheOptionElseTheInstallationElseTheSourceTreeElseTheWorkingFolder) {
    struct Case {
        const char* name;
        const char* executable;  // relative to the root; "" for unknown
        const char* option;      // --data, relative to the working folder or absolute
        DataOrigin origin;
        std::string folder;      // relative to the root
    };
    // An empty folder means the installed data folder; "ABS" is replaced at run time by the
    // absolute path of elsewhere, since root is only known then.
    const Case cases[] = {
        {"installed", "prefix/games/tarvik3d", "", DataOrigin::Installed, ""},
        {"source tree", "src/build/tarvik3d", "", DataOrigin::SourceTree, "src/data"},
        {"neither", "elsewhere/tarvik3d", "", DataOrigin::WorkingFolder, "elsewhere"},
        {"executable unknown", "", "", DataOrigin::WorkingFolder, "elsewhere"},
        {"option, relative", "prefix/games/tarvik3d", "../src/data", DataOrigin::Option, "src/data"},
        {"option, absolute", "src/build/tarvik3d", "ABS", DataOrigin::Option, "elsewhere"},
        {"option with dots and a slash", "prefix/games/tarvik3d", "./../elsewhere/", DataOrigin::Option, "elsewhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceSearch search = Search(c.executable);
        search.dataOption = std::string(c.option) == "ABS" ? (root / "elsewhere").string() : c.option;
        const GamePlaces places = Find(search);
        const std::string folder = c.folder.empty() ? Installed() : (root / c.folder).string();
        EXPECT_EQ(places.origin, c.origin);
        EXPECT_EQ(places.dataFolder, folder);
        // An installed game keeps its table in the player's data home, which
        // AnInstalledGameKeepsEachPlayersTableInTheirDataHome checks.
        if (c.origin != DataOrigin::Installed) {
            // As today: high.dat in the data folder, no installed table.
            EXPECT_EQ(places.highscores, folder + "/high.dat");
            EXPECT_EQ(places.installedHighscores, "");
        }
    }
}

TEST_F(Layout, AFolderWithoutMediaIsNoInstallationNorSourceTree) {
    fs::remove_all(InstalledData() / "media");
    // A file named media must count as much as no media at all.
    std::ofstream(InstalledData() / "media") << "a file, not the folder";
    fs::remove_all(root / "src/data/media");
    for (const char* executable : {"prefix/games/tarvik3d", "src/build/tarvik3d"}) {
        SCOPED_TRACE(executable);
        EXPECT_EQ(Find(Search(executable)).origin, DataOrigin::WorkingFolder);
    }
}

// The installation is found from where the executable now stands, not from a fixed prefix.
TEST_F(Layout, AMovedInstallationStillFindsItsData) {
    fs::rename(root / "prefix", root / "moved");
    const GamePlaces places = Find(Search("moved/games/tarvik3d"));
    EXPECT_EQ(places.origin, DataOrigin::Installed);
    EXPECT_EQ(places.dataFolder, fs::weakly_canonical(root / "moved/games" / kInstalledDataFromExecutable).string());
}

TEST_F(Layout, DataOptionThatIsNoFolderIsRefused) {
    std::ofstream(root / "elsewhere/file") << "x";
    // A missing relative name, a plain file and a missing absolute path are all refused, and the
    // message repeats the option exactly as it was given.
    for (const char* option : {"missing", "file", "/no/such/folder"}) {
        SCOPED_TRACE(option);
        PlaceSearch search = Search("prefix/games/tarvik3d");
        search.dataOption = option;
        std::string error;
        EXPECT_FALSE(FindGamePlaces(search, &error).has_value());
        EXPECT_EQ(error, "Der Datenordner \"" + std::string(option) + "\" ist kein Ordner.");
    }
}

TEST_F(Layout, AnInstalledGameKeepsEachPlayersTableInTheirDataHome) {
    struct Case {
        const char* name;
        std::string xdgDataHome, home;
        std::string table;  // "" for none
    };
    const std::string home = (root / "home").string();
    // A relative XDG_DATA_HOME is passed over in favour of HOME, while a relative or empty HOME
    // leaves no table at all; a trailing slash must not double the separator.
    const Case cases[] = {
        {"XDG_DATA_HOME set", (root / "xdg").string(), home, (root / "xdg/tarvik3d/high.dat").string()},
        {"XDG_DATA_HOME unset", "", home, home + "/.local/share/tarvik3d/high.dat"},
        {"XDG_DATA_HOME relative: ignored", "relative/share", home, home + "/.local/share/tarvik3d/high.dat"},
        {"XDG_DATA_HOME with a trailing slash", (root / "xdg").string() + "/", home,
         (root / "xdg/tarvik3d/high.dat").string()},
        {"no home at all", "", "", ""},
        {"a relative home", "", "home", ""},
        // Pointed into the installation, the data home takes no table: an
        // installed game never writes there, whoever runs it.
        {"XDG_DATA_HOME inside the installation", Installed(), home, ""},
        {"XDG_DATA_HOME the installation's share folder", (root / "prefix/share/games").string(), home, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceSearch search = Search("prefix/games/tarvik3d");
        search.xdgDataHome = c.xdgDataHome;
        search.home = c.home;
        const GamePlaces places = Find(search);
        EXPECT_EQ(places.origin, DataOrigin::Installed);
        EXPECT_EQ(places.highscores, c.table);
        EXPECT_EQ(places.installedHighscores, Installed() + "/high.dat");
        // The course stays a relative name, since it is read after the game has entered the data
        // folder.
        const GameFiles files = FilesOf(places);
        EXPECT_EQ(files.course, "course.txt");  // read in the data folder, the working folder then
        EXPECT_EQ(files.highscores, c.table);
        EXPECT_EQ(files.installedHighscores, Installed() + "/high.dat");
    }
}

// An absolute XDG_DATA_HOME wins; otherwise HOME plus /.local/share is used, only when HOME is
// absolute. For a home of "/" the result is "/.local/share" with no doubled slash.
TEST(UserDataHomeTest, FollowsTheXdgRules) {
    EXPECT_EQ(UserDataHome("/x/share", "/home/p"), "/x/share");
    EXPECT_EQ(UserDataHome("", "/home/p"), "/home/p/.local/share");
    EXPECT_EQ(UserDataHome("share", "/home/p"), "/home/p/.local/share");
    EXPECT_EQ(UserDataHome("", "/"), "/.local/share");
    EXPECT_EQ(UserDataHome("", ""), "");
    EXPECT_EQ(UserDataHome("rel", "rel"), "");
}

TEST(CommandLineTest, ReadsDataHelpAndVersionAndRefusesTheRest) {
    using Action = CommandLine::Action;
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::string dataFolder;
        std::string problem;
        std::string replayFile = "";
    };
    // The cases show the rules: the last --data wins, --help wins over --version, --replay and
    // --verify, --verify wins over --replay, and an unknown option is reported even when --help
    // follows it.
    const Case cases[] = {
        {{}, Action::Play, "", ""},
        {{"--data", "d"}, Action::Play, "d", ""},
        {{"--data=/a b"}, Action::Play, "/a b", ""},
        {{"--data", "a", "--data", "b"}, Action::Play, "b", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"-h"}, Action::Help, "", ""},
        {{"--data", "d", "--help"}, Action::Help, "d", ""},
        {{"--version"}, Action::Version, "", ""},
        {{"--version", "--help"}, Action::Help, "", ""},
        {{"--data"}, Action::Wrong, "", "--data braucht einen Ordner."},
        {{"--data="}, Action::Wrong, "", "--data braucht einen Ordner."},
        {{"--data", ""}, Action::Wrong, "", "--data braucht einen Ordner."},
        {{"--fullscreen"}, Action::Wrong, "", "Unbekannte Option \"--fullscreen\"."},
        {{"-x", "--help"}, Action::Wrong, "", "Unbekannte Option \"-x\"."},
        {{"--help", "-"}, Action::Wrong, "", "Unbekannte Option \"-\"."},
        {{"data"}, Action::Wrong, "", "Unerwartetes Argument \"data\"."},
        {{"--datafolder"}, Action::Wrong, "", "Unbekannte Option \"--datafolder\"."},
        {{"--replay", "a.t3r"}, Action::Replay, "", "", "a.t3r"},
        {{"--verify=b c.t3r", "--data", "d"}, Action::Verify, "d", "", "b c.t3r"},
        {{"--replay", "a.t3r", "--verify", "b.t3r"}, Action::Verify, "", "", "b.t3r"},
        {{"--verify", "b.t3r", "--help"}, Action::Help, "", "", "b.t3r"},
        {{"--replay"}, Action::Wrong, "", "--replay braucht eine Datei."},
        {{"--verify="}, Action::Wrong, "", "--verify braucht eine Datei."},
        {{"--replays"}, Action::Wrong, "", "Unbekannte Option \"--replays\"."},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Brackets make empty arguments and spaces inside one argument visible in the trace.
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        const CommandLine line = ReadCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action);
        // For a refused command line only the action and the problem text are checked.
        if (c.action != Action::Wrong) {
            EXPECT_EQ(line.dataFolder, c.dataFolder);
            EXPECT_EQ(line.replayFile, c.replayFile);
        }
        EXPECT_EQ(line.problem, c.problem);
    }
}

// "Tarvik 3D " and a version of three numbers, on a line of its own.
bool IsVersionLine(const std::string& text) {
    const std::string head = "Tarvik 3D ";
    // rfind at position 0 is a prefix test; the line must also end in a line feed.
    if (text.rfind(head, 0) != 0 || text.empty() || text.back() != '\n') return false;
    // The version is what stands between the prefix and that final line feed.
    const std::string version = text.substr(head.size(), text.size() - head.size() - 1);
    int numbers = 0;
    bool inNumber = false;
    // Digit runs are counted, and a dot is allowed only right after a digit. For example, "1.2.3"
    // gives three runs and ends in a digit, while "1.2." ends after a dot and "1..2" stops at its
    // second dot.
    for (char c : version) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            numbers += inNumber ? 0 : 1;
            inNumber = true;
        } else if (c == '.' && inNumber) {
            inNumber = false;
        } else {
            return false;
        }
    }
    return inNumber && numbers == 3;
}

// The searches PrepareStart is given: the real one of this process would
// find the test program's own source tree.
PlaceSearch searchFromTest;
// PrepareStart is handed this plain function, so the search it returns comes from the global that
// SetUp fills, with only the --data option set from the command line.
PlaceSearch FakeSearch(const std::string& option) {
    PlaceSearch search = searchFromTest;
    search.dataOption = option;
    return search;
}

class PrepareStartTest : public Layout {
protected:
    // The working folder is saved because PrepareStart enters the data folder; TearDown returns to
    // it before the tree is removed.
    void SetUp() override {
        Layout::SetUp();
        previous = fs::current_path();
        searchFromTest = Search("prefix/games/tarvik3d");
        searchFromTest.xdgDataHome = (root / "xdg").string();
    }
    void TearDown() override {
        fs::current_path(previous);
        Layout::TearDown();
    }
    // Earlier output and files are cleared on every call. No value means the game would go on to
    // play; a number is the exit code main would return.
    std::optional<int> Prepare(const std::vector<std::string>& arguments) {
        out.clear();
        err.clear();
        files = GameFiles{};
        return PrepareStart(arguments, &files, &out, &err, &FakeSearch);
    }

    fs::path previous;
    GameFiles files;
    std::string out, err;
};

TEST_F(PrepareStartTest, HelpShowsTheUsageAndThePlacesItWouldUse) {
    // Help exits with 0, prints the usage first and then the places it would use, and never
    // changes the working folder.
    EXPECT_EQ(Prepare({"--help"}), 0);
    EXPECT_EQ(out.rfind(UsageText(), 0), 0u) << out;
    EXPECT_NE(out.find("Spieldaten:  " + Installed() + " (Installation)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Bestenliste: " + (root / "xdg/tarvik3d/high.dat").string() + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("zuerst leer (die Installation hat keine Liste)"), std::string::npos) << out;
    EXPECT_EQ(err, "");
    EXPECT_EQ(fs::current_path(), previous) << "help enters no folder";

    // Once the installation holds a table, help says that the player's table starts from it.
    std::ofstream(InstalledData() / "high.dat") << "12.000000,Ina\r\n";
    EXPECT_EQ(Prepare({"--help"}), 0);
    EXPECT_NE(out.find("zuerst mit der Liste der Installation: " + Installed() + "/high.dat"), std::string::npos)
        << out;

    // With --data the table lives in the data folder itself, so there is no line about a first
    // table.
    EXPECT_EQ(Prepare({"--help", "--data", (root / "src/data").string()}), 0);
    EXPECT_NE(out.find("Spieldaten:  " + (root / "src/data").string() + " (--data)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Bestenliste: " + (root / "src/data/high.dat").string() + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("zuerst"), std::string::npos) << out;
}

TEST_F(PrepareStartTest, VersionAndUsageErrors) {
    EXPECT_EQ(Prepare({"--version"}), 0);
    EXPECT_TRUE(IsVersionLine(out)) << out;
    EXPECT_EQ(err, "");

    // A usage error exits with 2 and repeats the usage on the error stream, after the problem.
    EXPECT_EQ(Prepare({"--fullscreen"}), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "Tarvik 3D: Unbekannte Option \"--fullscreen\".\n\n" + UsageText());

    // A --data that is no folder also exits with 2, but without the usage and without entering any
    // folder.
    EXPECT_EQ(Prepare({"--data", "no-such-folder"}), 2);
    EXPECT_EQ(err, "Tarvik 3D: Der Datenordner \"no-such-folder\" ist kein Ordner.\n");
    EXPECT_EQ(fs::current_path(), previous);
}

TEST_F(PrepareStartTest, PlayingEntersTheDataFolderWithTheGamesFiles) {
    // Playing enters the installed data folder; the player's table is an absolute path under
    // XDG_DATA_HOME, with the installation's table to start from.
    EXPECT_EQ(Prepare({}), std::nullopt);
    EXPECT_EQ(fs::current_path(), Installed());
    EXPECT_EQ(files.course, "course.txt");
    EXPECT_EQ(files.highscores, (root / "xdg/tarvik3d/high.dat").string());
    EXPECT_EQ(files.installedHighscores, Installed() + "/high.dat");
    EXPECT_EQ(out + err, "");

    // Each call enters a folder, so the test returns to the start folder before the next one.
    fs::current_path(previous);
    EXPECT_EQ(Prepare({"--data", (root / "src/data").string()}), std::nullopt);
    EXPECT_EQ(fs::current_path(), root / "src/data");
    EXPECT_EQ(files.highscores, (root / "src/data/high.dat").string());
    EXPECT_EQ(files.installedHighscores, "");

    // Without any home the game still starts; the terminal says the table
    // is not kept.
    fs::current_path(previous);
    // With neither home set, the game still plays without a table, and it says so on the error
    // stream.
    searchFromTest.xdgDataHome.clear();
    searchFromTest.home.clear();
    EXPECT_EQ(Prepare({}), std::nullopt);
    EXPECT_EQ(files.highscores, "");
    EXPECT_EQ(err,
              "Tarvik 3D: Kein Ordner f\u00fcr die Bestenliste gefunden (weder XDG_DATA_HOME noch HOME); sie wird "
              "nicht gespeichert.\n");
}

TEST_F(PrepareStartTest, ADataFolderThatCannotBeEnteredEndsWithCode1) {
    // The root user enters folders without the execute bit, so the check would not hold there.
    if (::geteuid() == 0) GTEST_SKIP() << "root enters any folder";
    // With read permission alone the folder can be listed but not entered, which makes
    // PrepareStart end with code 1 rather than the usage error code 2.
    fs::permissions(root / "src/data", fs::perms::owner_read);
    EXPECT_EQ(Prepare({"--data", (root / "src/data").string()}), 1);
    EXPECT_EQ(err, "Tarvik 3D: Der Datenordner \"" + (root / "src/data").string() + "\" l\u00e4sst sich nicht betreten.\n");
    // Full permissions are given back so that TearDown can remove the folder.
    fs::permissions(root / "src/data", fs::perms::owner_all);
}

}  // namespace
