// Recorded input: the event encoding, the ".dmo" loader's checks, a recorded
// run played back on the fake clock, damaged streams, the playback keys, the
// sound toggle and the numbered recordings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "framework/DemoFile.h"
#include "framework/ModVal.h"
#include "framework/Profiler.h"
#include "framework/widgets/Widget.h"
#include "graphics/device3d/DDInterface3D.h"
#include "platform/files/FileSystem.h"
#include "platform/system/GameClock.h"
#include "platform/system/Random.h"
#include "platform/system/Registry.h"
#include "storage/Common.h"
#include "support/TempFolder.h"

namespace DemoCases {

using namespace AppTest;
using namespace Platform;

// The stream's bits in stream order, '0' and '1'.
std::string StreamBits(const Glim::Buffer& buffer)
{
    std::string bits;
    for (int32_t i = 0; i < buffer.GetDataLength(); ++i)
        bits += (buffer.GetData()[static_cast<size_t>(i) / 8] >> (i % 8)) & 1 ? '1' : '0';
    return bits;
}

// Bytes from bits in stream order (spaces ignored), the last byte padded with 0.
std::vector<uint8_t> BytesFromBits(std::string_view bits)
{
    std::vector<uint8_t> bytes;
    int position = 0;
    for (char c : bits) {
        if (c == ' ')
            continue;
        if (position % 8 == 0)
            bytes.push_back(0);
        if (c == '1')
            bytes.back() |= static_cast<uint8_t>(1 << (position % 8));
        ++position;
    }
    return bytes;
}

void AppendUint32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A value's bits in stream order, lowest first, `count` of them.
std::string FieldBits(int value, int count)
{
    std::string bits;
    for (int i = 0; i < count; ++i)
        bits += (static_cast<unsigned>(value) >> i) & 1 ? '1' : '0';
    return bits + " ";
}

// A ".dmo" file laid out field by field; `markerBlock` null leaves the block
// out (version 1); `gameSize` is written from version 3 on.
struct DemoFileBytes {
    uint32_t magic = 0x42BEEF78;
    uint32_t version = 2;
    uint32_t seed = 1234;
    std::string productVersion = "1.0";
    std::optional<std::vector<uint8_t>> markerBlock = std::vector<uint8_t>{0, 0, 0, 0};
    std::optional<uint32_t> markerBlockLength;  // as written, when not the block's size
    std::pair<uint16_t, uint16_t> gameSize = {640, 480};
    uint32_t totalUpdates = 500;
    std::vector<uint8_t> events = {0};

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> out;
        AppendUint32(out, magic);
        AppendUint32(out, version);
        AppendUint32(out, seed);
        out.push_back(static_cast<uint8_t>(productVersion.size()));
        out.push_back(static_cast<uint8_t>(productVersion.size() >> 8));
        out.insert(out.end(), productVersion.begin(), productVersion.end());
        if (markerBlock) {
            AppendUint32(out, markerBlockLength.value_or(static_cast<uint32_t>(markerBlock->size())));
            out.insert(out.end(), markerBlock->begin(), markerBlock->end());
        }
        if (version >= 3)
            AppendUint32(out, gameSize.first | static_cast<uint32_t>(gameSize.second) << 16);
        AppendUint32(out, totalUpdates);
        out.insert(out.end(), events.begin(), events.end());
        return out;
    }
};

std::vector<uint8_t> MarkerBlock(int32_t count, const std::vector<std::pair<std::string, int>>& markers)
{
    Glim::Buffer block;
    block.WriteInt32(count);
    for (const auto& [name, update] : markers) {
        EXPECT_TRUE(block.WriteString(name));
        block.WriteInt32(update);
    }
    return block.GetData();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Logs what reaches it with the update count at which it arrived.
class LogWidget : public Glim::Widget {
public:
    LogWidget()
    {
        m_iWidth = 400;
        m_iHeight = 300;
    }
    bool WantsFocus() override { return true; }
    void KeyDown(int key) override { Log("key down " + std::to_string(key)); }
    void KeyUp(int key) override { Log("key up " + std::to_string(key)); }
    void KeyChar(char character) override { Log(std::string("char ") + character); }
    void MouseMove(int x, int y) override { Log(Point("move", x, y)); }
    void MouseDrag(int x, int y) override { Log(Point("drag", x, y)); }
    void MouseDownCode(int x, int y, int code) override { Log(Point("down", x, y) + " " + std::to_string(code)); }
    void MouseUpCode(int x, int y, int code) override { Log(Point("up", x, y) + " " + std::to_string(code)); }
    void MouseWheel(int steps) override { Log("wheel " + std::to_string(steps)); }
    void MouseEnter() override { Log("enter"); }
    void MouseLeave() override { Log("leave"); }

    std::vector<std::string> m_log;

private:
    static std::string Point(const char* what, int x, int y)
    {
        return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
    }
    void Log(const std::string& event)
    {
        m_log.push_back(std::to_string(Glim::gGlimAppBase->m_iUpdateCount) + ": " + event);
    }
};

class DemoApp : public TestApp {
public:
    DemoApp() { m_sProductVersion = "1.0"; }
    std::vector<std::string> m_loadingFinished;
    void LoadingFinished() override { m_loadingFinished.push_back(std::to_string(m_iUpdateCount)); }
    // The button messages the application's hook saw (a game closes its
    // hint box on a press there).
    std::vector<std::string> m_buttons;
    void RawMouseMessage(uint32_t message) override
    {
        if (message != WM_MOUSEMOVE)
            m_buttons.push_back(std::to_string(m_iUpdateCount) + ": " + std::to_string(message));
    }
};

// The application with a logging widget holding the focus.
struct RunningApp {
    DemoApp app;
    LogWidget widget;

    void Start(bool recording, bool playing, const std::string& file)
    {
        app.m_bRecordingDemo = recording;
        app.m_bPlayingDemo = playing;
        app.m_sDemoFileName = file;
        app.m_bLoadingThreadDone = true;
        ASSERT_FALSE(app.Init().has_value());
        app.ShowMainWindow();
        app.GetWidgetManager()->AddChild(&widget);
        app.GetWidgetManager()->SetFocus(&widget);
    }
    void RunUntilShutdown(int maxTurns = 200000)
    {
        for (int turn = 0; turn < maxTurns && !app.m_bShutdown; ++turn) {
            bool updated = false;
            app.LoopIteration(&updated);
        }
        ASSERT_TRUE(app.m_bShutdown) << "the run never ended";
    }
    ~RunningApp() { app.GetWidgetManager()->RemoveChild(&widget); }
};

class DemoFixture : public ::testing::Test {
protected:
    // The data folder and the registry store live in the test's folder.
    void SetUp() override
    {
        m_previousDataFolder = Glim::GetAppDataFolder();
        Glim::SetAppDataFolder(m_folder.String() + "/");
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_previousConfigHome = old;
        setenv("XDG_CONFIG_HOME", m_folder.String().c_str(), 1);
    }
    void TearDown() override
    {
        Glim::SetAppDataFolder(m_previousDataFolder);
        if (m_previousConfigHome)
            setenv("XDG_CONFIG_HOME", m_previousConfigHome->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    std::string Path(const std::string& name) const { return m_folder.String() + "/" + name; }

    TestSupport::TempFolder m_folder;
    std::string m_previousDataFolder;
    std::optional<std::string> m_previousConfigHome;
};

// ---------------------------------------------------------------------------
// Encoding

// Records without Init, and saves no file when it goes.
class RecorderApp : public TestApp {
public:
    RecorderApp() { m_bRecordingDemo = true; }
    ~RecorderApp() override { m_bRecordingDemo = false; }
};

struct EncodingCase {
    const char* name;
    int updateCount;
    std::vector<Glim::QueuedMessage> messages;
    const char* bits;  // in stream order, spaces between fields
};

Glim::QueuedMessage Message(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Glim::QueuedMessage record;
    record.m_iMessage = message;
    record.m_wParam = wParam;
    record.m_lParam = lParam;
    return record;
}

TEST(DemoEncoding, EventsAreWrittenBitExact)
{
    const EncodingCase cases[] = {
        {"a 20-update gap is one filler and the event five updates on",
         20,
         {Message(WM_KEYDOWN, 'A', 0)},
         "1111 0 11111  1010 0 11000 10000010"},
        {"a 31-pixel move is relative",
         0,
         {Message(WM_MOUSEMOVE, 0, MakePointLParam(31, 0))},
         "0000 1 0 111110 000000"},
        {"a 32-pixel move is absolute",
         0,
         {Message(WM_MOUSEMOVE, 0, MakePointLParam(0, 32))},
         "0000 0 00000 000000000000 000001000000"},
        {"a press without movement writes no position",
         0,
         {Message(WM_LBUTTONDOWN, 0, MakePointLParam(0, 0))},
         "0000 1 1 1 100"},
        {"a right double click is button -2, down",
         0,
         {Message(WM_RBUTTONDBLCLK, 0, MakePointLParam(0, 0))},
         "0000 1 1 1 011"},
        {"a right release is button -1, up",
         0,
         {Message(WM_RBUTTONUP, 0, MakePointLParam(0, 0))},
         "0000 1 1 0 111"},
        {"one wheel notch up is 1",
         0,
         {Message(WM_MOUSEWHEEL, static_cast<uintptr_t>(120) << 16, 0)},
         "0000 0 10101 10000000"},
        {"one wheel notch down is -1",
         0,
         {Message(WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(-120)) << 16, 0)},
         "0000 0 10101 11111111"},
        {"a typed character is narrow",
         0,
         {Message(WM_CHAR, 'a', 0)},
         "0000 0 10100 0 10000110"},
        {"a point left of the game's area is kept, one beyond the signed 12-bit field at its edge",
         0,
         {Message(WM_MOUSEMOVE, 0, MakePointLParam(-40, 5000))},
         "0000 0 00000 000110111111 111111111110"},
        {"an unchanged position writes nothing",
         0,
         {Message(WM_MOUSEMOVE, 0, MakePointLParam(0, 0))},
         ""},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderApp app;
        app.m_iUpdateCount = c.updateCount;
        for (const Glim::QueuedMessage& message : c.messages)
            app.RecordQueuedMessage(message);
        std::string expected = c.bits;
        std::erase(expected, ' ');
        EXPECT_EQ(StreamBits(app.m_DemoBuffer), expected);
    }
}

TEST(DemoEncoding, MovesAreRelativeToTheLastRecordedPosition)
{
    RecorderApp app;
    app.RecordQueuedMessage(Message(WM_MOUSEMOVE, 0, MakePointLParam(100, 100)));
    int afterAbsolute = app.m_DemoBuffer.GetDataLength();
    app.RecordQueuedMessage(Message(WM_MOUSEMOVE, 0, MakePointLParam(97, 120)));
    std::string bits = StreamBits(app.m_DemoBuffer).substr(static_cast<size_t>(afterAbsolute));
    // dx -3, dy 20, 6 bits each.
    EXPECT_EQ(bits, "000010" "101111" "001010");
    EXPECT_EQ(app.m_iDemoMouseX, 97);
    EXPECT_EQ(app.m_iDemoMouseY, 120);
}

// ---------------------------------------------------------------------------
// The file

struct LoadCase {
    const char* name;
    std::function<void(DemoFileBytes&)> change;
    std::string error;  // empty: loads
};

TEST(DemoLoader, ChecksEveryFieldOfTheFile)
{
    const std::string invalid = "Invalid demo file.";
    const LoadCase cases[] = {
        {"a well-formed file", [](DemoFileBytes&) {}, ""},
        {"a version 1 file has no marker block",
         [](DemoFileBytes& f) {
             f.version = 1;
             f.markerBlock.reset();
         },
         ""},
        {"a version 3 file gives the game's size", [](DemoFileBytes& f) { f.version = 3; }, ""},
        {"a bad magic", [](DemoFileBytes& f) { f.magic = 0x42BEEF79; }, invalid},
        {"another product", [](DemoFileBytes& f) { f.productVersion = "2.0"; },
         "This demo file appears to be for '2.0'"},
        {"a 300-byte version text is compared on its first 255 bytes",
         [](DemoFileBytes& f) { f.productVersion = "1.0" + std::string(297, 'x'); },
         "This demo file appears to be for '1.0" + std::string(252, 'x') + "'"},
        {"a marker block as long as the rest of the file",
         [](DemoFileBytes& f) { f.markerBlockLength = 4 + 4 + 1; },
         invalid},
        {"a marker list shorter than its count",
         [](DemoFileBytes& f) { f.markerBlock = MarkerBlock(2, {{"start", 10}}); },
         invalid},
        {"a marker running past its block",
         [](DemoFileBytes& f) {
             std::vector<uint8_t> block = MarkerBlock(1, {{"start", 10}});
             block.resize(block.size() - 2);
             f.markerBlock = block;
         },
         invalid},
        {"no event bytes", [](DemoFileBytes& f) { f.events.clear(); }, invalid},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        DemoFileBytes file;
        c.change(file);
        std::string error;
        std::optional<Glim::DemoFile> parsed = Glim::ParseDemoFile(file.Build(), "1.0", &error);
        if (c.error.empty()) {
            ASSERT_TRUE(parsed.has_value()) << error;
        } else {
            EXPECT_FALSE(parsed.has_value());
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(DemoLoader, EveryTruncationIsRefused)
{
    for (uint32_t version : {2u, 3u}) {
        SCOPED_TRACE(version);
        DemoFileBytes file;
        file.version = version;
        file.markerBlock = MarkerBlock(1, {{"start", 10}});
        file.gameSize = {1280, 768};
        std::vector<uint8_t> whole = file.Build();
        // Cutting off the last event byte leaves no events; every shorter cut
        // lands inside a field.
        for (size_t length = 0; length < whole.size(); ++length) {
            std::string error;
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_FALSE(Glim::ParseDemoFile(cut, "1.0", &error).has_value()) << "length " << length;
        }
        std::string error;
        std::optional<Glim::DemoFile> parsed = Glim::ParseDemoFile(whole, "1.0", &error);
        ASSERT_TRUE(parsed.has_value());
        ASSERT_EQ(parsed->m_Markers.size(), 1u);
        EXPECT_EQ(parsed->m_Markers[0].m_sName, "start");
        EXPECT_EQ(parsed->m_Markers[0].m_iUpdate, 10);
        EXPECT_EQ(parsed->m_iGameWidth, version >= 3 ? 1280 : 0);
        EXPECT_EQ(parsed->m_iGameHeight, version >= 3 ? 768 : 0);
        EXPECT_EQ(parsed->m_iTotalUpdates, 500);
    }
}

TEST_F(DemoFixture, AFailedLoadEndsTheProgramWithItsMessage)
{
    ScopedFakeClock clock{kStartNanoseconds};
    ScopedMessageBoxCapture boxes;
    DemoApp app;
    app.m_bPlayingDemo = true;
    app.m_sDemoFileName = Path("missing.dmo");
    EXPECT_EQ(app.Init(), std::optional<int>(0));
    EXPECT_FALSE(app.m_bPlayingDemo);
    ASSERT_EQ(boxes.m_boxes.size(), 1u);
    EXPECT_NE(boxes.m_boxes[0].find("Demo file not found: " + Path("missing.dmo")), std::string::npos);
}

TEST_F(DemoFixture, SavedFileHoldsTheRunsSeedVersionAndEvents)
{
    ScopedFakeClock clock{kStartNanoseconds};
    std::vector<uint8_t> events;
    uint32_t seed = 0;
    {
        DemoApp app;
        app.m_bRecordingDemo = true;
        app.m_sDemoFileName = Path("run.dmo");
        app.m_bLoadingThreadDone = true;
        ASSERT_FALSE(app.Init().has_value());
        app.m_iUpdateCount = 7;
        app.RecordQueuedMessage(Message(WM_KEYDOWN, 'Q', 0));
        events = app.m_DemoBuffer.GetData();
        seed = app.m_iStartTick;
    }
    std::optional<std::vector<uint8_t>> bytes = Platform::ReadWholeFile(Path("run.dmo"));
    ASSERT_TRUE(bytes.has_value());
    std::string error;
    std::optional<Glim::DemoFile> file = Glim::ParseDemoFile(*bytes, "1.0", &error);
    ASSERT_TRUE(file.has_value()) << error;
    EXPECT_EQ(file->m_iVersion, 3);
    EXPECT_EQ(file->m_iGameWidth, 640);
    EXPECT_EQ(file->m_iGameHeight, 480);
    EXPECT_EQ(file->m_iSeed, seed);
    EXPECT_TRUE(file->m_Markers.empty());
    EXPECT_EQ(file->m_iTotalUpdates, 7);
    EXPECT_EQ(file->m_Events, events);
    // The display record of the start comes first: windowed, refresh rate.
    Glim::Buffer stream;
    stream.SetData(file->m_Events);
    EXPECT_EQ(stream.ReadBits(4, false), 0);
    EXPECT_EQ(stream.ReadBits(1, false), 0);
    EXPECT_EQ(stream.ReadBits(5, false), Glim::kDemoDisplay);
    EXPECT_EQ(stream.ReadByte(), 1);
}

// ---------------------------------------------------------------------------
// Record, then play

TEST_F(DemoFixture, PlayingARecordingReproducesTheWidgetEvents)
{
    const std::string file = Path("run.dmo");
    std::vector<std::string> recorded;
    std::vector<std::string> recordedLoading;
    std::vector<std::string> recordedButtons;
    int recordedUpdates = 0;
    {
        ScopedFakeClock clock{kStartNanoseconds};
        RunningApp run;
        run.Start(true, false, file);
        Window& window = *run.app.GetMainWindow();
        TestWindowSystem& windows = *run.app.m_windows;
        auto runFor = [&](uint64_t ms) { run.app.RunFor(*clock, ms); };
        runFor(50);
        windows.MouseMove(window, {150, 80});
        runFor(30);
        windows.MouseMove(window, {160, 85});
        windows.MouseButton(window, TestWindowSystem::Button::Left, true, {160, 85});
        windows.MouseButton(window, TestWindowSystem::Button::Left, false, {160, 85});
        runFor(400);  // a gap of many updates
        windows.Key(window, 'A', true);
        windows.Text(window, "a");
        windows.Key(window, 'A', false);
        runFor(20);
        windows.MouseWheel(window, 1);
        windows.MouseWheel(window, -2);
        windows.MouseMove(window, {30, 200});
        windows.MouseButton(window, TestWindowSystem::Button::Right, true, {30, 200});
        windows.MouseButton(window, TestWindowSystem::Button::Right, false, {30, 200});
        windows.MouseButton(window, TestWindowSystem::Button::Right, true, {30, 200});
        windows.MouseButton(window, TestWindowSystem::Button::Right, false, {30, 200});
        runFor(100);
        windows.UserClose(window);
        run.RunUntilShutdown();
        recorded = run.widget.m_log;
        recordedLoading = run.app.m_loadingFinished;
        recordedUpdates = run.app.m_iUpdateCount;
        recordedButtons = run.app.m_buttons;
    }
    ASSERT_GE(recorded.size(), 12u);
    // Left down and up, then two right clicks, the second a double click.
    ASSERT_EQ(recordedButtons.size(), 6u);

    ScopedFakeClock clock{kStartNanoseconds + 777000000ull};  // another start time
    RunningApp play;
    play.Start(false, true, file);
    play.RunUntilShutdown();
    EXPECT_EQ(play.widget.m_log, recorded);
    EXPECT_EQ(play.app.m_loadingFinished, recordedLoading);
    EXPECT_EQ(play.app.m_buttons, recordedButtons);
    EXPECT_EQ(play.app.m_iUpdateCount, recordedUpdates);
    EXPECT_EQ(play.app.m_iDemoTotalUpdates, recordedUpdates);
}

// A run recorded on one screen replays its mouse at the same points of the
// game on another: full screen on a wide desktop (the picture stretched,
// with bars), or in a window that the replay's small desktop shrinks.
TEST_F(DemoFixture, ARecordingPlaysItsMouseAtTheSamePointsOnAnotherScreen)
{
    struct Case {
        const char* name;
        Size recordDesktop;
        bool recordFullScreen;
        std::vector<Point> points;  // window points of the recording run
        Size playDesktop;
    };
    const Case cases[] = {
        {"full screen on 1920 x 1080, played in a window on 1024 x 768",
         {1920, 1080},
         true,
         {{577, 180}, {600, 200}, {930, 600}, {100, 500}},
         {1024, 768}},
        {"in a window on 1024 x 768, played in a window shrunk to fit 500 x 400",
         {1024, 768},
         false,
         {{150, 80}, {160, 85}, {390, 290}, {630, 10}},
         {500, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path("screens.dmo");
        auto onDesktop = [](RunningApp& run, Size desktop) {
            run.app.m_setUpWindows = [desktop](TestWindowSystem& windows) {
                windows.SetDesktopSize(desktop);
                windows.SetWorkArea({0, 0, desktop.width, desktop.height});
            };
            run.app.m_setUpDriver = [desktop](MemoryDisplayDriver& driver) { driver.SetDesktopSize(desktop); };
        };
        std::vector<std::string> recorded;
        {
            ScopedFakeClock clock{kStartNanoseconds};
            RunningApp run;
            onDesktop(run, c.recordDesktop);
            run.app.m_bWindowed = !c.recordFullScreen;
            run.Start(true, false, file);
            ASSERT_EQ(run.app.m_bIsWindowedNow, !c.recordFullScreen);
            Window& window = *run.app.GetMainWindow();
            TestWindowSystem& windows = *run.app.m_windows;
            run.app.RunFor(*clock, 50);
            for (Point point : c.points) {
                windows.MouseMove(window, point);
                windows.MouseButton(window, TestWindowSystem::Button::Left, true, point);
                windows.MouseButton(window, TestWindowSystem::Button::Left, false, point);
                run.app.RunFor(*clock, 30);
            }
            windows.UserClose(window);
            run.RunUntilShutdown();
            recorded = run.widget.m_log;
        }
        ASSERT_GE(std::count_if(recorded.begin(), recorded.end(),
                                [](const std::string& line) { return line.find(": down ") != std::string::npos; }),
                  2);

        ScopedFakeClock clock{kStartNanoseconds};
        RunningApp play;
        onDesktop(play, c.playDesktop);
        play.Start(false, true, file);
        play.RunUntilShutdown();
        EXPECT_EQ(play.widget.m_log, recorded);
    }
}

// A file older than version 3 holds window points: its replay maps them
// through the window as before. From version 3 the points are the game's.
TEST_F(DemoFixture, AnOlderRecordingsPointsAreMappedThroughTheWindow)
{
    // The display record, a move to (300, 200), a left press and release,
    // the close.
    const std::string bits = "0000 0 11101 10000000 00111100  0000 0 00000 " + FieldBits(300, 12) +
                             FieldBits(200, 12) + " 0000 1 1 1 100  0000 1 1 0 100  0000 0 01100";
    for (uint32_t version : {2u, 3u}) {
        SCOPED_TRACE(version);
        DemoFileBytes bytes;
        bytes.version = version;
        bytes.events = BytesFromBits(bits);
        WriteFile(Path("old.dmo"), bytes.Build());
        ScopedFakeClock clock{kStartNanoseconds};
        RunningApp play;
        // A desktop too small for the 640 x 480 window: it shrinks.
        play.app.m_setUpWindows = [](TestWindowSystem& windows) {
            windows.SetDesktopSize({500, 400});
            windows.SetWorkArea({0, 0, 500, 400});
        };
        play.Start(false, true, Path("old.dmo"));
        int x = 300;
        int y = 200;
        if (version < 3)
            play.app.GetWidgetManager()->MapMousePoint(x, y);
        ASSERT_NE(version < 3, x == 300) << "the window is not scaled";
        play.RunUntilShutdown();
        const std::string down = "down " + std::to_string(x) + "," + std::to_string(y) + " 1";
        EXPECT_NE(std::find_if(play.widget.m_log.begin(), play.widget.m_log.end(),
                               [&](const std::string& line) { return line.ends_with(down); }),
                  play.widget.m_log.end())
            << down;
    }
}

// The game's size a file gives becomes the replay's; a size this program
// could not have had is refused like any damage.
TEST_F(DemoFixture, APlayedFilesGameSizeIsCheckedAndTaken)
{
    const std::pair<std::pair<uint16_t, uint16_t>, bool> cases[] = {
        {{640, 480}, true}, {{1280, 480}, false}, {{640, 4000}, false}, {{0, 0}, false}};
    for (const auto& [size, plays] : cases) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        DemoFileBytes bytes;
        bytes.version = 3;
        bytes.gameSize = size;
        bytes.events = BytesFromBits("0000 0 11101 10000000 00111100");
        WriteFile(Path("size.dmo"), bytes.Build());
        ScopedFakeClock clock{kStartNanoseconds};
        ScopedMessageBoxCapture boxes;
        DemoApp app;
        app.m_bPlayingDemo = true;
        app.m_sDemoFileName = Path("size.dmo");
        app.m_bLoadingThreadDone = true;
        std::optional<int> result = app.Init();
        if (plays) {
            EXPECT_FALSE(result.has_value());
            EXPECT_EQ(app.m_iWidth, 640);
            EXPECT_TRUE(boxes.m_boxes.empty());
        } else {
            EXPECT_EQ(result, std::optional<int>(0));
            ASSERT_EQ(boxes.m_boxes.size(), 1u);
            EXPECT_NE(boxes.m_boxes[0].find("Invalid demo file."), std::string::npos);
        }
    }
}

// What the game's logic reads each frame, time and random numbers, is the
// same in the replay however fast either machine ran: a recorded run keeps
// its time in updates and seeds the game's random numbers from the seed the
// file keeps.
TEST_F(DemoFixture, TheReplaySeesTheRecordedRunsGameTimeAndRandomNumbers)
{
    const std::string file = Path("timed.dmo");
    auto logFrames = [](RunningApp& run, std::vector<std::string>& log) {
        run.app.m_onFrame = [&run, &log] {
            log.push_back(std::to_string(run.app.m_iUpdateCount) + " " + std::to_string(hxGameTime()) + " " +
                          std::to_string(Platform::NextRandom()));
        };
    };
    std::vector<std::string> recorded;
    {
        ScopedFakeClock clock{kStartNanoseconds};
        RunningApp run;
        run.Start(true, false, file);
        logFrames(run, recorded);
        // Uneven steps of the machine's clock, a stall among them.
        for (uint64_t ms : {3u, 17u, 250u, 9u, 40u, 1u, 120u})
            run.app.RunFor(*clock, ms);
        run.app.m_onFrame = nullptr;
        run.app.m_windows->UserClose(*run.app.GetMainWindow());
        run.RunUntilShutdown();
    }
    EXPECT_FALSE(hxGameClock::IsStepped()) << "the run's end gives the clock back";
    ASSERT_GE(recorded.size(), 10u);
    EXPECT_EQ(recorded[0].substr(0, recorded[0].find(' ', 2)), "1 1.010000");

    std::vector<std::string> played;
    ScopedFakeClock clock{kStartNanoseconds + 5555000000ull};
    RunningApp play;
    play.Start(false, true, file);
    logFrames(play, played);
    for (int turn = 0; turn < 200000 && !play.app.m_bShutdown; ++turn) {
        bool updated = false;
        play.app.LoopIteration(&updated);
        clock->Advance(7000000ull);
    }
    ASSERT_TRUE(play.app.m_bShutdown);
    played.resize(std::min(played.size(), recorded.size()));
    EXPECT_EQ(played, recorded);
}

TEST_F(DemoFixture, LiveInputDuringPlaybackReachesNoWidgetButACloseEndsTheRun)
{
    DemoFileBytes bytes;
    // The display record, loading done, then a key press at update 30 and
    // 150 updates of fillers; no close.
    std::string bits = "0000 0 11101 10000000 00111100  0000 0 10010  1111 0 11111 1111 0 11111 0000 0 11000 "
                       "10000010 ";
    for (int i = 0; i < 10; ++i)
        bits += "1111 0 11111 ";
    bytes.events = BytesFromBits(bits);
    WriteFile(Path("keys.dmo"), bytes.Build());
    ScopedFakeClock clock{kStartNanoseconds};
    RunningApp play;
    play.Start(false, true, Path("keys.dmo"));
    Window& window = *play.app.GetMainWindow();
    play.app.m_windows->Key(window, 'Z', true);
    play.app.m_windows->Text(window, "z");
    play.app.RunFor(*clock, 1000);
    EXPECT_GT(play.app.m_iUpdateCount, 30);
    EXPECT_EQ(play.widget.m_log, std::vector<std::string>{"30: key down 65"});
    EXPECT_FALSE(play.app.m_bShutdown);
    play.app.m_windows->UserClose(window);
    play.RunUntilShutdown();
    EXPECT_LT(play.app.m_iUpdateCount, 180);
}

// The close header read at an earlier update, its last bit the stream's:
// the close still ends the replay when it is due.
TEST_F(DemoFixture, ACloseThatEndsTheStreamOnAByteBoundaryEndsTheReplay)
{
    DemoFileBytes bytes;
    // The display record, a left press and release at update 0, the close
    // at update 5: 56 bits, no padding.
    bytes.events = BytesFromBits("0000 0 11101 10000000 00111100  0000 1 1 1 100  0000 1 1 0 100  1010 0 01100");
    ASSERT_EQ(bytes.events.size(), 7u);
    WriteFile(Path("close.dmo"), bytes.Build());
    ScopedFakeClock clock{kStartNanoseconds};
    RunningApp play;
    play.Start(false, true, Path("close.dmo"));
    play.RunUntilShutdown(2000);
    EXPECT_EQ(play.app.m_iUpdateCount, 5);
}

// ---------------------------------------------------------------------------
// Damaged streams

struct StreamCase {
    const char* name;
    std::string bits;  // after the display record
    bool invalid;
};

// Every damaged stream ends the replay by itself with "Invalid demo file.":
// where it lies about its events, never marked loading done, or ran out
// after a whole event (the close it lost, or a file cut after it), once
// what it held has played; a whole one ends at its close, untold. Nothing
// is read past the stream.
TEST_F(DemoFixture, ADamagedStreamEndsPlaybackWithoutOverrunning)
{
    const std::string loaded = "0000 0 10010 ";
    std::string fillers;
    for (int i = 0; i < 300; ++i)
        fillers += "1111 0 11111 ";
    std::string zeros;
    std::string ones;
    for (int i = 0; i < 64 * 8; ++i) {
        zeros += '0';
        ones += '1';
    }
    const StreamCase cases[] = {
        {"an absolute move cut short", "0000 0 00000 0000000000", true},
        {"a key event cut short", "0000 0 11000 0000", true},
        {"a wide character cut short", "0000 0 10100 1 00000000", true},
        {"a stray registry reply longer than the stream", "0000 0 11010 1 00000000000000000000000000000000 "
                                                           "11111111111111111111111111111111",
         true},
        {"a stray synced value longer than the stream", "0000 0 01001 11111111111111111111111111111111", true},
        // 55 and 56 bits after the display record's 26: the rest of the last
        // byte makes no whole header.
        {"padding after the last whole event, loading done", loaded + "0000 0 11000 10000010 0", true},
        {"a close cut off after loading done", loaded + "0011 0 11000 10000010 01", true},
        {"the close whole after loading done", loaded + "0000 0 11000 10000010 0011 0 01100", false},
        {"a whole stream without loading done", "0000 0 11000 10000010 000", true},
        {"4,500 updates without loading done", "0000 0 11000 10000010 " + fillers, true},
        {"zero bits alone", zeros, true},
        {"one bits alone", ones, true},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        DemoFileBytes bytes;
        bytes.events = BytesFromBits("0000 0 11101 10000000 00111100 " + c.bits);
        WriteFile(Path("damaged.dmo"), bytes.Build());
        ScopedFakeClock clock{kStartNanoseconds};
        ScopedMessageBoxCapture boxes;
        RunningApp play;
        play.Start(false, true, Path("damaged.dmo"));
        play.RunUntilShutdown(40000);
        // Within the updates a recording may wait for loading done.
        EXPECT_LE(play.app.m_iUpdateCount, 3001);
        if (c.invalid) {
            EXPECT_EQ(play.app.GetExitCode(), std::optional<int>(0));
            ASSERT_EQ(boxes.m_boxes.size(), 1u);
            EXPECT_NE(boxes.m_boxes[0].find("Invalid demo file."), std::string::npos);
        } else {
            EXPECT_EQ(play.app.GetExitCode(), std::nullopt);
            EXPECT_TRUE(boxes.m_boxes.empty());
        }
    }
}

// A playback that cannot move on (paused, or run ahead while its loading
// thread has not finished) still takes its keys and a close, and sleeps
// between its turns rather than spin: a turn of the loop always comes back
// to the window's messages.
TEST_F(DemoFixture, APlaybackThatCannotMoveOnStillTakesKeysAndAClose)
{
    DemoFileBytes bytes;
    std::string bits = "0000 0 11101 10000000 00111100  0000 0 10010 ";
    for (int i = 0; i < 20; ++i)
        bits += "1111 0 11111 ";
    bytes.events = BytesFromBits(bits + "0000 0 01100");
    bytes.totalUpdates = 300;
    WriteFile(Path("waits.dmo"), bytes.Build());
    struct Case {
        const char* what;
        const char* keys;
        bool loadingThreadDone;
    };
    const Case cases[] = {
        {"paused", "p", true},
        {"run to the end before loading finished", "0", false},
        {"run ahead for good before loading finished", "M", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedFakeClock clock{kStartNanoseconds};
        RunningApp play;
        play.Start(false, true, Path("waits.dmo"));
        play.app.m_bLoadingThreadDone = c.loadingThreadDone;
        Window& window = *play.app.GetMainWindow();
        play.app.m_windows->Text(window, c.keys);
        const uint64_t start = clock->NowNanoseconds();
        for (int turn = 0; turn < 500; ++turn) {
            bool updated = false;
            play.app.LoopIteration(&updated);
        }
        EXPECT_EQ(play.app.m_iUpdateCount, 0);
        EXPECT_GT(clock->NowNanoseconds() - start, 100ull * 1000000ull);
        EXPECT_FALSE(play.app.m_bShutdown);
        play.app.m_windows->UserClose(window);
        play.RunUntilShutdown(500);
    }
}

TEST_F(DemoFixture, RecordedRegistryRepliesAreCheckedAgainstTheCallersBuffer)
{
    struct Case {
        const char* name;
        uint32_t bufferSize;
        bool valid;
    };
    const Case cases[] = {{"fits", 4, true}, {"larger than the buffer", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Display record, then a registry read: success, type 4, length 4, bytes 1 2 3 4.
        DemoFileBytes bytes;
        bytes.events = BytesFromBits(
            "0000 0 11101 10000000 00111100  0000 0 11010 1 "
            "00100000000000000000000000000000 00100000000000000000000000000000 "
            "10000000 01000000 11000000 00100000");
        WriteFile(Path("registry.dmo"), bytes.Build());
        ScopedFakeClock clock{kStartNanoseconds};
        ScopedMessageBoxCapture boxes;
        RunningApp play;
        play.Start(false, true, Path("registry.dmo"));
        play.app.m_sRegistryKey = "Lanternfold Test\\Nowhere";
        uint8_t data[4] = {};
        uint32_t type = 0;
        uint32_t length = c.bufferSize;
        EXPECT_EQ(play.app.ReadRegistryValue("Anything", &type, data, &length), c.valid);
        if (c.valid) {
            EXPECT_EQ(type, 4u);
            EXPECT_EQ(length, 4u);
            EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
        } else {
            EXPECT_EQ(data[0], 0);
            EXPECT_TRUE(play.app.m_bShutdown);
            EXPECT_EQ(boxes.m_boxes.size(), 1u);
        }
    }
}

TEST_F(DemoFixture, SyncedValuesAndRegistryResultsComeBackFromTheRecording)
{
    const std::string file = Path("values.dmo");
    {
        ScopedFakeClock clock{kStartNanoseconds};
        RunningApp run;
        run.Start(true, false, file);
        run.app.m_sRegistryKey = "Lanternfold Test\\Values";
        std::string text = "pasted";
        run.app.DemoSyncString(text);
        bool flag = true;
        run.app.DemoSyncBool(flag);
        uint8_t value[4] = {9, 9, 9, 9};
        run.app.WriteRegistryValue("Written", Platform::REG_DWORD, value, 4);
        uint32_t type = 0;
        uint32_t length = 4;
        EXPECT_TRUE(run.app.ReadRegistryValue("Written", &type, value, &length));
        run.app.DeleteRegistryValue("Written");
        run.app.m_windows->UserClose(*run.app.GetMainWindow());
        run.RunUntilShutdown();
    }
    ScopedFakeClock clock{kStartNanoseconds};
    RunningApp play;
    play.Start(false, true, file);
    play.app.m_sRegistryKey = "Lanternfold Test\\Values";
    std::string text = "something else";
    play.app.DemoSyncString(text);
    EXPECT_EQ(text, "pasted");
    bool flag = false;
    play.app.DemoSyncBool(flag);
    EXPECT_TRUE(flag);
    uint8_t value[4] = {};
    EXPECT_TRUE(play.app.WriteRegistryValue("Written", Platform::REG_DWORD, value, 4));
    uint32_t type = 0;
    uint32_t length = 4;
    // The value was deleted after recording: the reply comes from the file.
    EXPECT_TRUE(play.app.ReadRegistryValue("Written", &type, value, &length));
    EXPECT_EQ(std::vector<uint8_t>(value, value + 4), (std::vector<uint8_t>{9, 9, 9, 9}));
    play.RunUntilShutdown();
}

TEST_F(DemoFixture, TheCapabilityTestsResultsTravelThroughTheRecording)
{
    const std::string file = Path("test3d.dmo");
    bool recordedNewConfiguration = false;
    {
        ScopedFakeClock clock{kStartNanoseconds};
        RunningApp run;
        run.app.m_bTest3D = true;
        run.Start(true, false, file);
        ASSERT_NE(run.app.GetDDInterface()->m_pD3DTester, nullptr);
        recordedNewConfiguration = run.app.GetDDInterface()->m_pD3DTester->IsNewConfiguration();
        // The test's three values come before the display record.
        Glim::Buffer stream = run.app.m_DemoBuffer;
        stream.SetReadPosition(0);
        EXPECT_EQ(stream.ReadBits(4, false), 0);
        EXPECT_EQ(stream.ReadBits(1, false), 0);
        EXPECT_EQ(stream.ReadBits(5, false), Glim::kDemoSync);
        run.app.m_windows->UserClose(*run.app.GetMainWindow());
        run.RunUntilShutdown();
    }
    ScopedFakeClock clock{kStartNanoseconds};
    ScopedMessageBoxCapture boxes;
    RunningApp play;
    play.app.m_bTest3D = true;
    play.Start(false, true, file);
    ASSERT_NE(play.app.GetDDInterface()->m_pD3DTester, nullptr);
    EXPECT_EQ(play.app.GetDDInterface()->m_pD3DTester->IsNewConfiguration(), recordedNewConfiguration);
    play.RunUntilShutdown();
    EXPECT_TRUE(boxes.m_boxes.empty());
    EXPECT_FALSE(play.app.GetExitCode().has_value());
}

// ---------------------------------------------------------------------------
// Playback keys and sound

TEST(DemoKeys, PlaybackKeysSetTheirTargets)
{
    struct Case {
        char key;
        int target;
    };
    // Total 20000 updates, 10 ms each.
    const Case cases[] = {{'0', 20000}, {'4', 8000}, {'5', 11000}, {'6', 14000},
                          {'7', 17000}, {'8', 19000}, {'9', 19500}, {'n', 1235}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TestApp app;
        app.m_iDemoTotalUpdates = 20000;
        app.m_iUpdateCount = 1234;
        EXPECT_TRUE(app.HandleDemoKey(c.key));
        EXPECT_EQ(app.m_iDemoJumpTarget, c.target);
    }
}

TEST(DemoKeys, SpeedPauseAndDialogKeys)
{
    TestApp app;
    ASSERT_TRUE(app.HandleDemoKey('+'));
    EXPECT_DOUBLE_EQ(app.m_fUpdateMultiplier, 1.5);
    ASSERT_TRUE(app.HandleDemoKey('-'));
    EXPECT_DOUBLE_EQ(app.m_fUpdateMultiplier, 1.0);
    app.HandleDemoKey('+');
    ASSERT_TRUE(app.HandleDemoKey('='));
    EXPECT_DOUBLE_EQ(app.m_fUpdateMultiplier, 1.0);
    ASSERT_TRUE(app.HandleDemoKey('p'));
    EXPECT_TRUE(app.m_bDemoPaused);
    ASSERT_TRUE(app.HandleDemoKey('P'));
    EXPECT_FALSE(app.m_bDemoPaused);
    ASSERT_TRUE(app.HandleDemoKey('M'));
    EXPECT_TRUE(app.m_bDemoFastForward);
    ASSERT_TRUE(app.HandleDemoKey('j'));
    EXPECT_EQ(app.m_iPendingDemoDialog, 1);
    ASSERT_TRUE(app.HandleDemoKey('L'));
    EXPECT_EQ(app.m_iPendingDemoDialog, 2);
    EXPECT_FALSE(app.HandleDemoKey('x'));
}

TEST_F(DemoFixture, TypedPlaybackKeysActAtOnceAndTheRunJumpsAhead)
{
    DemoFileBytes bytes;
    bytes.totalUpdates = 700;
    // Display record; a key press at update 600; close at update 700.
    std::string bits = "0000 0 11101 10000000 00111100 ";
    for (int i = 0; i < 40; ++i)
        bits += "1111 0 11111 ";  // 600 updates of fillers
    bits += "0000 0 11000 10000010 ";
    for (int i = 0; i < 6; ++i)
        bits += "1111 0 11111 ";
    bits += "0101 0 01100";  // 10 more, then the close
    bytes.events = BytesFromBits(bits);
    WriteFile(Path("long.dmo"), bytes.Build());

    ScopedFakeClock clock{kStartNanoseconds};
    RunningApp play;
    play.Start(false, true, Path("long.dmo"));
    Window& window = *play.app.GetMainWindow();
    play.app.m_windows->Text(window, "8");  // 10 s before the end: update -300, i.e. run normally
    play.app.m_windows->Text(window, "0");  // to the end
    uint64_t start = clock->NowNanoseconds();
    play.RunUntilShutdown();
    // 700 updates run in far less than their 7 s of play time.
    EXPECT_LT(clock->NowNanoseconds() - start, 3000ull * 1000000ull);
    EXPECT_EQ(play.widget.m_log, std::vector<std::string>{"600: key down 65"});
    EXPECT_EQ(play.app.m_iDemoJumpTarget, 700);
}

// Every playback key as the user types it while a recording plays, through
// the window's key messages: the characters act at once, and the function
// keys with the Shift, Ctrl or Alt the user holds, not with what the
// recording holds. Each row starts after Shift, Ctrl and Alt were pressed
// and let go, so a row without them shows they were let go.
struct PlaybackKeyCase {
    const char* name;
    std::vector<int> held;  // pressed first, let go last
    int key;
    const char* text;  // what the key types, if anything
    std::function<void(DemoApp&)> arrange;
    std::function<void(DemoApp&, const std::vector<std::string>& boxes)> check;
    std::string file;  // what it writes into the data folder, if anything
    bool recordingHoldsShift;
};

TEST_F(DemoFixture, EveryPlaybackKeyDoesWhatItSaysWhileTheRecordingPlays)
{
    using Boxes = std::vector<std::string>;
    const auto starts = [](const Boxes& boxes, const std::string& prefix) {
        return boxes.size() == 1 && boxes[0].starts_with(prefix);
    };
    const auto target = [](int updates) {
        return [updates](DemoApp& app, const Boxes&) { EXPECT_EQ(app.m_iDemoJumpTarget, updates); };
    };
    const std::string screenshot = "_screenshots/image1.png";
    const std::string dump = "_dump/imagelist.html";
    // The recording is 20000 updates long; the keys come at update 20.
    const PlaybackKeyCase cases[] = {
        {"F11 takes a screenshot", {}, VK_F11, nullptr, nullptr, nullptr, screenshot, false},
        {"Shift+F11 dumps the images", {VK_SHIFT}, VK_F11, nullptr, nullptr, nullptr, dump, false},
        {"F11 takes a screenshot while the recording holds Shift", {}, VK_F11, nullptr, nullptr, nullptr, screenshot,
         true},
        {"F3 shows the frame rate", {}, VK_F3, nullptr, nullptr,
         [](DemoApp& app, const Boxes&) {
             EXPECT_TRUE(app.m_bShowDiagnosticOverlay);
             EXPECT_EQ(app.m_iDiagnosticOverlayKind, 0);
         }, "", false},
        {"Shift+F3 shows the mouse position", {VK_SHIFT}, VK_F3, nullptr, nullptr,
         [](DemoApp& app, const Boxes&) {
             EXPECT_TRUE(app.m_bShowDiagnosticOverlay);
             EXPECT_EQ(app.m_iDiagnosticOverlayKind, 1);
         }, "", false},
        {"F8 shows the video statistics", {}, VK_F8, nullptr, nullptr,
         [starts](DemoApp&, const Boxes& boxes) { EXPECT_TRUE(starts(boxes, "Video Stats: ")) << boxes.size(); },
         "", false},
        {"Shift+F8 switches 3-D", {VK_SHIFT}, VK_F8, nullptr, [](DemoApp& app) { app.m_b3DChanged = false; },
         [starts](DemoApp& app, const Boxes& boxes) {
             EXPECT_TRUE(app.m_b3DChanged);
             EXPECT_TRUE(starts(boxes, "Mode Switch: 3D-Mode: ")) << boxes.size();
         }, "", false},
        {"F10 steps one frame", {}, VK_F10, nullptr, nullptr,
         [](DemoApp& app, const Boxes&) { EXPECT_EQ(app.m_iStepMode, 1); }, "", false},
        {"Shift+F10 runs on", {VK_SHIFT}, VK_F10, nullptr, [](DemoApp& app) { app.m_iStepMode = 2; },
         [](DemoApp& app, const Boxes&) { EXPECT_EQ(app.m_iStepMode, 0); }, "", false},
        {"Ctrl+F10 slows to a quarter", {VK_CONTROL}, VK_F10, nullptr, nullptr,
         [](DemoApp& app, const Boxes&) {
             EXPECT_EQ(app.m_fUpdateMultiplier, 0.25);
             EXPECT_EQ(app.m_iStepMode, 0);
         }, "", false},
        {"F2 starts the profiler", {}, VK_F2, nullptr, nullptr,
         [](DemoApp&, const Boxes&) {
             EXPECT_TRUE(Glim::Profiler::IsRunning());
             Glim::Profiler::Stop();
         }, "", false},
        {"Alt+R warns that no file changed", {VK_MENU}, 'R', nullptr, [](DemoApp&) { Glim::ModVal::ResetForTests(); },
         [starts](DemoApp&, const Boxes& boxes) { EXPECT_TRUE(starts(boxes, "MODVAL WARNING!: ")) << boxes.size(); },
         "", false},
        {"+ speeds up", {VK_SHIFT}, VK_OEM_PLUS, "+", nullptr,
         [](DemoApp& app, const Boxes&) { EXPECT_DOUBLE_EQ(app.m_fUpdateMultiplier, 1.5); }, "", false},
        {"- slows down", {}, VK_OEM_MINUS, "-", nullptr,
         [](DemoApp& app, const Boxes&) { EXPECT_DOUBLE_EQ(app.m_fUpdateMultiplier, 2.0 / 3.0); }, "", false},
        {"= returns to full speed", {}, VK_OEM_PLUS, "=", [](DemoApp& app) { app.m_fUpdateMultiplier = 0.25; },
         [](DemoApp& app, const Boxes&) { EXPECT_DOUBLE_EQ(app.m_fUpdateMultiplier, 1.0); }, "", false},
        {"P pauses", {}, 'P', "p", nullptr, [](DemoApp& app, const Boxes&) { EXPECT_TRUE(app.m_bDemoPaused); }, "",
         false},
        {"N runs one update", {}, 'N', "n", nullptr,
         [](DemoApp& app, const Boxes&) {
             EXPECT_EQ(app.m_iDemoJumpTarget, app.m_iUpdateCount + 1);
             EXPECT_TRUE(app.m_bDemoForceDraw);
         }, "", false},
        {"0 runs to the end", {}, '0', "0", nullptr, target(20000), "", false},
        {"4 runs to 2 minutes before the end", {}, '4', "4", nullptr, target(8000), "", false},
        {"5 runs to 90 seconds before the end", {}, '5', "5", nullptr, target(11000), "", false},
        {"6 runs to 60 seconds before the end", {}, '6', "6", nullptr, target(14000), "", false},
        {"7 runs to 30 seconds before the end", {}, '7', "7", nullptr, target(17000), "", false},
        {"8 runs to 10 seconds before the end", {}, '8', "8", nullptr, target(19000), "", false},
        {"9 runs to 5 seconds before the end", {}, '9', "9", nullptr, target(19500), "", false},
        {"M runs ahead to the end", {}, 'M', "m", nullptr,
         [](DemoApp& app, const Boxes&) { EXPECT_TRUE(app.m_bDemoFastForward); }, "", false},
        {"J asks for a time", {}, 'J', "j", nullptr,
         [](DemoApp& app, const Boxes&) { EXPECT_EQ(app.m_iPendingDemoDialog, 1); }, "", false},
        {"L lists the markers", {}, 'L', "l", nullptr,
         [](DemoApp& app, const Boxes&) { EXPECT_EQ(app.m_iPendingDemoDialog, 2); }, "", false},
        {"S turns the sound off", {}, 'S', "s", [](DemoApp& app) { app.SetMusicVolume(0.5); },
         [](DemoApp& app, const Boxes&) { EXPECT_EQ(app.GetMusicVolume(), 0); }, "", false},
    };

    for (const PlaybackKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        DemoFileBytes bytes;
        bytes.totalUpdates = 20000;
        // The display record and the end of loading; a Shift press at
        // update 1 where the row asks for it; then 300 updates of fillers.
        std::string bits = "0000 0 11101 10000000 00111100  0000 0 10010 ";
        bits += c.recordingHoldsShift ? "0001 0 11000 00001000 " : "0001 0 11111 ";
        for (int i = 0; i < 20; ++i)
            bits += "1111 0 11111 ";
        bytes.events = BytesFromBits(bits);
        WriteFile(Path("keys.dmo"), bytes.Build());
        std::filesystem::remove_all(Path("_screenshots"));
        std::filesystem::remove_all(Path("_dump"));

        ScopedFakeClock clock{kStartNanoseconds};
        RunningApp play;
        play.Start(false, true, Path("keys.dmo"));
        Glim::SetAppDataFolder(m_folder.String() + "/");
        Window& window = *play.app.GetMainWindow();
        TestWindowSystem& input = *play.app.m_windows;
        for (int modifier : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
            input.Key(window, modifier, true);
            input.Key(window, modifier, false);
        }
        play.app.RunFor(*clock, 300);
        ASSERT_GE(play.app.m_iUpdateCount, 20);
        ASSERT_EQ(play.app.GetWidgetManager()->IsKeyDown(VK_SHIFT), c.recordingHoldsShift);
        const std::vector<std::string> replayed = play.widget.m_log;
        if (c.arrange)
            c.arrange(play.app);
        ScopedMessageBoxCapture boxes;

        for (int modifier : c.held)
            input.Key(window, modifier, true);
        input.Key(window, c.key, true);
        if (c.text != nullptr)
            input.Text(window, c.text);
        input.Key(window, c.key, false);
        for (auto modifier = c.held.rbegin(); modifier != c.held.rend(); ++modifier)
            input.Key(window, *modifier, false);
        play.app.PumpAndProcess();

        if (c.check)
            c.check(play.app, boxes.m_boxes);
        EXPECT_EQ(std::filesystem::exists(Path(screenshot)), c.file == screenshot);
        EXPECT_EQ(std::filesystem::exists(Path(dump)), c.file == dump);
        // The keys reached no widget, and the run goes on.
        EXPECT_EQ(play.widget.m_log, replayed);
        EXPECT_FALSE(play.app.m_bShutdown);
    }
}

TEST(DemoSound, TheToggleSwitchesBothVolumesOffAndBack)
{
    TestApp app;
    app.m_dMusicVolume = 0.6;
    app.m_dSfxVolume = 0.3;
    app.ToggleDemoSound();
    EXPECT_EQ(app.GetMusicVolume(), 0);
    EXPECT_EQ(app.GetSfxVolume(), 0);
    app.ToggleDemoSound();
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.6);
    EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.3);
}

TEST_F(DemoFixture, PlaybackEndsWithTheVolumesInForceBeforeIt)
{
    for (bool toggled : {false, true}) {
        SCOPED_TRACE(toggled ? "sound toggled off" : "sound never toggled");
        DemoFileBytes bytes;
        bytes.events = BytesFromBits("0000 0 11101 10000000 00111100  1010 0 01100");  // close at update 5
        WriteFile(Path("short.dmo"), bytes.Build());
        ScopedFakeClock clock{kStartNanoseconds};
        RunningApp play;
        play.app.m_dMusicVolume = 0.7;
        play.app.m_dSfxVolume = 0.4;
        play.Start(false, true, Path("short.dmo"));
        if (toggled)
            play.app.ToggleDemoSound();
        play.RunUntilShutdown();
        EXPECT_DOUBLE_EQ(play.app.GetMusicVolume(), 0.7);
        EXPECT_DOUBLE_EQ(play.app.GetSfxVolume(), 0.4);
    }
}

// ---------------------------------------------------------------------------
// Numbered recordings

TEST_F(DemoFixture, NumberedRecordingsAreFoundByTheirNumber)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;
        int keep;
        bool deleteOldest;
        int highest;
        std::set<std::string> left;
    };
    const Case cases[] = {
        {"none", {}, 5, true, 0, {}},
        {"numbers, not names", {"glimapp7.dmo", "glimapp12.dmo", "glimappx.dmo", "glimapp3.dmo.bak", "other9.dmo"},
         5, false, 12, {"glimapp7.dmo", "glimapp12.dmo", "glimappx.dmo", "glimapp3.dmo.bak", "other9.dmo"}},
        {"the oldest goes once `keep` are there", {"glimapp2.dmo", "glimapp3.dmo", "glimapp4.dmo"}, 3, true, 4,
         {"glimapp3.dmo", "glimapp4.dmo"}},
        {"fewer than `keep` stay", {"glimapp2.dmo", "glimapp3.dmo"}, 3, true, 3, {"glimapp2.dmo", "glimapp3.dmo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder folder;
        for (const std::string& name : c.files)
            WriteFile(folder.String() + "/" + name, {1});
        EXPECT_EQ(Glim::GlimAppBase::FindHighestDemoNumber(folder.String() + "/glimapp", c.keep, c.deleteOldest),
                  c.highest);
        std::set<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            left.insert(entry.path().filename().string());
        EXPECT_EQ(left, c.left);
    }
}

TEST_F(DemoFixture, RecnumAndPlaynumUseTheDataFolder)
{
    WriteFile(Path("glimapp2.dmo"), {1});
    WriteFile(Path("glimapp3.dmo"), {1});
    WriteFile(Path("glimapp4.dmo"), {1});
    {
        TestApp app;
        app.ParseCommandLine("-recnum=3");
        app.ChooseNumberedDemoFile();
        EXPECT_EQ(app.m_sDemoFileName, Path("glimapp5.dmo"));
        // Three kept, counting the one about to be written.
        EXPECT_FALSE(std::filesystem::exists(Path("glimapp2.dmo")));
    }

    struct Case {
        const char* arguments;
        std::string file;
    };
    const Case cases[] = {{"-playnum=1", Path("glimapp4.dmo")},
                          {"-playnum=0", Path("glimapp4.dmo")},
                          {"-playnum=2", Path("glimapp3.dmo")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TestApp app;
        app.ParseCommandLine(c.arguments);
        app.ChooseNumberedDemoFile();
        EXPECT_EQ(app.m_sDemoFileName, c.file);
    }
}

}  // namespace
