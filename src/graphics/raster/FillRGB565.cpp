// Textured fillers for 16-bit 5-6-5 destinations. The bodies are shared with
// the 5-5-5 group; only the pixel layout is this file's.

#include <cstdint>

#include "graphics/raster/Fill16.h"
#include "graphics/raster/Fillers.h"

namespace Glim::TriRaster::Detail {

FillFunc Rgb565TexturedFiller(uint32_t mode) { return TexturedFiller16<Rgb565>(mode); }

}  // namespace Glim::TriRaster::Detail
