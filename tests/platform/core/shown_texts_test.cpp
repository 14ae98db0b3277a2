// The list of texts shown: each once, in UTF-8 whatever the code page they
// came in, only while it is kept, and written line by line to a file when
// one is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/port/code_page.h"
#include "platform/shown_texts.h"
#include "tests/support/working_folder.h"

namespace {

TEST(ShownTexts, NotesEachTextOnceInUtf8WhileKept) {
    NoteShownText("before");
    NoteShownTexts(true);
    EXPECT_TRUE(NotingShownTexts());
    SetActiveCodePage(1252);
    NoteShownText("Lautst\xE4rke");
    NoteShownText(std::string("Lautst\xE4rke"));
    NoteShownText("");
    NoteShownText(nullptr);
    NoteShownText("Zwei\nZeilen");
    SetActiveCodePage(CP_UTF8);
    NoteShownText("Lautst\u00e4rke");  // the same text, come in UTF-8
    NoteShownText("\u0141\u00f3d\u017a");
    SetActiveCodePage(1252);
    NoteShownTexts(false);
    EXPECT_FALSE(NotingShownTexts());
    NoteShownText("after");
    EXPECT_EQ(ShownTexts(),
              (std::vector<std::string>{"Lautst\u00e4rke", "Zwei\nZeilen", "\u0141\u00f3d\u017a"}));
    NoteShownTexts(true);
    EXPECT_TRUE(ShownTexts().empty()) << "begun anew";
    NoteShownTexts(false);
}

TEST(ShownTexts, AFileGetsEachNewTextAsALine) {
    const std::filesystem::path file = TestFolder() / "shown.txt";
    ASSERT_TRUE(WriteShownTextsTo(file.string()));
    NoteShownText("Eins");
    NoteShownText("Zwei\nZeilen\r");
    NoteShownText("Eins");
    NoteShownText("C:\\Spiele");
    NoteShownTexts(false);
    NoteShownText("danach");
    std::ifstream in(file);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), "Eins\nZwei\\nZeilen\\r\nC:\\\\Spiele\n");
    EXPECT_FALSE(WriteShownTextsTo((TestFolder() / "no-folder" / "shown.txt").string()));
    EXPECT_FALSE(NotingShownTexts());
}

}  // namespace
