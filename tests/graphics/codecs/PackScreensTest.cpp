/*
 * These tests lay out a small source tree, start the store, pack its screen folder into a separate
 * output folder and compare the resulting tree file by file. Images become JPEGs, with a second
 * PNG carrying the alpha where there is any, and other files are copied unchanged. Expected JPEG
 * bytes come from the writer itself, so the tests pin the pixels and quality chosen, not the
 * encoder's output.
 */
#include "graphics/codecs/PackScreens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/codecs/ImageFileTestSupport.h"
#include "graphics/codecs/ImageLibLocal.h"
#include "platform/system/Trace.h"

namespace PackScreensCases {

using namespace ImageFileTest;

class PackScreensTest : public StoreFolderTest {
protected:
    // Every file below the output folder, '/' between folders, sorted.
    std::vector<std::string> OutputFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_output.Path())) {
            // The recursive walk also yields the folders themselves, which are left out.
            if (entry.is_regular_file())
                names.push_back(std::filesystem::relative(entry.path(), m_output.Path()).generic_string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // What WriteJpeg makes of `image` at `quality`.
    std::string JpegOf(const ImageLib::Image& image, int quality) const
    {
        // The reference lives in its own folder, so it never appears among the output files. Each
        // call overwrites it, hence the immediate read.
        const std::string path = (m_scratch.Path() / "reference.jpg").string();
        EXPECT_TRUE(ImageLib::WriteJpeg(path, image, quality));
        return m_scratch.Read("reference.jpg");
    }

    std::string OutputFolder() const { return m_output.String() + "/SCREEN_PACKED"; }

    TestSupport::TempFolder m_output;
    TestSupport::TempFolder m_scratch;
};

TEST_F(PackScreensTest, ReencodesImagesAndCopiesTheRest)
{
    const Pixels opaque = NoisePixels(8 * 8, 1, true);
    Pixels translucent = NoisePixels(8 * 8, 2, true);
    // One half-transparent and one fully transparent pixel are enough to make the packer write a
    // separate alpha image.
    translucent[5] = 0x80FFFFFF;
    translucent[9] = 0x00123456;
    Put("screen/menu/bg.png", MakePng(RgbaPng(8, 8, opaque)));
    Put("screen/menu/door.png", MakePng(RgbaPng(8, 8, translucent)));
    Put("screen/readme.txt", "plain text");
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    Put("screen/sub/deep/data.bin", std::string("\0\1\2\3", 4));
    // Outside the screen folder, so neither the console text nor the output may mention it.
    Put("other/ignored.png", MakePng(RgbaPng(1, 1, { 0xFF000000 })));
    StartStore();

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(Glim::GroupFileStore::PackScreens(OutputFolder()));
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "SCREEN\\MENU\\BG.PNG\nSCREEN\\MENU\\DOOR.PNG\nSCREEN\\README.TXT\nSCREEN\\SUB\\DEEP\\DATA.BIN\n");

    EXPECT_EQ(OutputFiles(), (std::vector<std::string> { "SCREEN_PACKED/MENU/BG.JPG", "SCREEN_PACKED/MENU/DOOR.JPG",
                                                         "SCREEN_PACKED/MENU/DOOR_.PNG", "SCREEN_PACKED/README.TXT",
                                                         "SCREEN_PACKED/SUB/DEEP/DATA.BIN" }));
    // Quality is 90 for the opaque image but 96 for the one with alpha.
    EXPECT_EQ(m_output.Read("SCREEN_PACKED/MENU/BG.JPG"), JpegOf(*MakeImage(8, 8, opaque), 90));
    EXPECT_EQ(m_output.Read("SCREEN_PACKED/MENU/DOOR.JPG"), JpegOf(*MakeImage(8, 8, translucent), 96));
    EXPECT_EQ(m_output.Read("SCREEN_PACKED/README.TXT"), "plain text");
    EXPECT_EQ(m_output.Read("SCREEN_PACKED/SUB/DEEP/DATA.BIN"), std::string("\0\1\2\3", 4));

    // The alpha image: opaque grey of each pixel's alpha.
    const std::string alphaBytes = m_output.Read("SCREEN_PACKED/MENU/DOOR_.PNG");
    const std::vector<uint8_t> data(alphaBytes.begin(), alphaBytes.end());
    ImageLib::MemorySource source(data);
    std::unique_ptr<ImageLib::Image> alpha = ImageLib::DecodePng(source, "alpha");
    ASSERT_NE(alpha, nullptr);
    // Alpha is repeated in all three colour channels: 0x80FFFFFF gives 0xFF808080, and 0x00123456
    // gives 0xFF000000.
    Pixels expected;
    for (uint32_t pixel : translucent)
        expected.push_back(0xFF000000u | (pixel >> 24) * 0x010101u);
    EXPECT_EQ(PixelsOf(*alpha), expected);
}

TEST_F(PackScreensTest, ReportsWhatItCouldNotPackAndGoesOn)
{
    // This name sorts before good.png, so in the sorted order seen above the failure comes first
    // and the good image shows that packing went on.
    Put("screen/broken.png", "not an image at all");
    Put("screen/good.png", MakePng(RgbaPng(2, 2, Pixels(4, 0xFF00FF00))));
    // An earlier result is already in place and must be overwritten.
    m_output.Write("SCREEN_PACKED/GOOD.JPG", "stale copy");
    StartStore();

    Platform::ScopedTraceCapture trace;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(Glim::GroupFileStore::PackScreens(OutputFolder()));
    ::testing::internal::GetCapturedStdout();

    EXPECT_NE(trace.Text().find("Error: image SCREEN/BROKEN.PNG can not be loaded"), std::string::npos) << trace.Text();
    // The broken image leaves nothing behind, not even a plain copy, and the opaque one gets no
    // alpha file.
    EXPECT_EQ(OutputFiles(), (std::vector<std::string> { "SCREEN_PACKED/GOOD.JPG" }));
    EXPECT_NE(m_output.Read("SCREEN_PACKED/GOOD.JPG"), "stale copy");
}

} // namespace
