/*
 * Both callbacks take the label from libpng's error pointer, or "?" when it is null; after a
 * warning libpng carries on, after an error control leaves by png_longjmp.
 */
#include "graphics/codecs/PngMessages.h"

#include "storage/Common.h"

namespace ImageLib {

void PngErrorToTrace(png_structp png, png_const_charp message)
{
    const auto* name = static_cast<const char*>(png_get_error_ptr(png));
    Glim::DebugPrintf("ImageLib: %s: libpng error: %s\n", name ? name : "?", message);
    png_longjmp(png, 1);
}

void PngWarningToTrace(png_structp png, png_const_charp message)
{
    const auto* name = static_cast<const char*>(png_get_error_ptr(png));
    Glim::DebugPrintf("ImageLib: %s: libpng warning: %s\n", name ? name : "?", message);
}

} // namespace ImageLib
