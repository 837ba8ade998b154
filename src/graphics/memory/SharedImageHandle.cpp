/*
 * Counts handles on shared image records and switches a handle between a shared record and its own
 * image, releasing the old hold first.
 */
#include "graphics/memory/SharedImageHandle.h"

#include "graphics/memory/ImageHost.h"

namespace Glim {

void SharedImageHandle::Release() {
    if (mDeleteImage && mImage != nullptr) {
        delete mImage;
    }
    mImage = nullptr;
    if (mSharedImage != nullptr) {
        if (--mSharedImage->mRefCount == 0) {
            // Without a host no purge is requested, but the count still stays at 0.
            if (ImageHost* host = GetImageHost()) {
                host->RequestSharedImagePurge();
            }
        }
        mSharedImage = nullptr;
    }
}

void SharedImageHandle::Assign(const SharedImageHandle& other) {
    // Releasing here would lose the own image and could take a count of 1 to 0.
    if (&other == this) {
        return;
    }
    SharedImage* shared = other.mSharedImage;
    Release();
    mSharedImage = shared;
    if (mSharedImage != nullptr) {
        ++mSharedImage->mRefCount;
    }
}

void SharedImageHandle::AssignImage(Image* image) {
    Release();
    mImage = image;
}

Image* SharedImageHandle::GetImage() const {
    if (mImage != nullptr) {
        return mImage;
    }
    return mSharedImage != nullptr ? mSharedImage->mImage.get() : nullptr;
}

}  // namespace Glim
