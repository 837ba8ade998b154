/*
 * These tests encode images to real files in a temporary folder and judge the writers by what
 * lands on disk. The PNG round trip reads back through the image store, while the JPEG colour test
 * hands the raw bytes straight to a decoder. Quality clamping is judged by comparing whole files,
 * and the failure tests also list the folder, so a stray file shows up whatever its name.
 */
#include "graphics/codecs/ImageLib.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>

#include "graphics/codecs/ImageFileTestSupport.h"
#include "graphics/codecs/ImageLibLocal.h"

namespace ImageWritersCases {

using namespace ImageFileTest;

class ImageWritersTest : public StoreFolderTest {
protected:
    std::string PathOf(const std::string& name) const { return (m_base.Path() / name).string(); }

    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_base.Path()))
            names.push_back(entry.path().filename().string());
        // Directory iteration order is unspecified, so the names are sorted to compare with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::unique_ptr<ImageLib::Image> DecodeFile(ImageLib::Decoder decoder, const std::string& bytes)
{
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    ImageLib::MemorySource source(data);
    return decoder(source, "written");
}

TEST_F(ImageWritersTest, PngRoundTripIsExact)
{
    // Every alpha value and colours that tell the channels apart.
    const Pixels pixels = NoisePixels(37 * 11, 5);
    auto image = MakeImage(37, 11, pixels);
    ASSERT_TRUE(ImageLib::WritePng(PathOf("round.png"), *image));
    // The file is on disk before the store starts, so the lookup does not depend on noticing later
    // additions.
    StartStore();
    std::unique_ptr<ImageLib::Image> back = ImageLib::GetImage("round.png", false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWidth(), 37);
    EXPECT_EQ(back->GetHeight(), 11);
    EXPECT_EQ(PixelsOf(*back), pixels);
}

TEST_F(ImageWritersTest, JpegDropsAlpha)
{
    // Alpha 0x40 over red 200, green 100, blue 50. The colour must survive unscaled: multiplied by
    // alpha, red would drop to about 50, far outside the tolerance of 4 left for lossy coding.
    auto image = MakeImage(16, 16, Pixels(256, 0x40C86432));
    ASSERT_TRUE(ImageLib::WriteJpeg(PathOf("flat.jpg"), *image, 95));
    std::unique_ptr<ImageLib::Image> back = DecodeFile(ImageLib::DecodeJpeg, m_base.Read("flat.jpg"));
    ASSERT_NE(back, nullptr);
    for (uint32_t pixel : PixelsOf(*back)) {
        EXPECT_EQ(pixel >> 24, 0xFFu);
        EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 0xC8, 4);
        EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 0x64, 4);
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0x32, 4);
    }
}

TEST_F(ImageWritersTest, JpegQualityIsClamped)
{
    auto image = MakeImage(24, 24, NoisePixels(24 * 24, 11));
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a lambda that yields
    // a value.
    auto bytesAt = [&](int quality) {
        const std::string name = "q" + std::to_string(quality) + ".jpg";
        EXPECT_TRUE(ImageLib::WriteJpeg(PathOf(name), *image, quality));
        return m_base.Read(name);
    };
    struct Case {
        int given;
        int written;
    } cases[] = { { 0, 1 }, { -40, 1 }, { 150, 100 }, { 101, 100 } };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.given);
        EXPECT_EQ(bytesAt(test.given), bytesAt(test.written));
    }
    // Without this, a writer that ignored quality altogether would pass every case above.
    EXPECT_NE(bytesAt(1), bytesAt(100));
}

TEST_F(ImageWritersTest, MissingFolderCreatesNothing)
{
    auto image = MakeImage(2, 2, Pixels(4, 0xFF000000));
    EXPECT_FALSE(ImageLib::WritePng(PathOf("absent/x.png"), *image));
    EXPECT_FALSE(ImageLib::WriteJpeg(PathOf("absent/x.jpg"), *image, 80));
    EXPECT_TRUE(FolderNames().empty());
}

// The file size limit makes writes fail part way, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // Passing the limit raises SIGXFSZ, which ends the process by default; ignored, the write
        // fails with an error instead.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        // Only the soft limit drops. The hard limit stays, so the destructor may raise the soft
        // one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the handler, so the default action is never in force under
        // the lowered limit.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};

TEST_F(ImageWritersTest, FailedWriteLeavesOldFileAndNoPartialFile)
{
    // Noise does not compress: both files would pass the limit by far.
    auto image = MakeImage(128, 128, NoisePixels(128 * 128, 17));
    m_base.Write("shot.png", "old picture");
    m_base.Write("shot.jpg", "old picture");
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(ImageLib::WritePng(PathOf("shot.png"), *image));
        EXPECT_FALSE(ImageLib::WriteJpeg(PathOf("shot.jpg"), *image, 90));
    }
    EXPECT_EQ(m_base.Read("shot.png"), "old picture");
    EXPECT_EQ(m_base.Read("shot.jpg"), "old picture");
    // An exact list, so a leftover temporary file would fail it.
    EXPECT_EQ(FolderNames(), (std::vector<std::string> { "shot.jpg", "shot.png" }));

    // Without the limit the same writes replace the old files.
    ASSERT_TRUE(ImageLib::WritePng(PathOf("shot.png"), *image));
    ASSERT_TRUE(ImageLib::WriteJpeg(PathOf("shot.jpg"), *image, 90));
    // The old text is no image, so decoding proves the replacement.
    EXPECT_NE(DecodeFile(ImageLib::DecodePng, m_base.Read("shot.png")), nullptr);
    EXPECT_NE(DecodeFile(ImageLib::DecodeJpeg, m_base.Read("shot.jpg")), nullptr);
}

} // namespace
