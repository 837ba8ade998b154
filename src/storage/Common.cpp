/*
 * Gathers the program's general helpers: printf-style formatting, names for DirectX error codes, a
 * record of unfreed memory, text and number conversion, path handling and file tree work. Most are
 * free functions that take views and return new strings, so callers own what they get. File access
 * and debug output go through the Platform layer. Two pieces of state are shared between calls,
 * the application data folder and the leak tracker, and each is guarded by its own lock. The
 * tracker is built during static initialisation and can write its report when it is destroyed at
 * exit.
 */
#include "storage/Common.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "platform/files/FileSystem.h"
#include "platform/system/Trace.h"

namespace Glim {

namespace {

// Both slash kinds count as separators throughout the path helpers, whatever the platform.
bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool EndsWithSeparator(std::string_view path)
{
    // The empty test comes first because back() on an empty view is undefined.
    return !path.empty() && IsSeparator(path.back());
}

char AsciiLower(char c)
{
    // Bytes outside A to Z pass through unchanged, so accented or multi-byte characters compare
    // exactly and the locale plays no part.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whole-text wildcard match: '*' any run, '?' any one character, ASCII case
// ignored. Iterative with one backtrack point, so no pattern can blow up.
bool MatchWildcardNoCase(std::string_view pattern, std::string_view name)
{
    size_t p = 0;
    size_t n = 0;
    size_t starP = std::string_view::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first stands for an empty run; its place and the current name position are
            // kept so that the run can grow later.
            starP = p++;
            starN = n;
        } else if (p < pattern.size()
            && (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the latest star takes one more character and matching resumes just
            // after it. For "*.txt" and "a.b.txt" the first dot matches, 'b' then fails against
            // 't', and the star grows until it covers "a.b". Earlier stars need no retry, since a
            // later star can absorb whatever they would have.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so the rest of the pattern may consist of stars alone, which match
    // empty runs.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// As the Windows file search does, a pattern ending in ".*" also matches
// names without an extension ("*.*" matches everything).
bool MatchFilePattern(std::string_view pattern, std::string_view name)
{
    if (MatchWildcardNoCase(pattern, name))
        return true;
    // "save.*" is tried again as "save" and so finds a file of that name without an extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return MatchWildcardNoCase(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

// Compares narrow or 16-bit text with an ASCII literal, exactly and with regard to case, so "LT"
// does not equal "lt".
template <typename Char>
bool EqualsAscii(std::basic_string_view<Char> text, std::string_view ascii)
{
    if (text.size() != ascii.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Going through unsigned char keeps a byte of 128 or more from being sign-extended when
        // Char is wider.
        if (text[i] != static_cast<Char>(static_cast<unsigned char>(ascii[i])))
            return false;
    }
    return true;
}

// Replaces entities in one pass from left to right. Output is not scanned again, so "&amp;lt;"
// becomes "&lt;" and not "<". One template serves both the narrow and the 16-bit public function.
template <typename Char>
std::basic_string<Char> DecodeEntities(std::basic_string_view<Char> text)
{
    struct Entity {
        std::string_view name;
        char value;
    };
    // A non-breaking space becomes an ordinary space, and "cr" becomes a line feed.
    static constexpr Entity kEntities[] = {
        {"lt", '<'}, {"amp", '&'}, {"gt", '>'}, {"quot", '"'},
        {"apos", '\''}, {"nbsp", ' '}, {"cr", '\n'},
    };

    std::basic_string<Char> result;
    // An entity shrinks to one character and other text is copied as it is, so the result cannot
    // outgrow the input.
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        Char c = text[i];
        // In "a&lt;b" the ampersand is at 1 and the semicolon at 4, so the name is the two
        // characters between them. Without a later semicolon the ampersand is kept as ordinary
        // text.
        size_t end = (c == Char('&')) ? text.find(Char(';'), i + 1) : std::basic_string_view<Char>::npos;
        if (end == std::basic_string_view<Char>::npos) {
            result += c;
            ++i;
            continue;
        }
        std::basic_string_view<Char> name = text.substr(i + 1, end - i - 1);
        // This stays the result when the name is not in the table.
        Char decoded = Char('&');
        for (const Entity& entity : kEntities) {
            if (EqualsAscii(name, entity.name)) {
                decoded = static_cast<Char>(entity.value);
                break;
            }
        }
        result += decoded;
        i = end + 1;
    }
    return result;
}

// Guards gAppDataFolder, which may be set and read from different threads.
std::mutex gAppDataLock;
std::string gAppDataFolder;

// Built during static initialisation, so that the tracker, whose destructor
// writes the leak report, outlives the static objects made after it.
[[maybe_unused]] LeakTracker& gLeakTrackerAtStart = LeakTracker::Global();

// Takes the code and its text from the same token, so the two cannot drift apart in the table.
#define GLIM_RESULT_NAME(name) {Platform::name, #name}

// The name points at a string literal, so entries own nothing and the pointer stays valid for the
// whole run.
struct ResultName {
    Platform::HRESULT code;
    const char* name;
};

// The 193 names the program reports; where a generic code carries several names,
// the one listed here is reported (error texts and logs rely on it).
constexpr ResultName kResultNames[] = {
    GLIM_RESULT_NAME(E_OUTOFMEMORY),
    // DirectDraw (generic codes first).
    GLIM_RESULT_NAME(DDERR_UNSUPPORTED),
    GLIM_RESULT_NAME(DDERR_INVALIDPARAMS),
    GLIM_RESULT_NAME(DDERR_NOTINITIALIZED),
    GLIM_RESULT_NAME(DDERR_ALREADYINITIALIZED),
    GLIM_RESULT_NAME(DDERR_BLTFASTCANTCLIP),
    GLIM_RESULT_NAME(DDERR_CANNOTATTACHSURFACE),
    GLIM_RESULT_NAME(DDERR_CANNOTDETACHSURFACE),
    GLIM_RESULT_NAME(DDERR_CANTCREATEDC),
    GLIM_RESULT_NAME(DDERR_CANTDUPLICATE),
    GLIM_RESULT_NAME(DDERR_CANTLOCKSURFACE),
    GLIM_RESULT_NAME(DDERR_CANTPAGELOCK),
    GLIM_RESULT_NAME(DDERR_CANTPAGEUNLOCK),
    GLIM_RESULT_NAME(DDERR_CLIPPERISUSINGHWND),
    GLIM_RESULT_NAME(DDERR_COLORKEYNOTSET),
    GLIM_RESULT_NAME(DDERR_CURRENTLYNOTAVAIL),
    GLIM_RESULT_NAME(DDERR_DCALREADYCREATED),
    GLIM_RESULT_NAME(DDERR_DEVICEDOESNTOWNSURFACE),
    GLIM_RESULT_NAME(DDERR_DIRECTDRAWALREADYCREATED),
    GLIM_RESULT_NAME(DDERR_EXCEPTION),
    GLIM_RESULT_NAME(DDERR_EXCLUSIVEMODEALREADYSET),
    GLIM_RESULT_NAME(DDERR_EXPIRED),
    GLIM_RESULT_NAME(DDERR_HEIGHTALIGN),
    GLIM_RESULT_NAME(DDERR_HWNDALREADYSET),
    GLIM_RESULT_NAME(DDERR_HWNDSUBCLASSED),
    GLIM_RESULT_NAME(DDERR_IMPLICITLYCREATED),
    GLIM_RESULT_NAME(DDERR_INCOMPATIBLEPRIMARY),
    GLIM_RESULT_NAME(DDERR_INVALIDCAPS),
    GLIM_RESULT_NAME(DDERR_INVALIDCLIPLIST),
    GLIM_RESULT_NAME(DDERR_INVALIDDIRECTDRAWGUID),
    GLIM_RESULT_NAME(DDERR_INVALIDMODE),
    GLIM_RESULT_NAME(DDERR_INVALIDOBJECT),
    GLIM_RESULT_NAME(DDERR_INVALIDPIXELFORMAT),
    GLIM_RESULT_NAME(DDERR_INVALIDPOSITION),
    GLIM_RESULT_NAME(DDERR_INVALIDRECT),
    GLIM_RESULT_NAME(DDERR_INVALIDSTREAM),
    GLIM_RESULT_NAME(DDERR_INVALIDSURFACETYPE),
    GLIM_RESULT_NAME(DDERR_LOCKEDSURFACES),
    GLIM_RESULT_NAME(DDERR_MOREDATA),
    GLIM_RESULT_NAME(DDERR_NO3D),
    GLIM_RESULT_NAME(DDERR_NOALPHAHW),
    GLIM_RESULT_NAME(DDERR_NOBLTHW),
    GLIM_RESULT_NAME(DDERR_NOCLIPLIST),
    GLIM_RESULT_NAME(DDERR_NOCLIPPERATTACHED),
    GLIM_RESULT_NAME(DDERR_NOCOLORCONVHW),
    GLIM_RESULT_NAME(DDERR_NOCOLORKEY),
    GLIM_RESULT_NAME(DDERR_NOCOLORKEYHW),
    GLIM_RESULT_NAME(DDERR_NOCOOPERATIVELEVELSET),
    GLIM_RESULT_NAME(DDERR_NODC),
    GLIM_RESULT_NAME(DDERR_NODDROPSHW),
    GLIM_RESULT_NAME(DDERR_NODIRECTDRAWHW),
    GLIM_RESULT_NAME(DDERR_NODIRECTDRAWSUPPORT),
    GLIM_RESULT_NAME(DDERR_NOEMULATION),
    GLIM_RESULT_NAME(DDERR_NOEXCLUSIVEMODE),
    GLIM_RESULT_NAME(DDERR_NOFLIPHW),
    GLIM_RESULT_NAME(DDERR_NOFOCUSWINDOW),
    GLIM_RESULT_NAME(DDERR_NOGDI),
    GLIM_RESULT_NAME(DDERR_NOHWND),
    GLIM_RESULT_NAME(DDERR_NOMIPMAPHW),
    GLIM_RESULT_NAME(DDERR_NOMIRRORHW),
    GLIM_RESULT_NAME(DDERR_NONONLOCALVIDMEM),
    GLIM_RESULT_NAME(DDERR_NOOPTIMIZEHW),
    GLIM_RESULT_NAME(DDERR_NOOVERLAYHW),
    GLIM_RESULT_NAME(DDERR_NOPALETTEATTACHED),
    GLIM_RESULT_NAME(DDERR_NOPALETTEHW),
    GLIM_RESULT_NAME(DDERR_NORASTEROPHW),
    GLIM_RESULT_NAME(DDERR_NOROTATIONHW),
    GLIM_RESULT_NAME(DDERR_NOSTEREOHARDWARE),
    GLIM_RESULT_NAME(DDERR_NOSTRETCHHW),
    GLIM_RESULT_NAME(DDERR_NOSURFACELEFT),
    GLIM_RESULT_NAME(DDERR_NOT4BITCOLOR),
    GLIM_RESULT_NAME(DDERR_NOT4BITCOLORINDEX),
    GLIM_RESULT_NAME(DDERR_NOT8BITCOLOR),
    GLIM_RESULT_NAME(DDERR_NOTAOVERLAYSURFACE),
    GLIM_RESULT_NAME(DDERR_NOTEXTUREHW),
    GLIM_RESULT_NAME(DDERR_NOTFLIPPABLE),
    GLIM_RESULT_NAME(DDERR_NOTFOUND),
    GLIM_RESULT_NAME(DDERR_NOTLOADED),
    GLIM_RESULT_NAME(DDERR_NOTLOCKED),
    GLIM_RESULT_NAME(DDERR_NOTPAGELOCKED),
    GLIM_RESULT_NAME(DDERR_NOTPALETTIZED),
    GLIM_RESULT_NAME(DDERR_NOVSYNCHW),
    GLIM_RESULT_NAME(DDERR_NOZBUFFERHW),
    GLIM_RESULT_NAME(DDERR_NOZOVERLAYHW),
    GLIM_RESULT_NAME(DDERR_OUTOFCAPS),
    GLIM_RESULT_NAME(DDERR_OUTOFVIDEOMEMORY),
    GLIM_RESULT_NAME(DDERR_OVERLAPPINGRECTS),
    GLIM_RESULT_NAME(DDERR_OVERLAYCANTCLIP),
    GLIM_RESULT_NAME(DDERR_OVERLAYCOLORKEYONLYONEACTIVE),
    GLIM_RESULT_NAME(DDERR_OVERLAYNOTVISIBLE),
    GLIM_RESULT_NAME(DDERR_PALETTEBUSY),
    GLIM_RESULT_NAME(DDERR_PRIMARYSURFACEALREADYEXISTS),
    GLIM_RESULT_NAME(DDERR_REGIONTOOSMALL),
    GLIM_RESULT_NAME(DDERR_SURFACEALREADYATTACHED),
    GLIM_RESULT_NAME(DDERR_SURFACEALREADYDEPENDENT),
    GLIM_RESULT_NAME(DDERR_SURFACEBUSY),
    GLIM_RESULT_NAME(DDERR_SURFACEISOBSCURED),
    GLIM_RESULT_NAME(DDERR_SURFACELOST),
    GLIM_RESULT_NAME(DDERR_SURFACENOTATTACHED),
    GLIM_RESULT_NAME(DDERR_TOOBIGHEIGHT),
    GLIM_RESULT_NAME(DDERR_TOOBIGSIZE),
    GLIM_RESULT_NAME(DDERR_TOOBIGWIDTH),
    GLIM_RESULT_NAME(DDERR_UNSUPPORTEDFORMAT),
    GLIM_RESULT_NAME(DDERR_UNSUPPORTEDMASK),
    GLIM_RESULT_NAME(DDERR_UNSUPPORTEDMODE),
    GLIM_RESULT_NAME(DDERR_VERTICALBLANKINPROGRESS),
    GLIM_RESULT_NAME(DDERR_VIDEONOTACTIVE),
    GLIM_RESULT_NAME(DDERR_WASSTILLDRAWING),
    GLIM_RESULT_NAME(DDERR_WRONGMODE),
    GLIM_RESULT_NAME(DDERR_XALIGN),
    // Direct3D 7.
    GLIM_RESULT_NAME(D3DERR_BADMAJORVERSION),
    GLIM_RESULT_NAME(D3DERR_BADMINORVERSION),
    GLIM_RESULT_NAME(D3DERR_COLORKEYATTACHED),
    GLIM_RESULT_NAME(D3DERR_CONFLICTINGRENDERSTATE),
    GLIM_RESULT_NAME(D3DERR_CONFLICTINGTEXTUREFILTER),
    GLIM_RESULT_NAME(D3DERR_CONFLICTINGTEXTUREPALETTE),
    GLIM_RESULT_NAME(D3DERR_DEVICEAGGREGATED),
    GLIM_RESULT_NAME(D3DERR_INBEGIN),
    GLIM_RESULT_NAME(D3DERR_INBEGINSTATEBLOCK),
    GLIM_RESULT_NAME(D3DERR_INITFAILED),
    GLIM_RESULT_NAME(D3DERR_INVALIDCURRENTVIEWPORT),
    GLIM_RESULT_NAME(D3DERR_INVALIDMATRIX),
    GLIM_RESULT_NAME(D3DERR_INVALIDPALETTE),
    GLIM_RESULT_NAME(D3DERR_INVALIDPRIMITIVETYPE),
    GLIM_RESULT_NAME(D3DERR_INVALIDRAMPTEXTURE),
    GLIM_RESULT_NAME(D3DERR_INVALIDSTATEBLOCK),
    GLIM_RESULT_NAME(D3DERR_INVALIDVERTEXFORMAT),
    GLIM_RESULT_NAME(D3DERR_INVALIDVERTEXTYPE),
    GLIM_RESULT_NAME(D3DERR_INVALID_DEVICE),
    GLIM_RESULT_NAME(D3DERR_LIGHTHASVIEWPORT),
    GLIM_RESULT_NAME(D3DERR_LIGHTNOTINTHISVIEWPORT),
    GLIM_RESULT_NAME(D3DERR_LIGHT_SET_FAILED),
    GLIM_RESULT_NAME(D3DERR_MATERIAL_CREATE_FAILED),
    GLIM_RESULT_NAME(D3DERR_MATERIAL_DESTROY_FAILED),
    GLIM_RESULT_NAME(D3DERR_MATERIAL_GETDATA_FAILED),
    GLIM_RESULT_NAME(D3DERR_MATERIAL_SETDATA_FAILED),
    GLIM_RESULT_NAME(D3DERR_MATRIX_CREATE_FAILED),
    GLIM_RESULT_NAME(D3DERR_MATRIX_DESTROY_FAILED),
    GLIM_RESULT_NAME(D3DERR_MATRIX_GETDATA_FAILED),
    GLIM_RESULT_NAME(D3DERR_MATRIX_SETDATA_FAILED),
    GLIM_RESULT_NAME(D3DERR_NOCURRENTVIEWPORT),
    GLIM_RESULT_NAME(D3DERR_NOTINBEGIN),
    GLIM_RESULT_NAME(D3DERR_NOTINBEGINSTATEBLOCK),
    GLIM_RESULT_NAME(D3DERR_NOVIEWPORTS),
    GLIM_RESULT_NAME(D3DERR_SCENE_BEGIN_FAILED),
    GLIM_RESULT_NAME(D3DERR_SCENE_END_FAILED),
    GLIM_RESULT_NAME(D3DERR_SCENE_IN_SCENE),
    GLIM_RESULT_NAME(D3DERR_SCENE_NOT_IN_SCENE),
    GLIM_RESULT_NAME(D3DERR_SETVIEWPORTDATA_FAILED),
    GLIM_RESULT_NAME(D3DERR_STENCILBUFFER_NOTPRESENT),
    GLIM_RESULT_NAME(D3DERR_SURFACENOTINVIDMEM),
    GLIM_RESULT_NAME(D3DERR_TEXTURE_BADSIZE),
    GLIM_RESULT_NAME(D3DERR_TEXTURE_CREATE_FAILED),
    GLIM_RESULT_NAME(D3DERR_TEXTURE_DESTROY_FAILED),
    GLIM_RESULT_NAME(D3DERR_TEXTURE_GETSURF_FAILED),
    GLIM_RESULT_NAME(D3DERR_TEXTURE_LOAD_FAILED),
    GLIM_RESULT_NAME(D3DERR_TEXTURE_LOCKED),
    GLIM_RESULT_NAME(D3DERR_TEXTURE_LOCK_FAILED),
    GLIM_RESULT_NAME(D3DERR_TEXTURE_NOT_LOCKED),
    GLIM_RESULT_NAME(D3DERR_TEXTURE_NO_SUPPORT),
    GLIM_RESULT_NAME(D3DERR_TEXTURE_SWAP_FAILED),
    GLIM_RESULT_NAME(D3DERR_TEXTURE_UNLOCK_FAILED),
    GLIM_RESULT_NAME(D3DERR_TOOMANYOPERATIONS),
    GLIM_RESULT_NAME(D3DERR_TOOMANYPRIMITIVES),
    GLIM_RESULT_NAME(D3DERR_UNSUPPORTEDALPHAARG),
    GLIM_RESULT_NAME(D3DERR_UNSUPPORTEDALPHAOPERATION),
    GLIM_RESULT_NAME(D3DERR_UNSUPPORTEDCOLORARG),
    GLIM_RESULT_NAME(D3DERR_UNSUPPORTEDCOLOROPERATION),
    GLIM_RESULT_NAME(D3DERR_UNSUPPORTEDFACTORVALUE),
    GLIM_RESULT_NAME(D3DERR_UNSUPPORTEDTEXTUREFILTER),
    GLIM_RESULT_NAME(D3DERR_VBUF_CREATE_FAILED),
    GLIM_RESULT_NAME(D3DERR_VERTEXBUFFERLOCKED),
    GLIM_RESULT_NAME(D3DERR_VERTEXBUFFEROPTIMIZED),
    GLIM_RESULT_NAME(D3DERR_VERTEXBUFFERUNLOCKFAILED),
    GLIM_RESULT_NAME(D3DERR_VIEWPORTDATANOTSET),
    GLIM_RESULT_NAME(D3DERR_VIEWPORTHASNODEVICE),
    GLIM_RESULT_NAME(D3DERR_WRONGTEXTUREFORMAT),
    GLIM_RESULT_NAME(D3DERR_ZBUFFER_NOTPRESENT),
    GLIM_RESULT_NAME(D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY),
    GLIM_RESULT_NAME(D3DERR_ZBUFF_NEEDS_VIDEOMEMORY),
    // DirectSound (generic codes first).
    GLIM_RESULT_NAME(DSERR_NOINTERFACE),
    GLIM_RESULT_NAME(DSERR_GENERIC),
    GLIM_RESULT_NAME(DSERR_NOAGGREGATION),
    GLIM_RESULT_NAME(DSERR_ALLOCATED),
    GLIM_RESULT_NAME(DSERR_ALREADYINITIALIZED),
    GLIM_RESULT_NAME(DSERR_BADFORMAT),
    GLIM_RESULT_NAME(DSERR_BUFFERLOST),
    GLIM_RESULT_NAME(DSERR_CONTROLUNAVAIL),
    GLIM_RESULT_NAME(DSERR_INVALIDCALL),
    GLIM_RESULT_NAME(DSERR_NODRIVER),
    GLIM_RESULT_NAME(DSERR_OTHERAPPHASPRIO),
    GLIM_RESULT_NAME(DSERR_PRIOLEVELNEEDED),
    GLIM_RESULT_NAME(DSERR_UNINITIALIZED),
};

#undef GLIM_RESULT_NAME

// Makes the build fail when an entry is added or lost without this count being changed too.
static_assert(std::size(kResultNames) == 193, "the table knows 193 result codes");

} // namespace

// ---------------------------------------------------------------------------
// Formatting and diagnostics

std::string FormatStringV(const char* format, va_list args)
{
    // vsnprintf consumes the list it is given, so each pass reads a copy and
    // the caller's list is never touched.
    char small[512];
    va_list pass;
    va_copy(pass, args);
    // The first pass both measures and, for short text, finishes the job. The returned length
    // leaves out the terminator.
    int needed = std::vsnprintf(small, sizeof(small), format, pass);
    va_end(pass);
    // A negative result means the text could not be formatted; the caller gets an empty string.
    if (needed < 0)
        return {};
    // The comparison is strict because the terminator needs a byte: 511 characters fit in the
    // array, 512 take the second pass.
    if (static_cast<size_t>(needed) < sizeof(small))
        return std::string(small, static_cast<size_t>(needed));

    // Text beyond kMaxFormattedLength is cut off there, not refused.
    size_t length = std::min(static_cast<size_t>(needed), kMaxFormattedLength);
    std::string result(length, '\0');
    va_copy(pass, args);
    // Writes `length` characters and the terminator the string already has.
    int written = std::vsnprintf(result.data(), length + 1, format, pass);
    va_end(pass);
    // Only the sign matters here, since for cut text the call returns the full length and not the
    // number of characters stored.
    if (written < 0)
        return {};
    return result;
}

// The arguments are not converted, so they must fit the format exactly; a std::string, for
// example, has to be passed as c_str().
std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

// The text is complete before it is handed on, so one call makes one write to the debug output.
void DebugPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    Platform::WriteDebugOutput(text);
}

// Works as DebugPrintf does but sends the text to the notice channel.
void NoticePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    Platform::WriteNotice(text);
}

// Searches from the top and stops at the first match, so table order decides which name wins if
// two entries share a code. A code not in the table comes back as bare lowercase hexadecimal: 0x1A
// gives "1a".
std::string DirectXErrorName(Platform::HRESULT code)
{
    for (const ResultName& entry : kResultNames) {
        if (entry.code == code)
            return entry.name;
    }
    return FormatString("%x", static_cast<unsigned>(code));
}

// ---------------------------------------------------------------------------
// LeakTracker

LeakTracker::LeakTracker()
{
    std::lock_guard lock(m_lock);
    m_ready = true;
}

LeakTracker::~LeakTracker()
{
    // The report must come before m_ready is cleared, because WriteReport refuses to run once it
    // is false. Both calls take m_lock themselves, so the lock is acquired here only after they
    // return.
    if (IsReportEnabled())
        (void)WriteReport();
    std::lock_guard lock(m_lock);
    m_ready = false;
    m_records.clear();
}

// The tracker is built on the first call, which the language makes thread-safe, and destroyed at
// exit in reverse order of construction.
LeakTracker& LeakTracker::Global()
{
    static LeakTracker tracker;
    return tracker;
}

// The file name is copied, so the caller's text may go away afterwards. A second record for the
// same address replaces the first, which keeps one entry per address when memory is reused.
void LeakTracker::AddRecord(uintptr_t address, size_t size, std::string_view file, int line)
{
    std::lock_guard lock(m_lock);
    m_records[address] = Record{size, std::string(file), line};
}

// Removing an address that has no record changes nothing.
void LeakTracker::RemoveRecord(uintptr_t address)
{
    std::lock_guard lock(m_lock);
    m_records.erase(address);
}

// The count is a snapshot; other threads may change it as soon as the lock is released.
size_t LeakTracker::RecordCount() const
{
    std::lock_guard lock(m_lock);
    return m_records.size();
}

// The flag governs the report written on destruction. WriteReport does not look at it and can be
// called directly at other times.
void LeakTracker::SetReportEnabled(bool enabled)
{
    std::lock_guard lock(m_lock);
    m_reportEnabled = enabled;
}

bool LeakTracker::IsReportEnabled() const
{
    std::lock_guard lock(m_lock);
    return m_reportEnabled;
}

// True from construction until the destructor has finished with the report.
bool LeakTracker::IsReady() const
{
    std::lock_guard lock(m_lock);
    return m_ready;
}

// Holds m_lock from start to end so the records cannot change between the lines and the total.
// Code called from here must therefore not call back into the tracker. The file is opened before
// anything is printed, so a failed open leaves no partial report in the debug output.
bool LeakTracker::WriteReport(std::string_view fileName)
{
    std::lock_guard lock(m_lock);
    if (!m_ready)
        return false;
    auto file = Platform::File::Open(fileName, Platform::OpenMode::Create);
    if (!file)
        return false;

    // The standard 24-character date form ("Wed Jun 30 21:49:08 1993"), in the
    // C locale the program never leaves. std::localtime shares a buffer, but
    // only this report and nothing else of the program calls it.
    char date[32] = "";
    std::time_t now = std::time(nullptr);
    // If the local time is not available, the date stays empty and the report is still written.
    if (const std::tm* local = std::localtime(&now))
        std::strftime(date, sizeof(date), "%a %b %e %H:%M:%S %Y", local);

    std::string text = FormatString("Memory Leak Report for %s\n\n", date);
    Platform::WriteDebugOutput("\n");
    Platform::WriteDebugOutput(text);

    size_t total = 0;
    for (const auto& [address, record] : m_records) {
        // The plural depends on the size: 1 gives "1 byte", 2 gives "2 bytes".
        std::string line = FormatString("%s(%d) : Leak %zu byte%s\n", record.file.c_str(), record.line,
            record.size, record.size > 1 ? "s" : "");
        Platform::WriteDebugOutput(line);
        // Lines go to the debug output at once but are gathered here for the file, which is
        // written in a single call at the end.
        text += line;
        total += record.size;
    }
    std::string rule = "-----------------------------------------------------------\n";
    Platform::WriteDebugOutput(rule);
    text += rule;
    // The kilobyte figure is rounded down, so 1536 bytes show as 1KB.
    std::string summary = FormatString("Total Unfreed: %zu bytes (%zuKB)\n\n", total, total / 1024);
    Platform::WriteDebugOutput(summary);
    text += summary;

    return file->Write(text.data(), text.size());
}

// ---------------------------------------------------------------------------
// Platform tests and folders

bool IsWindows9x()
{
    return false;
}

// Also fixed, which means SetAppDataFolder goes on to store its folder.
bool IsVistaOrLater()
{
    return true;
}

void SetAppDataFolder(std::string_view folder)
{
    if (!IsVistaOrLater())
        return;
    std::lock_guard lock(gAppDataLock);
    // Stored with a final separator so that a file name can be appended directly; an empty folder
    // stays empty.
    gAppDataFolder = AddTrailingSlash(folder);
}

// Returns a copy made under the lock, so a later SetAppDataFolder cannot change the string the
// caller holds.
std::string GetAppDataFolder()
{
    std::lock_guard lock(gAppDataLock);
    return gAppDataFolder;
}

// ---------------------------------------------------------------------------
// Text

WideString StringToWide(std::string_view text)
{
    WideString result;
    result.reserve(text.size());
    // Without the unsigned step a byte such as 0xE9 could widen to 0xFFE9 instead of 0x00E9.
    for (char c : text)
        result += static_cast<char16_t>(static_cast<unsigned char>(c));
    return result;
}

// Gives the same result as StringToWide.
WideString StringToWideCopy(std::string_view text)
{
    return StringToWide(text);
}

// Converts all of the text or none of it: a single unit of 128 or more makes the result empty. An
// empty result can therefore also mean unconvertible input, and text from StringToWide comes back
// only if it was ASCII.
std::string WideToString(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char16_t c : text) {
        if (c >= 128)
            return {};
        result += static_cast<char>(c);
    }
    return result;
}

// Follows the same all-or-nothing rule as WideToString.
std::string WideToStringCopy(std::u16string_view text)
{
    return WideToString(text);
}

// The result owns its characters and no longer depends on the storage behind the view.
std::string CopyString(std::string_view text)
{
    return std::string(text);
}

std::string Trim(std::string_view text)
{
    // A fixed set of white space, so the locale has no effect.
    constexpr std::string_view kWhite = " \t\n\v\f\r";
    size_t first = text.find_first_not_of(kWhite);
    if (first == std::string_view::npos)
        return {};
    // This search cannot fail, because the first one found a character to keep. For "  a b " the
    // ends are 2 and 4, which gives the three characters "a b".
    size_t last = text.find_last_not_of(kWhite);
    return std::string(text.substr(first, last - first + 1));
}

// ---------------------------------------------------------------------------
// Numbers

bool StringToInt(std::string_view text, int& value)
{
    // Set first, so a failed conversion leaves 0 and not the caller's old value.
    value = 0;
    if (text.empty())
        return false;

    size_t i = 0;
    bool negative = false;
    // Only a minus sign is accepted; a leading plus or space falls through to the failure below.
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }

    uint64_t magnitude = 0;
    bool hexadecimal = false;
    // A decimal magnitude may reach 2^31 only when negative.
    const uint64_t decimalLimit = negative ? 0x80000000u : 0x7FFFFFFFu;
    // Builds the number digit by digit. "0x1F" reads the zero, switches to hexadecimal at the x,
    // then goes from 1 to 1 * 16 + 15 = 31.
    for (; i < text.size(); ++i) {
        char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (hexadecimal && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (hexadecimal && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else if ((c == 'x' || c == 'X') && i == 1 && text[0] == '0') {
            hexadecimal = true;
            continue;
        } else {
            return false;
        }

        if (hexadecimal) {
            magnitude = magnitude * 16 + digit;
            // Testing after each digit keeps the magnitude within 32 bits, so the 64-bit product
            // cannot wrap however long the text is. Leading zeros do no harm.
            if (magnitude > 0xFFFFFFFFu)
                return false;
        } else {
            magnitude = magnitude * 10 + digit;
            if (magnitude > decimalLimit)
                return false;
        }
    }

    if (hexadecimal) {
        // Hexadecimal describes the 32 bits themselves, so "0xFFFFFFFF" gives -1.
        value = static_cast<int>(static_cast<uint32_t>(magnitude));
    } else {
        // Negated in 64 bits because the magnitude of -2147483648 does not fit in an int.
        int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        value = static_cast<int>(signedValue);
    }
    return true;
}

bool StringToDouble(std::string_view text, double& value)
{
    // As in StringToInt, failure leaves the value at 0.
    value = 0;
    if (text.empty())
        return false;

    size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    std::string_view number = text.substr(i);
    bool seenPoint = false;
    bool seenDigit = false;
    // Allows digits and one decimal point. Exponents, a second sign and words such as "inf" or
    // "nan", some of which from_chars would take, are turned away here.
    for (char c : number) {
        if (c >= '0' && c <= '9') {
            seenDigit = true;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            return false;
        }
    }
    if (!seenDigit)
        return true;   // "-", "." and "-." are well formed and read as 0

    // The syntax is checked; from_chars gives the correctly rounded value and
    // ignores the locale.
    double parsed = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed,
        std::chars_format::fixed);
    // A number too large or too small for a double fails here, as does text that was not read to
    // its end.
    if (error != std::errc() || end != number.data() + number.size())
        return false;
    // The sign was taken off before parsing and is put back now.
    value = negative ? -parsed : parsed;
    return true;
}

// Hours are not wrapped at 24 and widen past two digits when needed, while a remainder below one
// second is dropped. 3725000 ms gives 1 hour, 62 % 60 = 2 minutes and 3725 % 60 = 5 seconds:
// "01:02:05".
std::string FormatElapsedTime(int64_t milliseconds)
{
    return FormatString("%02lld:%02lld:%02lld", static_cast<long long>(milliseconds / 3600000),
                        static_cast<long long>(milliseconds / 60000 % 60),
                        static_cast<long long>(milliseconds / 1000 % 60));
}

std::string CommaSeparate(int64_t value)
{
    // Negative values have no text form here and give an empty string.
    if (value < 0)
        return {};
    std::string digits = std::to_string(value);
    std::string result;
    result.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in when the digits still to come form whole groups of three. 1234567 gets
        // one with six digits left and one with three left, giving "1,234,567"; the test on i
        // prevents a leading comma in "123".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += ',';
        result += digits[i];
    }
    return result;
}

// ---------------------------------------------------------------------------
// Paths and files

std::string GetFileBaseName(std::string_view path)
{
    size_t separator = path.find_last_of("\\/");
    std::string_view name = (separator == std::string_view::npos) ? path : path.substr(separator + 1);
    // The dot is looked for after the folder part is gone, so a dot in a folder name is not taken
    // for an extension. Only the last one counts: "b.tar.gz" gives "b.tar", and ".cfg" gives an
    // empty name.
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    return std::string(name);
}

// The separator itself is left out, so "C:\x" gives "C:" and "/a" gives an empty string, the same
// as a path with no folder.
std::string GetFileDir(std::string_view path)
{
    size_t separator = path.find_last_of("\\/");
    if (separator == std::string_view::npos)
        return {};
    return std::string(path.substr(0, separator));
}

std::string RemoveTrailingSlash(std::string_view path)
{
    // Takes off one separator at most; the root "/" becomes empty.
    if (EndsWithSeparator(path))
        path.remove_suffix(1);
    return std::string(path);
}

std::string AddTrailingSlash(std::string_view path)
{
    std::string result(path);
    // An empty path stays empty, since a lone separator would turn it into the root. A final '/'
    // already counts and gets no backslash after it.
    if (!result.empty() && !EndsWithSeparator(result))
        result += '\\';
    return result;
}

// Joins a relative path to a folder and resolves its leading "." and ".." parts as text, without
// looking at the disk. With "C:\game\data" and "..\save\a.txt", the drive is set aside, ".."
// removes "data", "save" is appended and the result is "C:\game\save\a.txt".
std::string ResolvePath(std::string_view baseFolder, std::string_view relative)
{
    // A path with its own drive is returned as it is, slashes included.
    if (relative.size() >= 2 && relative[1] == ':')
        return std::string(relative);

    char separator = '/';
    // One backslash in either input selects backslashes for the whole result; otherwise it uses
    // '/'.
    if (relative.find('\\') != std::string_view::npos || baseFolder.find('\\') != std::string_view::npos)
        separator = '\\';

    std::string drive;
    std::string base(baseFolder);
    // The drive is kept apart so that ".." cannot remove it.
    if (base.size() >= 2 && base[1] == ':') {
        drive = base.substr(0, 2);
        base.erase(0, 2);
    }
    // The loop relies on a non-empty base ending in a separator.
    if (!base.empty() && !EndsWithSeparator(base))
        base += separator;

    std::string_view rest = relative;
    // Ends at the first ordinary folder name, so a ".." after that stays in the result as written.
    // An empty base, whether given or reached by removing its last folder, also stops the work.
    while (!base.empty()) {
        size_t split = rest.find_first_of("\\/");
        // The last part has no separator after it and is treated as a file name, appended
        // unchanged below.
        if (split == std::string_view::npos)
            break;
        std::string_view part = rest.substr(0, split);
        rest.remove_prefix(split + 1);

        if (part == "..") {
            // The base ends in a separator; its last folder lies between that
            // and the separator before it (or the start).
            size_t end = base.size() - 1;
            size_t before = (end == 0) ? std::string::npos : base.find_last_of("\\/", end - 1);
            size_t start = (before == std::string::npos) ? 0 : before + 1;
            std::string_view last(base.data() + start, end - start);
            if (last == "..") {
                // A base that already ends in ".." cannot be shortened, so another step up is
                // added: "../" becomes "../../".
                base += "..";
                base += separator;
            } else if (end == 0) {
                // The base is the root folder alone: nothing lies above it.
            } else {
                base.erase(start);
            }
        } else if (part == ".") {
            // Nothing.
        } else if (part.empty()) {
            // An empty part means a separator stood where a name was due, as in "\b". The path
            // restarts at the root of the base's drive: "C:\a" with "\b" gives "C:\b".
            base.assign(1, separator);
            break;
        } else {
            base += part;
            base += separator;
            break;
        }
    }

    std::string result = drive + base + std::string(rest);
    char other = (separator == '\\') ? '/' : '\\';
    // Both inputs may have mixed slashes, so they are made uniform last.
    std::replace(result.begin(), result.end(), other, separator);
    return result;
}

void MakeDirectories(std::string_view path)
{
    // Creates the parents from the top down: "a/b/c" makes "a", then "a/b", and the full path
    // after the loop. Starting at 1 skips a leading separator, and doubled separators do not cause
    // a second attempt. Results are ignored, so a failure at one level does not stop the next and
    // is not reported.
    for (size_t i = 1; i < path.size(); ++i) {
        if (IsSeparator(path[i]) && !IsSeparator(path[i - 1]))
            (void)Platform::MakeFolder(path.substr(0, i));
    }
    if (!path.empty())
        (void)Platform::MakeFolder(path);
}

bool DeleteTree(std::string_view folder)
{
    // Refuses an empty path and one-character paths such as "/" or ".", so these cannot start a
    // deletion.
    if (folder.size() < 2)
        return false;

    // A link is removed as a link, whatever it points at. (A final '\' would
    // make the lookup follow the link, so it is dropped for the test.)
    std::string_view bare = folder;
    // One character is always left, so a path made only of separators does not become empty.
    while (bare.size() > 1 && IsSeparator(bare.back()))
        bare.remove_suffix(1);
    if (auto info = Platform::GetFileInfo(bare); info && info->isLink)
        return Platform::RemoveFile(bare);

    auto entries = Platform::ListFolder(folder);
    if (!entries)
        return false;

    std::string prefix = AddTrailingSlash(folder);
    bool success = true;
    // Carries on after a failure to remove as much as it can; the result is true only if
    // everything went.
    for (const Platform::FolderEntry& entry : *entries) {
        std::string path = prefix + entry.name;
        bool removed;
        // Links are not entered, which keeps the deletion from reaching folders outside this tree.
        // Recursion goes as deep as the folders are nested.
        if (entry.isFolder && !entry.isLink)
            removed = DeleteTree(path);
        else
            removed = Platform::RemoveFile(path);   // files and links of any kind
        // The removal has already run by now, so an earlier failure does not skip it.
        success = success && removed;
    }
    // The folder goes last, after its contents.
    if (!Platform::RemoveFolder(bare))
        success = false;
    return success;
}

// Returns the last write time in Unix seconds of the file a path names, or of a file matching its
// last part as a pattern. Zero stands for no result: nothing matched, the folder could not be
// listed, or the path ends in a separator.
int64_t GetFileTime(std::string_view path)
{
    size_t separator = path.find_last_of("\\/");
    std::string_view pattern = (separator == std::string_view::npos) ? path : path.substr(separator + 1);
    if (pattern.empty())
        return 0;

    bool wildcards = pattern.find_first_of("*?") != std::string_view::npos;
    // A plain name is looked up directly first. If that finds nothing, or finds a folder, the
    // listing below gets a turn and can match a file whose name differs in case.
    if (!wildcards) {
        auto info = Platform::GetFileInfo(path);
        if (info && !info->isFolder)
            return Platform::UnixSecondsFromFileTime(info->lastWrite);
    }

    std::string folder;
    // For a file directly under the root the text before the separator is empty, so the root has
    // to be named explicitly.
    if (separator == 0)
        folder = "/";
    else if (separator != std::string_view::npos)
        folder = std::string(path.substr(0, separator));
    auto entries = Platform::ListFolder(folder);
    if (!entries)
        return 0;
    // The first match in listing order wins, which need not be the newest file. Wildcards apply to
    // the last part of the path, not to folder names.
    for (const Platform::FolderEntry& entry : *entries) {
        if (!entry.isFolder && MatchFilePattern(pattern, entry.name))
            return Platform::UnixSecondsFromFileTime(entry.lastWrite);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Markup and search

std::string DecodeXmlEntities(std::string_view text)
{
    return DecodeEntities<char>(text);
}

// Follows the same rules as the narrow form, on 16-bit units.
WideString DecodeXmlEntitiesW(std::u16string_view text)
{
    return DecodeEntities<char16_t>(text);
}

// Returns the offset in bytes of the first match, or -1: "LL" in "Hello" gives 2. An empty pattern
// matches at 0, even in empty text. Case is ignored for ASCII letters alone.
int FindNoCase(std::string_view text, std::string_view pattern)
{
    if (pattern.size() > text.size())
        return -1;
    // Written as a sum so that no unsigned subtraction can wrap.
    for (size_t start = 0; start + pattern.size() <= text.size(); ++start) {
        size_t i = 0;
        while (i < pattern.size() && AsciiLower(text[start + i]) == AsciiLower(pattern[i]))
            ++i;
        if (i == pattern.size())
            return static_cast<int>(start);
    }
    return -1;
}

} // namespace Glim
