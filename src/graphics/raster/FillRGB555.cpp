// Textured fillers for 16-bit 5-5-5 destinations. Each writes the same pixels
// as its 5-6-5 twin, in the same order, with green one bit shorter and bit 15
// cleared wherever it writes.

#include <cstdint>

#include "graphics/raster/Fill16.h"
#include "graphics/raster/Fillers.h"

namespace Glim::TriRaster::Detail {

FillFunc Rgb555TexturedFiller(uint32_t mode) { return TexturedFiller16<Rgb555>(mode); }

}  // namespace Glim::TriRaster::Detail
