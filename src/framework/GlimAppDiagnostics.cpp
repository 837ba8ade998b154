// Developer aids: the diagnostic keys, screenshots, the image dump, the video
// statistics box, the system information text and the diagnostic overlay
// that DrawFrame refreshes and draws. Main thread.

#include "framework/GlimAppBase.h"
#include "graphics/DirtyRegion.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "framework/ModVal.h"
#include "framework/PerfTimer.h"
#include "framework/Profiler.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/fonts/SysFont.h"
#include "graphics/device3d/TextureSet.h"
#include "platform/AsciiText.h"
#include "platform/system/Clock.h"
#include "platform/files/FileSystem.h"
#include "platform/window/WindowMessages.h"
#include "storage/Common.h"

namespace Glim {

using namespace Platform;

namespace {

// Virtual-key codes of letters are their capital ASCII codes, so R needs no VK_ constant.
constexpr int kKeyR = 'R';

// Thumbnails are square whatever the shape of the picture; DumpPage writes the same number as the
// width and height of the image tag.
constexpr int kThumbSide = 64;
constexpr int kThumbQuality = 80;

constexpr int kOverlayWidth = 50;
// Rows an overlay image has beyond one line of its font.
constexpr int kOverlayPadding = 4;
constexpr int kOverlayTextX = 2;
// From the bottom right corner of the logical screen.
constexpr int kOverlayMargin = 10;
// Between the playback time image and the overlay image under it.
constexpr int kDemoTimeGap = 5;
constexpr uint64_t kFrameRateIntervalMs = 1000;

// The height follows the font, so the font has to exist first: a font 13 rows high gives an image
// of 50 x 17.
std::unique_ptr<DDImage> MakeOverlayImage(DDInterface* display, const SysFont& font)
{
    auto image = std::make_unique<DDImage>(display);
    image->Resize(kOverlayWidth, font.GetHeight() + kOverlayPadding);
    return image;
}

// Repaints the whole image, background included, so that a shorter text leaves nothing of a longer
// one behind, as when "60" follows "120".
void WriteOverlayText(DDImage& image, SysFont& font, const std::string& text)
{
    Graphics graphics(&image);
    graphics.mColor = Color(0, 0, 0, 255);
    graphics.FillRect(0, 0, image.mWidth, image.mHeight);
    font.DrawString(graphics, kOverlayTextX, font.GetAscent(), 0, text, Color::White(), graphics.mClipRect);
}

bool EndsWithPng(std::string_view name)
{
    // The length is tested first because size() - 4 would wrap around for a shorter name. Case is
    // ignored here, whereas ReadScreenshotNumber wants its prefix in lower case.
    return name.size() >= 4 && EqualNoCaseAscii(name.substr(name.size() - 4), ".png");
}

// The number of "image<n>.png" (n read as far as it goes, as a scan of
// "image%d.png" does). A number that does not fit is no number.
bool ReadScreenshotNumber(const std::string& name, int* number)
{
    constexpr std::string_view kPrefix = "image";
    if (name.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    const char* begin = name.data() + kPrefix.size();
    const char* end = name.data() + name.size();
    // A scan accepts a leading plus sign but from_chars does not, so it is stepped over by hand. A
    // minus sign is read: "image-3.png" gives -3, which cannot raise the caller's maximum, as that
    // starts at 0.
    if (begin != end && *begin == '+')
        ++begin;
    auto [next, error] = std::from_chars(begin, end, *number);
    (void)next;
    // No digits and a number too large for an int both end up here as errors, and *number then
    // keeps its old value. Text after the digits does not matter: "image12b.png" gives 12.
    return error == std::errc();
}

// What one image holds in memory, in bytes, for the dump.
struct ImageBytes {
    // Borrowed from the image set; valid only while the image lock is held.
    MemoryImage* m_pImage = nullptr;
    int64_t m_iPixels = 0;
    int64_t m_iSurface = 0;
    int64_t m_iPalettized = 0;
    int64_t m_iNative = 0;
    int64_t m_iRunLengthAlpha = 0;
    int64_t m_iRunLengthAdditive = 0;
    int64_t m_iTexture = 0;
    int32_t m_iTextureFormat = kTextureFormatNone;
    // Kept apart from the byte count, so that a texture set of zero bytes still gets its cell in
    // the table.
    bool m_bHasTexture = false;
    int64_t m_iTotal = 0;
};

// Works the sizes out from the dimensions and from which buffers exist; only the texture size is
// read from a stored count. A 100 x 50 image with plain pixels counts 5000 * 4 = 20000 bytes for
// them.
ImageBytes MeasureImage(MemoryImage* image)
{
    ImageBytes bytes;
    bytes.m_pImage = image;
    // Widened before multiplying, so that the product of two large sides does not overflow an int.
    const int64_t area = int64_t{image->mWidth} * image->mHeight;
    if (image->mPixels)
        bytes.m_iPixels = area * 4;
    // Only a DDImage can have a surface; for other kinds of image the cast gives null and the
    // count stays 0.
    auto* surfaceImage = dynamic_cast<DDImage*>(image);
    if (surfaceImage != nullptr && surfaceImage->m_pSurface)
        bytes.m_iSurface = area * 4;
    // One byte per pixel and a fixed 1024 for the table: 100 x 50 counts 6024.
    if (image->mColorTable)
        bytes.m_iPalettized = area + 1024;
    // With a color table the native copy counts as a fixed 1024 bytes, whatever the area; without
    // one it counts four bytes per pixel.
    if (image->mNativeCopy)
        bytes.m_iNative = image->mColorTable ? 1024 : area * 4;
    if (image->mRunLengthAlpha)
        bytes.m_iRunLengthAlpha = area;
    if (image->mRunLengthAdditive)
        bytes.m_iRunLengthAdditive = area;
    // The cast is unchecked: whatever is stored in mTextureData must be a TextureSet.
    // ShowVideoStats relies on the same rule.
    if (image->mTextureData != nullptr) {
        const auto* textures = static_cast<const TextureSet*>(image->mTextureData);
        bytes.m_bHasTexture = true;
        // A negative count is taken as 0, so that it cannot lower the totals.
        bytes.m_iTexture = std::max(textures->m_iTextureBytes, 0);
        bytes.m_iTextureFormat = textures->m_iFormatCode;
    }
    bytes.m_iTotal = bytes.m_iPixels + bytes.m_iSurface + bytes.m_iPalettized + bytes.m_iNative +
                     bytes.m_iRunLengthAlpha + bytes.m_iRunLengthAdditive + bytes.m_iTexture;
    return bytes;
}

const char* TextureFormatName(int32_t format)
{
    switch (format) {
    case kTextureFormatA8R8G8B8: return "A8R8G8B8";
    case kTextureFormatA4R4G4B4: return "A4R4G4B4";
    case kTextureFormatR5G6B5: return "R5G6B5";
    case kTextureFormatPalettized: return "Palette8";
    default: return "";
    }
}

std::string Cell(const std::string& content)
{
    return "<TD>" + content + "</TD>\n";
}

// Presence is passed separately from the size, so a buffer that exists but counts 0 bytes is still
// labelled. An absent one gets a blank cell, which keeps the later columns in place.
std::string BytesCell(const char* label, int64_t bytes, bool present)
{
    return Cell(present ? std::string(label) + "<BR>" + CommaSeparate(bytes) : "&nbsp;");
}

std::string FlagCell(const char* label, bool set)
{
    return Cell(set ? label : "&nbsp;");
}

// The C library's asctime form of the local time, with its newline.
std::string LocalTimeText()
{
    // localtime and asctime return pointers to shared static storage, so the text is copied into
    // the result at once. Either may return null, and then the result is the newline alone.
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    const char* text = local != nullptr ? std::asctime(local) : nullptr;
    return text != nullptr ? text : "\n";
}

// The position of a row in the vector is also the number in its file names. WriteDumpImages must
// therefore be given the same rows in the same order, or the links show the wrong pictures.
std::string DumpPage(const std::vector<ImageBytes>& rows)
{
    // Only the byte counts of this one are used; its image pointer stays null.
    ImageBytes sums;
    for (const ImageBytes& row : rows) {
        sums.m_iTotal += row.m_iTotal;
        sums.m_iPixels += row.m_iPixels;
        sums.m_iPalettized += row.m_iPalettized;
        sums.m_iSurface += row.m_iSurface;
        sums.m_iTexture += row.m_iTexture;
        sums.m_iNative += row.m_iNative;
        sums.m_iRunLengthAlpha += row.m_iRunLengthAlpha;
        sums.m_iRunLengthAdditive += row.m_iRunLengthAdditive;
    }

    std::string page = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" + LocalTimeText() +
                       "</B></FONT><BR>\n";
    page += "Total Image Allocation: " + CommaSeparate(sums.m_iTotal) + " bytes<BR>";
    page += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";
    for (size_t i = 0; i < rows.size(); ++i) {
        const ImageBytes& row = rows[i];
        const MemoryImage& image = *row.m_pImage;
        const int index = static_cast<int>(i);
        page += "<TR>\n";
        // Row 7 refers to thumb0007.jpg and img0007.png. The patterns have to match those in
        // WriteDumpImages.
        page += FormatString("<TD><A HREF=img%04d.png><IMG SRC=thumb%04d.jpg WIDTH=%d HEIGHT=%d></A></TD>\n", index,
                             index, kThumbSide, kThumbSide);
        page += "<TD ALIGN=RIGHT>" +
                FormatString("%d x %d<BR>%s bytes", image.mWidth, image.mHeight, CommaSeparate(row.m_iTotal).c_str()) +
                "</TD>\n";
        page += BytesCell("mBits", row.m_iPixels, image.mPixels != nullptr);
        page += BytesCell("Palletized", row.m_iPalettized, image.mColorTable != nullptr);
        // A MemoryImage has no surface member to test here, so the size found by MeasureImage
        // decides whether the cell is filled.
        page += BytesCell("DDSurface", row.m_iSurface, row.m_iSurface != 0);
        page += Cell(row.m_bHasTexture ? std::string("Texture<BR>") + TextureFormatName(row.m_iTextureFormat) +
                                             "<BR>" + CommaSeparate(row.m_iTexture)
                                       : "&nbsp;");
        page += FlagCell("Volatile", image.mVolatile);
        page += FlagCell("Forced", image.mFlagsGiven);
        page += FlagCell("HasAlpha", image.mHasTranslucency);
        page += FlagCell("HasTrans", image.mHasTransparency);
        page += BytesCell("NativeAlpha", row.m_iNative, image.mNativeCopy != nullptr);
        page += BytesCell("RLAlpha", row.m_iRunLengthAlpha, image.mRunLengthAlpha != nullptr);
        page += BytesCell("RLAdditive", row.m_iRunLengthAdditive, image.mRunLengthAdditive != nullptr);
        page += Cell(image.mFilePath.empty() ? "&nbsp;" : image.mFilePath);
        page += "</TR>\n";
    }
    page += Cell("Totals");
    // The sums stand in the order of the columns above, not of the struct. A column added to the
    // rows needs its cell here as well, or the totals after it shift.
    for (int64_t sum : {sums.m_iTotal, sums.m_iPixels, sums.m_iPalettized, sums.m_iSurface, sums.m_iTexture})
        page += Cell(CommaSeparate(sum));
    // Blank cells under the four flag columns.
    for (int i = 0; i < 4; ++i)
        page += Cell("&nbsp;");
    for (int64_t sum : {sums.m_iNative, sums.m_iRunLengthAlpha, sums.m_iRunLengthAdditive})
        page += Cell(CommaSeparate(sum));
    page += Cell("&nbsp;");
    page += "</TABLE></CENTER></BODY></HTML>\n";
    return page;
}

// The thumbnail and the full picture of one image. An image without pixels
// (an empty one) has neither.
void WriteDumpImages(const MemoryImage& image, const std::string& folder, int index)
{
    // The pixels are asked of a local copy that goes away on return; the image in the set is only
    // read.
    MemoryImage copy(image);
    const uint32_t* pixels = copy.GetPixels();
    if (pixels == nullptr)
        return;
    const int64_t width = copy.mWidth;
    const int64_t height = copy.mHeight;

    // Each thumbnail pixel takes the one source pixel under its centre, without blending. For a
    // width of 640, x = 0 reads column 0.5 * 640 / 64 = 5 and x = 63 reads column 635. As 63.5 /
    // 64 is below 1, the index stays inside the picture; pictures smaller than 64 are enlarged by
    // repeating pixels.
    if (std::unique_ptr<ImageLib::Image> thumb = ImageLib::Image::Create(kThumbSide, kThumbSide)) {
        uint32_t* out = thumb->GetBits();
        for (int y = 0; y < kThumbSide; ++y) {
            const int64_t row = static_cast<int64_t>((y + 0.5) * static_cast<double>(height)) / kThumbSide;
            for (int x = 0; x < kThumbSide; ++x) {
                const int64_t column = static_cast<int64_t>((x + 0.5) * static_cast<double>(width)) / kThumbSide;
                *out++ = pixels[row * width + column];
            }
        }
        (void)ImageLib::WriteJpeg(folder + FormatString("thumb%04d.jpg", index), *thumb, kThumbQuality);
    }
    // Independent of the thumbnail: if one of the two images cannot be created, the other is still
    // written.
    if (std::unique_ptr<ImageLib::Image> full =
            ImageLib::Image::Create(static_cast<int32_t>(width), static_cast<int32_t>(height))) {
        std::memcpy(full->GetBits(), pixels, full->GetPixelCount() * sizeof(uint32_t));
        (void)ImageLib::WritePng(folder + FormatString("img%04d.png", index), *full);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Diagnostic keys

bool GlimAppBase::HandleDebugKey(int key)
{
    // The keys come live during playback, while the widget manager's key
    // table follows the recording: the modifiers are the ones the window
    // procedure saw.
    const bool shift = m_bShiftDown;
    const bool ctrl = m_bCtrlDown;
    const bool alt = m_bAltDown;

    // The result does not tell whether the key did something: F2, F3 and Alt+R act and still
    // return false, while F8, F10 and F11 return true even when there was nothing to do.
    switch (key) {
    case kKeyR:
        // The box that told why took the releases of the keys held.
        if (alt && !ModVal::Reparse())
            ClearKeyStates();
        return false;
    case VK_F2:
        // A toggle. The profiler is stopped before the box opens, so the report does not include
        // the time the box is up, and the timing is reset afterwards so that the application does
        // not try to catch up on it.
        if (Profiler::IsRunning()) {
            Profiler::Stop();
            MessageBoxText(Profiler::Report(), "Perf Results", 0);
            ResetTiming();
        } else {
            ResetTiming();
            Profiler::Start();
        }
        return false;
    case VK_F3:
        // Shift always shows the overlay and also moves to the other kind, even if it was hidden:
        // from frame rate (0) to mouse position (1) and back.
        if (shift) {
            m_bShowDiagnosticOverlay = true;
            m_iDiagnosticOverlayKind = (m_iDiagnosticOverlayKind + 1) % 2;
        } else {
            m_bShowDiagnosticOverlay = !m_bShowDiagnosticOverlay;
        }
        // What lies under the overlay has to be painted again when it is hidden or its content
        // changes.
        m_pWidgetManager->MarkEverythingDirty();
        // The frame count and start time are stale after a time hidden; the flag makes the next
        // frame rate refresh begin anew.
        if (m_bShowDiagnosticOverlay)
            m_bOverlayRestart = true;
        return false;
    case VK_F8:
        if (shift) {
            if (m_pDDInterface) {
                Set3DAcceleration(!m_pDDInterface->m_bIs3D, true);
                // Read again after the switch, pointer included, so that the box reports the mode
                // actually in force rather than the one asked for.
                bool is3D = m_pDDInterface && m_pDDInterface->m_bIs3D;
                MessageBoxText(FormatString("3D-Mode: %s", is3D ? "ON" : "OFF"), "Mode Switch", 0);
            }
        } else {
            ShowVideoStats();
        }
        return true;
    case VK_F10:
        // Ctrl wins over Shift. The multiplier goes from 0.25 to 1 and from anything else to 0.25;
        // the comparison is exact because 0.25 has an exact binary form.
        if (ctrl)
            m_fUpdateMultiplier = m_fUpdateMultiplier == 0.25 ? 1.0 : 0.25;
        else if (shift) {
            m_iStepMode = 0;
            ResetTiming();
        } else {
            m_iStepMode = 1;
        }
        return true;
    case VK_F11:
        if (shift)
            DumpImages();
        else
            TakeScreenshot();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Screenshots

void GlimAppBase::TakeScreenshot()
{
    // Tested before the folder is made, so a call without a draw surface leaves nothing on disk.
    if (!m_pDDInterface || !m_pDDInterface->m_pDrawSurface)
        return;

    std::string folder = GetAppDataFolder() + "_screenshots";
    MakeDirectories(folder);
    folder += "/";

    // 64 bits wide, so that the 1 added below cannot overflow after a file numbered 2147483647.
    // Gaps are not filled: with image1.png and image5.png present the next is image6.png. A folder
    // that cannot be listed starts at 1.
    int64_t highest = 0;
    if (std::optional<std::vector<FolderEntry>> entries = ListFolder(folder)) {
        for (const FolderEntry& entry : *entries) {
            int number = 0;
            if (!entry.isFolder && EndsWithPng(entry.name) && ReadScreenshotNumber(entry.name, &number))
                highest = std::max<int64_t>(highest, number);
        }
    }
    const std::string path = folder + "image" + std::to_string(highest + 1) + ".png";

    // Declared outside the locked block, so that the slow encoding and writing happen after the
    // display lock is released.
    std::unique_ptr<ImageLib::Image> picture;
    {
        // Covers the whole time the draw surface pointer is cleared; code that takes this lock
        // never finds it missing because of a screenshot.
        std::lock_guard lock(m_pDDInterface->GetLock());
        // With the display's pointer cleared the draw surface reads like
        // any other surface, even while the 3-D device draws into it.
        std::shared_ptr<Surface> drawSurface = m_pDDInterface->m_pDrawSurface;
        m_pDDInterface->m_pDrawSurface.reset();
        {
            DDImage image(m_pDDInterface.get());
            image.AttachSurface(drawSurface);
            const uint32_t* pixels = image.GetPixels();
            // The surface is let go before the copy, which reads the image's own mPixels. The
            // pointer from GetPixels only tells whether the reading succeeded.
            image.ReleaseSurface();
            if (pixels != nullptr && (picture = ImageLib::Image::Create(image.mWidth, image.mHeight)))
                std::memcpy(picture->GetBits(), image.mPixels.get(), picture->GetPixelCount() * sizeof(uint32_t));
        }
        // Also reached when no pixels could be read or no picture could be created; the display
        // must get its surface back in either case.
        m_pDDInterface->m_pDrawSurface = std::move(drawSurface);
    }
    if (!picture)
        return;
    (void)ImageLib::WritePng(path, *picture);
    // Keeps the time spent on encoding and writing from being counted as time to catch up on.
    ResetTiming();
}

// ---------------------------------------------------------------------------
// Image dump

void GlimAppBase::DumpImages()
{
    const std::string folder = GetAppDataFolder() + "_dump";
    // The old dump goes first; otherwise the higher numbered pictures of a larger earlier dump
    // would remain among the new ones.
    DeleteTree(folder);
    MakeFolder(folder);
    const std::string prefix = folder + "/";

    // Held throughout: the loading thread may delete images meanwhile.
    std::lock_guard lock(ImageLock());
    std::vector<ImageBytes> rows;
    rows.reserve(m_ImageSet.size());
    for (MemoryImage* image : m_ImageSet)
        rows.push_back(MeasureImage(image));
    // Largest first. This order fixes the file numbers, so the rows must not be rearranged between
    // building the page and writing the pictures.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ImageBytes& a, const ImageBytes& b) { return a.m_iTotal > b.m_iTotal; });

    const std::string page = DumpPage(rows);
    (void)WriteFileAtomically(prefix + "imagelist.html",
                              std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size()));

    for (size_t i = 0; i < rows.size(); ++i)
        WriteDumpImages(*rows[i].m_pImage, prefix, static_cast<int>(i));
}

// ---------------------------------------------------------------------------
// Video statistics, system information, product version

void GlimAppBase::ShowVideoStats()
{
    const bool is3D = m_pDDInterface && m_pDDInterface->m_bIs3D;
    const bool tested = m_pDDInterface && m_pDDInterface->m_pD3DTester;
    std::string text = FormatString("3D-Mode is %s (3D is %s on this system)\r\n\r\n", is3D ? "On" : "Off",
                                    tested ? "Recommended" : "Unsupported");

    uint32_t total = 0;
    uint32_t free = 0;
    // The query may fail after setting one of the values, so both are put back to 0 and the text
    // then reads 0/0 KB.
    if (!m_pDDInterface || m_pDDInterface->m_pDD == nullptr ||
        Failed(m_pDDInterface->m_pDD->GetAvailableVidMem(DDSCAPS_VIDEOMEMORY, total, free))) {
        total = 0;
        free = 0;
    }
    // Both numbers are unsigned: without the limit, more free memory than the total would wrap to
    // a huge amount in use. With 100 in total and 120 free, the result is 0.
    const uint32_t used = total - std::min(free, total);

    struct FormatUse {
        int32_t m_iFormat;
        int m_iCount = 0;
        int64_t m_iBytes = 0;
    };
    // One line of the text each, in this order. A texture in another format counts in the texture
    // memory total but appears in none of these lines.
    FormatUse formats[] = {{kTextureFormatA8R8G8B8}, {kTextureFormatA4R4G4B4}, {kTextureFormatR5G6B5},
                           {kTextureFormatPalettized}};
    int64_t textureBytes = 0;
    size_t imageCount = 0;
    {
        // Held only while counting. The message box below waits for the player, and the loading
        // thread must not be kept from the images that long.
        std::lock_guard lock(ImageLock());
        imageCount = m_ImageSet.size();
        for (MemoryImage* image : m_ImageSet) {
            if (image->mTextureData == nullptr)
                continue;
            const auto* textures = static_cast<const TextureSet*>(image->mTextureData);
            const int64_t bytes = std::max(textures->m_iTextureBytes, 0);
            textureBytes += bytes;
            for (FormatUse& format : formats) {
                if (format.m_iFormat == textures->m_iFormatCode) {
                    ++format.m_iCount;
                    format.m_iBytes += bytes;
                }
            }
        }
    }

    text += FormatString("Num Images: %d\r\n", static_cast<int>(imageCount));
    // Whole kilobytes, rounded down: 1535 bytes show as 1.
    text += FormatString("Video Memory: %s/%s KB\r\n", CommaSeparate(used / 1024).c_str(), CommaSeparate(total / 1024).c_str());
    text += FormatString("Texture Memory: %s KB\r\n", CommaSeparate(textureBytes / 1024).c_str());
    for (const FormatUse& format : formats) {
        text += FormatString("%s: %d - %s KB\r\n", TextureFormatName(format.m_iFormat), format.m_iCount,
                             CommaSeparate(format.m_iBytes / 1024).c_str());
    }
    MessageBoxText(text, "Video Stats", 0);
    ResetTiming();
}

std::string GlimAppBase::GetSystemInfoText()
{
    // The thread id has no number of its own here: its hash stands in.
    const unsigned long long threadId = std::hash<std::thread::id>{}(m_iMainThreadId);
    // "Time Loaded" is the time elapsed since loading began, not a time of day.
    return "Product: " + m_sProductName + "\r\n" + "Version: " + m_sProductVersion + "\r\n" + "Time Loaded: " +
           FormatElapsedTime(TickCount() - m_iLoadStartTick) +
           "\r\nFullscreen: " + (m_bWindowed ? "No" : "Yes") + "\r\nPrimary ThreadId: " +
           FormatString("%llX", threadId) + "\r\n";
}

std::string GlimAppBase::GetProductVersion(const std::string&)
{
    // Linux program files carry no version block; the game sets the version.
    return {};
}

// ---------------------------------------------------------------------------
// Diagnostic overlay

void GlimAppBase::RefreshDiagnosticOverlay()
{
    // Font and images are made on first use and then kept. The font comes first, since the image
    // height is taken from it.
    if (!m_pOverlayFont)
        m_pOverlayFont = std::make_unique<SysFont>(this, "Tahoma", 8, 0);
    SysFont& font = *m_pOverlayFont;
    if (!m_pOverlayImage)
        m_pOverlayImage = MakeOverlayImage(m_pDDInterface.get(), font);

    if (m_iDiagnosticOverlayKind == 0) {
        // Starts a new measurement: the timer base is reset and the start time set to 0 to match
        // it. "0" stays on show until the first full interval has passed.
        if (m_bOverlayRestart) {
            m_bOverlayRestart = false;
            m_iOverlayFrames = 0;
            PerfTimer::ResetBase();
            m_iOverlayStartTime = 0;
            WriteOverlayText(*m_pOverlayImage, font, "0");
        } else {
            const int64_t now = static_cast<int64_t>(PerfTimer::ElapsedMs());
            const int64_t elapsed = now - m_iOverlayStartTime;
            if (elapsed >= static_cast<int64_t>(kFrameRateIntervalMs)) {
                // Divides by the time really elapsed, as a refresh seldom falls exactly on the
                // interval; the 0.5 rounds to nearest. 30 frames in 1004 ms give 29.88 and show as
                // 30. The frames are counted in DrawDiagnosticOverlay.
                const int rate = static_cast<int>(m_iOverlayFrames * 1000.0 / static_cast<double>(elapsed) + 0.5);
                m_iOverlayStartTime = now;
                m_iOverlayFrames = 0;
                WriteOverlayText(*m_pOverlayImage, font, FormatString("%d", rate));
            }
        }
    } else {
        WriteOverlayText(*m_pOverlayImage, font,
                         FormatString("%d,%d", m_pWidgetManager->m_iLastMouseX, m_pWidgetManager->m_iLastMouseY));
    }

    if (!m_bPlayingDemo)
        return;
    const uint32_t now = TickCount();
    // The interval is one second of recorded time: at a multiplier of 0.25 playback is slower and
    // the text is renewed every 4000 ms. Without an image yet, the wait is skipped.
    if (m_pDemoTimeImage && static_cast<double>(now - m_iDemoTimeRefreshTick) < 1000.0 / m_fUpdateMultiplier)
        return;
    if (!m_pDemoTimeImage)
        m_pDemoTimeImage = MakeOverlayImage(m_pDDInterface.get(), font);
    m_iDemoTimeRefreshTick = now;
    // Updates left times the length of one: with 1000 in total, 400 done and a period of 10 ms,
    // 6000 ms remain. The count stops at 0 if playback runs past the recorded total.
    const int64_t remaining =
        std::max<int64_t>(int64_t{m_iDemoTotalUpdates} - m_iUpdateCount, 0) * std::max(m_iUpdatePeriod, 0);
    WriteOverlayText(*m_pDemoTimeImage, font, FormatElapsedTime(remaining));
}

// The area DrawDiagnosticOverlay paints, empty until the first refresh has made the image. Both
// work out the positions separately and must be changed together, or the region no longer covers
// what is drawn.
DirtyRegion GlimAppBase::DiagnosticOverlayRegion() const
{
    DirtyRegion region;
    if (!m_pOverlayImage)
        return region;
    // On a screen of 800 x 600 an image of 50 x 17 lies at x = 740, y = 573, and the playback time
    // above it at y = 573 - 5 - 17 = 551.
    const int overlayY = m_iHeight - m_pOverlayImage->mHeight - kOverlayMargin;
    region.Add(Rect(m_iWidth - m_pOverlayImage->mWidth - kOverlayMargin, overlayY, m_pOverlayImage->mWidth,
                    m_pOverlayImage->mHeight));
    if (m_bPlayingDemo && m_pDemoTimeImage) {
        region.Add(Rect(m_iWidth - m_pDemoTimeImage->mWidth - kOverlayMargin,
                        overlayY - kDemoTimeGap - m_pDemoTimeImage->mHeight, m_pDemoTimeImage->mWidth,
                        m_pDemoTimeImage->mHeight));
    }
    return region;
}

void GlimAppBase::DrawDiagnosticOverlay()
{
    // Counted before the early return, so a frame without an image to draw on still enters the
    // frame rate.
    ++m_iOverlayFrames;
    Image* screen = m_pWidgetManager->GetDrawImage();
    if (screen == nullptr || !m_pOverlayImage)
        return;
    Graphics graphics(screen);
    const int overlayY = m_iHeight - m_pOverlayImage->mHeight - kOverlayMargin;
    graphics.DrawImage(m_pOverlayImage.get(), m_iWidth - m_pOverlayImage->mWidth - kOverlayMargin, overlayY);
    if (m_bPlayingDemo && m_pDemoTimeImage) {
        graphics.DrawImage(m_pDemoTimeImage.get(), m_iWidth - m_pDemoTimeImage->mWidth - kOverlayMargin,
                           overlayY - kDemoTimeGap - m_pDemoTimeImage->mHeight);
    }
}

}  // namespace Glim
