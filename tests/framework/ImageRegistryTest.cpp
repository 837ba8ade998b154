// The application's image registry, its shared images and its image loaders,
// on an initialised test application whose file store serves a temporary
// folder.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/AppTestSupport.h"
#include "framework/GlimAppImages.h"
#include "graphics/surface/DDImage.h"
#include "graphics/codecs/ImageFileTestSupport.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/memory/SharedImageHandle.h"
#include "graphics/Transform.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace ImageRegistryCases {

using ImageFileTest::Pixels;

// Copies the pixels out for comparison. An image without pixels gives an empty vector, so a failed
// load shows up as a mismatch and not as a read through a null pointer.
std::vector<uint32_t> PixelsOf(Glim::MemoryImage& image)
{
    const uint32_t* pixels = image.GetPixels();
    return pixels != nullptr ? std::vector<uint32_t>(pixels, pixels + image.PixelCount()) : std::vector<uint32_t>{};
}

// An initialised application; Put writes files the store serves.
class ImageAppFixture : public AppTest::AppFixture {
protected:
    void SetUp() override
    {
        // The application comes up before the file store and goes down after it. The folder is a
        // member, so it outlasts both.
        InitApp();
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
    }
    void TearDown() override
    {
        Glim::GroupFileStore::Shutdown();
        AppFixture::TearDown();
    }
    // A PNG of `pixels`; the store sees it at once.
    void PutPng(const std::string& relative, int32_t width, int32_t height, const Pixels& pixels)
    {
        m_folder.Write(relative, ImageFileTest::MakePng(ImageFileTest::RgbaPng(width, height, pixels)));
        // Initialising again after the write lets the store take in the new file.
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
    }
    // Returns the image the handle ends up with, or null when the file can't be loaded. Whatever
    // the handle held before is let go by the call, so tests can reuse a handle. The flag tells
    // whether a new record was made, not whether loading worked.
    Glim::Image* Request(Glim::SharedImageHandle& handle, const std::string& name, const std::string& variant,
                         bool* isNew = nullptr)
    {
        m_app.FindOrCreateSharedImage(handle, name, variant, isNew);
        return handle.GetImage();
    }

    TestSupport::TempFolder m_folder;
};

// Covers three kinds of alpha: opaque at top left and bottom right, half translucent at top right
// and fully transparent at bottom left.
const Pixels kTwoByTwo = {0xFF102030u, 0x80405060u, 0x00708090u, 0xFFA0B0C0u};

// ---------------------------------------------------------------------------
// Registry

using ImageRegistryTest = ImageAppFixture;

TEST_F(ImageRegistryTest, ImagesAreRegisteredForTheirWholeLife)
{
    auto memory = std::make_unique<Glim::MemoryImage>();
    auto surface = std::make_unique<Glim::DDImage>(m_app.GetDDInterface());
    // Kept as bare addresses. After the images are gone they serve as lookup keys and are not
    // dereferenced.
    Glim::MemoryImage* memoryPointer = memory.get();
    Glim::MemoryImage* surfacePointer = surface.get();
    EXPECT_TRUE(m_app.IsImageRegistered(memoryPointer));
    EXPECT_TRUE(m_app.IsImageRegistered(surfacePointer));

    memory.reset();
    surface.reset();
    EXPECT_FALSE(m_app.IsImageRegistered(memoryPointer));
    EXPECT_FALSE(m_app.IsImageRegistered(surfacePointer));
}

// While another thread holds the display lock, an image can neither join
// nor leave the set. One-sided: a registry that takes the lock always passes;
// one that does not is caught as soon as the worker gets to run.
TEST_F(ImageRegistryTest, RegistrationAndRemovalWaitForTheDisplayLock)
{
    // The lock is recursive, so this thread could take it again without waiting. Blocking can be
    // observed from a second thread alone.
    std::recursive_mutex& displayLock = m_app.GetDDInterface()->GetLock();
    const size_t before = m_app.m_ImageSet.size();

    // Lives outside both blocks because the first worker creates the image and the second one
    // destroys it.
    std::unique_ptr<Glim::MemoryImage> image;
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    {
        std::unique_lock hold(displayLock);
        std::thread worker([&] {
            started = true;
            image = std::make_unique<Glim::MemoryImage>();
            done = true;
        });
        // Waits until the worker is running; otherwise an unfinished worker would prove nothing.
        while (!started)
            std::this_thread::yield();
        // A bounded number of yields gives the worker time to go wrong. It can't wait for a
        // signal, because a correct worker stays blocked here.
        for (int i = 0; i < 2000; ++i)
            std::this_thread::yield();
        EXPECT_FALSE(done);
        EXPECT_EQ(m_app.m_ImageSet.size(), before);
        // Must come before the join: the worker needs this lock to finish, so joining while
        // holding it would deadlock.
        hold.unlock();
        worker.join();
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(m_app.IsImageRegistered(image.get()));

    started = false;
    done = false;
    {
        std::unique_lock hold(displayLock);
        std::thread worker([&] {
            started = true;
            image.reset();
            done = true;
        });
        while (!started)
            std::this_thread::yield();
        for (int i = 0; i < 2000; ++i)
            std::this_thread::yield();
        EXPECT_FALSE(done);
        // The image is still counted, since its destructor has to wait for the lock before it can
        // leave the set.
        EXPECT_EQ(m_app.m_ImageSet.size(), before + 1);
        hold.unlock();
        worker.join();
    }
    EXPECT_EQ(m_app.m_ImageSet.size(), before);
}

TEST_F(ImageRegistryTest, LoaderMakesSurfaceImageWithAlphaCompanion)
{
    // The picture itself is fully opaque, so alpha values other than FF in the result must come
    // from the companion.
    PutPng("art/pic.png", 2, 2, {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu});
    // Grey companion: its blue byte becomes each pixel's alpha.
    PutPng("art/_pic.png", 2, 2, {0xFF000000u, 0xFF808080u, 0xFFFFFFFFu, 0xFF404040u});

    std::unique_ptr<Glim::DDImage> image = m_app.LoadImageFile("art\\pic.png", 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mFilePath, "art\\pic.png");
    EXPECT_EQ(image->m_pDDInterface, m_app.GetDDInterface());
    EXPECT_TRUE(m_app.IsImageRegistered(image.get()));
    // The companion's blue bytes 00, 80, FF and 40 become the alpha bytes in the same order, while
    // the colours stay as they were.
    EXPECT_EQ(PixelsOf(*image), (Pixels{0x00112233u, 0x80445566u, 0xFF778899u, 0x40AABBCCu}));

    EXPECT_EQ(m_app.LoadImageFile("art\\missing.png", 0), nullptr);
}

TEST_F(ImageRegistryTest, HitMaskLoaderMarksSolidPixels)
{
    // The values straddle the limit for a solid pixel: an alpha of AF doesn't count and B0 does.
    // Pixels run row by row, so these two are at (1, 0) and (0, 1).
    PutPng("mask.png", 2, 2, {0xFF000000u, 0xAF000000u, 0xB0000000u, 0x00000000u});

    std::unique_ptr<Glim::DDImage> image;
    std::unique_ptr<Glim::HitMask> mask;
    m_app.LoadImageWithHitMask("mask.png", image, mask);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(image->mFilePath, "mask.png");
    // Analysed on load: translucent pixels are known at once.
    EXPECT_TRUE(image->mHasTranslucency);
    EXPECT_TRUE(mask->Test(0, 0));
    EXPECT_FALSE(mask->Test(1, 0));
    EXPECT_TRUE(mask->Test(0, 1));
    EXPECT_FALSE(mask->Test(1, 1));

    // Both outputs still hold the earlier results here, so this also shows that a failed load
    // clears them.
    m_app.LoadImageWithHitMask("nothing.png", image, mask);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(mask, nullptr);
}

TEST_F(ImageRegistryTest, CopyImageRectKeepsAlphaAndCells)
{
    Glim::MemoryImage source;
    source.CopyPixelsFrom(kTwoByTwo.data(), 2, 2, true);
    source.mNumRows = 2;
    source.mNumCols = 2;

    // The rectangle is x, y, width, height, so this takes the right column: 0x80405060 above
    // 0xFFA0B0C0.
    std::unique_ptr<Glim::DDImage> copy = Glim::CopyImageRect(Glim::Rect{1, 0, 1, 2}, &source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mWidth, 1);
    EXPECT_EQ(copy->mHeight, 2);
    // The cell counts are taken over unchanged even though the copy covers just part of the
    // source.
    EXPECT_EQ(copy->mNumRows, 2);
    EXPECT_EQ(copy->mNumCols, 2);
    std::vector<uint32_t> pixels = PixelsOf(*copy);
    ASSERT_EQ(pixels.size(), 2u);
    // The blend may round each channel by one; the alpha must survive, the
    // translucent pixel's included, instead of being flattened.
    EXPECT_EQ(pixels[1] >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>((pixels[1] >> 16) & 0xFF), 0xA0, 1);
    EXPECT_NEAR(static_cast<int>(pixels[1] & 0xFF), 0xC0, 1);
    EXPECT_EQ(pixels[0] >> 24, 0x80u);
}

// ---------------------------------------------------------------------------
// Shared images

using SharedImageTest = ImageAppFixture;

TEST_F(SharedImageTest, NameAndVariantAreComparedAsTheStoreComparesNames)
{
    // One file backs all the requests below, so differences between the results come from the
    // names and variants.
    PutPng("images/a.png", 2, 2, kTwoByTwo);

    Glim::SharedImageHandle first;
    Glim::SharedImageHandle second;
    Glim::SharedImageHandle other;
    bool isNew = false;
    Glim::Image* image = Request(first, "images\\a.png", "blue", &isNew);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(image->mWidth, 2);

    EXPECT_EQ(Request(second, "IMAGES\\A.PNG", "Blue", &isNew), image);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(first.mSharedImage, second.mSharedImage);
    // Two handles share one record, and each adds a reference to it.
    EXPECT_EQ(first.mSharedImage->mRefCount, 2);
    Glim::SharedImageHandle slashed;
    EXPECT_EQ(Request(slashed, "Images/A.png", "BLUE", &isNew), image);
    EXPECT_FALSE(isNew);

    // The same file under another variant gets its own record and its own image, which brings the
    // count to two.
    EXPECT_NE(Request(other, "images\\a.png", "red", &isNew), image);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(m_app.GetSharedImageCount(), 2u);
}

TEST_F(SharedImageTest, UnusedRecordIsDeletedAtTheNextUpdateOnly)
{
    PutPng("a.png", 2, 2, kTwoByTwo);
    PutPng("b.png", 2, 2, kTwoByTwo);
    Glim::SharedImageHandle a;
    Glim::SharedImageHandle b;
    auto* imageA = dynamic_cast<Glim::MemoryImage*>(Request(a, "a.png", ""));
    ASSERT_NE(imageA, nullptr);
    ASSERT_NE(Request(b, "b.png", ""), nullptr);

    // Releasing drops the reference but leaves record and image in place until the next update, so
    // raw pointers such as imageA stay valid up to then.
    a.Release();
    EXPECT_EQ(m_app.GetSharedImageCount(), 2u);
    EXPECT_TRUE(m_app.IsImageRegistered(imageA));

    m_app.UpdateFrame();
    EXPECT_EQ(m_app.GetSharedImageCount(), 1u);
    EXPECT_FALSE(m_app.IsImageRegistered(imageA));
    EXPECT_NE(b.GetImage(), nullptr);

    // A record released and taken again before the update survives it.
    b.Release();
    // The different spelling finds the waiting record and raises its count again before the update
    // can collect it.
    ASSERT_NE(Request(b, "B.PNG", ""), nullptr);
    m_app.UpdateFrame();
    EXPECT_EQ(m_app.GetSharedImageCount(), 1u);
}

TEST_F(SharedImageTest, RequestingAgainLetsGoOfWhatTheHandleHeld)
{
    PutPng("a.png", 2, 2, kTwoByTwo);
    PutPng("b.png", 2, 2, kTwoByTwo);
    Glim::SharedImageHandle handle;
    ASSERT_NE(Request(handle, "a.png", ""), nullptr);
    Glim::SharedImage* recordA = handle.mSharedImage;

    ASSERT_NE(Request(handle, "b.png", ""), nullptr);
    // Reading the old record is still allowed at this point because it is deleted in the update
    // that follows. After that the pointer must not be used.
    EXPECT_EQ(recordA->mRefCount, 0);
    m_app.UpdateFrame();
    EXPECT_EQ(m_app.GetSharedImageCount(), 1u);

    // An image the handle owns is deleted by the request.
    Glim::SharedImageHandle owner;
    auto* own = new Glim::MemoryImage();
    owner.AssignImage(own);
    // Marks the image as owned by the handle, which makes the handle responsible for deleting it.
    owner.mDeleteImage = true;
    ASSERT_TRUE(m_app.IsImageRegistered(own));
    Request(owner, "b.png", "");
    EXPECT_FALSE(m_app.IsImageRegistered(own));
    // The handle now refers to the shared record alone, the same one the first handle uses.
    EXPECT_EQ(owner.mImage, nullptr);
    EXPECT_EQ(owner.mSharedImage, handle.mSharedImage);
}

TEST_F(SharedImageTest, BangNameGetsAnEmptySurfaceImageWithoutReadingAFile)
{
    // A file of that very name exists and must not be read.
    PutPng("!canvas.png", 2, 2, kTwoByTwo);

    Glim::SharedImageHandle handle;
    bool isNew = false;
    auto* image = dynamic_cast<Glim::DDImage*>(Request(handle, "!canvas.png", "", &isNew));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(isNew);
    // The file is 2 by 2, so a size of zero shows that it was not loaded.
    EXPECT_EQ(image->mWidth, 0);
    EXPECT_EQ(image->mHeight, 0);
    // The image is already tied to the display interface, although it has no size yet.
    EXPECT_EQ(image->m_pDDInterface, m_app.GetDDInterface());
}

TEST_F(SharedImageTest, MissingFileStillCountsAsAReference)
{
    Glim::SharedImageHandle first;
    Glim::SharedImageHandle second;
    bool isNew = false;
    EXPECT_EQ(Request(first, "nowhere.png", "", &isNew), nullptr);
    // A new record is reported even though there is no image, so callers have to check the image
    // separately.
    EXPECT_TRUE(isNew);
    ASSERT_NE(first.mSharedImage, nullptr);
    EXPECT_EQ(first.mSharedImage->mRefCount, 1);

    EXPECT_EQ(Request(second, "NOWHERE.PNG", "", &isNew), nullptr);
    // The record of the failed load is found again under the other spelling and shared like any
    // other, with a null image and a second reference.
    EXPECT_FALSE(isNew);
    EXPECT_EQ(first.mSharedImage->mRefCount, 2);
}

}  // namespace
