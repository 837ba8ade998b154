/*
 * Checks the general helpers of the storage code, largely with tables of inputs and expected
 * results: formatting, DirectX error names, leak reports, conversions, paths, files and text
 * search. Where a test needs real files, TestSupport::TempFolder supplies them: the test builds
 * and inspects them through Path(), but passes ProgramPath() plus a name, often with backslashes,
 * to the function under test. Platform::ScopedTraceCapture collects the debug output for as long
 * as it lives. Tests that change the current folder or the application data folder reset it before
 * they end, since the whole process shares it.
 */
#include "storage/Common.h"

#include "platform/files/FileSystem.h"
#include "platform/ResultCodes.h"
#include "platform/system/Trace.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>

namespace CommonCases {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Formatting and diagnostics

TEST(CommonTest, FormatStringFormats)
{
    EXPECT_EQ(Glim::FormatString("%d-%s-%x", 42, "ab", 255u), "42-ab-ff");
    EXPECT_EQ(Glim::FormatString("%s", ""), "");
    EXPECT_EQ(Glim::FormatString("%.3f", 3.25), "3.250");   // '.' whatever the locale
}

TEST(CommonTest, FormatStringLongOutput)
{
    // Text beyond 1310720 characters is cut without an error. The widths stand right next to each
    // other around 160, 512 and the limit, where a miscounted ending zero would cost a character.
    const struct {
        int width;
        size_t expected;
    } cases[] = {
        {159, 159},
        {160, 160},
        {511, 511},
        {512, 512},
        {100000, 100000},
        {1310719, 1310719},
        {1310720, 1310720},
        {1310721, 1310720},   // cut to the longest text produced
        {2000000, 1310720},
    };
    for (const auto& c : cases) {
        // The star takes the width from the arguments, so the text is width - 1 spaces and then
        // the digit 7: any length can be produced from one small number.
        std::string text = Glim::FormatString("%*d", c.width, 7);
        ASSERT_EQ(text.size(), c.expected) << c.width;
        if (c.expected == static_cast<size_t>(c.width)) {
            // Finds the digit at its place: for width 160 the first character that is not a space
            // has index 159.
            EXPECT_EQ(text.find_first_not_of(' '), c.expected - 1);
            EXPECT_EQ(text.back(), '7');
        } else {
            EXPECT_EQ(text.find_first_not_of(' '), std::string::npos);   // the digit was cut off
        }
    }
}

// Calls FormatStringV twice on the same list: each call must read a copy.
std::string FormatTwice(std::string* second, const char* format, ...) __attribute__((format(printf, 2, 3)));
// GCC does not accept the trailing format attribute on a definition, hence the separate prototype
// above. Its numbers 2 and 3 are the places of the format and of the first variable argument,
// counted from 1.
std::string FormatTwice(std::string* second, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string first = Glim::FormatStringV(format, args);
    *second = Glim::FormatStringV(format, args);
    va_end(args);
    return first;
}

// Formatting twice from one argument list must not consume it the first time.
TEST(CommonTest, FormatStringVLeavesTheArgumentListUnread)
{
    // The first format gives 5007 characters and the second, which takes only five letters of the
    // text, gives 12, so both a long and a short result are formatted twice.
    std::string longText(5000, 'q');
    const char* formats[] = {"%s|%d|%s", "%.5s|%d|%s"};
    for (const char* format : formats) {
        std::string second;
        std::string first = FormatTwice(&second, format, longText.c_str(), 17, "end");
        EXPECT_EQ(first, second) << format;
        // Equal results alone could be equally wrong, so the arguments behind the long text are
        // checked as well.
        EXPECT_NE(first.find("|17|end"), std::string::npos) << format;
    }
}

// The text has to arrive exactly as formatted, with no prefix and no added line end. The capture
// must exist before the call, or the output is not collected.
TEST(CommonTest, DebugPrintfGoesToTheDebugOutput)
{
    Platform::ScopedTraceCapture capture;
    Glim::DebugPrintf("value %d of %s\n", 3, "x");
    EXPECT_EQ(capture.Text(), "value 3 of x\n");
}

// ---------------------------------------------------------------------------
// DirectX result names

#define NAME_ENTRY(name) {Platform::name, #name}

// The macro makes the text from the constant's own name, so the two cannot drift apart. Each code
// may stand here once only: where families share a code, just the name that DirectXErrorName
// reports is listed, such as DSERR_GENERIC for 0x80004005. A new entry also changes the two counts
// in the test below.
const struct {
    Platform::HRESULT code;
    const char* name;
} kAllNames[] = {
    NAME_ENTRY(E_OUTOFMEMORY),
    NAME_ENTRY(DDERR_ALREADYINITIALIZED), NAME_ENTRY(DDERR_BLTFASTCANTCLIP), NAME_ENTRY(DDERR_CANNOTATTACHSURFACE),
    NAME_ENTRY(DDERR_CANNOTDETACHSURFACE), NAME_ENTRY(DDERR_CANTCREATEDC), NAME_ENTRY(DDERR_CANTDUPLICATE),
    NAME_ENTRY(DDERR_CANTLOCKSURFACE), NAME_ENTRY(DDERR_CANTPAGELOCK), NAME_ENTRY(DDERR_CANTPAGEUNLOCK),
    NAME_ENTRY(DDERR_CLIPPERISUSINGHWND), NAME_ENTRY(DDERR_COLORKEYNOTSET), NAME_ENTRY(DDERR_CURRENTLYNOTAVAIL),
    NAME_ENTRY(DDERR_DCALREADYCREATED), NAME_ENTRY(DDERR_DEVICEDOESNTOWNSURFACE),
    NAME_ENTRY(DDERR_DIRECTDRAWALREADYCREATED), NAME_ENTRY(DDERR_EXCEPTION), NAME_ENTRY(DDERR_EXCLUSIVEMODEALREADYSET),
    NAME_ENTRY(DDERR_EXPIRED), NAME_ENTRY(DDERR_HEIGHTALIGN), NAME_ENTRY(DDERR_HWNDALREADYSET),
    NAME_ENTRY(DDERR_HWNDSUBCLASSED), NAME_ENTRY(DDERR_IMPLICITLYCREATED), NAME_ENTRY(DDERR_INCOMPATIBLEPRIMARY),
    NAME_ENTRY(DDERR_INVALIDCAPS), NAME_ENTRY(DDERR_INVALIDCLIPLIST), NAME_ENTRY(DDERR_INVALIDDIRECTDRAWGUID),
    NAME_ENTRY(DDERR_INVALIDMODE), NAME_ENTRY(DDERR_INVALIDOBJECT), NAME_ENTRY(DDERR_INVALIDPARAMS),
    NAME_ENTRY(DDERR_INVALIDPIXELFORMAT), NAME_ENTRY(DDERR_INVALIDPOSITION), NAME_ENTRY(DDERR_INVALIDRECT),
    NAME_ENTRY(DDERR_INVALIDSTREAM), NAME_ENTRY(DDERR_INVALIDSURFACETYPE), NAME_ENTRY(DDERR_LOCKEDSURFACES),
    NAME_ENTRY(DDERR_MOREDATA), NAME_ENTRY(DDERR_NO3D), NAME_ENTRY(DDERR_NOALPHAHW), NAME_ENTRY(DDERR_NOBLTHW),
    NAME_ENTRY(DDERR_NOCLIPLIST), NAME_ENTRY(DDERR_NOCLIPPERATTACHED), NAME_ENTRY(DDERR_NOCOLORCONVHW),
    NAME_ENTRY(DDERR_NOCOLORKEY), NAME_ENTRY(DDERR_NOCOLORKEYHW), NAME_ENTRY(DDERR_NOCOOPERATIVELEVELSET),
    NAME_ENTRY(DDERR_NODC), NAME_ENTRY(DDERR_NODDROPSHW), NAME_ENTRY(DDERR_NODIRECTDRAWHW),
    NAME_ENTRY(DDERR_NODIRECTDRAWSUPPORT), NAME_ENTRY(DDERR_NOEMULATION), NAME_ENTRY(DDERR_NOEXCLUSIVEMODE),
    NAME_ENTRY(DDERR_NOFLIPHW), NAME_ENTRY(DDERR_NOFOCUSWINDOW), NAME_ENTRY(DDERR_NOGDI), NAME_ENTRY(DDERR_NOHWND),
    NAME_ENTRY(DDERR_NOMIPMAPHW), NAME_ENTRY(DDERR_NOMIRRORHW), NAME_ENTRY(DDERR_NONONLOCALVIDMEM),
    NAME_ENTRY(DDERR_NOOPTIMIZEHW), NAME_ENTRY(DDERR_NOOVERLAYHW), NAME_ENTRY(DDERR_NOPALETTEATTACHED),
    NAME_ENTRY(DDERR_NOPALETTEHW), NAME_ENTRY(DDERR_NORASTEROPHW), NAME_ENTRY(DDERR_NOROTATIONHW),
    NAME_ENTRY(DDERR_NOSTEREOHARDWARE), NAME_ENTRY(DDERR_NOSTRETCHHW), NAME_ENTRY(DDERR_NOSURFACELEFT),
    NAME_ENTRY(DDERR_NOT4BITCOLOR), NAME_ENTRY(DDERR_NOT4BITCOLORINDEX), NAME_ENTRY(DDERR_NOT8BITCOLOR),
    NAME_ENTRY(DDERR_NOTAOVERLAYSURFACE), NAME_ENTRY(DDERR_NOTEXTUREHW), NAME_ENTRY(DDERR_NOTFLIPPABLE),
    NAME_ENTRY(DDERR_NOTFOUND), NAME_ENTRY(DDERR_NOTINITIALIZED), NAME_ENTRY(DDERR_NOTLOADED),
    NAME_ENTRY(DDERR_NOTLOCKED), NAME_ENTRY(DDERR_NOTPAGELOCKED), NAME_ENTRY(DDERR_NOTPALETTIZED),
    NAME_ENTRY(DDERR_NOVSYNCHW), NAME_ENTRY(DDERR_NOZBUFFERHW), NAME_ENTRY(DDERR_NOZOVERLAYHW),
    NAME_ENTRY(DDERR_OUTOFCAPS), NAME_ENTRY(DDERR_OUTOFVIDEOMEMORY), NAME_ENTRY(DDERR_OVERLAPPINGRECTS),
    NAME_ENTRY(DDERR_OVERLAYCANTCLIP), NAME_ENTRY(DDERR_OVERLAYCOLORKEYONLYONEACTIVE),
    NAME_ENTRY(DDERR_OVERLAYNOTVISIBLE), NAME_ENTRY(DDERR_PALETTEBUSY), NAME_ENTRY(DDERR_PRIMARYSURFACEALREADYEXISTS),
    NAME_ENTRY(DDERR_REGIONTOOSMALL), NAME_ENTRY(DDERR_SURFACEALREADYATTACHED),
    NAME_ENTRY(DDERR_SURFACEALREADYDEPENDENT), NAME_ENTRY(DDERR_SURFACEBUSY), NAME_ENTRY(DDERR_SURFACEISOBSCURED),
    NAME_ENTRY(DDERR_SURFACELOST), NAME_ENTRY(DDERR_SURFACENOTATTACHED), NAME_ENTRY(DDERR_TOOBIGHEIGHT),
    NAME_ENTRY(DDERR_TOOBIGSIZE), NAME_ENTRY(DDERR_TOOBIGWIDTH), NAME_ENTRY(DDERR_UNSUPPORTED),
    NAME_ENTRY(DDERR_UNSUPPORTEDFORMAT), NAME_ENTRY(DDERR_UNSUPPORTEDMASK), NAME_ENTRY(DDERR_UNSUPPORTEDMODE),
    NAME_ENTRY(DDERR_VERTICALBLANKINPROGRESS), NAME_ENTRY(DDERR_VIDEONOTACTIVE), NAME_ENTRY(DDERR_WASSTILLDRAWING),
    NAME_ENTRY(DDERR_WRONGMODE), NAME_ENTRY(DDERR_XALIGN),
    NAME_ENTRY(D3DERR_BADMAJORVERSION), NAME_ENTRY(D3DERR_BADMINORVERSION), NAME_ENTRY(D3DERR_COLORKEYATTACHED),
    NAME_ENTRY(D3DERR_CONFLICTINGRENDERSTATE), NAME_ENTRY(D3DERR_CONFLICTINGTEXTUREFILTER),
    NAME_ENTRY(D3DERR_CONFLICTINGTEXTUREPALETTE), NAME_ENTRY(D3DERR_DEVICEAGGREGATED), NAME_ENTRY(D3DERR_INBEGIN),
    NAME_ENTRY(D3DERR_INBEGINSTATEBLOCK), NAME_ENTRY(D3DERR_INITFAILED), NAME_ENTRY(D3DERR_INVALIDCURRENTVIEWPORT),
    NAME_ENTRY(D3DERR_INVALIDMATRIX), NAME_ENTRY(D3DERR_INVALIDPALETTE), NAME_ENTRY(D3DERR_INVALIDPRIMITIVETYPE),
    NAME_ENTRY(D3DERR_INVALIDRAMPTEXTURE), NAME_ENTRY(D3DERR_INVALIDSTATEBLOCK), NAME_ENTRY(D3DERR_INVALIDVERTEXFORMAT),
    NAME_ENTRY(D3DERR_INVALIDVERTEXTYPE), NAME_ENTRY(D3DERR_INVALID_DEVICE), NAME_ENTRY(D3DERR_LIGHTHASVIEWPORT),
    NAME_ENTRY(D3DERR_LIGHTNOTINTHISVIEWPORT), NAME_ENTRY(D3DERR_LIGHT_SET_FAILED),
    NAME_ENTRY(D3DERR_MATERIAL_CREATE_FAILED), NAME_ENTRY(D3DERR_MATERIAL_DESTROY_FAILED),
    NAME_ENTRY(D3DERR_MATERIAL_GETDATA_FAILED), NAME_ENTRY(D3DERR_MATERIAL_SETDATA_FAILED),
    NAME_ENTRY(D3DERR_MATRIX_CREATE_FAILED), NAME_ENTRY(D3DERR_MATRIX_DESTROY_FAILED),
    NAME_ENTRY(D3DERR_MATRIX_GETDATA_FAILED), NAME_ENTRY(D3DERR_MATRIX_SETDATA_FAILED),
    NAME_ENTRY(D3DERR_NOCURRENTVIEWPORT), NAME_ENTRY(D3DERR_NOTINBEGIN), NAME_ENTRY(D3DERR_NOTINBEGINSTATEBLOCK),
    NAME_ENTRY(D3DERR_NOVIEWPORTS), NAME_ENTRY(D3DERR_SCENE_BEGIN_FAILED), NAME_ENTRY(D3DERR_SCENE_END_FAILED),
    NAME_ENTRY(D3DERR_SCENE_IN_SCENE), NAME_ENTRY(D3DERR_SCENE_NOT_IN_SCENE), NAME_ENTRY(D3DERR_SETVIEWPORTDATA_FAILED),
    NAME_ENTRY(D3DERR_STENCILBUFFER_NOTPRESENT), NAME_ENTRY(D3DERR_SURFACENOTINVIDMEM),
    NAME_ENTRY(D3DERR_TEXTURE_BADSIZE), NAME_ENTRY(D3DERR_TEXTURE_CREATE_FAILED),
    NAME_ENTRY(D3DERR_TEXTURE_DESTROY_FAILED), NAME_ENTRY(D3DERR_TEXTURE_GETSURF_FAILED),
    NAME_ENTRY(D3DERR_TEXTURE_LOAD_FAILED), NAME_ENTRY(D3DERR_TEXTURE_LOCKED), NAME_ENTRY(D3DERR_TEXTURE_LOCK_FAILED),
    NAME_ENTRY(D3DERR_TEXTURE_NOT_LOCKED), NAME_ENTRY(D3DERR_TEXTURE_NO_SUPPORT), NAME_ENTRY(D3DERR_TEXTURE_SWAP_FAILED),
    NAME_ENTRY(D3DERR_TEXTURE_UNLOCK_FAILED), NAME_ENTRY(D3DERR_TOOMANYOPERATIONS), NAME_ENTRY(D3DERR_TOOMANYPRIMITIVES),
    NAME_ENTRY(D3DERR_UNSUPPORTEDALPHAARG), NAME_ENTRY(D3DERR_UNSUPPORTEDALPHAOPERATION),
    NAME_ENTRY(D3DERR_UNSUPPORTEDCOLORARG), NAME_ENTRY(D3DERR_UNSUPPORTEDCOLOROPERATION),
    NAME_ENTRY(D3DERR_UNSUPPORTEDFACTORVALUE), NAME_ENTRY(D3DERR_UNSUPPORTEDTEXTUREFILTER),
    NAME_ENTRY(D3DERR_VBUF_CREATE_FAILED), NAME_ENTRY(D3DERR_VERTEXBUFFERLOCKED), NAME_ENTRY(D3DERR_VERTEXBUFFEROPTIMIZED),
    NAME_ENTRY(D3DERR_VERTEXBUFFERUNLOCKFAILED), NAME_ENTRY(D3DERR_VIEWPORTDATANOTSET),
    NAME_ENTRY(D3DERR_VIEWPORTHASNODEVICE), NAME_ENTRY(D3DERR_WRONGTEXTUREFORMAT), NAME_ENTRY(D3DERR_ZBUFFER_NOTPRESENT),
    NAME_ENTRY(D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY), NAME_ENTRY(D3DERR_ZBUFF_NEEDS_VIDEOMEMORY),
    NAME_ENTRY(DSERR_ALLOCATED), NAME_ENTRY(DSERR_ALREADYINITIALIZED), NAME_ENTRY(DSERR_BADFORMAT),
    NAME_ENTRY(DSERR_BUFFERLOST), NAME_ENTRY(DSERR_CONTROLUNAVAIL), NAME_ENTRY(DSERR_GENERIC), NAME_ENTRY(DSERR_INVALIDCALL),
    NAME_ENTRY(DSERR_NOAGGREGATION), NAME_ENTRY(DSERR_NODRIVER), NAME_ENTRY(DSERR_NOINTERFACE),
    NAME_ENTRY(DSERR_OTHERAPPHASPRIO), NAME_ENTRY(DSERR_PRIOLEVELNEEDED), NAME_ENTRY(DSERR_UNINITIALIZED),
};

#undef NAME_ENTRY

TEST(CommonTest, DirectXErrorNameKnowsEveryReportedName)
{
    EXPECT_EQ(std::size(kAllNames), 193u);
    std::set<Platform::HRESULT> codes;
    for (const auto& entry : kAllNames) {
        EXPECT_EQ(Glim::DirectXErrorName(entry.code), entry.name);
        // An HRESULT tells failure by its top bit, so this catches a constant defined with a
        // success value.
        EXPECT_TRUE(Platform::Failed(entry.code)) << entry.name;
        codes.insert(entry.code);
    }
    EXPECT_EQ(codes.size(), 193u);   // no two names share a code
}

// The codes are written out as numbers here. The table test above uses the same constants on both
// sides and would not notice one with a wrong value. A code without a name comes back as
// lower-case hexadecimal digits, without prefix or leading zeros, so callers get some text for any
// code.
TEST(CommonTest, DirectXErrorNameValues)
{
    const struct {
        // Unsigned, because values such as 0x88760005 do not fit a signed 32-bit integer and a
        // braced initialiser rejects the narrowing.
        uint32_t code;
        const char* name;
    } cases[] = {
        // Generic codes shared by several families: the name reported for each.
        {0x80004001u, "DDERR_UNSUPPORTED"},
        {0x80004002u, "DSERR_NOINTERFACE"},
        {0x80004005u, "DSERR_GENERIC"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x80070057u, "DDERR_INVALIDPARAMS"},
        {0x800401F0u, "DDERR_NOTINITIALIZED"},
        {0x80040110u, "DSERR_NOAGGREGATION"},
        // A few well-known values of each family.
        {0x88760005u, "DDERR_ALREADYINITIALIZED"},
        {0x887601C2u, "DDERR_SURFACELOST"},
        {0x8876021Cu, "DDERR_WASSTILLDRAWING"},
        {0x887602BBu, "DDERR_DEVICEDOESNTOWNSURFACE"},
        {0x887602BCu, "D3DERR_BADMAJORVERSION"},
        {0x88760800u, "D3DERR_INVALIDVERTEXFORMAT"},
        {0x88760836u, "D3DERR_NOTINBEGINSTATEBLOCK"},
        {0x8878000Au, "DSERR_ALLOCATED"},
        {0x88780096u, "DSERR_BUFFERLOST"},
        {0x887800AAu, "DSERR_UNINITIALIZED"},
        // Unknown codes, "%x".
        {0xABCu, "abc"},
        {0u, "0"},
        {0x88760220u, "88760220"},   // a code of the DirectDraw range that the table lacks
        {0xFFFFFFFFu, "ffffffff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Glim::DirectXErrorName(static_cast<Platform::HRESULT>(c.code)), c.name) << std::hex << c.code;
    EXPECT_EQ(Platform::DD_OK, 0);
    EXPECT_EQ(Platform::S_OK, 0);
}

// ---------------------------------------------------------------------------
// LeakTracker

TEST(CommonTest, GlobalLeakTrackerIsReadyAndSilent)
{
    // This is the tracker shared by the whole process, so the test holds only while nothing else
    // in the test program leaves records in it or switches its report on.
    Glim::LeakTracker& tracker = Glim::LeakTracker::Global();
    EXPECT_TRUE(tracker.IsReady());
    EXPECT_FALSE(tracker.IsReportEnabled());
    EXPECT_EQ(tracker.RecordCount(), 0u);
}

// The report does not follow the order of adding: a.cpp goes in second but has the lower address
// and comes first. A removed record must leave neither a line nor a share in the total, which is
// 2048 + 1 = 2049 bytes, or 2 whole kilobytes. The sizes also cover both "bytes" and the singular
// "byte".
TEST(CommonTest, LeakReportContents)
{
    TestSupport::TempFolder folder;
    Glim::LeakTracker tracker;
    tracker.AddRecord(0x3000, 1, "b.cpp", 7);
    tracker.AddRecord(0x1000, 2048, "a.cpp", 12);
    tracker.AddRecord(0x2000, 5, "gone.cpp", 1);
    tracker.RemoveRecord(0x2000);
    EXPECT_EQ(tracker.RecordCount(), 2u);

    Platform::ScopedTraceCapture capture;
    std::string path = folder.ProgramPath() + "report.txt";
    ASSERT_TRUE(tracker.WriteReport(path));
    std::string text = folder.Read("report.txt");
    // A pattern is needed only for the date, which changes with each run; everything else is fixed
    // text. The match covers the whole report, so an extra line fails too. A day below 10 may be
    // padded with a space.
    std::regex expected(
        "Memory Leak Report for [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n\n"
        "a\\.cpp\\(12\\) : Leak 2048 bytes\n"
        "b\\.cpp\\(7\\) : Leak 1 byte\n"
        "-{59}\n"
        "Total Unfreed: 2049 bytes \\(2KB\\)\n\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    // WriteReport sends the same text to the debug output, with one line break in front of it.
    EXPECT_EQ(capture.Text(), "\n" + text);

    // The date is the standard 24-character form.
    size_t start = std::string("Memory Leak Report for ").size();
    // The parts add up as 3 + 1 + 3 + 1 + 2 + 1 + 8 + 1 + 4 = 24: weekday, month, day, time and
    // year with single spaces between them.
    EXPECT_EQ(text.find('\n'), start + 24);
}

// The report is written when a tracker is destroyed, so each tracker lives in a block of its own
// that ends before the file is looked for. Records alone are not enough: without
// SetReportEnabled(true) no file appears.
TEST(CommonTest, LeakReportOnlyWhenSwitchedOn)
{
    TestSupport::TempFolder folder;
    fs::path previous = fs::current_path();
    // The destructor's report goes to mem_leaks.txt in the current folder, so the test moves into
    // the temporary one and returns before that goes out of scope.
    fs::current_path(folder.Path());
    {
        Glim::LeakTracker silent;
        silent.AddRecord(1, 4, "x.cpp", 1);
    }
    // Must stay an EXPECT: a failing ASSERT would leave the test here, with the current folder
    // still switched.
    EXPECT_FALSE(fs::exists(folder.Path() / "mem_leaks.txt"));
    {
        Platform::ScopedTraceCapture capture;   // keeps the report off stderr
        // Declared after the capture and therefore destroyed before it, so the report is written
        // while the output is still being collected.
        Glim::LeakTracker reporting;
        reporting.AddRecord(1, 4, "x.cpp", 1);
        reporting.SetReportEnabled(true);
    }
    fs::current_path(previous);
    std::string text = folder.Read("mem_leaks.txt");
    EXPECT_NE(text.find("x.cpp(1) : Leak 4 bytes\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Total Unfreed: 4 bytes (0KB)"), std::string::npos) << text;
}

// The parent folder does not exist, so the file cannot be opened, and the caller learns of it only
// through the result.
TEST(CommonTest, LeakReportFailsWhenTheFileCannotBeWritten)
{
    TestSupport::TempFolder folder;
    Glim::LeakTracker tracker;
    EXPECT_FALSE(tracker.WriteReport(folder.ProgramPath() + "missing\\report.txt"));
}

// ---------------------------------------------------------------------------
// Platform tests and folders

TEST(CommonTest, VersionTests)
{
    // Code that asks for the Windows version has to take its branch for the newer systems.
    EXPECT_FALSE(Glim::IsWindows9x());
    EXPECT_TRUE(Glim::IsVistaOrLater());
}

// The folder is stored with a separator at its end, so a file name can be added directly. Either
// kind of separator counts as present, but a missing one is added as a backslash, even to a path
// written with '/'. The empty folder stays empty, since a lone separator would name the root.
TEST(CommonTest, AppDataFolder)
{
    const struct {
        const char* folder;
        const char* stored;
    } cases[] = {
        {"", ""},
        {"C:\\Data", "C:\\Data\\"},
        {"C:\\Data\\", "C:\\Data\\"},
        {"/home/u/data/", "/home/u/data/"},
        {"/home/u/data", "/home/u/data\\"},
    };
    for (const auto& c : cases) {
        Glim::SetAppDataFolder(c.folder);
        EXPECT_EQ(Glim::GetAppDataFolder(), c.stored) << c.folder;
    }
    Glim::SetAppDataFolder("");
}

// ---------------------------------------------------------------------------
// Text

TEST(CommonTest, StringToWide)
{
    EXPECT_EQ(Glim::StringToWide(""), u"");
    EXPECT_EQ(Glim::StringToWide("abc"), u"abc");
    // Each byte becomes one 16-bit unit of the same value. Two mistakes would show here: sign
    // extension, which turns 0xE9 into 0xFFE9, and decoding the bytes as UTF-8.
    std::string bytes = "\x01\x7F\x80\xE9\xFF";
    Glim::WideString wide = Glim::StringToWide(bytes);
    ASSERT_EQ(wide.size(), 5u);
    EXPECT_EQ(wide[0], 0x01);
    EXPECT_EQ(wide[1], 0x7F);
    EXPECT_EQ(wide[2], 0x80);
    EXPECT_EQ(wide[3], 0xE9);
    EXPECT_EQ(wide[4], 0xFF);
    EXPECT_EQ(Glim::StringToWideCopy("x y"), u"x y");
}

TEST(CommonTest, WideToString)
{
    // A null locale only asks for the current setting. The answer is copied into a string because
    // a later setlocale call may overwrite the buffer it points to.
    std::string localeBefore = std::setlocale(LC_ALL, nullptr);
    // In the "a\x7F" "b" row the literal is split on purpose: written together, the b would be
    // taken as another hexadecimal digit of the escape.
    const struct {
        std::u16string wide;
        std::string narrow;
    } cases[] = {
        {u"", ""},
        {u"Hello, world", "Hello, world"},
        {std::u16string(u"a\u007Fb"), "a\x7F" "b"},
        {u"caf\u00E9", ""},       // not below 128: the whole result is empty
        {u"\u0416", ""},
        {u"ok\u20ACok", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Glim::WideToString(c.wide), c.narrow);
        EXPECT_EQ(Glim::WideToStringCopy(c.wide), c.narrow);
    }
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), localeBefore);
}

TEST(CommonTest, CopyAndTrim)
{
    EXPECT_EQ(Glim::CopyString("abc"), "abc");
    // Only the ends are trimmed, so "a b" keeps its inner space. 0xA0 is the no-break space of
    // Latin-1, which some locales class as white space; it has to stay, so the result does not
    // depend on the locale.
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"abc", "abc"},
        {" \t\n\v\f\rabc \t\n\v\f\r", "abc"},
        {"  a b  ", "a b"},
        {"\xA0x\xA0", "\xA0x\xA0"},   // only the six ASCII white-space characters
    };
    for (const auto& c : cases)
        EXPECT_EQ(Glim::Trim(c.input), c.expected) << '"' << c.input << '"';
}

// ---------------------------------------------------------------------------
// Numbers

// Includes overflow, which fails instead of wrapping.
TEST(CommonTest, StringToInt)
{
    // Accepted are decimal digits with an optional minus, or 0x and hexadecimal digits without a
    // sign. The digits may be missing: "-" and "0x" succeed with 0. Hexadecimal text fills all 32
    // bits, so 0x80000000 is the smallest int, while the same amount in decimal is out of range.
    // Leading zeros do not count towards the limit of 8 digits. The smallest int is written as
    // -2147483647 - 1 because 2147483648 is no int literal.
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"42", true, 42},
        {"-42", true, -42},
        {"0", true, 0},
        {"007", true, 7},
        {"0x1f", true, 31},
        {"0X1F", true, 31},
        {"0x", true, 0},
        {"-", true, 0},
        {"-0", true, 0},
        {"", false, 0},
        {"-0x1f", false, 0},
        {"-x1f", false, 0},
        {"x1f", false, 0},
        {"1x1f", false, 0},
        {"00x1", false, 0},
        {"4x2", false, 0},
        {"1f", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"--1", false, 0},
        {"0x1g", false, 0},
        // Decimal range.
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483648", true, -2147483647 - 1},
        {"-2147483649", false, 0},
        {"00000000002147483647", true, 2147483647},
        {"4294967296", false, 0},
        {"99999999999999999999999999", false, 0},
        // Hexadecimal: all 32 bits, at most 8 significant digits.
        {"0x7FFFFFFF", true, 0x7FFFFFFF},
        {"0x80000000", true, -2147483647 - 1},
        {"0xFFFFFFFF", true, -1},
        {"0xff336699", true, static_cast<int>(0xFF336699u)},
        {"0x0000000012345678", true, 0x12345678},
        {"0x100000000", false, 0},
        {"0x123456789", false, 0},
        {"0xFFFFFFFFFFFFFFFF1", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects 12345, so a value left untouched shows up. On failure the output is set
        // to 0, and only the result tells "x1f" from "0".
        int value = 12345;
        EXPECT_EQ(Glim::StringToInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(CommonTest, StringToDouble)
{
    // Stricter than the C library's strtod: digits and one point with an optional minus, but no
    // exponent, plus sign, leading space, comma, infinity, NaN or hexadecimal. A lone "-" or "."
    // still counts as 0 and succeeds.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"3.25", true, 3.25},
        {"-.5", true, -0.5},
        {"0", true, 0},
        {"12", true, 12},
        {"5.", true, 5},
        {".125", true, 0.125},
        {"0.1", true, 0.1},
        {"-", true, 0},
        {".", true, 0},
        {"123456789.5", true, 123456789.5},
        {"", false, 0},
        {"1e3", false, 0},
        {"1.2.3", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1,5", false, 0},
        {"--1", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
    };
    for (const auto& c : cases) {
        double value = 99;
        EXPECT_EQ(Glim::StringToDouble(c.text, value), c.ok) << c.text;
        // The comparison is exact, so "0.1" must give the very double that the compiler makes of
        // the literal 0.1.
        EXPECT_EQ(value, c.value) << c.text;
    }
    // Too large for a double.
    double value = 99;
    // A 1 with 400 zeros is far above the largest double, about 1.8e308. It must fail with 0 and
    // not hand infinity to the caller.
    EXPECT_FALSE(Glim::StringToDouble("1" + std::string(400, '0'), value));
    EXPECT_EQ(value, 0);
}

// Digits are grouped in threes from the right, so the first comma comes at 1000. A negative number
// gives an empty text, including the smallest int, whose sign cannot be flipped within an int.
TEST(CommonTest, CommaSeparate)
{
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {999999, "999,999"},
        {1234567, "1,234,567"},
        {2147483647, "2,147,483,647"},
        {-5, ""},
        {-2147483647 - 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Glim::CommaSeparate(c.value), c.text) << c.value;
}

// ---------------------------------------------------------------------------
// Paths

TEST(CommonTest, PathParts)
{
    // Both separators count, and the last one of either kind splits the path. Only the last
    // extension is dropped ("c.tar.gz" gives "c.tar"), and a dot in a folder name is not taken for
    // one. One trailing separator is removed at a time, so a doubled one leaves a single one. The
    // folder of "\\file" is empty, just as for "file.txt", so the root is lost there.
    const struct {
        const char* path;
        const char* baseName;
        const char* dir;
        const char* withoutSlash;
        const char* withSlash;
    } cases[] = {
        {"c:\\a.b\\file", "file", "c:\\a.b", "c:\\a.b\\file", "c:\\a.b\\file\\"},
        {"dir/file.txt", "file", "dir", "dir/file.txt", "dir/file.txt\\"},
        {"file.txt", "file", "", "file.txt", "file.txt\\"},
        {"a/b\\c.tar.gz", "c.tar", "a/b", "a/b\\c.tar.gz", "a/b\\c.tar.gz\\"},
        {"a\\b/c", "c", "a\\b", "a\\b/c", "a\\b/c\\"},
        {"dir\\", "", "dir", "dir", "dir\\"},
        {"dir/", "", "dir", "dir", "dir/"},
        {"dir\\\\", "", "dir\\", "dir\\", "dir\\\\"},
        {"\\file", "file", "", "\\file", "\\file\\"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Glim::GetFileBaseName(c.path), c.baseName) << c.path;
        EXPECT_EQ(Glim::GetFileDir(c.path), c.dir) << c.path;
        EXPECT_EQ(Glim::RemoveTrailingSlash(c.path), c.withoutSlash) << c.path;
        EXPECT_EQ(Glim::AddTrailingSlash(c.path), c.withSlash) << c.path;
    }
}

// Each leading ".." of the relative path takes one part off the end of the base, and each leading
// "." is dropped; the rest is then appended. With "a/b/" and "../../../x" the first two steps
// remove b and a, the third finds nothing left and is kept, which gives "../x".
TEST(CommonTest, ResolvePath)
{
    // The result uses one kind of separator throughout: backslashes if either input has one,
    // otherwise '/'. A path that starts at the root replaces the base but keeps its drive, so
    // "c:\\game\\data" with "\\root\\x" gives "c:\\root\\x". After a bare "c:" no separator is put
    // in, because "c:\\x" would mean the root of the drive and not its current folder.
    const struct {
        const char* base;
        const char* relative;
        const char* expected;
    } cases[] = {
        {"c:\\game\\data", "..\\fonts\\a.txt", "c:\\game\\fonts\\a.txt"},
        {"a/b/", "../../../x", "../x"},
        {"a/b", "c/d.txt", "a/b/c/d.txt"},
        {"a/b", "./c", "a/b/c"},
        {"a/b", "./../c", "a/c"},
        {"a/b", "x", "a/b/x"},                       // no separator: appended as it stands
        {"a/b", "c/../d", "a/b/c/../d"},             // only leading parts are resolved
        {"a\\b", "c/d", "a\\b\\c\\d"},                // the base's '\' wins over '/'
        {"a/b", "c\\d", "a\\b\\c\\d"},                // the relative path's '\' wins
        {"c:\\game", "d:\\other\\x", "d:\\other\\x"},  // a drive path stays as it is
        {"c:\\game\\data", "\\root\\x", "c:\\root\\x"},
        {"/usr/share", "/etc/x", "/etc/x"},
        {"", "../x", "../x"},                         // empty base: nothing to resolve
        {"../", "../x", "../../x"},                   // climbing past ".." keeps it
        {"a/", "../x", "x"},
        {"/game", "../../x", "/x"},                  // nothing lies above the root
        {"c:\\", "..\\x", "c:\\x"},
        {"c:", "x\\y", "c:x\\y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Glim::ResolvePath(c.base, c.relative), c.expected) << c.base << " + " << c.relative;
}

// ---------------------------------------------------------------------------
// Folders and files

TEST(CommonTest, MakeDirectories)
{
    TestSupport::TempFolder folder;
    // None of the three levels exists yet, so each must be made before the one inside it, and both
    // separators have to split the path.
    Glim::MakeDirectories(folder.ProgramPath() + "one\\two/three");
    EXPECT_TRUE(fs::is_directory(folder.Path() / "one" / "two" / "three"));
    // Again, with existing folders and a final separator: no harm.
    Glim::MakeDirectories(folder.ProgramPath() + "one\\two\\three\\four\\");
    EXPECT_TRUE(fs::is_directory(folder.Path() / "one" / "two" / "three" / "four"));
    // A file in the way: ignored.
    folder.Write("file", "x");
    Glim::MakeDirectories(folder.ProgramPath() + "file\\below");
    // The file was neither replaced nor deleted to make room for the folder. The call gives no
    // sign of this here, so code that needs the folder has to check for it.
    EXPECT_TRUE(fs::is_regular_file(folder.Path() / "file"));
    Glim::MakeDirectories("");
}

// A separator at the end of the path must make no difference. Each pass gets a new temporary
// folder, so a tree left over from one suffix cannot affect the next.
TEST(CommonTest, DeleteTreeDeletesEverything)
{
    const char* suffixes[] = {"", "\\", "/"};
    for (const char* suffix : suffixes) {
        TestSupport::TempFolder folder;
        folder.Write("tree/a.txt", "a");
        folder.Write("tree/sub/b.txt", "b");
        folder.Write("tree/sub/deeper/c.txt", "c");
        // Made separately, since writing files creates only folders that hold something. A folder
        // left behind here would also keep its parent from being removed.
        fs::create_directories(folder.Path() / "tree" / "empty");
        EXPECT_TRUE(Glim::DeleteTree(folder.ProgramPath() + "tree" + suffix)) << suffix;
        EXPECT_FALSE(fs::exists(folder.Path() / "tree")) << suffix;
    }
}

// One false result covers an empty path, a missing folder and a plain file, so the caller cannot
// tell them apart.
TEST(CommonTest, DeleteTreeFailures)
{
    TestSupport::TempFolder folder;
    EXPECT_FALSE(Glim::DeleteTree(""));
    EXPECT_FALSE(Glim::DeleteTree("a"));
    EXPECT_FALSE(Glim::DeleteTree(folder.ProgramPath() + "missing"));
    folder.Write("plain", "x");
    EXPECT_FALSE(Glim::DeleteTree(folder.ProgramPath() + "plain"));
    // A plain file is not a tree: it is refused and must still be there afterwards.
    EXPECT_TRUE(fs::exists(folder.Path() / "plain"));
}

// A link inside the tree is removed, never what it points at.
TEST(CommonTest, DeleteTreeNeverFollowsLinks)
{
    TestSupport::TempFolder folder;
    folder.Write("outside/keep.txt", "keep");
    folder.Write("outside/inner/keep2.txt", "keep");
    folder.Write("lonely.txt", "keep");
    folder.Write("tree/own.txt", "mine");
    // Seen through the link this is an ordinary folder, so a deletion that looks at the target
    // would go on into outside and remove keep.txt.
    fs::create_directory_symlink(folder.Path() / "outside", folder.Path() / "tree" / "folderLink");
    fs::create_symlink(folder.Path() / "lonely.txt", folder.Path() / "tree" / "fileLink");
    // The target does not exist. A check that follows links reports such an entry as absent, and
    // skipping it would leave the tree not empty and so impossible to remove.
    fs::create_symlink(folder.Path() / "nowhere", folder.Path() / "tree" / "brokenLink");
    fs::create_directories(folder.Path() / "tree" / "sub");
    // A relative target counts from the folder that holds the link: up from sub, up from tree,
    // then into outside.
    fs::create_directory_symlink("../../outside", folder.Path() / "tree" / "sub" / "relativeLink");

    EXPECT_TRUE(Glim::DeleteTree(folder.ProgramPath() + "tree"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.Path() / "tree")));
    EXPECT_EQ(folder.Read("outside/keep.txt"), "keep");
    EXPECT_EQ(folder.Read("outside/inner/keep2.txt"), "keep");
    EXPECT_EQ(folder.Read("lonely.txt"), "keep");
}

// When the given path is itself a link to a folder, removing the link is the whole job and counts
// as success, unlike the plain file above.
TEST(CommonTest, DeleteTreeOfALinkRemovesOnlyTheLink)
{
    // With a separator at the end, POSIX systems take a link's name to mean the folder it points
    // to, so this form could reach the contents of outside.
    const char* suffixes[] = {"", "\\"};
    for (const char* suffix : suffixes) {
        TestSupport::TempFolder folder;
        folder.Write("outside/keep.txt", "keep");
        fs::create_directory_symlink(folder.Path() / "outside", folder.Path() / "link");
        EXPECT_TRUE(Glim::DeleteTree(folder.ProgramPath() + "link" + suffix)) << suffix;
        // symlink_status looks at the entry itself, so a link that is still there counts even if
        // its target is gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder.Path() / "link"))) << suffix;
        EXPECT_EQ(folder.Read("outside/keep.txt"), "keep") << suffix;
    }
}

TEST(CommonTest, GetFileTime)
{
    TestSupport::TempFolder folder;
    // Every file gets a time of its own, in seconds since 1970, so the number returned tells which
    // file a pattern has picked.
    const struct {
        const char* name;
        int64_t seconds;
    } files[] = {
        {"b.txt", 1000000000},
        {"a.txt", 1100000000},
        {"C.DAT", 1200000000},
        {"noext", 1300000000},
        {"dir.txt/x", 1400000000},   // makes a folder that matches *.txt
    };
    for (const auto& f : files) {
        folder.Write(f.name, "x");
        ASSERT_TRUE(Platform::SetLastWriteTime((folder.Path() / f.name).string(),
            Platform::FileTimeFromUnix(f.seconds, 0)));
    }
    // Set only after the loop, because writing x into the folder changes the folder's own time. No
    // case expects 1500000000: seeing it would mean that a folder was taken for a file.
    ASSERT_TRUE(Platform::SetLastWriteTime((folder.Path() / "dir.txt").string(),
        Platform::FileTimeFromUnix(1500000000, 0)));

    // Of several matching files the first by name counts, not the newest. Matching ignores letter
    // case but sorting does not: 'C' is 0x43 and 'a' is 0x61, so "*.*" picks C.DAT. The result 0
    // stands for no file, whether the name is missing, is a folder or is empty.
    const struct {
        const char* pattern;
        int64_t seconds;
    } cases[] = {
        {"b.txt", 1000000000},
        {"a.txt", 1100000000},
        {"*.txt", 1100000000},      // first in sorted order: a.txt
        {"b*", 1000000000},
        {"?.txt", 1100000000},
        {"c.dat", 1200000000},      // letter case ignored
        {"*.DAT", 1200000000},
        {"noext", 1300000000},
        {"noext.*", 1300000000},    // ".*" also matches no extension
        {"*.*", 1200000000},        // C.DAT sorts first (byte order)
        {"n*t", 1300000000},
        {"dir.txt", 0},             // a folder is not a file
        {"dir.txt\\x", 1400000000},
        {"dir.txt/*", 1400000000},
        {"missing", 0},
        {"*.png", 0},
        {"", 0},
        {"nofolder\\*", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Glim::GetFileTime(folder.ProgramPath() + c.pattern), c.seconds) << c.pattern;
}

// ---------------------------------------------------------------------------
// Markup and search

TEST(CommonTest, DecodeXmlEntities)
{
    // Everything from '&' to the next ';' is replaced, and an unknown name becomes a bare '&'. In
    // "a & b; c" the name is " b", which leaves "a & c". Without a ';' the text stays as it is.
    // The output is not decoded again, so "&amp;amp;" ends as "&amp;". The entity nbsp gives an
    // ordinary space and cr a line feed.
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"a &lt; b", "a < b"},
        {"x &foo; y", "x & y"},
        {"&amp;amp;", "&amp;"},
        {"fish & chips", "fish & chips"},
        {"&lt;&gt;&quot;&apos;&nbsp;&cr;&amp;", "<>\"' \n&"},
        {"&;", "&"},
        {"& ;", "&"},
        {"&LT;", "&"},             // names are case-sensitive
        {"a&", "a&"},
        {"a & b; c", "a & c"},    // the name runs to the next ';'
        {"", ""},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Glim::DecodeXmlEntities(c.input), c.expected) << c.input;
        // The wide version is a separate function and has to agree with the narrow one on every
        // row.
        EXPECT_EQ(Glim::DecodeXmlEntitiesW(Glim::StringToWide(c.input)), Glim::StringToWide(c.expected)) << c.input;
    }
    // Characters above 255 cannot come out of StringToWide, so they are tested on their own: they
    // must pass through unchanged next to a known and an unknown name.
    EXPECT_EQ(Glim::DecodeXmlEntitiesW(u"\u0416&lt;\u20AC&x;"), u"\u0416<\u20AC&");
}

// The result is the index of the first match, or -1. An empty pattern matches at 0, even in an
// empty text, so 0 does not prove that the text holds anything.
TEST(CommonTest, FindNoCase)
{
    // In "aaAB" the pattern "aab" fails at index 0 only on its third letter, and the search must
    // resume at index 1, not behind the letters already compared. 0xC9 and 0xE9 are the two cases
    // of one letter in Latin-1; only ASCII letters are folded, so 0xE9 is found at 2 and not at 0.
    const struct {
        const char* text;
        const char* pattern;
        int expected;
    } cases[] = {
        {"Hello World", "world", 6},
        {"Hello World", "HELLO", 0},
        {"Hello World", "o", 4},
        {"Hello World", "xyz", -1},
        {"abc", "abcd", -1},
        {"abc", "", 0},
        {"", "", 0},
        {"", "a", -1},
        {"aaAB", "aab", 1},
        {"\xC9t\xE9", "\xE9", 2},   // bytes above 127 compare as they are
        {"\xC9t\xE9", "\xC9", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Glim::FindNoCase(c.text, c.pattern), c.expected) << c.text << " / " << c.pattern;
}

} // namespace
