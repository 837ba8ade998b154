#pragma once

// A reference to an image that is either shared through the application's
// shared-image table or held by the handle itself.

#include <cstdint>
#include <memory>

#include "graphics/Image.h"

namespace Glim {

// A record of the application's shared-image table: the image (owned by the
// table, may be null) and the number of handles that use it. The table purges
// records whose count has dropped to 0 at its next update.
struct SharedImage {
    std::unique_ptr<Image> mImage;
    int32_t mRefCount = 0;
};

class SharedImageHandle {
public:
    SharedImageHandle() = default;
    SharedImageHandle(const SharedImageHandle&) = delete;
    SharedImageHandle& operator=(const SharedImageHandle&) = delete;
    // Lets go as Release does.
    ~SharedImageHandle() { Release(); }

    // Deletes the own image when mDeleteImage is set, forgets it, and lowers
    // the shared record's count; at 0 the host is asked to purge unused
    // shared images. mDeleteImage keeps its value.
    void Release();
    // Release, then share the other handle's record (not its own image).
    void Assign(const SharedImageHandle& other);
    // Release, then hold `image` as own image (deleted on release only when
    // mDeleteImage is set).
    void AssignImage(Image* image);
    // The own image, else the shared record's image, else null.
    Image* GetImage() const;

    SharedImage* mSharedImage = nullptr;
    Image* mImage = nullptr;
    bool mDeleteImage = false;
};

}  // namespace Glim
