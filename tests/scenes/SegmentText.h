#pragma once

// A walkthrough segment's text, and the part of it before a given line:
// the sweeps play a segment up to a step and then act as a player would.

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace SceneTest {

inline std::string ReadSegmentText(const std::string& name)
{
    std::ifstream in(std::string(VELMORA_WALKTHROUGH) + "/" + name + ".txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The lines before the first line that reads `step`; empty when none does.
inline std::string LinesBefore(const std::string& text, const std::string& step)
{
    std::istringstream in(text);
    std::string prefix;
    for (std::string line; std::getline(in, line);) {
        if (line == step)
            return prefix;
        prefix += line + "\n";
    }
    return {};
}

} // namespace SceneTest
