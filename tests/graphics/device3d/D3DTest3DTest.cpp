// The 3-D capability test: video memory, the registry cache, the blend and
// clip tests on the software device and on broken ones, the card lists and
// recorded input.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "graphics/device3d/Test3D.h"
#include "platform/display/Display.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Folders.h"
#include "platform/system/Registry.h"
#include "storage/Common.h"
#include "support/TempFolder.h"

namespace D3DTest3DCases {

using Glim::D3DTester;
using Platform::RegistryRoot;

// MakeTester hands over an empty application key, so the tester's values sit directly below
// SOFTWARE. StoreCache and Stored must use the tester's own path, or the cache tests would look
// past what it reads and writes.
constexpr const char* kKey = "SOFTWARE\\Test3D";

// A display object, a registry file, a card-list folder and a device.
class Test3DRig : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so the registry file starts out empty and no test
    // sees another's cache. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(mDisplayDriver->CreateDisplay(mDisplay), Platform::DD_OK);
        mRegistry = Platform::Registry::Open(mFolder.String() + "/registry.txt");
        // The software adapter is accepted by the lists unless a test says otherwise.
        WriteList("vhw.dat", "Velmora\n");
    }

    // Testers made within one test share the driver, the registry and the folder, so call counts
    // and cached results carry over from one to the next. The default thresholds 6 and 14 are the
    // figures the cache tests compare with.
    std::unique_ptr<D3DTester> MakeTester(int32_t minimum = 6, int32_t recommended = 14) {
        auto tester = std::make_unique<D3DTester>(*mDriver, Glim::D3DApplicationLinks{mRegistry.get(), "", mRecording});
        // Without this the tester would look for its lists in the program folder, and the files
        // written by WriteList would have no effect.
        tester->SetCardListFolder(mFolder.String() + "/cards");
        tester->SetVideoMemoryThresholds(minimum, recommended);
        return tester;
    }

    void WriteList(const std::string& name, const std::string& text) { mFolder.Write("cards/" + name, text); }

    // Writes a cache as an earlier run would have left it. A null failure or warning leaves that
    // value out altogether, which is not the same as storing an empty string: the tester rejects a
    // cache without a warning value. A failed assertion only leaves this helper; the calling test
    // goes on.
    void StoreCache(uint32_t version, uint32_t minimum, uint32_t recommended, std::array<uint8_t, 16> guid,
                    const char* failure, const char* warning) {
        ASSERT_TRUE(mRegistry->WriteDword(RegistryRoot::CurrentUser, kKey, "Version", version));
        ASSERT_TRUE(mRegistry->WriteDword(RegistryRoot::CurrentUser, kKey, "MinVidMemory", minimum));
        ASSERT_TRUE(mRegistry->WriteDword(RegistryRoot::CurrentUser, kKey, "RecVidMemory", recommended));
        ASSERT_TRUE(mRegistry->WriteValue(RegistryRoot::CurrentUser, kKey, "DisplayGUID", Platform::REG_BINARY, guid));
        if (failure != nullptr) {
            ASSERT_TRUE(mRegistry->WriteString(RegistryRoot::CurrentUser, kKey, "FailureReason", failure));
        }
        if (warning != nullptr) {
            ASSERT_TRUE(mRegistry->WriteString(RegistryRoot::CurrentUser, kKey, "Warning", warning));
        }
    }

    // Gives no value when the name is missing and an empty string when it was stored empty, so a
    // test can tell a cache never written from a stored success.
    std::optional<std::string> Stored(const char* name) const {
        return mRegistry->ReadString(RegistryRoot::CurrentUser, kKey, name);
    }

    // Members are destroyed in reverse order, so the folder outlives the registry whose file lies
    // in it, and the display goes before its driver.
    TestSupport::TempFolder mFolder;
    std::unique_ptr<Platform::MemoryDisplayDriver> mDisplayDriver = Platform::MemoryDisplayDriver::Create();
    std::unique_ptr<Platform::Display> mDisplay;
    std::unique_ptr<Platform::SoftwareDirect3DDriver> mDriver = Platform::SoftwareDirect3DDriver::Create();
    std::unique_ptr<Platform::Registry> mRegistry;
    // Read by MakeTester at the moment it is called, so a test must set it before making its
    // tester.
    Glim::D3DTestRecording* mRecording = nullptr;
};

// A cache is accepted only if it carries this id, because the software driver reports it for its
// adapter.
const std::array<uint8_t, 16> kSoftwareGuid = Platform::Direct3DDriver::SoftwareAdapter().deviceGuid;

// Video memory is the card's total plus the desktop's bytes, in whole
// megabytes.
TEST_F(Test3DRig, VideoMemoryArithmetic) {
    struct Case {
        const char* mName;
        uint32_t mTotal;
        Platform::Size mDesktop;
        Platform::PixelFormat mFormat;
        int32_t mMinimum;
        bool mEnough;
    };
    // Traced: 1920 x 1080 x 4 is 8,294,400 bytes, about 7.9 MB, and with the card's 128 MB gives
    // 135.9, cut to 135. 1024 x 768 x 4 is exactly 3 MB, and 1024 x 1024 at two bytes a pixel
    // exactly 2 MB. A minimum equal to the sum is still enough.
    const Case cases[] = {
        {"128 MB at 1920x1080x32 is 135", 128u << 20, {1920, 1080}, Platform::PixelFormatXrgb8888, 135, true},
        {"... and not 136", 128u << 20, {1920, 1080}, Platform::PixelFormatXrgb8888, 136, false},
        {"nothing at 1024x768x32 is 3", 0, {1024, 768}, Platform::PixelFormatXrgb8888, 3, true},
        {"... below the default 6", 0, {1024, 768}, Platform::PixelFormatXrgb8888, 6, false},
        {"16 bits count half", 0, {1024, 1024}, Platform::PixelFormatRgb565, 2, true},
        {"... rounded down", 0, {1024, 1024}, Platform::PixelFormatRgb565, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        mDisplayDriver->SetVideoMemory(c.mTotal, c.mTotal);
        mDisplayDriver->SetDesktopSize(c.mDesktop);
        mDisplayDriver->SetDesktopFormat(c.mFormat);
        // Minimum and recommendation are the same figure, so no case can land between them and mix
        // a warning into the result.
        auto tester = MakeTester(c.mMinimum, c.mMinimum);
        // The cases share one registry; with it switched off, none can depend on what another left
        // there.
        tester->m_bUseRegistry = false;
        EXPECT_EQ(tester->Prepare(mDisplay.get(), nullptr), c.mEnough);
        EXPECT_EQ(tester->m_sFailureReason, c.mEnough ? "" : "Not enough video memory.");
        // Prepare was called directly instead of through Run, so the test has to let the objects
        // go itself.
        tester->ReleaseObjects();
    }
}

// Which stored results stand and which make the tests run again.
TEST_F(Test3DRig, RegistryCacheMatrix) {
    auto otherGuid = kSoftwareGuid;
    // Changes a single bit in the last byte, so a comparison that stopped short of the full 16
    // bytes would take the other adapter for the same one.
    otherGuid[15] ^= 1;
    struct Case {
        const char* mName;
        bool mStore;
        uint32_t mVersion, mMinimum, mRecommended;
        std::array<uint8_t, 16> mGuid;
        const char* mFailure;
        const char* mWarning;
        // Seen from outside through the draw calls: a cached success makes none.
        bool mTestsRun;
        // Differs from mTestsRun in one case: a stored failure for the same set-up is tested
        // again, yet the configuration does not count as new.
        bool mNewConfiguration;
        const char* mWarningAfter;
    };
    // The last five rows each change one value of the row that stands, so a failing row names the
    // comparison that broke. Where the tests run again, the old "Kept." must not survive, as the
    // software device earns no warning of its own.
    const Case cases[] = {
        {"nothing stored", false, 0, 0, 0, kSoftwareGuid, nullptr, nullptr, true, true, ""},
        {"stored success stands", true, 2, 6, 14, kSoftwareGuid, "", "Kept.", false, false, "Kept."},
        {"stored failure runs again", true, 2, 6, 14, kSoftwareGuid, "Old failure", "", true, false, ""},
        {"other adapter", true, 2, 6, 14, otherGuid, "", "Kept.", true, true, ""},
        {"other version", true, 1, 6, 14, kSoftwareGuid, "", "Kept.", true, true, ""},
        {"other minimum", true, 2, 7, 14, kSoftwareGuid, "", "Kept.", true, true, ""},
        {"other recommendation", true, 2, 6, 15, kSoftwareGuid, "", "Kept.", true, true, ""},
        {"no warning value", true, 2, 6, 14, kSoftwareGuid, "", nullptr, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The previous run has written a full cache. Left in place, its empty Warning would turn
        // the "no warning value" row into a valid stored success.
        mRegistry->DeleteKey(RegistryRoot::CurrentUser, kKey);
        if (c.mStore) {
            StoreCache(c.mVersion, c.mMinimum, c.mRecommended, c.mGuid, c.mFailure, c.mWarning);
        }
        // The driver lives through the whole loop and its counter is not reset, so the case is
        // judged by the increase.
        const uint32_t draws = mDriver->CallCount(Platform::Direct3DCall::DrawPrimitive);
        auto tester = MakeTester();
        tester->Run(nullptr, mDisplay.get());
        EXPECT_EQ(mDriver->CallCount(Platform::Direct3DCall::DrawPrimitive) > draws, c.mTestsRun);
        EXPECT_EQ(tester->IsNewConfiguration(), c.mNewConfiguration);
        EXPECT_EQ(tester->m_sFailureReason, "");
        EXPECT_EQ(tester->m_sWarning, c.mWarningAfter);
        // The cache is written afresh in every case.
        EXPECT_EQ(mRegistry->ReadDword(RegistryRoot::CurrentUser, kKey, "Version"), 2u);
        EXPECT_EQ(mRegistry->ReadDword(RegistryRoot::CurrentUser, kKey, "MinVidMemory"), 6u);
        EXPECT_EQ(mRegistry->ReadDword(RegistryRoot::CurrentUser, kKey, "RecVidMemory"), 14u);
        const auto guid = mRegistry->ReadValue(RegistryRoot::CurrentUser, kKey, "DisplayGUID");
        ASSERT_TRUE(guid.has_value());
        // Giving both ends makes the comparison cover the length too; a stored id that is too
        // short or too long fails instead of being read past its end.
        EXPECT_TRUE(std::equal(guid->data.begin(), guid->data.end(), kSoftwareGuid.begin(), kSoftwareGuid.end()));
        EXPECT_EQ(Stored("FailureReason"), "");
        EXPECT_EQ(Stored("Warning"), c.mWarningAfter);
    }
}

// Not enough memory stops before the cache is read and is stored.
TEST_F(Test3DRig, EarlyFailureIsStored) {
    // With no memory on the card only the desktop's bytes count, and they stay below the default
    // minimum of 6.
    mDisplayDriver->SetVideoMemory(0, 0);
    auto tester = MakeTester();
    tester->Run(nullptr, mDisplay.get());
    EXPECT_EQ(tester->m_sFailureReason, "Not enough video memory.");
    EXPECT_TRUE(tester->IsNewConfiguration());
    EXPECT_EQ(Stored("FailureReason"), "Not enough video memory.");
    // The memory check comes before any device is made, so a machine that fails it never reaches
    // the drawing tests.
    EXPECT_EQ(mDriver->CallCount(Platform::Direct3DCall::CreateDevice), 0u);
}

// The software device passes every test; broken devices fail the first
// test their fault shows in.
TEST_F(Test3DRig, BlendTestsOnGoodAndBrokenDevices) {
    using namespace Platform;
    struct Case {
        const char* mName;
        // Stands in for a device that ignores the blend it is asked for and uses one fixed pair
        // instead.
        uint32_t mSrcBlend, mDestBlend;  // forced blend, 0: none
        std::optional<Direct3DCall> mFailing;
        bool mOnly4444;
        std::string mFailure;
        std::string mWarning;
        uint32_t mDraws;  // DrawPrimitive calls made
    };
    // Taken from the function that names DirectX errors, so the expected texts follow its wording.
    const std::string failed = Glim::DirectXErrorName(E_FAIL);
    // The draw count shows where a run stopped; a full pass takes 9. Forced one and zero
    // overwrites the target, so the alpha blend fails after 2 draws. Forced one and one adds,
    // which is not an alpha blend either, and stops at the same place. Forced "over" passes the
    // alpha blend and is caught only by the additive test, after 4.
    const Case cases[] = {
        {"software device", 0, 0, std::nullopt, false, "", "", 9},
        {"only A4R4G4B4", 0, 0, std::nullopt, true, "", "A8R8G8B8 texture format not supported.", 9},
        {"blending ignored", D3DBLEND_ONE, D3DBLEND_ZERO, std::nullopt, false, "Alpha blend Not Supported", "", 2},
        {"always over", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, std::nullopt, false,
         "Additive blend not supported.", "", 4},
        {"always one and one", D3DBLEND_ONE, D3DBLEND_ONE, std::nullopt, false, "Alpha blend Not Supported", "", 2},
        {"stage state refused", 0, 0, Direct3DCall::SetTextureStageState, false,
         "DXError - D3DTSS_ALPHAOP, D3DTOP_MODULATE: " + failed, "", 6},
        {"draw refused", 0, 0, Direct3DCall::DrawPrimitive, false, "DXError - DrawPrimitive: " + failed, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new driver starts with zero counters and without the blend, failure or limits set by
        // the case before. The previous tester went at the end of its turn, so nothing still
        // refers to the driver replaced here.
        mDriver = SoftwareDirect3DDriver::Create();
        mDriver->SetForcedBlend(c.mSrcBlend, c.mDestBlend);
        if (c.mFailing) {
            mDriver->SetFailure(*c.mFailing, E_FAIL);
        }
        if (c.mOnly4444) {
            Direct3DCaps caps;
            caps.textureFormats = {PixelFormatArgb4444};
            mDriver->SetCaps(caps);
        }
        auto tester = MakeTester();
        tester->m_bUseRegistry = false;
        // Must succeed on the broken devices too: their faults are meant to show while drawing, in
        // RunAllTests, not during preparation.
        ASSERT_TRUE(tester->Prepare(mDisplay.get(), nullptr)) << tester->m_sFailureReason;
        // A global left by Prepare, so it has to be read after this case's Prepare and before the
        // next one's.
        EXPECT_EQ(Glim::gTest32BitTextures, !c.mOnly4444);
        tester->RunAllTests();
        EXPECT_EQ(tester->m_sFailureReason, c.mFailure);
        EXPECT_EQ(tester->m_sWarning, c.mWarning);
        // An absolute count is right here, unlike in the cache test, because the driver was made
        // for this case.
        EXPECT_EQ(mDriver->CallCount(Direct3DCall::DrawPrimitive), c.mDraws);
        tester->ReleaseObjects();
    }
}

// A device with neither alpha format fails in Prepare, before any test draws. One with only
// A4R4G4B4 gets through with a warning, as the blend test shows.
TEST_F(Test3DRig, NoUsableTextureFormat) {
    Platform::Direct3DCaps caps;
    // R5G6B5 has no alpha bits, so it cannot take the place of the two formats the tester looks
    // for.
    caps.textureFormats = {Platform::PixelFormatRgb565};
    mDriver->SetCaps(caps);
    auto tester = MakeTester();
    tester->m_bUseRegistry = false;
    EXPECT_FALSE(tester->Prepare(mDisplay.get(), nullptr));
    EXPECT_EQ(tester->m_sFailureReason, "A4R4G4B4 and A8R8G8B8 texture formats not supported.");
}

// The card lists: refused entries win, accepted entries must match when the
// list exists, and without it recent drivers and well-known names pass.
TEST_F(Test3DRig, CardLists) {
    struct Case {
        const char* mName;
        const char* mRefused;   // null: no file
        const char* mAccepted;  // null: no file
        int32_t mDriverYear;
        const char* mDescription;
        // The expected answer, not to be confused with mAccepted, which holds the text of a list.
        bool mAccepted_;
    };
    // The year shows which rule decided. 2001 and 2002 with the same unknown card mark the limit:
    // 2002 is the first year that passes. Rows with year 0 cannot pass by date, so the name or the
    // list must have let them in. Rows with 2010 would pass by date, so a list must have stopped
    // them. An empty line is contained in any description and would accept every card if it
    // counted as an entry.
    const Case cases[] = {
        {"no lists, a radeon from 2001", nullptr, nullptr, 2001, "Mobility Radeon 9000", true},
        {"no lists, unknown from 2001", nullptr, nullptr, 2001, "Foo 3D", false},
        {"no lists, unknown from 2002", nullptr, nullptr, 2002, "Foo 3D", true},
        {"no lists, 'ati ' with its blank", nullptr, nullptr, 0, "ATI Rage", true},
        {"refused wins, case ignored", "GeForce\n", "NVIDIA GeForce 6150\n", 2010, "NVIDIA GeForce 6150", false},
        {"accepted entry, trimmed", nullptr, "  \n  geforce  \r\nradeon\n", 0, "NVIDIA GeForce 6150", true},
        {"accepted list without the card", nullptr, "radeon\n", 2010, "Foo 3D", false},
        {"empty lines match nothing", "\n\n", "\n \n", 2010, "Foo 3D", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // SetUp has written this list, and a missing list means something else than an empty one.
        // Removing a file that is not there does no harm.
        std::filesystem::remove(mFolder.Path() / "cards" / "vhw.dat");
        std::filesystem::remove(mFolder.Path() / "cards" / "vhwb.dat");
        if (c.mRefused != nullptr) {
            WriteList("vhwb.dat", c.mRefused);
        }
        if (c.mAccepted != nullptr) {
            WriteList("vhw.dat", c.mAccepted);
        }
        auto tester = MakeTester();
        // Set by hand because IsCardAccepted is called without a Run, which would take the year
        // from the driver file.
        tester->m_iDriverYear = c.mDriverYear;
        EXPECT_EQ(tester->IsCardAccepted(c.mDescription), c.mAccepted_);
    }
}

// The lists are read from the program folder, never from the working folder.
TEST_F(Test3DRig, CardListsComeFromTheProgramFolder) {
    // A tester that was never given a folder, unlike those from MakeTester.
    EXPECT_EQ(D3DTester(*mDriver, {}).GetCardListFolder(), Platform::GetProgramFolder());

    // These lists say the opposite of the expected answers: they refuse the Radeon and accept Foo.
    // Reading either one would turn a result around.
    TestSupport::TempFolder working;
    working.Write("vhwb.dat", "Radeon\n");
    working.Write("vhw.dat", "Foo\n");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working folder belongs to the whole process. Until it is put back there must be no
    // assertion that leaves the test early, or later tests would run in a deleted folder.
    std::filesystem::current_path(working.Path());
    // With no list in the tester's own folder, the Radeon passes by its well-known name and Foo,
    // without a recent driver, does not.
    std::filesystem::remove(mFolder.Path() / "cards" / "vhw.dat");
    auto tester = MakeTester();
    const bool radeon = tester->IsCardAccepted("Mobility Radeon 9000");
    const bool foo = tester->IsCardAccepted("Foo");
    std::filesystem::current_path(previous);
    EXPECT_TRUE(radeon);
    EXPECT_FALSE(foo);
}

// The driver file's date decides for unknown cards when there is no list.
TEST_F(Test3DRig, DriverYearFromTheDriverFile) {
    // The list from SetUp names only another card and would reject "Foo 3D" whatever the year.
    std::filesystem::remove(mFolder.Path() / "cards" / "vhw.dat");
    // Only the file's time matters, not its content.
    const std::string driverFile = mFolder.Write("driver.so", "x").string();
    struct Case {
        int64_t mUnixTime;
        int32_t mYear;
        const char* mWarning;
    };
    // The second time is midnight UTC, so taking the year in a zone west of it would give 2002. An
    // unknown card costs a warning, not a failure.
    const Case cases[] = {{1009756800, 2001, "Unsupported video card: Foo 3D"},  // 2001-12-31
                          {1041379200, 2003, ""}};                               // 2003-01-01
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mYear);
        ASSERT_TRUE(Platform::SetLastWriteTime(driverFile, Platform::FileTimeFromUnix(c.mUnixTime, 0)));
        // The id stays that of the software adapter; only the driver file and the description
        // change.
        mDriver->SetAdapter(Platform::AdapterIdentifier{kSoftwareGuid, driverFile, "Foo 3D"});
        auto tester = MakeTester();
        // Needed for the second case: adapter, version and thresholds are the same, so a cached
        // first result would stand and bring its warning along.
        tester->m_bUseRegistry = false;
        tester->Run(nullptr, mDisplay.get());
        EXPECT_EQ(tester->m_iDriverYear, c.mYear);
        EXPECT_EQ(tester->m_sWarning, c.mWarning);
    }
}

// Stands in for the application's input recorder. It notes what the tester hands over and, when
// playing back, replaces it through the references.
class ScriptedRecording : public Glim::D3DTestRecording {
public:
    bool IsPlayingBack() override { return mPlayingBack; }
    void PassResults(std::string& failure, std::string& warning, bool& newConfiguration) override {
        // Noted before the values are replaced, so mSeen holds the tester's own results and not
        // the recorded ones.
        mSeen = {failure, warning, newConfiguration};
        if (mPlayingBack) {
            failure = "Recorded failure";
            warning = "Recorded warning";
            newConfiguration = true;
        }
    }
    bool mPlayingBack = false;
    std::tuple<std::string, std::string, bool> mSeen;
};

// Playing back, the test touches nothing and takes the recorded results;
// recording, it hands its results over.
TEST_F(Test3DRig, RecordedInput) {
    ScriptedRecording recording;
    // Before MakeTester, which copies the pointer into the tester's links. The recording is
    // declared ahead of both testers and so outlives them.
    mRecording = &recording;

    recording.mPlayingBack = true;
    auto playback = MakeTester();
    playback->Run(nullptr, mDisplay.get());
    // Not even the adapter is probed, so a recording plays back without regard to the machine's
    // own card.
    EXPECT_EQ(mDriver->CallCount(Platform::Direct3DCall::CreateDirect3D), 0u);
    EXPECT_EQ(mDriver->CallCount(Platform::Direct3DCall::ProbeAdapter), 0u);
    EXPECT_EQ(mDisplayDriver->CallCount(Platform::DisplayCall::GetAvailableVidMem), 0u);
    EXPECT_EQ(playback->m_sFailureReason, "Recorded failure");
    EXPECT_EQ(playback->m_sWarning, "Recorded warning");
    EXPECT_TRUE(playback->IsNewConfiguration());
    // Recorded results must not enter the cache, where they would pass for this machine's. It also
    // leaves the registry empty for the second half.
    EXPECT_FALSE(Stored("Version").has_value());

    recording.mPlayingBack = false;
    auto recorded = MakeTester();
    recorded->Run(nullptr, mDisplay.get());
    // No failure and no warning, since the software card is on the accepted list, and a new
    // configuration because playback stored nothing.
    EXPECT_EQ(recording.mSeen, std::make_tuple(std::string(), std::string(), true));
    EXPECT_EQ(recorded->m_sFailureReason, "");
}

}  // namespace
