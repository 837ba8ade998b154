/*
 * Records misses and checks that a repeat is dropped from both the list and the trace, in order of
 * first arrival; the list outlives a test, so it is cleared before and after.
 */
#include "platform/system/Trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MissLog, EachKindAndNameIsLoggedOnce)
{
    Platform::ClearRecordedMisses();
    Platform::ScopedTraceCapture trace;
    Platform::RecordMiss("sound", "SE_CLICK");
    Platform::RecordMiss("sound", "SE_CLICK");
    // Kind and name count together, so the same name under another kind is a new miss.
    Platform::RecordMiss("image", "SE_CLICK");
    Platform::RecordMiss("layout", "screen\\S01\\layout.xml");
    EXPECT_EQ(Platform::RecordedMisses(),
              (std::vector<std::string>{"sound SE_CLICK", "image SE_CLICK", "layout screen\\S01\\layout.xml"}));
    EXPECT_EQ(trace.Text(), "miss: sound SE_CLICK\nmiss: image SE_CLICK\nmiss: layout screen\\S01\\layout.xml\n");

    // After a reset the same miss is reported again.
    Platform::ClearRecordedMisses();
    EXPECT_TRUE(Platform::RecordedMisses().empty());
    Platform::RecordMiss("sound", "SE_CLICK");
    EXPECT_EQ(Platform::RecordedMisses(), std::vector<std::string>{"sound SE_CLICK"});
    Platform::ClearRecordedMisses();
}

} // namespace
