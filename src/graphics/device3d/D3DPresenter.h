#pragma once

// The device of the full-screen presenter (hxBliter), made by the 3-D layer.

#include <memory>
#include <string>

#include "graphics/device3d/DDInterface3D.h"

namespace Platform {
class Direct3DDriver;
class Display;
class Surface;
}  // namespace Platform

namespace Glim {

// Null, with `failure` set to the presenter's trace text, when Direct3D, the
// device on `renderSurface` or its capabilities cannot be had.
std::unique_ptr<D3DPresenterDevice> MakeD3DPresenter(Platform::Direct3DDriver& driver, Platform::Display& display,
                                                     Platform::Surface& renderSurface, std::string& failure);

}  // namespace Glim
