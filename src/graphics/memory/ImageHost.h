#pragma once

// What memory images need of the application object, which lives in a layer
// above this one. The application implements ImageHost and registers itself
// with SetImageHost; with no host registered (tests, tools) images register
// nowhere, there is no 3-D layer, and native copies use the default 32-bit
// XRGB screen format.

#include <cstdint>

namespace Glim {

class MemoryImage;
class NativeDisplay;

class ImageHost {
public:
    virtual ~ImageHost() = default;

    // Called from every MemoryImage constructor and destructor. RemoveImage
    // also drops the image's 3-D texture. The host takes the display lock.
    virtual void AddImage(MemoryImage* image) = 0;
    virtual void RemoveImage(MemoryImage* image) = 0;

    // The display whose screen format native copies use; null when there is
    // none yet.
    virtual NativeDisplay* GetDisplay() = 0;

    // True when the display draws through the 3-D device.
    virtual bool Is3DEnabled() = 0;

    // Asks the 3-D layer to drop the image's texture.
    virtual void RemoveTexture(MemoryImage* image) = 0;

    // Asks the 3-D layer to read the image's texture back into `pixels`
    // (width x height words); false when it cannot.
    virtual bool ReadTexturePixels(MemoryImage* image, uint32_t* pixels) = 0;

    // A shared image's use count reached 0: purge unused shared images at the
    // next update.
    virtual void RequestSharedImagePurge() = 0;
};

// The process-wide host; null until the application registers itself. The
// host outlives every image that registered with it.
void SetImageHost(ImageHost* host);
ImageHost* GetImageHost();

// The screen format of the host's display, or the default 32-bit XRGB format
// when there is no host or no display.
const NativeDisplay& GetHostDisplayFormat();

}  // namespace Glim
