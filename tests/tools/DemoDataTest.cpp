// The generated demo data, checked with the game's own readers: the folders
// made by the CTest fixture steps (a loose one and a packed one), or made
// here when the binary runs on its own, and the test processes' own copy.

#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audio/WaveHeader.h"
#include "demo-data/DemoGenerator.h"
#include "demo-data/DemoManifest.h"
#include "demo-data/DemoWriters.h"
#include "engine/core/TestWidget.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/video/hxVideoDecoderOgg.h"
#include "engine/video/hxVideoDecoderWebm.h"
#include "engine/widgets/hxBitmapWidget.h"
#include "engine/widgets/hxCheckBox.h"
#include "engine/widgets/hxEditWidget.h"
#include "engine/widgets/hxListWidget.h"
#include "engine/widgets/hxParticleSource.h"
#include "engine/widgets/hxRope.h"
#include "engine/widgets/hxScreen.h"
#include "engine/widgets/hxSinus.h"
#include "engine/widgets/hxSlider.h"
#include "engine/widgets/hxTextLabel.h"
#include "framework/GlimAppBase.h"
#include "graphics/fonts/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/fonts/ImageFont.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/memory/SharedImageHandle.h"
#include "platform/files/FileSystem.h"
#include "platform/fonts/FontRaster.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"
#include "storage/IniStore.h"
#include "support/DemoDataCache.h"
#include "support/TempFolder.h"

namespace DemoDataCases {

using Bytes = std::vector<uint8_t>;

// Parses the manifest once per process, on the first call, and hands out the same object from then
// on, so iterators taken from separate calls belong together and pointers into it stay valid. A
// read that fails is reported in the case that asked first; later callers get whatever was read,
// without a second report.
const DemoData::Manifest& TheManifest()
{
    static const DemoData::Manifest manifest = [] {
        DemoData::Manifest read;
        std::string error;
        // EXPECT and not ASSERT: the fatal form returns without a value, which a lambda that
        // yields the manifest cannot do.
        EXPECT_TRUE(DemoData::ReadManifestFolder(VELMORA_DEMO_MANIFEST, read, error)) << error;
        return read;
    }();
    return manifest;
}

// The fixture's folder, made here when it is missing (a run outside CTest).
std::string DemoFolder(bool packed)
{
    // The two forms live side by side, so a case can hold the loose folder against the packed one
    // without making either again.
    const std::string folder = std::string(VELMORA_DEMO_DATA) + (packed ? "/packed" : "/loose");
    // "game.ini" is the mark of a finished folder, as it stands on the disk in both forms. A
    // folder that has it is taken as it is: nothing here compares it with the present manifest, so
    // after a change to the generator an old folder must be made again.
    if (!Platform::GetFileInfo(folder + "/game.ini")) {
        const auto result = DemoData::Generate(TheManifest(), folder, packed);
        // A failed generation is noted but the path is still returned, so the caller goes on and
        // its own reads fail as well.
        EXPECT_TRUE(result.ok) << result.error;
    }
    return folder;
}

// Every file below `root`: root-relative path -> bytes.
void ReadTree(const std::string& root, const std::string& relative, std::map<std::string, Bytes>& files)
{
    // `relative` is empty for the root alone, which keeps a leading '/' out of the keys: the
    // root's "a" with "b.png" in it gives "a/b.png". The function returns nothing so that ASSERT
    // can be used in it.
    const auto entries = Platform::ListFolder(relative.empty() ? root : root + "/" + relative);
    ASSERT_TRUE(entries.has_value()) << root << "/" << relative;
    for (const auto& entry : *entries) {
        const std::string name = relative.empty() ? entry.name : relative + "/" + entry.name;
        if (entry.isFolder) {
            // A folder adds no key of its own, so an empty folder goes unseen by the comparisons.
            // A fatal failure in here ends just this level; the levels above carry on with their
            // other entries.
            ReadTree(root, name, files);
        } else {
            auto bytes = Platform::ReadWholeFile(root + "/" + name);
            ASSERT_TRUE(bytes.has_value()) << name;
            // The keys have '/' between folders, which is why the cases pass manifest names
            // through DiskName before they look them up.
            files[name] = std::move(*bytes);
        }
    }
}

// When a folder or file cannot be read, the case is already marked as failed but still receives
// the files gathered so far.
std::map<std::string, Bytes> Tree(const std::string& root)
{
    std::map<std::string, Bytes> files;
    ReadTree(root, "", files);
    return files;
}

// Two packed runs made apart: the program's (the fixture's folder) and the
// one the tests of the game lay, made in a test process. The pack holds
// every file's bytes, and the loose run's files are the pack's (below), so
// a loose pair would only repeat what these two show.
TEST(DemoData, TwoRunsGiveTheSameBytesPackIncluded)
{
    // Removed with its content when the case ends, also when an ASSERT leaves early.
    TestSupport::TempFolder folder;
    ASSERT_TRUE(TestSupport::LayDemoData(folder.String() + "/out", {}, true));
    const auto again = Tree(folder.String() + "/out");
    const auto first = Tree(DemoFolder(true));
    // With the counts equal, finding every name of the first run in the second proves the two name
    // sets the same; no search the other way is needed.
    ASSERT_EQ(again.size(), first.size());
    for (const auto& [name, bytes] : first) {
        auto other = again.find(name);
        ASSERT_NE(other, again.end()) << name;
        // Compared inside EXPECT_TRUE so that a difference names the file instead of printing the
        // contents of both.
        EXPECT_TRUE(other->second == bytes) << name << " differs between two runs";
    }
}

// Compares whole sets, so a file that is missing and a file that nobody listed both fail, in the
// loose form and in the packed one.
TEST(DemoData, OutputHoldsExactlyTheManifestFiles)
{
    std::set<std::string> expected;
    std::set<std::string> topLevel;
    for (const std::string& name : DemoData::ManifestFiles(TheManifest())) {
        expected.insert(DemoData::DiskName(name));
        // A manifest name without '\' lies in the program folder itself. Those files stay outside
        // the pack, so they are expected in the packed folder too, and everything else must be
        // gone from it.
        if (name.find('\\') == std::string::npos)
            topLevel.insert(name);
    }
    std::set<std::string> loose;
    for (const auto& entry : Tree(DemoFolder(false)))
        loose.insert(entry.first);
    EXPECT_EQ(loose, expected);

    // Packed: the pack and the program folder's own files beside it.
    topLevel.insert(DemoData::kPackName);
    std::set<std::string> packed;
    for (const auto& entry : Tree(DemoFolder(true)))
        packed.insert(entry.first);
    EXPECT_EQ(packed, topLevel);
}

// Reads every manifest file through the store opened on the packed folder and holds it against the
// loose file. The store is asked with the manifest's own name, the map with the disk form of the
// same name.
TEST(DemoData, ThePackServesTheLooseFoldersNamesAndBytes)
{
    const auto loose = Tree(DemoFolder(false));
    Glim::GroupFileStore::Init(DemoFolder(true));
    for (const std::string& name : DemoData::ManifestFiles(TheManifest())) {
        const auto served = Glim::GroupFileStore::ReadAll(name);
        ASSERT_TRUE(served.has_value()) << name;
        // at() throws for a name the loose folder lacks, which GoogleTest reports as a failure of
        // this case.
        EXPECT_TRUE(*served == loose.at(DemoData::DiskName(name))) << name;
    }
    // The store is shared by the whole process; closing it lets the next case open it on another
    // folder.
    Glim::GroupFileStore::Shutdown();
}

// ---- The engine's readers, over the loose and the packed folder

class EngineApp : public Glim::GlimAppBase {
public:
    // Nothing to do per update: the cases call the engine's managers themselves and use the
    // application for its sizes and its deferred deletes.
    void UpdateFractionHook() override {}
};

// Runs the engine on one demo folder per case; the parameter is false for the loose folder and
// true for the packed one. SetUp builds classes, application, store and engine in that order.
// TearDown ends the engine before the application and the store it was started with.
class DemoEngine : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Stand-ins for the widget classes: names and properties are what
        // the layouts are checked for.
        for (const char* name :
             {"Bitmap", "TextLabel", "Edit", "CheckBox", "Slider", "List", "Particle Source", "Rope", "Sinus"})
            hxRegisterWidgetClass(name, EngineTest::MakeTestWidget);
        EngineTest::RegisterTestClasses();
        m_app = std::make_unique<EngineApp>();
        // The sizes are set before hxInitEngine receives the application, so the engine starts
        // with them in place.
        m_app->m_iWidth = 1024;
        m_app->m_iHeight = 768;
        m_app->m_iContentWidth = 1024;
        // Opened ahead of the engine, so that a file the engine asks for while it starts can
        // already come from the folder under test.
        Glim::GroupFileStore::Init(DemoFolder(GetParam()));
        hxInitEngine(m_app.get(), false);
        // Drops the misses noted while the engine started; what TearDown finds was then asked for
        // by the case itself.
        Platform::ClearRecordedMisses();
    }
    void TearDown() override
    {
        // Looked at before the shutdown, so that only the case's own misses count. The text after
        // << is evaluated just when the check fails, so front() is not called on an empty list.
        EXPECT_TRUE(Platform::RecordedMisses().empty()) << Platform::RecordedMisses().front();
        hxShutdownEngine();
        // Runs after the engine's shutdown and before the application goes, so that objects the
        // shutdown put off deleting are freed while their queue still exists.
        m_app->ProcessDeferredDeletes();
        m_app.reset();
        Glim::GroupFileStore::Shutdown();
        Platform::ClearRecordedMisses();
    }

    // Owned here; the engine was given the bare pointer, so this must not be reset before
    // hxShutdownEngine has returned.
    std::unique_ptr<EngineApp> m_app;
};

// Loads the layouts one at a time and looks up each widget the manifest lists for it. A layout
// that does not load ends the case, since the lookups after it would say nothing.
TEST_P(DemoEngine, EveryLayoutLoadsAndHoldsItsNames)
{
    for (const DemoData::LayoutSpec& layout : TheManifest().layouts) {
        ASSERT_TRUE(g_pLayoutManager->LoadLayout(layout.path.c_str(), true)) << layout.path;
        for (const DemoData::WidgetSpec& widget : layout.widgets) {
            // The cast gives null both for a name that is not found and for a widget that is no
            // TestWidget, so the one check below covers the two.
            auto* found = dynamic_cast<EngineTest::TestWidget*>(g_pLayoutManager->FindWidget(widget.name.c_str()));
            ASSERT_NE(found, nullptr) << layout.path << ": " << widget.name;
            // One maker serves all the registered names, so the class name the widget reports is
            // what shows which class the layout asked for.
            EXPECT_STREQ(found->GetClassName(), widget.className.c_str());
            // A width of 0 in the manifest means there is no width to compare.
            if (widget.width > 0) {
                EXPECT_EQ(found->GetInt("Width"), widget.width) << widget.name;
            }
        }
        // Many layouts may share a widget name: without the unload, a lookup for the next layout
        // could be answered by a widget of this one. The deferred deletes are then run so that the
        // old widgets do not pile up over the loop.
        g_pLayoutManager->UnloadAll();
        m_app->ProcessDeferredDeletes();
    }
}

TEST_P(DemoEngine, EveryAnimationLoadsAndDrivesWidgetsOfTheLayouts)
{
    // The names of all layouts together, because an animation's record is not tied to one layout:
    // its track passes when any layout has the widget.
    std::set<std::string> widgets;
    for (const auto& layout : TheManifest().layouts) {
        for (const auto& widget : layout.widgets)
            widgets.insert(widget.name);
    }
    for (const DemoData::AnimationSpec& animation : TheManifest().animations) {
        hxAnimationContainer* container = g_pAnimationManager->GetAnimation(animation.path.c_str());
        ASSERT_NE(container, nullptr) << animation.path;
        // Both ends count as frames: a container from 0 to 10 has 10 - 0 + 1 = 11.
        EXPECT_EQ(container->totalEnd - container->totalStart + 1, animation.frames) << animation.path;
        EXPECT_EQ(container->tracks.size(), animation.tracks.size()) << animation.path;
        for (const auto& track : animation.tracks) {
            EXPECT_TRUE(widgets.count(track.widget)) << animation.path << " drives a widget no layout has: "
                                                     << track.widget;
        }
    }
}

// The generator turns the parameter into the last part of the case's name,
// "Folders/DemoEngine.EveryLayoutLoadsAndHoldsItsNames/Packed" for true. A filter of full names
// has to spell it that way.
INSTANTIATE_TEST_SUITE_P(Folders, DemoEngine, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Packed" : "Loose"; });

// A layout or animation naming a property its widget's class does not have
// loads without a word and sets nothing, so a misspelt name ("ZOrder") leaves
// the widget where the line meant to move it.
TEST(DemoData, EveryPropertyTheManifestSetsIsOneOfItsWidgetsClass)
{
    const std::map<std::string, const hxPropertyTable*> tables = {
        {"Screen", &hxScreen::Table()},
        {"Bitmap", &hxBitmapWidget::Table()},
        {"TextLabel", &hxTextLabel::Table()},
        {"CheckBox", &hxCheckBox::Table()},
        {"Edit", &hxEditWidget::Table()},
        {"List", &hxListWidget::Table()},
        {"Slider", &hxSlider::Table()},
        {"Particle Source", &hxParticleSource::Table()},
        {"Rope", &hxRope::Table()},
        {"Sinus", &hxSinus::Table()},
    };
    // A name may stand in several layouts; a track may drive any of them.
    std::map<std::string, std::set<const hxPropertyTable*>> tablesOf;
    for (const DemoData::LayoutSpec& layout : TheManifest().layouts) {
        for (const DemoData::WidgetSpec& widget : layout.widgets) {
            const auto table = tables.find(widget.className);
            ASSERT_NE(table, tables.end()) << layout.path << ": " << widget.name << " of class " << widget.className;
            // Collects every class a name is used with: "title" as a TextLabel in one layout and a
            // Bitmap in another would hold two tables.
            tablesOf[widget.name].insert(table->second);
            for (const auto& [property, value] : widget.properties) {
                // Find gives an index, so 0 is a valid hit and a negative number means the class
                // has no such property.
                EXPECT_GE(table->second->Find(property), 0)
                    << layout.path << ": " << widget.className << " " << widget.name << " has no property "
                    << property;
            }
        }
    }
    for (const DemoData::AnimationSpec& animation : TheManifest().animations) {
        for (const DemoData::TrackSpec& track : animation.tracks) {
            // The property must be in each of the collected tables, not just one. For a widget no
            // layout has, operator[] makes an empty set and the loop does nothing; that fault is
            // reported by EveryAnimationLoadsAndDrivesWidgetsOfTheLayouts.
            for (const hxPropertyTable* table : tablesOf[track.widget]) {
                EXPECT_GE(table->Find(track.property), 0)
                    << animation.path << ": " << track.widget << " has no property " << track.property;
            }
        }
    }
}

// ---- Fonts

// Serves the fonts' sheets from the store.
class StoreFontHost : public Glim::FontHost {
public:
    // Errors are kept rather than shown, and the font cases check at their end that none came.
    void FatalErrorBox(const std::string& text) override { m_errors.push_back(text); }
    // Finds or makes the record for a sheet, by file name alone; the unnamed string argument plays
    // no part. The host owns the records and the handles point into them, so the host has to
    // outlive its fonts: the cases declare it before them.
    void FindOrCreateSharedImage(Glim::SharedImageHandle& handle, const std::string& fileName, const std::string&,
                                 bool* isNew) override
    {
        // operator[] adds a null entry for a name not seen before, and that null is what marks the
        // sheet as still to be loaded.
        auto& record = m_images[fileName];
        const bool made = record == nullptr;
        if (made) {
            record = std::make_unique<Glim::SharedImage>();
            // Reads from the group file store, which must therefore be open before a font is built
            // with this host.
            record->mImage = Glim::LoadFontImage(fileName);
        }
        // The handle may still refer to another sheet; that reference is given up before the new
        // record is put in and counted by hand.
        handle.Release();
        handle.mSharedImage = record.get();
        ++record->mRefCount;
        // A caller that does not care whether the sheet was new passes null.
        if (isNew != nullptr)
            *isNew = made;
    }

    std::vector<std::string> m_errors;
    // Held by pointer, so a record keeps its address while further sheets are added.
    std::map<std::string, std::unique_ptr<Glim::SharedImage>> m_images;
};

// Builds every font of the manifest from its own files and measures short texts with it, without
// drawing.
TEST(DemoData, FontsLoadAndMeasure)
{
    Glim::GroupFileStore::Init(DemoFolder(false));
    StoreFontHost host;
    for (const DemoData::FontSpec& spec : TheManifest().fonts) {
        Glim::ImageFont font(spec.path, &host);
        EXPECT_GT(font.StringWidth("Velmora"), 0) << spec.path;
        // Each character reaches its own glyph.
        EXPECT_LT(font.StringWidth("i"), font.StringWidth("W")) << spec.path;
        // The width of a text is the sum of its parts' widths: nothing is added or taken away
        // where "Vel" meets "mora".
        EXPECT_EQ(font.StringWidth("Velmora"), font.StringWidth("Vel") + font.StringWidth("mora")) << spec.path;
        EXPECT_GT(font.GetHeight(), 0) << spec.path;
    }
    EXPECT_TRUE(host.m_errors.empty()) << host.m_errors.front();
    Glim::GroupFileStore::Shutdown();
}

// The program's cursor pictures and the pointer widgets' own are shapes
// with a dark rim on a clear ground, as a player reads a pointer; the plain
// arrow's hot spot lies on its shape.
TEST(DemoData, ThePointerPicturesAreShapesOnAClearGround)
{
    struct Picture {
        std::string name;
        int hotX = -1;
        int hotY = -1;
    };
    // Gathers the pictures from two sources, the numbered cursor files and the images named in the
    // cursor layout, and then puts them all through the same pixel checks.
    std::vector<Picture> pictures;
    // Both ends are included, 109 to 119, which gives the 11 of the count below.
    for (int id = 109; id <= 119; ++id)
        pictures.push_back({"cursors\\" + std::to_string(id) + ".png"});
    for (const DemoData::LayoutSpec& layout : TheManifest().layouts) {
        if (layout.path != "screen\\cursor\\layout.xml")
            continue;
        for (const DemoData::WidgetSpec& widget : layout.widgets) {
            // rfind with position 0 can match only at the start, so this passes over widgets whose
            // names do not begin with "cursor_".
            if (widget.name.rfind("cursor_", 0) != 0)
                continue;
            // The hot spot stays at -1, "not checked", except for "cursor_arrow", whose PointerX
            // and PointerY fill it in.
            Picture picture;
            for (const auto& [property, value] : widget.properties) {
                if (property == "Image")
                    picture.name = value;
                else if (widget.name == "cursor_arrow" && property == "PointerX")
                    picture.hotX = std::atoi(value.c_str());
                else if (widget.name == "cursor_arrow" && property == "PointerY")
                    picture.hotY = std::atoi(value.c_str());
            }
            pictures.push_back(picture);
        }
    }
    // Guards the loop below against running over too few pictures: were the layout's path or the
    // name prefix to change, nothing would be gathered from it and the checks would pass unseen.
    // Adding a pointer widget means raising the 16.
    ASSERT_EQ(pictures.size(), 11u + 16u);
    Glim::GroupFileStore::Init(DemoFolder(false));
    for (const Picture& picture : pictures) {
        const std::string& name = picture.name;
        std::unique_ptr<ImageLib::Image> image = ImageLib::GetImage(name, true);
        ASSERT_NE(image, nullptr) << name;
        const int count = static_cast<int>(image->GetPixelCount());
        int clear = 0;
        int white = 0;
        int rim = 0;
        for (int i = 0; i < count; ++i) {
            // The top byte of a pixel is its alpha, so a shift by 24 leaves 0 for a clear one.
            // White and rim are counted by exact value, both fully opaque; a blended edge pixel
            // falls into neither count.
            const uint32_t pixel = image->GetBits()[i];
            clear += pixel >> 24 == 0 ? 1 : 0;
            white += pixel == 0xFFFFFFFFu ? 1 : 0;
            rim += pixel == 0xFF202020u ? 1 : 0;
        }
        // The first and the last pixel are the top left and bottom right corners; a picture with a
        // filled background would fail here.
        EXPECT_EQ(image->GetBits()[0] >> 24, 0u) << name;
        EXPECT_EQ(image->GetBits()[count - 1] >> 24, 0u) << name;
        // More than half must be clear: of 32 x 32 = 1024 pixels, at least 513.
        EXPECT_GT(clear, count / 2) << name;
        EXPECT_GT(white, 12) << name;
        EXPECT_GT(rim, 12) << name;
        if (picture.hotX >= 0) {
            // The bounds are asserted first because the spot is used as an index next.
            ASSERT_LT(picture.hotX, image->GetWidth());
            ASSERT_LT(picture.hotY, image->GetHeight());
            // Pixels lie row by row: spot 3,2 in a picture 32 wide is at 2 * 32 + 3 = 67. Any
            // alpha but 0 counts as lying on the shape.
            EXPECT_NE(image->GetBits()[picture.hotY * image->GetWidth() + picture.hotX] >> 24, 0u)
                << name << " hot spot " << picture.hotX << "," << picture.hotY;
        }
    }
    Glim::GroupFileStore::Shutdown();
}

// English texts are in code page 1252 ("Teodor\x92s"): each byte is drawn
// with the glyph of the character it names there, as the face draws that
// character.
TEST(DemoData, FontsDrawCodePage1252TextsToTheGlyphsTheyName)
{
    // For each font and byte, the face draws the character as the reference and the font draws the
    // byte, both into a cell of the same size; the two are then compared pixel by pixel.
    Glim::GroupFileStore::Init(DemoFolder(false));
    StoreFontHost host;
    struct Case {
        // A char may be signed, where '\x92' is negative; the trace below casts it to uint8_t so
        // that it is reported as 146.
        char byte;
        char32_t character;
    };
    const Case cases[] = {
        {'T', U'T'},           {'\x92', U'\u2019'}, {'\x91', U'\u2018'}, {'\x93', U'\u201C'},
        {'\x94', U'\u201D'}, {'\x96', U'\u2013'}, {'\x97', U'\u2014'}, {'\x85', U'\u2026'},
        {'\x80', U'\u20AC'}, {'\xe9', U'\u00E9'}, {'\xdf', U'\u00DF'},
    };
    for (const DemoData::FontSpec& spec : TheManifest().fonts) {
        Glim::ImageFont font(spec.path, &host);
        // The reference face has to match the font's weight and pixel height, both taken from the
        // manifest, or the shapes could not agree.
        auto face = Platform::FontRaster::Open("DejaVu Sans", spec.bold, false, false);
        ASSERT_NE(face, nullptr);
        face->SetCharacterHeight(spec.pixels);
        for (const Case& c : cases) {
            SCOPED_TRACE(spec.path + " byte " + std::to_string(static_cast<uint8_t>(c.byte)));
            const int width = face->TextWidth(std::u32string(1, c.character));
            const int height = face->Height();
            // Starts at zero, so a pixel the face leaves alone counts as no coverage. The row step
            // given to the target is the width itself, without padding, as the comparison by plain
            // index needs.
            std::vector<uint8_t> expected(static_cast<size_t>(width) * height, 0);
            face->Render(std::u32string(1, c.character), 0, 0, Platform::CoverageTarget{expected.data(), width, height, width});
            // A blank reference would match a font that draws nothing, so the face must have left
            // some mark first.
            ASSERT_GT(std::count_if(expected.begin(), expected.end(), [](uint8_t v) { return v > 0; }), 0);

            // White on black, the baseline one ascent down: the glyph's cell
            // lands at the origin.
            Glim::MemoryImage image;
            image.Resize(width, height);
            // Opaque black, so that what white text adds to a colour channel is the glyph's
            // coverage at that pixel.
            std::fill_n(image.GetPixels(), image.PixelCount(), 0xFF000000u);
            image.SetAlphaFlags(false, false);
            Glim::Graphics graphics(&image);
            font.DrawString(graphics, 0, font.GetAscent(), 0, std::string(1, c.byte), Glim::Color::White(),
                            graphics.mClipRect);
            int differing = 0;
            for (size_t i = 0; i < expected.size(); ++i) {
                // Takes the red channel; with white on black the other two would say the same.
                const int drawn = static_cast<int>((image.GetPixels()[i] >> 16) & 0xFF);
                // Leaves room for rounding in the blend: for a coverage of 128, a drawn 126 passes
                // and 125 counts as different.
                if (std::abs(drawn - expected[i]) > 2)
                    ++differing;
            }
            // Checked once per glyph, so a wrong glyph gives one failure and not one for each
            // pixel.
            EXPECT_EQ(differing, 0);
        }
    }
    EXPECT_TRUE(host.m_errors.empty()) << host.m_errors.front();
    Glim::GroupFileStore::Shutdown();
}

// ---- Sounds

struct MemoryReader {
    // Borrowed: the bytes must stay in place for as long as the stream is read.
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// The read callback for vorbisfile, with fread's contract: it returns whole items, and 0 once the
// bytes are used up.
size_t ReadMemory(void* out, size_t size, size_t count, void* source)
{
    auto* reader = static_cast<MemoryReader*>(source);
    const size_t wanted = size * count;
    // Cut to what is left: with 100 bytes remaining, a request for 8192 copies 100, and the next
    // one copies none.
    const size_t taken = std::min(wanted, reader->size - reader->at);
    std::memcpy(out, reader->data + reader->at, taken);
    reader->at += taken;
    // The test for 0 keeps the division from failing on an empty item size.
    return size == 0 ? 0 : taken / size;
}

// Bytes of 16-bit PCM the Vorbis stream decodes to; -1 when it does not open.
long DecodedBytes(const Bytes& stream)
{
    MemoryReader reader{stream.data(), stream.size()};
    OggVorbis_File file;
    // Only reading is provided. Without a seek function vorbisfile treats the source as a plain
    // stream, read once from front to back, and without a close function it leaves the bytes to
    // their owner.
    const ov_callbacks callbacks{ReadMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0)
        return -1;
    long total = 0;
    char buffer[8192];
    int section = 0;
    for (;;) {
        // The numbers ask for little-endian 16-bit signed samples, the form the sound header
        // describes, so the total can be held against its data size.
        const long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
        // 0 is the end and a negative number an error. Both end the loop, so a damaged stream
        // shows as a total that is too short.
        if (got <= 0)
            break;
        total += got;
    }
    ov_clear(&file);
    return total;
}

TEST(DemoData, SoundHeadersParseAndStreamsDecodeTheirLength)
{
    const auto files = Tree(DemoFolder(false));
    for (const DemoData::SoundSpec& sound : TheManifest().sounds) {
        const Bytes& bytes = files.at(DemoData::DiskName(sound.path));
        // An ".ogg" header describes the PCM the stream decodes to, which the
        // file does not hold: its fields are read as they stand.
        const Glim::WaveHeader header = Glim::WaveHeader::FromBytes(bytes);
        // Format tag 1 is plain PCM.
        EXPECT_EQ(header.formatTag, 1) << sound.path;
        EXPECT_EQ(header.channels, sound.channels) << sound.path;
        EXPECT_EQ(header.sampleRate, 44100u) << sound.path;
        EXPECT_EQ(header.bitsPerSample, 16) << sound.path;
        // Two bytes per sample and channel: 88200 a second for mono, 176400 for stereo.
        EXPECT_EQ(header.byteRate, 44100u * 2 * sound.channels) << sound.path;
        // Length from the header alone: 88200 data bytes in mono are one second. The conversion to
        // double keeps the fraction that the limits below need.
        const double seconds = static_cast<double>(header.dataSize) / header.byteRate;
        EXPECT_GE(seconds, 0.2) << sound.path;
        EXPECT_LE(seconds, 2.0) << sound.path;
        if (sound.path.ends_with(".wav")) {
            // A plain file is the 44-byte header and the samples, with nothing after them.
            EXPECT_EQ(bytes.size(), 44u + header.dataSize) << sound.path;
            // The sound engine's own parser must read the same fields as the direct reading above.
            EXPECT_EQ(Glim::SoundEngine::ParseWaveHeader(bytes.data(), bytes.size()), header) << sound.path;
        } else {
            // The RIFF size leaves out its own 8 bytes of tag and length, so of the 44 header
            // bytes 36 are counted along with the data.
            EXPECT_EQ(header.riffSize, header.dataSize + 36) << sound.path;
            // The Vorbis stream starts right behind the 44-byte header, so the header is cut off
            // before decoding. A stream that does not open gives -1, which cannot equal the data
            // size.
            EXPECT_EQ(DecodedBytes(Bytes(bytes.begin() + 44, bytes.end())), static_cast<long>(header.dataSize))
                << sound.path;
        }
        if (sound.path.find("voices") != std::string::npos) {
            EXPECT_EQ(header.channels, 1) << "voices are mono: " << sound.path;
        }
    }
}

// ---- Videos

// Frames the game's decoder gets out of a file, with its picture size and
// rate; -1 frames when it refuses to open it.
struct Decoded {
    int frames = -1;
    int width = 0;
    int height = 0;
    double framesPerSecond = 0;
};

// Works for both decoders, as they share the calls used here. An hxVideoError becomes a test
// failure and the result keeps the defaults not yet overwritten, so the caller's comparisons fail
// too instead of the case stopping.
template <class Decoder>
Decoded Decode(const Bytes& file)
{
    // Holds its own copy of the bytes and is declared before the decoder, so it outlives the
    // decoder that reads from it.
    std::istringstream input(std::string(file.begin(), file.end()));
    Decoded result;
    try {
        Decoder decoder(&input);
        Glim::MemoryImage image;
        // 100000 is just an upper limit: the decoder is to run to the end of the video, and the
        // number it returns is what is compared with the manifest.
        result.frames = decoder.DecodeFrames(100000, &image, nullptr);
        result.width = decoder.GetWidth();
        result.height = decoder.GetHeight();
        result.framesPerSecond = decoder.GetFramesPerSecond();
    } catch (const hxVideoError& error) {
        ADD_FAILURE() << error.what();
    }
    return result;
}

TEST(DemoData, VideosDecodeTheirFrameCounts)
{
    const auto files = Tree(DemoFolder(false));
    for (const DemoData::VideoSpec& video : TheManifest().videos) {
        const Decoded theora = Decode<hxVideoDecoderOgg>(files.at(DemoData::DiskName(video.path)));
        EXPECT_EQ(theora.frames, video.frames) << video.path;
        EXPECT_EQ(theora.width, video.width) << video.path;
        EXPECT_EQ(theora.height, video.height) << video.path;
        EXPECT_EQ(theora.framesPerSecond, DemoData::kVideoFramesPerSecond) << video.path;

        // Each video has a second file in the other format, at half the width and height but with
        // the same frames and rate: 640 x 480 beside 320 x 240.
        const Decoded vp8 = Decode<hxVideoDecoderWebm>(files.at(DemoData::DiskName(DemoData::VideoTwinPath(video.path))));
        EXPECT_EQ(vp8.frames, video.frames) << video.path;
        EXPECT_EQ(vp8.width, video.width / 2) << video.path;
        EXPECT_EQ(vp8.height, video.height / 2) << video.path;
        EXPECT_EQ(vp8.framesPerSecond, DemoData::kVideoFramesPerSecond) << video.path;
    }
}

// ---- Localisation and settings

TEST(DemoData, LocalisationFilesRoundTrip)
{
    const std::string folder = DemoFolder(false);
    hxLocalization table;
    // Set before the load, since LoadWorkbook is given nothing but the path.
    table.m_iWorkbookFormat = 3;
    table.LoadWorkbook(folder + "/loc.xml");

    // Rows come back grouped by section; each text once per section, its
    // English text the key unless the line gives another.
    std::map<std::pair<std::string, std::string>, std::string> expected;   // section, text -> English
    // emplace keeps the first of two equal keys, so a text repeated within a section is expected
    // once, with the English of its first line.
    for (const DemoData::TextEntry& text : TheManifest().texts)
        expected.emplace(std::pair{text.section, text.text}, text.shown.empty() ? text.text : text.shown);
    const auto& entries = table.GetEntries();
    std::map<std::pair<std::string, std::string>, std::string> read;
    for (const hxLocEntry& entry : entries)
        read.emplace(std::pair{entry[kLocSectionSlot], entry[kLocKeySlot]}, entry[hxLocLanguageSlot(0)]);
    // Compares the row count as well as the map: a row written twice would vanish in `read`, but
    // not in the number of entries.
    EXPECT_EQ(entries.size(), expected.size());
    EXPECT_EQ(read, expected);
    // The key keeps its misspelling, because that is what the text is looked up by; the corrected
    // wording stands in the English slot alone.
    EXPECT_EQ(read.at({"extras_msg", "The wallpaper has been succesfully saved in your Documents folder."}),
              "The wallpaper has been successfully saved in your Documents folder.");
    EXPECT_EQ(read.at({"cursor_msg", "Nothing mistical here..."}), "Nothing mystical here...");

    // The INI file puts every English text back by position.
    hxLocalization keysOnly;
    // Takes each entry by value, so that clearing its English text leaves the table loaded above
    // untouched for the comparison.
    for (hxLocEntry entry : entries) {
        entry[hxLocLanguageSlot(0)].clear();
        keysOnly.AppendEntry(entry);
    }
    // The entries were added in the table's order, which matters because the INI file has no keys
    // to match by, just positions.
    keysOnly.LoadIni(folder + "/loc_eng.ini", 0);
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(keysOnly.GetEntries()[i][hxLocLanguageSlot(0)], entries[i][hxLocLanguageSlot(0)]);

    const std::string settings = folder + "/game.ini";
    // The default of -1 differs from the expected 0, so a missing key fails instead of passing as
    // the default.
    EXPECT_EQ(Glim::IniStore::GetInt("Game", "Language", -1, settings), 0);
    for (const char* key : {"QVR1_URL", "NRX1_URL"})
        EXPECT_EQ(Glim::IniStore::GetString("Game", key, "", settings).rfind("https://", 0), 0u) << key;
}

// ---- The game menu

const DemoData::LayoutSpec* LayoutOf(std::string_view path)
{
    // Returns a pointer into the manifest, which lives as long as the process, or null when no
    // layout has the path; the callers check for that before they use it.
    for (const DemoData::LayoutSpec& layout : TheManifest().layouts) {
        if (layout.path == path)
            return &layout;
    }
    return nullptr;
}

// The heads-up layout holds what the in-game menu, its update, the list,
// the inventory and the hint button drive by name; the menu's callbacks
// are on buttons; its animations, videos, sound and texts are there.
TEST(DemoData, TheGameMenuHoldsWhatTheMenuDrives)
{
    const DemoData::LayoutSpec* hud = LayoutOf("screen\\GameMenu\\layout.xml");
    ASSERT_NE(hud, nullptr);
    std::set<std::string> widgets;
    for (const DemoData::WidgetSpec& widget : hud->widgets)
        widgets.insert(widget.name);
    std::vector<std::string> needed = {
        "GAMEMENU_inventory_panel", "GAMEMENU_list_panel", "GAMEMENU_LArrow", "GAMEMENU_RArrow",
        "GAMEMENU_R_HINT_text", "GAMEMENU_R_HINT_progress_bar", "GAMEMENU_R_HINT_progress_bar_ugol",
        "GAMEMENU_R_HINT_text_glow", "GAMEMENU_R_SKIP_text", "GAMEMENU_R_SKIP_text_glow", "GAMEMENU_R_HINT_ani",
        "GAMEMENU_R_SKIP_ani", "GAMEMENU_R_HINT_!glow", "GAMEMENU_R_HINT_glow", "GAMEMENU_R_SKIP_!glow",
        "GAMEMENU_R_SKIP_glow", "GAMEMENU_HINT_SKIP_MASK", "GAMEMENU_lock_up", "GAMEMENU_heart",
        "GAMEMENU_heart_bright", "GAMEMENU_heart_chain", "GAMEMENU_L_MAP_button", "GAMEMENU_L_MAP_button_img",
        "GAMEMENU_L_GUIDE_button", "GameMenuAction", "GAMEMENU_alist", "GAMEMENU_L_SS_button", "GAMEMENU_L_SS_ani",
        "GAMEMENU_L_SS_glow_ani", "GAMEMENU_SS_ani_lens", "GAMEMENU_L_LENS_b_up", "GAMEMENU_L_LENS_sh",
        "gamemenu_centraltext", "GAMEMENU_itemname", "GAMEMENU_book_highlight", "GAMEMENU_R_HINTSKIP_button",
        "GAMEMENU_R_HINT_ani2", "GAMEMENU_R_SKIP_ani2",
    };
    // The list's lines are numbered from 1: "HOList_Item1" to "HOList_Item12", and the second kind
    // to "HOList_BItem9".
    for (int i = 1; i <= 12; ++i)
        needed.push_back("HOList_Item" + std::to_string(i));
    for (int i = 1; i <= 9; ++i)
        needed.push_back("HOList_BItem" + std::to_string(i));
    // EXPECT, so that a single run names all the widgets that are missing.
    for (const std::string& name : needed)
        EXPECT_TRUE(widgets.count(name)) << name;

    // Every callback the menu and the task window register is named by a
    // widget of one of their layouts.
    std::set<std::string> named;
    for (const char* path : {"screen\\GameMenu\\layout.xml", "screen\\FastMenu\\layout.xml",
                             "screen\\dlg_tasks\\layout.xml", "screen\\dlg_tasks\\layout_newtask.xml"}) {
        const DemoData::LayoutSpec* layout = LayoutOf(path);
        ASSERT_NE(layout, nullptr) << path;
        for (const DemoData::WidgetSpec& widget : layout->widgets) {
            // Gathers the values of the three event properties from all four layouts into one set.
            // A callback therefore passes wherever it is named; which widget has it is not
            // checked.
            for (const auto& [property, value] : widget.properties) {
                if (property == "OnClickCallback" || property == "OnMouseEnterCallback" ||
                    property == "OnMouseLeaveCallback")
                    named.insert(value);
            }
        }
    }
    for (const char* callback :
         {"OnExitToMenuButtonClick", "FastMenuResume", "FastMenuOptions", "FastMenuCredits", "FastMenuExit",
          "OnMenuTaskClick", "OnMenuHeartButtonClick", "OnMenuHeartButtonEnter", "OnMenuMorphingButtonEnter",
          "OnMenuHeartButtonLeave", "OnMenuMorphingButtonLeave", "OnMenuAchievementButtonClick",
          "GAMEMENU_L_SS_button_CLICK", "GAMEMENU_L_SS_button_ENTER", "GAMEMENU_L_SS_button_LEAVE",
          "OnMenuAchievementButtonEnter", "OnMenuAchievementButtonLeave", "OnCollectibleExit", "OnMenuMapButtonClick",
          "OnMenuMapButtonEnter", "OnMenuMapButtonLeave", "OnMenuBookButtonClick", "OnMenuBookButtonRealEnter",
          "OnMenuBookButtonRealLeave", "OnTaskBackClick"})
        EXPECT_TRUE(named.count(callback)) << callback;
    // The result is used without a null check because the loop over the layouts has already
    // asserted that this path exists.
    EXPECT_EQ(LayoutOf("screen\\FastMenu\\layout.xml")->widgets.size(), 5u);

    // Least frame counts: the hint level is set to frame 100, the map
    // button's hover to frames 0 to 10.
    const std::pair<const char*, int> animations[] = {
        {"screen\\GameMenu\\animations\\SS_glow_loop.xml", 2}, {"screen\\GameMenu\\highlight_loop.xml", 2},
        {"screen\\GameMenu\\morphing_loop.xml", 2}, {"screen\\GameMenu\\animations\\hint_loop.xml", 2},
        {"screen\\GameMenu\\animations\\hint.xml", 101}, {"screen\\GameMenu\\animations\\map_button_over.xml", 11},
        {"screen\\GameMenu\\L_SS_ani_active_loop.xml", 2}, {"screen\\GameMenu\\L_SS_ani_active.xml", 2},
        {"screen\\GameMenu\\animations\\SS_show.xml", 2}, {"screen\\GameMenu\\animations\\SS_hide.xml", 2},
        {"screen\\FastMenu\\begin.xml", 2}, {"screen\\FastMenu\\options_L.xml", 2},
        {"screen\\FastMenu\\resume_L.xml", 2}, {"screen\\dlg_tasks\\tasks_open.xml", 2},
        {"screen\\dlg_tasks\\tasks_open_b2.xml", 2}, {"screen\\dlg_tasks\\tasks_open_b3.xml", 2},
        {"screen\\dlg_tasks\\tasks_close.xml", 2}, {"screen\\dlg_tasks\\tasks_close_b2.xml", 2},
        {"screen\\dlg_tasks\\tasks_close_b3.xml", 2}, {"screen\\dlg_tasks\\newtask_open.xml", 2},
        {"screen\\dlg_tasks\\newtask_close.xml", 2},
    };
    // The numbers are the fewest frames that will do, not exact lengths. To set frame 100,
    // counting from 0, an animation needs 101 frames, and a hover over frames 0 to 10 needs 11.
    for (const auto& [path, frames] : animations) {
        // The two iterators come from separate calls, which works because TheManifest returns the
        // same object each time. The capture gives the path a name of its own, as not every
        // compiler lets a lambda capture a structured binding directly.
        const auto found = std::find_if(TheManifest().animations.begin(), TheManifest().animations.end(),
                                        [&wanted = path](const DemoData::AnimationSpec& spec) { return spec.path == wanted; });
        ASSERT_NE(found, TheManifest().animations.end()) << path;
        EXPECT_GE(found->frames, frames) << path;
    }

    // Names in the manifest's form, with '\' between folders, so the paths below are written that
    // way too.
    std::set<std::string> files;
    for (const std::string& name : DemoData::ManifestFiles(TheManifest()))
        files.insert(name);
    // Three modes for each of two places make six videos, such as
    // "video\clock_effect_HUD_active_REWIND.ogg".
    for (const char* mode : {"active", "active_REWIND", "active_REWIND+PLAY"}) {
        for (const char* what : {"HUD", "CURSOR"})
            EXPECT_TRUE(files.count(std::string("video\\clock_effect_") + what + "_" + mode + ".ogg")) << what << mode;
    }
    // "SE_menu_newtask" plays this file.
    EXPECT_TRUE(files.count("sounds\\menu\\new_task.ogg"));
    // Holds the keys and not the English wording, so the two texts below must be spelt as the
    // manifest keys them.
    std::set<std::string> texts;
    for (const DemoData::TextEntry& entry : TheManifest().texts)
        texts.insert(entry.text);
    EXPECT_TRUE(texts.count("Butterflies found:"));
    EXPECT_TRUE(texts.count("Morphing items found:"));
}

} // namespace
