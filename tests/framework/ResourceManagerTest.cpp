// The resource manager: descriptions parsed into records, their error texts,
// and groups loaded through the application's shared images.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/AppTestSupport.h"
#include "framework/ResourceManager.h"
#include "graphics/codecs/ImageFileTestSupport.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/memory/SharedImageHandle.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace ResourceManagerCases {

using ImageFileTest::Pixels;
using Manager = Glim::ResourceManager;

// One group "Menu" around `entries`, all on one line.
std::string Description(const std::string& entries)
{
    return "<Data><Resources id=\"Menu\">" + entries + "</Resources></Data>";
}

// Gives null for an unknown id. The cast is unchecked, so the id must belong to an image entry,
// not a sound or font. The manager's map owns the record, so the pointer must not be used after
// the manager is gone.
Manager::ImageRes* ImageRecord(Manager& manager, const std::string& id)
{
    auto it = manager.m_ImageMap.find(id);
    return it == manager.m_ImageMap.end() ? nullptr : static_cast<Manager::ImageRes*>(it->second.get());
}

// ---------------------------------------------------------------------------
// Parsing (no application needed)

TEST(ResourceManagerParse, IdsAndPathsComeFromDefaults)
{
    Manager manager(nullptr);
    // The first entry has no id and gets the prefix plus its file name without the extension:
    // "ui_" and "flowers". Given ids take the prefix too.
    ASSERT_TRUE(manager.ParseResourcesBuffer(
        Description("<SetDefaults path=\"images\\\" idprefix=\"ui_\"/>"
                    "<Image path=\"flowers.png\"/>"
                    "<Image id=\"sky\" path=\"clouds.png\" rows=\"2\" cols=\"4\" anim=\"LOOP\" framedelay=\"7\"/>"
                    "<Image id=\"shot\" path=\"!program\"/>"),
        "test.xml"))
        << manager.GetErrorText();

    Manager::ImageRes* flowers = ImageRecord(manager, "ui_flowers");
    ASSERT_NE(flowers, nullptr);
    EXPECT_EQ(flowers->m_sPath, "images/flowers.png");
    EXPECT_EQ(flowers->m_sResGroup, "Menu");
    EXPECT_FALSE(flowers->m_bFromProgram);

    Manager::ImageRes* sky = ImageRecord(manager, "ui_sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->m_AnimInfo.mAnimType, Glim::ImageAnimInfo::kLoop);
    // The four columns give the frame count, not the eight cells of the 2 by 4 grid; at a delay of
    // 7 each the whole animation lasts 4 * 7 = 28.
    EXPECT_EQ(sky->m_AnimInfo.mNumFrames, 4);
    EXPECT_EQ(sky->m_AnimInfo.mTotalAnimTime, 28);

    Manager::ImageRes* shot = ImageRecord(manager, "ui_shot");
    ASSERT_NE(shot, nullptr);
    // The default folder is not put before this special path.
    EXPECT_EQ(shot->m_sPath, "!program");
    EXPECT_TRUE(shot->m_bFromProgram);

    // Groups ignore case, ids do not; the list keeps description order.
    auto group = manager.m_ResGroupMap.find("MENU");
    ASSERT_NE(group, manager.m_ResGroupMap.end());
    // Compares pointers, so the list must hold the very records the map owns. The extra
    // parentheses stop the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(group->second, (Manager::ResList{flowers, sky, shot}));
    EXPECT_EQ(ImageRecord(manager, "UI_FLOWERS"), nullptr);
}

// One faulty description and its error. The name becomes part of the test's name, so it must be
// unique and made of letters and digits; the error leaves out the line and file, which the test
// appends.
struct ParseErrorCase {
    const char* name;
    std::string entries;
    std::string error;
};

class ResourceManagerParseErrors : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(ResourceManagerParseErrors, FailsWithTheText)
{
    Manager manager(nullptr);
    EXPECT_FALSE(manager.ParseResourcesBuffer(Description(GetParam().entries), "test.xml"));
    EXPECT_EQ(manager.GetErrorText(), GetParam().error + " on Line 1 in File 'test.xml'");
}

// In "Duplicate" the first sound has no id and takes "a" from a.ogg, which then collides with the
// explicit id of the second.
INSTANTIATE_TEST_SUITE_P(
    ResourceManager, ResourceManagerParseErrors,
    ::testing::Values(
        ParseErrorCase{"NoPath", "<Image id=\"a\"/>", "No path specified."},
        ParseErrorCase{"Duplicate", "<Sound path=\"a.ogg\"/><Sound id=\"a\" path=\"b.ogg\"/>",
                       "Resource already defined."},
        ParseErrorCase{"BadAnimation", "<Image path=\"a.png\" anim=\"bounce\"/>", "Invalid animation type."},
        ParseErrorCase{"SysFontWithoutSize", "<Font path=\"!sys:Sans\" size=\"0\"/>", "SysFont needs point size"},
        ParseErrorCase{"EntryWithContent", "<Image path=\"a.png\"><Image path=\"b.png\"/></Image>",
                       "Unexpected element found."},
        ParseErrorCase{"UnknownEntry", "<Music path=\"a.ogg\"/>", "Invalid Section 'Music'"},
        ParseErrorCase{"Text", "<Image path=\"a.png\"/>stray words", "Element Not Expected 'stray words'"}),
    [](const ::testing::TestParamInfo<ParseErrorCase>& info) { return std::string(info.param.name); });

TEST(ResourceManagerParse, RedefinitionTakesTheNewPathOnlyWhenAllowed)
{
    const std::string entries = "<Image id=\"a\" path=\"old.png\"/><Image id=\"a\" path=\"new.png\" rows=\"3\"/>";
    Manager strict(nullptr);
    EXPECT_FALSE(strict.ParseResourcesBuffer(Description(entries), "test.xml"));
    // The refused second entry leaves the first record as it was.
    EXPECT_EQ(ImageRecord(strict, "a")->m_sPath, "old.png");

    Manager lenient(nullptr);
    lenient.SetAllowAlreadyDefinedResources(true);
    ASSERT_TRUE(lenient.ParseResourcesBuffer(Description(entries), "test.xml")) << lenient.GetErrorText();
    EXPECT_EQ(lenient.GetErrorText(), "");
    Manager::ImageRes* record = ImageRecord(lenient, "a");
    EXPECT_EQ(record->m_sPath, "new.png");
    EXPECT_EQ(record->m_iRows, 3);
    // The redefined entry updates the existing record, so the group does not list it twice.
    EXPECT_EQ(lenient.m_ResGroupMap["menu"].size(), 1u);
}

TEST(ResourceManagerParse, GetterThrowsWithTheFirstErrorAndWhereItHappened)
{
    Manager manager(nullptr);
    ASSERT_TRUE(manager.ParseResourcesBuffer("<R>\n<Resources id=\"Menu\">\n</Resources>\n</R>", "menu.xml"));

    try {
        Glim::SharedImageHandle handle;
        manager.GetImage("logo", handle);
        // Reached only if the getter returned normally, which would otherwise let the test pass
        // without checking the text.
        FAIL() << "no exception";
    } catch (const Glim::ResourceManagerException& exception) {
        EXPECT_STREQ(exception.what(), "Image resource not found: logo on Line 4 in File 'menu.xml'");
    }
    // A later error keeps the first text.
    EXPECT_THROW(manager.GetFont("title"), Glim::ResourceManagerException);
    EXPECT_EQ(manager.GetErrorText(), "Image resource not found: logo on Line 4 in File 'menu.xml'");
}

// ---------------------------------------------------------------------------
// Loading through the application

class ResourceManagerLoad : public AppTest::AppFixture {
protected:
    void SetUp() override { InitApp(); }
    // The file store is shut down first, while the application and the temporary folder still
    // exist; m_folder is destroyed only after TearDown.
    void TearDown() override
    {
        Glim::GroupFileStore::Shutdown();
        AppFixture::TearDown();
    }
    // Writes a picture and then initialises the file store on the folder, so the file is in place
    // before the store is set up. `pixels` holds width * height values as 0xAARRGGBB.
    void PutPng(const std::string& relative, int32_t width, int32_t height, const Pixels& pixels)
    {
        m_folder.Write(relative, ImageFileTest::MakePng(ImageFileTest::RgbaPng(width, height, pixels)));
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
    }

    TestSupport::TempFolder m_folder;
};

// Follows two images from description to release: "button" joins a colour picture with a separate
// alpha picture, and "glow" has an alpha picture alone, found by the underscore before its name.
TEST_F(ResourceManagerLoad, GroupLoadsSharedImagesAndReleasesThem)
{
    PutPng("ui/button.png", 2, 1, {0xFF102030u, 0xFF405060u});
    // The grey level of each pixel becomes the alpha of the pixel at the same place: 0x00 makes
    // the first one clear and 0x7F makes the second half transparent.
    PutPng("ui/button_alpha.png", 2, 1, {0xFF000000u, 0xFF7F7F7Fu});
    // Only the alpha image exists: the picture takes the entry's colour.
    PutPng("ui/_glow.png", 1, 1, {0xFF404040u});

    Manager manager(&m_app);
    ASSERT_TRUE(manager.ParseResourcesBuffer(
        Description("<SetDefaults path=\"ui\"/>"
                    "<Image path=\"button.png\" alphaimage=\"button_alpha.png\" nopal=\"\"/>"
                    "<Image path=\"glow\" alphacolor=\"FF8000\" nopal=\"\"/>"),
        "test.xml"))
        << manager.GetErrorText();
    ASSERT_TRUE(manager.LoadResources("MENU")) << manager.GetErrorText();
    EXPECT_TRUE(manager.IsGroupLoaded("menu"));

    Glim::SharedImageHandle button;
    manager.GetImage("button", button);
    // The cast gives null for another kind of image, so it is checked before the pixels are read.
    auto* image = dynamic_cast<Glim::MemoryImage*>(button.GetImage());
    ASSERT_NE(image, nullptr);
    const uint32_t* pixels = image->GetPixels();
    EXPECT_EQ(pixels[0], 0x00102030u);
    EXPECT_EQ(pixels[1], 0x7F405060u);
    // One reference is the manager's, the other this handle's.
    EXPECT_EQ(button.mSharedImage->mRefCount, 2);

    Glim::SharedImageHandle glow;
    manager.GetImage("glow", glow);
    ASSERT_NE(glow.GetImage(), nullptr);
    // Alpha 0x40 comes from the grey of _glow.png, the colour FF8000 from the entry's alphacolor.
    EXPECT_EQ(dynamic_cast<Glim::MemoryImage*>(glow.GetImage())->GetPixels()[0], 0x40FF8000u);
    // This colour is global to the image library, so it must be white after the load, or later
    // alpha-only images would take on this entry's orange.
    EXPECT_EQ(ImageLib::AlphaOnlyColor.load(), 0xFFFFFFu);

    // Drops the manager's references only. The two handles still hold their images, so both are
    // released, and a frame is run, before the count of shared images is expected to be zero.
    manager.DeleteResources("Menu");
    EXPECT_FALSE(manager.IsGroupLoaded("menu"));
    button.Release();
    glow.Release();
    m_app.UpdateFrame();
    EXPECT_EQ(m_app.GetSharedImageCount(), 0u);
}

struct LoadErrorCase {
    const char* name;
    std::string entries;
    std::string error;
};

// The load fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ResourceManagerLoadErrors : public ResourceManagerLoad, public ::testing::WithParamInterface<LoadErrorCase> {};

TEST_P(ResourceManagerLoadErrors, FailsWithTheText)
{
    // 4 by 2 pixels against 2 by 2 for half.png, so the two can never match as picture and alpha
    // image.
    PutPng("a.png", 4, 2, Pixels(8, 0xFF000000u));
    PutPng("half.png", 2, 2, Pixels(4, 0xFFFFFFFFu));

    Manager manager(&m_app);
    // These descriptions are well formed; their faults show only when the group is loaded, so a
    // parse error here would mean a broken case.
    ASSERT_TRUE(manager.ParseResourcesBuffer(Description(GetParam().entries), "test.xml"))
        << manager.GetErrorText();
    EXPECT_FALSE(manager.LoadResources("Menu"));
    EXPECT_EQ(manager.GetErrorText(), GetParam().error + " on Line 1 in File 'test.xml'");
    EXPECT_FALSE(manager.IsGroupLoaded("Menu"));
    // Once failed, nothing more loads.
    EXPECT_FALSE(manager.LoadNextResource());
}

// In "AlphaGridSize" four columns cut the 4 by 2 picture into cells of 1 by 2, while half.png is 2
// by 2. An alpha grid must match one cell, not the whole picture.
INSTANTIATE_TEST_SUITE_P(
    ResourceManager, ResourceManagerLoadErrors,
    ::testing::Values(
        LoadErrorCase{"MissingImage", "<Image path=\"none.png\"/>", "Failed to load image: none.png"},
        LoadErrorCase{"AlphaImageSize", "<Image path=\"a.png\" alphaimage=\"half.png\"/>",
                      "AlphaImage size mismatch between a.png and half.png"},
        LoadErrorCase{"AlphaGridSize", "<Image path=\"a.png\" alphagrid=\"half.png\" cols=\"4\"/>",
                      "GridAlphaImage size mismatch between a.png and half.png"},
        // No sound manager is reachable from the framework yet.
        LoadErrorCase{"Sound", "<Sound path=\"click.ogg\"/>", "Out of free sound ids"},
        LoadErrorCase{"RefFont", "<Font path=\"!ref:title\"/>", "Ref font not found: title"},
        LoadErrorCase{"MissingFont", "<Font path=\"fonts\\none.txt\"/>", "Failed to load font: fonts\\none.txt"}),
    [](const ::testing::TestParamInfo<LoadErrorCase>& info) { return std::string(info.param.name); });

// Two columns split the 4 by 1 strip into cells of 2 by 1, the size of cell.png. Its alphas 0x00
// and 0x90 are laid over both cells, giving 00, 90, 00, 90 while the colour 336699 stays.
TEST_F(ResourceManagerLoad, AlphaGridRepeatsOverEveryCell)
{
    PutPng("strip.png", 4, 1, Pixels(4, 0xFF336699u));
    PutPng("cell.png", 2, 1, {0xFF000000u, 0xFF909090u});

    Manager manager(&m_app);
    ASSERT_TRUE(manager.ParseResourcesBuffer(
        Description("<Image path=\"strip.png\" alphagrid=\"cell.png\" cols=\"2\" nopal=\"\"/>"), "test.xml"));
    ASSERT_TRUE(manager.LoadResources("Menu")) << manager.GetErrorText();

    Glim::SharedImageHandle strip;
    manager.GetImage("strip", strip);
    auto* image = dynamic_cast<Glim::MemoryImage*>(strip.GetImage());
    ASSERT_NE(image, nullptr);
    const uint32_t* pixels = image->GetPixels();
    // Copied into a vector so that a failure prints all four pixels at once.
    EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + 4),
              (std::vector<uint32_t>{0x00336699u, 0x90336699u, 0x00336699u, 0x90336699u}));
    // The column count of the entry is passed on to the loaded image.
    EXPECT_EQ(image->mNumCols, 2);
}

}  // namespace
