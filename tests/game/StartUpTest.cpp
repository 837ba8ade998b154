// The entry point before the application: the language from the program
// folder's "game.ini" and the tools, each of which ends the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameTestSupport.h"

namespace StartUpCases {

using namespace std::string_literals;

// Each test writes the files one run needs into the fixture's program folder, calls StartUp with
// command line arguments and checks the optional exit code. An empty result means that no tool ran
// and the application may go on; a value is the exit code of the tool that ran. Effects are read
// from g_Localization, from the files left in the folder and from captured standard output. The
// folder, the global and the ini store outlast a single call, so the loops clean up what the case
// before left.
class EntryStartUp : public GameTest::GameFixture {};

TEST_F(EntryStartUp, LanguageFromTheProgramFolder)
{
    struct Case {
        const char* name;
        const char* gameIni;  // null: no file
        int language;
    };
    // Only 0 and 1 are shown to be accepted. The other numbers, a missing key and a missing file
    // give 0, and no row says where between 1 and 13 the accepted range ends.
    const Case cases[] = {
        {"0", "[Game]\nLanguage=0\n", 0},
        {"1", "[Game]\nLanguage=1\n", 1},
        {"13", "[Game]\nLanguage=13\n", 0},
        {"17", "[Game]\nLanguage=17\n", 0},
        {"-1", "[Game]\nLanguage=-1\n", 0},
        {"256", "[Game]\nLanguage=256\n", 0},
        {"missing key", "[Game]\nOther=3\n", 0},
        {"missing file", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder; without this the "missing file" row would still find the
        // text of the "missing key" row.
        std::filesystem::remove(m_program.Path() / "game.ini");
        if (c.gameIni != nullptr)
            m_program.Write("game.ini", c.gameIni);
        // The file changed behind the store's back, so the store has to drop this path before
        // StartUp reads it, or values kept from the case before could answer.
        Glim::IniStore::Forget(m_program.ProgramPath() + "game.ini");
        g_Localization = hxLocalization();
        // 9 differs from the result expected in each row, so a language of 0 afterwards shows that
        // StartUp assigned it and did not just leave it alone.
        g_Localization.m_iLanguage = 9;
        ASSERT_FALSE(StartUp({}).has_value());
        EXPECT_EQ(static_cast<int>(g_Localization.m_iLanguage), c.language);
        EXPECT_FALSE(g_Localization.m_bShowOriginal);
        EXPECT_EQ(g_Localization.m_iWorkbookFormat, 3);
    }
    // The program folder's settings are never written.
    EXPECT_FALSE(std::filesystem::exists(m_program.Path() / "game.ini.tmp"));
}

TEST_F(EntryStartUp, EditorShowsTheSourceTexts)
{
    m_program.Write("game.ini", "[Game]\nLanguage=1\n");
    // "-editor" is no tool: there is no exit code, and it overrides the Language=1 written above,
    // giving language 0 with the original texts on.
    ASSERT_FALSE(StartUp({"-editor"}).has_value());
    EXPECT_EQ(static_cast<int>(g_Localization.m_iLanguage), 0);
    EXPECT_TRUE(g_Localization.m_bShowOriginal);
}

TEST_F(EntryStartUp, LocalisationToolsRunInTheirOrder)
{
    const std::string sources = "[Game]\nLanguage=0\n[Tools]\nLocSourceFolder=src\n";
    // The text breaks off inside an open Cell element, so it is no well-formed workbook.
    const std::string truncated = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table><Row><Cell>";
    struct Case {
        const char* name;
        std::initializer_list<const char*> arguments;
        std::string gameIni;
        std::string locXml;   // empty: no workbook before the run
        bool succeeds;
        bool locIni;
        bool locXmlWritten;
        bool pack;
    };
    // One run does one tool's work, and a fixed order picks it: "-exportini" wins although
    // "-export" stands before it, leaving loc.ini and no loc.xml, and "-makegroup" wins over
    // "-export", leaving only the pack.
    const Case cases[] = {
        {"-exportini", {"-exportini"}, sources, "", true, true, false, false},
        {"-export", {"-export"}, sources, "", true, false, true, false},
        {"-export without sources", {"-export"}, "[Game]\nLanguage=0\n", "", false, false, false, false},
        {"-import of a truncated workbook", {"-import"}, sources, truncated, false, false, false, false},
        {"-import without loc_rus.xml", {"-import"}, sources, "", false, false, false, false},
        {"both", {"-export", "-exportini"}, sources, "", true, true, false, false},
        {"-makegroup -export", {"-makegroup", "-export"}, sources, "", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below ask whether these outputs exist, so those of an earlier case have to go
        // first.
        for (const char* file : {"loc.ini", "loc.xml", "newgrp.grp"})
            std::filesystem::remove(m_program.Path() / file);
        m_program.Write("game.ini", c.gameIni);
        Glim::IniStore::Forget(m_program.ProgramPath() + "game.ini");
        if (!c.locXml.empty())
            m_program.Write("loc.xml", c.locXml);
        m_program.Write("src/Menu.cpp", "void Quit() { Ask(LOC_GET_STRING(\"Quit\")); }\n");
        m_program.Write("screen/menu/layout.xml", GameTest::LayoutOf({{"MenuQuit", 10, 10, 100, 40, ""}}));
        m_program.Write("group.cfg", "Logo\\*.* r\n");
        m_program.Write("Logo/a.txt", "a");
        testing::internal::CaptureStdout();
        const std::optional<int> exitCode = StartUp(c.arguments);
        // The capture is ended before the first assertion, because a failed ASSERT returns at once
        // and would leave standard output redirected.
        const std::string console = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(exitCode.has_value());
        // Only zero or non-zero counts; the code itself is printed just to help with a failure.
        EXPECT_EQ(*exitCode == 0, c.succeeds) << *exitCode;
        EXPECT_EQ(std::filesystem::exists(m_program.Path() / "loc.ini"), c.locIni);
        EXPECT_EQ(std::filesystem::exists(m_program.Path() / "newgrp.grp"), c.pack);
        EXPECT_EQ(console, c.locXmlWritten ? "Exporting...\n" : "");
        if (c.locXml.empty()) {
            EXPECT_EQ(std::filesystem::exists(m_program.Path() / "loc.xml"), c.locXmlWritten);
        } else {
            // A refused run leaves the workbook byte for byte, and says why.
            EXPECT_EQ(m_program.Read("loc.xml"), c.locXml);
            EXPECT_NE(m_trace.Text().find("Error: -import"), std::string::npos) << m_trace.Text();
        }
        // The language settings are global, so what this run left in them must not reach the next
        // case.
        g_Localization = hxLocalization();
    }
}

TEST_F(EntryStartUp, MakeGroupWritesIntoTheProgramFolder)
{
    m_program.Write("group.cfg", "Logo\\*.* r\n");
    m_program.Write("Logo/Publisher/layout.xml", GameTest::LayoutOf({{"LogoPublisher", 100, 100, 100, 40, ""}}));
    const std::optional<int> exitCode = StartUp({"-makegroup"});
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0);
    EXPECT_GT(std::filesystem::file_size(m_program.Path() / "newgrp.grp"), 0u);
}

TEST_F(EntryStartUp, FailedToolsEndNonZero)
{
    struct Case {
        const char* name;
        std::string groupConfig;  // empty: no file
    };
    const Case cases[] = {
        {"no group.cfg", ""},
        {"NUL byte", "Logo\\*.*\n\0x\\*.* r\n"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_program.Path() / "group.cfg");
        if (!c.groupConfig.empty())
            m_program.Write("group.cfg", c.groupConfig);
        const std::optional<int> exitCode = StartUp({"-makegroup"});
        ASSERT_TRUE(exitCode.has_value());
        EXPECT_NE(*exitCode, 0);
        // A failed run leaves no partial pack, which is also why the loop has no old one to
        // remove.
        EXPECT_FALSE(std::filesystem::exists(m_program.Path() / "newgrp.grp"));
    }
}

TEST_F(EntryStartUp, PackScreensPrintsToStandardOutput)
{
    testing::internal::CaptureStdout();
    const std::optional<int> exitCode = StartUp({"-packscr"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Packing...\n");
    // Only the fact that the run ends the program is checked here, not whether it succeeded.
    ASSERT_TRUE(exitCode.has_value());
}

} // namespace
