#pragma once

// The span fillers behind the table, by format group. Private to the
// rasteriser; InitFillers is their only user.

#include <cstdint>

#include "graphics/raster/TriRaster.h"

namespace Glim::TriRaster::Detail {

// Untextured vertex-colour fillers; the tinted ones scale the vertex colours
// of their own copies of the records by the tint.
void FillGouraudArgb(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                     const Tint* tint);
void FillGouraudTintArgb(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                         const Tint* tint);
void FillGouraudRgb32(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                      const Tint* tint);
void FillGouraudTintRgb32(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                          const Tint* tint);
void FillGouraudRgb565(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                       const Tint* tint);
void FillGouraudTintRgb565(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                           const Tint* tint);
void FillGouraudRgb555(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                       const Tint* tint);
void FillGouraudTintRgb555(const FixedVertex* vertices, void* pixels, uint32_t pitch, const TextureInfo* texture,
                           const Tint* tint);

// The textured filler of a group for exactly the mode set `mode` (which holds
// FILL_TEXTURED). The RGB32 group answers modes FILL_TEXTURED and
// FILL_TEXTURED | FILL_BILINEAR with the ARGB fillers, which never read the
// destination and write an opaque top byte.
FillFunc ArgbTexturedFiller(uint32_t mode);
FillFunc Rgb32TexturedFiller(uint32_t mode);
FillFunc Rgb565TexturedFiller(uint32_t mode);
FillFunc Rgb555TexturedFiller(uint32_t mode);

}  // namespace Glim::TriRaster::Detail
