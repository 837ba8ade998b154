#pragma once

// Image helpers of the framework that stand beside the application object's
// image registry (GlimAppBase, GlimAppImages.cpp).

#include <memory>

#include "graphics/Rect.h"

namespace Glim {

class DDImage;
class Image;

// A new surface image of the application's display (none without an
// application) holding `rect` of `source`, with the source's cell rows,
// columns and animation record. The caller owns it. Main thread.
std::unique_ptr<DDImage> CopyImageRect(const Rect& rect, Image* source);

}  // namespace Glim
