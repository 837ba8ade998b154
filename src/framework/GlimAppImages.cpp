// The application object's image registry, its shared images and its image
// loaders. Every memory image registers here for its whole life so that
// display-dependent copies can be dropped before the display is rebuilt and
// remade afterwards.

#include "framework/GlimAppImages.h"

#include <cctype>
#include <utility>
#include <vector>

#include "framework/GlimAppBase.h"
#include "framework/ResourceManager.h"
#include "graphics/device3d/D3DInterface.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/device3d/DDInterface3D.h"
#include "graphics/Graphics.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/Transform.h"
#include "storage/GroupFileStore.h"

namespace Glim {

namespace {

// Per character with the C library, as the map's keys have always been made;
// the C locale is never changed, so only ASCII letters move.
std::string UpperCased(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

}  // namespace

void GlimAppBase::CreateImageServices()
{
    // Without the codec JPEG-2000 files simply do not load.
    ImageLib::LoadJpeg2000Codec();
    m_pResourceManager = std::make_unique<ResourceManager>(this);
}

void GlimAppBase::DeleteImageServices()
{
    m_pResourceManager.reset();

    // Deleted outside the lock: an image's destructor unregisters itself,
    // and the records must be out of the map before that.
    std::map<SharedImageKey, SharedImage> records;
    {
        std::lock_guard lock(ImageLock());
        records.swap(m_SharedImageMap);
        m_bPurgeSharedImages = false;
    }
    records.clear();
}

// ---------------------------------------------------------------------------
// Registry

std::recursive_mutex& GlimAppBase::ImageLock()
{
    // The display is made once, on the main thread before the other
    // framework threads start, and deleted after they ended.
    return m_pDDInterface ? m_pDDInterface->GetLock() : m_ImageLock;
}

void GlimAppBase::RegisterImage(MemoryImage* image)
{
    std::lock_guard lock(ImageLock());
    m_ImageSet.insert(image);
}

void GlimAppBase::UnregisterImage(MemoryImage* image)
{
    std::lock_guard lock(ImageLock());
    m_ImageSet.erase(image);
    // While the display is being deleted m_pDDInterface is already null, so
    // its own images never reach a half-destroyed 3-D layer.
    if (m_pDDInterface && m_pDDInterface->m_pD3DInterface)
        m_pDDInterface->m_pD3DInterface->RemoveImage(image);
}

bool GlimAppBase::IsImageRegistered(MemoryImage* image)
{
    std::lock_guard lock(ImageLock());
    return m_ImageSet.count(image) != 0;
}

void GlimAppBase::RemoveTexture(MemoryImage* image)
{
    if (m_pDDInterface && m_pDDInterface->m_pD3DInterface)
        m_pDDInterface->m_pD3DInterface->RemoveImage(image);
}

bool GlimAppBase::ReadTexturePixels(MemoryImage* image, uint32_t* pixels)
{
    return m_pDDInterface && m_pDDInterface->m_pD3DInterface &&
           m_pDDInterface->m_pD3DInterface->ReadTexturesBack(image, pixels);
}

void GlimAppBase::ReleaseAllImageData()
{
    // A copy, walked under the lock: an image may register others while it
    // reads its surface back, and the loading thread may delete images.
    std::lock_guard lock(ImageLock());
    std::vector<MemoryImage*> images(m_ImageSet.begin(), m_ImageSet.end());
    for (MemoryImage* image : images) {
        if (m_ImageSet.count(image) != 0)
            image->DeleteNativeCopy();
    }
}

void GlimAppBase::ReleaseAllImageSurfacesKeepingPixels()
{
    std::lock_guard lock(ImageLock());
    std::vector<MemoryImage*> images(m_ImageSet.begin(), m_ImageSet.end());
    for (MemoryImage* image : images) {
        if (m_ImageSet.count(image) != 0)
            image->ReleaseDisplaySurface();
    }
}

void GlimAppBase::ReleaseAllImageSurfaces()
{
    std::lock_guard lock(ImageLock());
    std::vector<MemoryImage*> images(m_ImageSet.begin(), m_ImageSet.end());
    for (MemoryImage* image : images) {
        if (m_ImageSet.count(image) != 0)
            image->DeleteExtraCopies();
    }
}

void GlimAppBase::RestoreAllImages()
{
    std::lock_guard lock(ImageLock());
    std::vector<MemoryImage*> images(m_ImageSet.begin(), m_ImageSet.end());
    for (MemoryImage* image : images) {
        if (m_ImageSet.count(image) != 0)
            image->ReapplyLoadFlags();
    }
}

// ---------------------------------------------------------------------------
// Shared images

void GlimAppBase::RequestSharedImagePurge()
{
    // Handles are released on the loading thread too.
    std::lock_guard lock(ImageLock());
    m_bPurgeSharedImages = true;
}

void GlimAppBase::FindOrCreateSharedImage(SharedImageHandle& handle, const std::string& fileName,
                                          const std::string& variant, bool* isNew)
{
    // One file is one record, however its name is spelt.
    SharedImageKey key(GroupFileStore::NameKey(fileName), UpperCased(variant));

    SharedImage* record = nullptr;
    bool inserted = false;
    {
        std::lock_guard lock(ImageLock());
        auto [it, made] = m_SharedImageMap.try_emplace(key);
        record = &it->second;
        inserted = made;
        // The old reference goes first: an own image is deleted when the
        // handle owns it, a record loses a user (and asks for a purge at 0).
        // Clearing the fields before this would leak both.
        handle.Release();
        handle.mDeleteImage = false;
        handle.mSharedImage = record;
        ++record->mRefCount;
    }
    if (isNew != nullptr)
        *isNew = inserted;
    if (!inserted)
        return;

    // Read outside the lock; the handle's reference keeps the record alive
    // until the image is in.
    std::unique_ptr<Image> image;
    if (!key.first.empty() && key.first[0] == '!')
        image = std::make_unique<DDImage>(m_pDDInterface.get());
    else
        image = LoadImageFile(fileName, 0);

    std::lock_guard lock(ImageLock());
    record->mImage = std::move(image);
}

void GlimAppBase::PurgeSharedImages()
{
    std::map<SharedImageKey, SharedImage> unused;
    {
        std::lock_guard lock(ImageLock());
        if (!m_bPurgeSharedImages)
            return;
        for (auto it = m_SharedImageMap.begin(); it != m_SharedImageMap.end();) {
            if (it->second.mRefCount == 0)
                unused.insert(m_SharedImageMap.extract(it++));
            else
                ++it;
        }
        m_bPurgeSharedImages = false;
    }
    // `unused` deletes the images here; each unregisters itself under the lock.
}

size_t GlimAppBase::GetSharedImageCount()
{
    std::lock_guard lock(ImageLock());
    return m_SharedImageMap.size();
}

// ---------------------------------------------------------------------------
// Loaders

std::unique_ptr<DDImage> GlimAppBase::LoadImageFile(const std::string& path, int flags)
{
    std::unique_ptr<ImageLib::Image> picture = ResourceManager::LoadImageFile(path);
    if (!picture)
        return nullptr;
    auto image = std::make_unique<DDImage>(m_pDDInterface.get());
    image->mFilePath = path;
    image->CopyPixelsFrom(picture->GetBits(), picture->GetWidth(), picture->GetHeight(), flags != 0);
    return image;
}

void GlimAppBase::LoadImageWithHitMask(const std::string& path, std::unique_ptr<DDImage>& image,
                                       std::unique_ptr<HitMask>& hitMask)
{
    std::unique_ptr<ImageLib::Image> picture = ImageLib::GetImage(path, true);
    if (!picture) {
        image.reset();
        hitMask.reset();
        return;
    }
    image = std::make_unique<DDImage>(m_pDDInterface.get());
    image->mFilePath = path;
    image->CopyPixelsFrom(picture->GetBits(), picture->GetWidth(), picture->GetHeight(), true);
    hitMask = std::make_unique<HitMask>(picture->GetWidth(), picture->GetHeight(), picture->GetBits());
}

std::unique_ptr<DDImage> CopyImageRect(const Rect& rect, Image* source)
{
    DDInterface* display = gGlimAppBase != nullptr ? gGlimAppBase->GetDDInterface() : nullptr;
    auto image = std::make_unique<DDImage>(display);
    image->Resize(rect.mWidth, rect.mHeight);
    // Cleared pixels count as transparent, so the draw below keeps the
    // source's alpha in memory instead of flattening it onto a surface.
    image->ClearPixels();
    image->AnalysePixels();
    if (source != nullptr) {
        Graphics graphics(image.get());
        graphics.DrawImage(source, -rect.mX, -rect.mY);
        image->CopyAnimInfo(*source);
    }
    return image;
}

}  // namespace Glim
