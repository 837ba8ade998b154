// Recorded input: the recorder, the ".dmo" file, playback and its keys.
//
// A recording is a bit stream of events, each a header (update delta, kind,
// code) and a payload; values the run took from its surroundings (registry
// replies, clipboard text, the display record) travel in the same stream and
// are read back by their own callers in the same order. A played file is
// outside input: every count read from it is checked against the bits left
// and the caller's room, and a file that lies ends the program with
// "Invalid demo file.". Main thread.

#include "framework/GlimAppBase.h"

#include <algorithm>
#include <map>

#include "framework/DemoFile.h"
#include "framework/Random.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/device3d/DDInterface3D.h"
#include "platform/system/Clock.h"
#include "platform/files/FileSystem.h"
#include "platform/system/ProcessEnd.h"
#include "platform/window/Window.h"
#include "storage/Common.h"

namespace Glim {

using namespace Platform;

namespace {

constexpr uint32_t kDemoMagic = 0x42BEEF78;
// Version 3: the game's logical size in the header, and mouse positions in
// the game's coordinates, so a run replays alike on any screen. Older files
// hold window points, replayed through the window's mapping as they were.
constexpr int32_t kDemoVersion = 3;
constexpr int32_t kDemoFirstGamePointsVersion = 3;
// Longest product version text compared on load.
constexpr size_t kMaxVersionLength = 255;

constexpr int kDeltaBits = 4;
constexpr int kMaxDelta = 15;
constexpr int kCodeBits = 5;
// Positions of absolute moves are 12-bit fields, signed: a point left of or
// above the game's area (the margins of a wide screen) is kept.
constexpr int kMinDemoCoordinate = -2048;
constexpr int kMaxDemoCoordinate = 2047;
// Relative moves carry 6-bit signed deltas.
constexpr int kRelativeMoveLimit = 32;

// Bits of a payload that ProcessDemoEvents reads itself; -1 for those read
// field by field.
int FixedPayloadBits(bool mouse, int code)
{
    if (mouse)
        return code == kDemoMouseMove ? 12 : 4;
    switch (code) {
    case kDemoMouseAbsolute: return 24;
    case kDemoActivate: return 1;
    case kDemoSize:
    case kDemoKeyDown:
    case kDemoKeyUp:
    case kDemoWheel: return 8;
    case kDemoDisplay: return 16;
    case kDemoChar:
    case kDemoRegistryRead:
    case kDemoRegistryWrite:
    case kDemoSync: return -1;
    default: return 0;
    }
}

int64_t BitsLeft(const Buffer& buffer)
{
    return static_cast<int64_t>(buffer.GetDataLength()) - buffer.GetReadPosition();
}

// The next `count` bytes of a buffer read on byte boundaries; the caller has
// checked that they are there.
std::vector<uint8_t> TakeBytes(Buffer& buffer, int64_t count)
{
    const uint8_t* at = buffer.GetData().data() + buffer.GetReadPosition() / 8;
    std::vector<uint8_t> part(at, at + count);
    buffer.SetReadPosition(buffer.GetReadPosition() + static_cast<int32_t>(count * 8));
    return part;
}

// "a/b/glimapp" -> folder "a/b/" and name "glimapp".
std::pair<std::string, std::string> SplitPrefix(const std::string& prefix)
{
    size_t slash = prefix.find_last_of("/\\");
    if (slash == std::string::npos)
        return {std::string(), prefix};
    return {prefix.substr(0, slash + 1), prefix.substr(slash + 1)};
}

// The n of name + n + ".dmo" (digits only), or -1.
int NumberOfDemoFile(const std::string& fileName, const std::string& base)
{
    constexpr std::string_view kExtension = ".dmo";
    if (fileName.size() <= base.size() + kExtension.size() || fileName.compare(0, base.size(), base) != 0 ||
        fileName.compare(fileName.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
        return -1;
    std::string_view digits(fileName.data() + base.size(), fileName.size() - base.size() - kExtension.size());
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(std::string(digits));
}

// The window message of a recorded button event: its direction and click
// code (1 left, 2 left double, -1 right, -2 right double, 3 middle); 0 for
// a code no message brings.
uint32_t ButtonMessage(bool down, int code)
{
    switch (code) {
    case 1: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 2: return down ? WM_LBUTTONDBLCLK : WM_LBUTTONUP;
    case -1: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case -2: return down ? WM_RBUTTONDBLCLK : WM_RBUTTONUP;
    case 3: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Recording

void GlimAppBase::WriteDemoUpdateDelta()
{
    int delta = m_iUpdateCount - m_iDemoEventUpdate;
    while (delta > kMaxDelta) {
        m_DemoBuffer.WriteBits(kMaxDelta, kDeltaBits);
        m_iDemoEventUpdate += kMaxDelta;
        m_DemoBuffer.WriteBits(0, 1);
        m_DemoBuffer.WriteBits(kDemoFiller, kCodeBits);
        delta = m_iUpdateCount - m_iDemoEventUpdate;
    }
    // A count that went backwards cannot be told; the event goes at once.
    m_DemoBuffer.WriteBits(static_cast<uint32_t>(std::max(delta, 0)), kDeltaBits);
    m_iDemoEventUpdate = m_iUpdateCount;
}

void GlimAppBase::WriteDemoCommand(int code)
{
    WriteDemoUpdateDelta();
    m_DemoBuffer.WriteBits(0, 1);
    m_DemoBuffer.WriteBits(static_cast<uint32_t>(code), kCodeBits);
}

void GlimAppBase::WriteDemoMouseHeader(int subKind)
{
    WriteDemoUpdateDelta();
    m_DemoBuffer.WriteBits(1, 1);
    m_DemoBuffer.WriteBits(static_cast<uint32_t>(subKind), 1);
}

void GlimAppBase::RecordDemoMousePosition(int x, int y)
{
    // Points outside the 12-bit field (a captured drag far beyond the
    // window) are recorded at its edge, and replay continues from there.
    x = std::clamp(x, kMinDemoCoordinate, kMaxDemoCoordinate);
    y = std::clamp(y, kMinDemoCoordinate, kMaxDemoCoordinate);
    int dx = x - m_iDemoMouseX;
    int dy = y - m_iDemoMouseY;
    if (std::abs(dx) >= kRelativeMoveLimit || std::abs(dy) >= kRelativeMoveLimit) {
        WriteDemoCommand(kDemoMouseAbsolute);
        m_DemoBuffer.WriteBits(static_cast<uint32_t>(x), 12);
        m_DemoBuffer.WriteBits(static_cast<uint32_t>(y), 12);
    } else if (dx != 0 || dy != 0) {
        WriteDemoMouseHeader(kDemoMouseMove);
        m_DemoBuffer.WriteBits(static_cast<uint32_t>(dx), 6);
        m_DemoBuffer.WriteBits(static_cast<uint32_t>(dy), 6);
    }
    m_iDemoMouseX = x;
    m_iDemoMouseY = y;
}

void GlimAppBase::RecordQueuedMessage(const QueuedMessage& record)
{
    if (!m_bRecordingDemo || m_bShutdown)
        return;
    bool forMainWindow = record.m_hWnd == m_hWnd;
    // The point the widgets will get: the window's point mapped as live
    // input maps it, whatever the screen's size and stretch.
    auto recordPosition = [&] {
        int x = GetXLParam(record.m_lParam);
        int y = GetYLParam(record.m_lParam);
        record.m_MouseMapping.Map(x, y);
        RecordDemoMousePosition(x, y);
    };
    auto button = [&](bool down, int code) {
        recordPosition();
        WriteDemoMouseHeader(kDemoMouseButton);
        m_DemoBuffer.WriteBits(down ? 1 : 0, 1);
        m_DemoBuffer.WriteBits(static_cast<uint32_t>(code), 3);
    };
    switch (record.m_iMessage) {
    case WM_ACTIVATEAPP:
        if (forMainWindow) {
            WriteDemoCommand(kDemoActivate);
            m_DemoBuffer.WriteBits(record.m_wParam != 0 ? 1 : 0, 1);
        }
        break;
    case WM_CLOSE:
        if (forMainWindow)
            WriteDemoCommand(kDemoClose);
        break;
    case WM_SIZE:
        WriteDemoCommand(kDemoSize);
        m_DemoBuffer.WriteByte(record.m_wParam == SIZE_MINIMIZED ? 1 : 0);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        WriteDemoCommand(kDemoKeyDown);
        m_DemoBuffer.WriteByte(static_cast<uint8_t>(record.m_wParam));
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        WriteDemoCommand(kDemoKeyUp);
        m_DemoBuffer.WriteByte(static_cast<uint8_t>(record.m_wParam));
        break;
    case WM_CHAR:
        WriteDemoCommand(kDemoChar);
        m_DemoBuffer.WriteBits(0, 1);
        m_DemoBuffer.WriteByte(static_cast<uint8_t>(record.m_wParam));
        break;
    case WM_MOUSEWHEEL:
        WriteDemoCommand(kDemoWheel);
        m_DemoBuffer.WriteByte(static_cast<uint8_t>(GetWheelDeltaWParam(record.m_wParam) / WHEEL_DELTA));
        break;
    case WM_MOUSEMOVE:
        recordPosition();
        break;
    case WM_LBUTTONDOWN: button(true, 1); break;
    case WM_LBUTTONUP: button(false, 1); break;
    case WM_LBUTTONDBLCLK: button(true, 2); break;
    case WM_RBUTTONDOWN: button(true, -1); break;
    case WM_RBUTTONUP: button(false, -1); break;
    case WM_RBUTTONDBLCLK: button(true, -2); break;
    case WM_MBUTTONDOWN: button(true, 3); break;
    case WM_MBUTTONUP: button(false, 3); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// The file

// The file's fields all lie on byte boundaries, so the bit buffer reads them:
// 32-bit values low byte first, the version text as a 16-bit length and bytes.
std::optional<DemoFile> ParseDemoFile(std::vector<uint8_t> bytes, std::string_view productVersion,
                                      std::string* error)
{
    auto invalid = [error] {
        *error = "Invalid demo file.";
        return std::nullopt;
    };
    Buffer reader;
    reader.SetData(std::move(bytes));
    auto bytesLeft = [&reader] { return BitsLeft(reader) / 8; };
    DemoFile file;
    if (bytesLeft() < 12 || static_cast<uint32_t>(reader.ReadInt32()) != kDemoMagic)
        return invalid();
    file.m_iVersion = reader.ReadInt32();
    file.m_iSeed = static_cast<uint32_t>(reader.ReadInt32());

    if (bytesLeft() < 2)
        return invalid();
    int64_t textLength = std::min<int64_t>(reader.ReadBits(16, false), kMaxVersionLength);
    if (bytesLeft() < textLength)
        return invalid();
    std::vector<uint8_t> textBytes = TakeBytes(reader, textLength);
    std::string text(textBytes.begin(), textBytes.end());
    if (text != productVersion) {
        *error = "This demo file appears to be for '" + text + "'";
        return std::nullopt;
    }

    if (file.m_iVersion >= 2) {
        if (bytesLeft() < 4)
            return invalid();
        uint32_t blockLength = static_cast<uint32_t>(reader.ReadInt32());
        if (blockLength >= bytesLeft())
            return invalid();
        Buffer block;
        block.SetData(TakeBytes(reader, blockLength));
        int32_t count = block.ReadInt32();
        for (int32_t i = 0; i < count; ++i) {
            // Each marker must lie wholly inside the block: its name's
            // length, its bytes and its update count.
            if (BitsLeft(block) < 16)
                return invalid();
            int32_t position = block.GetReadPosition();
            auto nameLength = static_cast<int16_t>(block.ReadBits(16, false));
            block.SetReadPosition(position);
            if (BitsLeft(block) < 16 + 8 * std::max<int64_t>(nameLength, 0) + 32)
                return invalid();
            GlimAppBase::DemoMarker marker;
            marker.m_sName = block.ReadString();
            marker.m_iUpdate = block.ReadInt32();
            file.m_Markers.push_back(std::move(marker));
        }
    }

    if (file.m_iVersion >= kDemoFirstGamePointsVersion) {
        if (bytesLeft() < 4)
            return invalid();
        file.m_iGameWidth = reader.ReadBits(16, false);
        file.m_iGameHeight = reader.ReadBits(16, false);
    }

    if (bytesLeft() < 4)
        return invalid();
    file.m_iTotalUpdates = reader.ReadInt32();
    if (bytesLeft() == 0)
        return invalid();
    file.m_Events = TakeBytes(reader, bytesLeft());
    return file;
}

bool GlimAppBase::LoadDemoFile(std::string* error)
{
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(m_sDemoFileName);
    if (!bytes) {
        *error = "Demo file not found: " + m_sDemoFileName;
        return false;
    }
    std::optional<DemoFile> file = ParseDemoFile(std::move(*bytes), m_sProductVersion, error);
    if (!file)
        return false;
    m_iStartTick = file->m_iSeed;
    RandomSeed(file->m_iSeed);
    m_DemoMarkers = std::move(file->m_Markers);
    m_bDemoWindowPoints = file->m_iVersion < kDemoFirstGamePointsVersion;
    m_iDemoGameWidth = file->m_iGameWidth;
    m_iDemoGameHeight = file->m_iGameHeight;
    m_iDemoTotalUpdates = file->m_iTotalUpdates;
    m_DemoBuffer.SetData(std::move(file->m_Events));
    m_DemoBuffer.SetReadPosition(0);
    return true;
}

bool GlimAppBase::TakeDemoGameSize(int askedWidth, std::string* error)
{
    if (m_bDemoWindowPoints)
        return true;  // an older file: the game's size is this screen's choice
    // Only a size this program could have chosen itself: the file is
    // outside input, and the size makes the draw surface.
    auto wideWidth = [&](bool force16x9) {
        return WideLogicalWidth({askedWidth, m_iHeight, false, force16x9, !force16x9, 0, 0});
    };
    int width = m_iDemoGameWidth;
    bool fits = width == askedWidth || width == m_iWidth ||
                (m_bAutoWidescreen && (width == wideWidth(true) || width == wideWidth(false)));
    if (!fits || m_iDemoGameHeight != m_iHeight) {
        *error = "Invalid demo file.";
        return false;
    }
    m_iWidth = m_iDemoGameWidth;
    return true;
}

void GlimAppBase::SaveDemoFile()
{
    // A run that never started recorded nothing worth a file.
    if (!m_bRecordingDemo || !m_bInitialized)
        return;
    Buffer out;
    out.WriteInt32(static_cast<int32_t>(kDemoMagic));
    out.WriteInt32(kDemoVersion);
    out.WriteInt32(static_cast<int32_t>(m_iStartTick));
    size_t textLength = std::min<size_t>(m_sProductVersion.size(), 0xFFFF);
    out.WriteBits(static_cast<uint32_t>(textLength), 16);
    out.WriteBytes(reinterpret_cast<const uint8_t*>(m_sProductVersion.data()), textLength);

    Buffer block;
    block.WriteInt32(static_cast<int32_t>(m_DemoMarkers.size()));
    for (const DemoMarker& marker : m_DemoMarkers) {
        (void)block.WriteString(marker.m_sName);
        block.WriteInt32(marker.m_iUpdate);
    }
    out.WriteInt32(static_cast<int32_t>(block.GetData().size()));
    out.WriteBytes(block.GetData().data(), block.GetData().size());
    out.WriteBits(static_cast<uint32_t>(std::clamp(m_iWidth, 0, 0xFFFF)), 16);
    out.WriteBits(static_cast<uint32_t>(std::clamp(m_iHeight, 0, 0xFFFF)), 16);
    out.WriteInt32(m_iUpdateCount);
    // The bytes that hold written bits; the rest of the last one is 0.
    out.WriteBytes(m_DemoBuffer.GetData().data(), m_DemoBuffer.GetData().size());

    // Written whole or not at all: an old recording is never left half
    // overwritten. A file that cannot be made is not reported.
    (void)WriteFileAtomically(m_sDemoFileName, out.GetData());
}

int GlimAppBase::FindHighestDemoNumber(const std::string& prefix, int keep, bool deleteOldest)
{
    auto [folder, base] = SplitPrefix(prefix);
    std::optional<std::vector<FolderEntry>> entries = ListFolder(folder.empty() ? "." : folder);
    if (!entries)
        return 0;
    std::map<int, std::string> numbered;
    for (const FolderEntry& entry : *entries) {
        if (entry.isFolder)
            continue;
        int number = NumberOfDemoFile(entry.name, base);
        if (number >= 0)
            numbered.emplace(number, entry.name);
    }
    if (numbered.empty())
        return 0;
    int highest = numbered.rbegin()->first;
    if (deleteOldest && static_cast<int>(numbered.size()) >= keep)
        (void)RemoveFile(folder + numbered.begin()->second);
    return highest;
}

void GlimAppBase::ChooseNumberedDemoFile()
{
    // Written and searched in the same folder: the data folder unless the
    // prefix names its own.
    std::string prefix = IsAbsoluteCommandLinePath(m_sDemoPrefix) ? m_sDemoPrefix : GetAppDataFolder() + m_sDemoPrefix;
    if (m_bRecordingDemo && m_iDemoNumberCount > 0) {
        int number = FindHighestDemoNumber(prefix, m_iDemoNumberCount, true) + 1;
        m_sDemoFileName = prefix + std::to_string(number) + ".dmo";
    } else if (m_bPlayingDemo && m_bDemoPlayNumbered) {
        int number = FindHighestDemoNumber(prefix, 0, false) - std::max(m_iDemoPlayNumber - 1, 0);
        m_sDemoFileName = prefix + std::to_string(number) + ".dmo";
    }
}

// ---------------------------------------------------------------------------
// Playback

bool GlimAppBase::DemoBitsLeft(int64_t bits) const
{
    return bits <= BitsLeft(m_DemoBuffer);
}

void GlimAppBase::DemoFileInvalid()
{
    // Nothing more is read from the stream: the closed flag stops the value
    // readers, the shutdown flag the replay.
    m_bDemoClosed = true;
    FatalErrorBox("Invalid demo file.");
    EndProgram(0);
}

void GlimAppBase::EndDemoStream()
{
    // Updates would stop at the last event's count for good, with nothing
    // left to replay. Ending in silence would pass a cut recording off as a
    // whole one: the person watching is told.
    DebugPrintf("Playback: the recording ends without its close\n");
    DemoFileInvalid();
}

bool GlimAppBase::ReadDemoEventHeader()
{
    int delta = m_DemoBuffer.ReadBits(kDeltaBits, false);
    m_iDemoEventUpdate += delta;
    m_bDemoMouseEvent = m_DemoBuffer.ReadBits(1, false) != 0;
    m_iDemoEventCode = m_DemoBuffer.ReadBits(m_bDemoMouseEvent ? 1 : kCodeBits, false);
    m_bDemoNeedHeader = false;
    return m_iUpdateCount == m_iDemoEventUpdate;
}

bool GlimAppBase::DemoHeaderFits()
{
    // A mouse header takes 6 bits, a command header 10. Padding is at most
    // 7 zero bits, which read as the start of a command header, so it never
    // makes a whole one.
    if (!DemoBitsLeft(kDeltaBits + 2))
        return false;
    int32_t position = m_DemoBuffer.GetReadPosition();
    m_DemoBuffer.SetReadPosition(position + kDeltaBits);
    bool mouse = m_DemoBuffer.ReadBits(1, false) != 0;
    m_DemoBuffer.SetReadPosition(position);
    return mouse || DemoBitsLeft(kDeltaBits + 1 + kCodeBits);
}

bool GlimAppBase::ReadDemoValueHeader()
{
    if (m_bDemoNeedHeader) {
        if (!DemoHeaderFits())
            return false;
        (void)ReadDemoEventHeader();
    }
    m_bDemoNeedHeader = true;
    return true;
}

void GlimAppBase::ProcessDemoEvents()
{
    if (!m_bPlayingDemo || m_bShutdown || m_pDemoDialog != nullptr)
        return;
    while (!m_bShutdown) {
        // A header read earlier may end the stream exactly (a close, the
        // last byte full): its event still plays.
        if (m_iUpdateCount != m_iDemoEventUpdate)
            return;
        if (m_bDemoNeedHeader) {
            if (!DemoHeaderFits()) {
                // Only the zero bits that pad the last byte are left.
                EndDemoStream();
                return;
            }
            if (!ReadDemoEventHeader())
                continue;  // due later: the loop ends at its first test
        }
        m_bDemoNeedHeader = true;
        ReplayDemoEvent();
    }
}

void GlimAppBase::ReplayDemoEvent()
{
    WidgetManager& manager = *m_pWidgetManager;
    int fixedBits = FixedPayloadBits(m_bDemoMouseEvent, m_iDemoEventCode);
    if (fixedBits > 0 && !DemoBitsLeft(fixedBits)) {
        DemoFileInvalid();
        return;
    }
    // The widgets' point of the replayed position: recorded so from version
    // 3; an older file's window point goes through this window's mapping.
    // The cursor thread gets the window's point.
    auto mappedPosition = [&] {
        int x = m_iDemoMouseX;
        int y = m_iDemoMouseY;
        if (m_bDemoWindowPoints) {
            m_iMouseX = x;
            m_iMouseY = y;
            manager.MapMousePoint(x, y);
        } else {
            int windowX = x;
            int windowY = y;
            manager.UnmapMousePoint(windowX, windowY);
            m_iMouseX = windowX;
            m_iMouseY = windowY;
        }
        return std::pair{x, y};
    };
    auto moveTo = [&](int x, int y) {
        m_iDemoMouseX = x;
        m_iDemoMouseY = y;
        auto [treeX, treeY] = mappedPosition();
        manager.MouseMove(treeX, treeY);
    };

    if (m_bDemoMouseEvent) {
        if (m_iDemoEventCode == kDemoMouseMove) {
            int dx = m_DemoBuffer.ReadBits(6, true);
            int dy = m_DemoBuffer.ReadBits(6, true);
            moveTo(m_iDemoMouseX + dx, m_iDemoMouseY + dy);
        } else {
            bool down = m_DemoBuffer.ReadBits(1, false) != 0;
            int code = m_DemoBuffer.ReadBits(3, true);
            // Live input moves to the point of every button message first
            // (a drag while a button is held); the replay does the same.
            moveTo(m_iDemoMouseX, m_iDemoMouseY);
            auto [x, y] = mappedPosition();
            // The application's hook sees the button message live input
            // would have brought (a press closes the hint box): without it
            // the replay's game goes another way.
            if (uint32_t message = ButtonMessage(down, code); message != 0)
                RawMouseMessage(message);
            if (down)
                manager.MouseDown(x, y, code);
            else
                manager.MouseUp(x, y, code);
        }
        return;
    }

    switch (m_iDemoEventCode) {
    case kDemoMouseAbsolute: {
        int x = m_DemoBuffer.ReadBits(12, !m_bDemoWindowPoints);
        int y = m_DemoBuffer.ReadBits(12, !m_bDemoWindowPoints);
        moveTo(x, y);
        break;
    }
    case kDemoActivate:
        m_bActive = m_DemoBuffer.ReadBits(1, false) != 0;
        ApplyActivationState();
        break;
    case kDemoSize: {
        bool minimized = m_DemoBuffer.ReadByte() != 0;
        // Playback mutes with the minimised window whatever the setting.
        if (m_bShutdown)
            UpdateFocusState();
        else
            ApplyMinimizedState(minimized, true);
        break;
    }
    case kDemoKeyDown:
        manager.KeyDown(m_DemoBuffer.ReadByte());
        break;
    case kDemoKeyUp:
        manager.KeyUp(m_DemoBuffer.ReadByte());
        break;
    case kDemoChar: {
        if (!DemoBitsLeft(1)) {
            DemoFileInvalid();
            return;
        }
        bool wide = m_DemoBuffer.ReadBits(1, false) != 0;
        if (!DemoBitsLeft(wide ? 16 : 8)) {
            DemoFileInvalid();
            return;
        }
        int character = m_DemoBuffer.ReadBits(wide ? 16 : 8, false);
        manager.KeyChar(static_cast<char>(character & 0xFF));
        break;
    }
    case kDemoWheel:
        manager.MouseWheel(m_DemoBuffer.ReadBits(8, true));
        break;
    case kDemoClose:
        Shutdown();
        break;
    case kDemoMouseEnter:
        m_bMouseInWindow = true;
        UpdateCursor();
        break;
    case kDemoMouseLeave:
        manager.MouseExit();
        m_bMouseInWindow = false;
        UpdateCursor();
        break;
    case kDemoLoadingDone:
        m_bDemoLoadingDone = true;
        break;
    case kDemoDisplay:
        m_bWindowed = m_DemoBuffer.ReadByte() != 0;
        m_iRefreshRate = m_DemoBuffer.ReadByte();
        break;
    case kDemoRegistryRead:
    case kDemoRegistryWrite:
    case kDemoSync: {
        // A value event whose caller did not ask for it: its payload is
        // stepped over so that the events after it still read right.
        if (!DemoBitsLeft(1)) {
            DemoFileInvalid();
            return;
        }
        int64_t skip = 0;
        if (m_iDemoEventCode == kDemoSync) {
            if (!DemoBitsLeft(32)) {
                DemoFileInvalid();
                return;
            }
            skip = 8 * static_cast<int64_t>(static_cast<uint32_t>(m_DemoBuffer.ReadInt32()));
        } else if (m_DemoBuffer.ReadBits(1, false) != 0 && m_iDemoEventCode == kDemoRegistryRead) {
            if (!DemoBitsLeft(64)) {
                DemoFileInvalid();
                return;
            }
            (void)m_DemoBuffer.ReadInt32();
            skip = 8 * static_cast<int64_t>(static_cast<uint32_t>(m_DemoBuffer.ReadInt32()));
        }
        if (!DemoBitsLeft(skip)) {
            DemoFileInvalid();
            return;
        }
        m_DemoBuffer.SetReadPosition(m_DemoBuffer.GetReadPosition() + static_cast<int32_t>(skip));
        break;
    }
    default:
        // Fillers and codes never written carry nothing.
        break;
    }
}

void GlimAppBase::ReadDemoDisplayRecord()
{
    if (!m_bPlayingDemo)
        return;
    // The display record of the recorded start, whatever its code says.
    if (!ReadDemoValueHeader() || !DemoBitsLeft(16)) {
        DemoFileInvalid();
        return;
    }
    m_bWindowed = m_DemoBuffer.ReadByte() != 0;
    m_iRefreshRate = m_DemoBuffer.ReadByte();
}

void GlimAppBase::DemoSyncBuffer(Buffer& data)
{
    if (m_bRecordingDemo) {
        WriteDemoCommand(kDemoSync);
        uint32_t count = (static_cast<uint32_t>(data.GetDataLength()) + 7) / 8;
        m_DemoBuffer.WriteInt32(static_cast<int32_t>(count));
        m_DemoBuffer.WriteBytes(data.GetData().data(), std::min<size_t>(count, data.GetData().size()));
        return;
    }
    if (!m_bPlayingDemo || m_bDemoClosed || !ReadDemoValueHeader())
        return;
    if (!DemoBitsLeft(32)) {
        DemoFileInvalid();
        return;
    }
    uint32_t count = static_cast<uint32_t>(m_DemoBuffer.ReadInt32());
    if (!DemoBitsLeft(8 * static_cast<int64_t>(count))) {
        DemoFileInvalid();
        return;
    }
    std::vector<uint8_t> bytes(count);
    m_DemoBuffer.ReadBytes(bytes.data(), bytes.size());
    data.SetData(std::move(bytes));
}

void GlimAppBase::DemoSyncString(std::string& text)
{
    Buffer buffer;
    if (!buffer.WriteString(text.substr(0, Buffer::kMaxStringLength)))
        return;
    DemoSyncBuffer(buffer);
    buffer.SetReadPosition(0);
    text = buffer.ReadString();
}

void GlimAppBase::DemoSyncBool(bool& value)
{
    Buffer buffer;
    buffer.WriteByte(value ? 1 : 0);
    DemoSyncBuffer(buffer);
    buffer.SetReadPosition(0);
    value = buffer.ReadByte() != 0;
}

namespace {

// The capability test's failure reason, warning and new-configuration flag,
// recorded or replaced by the recorded ones.
class DemoTestRecording : public D3DTestRecording {
public:
    explicit DemoTestRecording(GlimAppBase& app) : m_app(app) {}
    bool IsPlayingBack() override { return m_app.m_bPlayingDemo; }
    void PassResults(std::string& failureReason, std::string& warning, bool& newConfiguration) override
    {
        m_app.DemoSyncString(failureReason);
        m_app.DemoSyncString(warning);
        m_app.DemoSyncBool(newConfiguration);
    }

private:
    GlimAppBase& m_app;
};

}  // namespace

D3DTestRecording* GlimAppBase::GetDemoTestRecording()
{
    if (!m_pDemoTestRecording)
        m_pDemoTestRecording = std::make_unique<DemoTestRecording>(*this);
    return m_pDemoTestRecording.get();
}

// ---------------------------------------------------------------------------
// Playback controls

bool GlimAppBase::HandleDemoKey(char character)
{
    auto jumpBack = [this](int milliseconds) { m_iDemoJumpTarget = m_iDemoTotalUpdates - milliseconds / m_iUpdatePeriod; };
    switch (character) {
    case '+': m_fUpdateMultiplier *= 1.5; break;
    case '-': m_fUpdateMultiplier *= 2.0 / 3.0; break;
    case '=': m_fUpdateMultiplier = 1.0; break;
    case '0': m_iDemoJumpTarget = m_iDemoTotalUpdates; break;
    case '4': jumpBack(120000); break;
    case '5': jumpBack(90000); break;
    case '6': jumpBack(60000); break;
    case '7': jumpBack(30000); break;
    case '8': jumpBack(10000); break;
    case '9': jumpBack(5000); break;
    case 'J':
    case 'j': m_iPendingDemoDialog = 1; break;
    case 'L':
    case 'l': m_iPendingDemoDialog = 2; break;
    case 'M':
    case 'm': m_bDemoFastForward = true; break;
    case 'N':
    case 'n':
        m_iDemoJumpTarget = m_iUpdateCount + 1;
        m_bDemoForceDraw = true;
        break;
    case 'P':
    case 'p':
        m_bDemoPaused = !m_bDemoPaused;
        ResetTiming();
        break;
    case 'S':
    case 's': ToggleDemoSound(); break;
    default: return false;
    }
    DebugPrintf("Playback key %c\n", character);
    return true;
}

void GlimAppBase::ToggleDemoSound()
{
    if (GetMusicVolume() != 0) {
        m_dDemoSavedMusicVolume = GetMusicVolume();
        SetMusicVolume(0);
    } else {
        SetMusicVolume(m_dDemoSavedMusicVolume);
    }
    if (GetSfxVolume() != 0) {
        m_dDemoSavedSfxVolume = GetSfxVolume();
        SetSfxVolume(0);
    } else {
        SetSfxVolume(m_dDemoSavedSfxVolume);
    }
}

bool GlimAppBase::RunDemoAhead(double weight)
{
    if (!m_bDemoMuted && !m_bDemoForceDraw) {
        m_bDemoMuted = true;
        Mute(true);
    }
    while (m_iUpdateCount < m_iDemoJumpTarget || m_bDemoFastForward) {
        ResetTiming();
        int before = m_iUpdateCount;
        ProcessDemoEvents();
        if (UpdateStep()) {
            m_dUpdateFraction += weight - 1.0;
            while (m_dUpdateFraction >= 1.0) {
                ProcessDemoEvents();
                if (!UpdateStep())
                    break;
                m_dUpdateFraction -= 1.0;
            }
            UpdateFraction(static_cast<float>(weight));
        }
        ProcessDemoEvents();
        ProcessDeferredDeletes();
        // An end signal is taken at the pump, within this turn rather than
        // after a second of updates.
        if (m_bShutdown || Platform::IsEndRequested())
            return true;
        // Waiting (for the loading thread, for a dialog): the timing step
        // goes on as usual and sleeps rather than spin here.
        if (m_iUpdateCount == before)
            return false;
        uint32_t now = TickCount();
        if (now - m_iDemoAheadDrawTime > 999 || m_bDemoForceDraw) {
            m_bDemoForceDraw = false;
            m_iDemoAheadDrawTime = now;
            DrawFrame();
            return true;
        }
    }
    if (m_bDemoMuted) {
        m_bDemoMuted = false;
        Unmute(true);
    }
    return false;
}

}  // namespace Glim
