// The clipboard in memory and through SDL's (dummy) video system.

#include "platform/window/Clipboard.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Platform;

TEST(ClipboardTest, MemoryClipboardHoldsText)
{
    auto clipboard = Clipboard::CreateMemory();
    // No text is not the same as empty text, which reads back as "" below.
    EXPECT_FALSE(clipboard->GetText());
    EXPECT_TRUE(clipboard->SetText("first line\r\nsecond"));
    EXPECT_EQ(clipboard->GetText(), "first line\r\nsecond");
    EXPECT_TRUE(clipboard->SetText(""));
    EXPECT_EQ(clipboard->GetText(), "");
}

TEST(ClipboardTest, SdlClipboardNeedsTheVideoSystem)
{
    // Has to run before the window system exists, because that starts SDL's video.
    EXPECT_FALSE(Clipboard::CreateSdl());
    // SDL reads this when its video starts; the dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto windows = WindowSystem::CreateSdl();
    ASSERT_TRUE(windows);
    auto clipboard = Clipboard::CreateSdl();
    ASSERT_TRUE(clipboard);
    EXPECT_TRUE(clipboard->SetText("caf\xC3\xA9"));
    EXPECT_EQ(clipboard->GetText(), "caf\xC3\xA9");
    // The window system's own clipboard is the same one.
    EXPECT_EQ(windows->GetClipboard().GetText(), "caf\xC3\xA9");
    // Dropping this object must leave the window system's clipboard working.
    clipboard.reset();
    EXPECT_TRUE(windows->GetClipboard().SetText("again"));
    EXPECT_EQ(windows->GetClipboard().GetText(), "again");
}
