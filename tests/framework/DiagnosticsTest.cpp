// The developer aids of the application object: the diagnostic keys,
// screenshots, the image dump, the video statistics box, the system
// information text and the diagnostic overlay, on the fake clock and the
// test display.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "framework/ModVal.h"
#include "framework/Profiler.h"
#include "graphics/Graphics.h"
#include "graphics/memory/ImageHost.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/fonts/SysFont.h"
#include "graphics/device3d/TextureSet.h"
#include "platform/window/WindowMessages.h"
#include "storage/Common.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace DiagnosticsCases {

using namespace AppTest;

using Pixels = std::vector<uint32_t>;

// Returns a copy, so a picture can still be compared after its image has changed or died. An image
// without pixels gives an empty list.
Pixels PixelsOf(Glim::MemoryImage& image)
{
    const uint32_t* pixels = image.GetPixels();
    return pixels != nullptr ? Pixels(pixels, pixels + image.PixelCount()) : Pixels{};
}

// The largest difference of one channel (alpha included) over two pictures.
int MaxChannelDifference(const Pixels& a, const Pixels& b)
{
    // Only the length both pictures share is compared, and two empty pictures give 0, so a caller
    // that cares about size must compare it first, as Shows does.
    int largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        // Shifts 0, 8, 16 and 24 pick the four bytes of a pixel. They are subtracted as signed
        // ints, because an unsigned difference would wrap round when b is the larger.
        for (int shift = 0; shift < 32; shift += 8)
            largest = std::max(largest, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                                 static_cast<int>((b[i] >> shift) & 0xFF)));
    }
    return largest;
}

// The mean of red, green and blue with alpha left out, rounded down: 0xFF3366CC gives (51 + 102 +
// 204) / 3 = 119.
int Brightness(uint32_t pixel)
{
    return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
}

// An image whose 3-D texture record the test makes up. The record goes back
// to the test before the image dies, so the 3-D layer never deletes it.
struct TexturedImage {
    TexturedImage(int32_t format, int32_t bytes)
    {
        // Only the numbers in the record are made up. No texture of that size exists, so a test
        // can claim sizes it could never allocate.
        m_pTextures->m_iFormatCode = format;
        m_pTextures->m_iTextureBytes = bytes;
        m_pImage->mTextureData = m_pTextures.get();
    }
    // A destructor body runs before the members are destroyed, so the image no longer points at
    // the record when it dies. Without this, both the image and m_pTextures would lay claim to the
    // same record.
    ~TexturedImage() { m_pImage->mTextureData = nullptr; }

    // Declared before the image, so it is destroyed after it and the pointer held by the image
    // stays valid for the image's whole life.
    std::unique_ptr<Glim::TextureSet> m_pTextures = std::make_unique<Glim::TextureSet>();
    std::unique_ptr<Glim::MemoryImage> m_pImage = Glim::MemoryImage::Create(8, 8, Glim::GetImageHost());
};

// An application whose data folder is a fresh temporary folder; ReadImage
// decodes a file written there.
class DiagnosticsFixture : public AppFixture {
protected:
    // Sets the folder even for tests that never start the application, because those call
    // TakeScreenshot and DumpImages too.
    void SetUp() override { UseTempDataFolder(); }
    void TearDown() override
    {
        // ReadImage may have opened the file store on the temporary folder. It is closed here
        // while m_folder still exists, since members die only after TearDown.
        Glim::GroupFileStore::Shutdown();
        Glim::SetAppDataFolder("");
        AppFixture::TearDown();
    }
    // Init points the data folder at the user's; the tests want theirs.
    void InitAppHere()
    {
        InitApp();
        // Must follow InitApp, which replaces the folder chosen in SetUp. In the other order the
        // dumps and screenshots would land in the user's own data folder.
        UseTempDataFolder();
    }
    void UseTempDataFolder() { Glim::SetAppDataFolder(m_folder.String() + "/"); }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(m_folder.Path() / relative); }
    // Opens the file store on the temporary folder and picks the decoder by the ending: ".jpg"
    // goes to the JPEG reader, any other name to the PNG reader. Callers check the result for null
    // before they use it.
    std::unique_ptr<ImageLib::Image> ReadImage(const std::string& relative)
    {
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
        std::string name = relative;
        // The path is handed to the readers with backslashes, so "_dump/img0000.png" becomes
        // "_dump\img0000.png". Exists takes the same relative name with its forward slashes.
        std::replace(name.begin(), name.end(), '/', '\\');
        return name.ends_with(".jpg") ? ImageLib::ReadJpegFile(name) : ImageLib::ReadPngFile(name);
    }
    // Dereferences the display interface and its screen image unchecked, so InitAppHere has to run
    // first.
    Glim::DDImage& Screen() { return *m_app.GetDDInterface()->m_pScreenImage; }
    void FillScreen(uint32_t argb)
    {
        Glim::Graphics graphics(&Screen());
        graphics.mColor = Glim::Color::FromArgb(argb);
        graphics.FillRect(0, 0, Screen().mWidth, Screen().mHeight);
    }

    TestSupport::TempFolder m_folder;
};

// ---------------------------------------------------------------------------
// Screenshots

using DiagnosticsScreenshotTest = DiagnosticsFixture;

// Of the planted files only image7.png and image12.png count, so the next number is 13. The others
// show what is passed over: another prefix, another extension, and a number too large for 32 bits.
TEST_F(DiagnosticsScreenshotTest, WritesTheDrawSurfaceAfterTheHighestImageNumber)
{
    InitAppHere();
    for (const char* name : {"image7.png", "image12.png", "shot3.png", "image30.jpg", "image99999999999.png"})
        m_folder.Write(std::string("_screenshots/") + name, "x");
    // Straight into the draw surface: its top left pixel white, the rest blue.
    Platform::Surface& surface = *m_app.GetDDInterface()->m_pDrawSurface;
    // Lock fills this in with the size, pitch and pixel format of the surface, and the loops below
    // rely on nothing else.
    Platform::SurfaceDesc desc;
    ASSERT_EQ(surface.Lock(nullptr, desc, Platform::DDLOCK_WAIT), Platform::DD_OK);
    for (uint32_t y = 0; y < desc.height; ++y) {
        // Rows are pitch bytes apart, which may be more than width times bytes per pixel, so each
        // row address is computed from the pitch.
        auto* row = static_cast<uint8_t*>(desc.surface) + static_cast<ptrdiff_t>(y) * desc.pitch;
        for (uint32_t x = 0; x < desc.width; ++x)
            Platform::WriteArgbPixel(desc.pixelFormat, row + x * desc.pixelFormat.BytesPerPixel(),
                                     x == 0 && y == 0 ? 0xFFFFFFFFu : 0xFF204080u);
    }
    // The direct access ends before the screenshot is taken, so that TakeScreenshot finds the
    // surface unlocked.
    ASSERT_EQ(surface.Unlock(), Platform::DD_OK);
    // Any value but 0 would do. It makes the reset by TakeScreenshot visible below.
    m_app.m_dTimeAccumulator = 50;

    m_app.TakeScreenshot();

    ASSERT_TRUE(Exists("_screenshots/image13.png"));
    std::unique_ptr<ImageLib::Image> shot = ReadImage("_screenshots/image13.png");
    ASSERT_NE(shot, nullptr);
    const Glim::DDInterface& display = *m_app.GetDDInterface();
    EXPECT_EQ(shot->GetWidth(), display.m_iDrawWidth);
    EXPECT_EQ(shot->GetHeight(), display.m_iDrawHeight);
    // The first pixel is the only white one and the last must be blue, so a picture that was
    // flipped or shifted would fail one of these two checks.
    EXPECT_EQ(shot->GetBits()[0], 0xFFFFFFFFu);
    EXPECT_EQ(shot->GetBits()[shot->GetPixelCount() - 1], 0xFF204080u);
    EXPECT_EQ(m_app.m_dTimeAccumulator, 0);
    // The display still draws into its surface.
    EXPECT_TRUE(display.m_pDrawSurface);

    // The second shot has to count the file the first one wrote: 13 is now the highest number, so
    // 14 follows.
    m_app.TakeScreenshot();
    EXPECT_TRUE(Exists("_screenshots/image14.png"));
}

// The application is never initialised here, so there is no draw surface. TakeScreenshot must then
// leave everything alone: not even the folder is created, and the accumulated time keeps its 50.
TEST_F(DiagnosticsScreenshotTest, WithoutDrawSurfaceNothingIsWritten)
{
    m_app.m_dTimeAccumulator = 50;
    m_app.TakeScreenshot();
    EXPECT_FALSE(Exists("_screenshots"));
    EXPECT_EQ(m_app.m_dTimeAccumulator, 50);
}

// ---------------------------------------------------------------------------
// Image dump (no display: the image set holds only the test's images)

class DiagnosticsImageDumpTest : public DiagnosticsFixture {
protected:
    // Builds five images whose byte counts are known exactly, so the page can be compared as a
    // whole. The application is not initialised, because the display would add images of its own
    // to the set.
    void SetUp() override
    {
        DiagnosticsFixture::SetUp();

        // 100 x 50, pixels and a colour table: 20,000 + 6,024 bytes. Black
        // with a white last column and one transparent pixel.
        Pixels pixels(100 * 50, 0xFF000000u);
        for (int y = 0; y < 50; ++y)
            pixels[y * 100 + 99] = 0xFFFFFFFFu;
        // This one pixel with alpha 0 is why the page is expected to say HasTrans for the large
        // image, as no alpha flag is set by hand.
        pixels[0] = 0x00000000u;
        m_large.CopyPixelsFrom(pixels.data(), 100, 50, true);
        // 256 entries of 4 bytes make 1,024 bytes, and the 5,000 one-byte indices below bring the
        // Palletized column to 6,024.
        m_large.mColorTable = std::make_unique<uint32_t[]>(256);
        m_large.mColorIndices = std::make_unique<uint8_t[]>(100 * 50);
        m_large.mFilePath = "art\\large.png";

        // 40 x 40 with every other copy: 6,400 + 6,400 + 1,600 + 1,600 +
        // 2,048 texture bytes.
        Pixels grey(40 * 40, 0xFF808080u);
        // Replaces the 8 x 8 size the image was created with. From here on it is 40 x 40, with
        // 6,400 bytes of pixels.
        m_middle.m_pImage->CopyPixelsFrom(grey.data(), 40, 40, true);
        m_middle.m_pImage->mNativeCopy = std::make_unique<uint32_t[]>(40 * 40);
        m_middle.m_pImage->mRunLengthAlpha = std::make_unique<uint8_t[]>(40 * 40);
        m_middle.m_pImage->mRunLengthAdditive = std::make_unique<uint8_t[]>(40 * 40);
        m_middle.m_pImage->SetVolatile(true);
        // The page shows HasAlpha but leaves HasTrans blank for this image, the reverse of the
        // large one, so a mix-up of the two columns would be noticed.
        m_middle.m_pImage->SetAlphaFlags(false, true);
        m_middle.m_pImage->mFilePath = "middle.png";

        // Two of 4 bytes each, and an empty image.
        const uint32_t dot = 0xFF3366CCu;
        // Both dots have the same size and colour. Their equal totals test the order of ties, and
        // either one may end up in row 2 without changing the expected picture.
        m_dotA.CopyPixelsFrom(&dot, 1, 1, true);
        m_dotA.mFilePath = "dotA";
        m_dotB.CopyPixelsFrom(&dot, 1, 1, true);
        m_dotB.mFilePath = "dotB";
        // Guards the totals and row numbers below. An extra image in the set would shift them and
        // make the failures hard to read.
        ASSERT_EQ(m_app.m_ImageSet.size(), 5u);
    }

    Glim::MemoryImage m_large;
    // Its made-up record supplies the 2,048 bytes of the Texture column. With the pixels and
    // copies the image totals 6,400 + 6,400 + 1,600 + 1,600 + 2,048 = 18,048 bytes.
    TexturedImage m_middle{Glim::kTextureFormatA4R4G4B4, 2048};
    Glim::MemoryImage m_dotA;
    Glim::MemoryImage m_dotB;
    // Never given pixels, so it counts 0 bytes and sorts to the end. It tests that a row can exist
    // without picture files.
    Glim::MemoryImage m_empty;
};

std::string DotRow(int index, const std::string& path)
{
    // The row number is padded to four digits, so index 2 links img0002.png and thumb0002.jpg. The
    // ten blank cells stand for the columns from Palletized to RLAdditive, none of which a dot
    // uses.
    return Glim::FormatString("<TR>\n"
                              "<TD><A HREF=img%04d.png><IMG SRC=thumb%04d.jpg WIDTH=64 HEIGHT=64></A></TD>\n",
                              index, index) +
           "<TD ALIGN=RIGHT>1 x 1<BR>4 bytes</TD>\n"
           "<TD>mBits<BR>4</TD>\n"
           "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
           "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
           "<TD>" + path + "</TD>\n"
           "</TR>\n";
}

TEST_F(DiagnosticsImageDumpTest, PageListsImagesLargestFirstWithTotals)
{
    // Planted before the dump to show that DumpImages clears out what an earlier dump left behind.
    m_folder.Write("_dump/stale.txt", "old");

    m_app.DumpImages();

    EXPECT_FALSE(Exists("_dump/stale.txt"));
    std::string page = m_folder.Read("_dump/imagelist.html");
    // The first line carries the local time in the C library's form.
    std::smatch time;
    // The captured group includes the newline that ends the C library's time text. A day below 10
    // is padded with a space, which is why the pattern allows a space there.
    ASSERT_TRUE(std::regex_search(page, time, std::regex("<B>([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d "
                                                         "\\d\\d:\\d\\d:\\d\\d \\d{4}\n)</B>")))
        << page;
    // With the changing time swapped for fixed text, the rest of the page can be compared
    // character by character.
    page.replace(time.position(1), time.length(1), "TIME\n");

    // Equal totals keep the order of the image set, which is by address.
    const bool aFirst = std::less<Glim::MemoryImage*>()(&m_dotA, &m_dotB);
    // The totals add up by hand: 26,024 + 18,048 + 4 + 4 + 0 = 44,080 bytes overall, and 20,000 +
    // 6,400 + 4 + 4 = 26,408 for mBits. Changing an image in SetUp means changing its row and both
    // of these sums.
    const std::string expected =
        "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>TIME\n</B></FONT><BR>\n"
        "Total Image Allocation: 44,080 bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4><TR>\n"
        "<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
        "<TD ALIGN=RIGHT>100 x 50<BR>26,024 bytes</TD>\n"
        "<TD>mBits<BR>20,000</TD>\n"
        "<TD>Palletized<BR>6,024</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>HasTrans</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>art\\large.png</TD>\n"
        "</TR>\n"
        "<TR>\n"
        "<TD><A HREF=img0001.png><IMG SRC=thumb0001.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
        "<TD ALIGN=RIGHT>40 x 40<BR>18,048 bytes</TD>\n"
        "<TD>mBits<BR>6,400</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>Texture<BR>A4R4G4B4<BR>2,048</TD>\n"
        "<TD>Volatile</TD>\n<TD>Forced</TD>\n<TD>HasAlpha</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>NativeAlpha<BR>6,400</TD>\n<TD>RLAlpha<BR>1,600</TD>\n<TD>RLAdditive<BR>1,600</TD>\n"
        "<TD>middle.png</TD>\n"
        "</TR>\n" +
        DotRow(2, aFirst ? "dotA" : "dotB") + DotRow(3, aFirst ? "dotB" : "dotA") +
        "<TR>\n"
        "<TD><A HREF=img0004.png><IMG SRC=thumb0004.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
        "<TD ALIGN=RIGHT>0 x 0<BR>0 bytes</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "</TR>\n"
        "<TD>Totals</TD>\n"
        "<TD>44,080</TD>\n<TD>26,408</TD>\n<TD>6,024</TD>\n<TD>0</TD>\n<TD>2,048</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>6,400</TD>\n<TD>1,600</TD>\n<TD>1,600</TD>\n"
        "<TD>&nbsp;</TD>\n"
        "</TABLE></CENTER></BODY></HTML>\n";
    EXPECT_EQ(page, expected);
}

TEST_F(DiagnosticsImageDumpTest, WritesEachImageAndItsThumbnailUnderItsRowNumber)
{
    m_app.DumpImages();

    // The largest image is the first, its pixels unchanged.
    std::unique_ptr<ImageLib::Image> first = ReadImage("_dump/img0000.png");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetWidth(), 100);
    ASSERT_EQ(first->GetHeight(), 50);
    // PNG loses nothing, so the pixels must match exactly, the transparent one included. It also
    // shows that dumping left the source image as it was.
    EXPECT_EQ(Pixels(first->GetBits(), first->GetBits() + first->GetPixelCount()), PixelsOf(m_large));

    // Thumbnail column 63 samples column trunc(63.5 x 100) / 64 = 99, the
    // white one; column 61 samples a black one.
    std::unique_ptr<ImageLib::Image> thumb = ReadImage("_dump/thumb0000.jpg");
    ASSERT_NE(thumb, nullptr);
    ASSERT_EQ(thumb->GetWidth(), 64);
    ASSERT_EQ(thumb->GetHeight(), 64);
    // JPEG smears sharp edges, so the checks use wide limits instead of exact colours. They also
    // leave out column 62, which lies right beside the white one.
    for (int y : {8, 32, 56}) {
        EXPECT_GT(Brightness(thumb->GetBits()[y * 64 + 63]), 160) << y;
        EXPECT_LT(Brightness(thumb->GetBits()[y * 64 + 61]), 64) << y;
    }

    // A 1 x 1 image fills its thumbnail.
    std::unique_ptr<ImageLib::Image> dot = ReadImage("_dump/thumb0002.jpg");
    ASSERT_NE(dot, nullptr);
    // The limit of 4 allows for JPEG rounding. The three colour channels differ widely from one
    // another, so swapped channels would go far beyond it.
    EXPECT_LE(MaxChannelDifference(Pixels(dot->GetBits(), dot->GetBits() + dot->GetPixelCount()),
                                   Pixels(64 * 64, 0xFF3366CCu)),
              4);

    // The empty image has a row but no pictures.
    EXPECT_TRUE(Exists("_dump/img0003.png"));
    // A 0 x 0 image has nothing to encode, so neither the picture nor the thumbnail of row 4 may
    // be written.
    EXPECT_FALSE(Exists("_dump/img0004.png"));
    EXPECT_FALSE(Exists("_dump/thumb0004.jpg"));
    // The copies made for the files are gone again.
    EXPECT_EQ(m_app.m_ImageSet.size(), 5u);
}

// With a display: a surface image counts its surface, and sums beyond what
// an int holds are written in full.
using DiagnosticsDumpCountTest = DiagnosticsFixture;

TEST_F(DiagnosticsDumpCountTest, SurfacesAndTotalsBeyondTwoGigabytesAreCounted)
{
    InitAppHere();
    // Needs the display interface, hence InitAppHere first.
    Glim::DDImage surfaceImage(m_app.GetDDInterface());
    Pixels grey(30 * 20, 0xFF808080u);
    surfaceImage.CopyPixelsFrom(grey.data(), 30, 20, true);
    // Gives the image a surface besides its pixels. At 4 bytes a pixel both take 30 x 20 x 4 =
    // 2,400 bytes, which makes the expected 4,800.
    ASSERT_TRUE(surfaceImage.EnsureSurface());
    // Each size fits a signed 32-bit int, whose limit is 2,147,483,647, but the two together make
    // 4,000,000,000, which does not. A total kept in an int would overflow.
    TexturedImage first(Glim::kTextureFormatR5G6B5, 2000000000);
    TexturedImage second(Glim::kTextureFormatR5G6B5, 2000000000);

    m_app.DumpImages();

    const std::string page = m_folder.Read("_dump/imagelist.html");
    // The display's own images have rows on this page too, so the row number is not known. The
    // test searches for fragments instead of comparing the whole page.
    EXPECT_NE(page.find("<TD ALIGN=RIGHT>30 x 20<BR>4,800 bytes</TD>\n<TD>mBits<BR>2,400</TD>\n<TD>&nbsp;</TD>\n"
                        "<TD>DDSurface<BR>2,400</TD>\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<TD>Texture<BR>R5G6B5<BR>2,000,000,000</TD>\n"), std::string::npos);
    // The texture column of the totals row, before the four flag columns.
    EXPECT_NE(page.find("<TD>4,000,000,000</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"), std::string::npos);
    // The display's own images add a few megabytes.
    EXPECT_TRUE(std::regex_search(page, std::regex("Total Image Allocation: 4,0\\d\\d,\\d{3},\\d{3} bytes")));
}

// ---------------------------------------------------------------------------
// Diagnostic keys

constexpr int kShift = 1;
// The modifier values are separate bits that a case joins with |. kAlt | kShift is 5, and Press
// takes it apart again.
constexpr int kCtrl = 2;
constexpr int kAlt = 4;

class DiagnosticsKeyTest : public DiagnosticsFixture {
protected:
    void SetUp() override
    {
        DiagnosticsFixture::SetUp();
        InitAppHere();
        // The key tests watch this widget's dirty flag to learn whether a key repainted the
        // screen.
        AddBusyWidget();
    }
    void TearDown() override
    {
        // The profiler is reached through static calls and outlives the fixture, so one left
        // running by a failed case would leak into the next test.
        if (Glim::Profiler::IsRunning())
            Glim::Profiler::Stop();
        DiagnosticsFixture::TearDown();
    }
    // Sets all three modifier flags on each call, so nothing stays held from the press before. The
    // result is what HandleDebugKey returns, that is, whether it claims the key.
    bool Press(int key, int modifiers)
    {
        // The modifiers the window procedure saw held.
        m_app.m_bShiftDown = (modifiers & kShift) != 0;
        m_app.m_bCtrlDown = (modifiers & kCtrl) != 0;
        m_app.m_bAltDown = (modifiers & kAlt) != 0;
        return m_app.HandleDebugKey(key);
    }
};

struct KeyCase {
    const char* name;
    int key;
    int modifiers;
    // Returned by HandleDebugKey and independent of the key having an effect: F2, F3 and Alt+R act
    // but still return false.
    bool handled;
    // May be null, as may check below. The loop tests both before calling them.
    std::function<void(TestApp&)> arrange;
    std::function<void(TestApp&, const std::vector<std::string>& boxes)> check;
};

TEST_F(DiagnosticsKeyTest, EachKeyHasItsEffect)
{
    using Boxes = std::vector<std::string>;
    auto starts = [](const std::string& text, const std::string& prefix) { return text.starts_with(prefix); };
    // The cases run in order on one application, so most arrange steps set the state their check
    // depends on. The first case does not set the overlay kind and relies on it still being 0.
    const KeyCase cases[] = {
        {"F3 shows the overlay and restarts its counters", Platform::VK_F3, 0, false,
         [](TestApp& app) {
             // Both flags start at the opposite of what is expected, so a key that did nothing
             // could not pass.
             app.m_bShowDiagnosticOverlay = false;
             app.m_bOverlayRestart = false;
         },
         [](TestApp& app, const Boxes&) {
             EXPECT_TRUE(app.m_bShowDiagnosticOverlay);
             EXPECT_TRUE(app.m_bOverlayRestart);
             EXPECT_EQ(app.m_iDiagnosticOverlayKind, 0);
         }},
        {"F3 hides the overlay", Platform::VK_F3, 0, false,
         [](TestApp& app) {
             app.m_bShowDiagnosticOverlay = true;
             app.m_bOverlayRestart = false;
         },
         [](TestApp& app, const Boxes&) {
             EXPECT_FALSE(app.m_bShowDiagnosticOverlay);
             EXPECT_FALSE(app.m_bOverlayRestart);
         }},
        {"Shift+F3 shows the mouse position", Platform::VK_F3, kShift, false,
         [](TestApp& app) {
             // From a hidden overlay, Shift+F3 has to do two things at once: show it and change
             // its kind from 0 to 1.
             app.m_bShowDiagnosticOverlay = false;
             app.m_iDiagnosticOverlayKind = 0;
         },
         [](TestApp& app, const Boxes&) {
             EXPECT_TRUE(app.m_bShowDiagnosticOverlay);
             EXPECT_EQ(app.m_iDiagnosticOverlayKind, 1);
             EXPECT_TRUE(app.m_bOverlayRestart);
         }},
        {"Shift+F3 goes back to the frame rate", Platform::VK_F3, kShift, false,
         [](TestApp& app) {
             // With the overlay already shown, Shift+F3 only changes the kind back. It does not
             // hide the overlay as plain F3 would.
             app.m_bShowDiagnosticOverlay = true;
             app.m_iDiagnosticOverlayKind = 1;
         },
         [](TestApp& app, const Boxes&) {
             EXPECT_TRUE(app.m_bShowDiagnosticOverlay);
             EXPECT_EQ(app.m_iDiagnosticOverlayKind, 0);
         }},
        {"F10 steps one frame", Platform::VK_F10, 0, true, [](TestApp& app) { app.m_iStepMode = 0; },
         [](TestApp& app, const Boxes&) { EXPECT_EQ(app.m_iStepMode, 1); }},
        {"Shift+F10 runs on", Platform::VK_F10, kShift, true,
         [](TestApp& app) {
             // Starts from values other than 0, so that both the end of stepping and the cleared
             // time can be seen.
             app.m_iStepMode = 2;
             app.m_dTimeAccumulator = 50;
         },
         [](TestApp& app, const Boxes&) {
             EXPECT_EQ(app.m_iStepMode, 0);
             EXPECT_EQ(app.m_dTimeAccumulator, 0);
         }},
        {"Ctrl+F10 slows down", Platform::VK_F10, kCtrl, true, [](TestApp& app) { app.m_fUpdateMultiplier = 1.0; },
         [](TestApp& app, const Boxes&) { EXPECT_EQ(app.m_fUpdateMultiplier, 0.25); }},
        {"Ctrl+F10 returns to full speed", Platform::VK_F10, kCtrl, true,
         [](TestApp& app) { app.m_fUpdateMultiplier = 0.25; },
         [](TestApp& app, const Boxes&) { EXPECT_EQ(app.m_fUpdateMultiplier, 1.0); }},
        {"Ctrl+F10 from another speed slows down", Platform::VK_F10, kCtrl, true,
         [](TestApp& app) { app.m_fUpdateMultiplier = 0.5; },
         [](TestApp& app, const Boxes&) { EXPECT_EQ(app.m_fUpdateMultiplier, 0.25); }},
        {"Ctrl+Shift+F10 only changes the speed", Platform::VK_F10, kCtrl | kShift, true,
         [](TestApp& app) {
             // Ctrl wins over Shift. The speed drops from 1.0 to 0.25, while the step mode keeps
             // its 2, which Shift+F10 alone would have set to 0.
             app.m_fUpdateMultiplier = 1.0;
             app.m_iStepMode = 2;
         },
         [](TestApp& app, const Boxes&) {
             EXPECT_EQ(app.m_fUpdateMultiplier, 0.25);
             EXPECT_EQ(app.m_iStepMode, 2);
         }},
        {"F8 shows the video statistics", Platform::VK_F8, 0, true, nullptr,
         [starts](TestApp&, const Boxes& boxes) {
             // A failed ASSERT leaves only this lambda, so boxes[0] is never read from an empty
             // list and the remaining cases still run.
             ASSERT_EQ(boxes.size(), 1u);
             EXPECT_TRUE(starts(boxes[0], "Video Stats: 3D-Mode is ")) << boxes[0];
         }},
        {"Shift+F8 switches 3-D and says how it ended", Platform::VK_F8, kShift, true,
         [](TestApp& app) { app.m_b3DChanged = false; },
         [](TestApp& app, const Boxes& boxes) {
             EXPECT_TRUE(app.m_b3DChanged);
             ASSERT_EQ(boxes.size(), 1u);
             // The text must match the mode the display is really in after the key, so the case
             // holds whether or not the switch to 3-D succeeds.
             EXPECT_EQ(boxes[0],
                       std::string("Mode Switch: 3D-Mode: ") + (app.GetDDInterface()->m_bIs3D ? "ON" : "OFF"));
         }},
        {"F11 takes a screenshot", Platform::VK_F11, 0, true, nullptr, nullptr},
        {"Shift+F11 dumps the images", Platform::VK_F11, kShift, true, nullptr, nullptr},
        {"F2 starts the profiler", Platform::VK_F2, 0, false,
         [](TestApp&) {
             if (Glim::Profiler::IsRunning())
                 Glim::Profiler::Stop();
         },
         [](TestApp&, const Boxes& boxes) {
             EXPECT_TRUE(Glim::Profiler::IsRunning());
             EXPECT_TRUE(boxes.empty());
         }},
        {"F2 stops the profiler and reports", Platform::VK_F2, 0, false,
         [](TestApp&) {
             // Makes sure the profiler is running, so this case does not depend on the one before
             // it.
             if (!Glim::Profiler::IsRunning())
                 Glim::Profiler::Start();
         },
         [starts](TestApp&, const Boxes& boxes) {
             EXPECT_FALSE(Glim::Profiler::IsRunning());
             ASSERT_EQ(boxes.size(), 1u);
             EXPECT_TRUE(starts(boxes[0], "Perf Results: ")) << boxes[0];
         }},
        {"Alt+R without changed values clears the key table", 'R', kAlt | kShift, false,
         [](TestApp& app) {
             // Starts with no changed values. The key flag set next is the evidence, since it must
             // be gone afterwards.
             Glim::ModVal::ResetForTests();
             app.GetWidgetManager()->m_aKeyDown[int{'A'}] = true;
         },
         [](TestApp& app, const Boxes&) {
             const Glim::WidgetManager& manager = *app.GetWidgetManager();
             EXPECT_TRUE(std::none_of(std::begin(manager.m_aKeyDown), std::end(manager.m_aKeyDown),
                                      [](bool down) { return down; }));
         }},
        {"R alone does nothing", 'R', kShift, false,
         [](TestApp& app) { app.GetWidgetManager()->m_aKeyDown[int{'A'}] = true; },
         [](TestApp& app, const Boxes& boxes) {
             // Without Alt the key table is left alone, so the flag set for A survives.
             EXPECT_TRUE(app.GetWidgetManager()->IsKeyDown('A'));
             EXPECT_TRUE(boxes.empty());
         }},
    };

    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without output folders. The screenshot number therefore begins at 1,
        // and a file found later was written by this case.
        std::filesystem::remove_all(m_folder.Path() / "_screenshots");
        std::filesystem::remove_all(m_folder.Path() / "_dump");
        m_busy->m_bDirty = false;
        if (c.arrange)
            c.arrange(m_app);
        // Created after arrange, so the list holds only the boxes raised by the key press itself.
        ScopedMessageBoxCapture capture;

        EXPECT_EQ(Press(c.key, c.modifiers), c.handled);

        if (c.check)
            c.check(m_app, capture.m_boxes);
        // Only F3 repaints the screen (and a display set up anew by
        // Shift+F8); only F11 writes files.
        if (c.key != Platform::VK_F8) {
            EXPECT_EQ(m_busy->m_bDirty, c.key == Platform::VK_F3);
        }
        EXPECT_EQ(Exists("_screenshots/image1.png"), c.key == Platform::VK_F11 && c.modifiers == 0);
        EXPECT_EQ(Exists("_dump/imagelist.html"), c.key == Platform::VK_F11 && c.modifiers == kShift);
    }
}

TEST_F(DiagnosticsKeyTest, F10StepsOneFrameEachPressAndShiftF10Resumes)
{
    m_app.RunFor(*m_clock, 100);

    const int start = m_app.m_iUpdateCount;
    // Each press may let exactly one update through, however long the clock runs afterwards: 300
    // ms would otherwise bring about 30.
    for (int press = 1; press <= 2; ++press) {
        Press(Platform::VK_F10, 0);
        m_app.m_trace.clear();
        m_app.RunFor(*m_clock, 300);
        EXPECT_EQ(m_app.m_iUpdateCount - start, press);
        // One update followed by one draw. The trace was cleared after the press, so it covers
        // this step alone.
        EXPECT_EQ(m_app.m_trace, "UD") << press;
    }

    Press(Platform::VK_F10, kShift);
    m_app.RunFor(*m_clock, 300);
    // 2 stepped updates plus 300 ms at 10 ms each, about 32. The margin of 2 allows for where the
    // update boundaries fall.
    EXPECT_NEAR(m_app.m_iUpdateCount - start, 2 + 30, 2);
}

// ---------------------------------------------------------------------------
// Video statistics and system information

using DiagnosticsVideoStatsTest = DiagnosticsFixture;

TEST_F(DiagnosticsVideoStatsTest, ReportsModeMemoryAndTexturesByFormat)
{
    InitAppHere();
    // Held by pointer because TexturedImage can be neither copied nor moved, which a vector of the
    // objects themselves would need in order to grow.
    std::vector<std::unique_ptr<TexturedImage>> textured;
    for (auto [format, bytes] : {std::pair{Glim::kTextureFormatA8R8G8B8, 4096},
                                 {Glim::kTextureFormatA8R8G8B8, 8192}, {Glim::kTextureFormatA4R4G4B4, 2048},
                                 {Glim::kTextureFormatR5G6B5, 1500}, {Glim::kTextureFormatNone, 1024}})
        textured.push_back(std::make_unique<TexturedImage>(format, bytes));

    struct Case {
        const char* name;
        bool memoryFails;
    };
    for (const Case& c : {Case{"memory reported", false}, Case{"memory query fails", true}}) {
        SCOPED_TRACE(c.name);
        // Both stay 0 when the memory query fails, so the expected line then reads "Video Memory:
        // 0/0 KB".
        uint32_t total = 0;
        uint32_t free = 0;
        if (c.memoryFails) {
            // The failure is not lifted again inside the loop, so this case has to come last.
            m_app.m_driver->SetFailure(Platform::DisplayCall::GetAvailableVidMem, Platform::DDERR_GENERIC);
        } else {
            ASSERT_EQ(m_app.GetDDInterface()->m_pDD->GetAvailableVidMem(Platform::DDSCAPS_VIDEOMEMORY, total, free),
                      Platform::DD_OK);
            // With at least 1 MB the memory line shows a real figure and cannot be mistaken for
            // the one after a failed query.
            ASSERT_GE(total, 1024u * 1024u);
        }
        m_app.m_dTimeAccumulator = 50;
        ScopedMessageBoxCapture capture;

        m_app.ShowVideoStats();

        // Sizes are summed first and then rounded down to KB. All five make 16,860 bytes, or 16
        // KB. That includes the 1,024 bytes without a format, which have no line of their own;
        // leaving them out would give 15. The 1,500 bytes of R5G6B5 show as 1 KB.
        const std::string expected =
            "Video Stats: 3D-Mode is Off (3D is Unsupported on this system)\r\n\r\n" +
            Glim::FormatString("Num Images: %d\r\n", static_cast<int>(m_app.m_ImageSet.size())) + "Video Memory: " +
            Glim::CommaSeparate(static_cast<int>((total - free) / 1024)) + "/" +
            Glim::CommaSeparate(static_cast<int>(total / 1024)) +
            " KB\r\n"
            "Texture Memory: 16 KB\r\n"
            "A8R8G8B8: 2 - 12 KB\r\n"
            "A4R4G4B4: 1 - 2 KB\r\n"
            "R5G6B5: 1 - 1 KB\r\n"
            "Palette8: 0 - 0 KB\r\n";
        ASSERT_EQ(capture.m_boxes.size(), 1u);
        EXPECT_EQ(capture.m_boxes[0], expected);
        EXPECT_EQ(capture.m_flags, 0u);
        EXPECT_EQ(m_app.m_dTimeAccumulator, 0);
    }
}

TEST_F(DiagnosticsVideoStatsTest, SystemInfoGivesNameVersionTimeLoadedAndMainThread)
{
    InitAppHere();
    m_app.m_sProductName = "Velmora";
    m_app.m_sProductVersion = "1.2.3";
    // The same hash of the thread id in upper-case hex that the text should contain. The test
    // itself runs on the main thread, so its own id is the expected one.
    const std::string thread =
        Glim::FormatString("%llX", static_cast<unsigned long long>(std::hash<std::thread::id>{}(
                                       std::this_thread::get_id())));

    struct Case {
        uint64_t loadedMs;
        bool windowed;
        const char* time;
        const char* fullscreen;
    };
    // Parts of a second are dropped: 999 ms is still 00:00:00, and 3,723,999 ms is 01:02:03. Hours
    // do not wrap into days, so 26 hours and 5 seconds give 26:00:05.
    for (const Case& c : {Case{999, true, "00:00:00", "No"}, Case{3723999, false, "01:02:03", "Yes"},
                          Case{(26 * 3600 + 5) * 1000ull, true, "26:00:05", "No"}}) {
        // Restarts the load time at the current tick, so the time from earlier cases does not add
        // up.
        m_app.m_iLoadStartTick = Platform::TickCount();
        m_clock->AdvanceMilliseconds(c.loadedMs);
        m_app.m_bWindowed = c.windowed;
        EXPECT_EQ(m_app.GetSystemInfoText(), std::string("Product: Velmora\r\nVersion: 1.2.3\r\nTime Loaded: ") +
                                                 c.time + "\r\nFullscreen: " + c.fullscreen +
                                                 "\r\nPrimary ThreadId: " + thread + "\r\n");
    }
    EXPECT_TRUE(std::regex_match(thread, std::regex("[0-9A-F]+")));
    EXPECT_EQ(m_app.GetProductVersion("/proc/self/exe"), "");
}

// ---------------------------------------------------------------------------
// Diagnostic overlay

class DiagnosticsOverlayTest : public DiagnosticsFixture {
protected:
    void SetUp() override
    {
        DiagnosticsFixture::SetUp();
        InitAppHere();
        m_app.m_bShowDiagnosticOverlay = true;
        Glim::SysFont font(&m_app, "Tahoma", 8, 0);
        // Stops here with a clear message when no usable font is found, instead of failing later
        // on every picture comparison.
        ASSERT_GT(font.GetHeight(), 0) << "no font to draw the overlay with";
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so the application is not shut down while
        // still marked as playing.
        m_app.m_bPlayingDemo = false;
        DiagnosticsFixture::TearDown();
    }

    // The picture the overlay should show: the text in white on black.
    Pixels Expected(const std::string& text)
    {
        Glim::SysFont font(&m_app, "Tahoma", 8, 0);
        Glim::MemoryImage image(nullptr);
        // Must follow the overlay's own layout: 50 pixels wide, 4 more than the font height, text
        // at x = 2 with its baseline at the ascent. If that layout changes, this one has to change
        // with it.
        image.Resize(50, font.GetHeight() + 4);
        Glim::Graphics graphics(&image);
        graphics.mColor = Glim::Color(0, 0, 0);
        graphics.FillRect(0, 0, image.mWidth, image.mHeight);
        font.DrawString(graphics, 2, font.GetAscent(), 0, text, Glim::Color::White(), graphics.mClipRect);
        return PixelsOf(image);
    }
    // True when the image shows the text (the two renderings may round a
    // channel differently; different digits differ by far more).
    bool Shows(Glim::DDImage* image, const std::string& text)
    {
        // No image yet counts as not showing the text, so a missing overlay fails the check
        // instead of crashing the test.
        if (image == nullptr)
            return false;
        Pixels expected = Expected(text);
        Pixels actual = PixelsOf(*image);
        // Sizes are compared first because MaxChannelDifference looks only at the shared length.
        return actual.size() == expected.size() && MaxChannelDifference(actual, expected) <= 8;
    }
    bool ShowsRate(const std::string& text) { return Shows(m_app.m_pOverlayImage.get(), text); }
    void Frame()
    {
        // Refresh brings the text up to date and draw puts it on the screen, in that order, so one
        // call stands for one frame without the main loop.
        m_app.RefreshDiagnosticOverlay();
        m_app.DrawDiagnosticOverlay();
    }
};

TEST_F(DiagnosticsOverlayTest, FrameRateIsRecountedOnceASecondAndRounded)
{
    // If the font drew nothing, all expected pictures would look alike and every later comparison
    // would pass for no reason.
    ASSERT_NE(Expected("0"), Expected("8"));  // the font draws

    // The first frame starts the count and shows 0 until a full second has gone by.
    Frame();
    EXPECT_TRUE(ShowsRate("0"));

    // 25 frames in 1000 ms.
    for (int frame = 1; frame <= 25; ++frame) {
        // 24 frames make 960 ms, too early for a new figure. The 25th reaches 1,000 ms and changes
        // the text from 0 to 25.
        m_clock->AdvanceMilliseconds(40);
        Frame();
        EXPECT_TRUE(ShowsRate(frame < 25 ? "0" : "25")) << frame;
    }
    // 28 frames in 1008 ms: 27.8 frames a second shows as 28.
    for (int frame = 1; frame <= 28; ++frame) {
        // 27 frames make 972 ms, so 25 stays. The 28th reaches 1,008 ms, and 28 x 1000 / 1008 =
        // 27.8 is rounded up to 28, where cutting it off would give 27.
        m_clock->AdvanceMilliseconds(36);
        Frame();
        EXPECT_TRUE(ShowsRate(frame < 28 ? "25" : "28")) << frame;
    }

    // F3 twice: off and on again; the count starts over.
    m_app.HandleDebugKey(Platform::VK_F3);
    m_app.HandleDebugKey(Platform::VK_F3);
    // Half a second is too short for a new count, so the 0 can only come from the restart. Without
    // it the old 28 would still be there.
    m_clock->AdvanceMilliseconds(500);
    Frame();
    EXPECT_TRUE(ShowsRate("0"));
}

TEST_F(DiagnosticsOverlayTest, MousePositionIsWrittenEveryFrame)
{
    m_app.m_iDiagnosticOverlayKind = 1;
    Glim::WidgetManager& manager = *m_app.GetWidgetManager();
    manager.m_iLastMouseX = 123;
    manager.m_iLastMouseY = 45;
    Frame();
    EXPECT_TRUE(ShowsRate("123,45"));
    // The clock does not move between the two frames, so the new text cannot be the result of a
    // timed refresh like that of the frame rate.
    manager.m_iLastMouseX = 7;
    manager.m_iLastMouseY = 8;
    Frame();
    EXPECT_TRUE(ShowsRate("7,8"));
}

TEST_F(DiagnosticsOverlayTest, PlaybackTimeIsRefreshedAtMostOncePerScaledSecond)
{
    struct Case {
        double multiplier;
        uint32_t intervalMs;
    };
    // The interval is 1,000 ms divided by the speed: 4,000 at a quarter speed and 500 at double
    // speed.
    for (const Case& c : {Case{1.0, 1000}, Case{0.25, 4000}, Case{2.0, 500}}) {
        SCOPED_TRACE(c.multiplier);
        // Drops the picture of the previous case, so the first frame has to draw a new one
        // whatever the timer says.
        m_app.m_pDemoTimeImage.reset();
        m_app.m_bPlayingDemo = true;
        m_app.m_fUpdateMultiplier = c.multiplier;
        m_app.m_iUpdatePeriod = 10;
        // 372,345 updates of 10 ms remain: 1 h 2 min 3.45 s.
        m_app.m_iDemoTotalUpdates = 400000;
        m_app.m_iUpdateCount = 400000 - 372345;
        Frame();
        EXPECT_TRUE(Shows(m_app.m_pDemoTimeImage.get(), "01:02:03"));

        // 100 updates of 10 ms take one second off the time left: 3,723.45 s becomes 3,722.45 s,
        // shown as 01:02:02.
        m_app.m_iUpdateCount += 100;
        m_clock->AdvanceMilliseconds(c.intervalMs - 1);
        Frame();
        EXPECT_TRUE(Shows(m_app.m_pDemoTimeImage.get(), "01:02:03"));
        // The text still shows the old time one millisecond before the interval ends. This last
        // millisecond completes it and allows the refresh.
        m_clock->AdvanceMilliseconds(1);
        Frame();
        EXPECT_TRUE(Shows(m_app.m_pDemoTimeImage.get(), "01:02:02"));
    }
}

// Through DrawFrame: the overlay box sits 10 pixels inside the bottom right
// corner of the logical screen, the playback time box 5 pixels above it.
TEST_F(DiagnosticsOverlayTest, DrawnFrameCarriesBothBoxesAtTheBottomRight)
{
    m_app.m_bPlayingDemo = true;
    // 100 updates ahead of the current count, so playback still has time left to show.
    m_app.m_iDemoTotalUpdates = m_app.m_iUpdateCount + 100;
    // The boxes have a black background, so a white screen makes their edges measurable.
    FillScreen(0xFFFFFFFFu);
    m_app.m_bForcePresent = true;
    ASSERT_TRUE(m_app.DrawFrame());

    const int height = m_app.m_pOverlayImage->mHeight;
    // The positions below use one height for both boxes, so they hold only if the two are equal.
    ASSERT_EQ(m_app.m_pDemoTimeImage->mHeight, height);
    const Platform::Size size = m_app.m_driver->PresentedSize();
    // With the presented picture as large as the logical screen, logical coordinates can index the
    // pixels directly.
    ASSERT_EQ(size.width, m_app.m_iWidth);
    ASSERT_EQ(size.height, m_app.m_iHeight);
    const std::vector<uint32_t> frame = m_app.m_driver->PresentedPixels();
    // Black where a box is, white elsewhere.
    auto black = [&](int x, int y) { return (frame[y * size.width + x] & 0xFFFFFF) == 0; };
    // The box is 50 wide and ends 10 pixels from the edge, so its columns run from width - 60 to
    // width - 11, both included.
    const int left = m_app.m_iWidth - 60;
    const int right = m_app.m_iWidth - 11;
    const int overlayTop = m_app.m_iHeight - 10 - height;
    const int overlayBottom = m_app.m_iHeight - 11;
    const int timeTop = overlayTop - 5 - height;
    // The last row of the time box. Rows overlayTop - 5 to overlayTop - 1 stay free, which is the
    // gap of 5 pixels.
    const int timeBottom = overlayTop - 6;
    // The text starts at x = 2 and ends 4 rows above the bottom, so the
    // first column and the last row of a box are always background.
    for (auto [top, bottom] : {std::pair{overlayTop, overlayBottom}, std::pair{timeTop, timeBottom}}) {
        SCOPED_TRACE(top);
        EXPECT_TRUE(black(left, top));
        EXPECT_TRUE(black(left, bottom));
        EXPECT_TRUE(black(right, bottom));
        // One pixel outside on each side must be white, which pins the edges exactly. For the
        // overlay the row above, and for the time box the row below, lies in the gap between them.
        EXPECT_FALSE(black(left - 1, bottom));
        EXPECT_FALSE(black(right + 1, bottom));
        EXPECT_FALSE(black(left, top - 1));
        EXPECT_FALSE(black(left, bottom + 1));
    }
}

}  // namespace
