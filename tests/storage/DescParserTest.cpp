/*
 * Feeds description text to DescParser through a subclass that writes down what the parser hands
 * it, then compares those records with the expected text and lines. Text enters by LoadFromMemory,
 * LoadFile or ParseCommandLine; a command that tokenizes well reaches HandleCommand as a list
 * whose first element is the command word, and defines stored there are what the conversion tests
 * look up later. Keep and Param go round the handler: Keep tokenizes a text, and Param then hands
 * its elements to the Get methods. The file tests also need GroupFileStore started before loading
 * and shut down afterwards.
 */
#include "storage/DescParser.h"

#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace DescParserCases {

using Glim::DataElement;
using Glim::DescParser;
using Glim::ListDataElement;
using Glim::SingleDataElement;

// Records every command with its line, and every error with the line of the
// command that raised it. "Define name value" stores a define the way a
// description reader does (lists with their defines resolved); "Fail"
// refuses.
class RecordingParser : public DescParser {
public:
    // Compared member by member, so a whole vector of records can be checked in one EXPECT_EQ,
    // order included.
    struct Record {
        std::string text;
        int line = 0;
        bool operator==(const Record&) const = default;
    };

    bool Error(const std::string& text) override
    {
        // The line is taken before the base class runs, while the failing command is still the
        // current one.
        errors.push_back({text, GetCurrentLineNum()});
        return DescParser::Error(text);
    }

    // Returning false stops the load. The command is recorded first, so a refused one such as
    // "Fail now" still shows up in commands.
    bool HandleCommand(ListDataElement& params) override
    {
        commands.push_back({ElementToString(params), GetCurrentLineNum()});
        // The unchecked cast relies on the parser refusing a command that starts with a list
        // ("Missing Command") before it gets here.
        const std::string& word = static_cast<const SingleDataElement&>(*params.m_Elements[0]).m_sValue;
        if (word == "Fail")
            return Error("Refused");
        if (word == "Define" && params.m_Elements.size() == 3) {
            const DataElement& name = *params.m_Elements[1];
            const DataElement& value = *params.m_Elements[2];
            std::unique_ptr<DataElement> stored;
            if (value.m_bIsList) {
                auto list = std::make_unique<ListDataElement>();
                // Defines inside the value are replaced now, so "Define Pair (Sizes, ...)" stores
                // the numbers of Sizes and not its name. A failure has already been reported by
                // ResolveList, so no second Error is raised.
                if (!ResolveList(static_cast<const ListDataElement&>(value), *list))
                    return false;
                stored = std::move(list);
            } else {
                // A single value is stored as written: a word that names another define is not
                // looked up here.
                stored = value.Duplicate();
            }
            SetDefine(static_cast<const SingleDataElement&>(name).m_sValue, std::move(stored));
        }
        return true;
    }

    // Keys are stored in upper case, which is how "sizes" and "SIZES" both find "Sizes". The cast
    // to unsigned char is needed because toupper is undefined for negative values. A repeated name
    // replaces the earlier value.
    void SetDefine(const std::string& name, std::unique_ptr<DataElement> value)
    {
        std::string key;
        for (char c : name)
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        m_DefineMap[key] = std::move(value);
    }

    // Elements of the text last kept, for the conversions.
    const DataElement& Param(size_t index) const { return *m_lastParams.m_Elements.at(index); }
    // Replaces the kept list, so references from an earlier Param call dangle afterwards. The
    // ASSERT leaves only this function on failure; the calling test runs on and Param then throws
    // for a missing index.
    void Keep(const std::string& text)
    {
        m_lastParams = ListDataElement();
        ASSERT_TRUE(Tokenize(text, m_lastParams, false)) << GetError();
    }

    std::vector<Record> commands;
    std::vector<Record> errors;

private:
    ListDataElement m_lastParams;
};

// Nested(2, "x") gives "((x))". The depth must not be negative, since it is converted to an
// unsigned size.
std::string Nested(int depth, const std::string& inner)
{
    return std::string(static_cast<size_t>(depth), '(') + inner + std::string(static_cast<size_t>(depth), ')');
}

struct ReadCase {
    const char* name;
    std::string file;
    std::vector<RecordingParser::Record> commands;
};

TEST(DescParserTest, CommandsOfAFile)
{
    // In the second case "Cmd" stands on the second line, so 2 is expected although the command
    // ends further down; the '(' in the comment line opens nothing. The quotes around "a;b"
    // survive in the recorded text, because they are removed by the conversions and not by the
    // tokenizer. "C 3" shows that the last command needs no ';'.
    const ReadCase cases[] = {
        {"words, a list and a quoted ';'", "Cmd (1, 0.5, 0) \"a;b\";", {{"(Cmd, (1, 0.5, 0), \"a;b\")", 1}}},
        {"spread over lines around a comment; line of its first character",
         "\n  Cmd a\n# comment (\n\t  b\r\n   (c d);\n", {{"(Cmd, a, b, (c, d))", 2}}},
        {"several on one line, blanks after ';' dropped", "A 1; B 2;\n  C 3", {{"(A, 1)", 1}, {"(B, 2)", 1}, {"(C, 3)", 2}}},
        {"empty commands call nothing", ";\n ; ;;", {}},
        {"escaped comma stays in the word", "Cmd a\\,b c", {{"(Cmd, a,b, c)", 1}}},
        {"escaped backslash inside quotes", "Cmd \"a\\\\b\";", {{"(Cmd, \"a\\b\")", 1}}},
        {"'#' after the line start is text", "Cmd a#b;", {{"(Cmd, a#b)", 1}}},
        {"quoted text: '#' lines are comments, leading blanks dropped",
         "Say \"x\n  # not text\n   y\";", {{"(Say, \"x\ny\")", 1}}},
        {"single quotes protect ';' and double quotes", "Say 'a;\"b';", {{"(Say, 'a;\"b')", 1}}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingParser parser;
        EXPECT_TRUE(parser.LoadFromMemory(c.file));
        EXPECT_EQ(parser.commands, c.commands);
        EXPECT_TRUE(parser.errors.empty());
        // Outside a load there is no current line, which reads as 0.
        EXPECT_EQ(parser.GetCurrentLineNum(), 0);
    }
}

// The command field holds a single command in one test and a whole file in another.
struct ErrorCase {
    const char* name;
    std::string command;
    std::string error;
};

TEST(DescParserTest, MalformedCommands)
{
    // The last case has two faults, far too many lists and none of them closed. The depth error
    // must win, which means depth is checked while lists are being opened and not after the end of
    // the text.
    const ErrorCase cases[] = {
        {"word directly followed by a list", "Cmd a(b)", "Unexpected List Start"},
        {"list never closed", "Cmd (a (b)", "Unterminated List"},
        {"list end outside a list", "Cmd a)", "Unexpected List End"},
        {"single quotes never closed", "Cmd 'a", "Unterminated Single Quotes"},
        {"double quotes never closed", "Cmd \"a", "Unterminated Double Quotes"},
        {"quotes never closed inside a list", "Cmd (\"a)", "Unterminated Double Quotes"},
        {"command starting with a list", "(a) b", "Missing Command"},
        {"lists nested too deeply", "Cmd " + Nested(DescParser::kMaxListDepth + 1, "x"), "List Nesting Too Deep"},
        {"too deep and never closed", "Cmd " + std::string(100000, '('), "List Nesting Too Deep"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingParser parser;
        EXPECT_FALSE(parser.ParseCommandLine(c.command));
        EXPECT_EQ(parser.GetError(), c.error);
        EXPECT_TRUE(parser.commands.empty());
    }
}

// The limit is inclusive: kMaxListDepth passes here and one more fails above. The outer pair of
// brackets in the expected text is the parameter list itself, which does not count towards the
// depth.
TEST(DescParserTest, DeepestAllowedNesting)
{
    RecordingParser parser;
    ASSERT_TRUE(parser.ParseCommandLine("Cmd " + Nested(DescParser::kMaxListDepth, "x")));
    ASSERT_EQ(parser.commands.size(), 1u);
    EXPECT_EQ(parser.commands[0].text, "(Cmd, " + Nested(DescParser::kMaxListDepth, "x") + ")");
}

// A failing command stops the file: the ones before it have run, the error
// carries its line, and the parser starts the next file afresh.
TEST(DescParserTest, FailureStopsReadingAndLeavesParserUsable)
{
    // The failing command stands on the third line in each case, after one good command and a
    // blank line, and is followed by one that must not run.
    const ErrorCase cases[] = {
        {"tokenizer error", "Ok 1;\n\nBad (1;\nNever 2;", "Unterminated List"},
        {"handler error", "Ok 1;\n\nFail now;\nNever 2;", "Refused"},
        {"nesting error", "Ok 1;\n\nBad " + Nested(DescParser::kMaxListDepth + 1, "") + ";\nNever 2;",
         "List Nesting Too Deep"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingParser parser;
        EXPECT_FALSE(parser.LoadFromMemory(c.command));
        ASSERT_FALSE(parser.commands.empty());
        // Only the first record is compared, because the handler case also records "(Fail, now)"
        // before refusing it.
        EXPECT_EQ(parser.commands[0], (RecordingParser::Record{"(Ok, 1)", 1}));
        EXPECT_EQ(parser.errors, (std::vector<RecordingParser::Record>{{c.error, 3}}));
        EXPECT_EQ(parser.GetError(), c.error);
        EXPECT_EQ(parser.GetCurrentLineNum(), 0);
        EXPECT_EQ(parser.GetCurrentLine(), "");

        parser.commands.clear();
        // The leading newline makes 2 the right answer only if counting starts again; the old
        // error text must be gone as well.
        EXPECT_TRUE(parser.LoadFromMemory("\nNext 2;"));
        EXPECT_EQ(parser.commands, (std::vector<RecordingParser::Record>{{"(Next, 2)", 2}}));
        EXPECT_EQ(parser.GetError(), "");
    }
}

TEST(DescParserTest, UnquoteAndIsImmediate)
{
    // Outer quotes are stripped and a doubled quote of the same kind becomes one, so 'it''s' gives
    // it's. Whether a text is immediate depends on its first character: "7up" counts because of
    // the digit, while "in'side" starts with a letter and keeps its quote.
    const struct {
        const char* text;
        const char* unquoted;
        bool immediate;
    } cases[] = {
        {"'it''s'", "it's", true},
        {"\"a;b\"", "a;b", true},
        {"\"a\"\"b\"", "a\"b", true},
        {"'a\"b'", "a\"b", true},
        {"plain", "plain", false},
        {"in'side", "in'side", false},
        {"-3", "-3", true},
        {"+3", "+3", true},
        {"7up", "7up", true},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DescParser::Unquote(c.text), c.unquoted);
        EXPECT_EQ(DescParser::IsImmediate(c.text), c.immediate);
    }
}

class DescParserConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The defines travel through HandleCommand, in this order because Pair needs Sizes to
        // exist when it is resolved. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(m_parser.LoadFromMemory("Define Sizes (1, 0x10, -3);\n"
                                            "Define Name 'Main';\n"
                                            "Define Pair (Sizes, \"two words\");\n"));
    }

    RecordingParser m_parser;
};

TEST_F(DescParserConversionTest, IntAndDoubleVectors)
{
    std::vector<int> ints;
    m_parser.Keep("(1, 0x10, -3) sizes SIZES (1, x) (4, 1e3, 5) Name");
    EXPECT_TRUE(m_parser.GetIntVector(m_parser.Param(0), ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 16, -3}));
    EXPECT_TRUE(m_parser.GetIntVector(m_parser.Param(1), ints));   // names ignore case
    EXPECT_EQ(ints, (std::vector<int>{1, 16, -3}));
    EXPECT_TRUE(m_parser.GetIntVector(m_parser.Param(2), ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 16, -3}));

    // Names are resolved before any number is converted, so the unknown x leaves the vector empty
    // and not even the 1 is kept.
    EXPECT_FALSE(m_parser.GetIntVector(m_parser.Param(3), ints));
    EXPECT_EQ(m_parser.GetError(), "Unable to Dereference \"x\"");
    EXPECT_TRUE(ints.empty());

    // Here resolving succeeds and conversion goes from left to right: 4 is stored, 1e3 is refused
    // and 5 is never reached. A caller must not use the vector after a false result.
    EXPECT_FALSE(m_parser.GetIntVector(m_parser.Param(4), ints));
    EXPECT_EQ(ints, (std::vector<int>{4}));   // converted before the bad one

    EXPECT_FALSE(m_parser.GetIntVector(m_parser.Param(5), ints));   // a single define

    std::vector<double> doubles;
    m_parser.Keep("(1, 0.5, -0.25) (2, 1e3)");
    EXPECT_TRUE(m_parser.GetDoubleVector(m_parser.Param(0), doubles));
    EXPECT_EQ(doubles, (std::vector<double>{1.0, 0.5, -0.25}));
    EXPECT_FALSE(m_parser.GetDoubleVector(m_parser.Param(1), doubles));
    EXPECT_EQ(doubles, (std::vector<double>{2.0}));
}

TEST_F(DescParserConversionTest, StringsAndLists)
{
    // By index: 0 a single define, 1 quoted text, 2 and 3 lists, 4 a list define, 5 a word without
    // a define. GetString returns that last word itself, whereas GetStringVector fails on it.
    m_parser.Keep("Name 'it''s' (a) (\"x y\", 'z') Pair undefined");
    std::string text;
    EXPECT_TRUE(m_parser.GetString(m_parser.Param(0), text));
    EXPECT_EQ(text, "Main");
    EXPECT_TRUE(m_parser.GetString(m_parser.Param(1), text));
    EXPECT_EQ(text, "it's");
    EXPECT_FALSE(m_parser.GetString(m_parser.Param(2), text));
    EXPECT_FALSE(m_parser.GetString(m_parser.Param(4), text));   // a list define
    EXPECT_TRUE(m_parser.GetString(m_parser.Param(5), text));
    EXPECT_EQ(text, "undefined");

    // The old content shows that the output is cleared first.
    std::vector<std::string> strings{"stale"};
    EXPECT_TRUE(m_parser.GetStringVector(m_parser.Param(3), strings));
    EXPECT_EQ(strings, (std::vector<std::string>{"x y", "z"}));
    EXPECT_FALSE(m_parser.GetStringVector(m_parser.Param(4), strings));   // holds a list
    EXPECT_TRUE(strings.empty());
    EXPECT_FALSE(m_parser.GetStringVector(m_parser.Param(5), strings));
    EXPECT_EQ(m_parser.GetError(), "Unable to Dereference \"undefined\"");

    ListDataElement list;
    EXPECT_TRUE(m_parser.GetList(m_parser.Param(4), list));
    EXPECT_EQ(DescParser::ElementToString(list), "((1, 0x10, -3), two words)");
    // A define inside a list is expanded in place and becomes one nested element; it is not
    // spliced into the outer list.
    m_parser.Keep("(Pair, 'q', 5)");
    EXPECT_TRUE(m_parser.GetList(m_parser.Param(0), list));
    EXPECT_EQ(DescParser::ElementToString(list), "(((1, 0x10, -3), two words), q, 5)");
    EXPECT_FALSE(m_parser.GetList(*m_parser.FindDefine("name"), list));
}

// A list may be assigned from a list inside itself, and resolved into itself.
TEST(DescParserListTest, AssignmentAndResolveFromInsideItself)
{
    RecordingParser parser;
    ListDataElement list;
    parser.Keep("((1, (2)), 3)");
    list = static_cast<const ListDataElement&>(parser.Param(0));
    // The source is owned by the destination, so it has to be copied before the old elements are
    // destroyed.
    list = static_cast<const ListDataElement&>(*list.m_Elements[0]);
    EXPECT_EQ(DescParser::ElementToString(list), "(1, (2))");

    // Input and output are the same object, so the result must be complete before it replaces the
    // input.
    ASSERT_TRUE(parser.ResolveList(list, list)) << parser.GetError();
    EXPECT_EQ(DescParser::ElementToString(list), "(1, (2))");
}

// Defines that wrap each other cannot build lists deeper than commands may
// write them.
TEST(DescParserListTest, DefinesCannotNestWithoutBound)
{
    // D0 is on the first line and D(i) on line i + 1, so the first refused define, D(deepestDefine
    // + 1), is reported at deepestDefine + 2.
    std::string file = "Define D0 x;\n";
    for (int i = 1; i <= DescParser::kMaxListDepth + 10; ++i)
        file += "Define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + ");\n";
    RecordingParser parser;
    EXPECT_FALSE(parser.LoadFromMemory(file));
    const int deepestDefine = DescParser::kMaxListDepth + 1;
    EXPECT_EQ(parser.errors,
              (std::vector<RecordingParser::Record>{{"List Nesting Too Deep", deepestDefine + 2}}));
    EXPECT_NE(parser.FindDefine("D" + std::to_string(deepestDefine)), nullptr);
    EXPECT_EQ(parser.FindDefine("D" + std::to_string(deepestDefine + 1)), nullptr);
}

// Defines that double each other would grow exponentially from a few lines;
// copying draws on a budget that each load renews.
TEST(DescParserListTest, CopiesOutOfDefinesAreBudgeted)
{
    // D(i) holds 2 to the power i copies of x: 1024 for D10, and far beyond memory for D40.
    std::string file = "Define D0 x;\n";
    for (int i = 1; i <= 40; ++i)
        file += "Define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + " D" + std::to_string(i - 1) + ");\n";
    RecordingParser parser;
    EXPECT_FALSE(parser.LoadFromMemory(file));
    ASSERT_EQ(parser.errors.size(), 1u);
    EXPECT_EQ(parser.errors[0].text, "List Too Large");
    EXPECT_LT(parser.errors[0].line, 25);

    // Each load starts with a full budget, also for copies of defines made
    // by an earlier one.
    const SingleDataElement widest("D" + std::to_string(parser.errors[0].line - 2));
    ListDataElement copy;
    for (int load = 0; load < 2; ++load) {
        ASSERT_TRUE(parser.LoadFromMemory("Again;"));
        EXPECT_TRUE(parser.GetList(widest, copy)) << parser.GetError();
    }
}

class DescParserFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.Write("fonts/Title.txt", "Define Size (3);\nCmd Size;\n");
        m_folder.Write("fonts/Second.txt", "Cmd size\n");
        Glim::GroupFileStore::Init(m_folder.String());
    }
    // The store outlives a single test, so its table must not be left pointing into a deleted
    // folder.
    void TearDown() override { Glim::GroupFileStore::Shutdown(); }

    TestSupport::TempFolder m_folder;
};

TEST_F(DescParserFileTest, ReadsThroughTheStoreAndKeepsDefines)
{
    RecordingParser parser;
    // Matches fonts/Title.txt despite other case and '\'. The second load gives the full path
    // below the program folder instead.
    EXPECT_TRUE(parser.LoadFile("FONTS\\title.TXT"));
    EXPECT_TRUE(parser.LoadFile(m_folder.ProgramPath() + "fonts\\second.txt"));
    // Commands are recorded with the define's name as written; it is replaced only when a
    // conversion asks for it.
    EXPECT_EQ(parser.commands,
              (std::vector<RecordingParser::Record>{{"(Define, Size, (3))", 1}, {"(Cmd, Size)", 2}, {"(Cmd, size)", 1}}));
    std::vector<int> ints;
    parser.Keep("size");
    EXPECT_TRUE(parser.GetIntVector(parser.Param(0), ints));
    EXPECT_EQ(ints, std::vector<int>{3});
}

TEST_F(DescParserFileTest, MissingFileFailsWithoutErrorText)
{
    RecordingParser parser;
    // An old error is planted to show that the failed load clears it. For a missing file the
    // return value is therefore the only sign of failure.
    parser.Error("old");
    EXPECT_FALSE(parser.LoadFile("fonts\\absent.txt"));
    EXPECT_EQ(parser.GetError(), "");
    EXPECT_TRUE(Glim::IsAtEndOfFile(nullptr));
}

} // namespace
