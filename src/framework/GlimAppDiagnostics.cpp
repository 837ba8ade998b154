// Diagnostic keys, screenshots, the image dump and the overlay: not yet
// built; the keys do nothing.

#include "framework/GlimAppBase.h"

#include "graphics/DDImage.h"

namespace Glim {

bool GlimAppBase::HandleDebugKey(int) { return false; }
void GlimAppBase::TakeScreenshot() {}
void GlimAppBase::DumpImages() {}
void GlimAppBase::ShowVideoStats() {}
std::string GlimAppBase::GetSystemInfoText() { return {}; }
std::string GlimAppBase::GetProductVersion(const std::string&) { return {}; }
void GlimAppBase::RefreshDiagnosticOverlay() {}
void GlimAppBase::DrawDiagnosticOverlay() {}

}  // namespace Glim
