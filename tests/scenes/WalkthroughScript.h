#pragma once

// A walkthrough segment read from its script (the format is in
// tests/scenes/walkthrough/README.md): one step a line, '#' comment lines
// and blank lines skipped. Reading checks each line's form and splits the
// `given` lines from the steps; what the names mean is the runner's.

#include <string>
#include <string_view>
#include <vector>

namespace SceneTest {

struct WalkLine {
    int line = 0;                    // 1-based, in the segment's file
    std::vector<std::string> words;  // split at blanks
};

struct WalkSegment {
    std::string name;
    int enterState = 0;
    std::vector<WalkLine> given;  // the words after "given"
    std::vector<WalkLine> steps;  // every other line after "enter"
};

// False with `error` ("<name>:<line>: why") on a line of a bad form.
bool ParseSegment(std::string_view text, const std::string& name, WalkSegment& segment, std::string& error);

// The segment names of a story list, in order (comments and blanks skipped).
std::vector<std::string> ParseStoryList(std::string_view text);

// The segment files of a folder ("<name>.txt"), without the extension.
std::vector<std::string> ListSegments(const std::string& folder);

// A segment's name as a test's name may carry it ('-' becomes '_').
std::string SegmentTestName(std::string segment);

} // namespace SceneTest
