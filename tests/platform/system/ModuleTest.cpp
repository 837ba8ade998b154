#include "platform/system/Module.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleTest, LoadsOnlyByAbsolutePath)
{
    // The C library is always there, so its lookups show the real paths work.
    const std::optional<std::string> libc = Platform::FindSystemLibrary("libc.so.6");
    ASSERT_TRUE(libc.has_value());
    EXPECT_EQ(libc->front(), '/');

    std::unique_ptr<Platform::Module> module = Platform::Module::Load(*libc);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(module->FindSymbol("strlen"), nullptr);
    EXPECT_EQ(module->FindSymbol("no_such_symbol_here"), nullptr);

    // Names the loader would look up along its search path are refused.
    EXPECT_EQ(Platform::Module::Load("libc.so.6"), nullptr);
    EXPECT_EQ(Platform::Module::Load("./libc.so.6"), nullptr);
    EXPECT_EQ(Platform::Module::Load("/no/such/library.so"), nullptr);

    EXPECT_FALSE(Platform::FindSystemLibrary("../lib/libc.so.6").has_value());
    EXPECT_FALSE(Platform::FindSystemLibrary("libnothing-like-this.so.0").has_value());
}

} // namespace
