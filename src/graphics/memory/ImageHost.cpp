/*
 * Keeps the registered host as a plain pointer that it neither owns nor deletes, and asks for the
 * host's display again on each format request, so a host registered late takes effect at once.
 */
#include "graphics/memory/ImageHost.h"

#include "graphics/Image.h"

namespace Glim {

namespace {

ImageHost* gImageHost = nullptr;

NativeDisplay MakeDefaultFormat() {
    NativeDisplay format;
    format.SetPixelFormat(32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu);
    return format;
}

}  // namespace

void SetImageHost(ImageHost* host) {
    gImageHost = host;
}

ImageHost* GetImageHost() {
    return gImageHost;
}

const NativeDisplay& GetHostDisplayFormat() {
    static const NativeDisplay defaultFormat = MakeDefaultFormat();
    if (gImageHost != nullptr) {
        if (const NativeDisplay* display = gImageHost->GetDisplay()) {
            return *display;
        }
    }
    return defaultFormat;
}

}  // namespace Glim
