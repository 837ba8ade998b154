/*
 * Turns walkthrough text into checked lines of words, without running them or looking up the
 * scenes and items they name. ParseSegment cuts the text into lines, splits each into words and
 * tests a step first for its word count, then for its arguments; the argument check indexes words
 * by position and relies on that order. The checkers return an empty string for a good line and
 * otherwise the expected form, which becomes the error text. Story lists share the same splitting
 * and '#' rule, but their lines get no form check.
 */
#include "WalkthroughScript.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>

namespace SceneTest {

namespace {

// Never yields an empty word: trailing blanks leave `end` equal to `at`, and nothing is pushed.
// Callers may therefore read words[0][0] once the list is not empty. Counting '\r' as a blank
// keeps it off the last word of a line ending in CRLF.
std::vector<std::string> Split(std::string_view line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        if (end > at)
            words.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The whole word must be consumed: "12" passes, "12a" stops at 'a' and fails. A value too large
// for int also fails, so the later std::stoi on an accepted word can't throw. A leading '-' is
// accepted, a '+' is not.
bool IsNumber(const std::string& word)
{
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// The forms of the step lines: keyword, least and most word counts.
struct Form {
    int least;
    int most;
};

// Counts include the keyword, so "carry W to Z" is 4. The least count is what lets CheckStep read
// w[1] or w[2] without a test of its own; lowering one here needs a guard there.
const std::map<std::string, Form>& StepForms()
{
    static const std::map<std::string, Form> forms = {
        {"click", {2, 2}},      {"click-target", {2, 2}}, {"carry", {4, 4}},  {"use", {4, 4}},
        {"chrono", {3, 3}},     {"close-zoom", {1, 1}},   {"travel", {2, 2}}, {"find-all", {1, 1}},
        {"skip-trailer", {1, 1}}, {"wait", {2, 4}},       {"expect", {2, 5}},
        {"type", {2, 2}},       {"save-reload", {1, 1}},  {"drop", {1, 1}},
    };
    return forms;
}

// Checks the arguments of a line whose keyword has a known form.
std::string CheckStep(const std::vector<std::string>& w)
{
    const std::string& k = w[0];
    const size_t n = w.size();
    if (k == "carry" && w[2] != "to")
        return "carry W to Z";
    if (k == "use" && w[2] != "on")
        return "use ITEM on W";
    if (k == "chrono" && w[1] != "on")
        return "chrono on W";
    if (k == "travel" && !IsNumber(w[1]))
        return "travel N";
    if (k == "wait") {
        if (n == 2 && w[1] == "hint")
            return "";
        if (n == 3 && w[1] == "anim")
            return "";
        if (n == 3 && w[1] == "state" && IsNumber(w[2]))
            return "";
        // "wait 20 frames" has n = 3, w[2] "frames" and the number in w[1], while "wait state 3"
        // was matched above with its number in w[2].
        if (n == 3 && (w[2] == "s" || w[2] == "frames") && IsNumber(w[1]))
            return "";
        // Only the dot in the member's name is tested; the value after "==" may be any word.
        if (n == 4 && w[2] == "==" && w[1].find('.') != std::string::npos)
            return "";
        return "wait anim F | state N | M == V | hint | S s | N frames";
    }
    if (k == "expect") {
        if (n == 2 && w[1] == "chrono")
            return "";
        if (n == 3 && w[1] == "state" && IsNumber(w[2]))
            return "";
        if ((n == 3 || (n == 4 && w[3] == "absent")) && w[1] == "item")
            return "";
        if (n == 5 && w[1] == "item" && w[3] == "count" && IsNumber(w[4]))
            return "";
        if (n == 4 && w[2] == "==" && w[1].find('.') != std::string::npos)
            return "";
        if ((w[1] == "work" || w[1] == "no-work") && (n == 2 || (n == 3 && IsNumber(w[2]))))
            return "";
        if (n == 3 && (w[1] == "hint" || w[1] == "held"))
            return "";
        return "expect state N | M == V | item ID [absent | count N] | chrono | work [F] | no-work [F] | "
               "hint W | hint none | held ITEM | held nothing";
    }
    return "";
}

// Takes the words after "given", so w[0] is the kind of fact and the list must not be empty. Facts
// are set with a single "=", where the steps compare with "==".
std::string CheckGiven(const std::vector<std::string>& w)
{
    const size_t n = w.size();
    if (n == 1 && w[0] == "chrono")
        return "";
    if (n == 2 && (w[0] == "item" || w[0] == "segment"))
        return "";
    if (n == 3 && w[1] == "=" && w[0].find('.') != std::string::npos)
        return "";
    if (n >= 3 && w[0] == "state") {
        for (size_t i = 2; i < n; ++i) {
            // A pair needs a name before its '=': "=1" is refused, while "a=" passes with an empty
            // value.
            const size_t equals = w[i].find('=');
            if (equals == std::string::npos || equals == 0)
                return "given state S a=v ...";
        }
        return "";
    }
    return "given item ID | M = V | chrono | state S a=v ... | segment X";
}

} // namespace

bool ParseSegment(std::string_view text, const std::string& name, WalkSegment& segment, std::string& error)
{
    // Clears whatever the caller's segment held. After a failure it keeps the lines accepted
    // before the bad one.
    segment = WalkSegment{};
    segment.name = name;
    int lineNumber = 0;
    size_t position = 0;
    // Captures lineNumber by reference, so the message names the line being read at the time of
    // the call.
    auto fail = [&](const std::string& why) {
        error = name + ":" + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (position < text.size()) {
        // A last line without '\n' makes find return npos, which min cuts to the text's size;
        // position then passes the end and the loop stops.
        const size_t end = std::min(text.find('\n', position), text.size());
        const std::vector<std::string> words = Split(text.substr(position, end - position));
        position = end + 1;
        // Counted before blanks and comments are skipped, so the numbers match the lines of the
        // text.
        ++lineNumber;
        if (words.empty() || words[0][0] == '#')
            continue;
        // An enterState of 0 means no enter line has been taken yet, and only "given" or "enter"
        // is allowed until then. A second "enter" falls through to the step table, which lacks it,
        // and fails as an unknown step.
        if (segment.enterState == 0) {
            if (words[0] == "given") {
                if (words.size() < 2)
                    return fail("given what?");
                std::vector<std::string> rest(words.begin() + 1, words.end());
                if (const std::string why = CheckGiven(rest); !why.empty())
                    return fail(why);
                segment.given.push_back({lineNumber, std::move(rest)});
                continue;
            }
            if (words[0] != "enter" || words.size() != 2 || !IsNumber(words[1]))
                return fail("the first step is enter N");
            segment.enterState = std::stoi(words[1]);
            continue;
        }
        // Facts may also follow the enter line; they join the same list, and their line number is
        // all that tells them from the earlier ones.
        if (words[0] == "given") {
            if (words.size() < 2)
                return fail("given what?");
            std::vector<std::string> rest(words.begin() + 1, words.end());
            if (const std::string why = CheckGiven(rest); !why.empty())
                return fail(why);
            segment.given.push_back({lineNumber, std::move(rest)});
            continue;
        }
        const auto form = StepForms().find(words[0]);
        if (form == StepForms().end())
            return fail("unknown step " + words[0]);
        const int count = static_cast<int>(words.size());
        if (count < form->second.least || count > form->second.most)
            return fail("wrong number of words for " + words[0]);
        if (const std::string why = CheckStep(words); !why.empty())
            return fail(why);
        // Steps keep their keyword as words[0], unlike the given lines.
        segment.steps.push_back({lineNumber, words});
    }
    if (segment.enterState == 0)
        return fail("no enter step");
    return true;
}

std::vector<std::string> ParseStoryList(std::string_view text)
{
    std::vector<std::string> names;
    size_t position = 0;
    while (position < text.size()) {
        const size_t end = std::min(text.find('\n', position), text.size());
        const std::vector<std::string> words = Split(text.substr(position, end - position));
        position = end + 1;
        // Only the first word of a line counts, so a note may follow the name.
        if (!words.empty() && words[0][0] != '#')
            names.push_back(words[0]);
    }
    return names;
}

std::string SegmentTestName(std::string segment)
{
    // GoogleTest allows only letters, digits and '_' in a parameterized test's name. Two segments
    // differing only in '-' against '_' would get the same name.
    std::replace(segment.begin(), segment.end(), '-', '_');
    return segment;
}

std::vector<std::string> ListSegments(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code passed, a folder that can't be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path path = entry.path();
        if (entry.is_regular_file() && path.extension() == ".txt")
            names.push_back(path.stem().string());
    }
    // Directory iteration has no specified order; sorting keeps the result the same from run to
    // run.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace SceneTest
