#pragma once

// What the display needs of the application object, which lives in a layer
// above this one. The application implements DDInterfaceHost and hands itself
// to the DDInterface constructor; the host outlives the display.

#include <cstdint>

namespace Glim {

class ImageHost;

// The application's values the display reads, fetched afresh at every Init
// and Redraw so that option changes take effect at the next set-up or present.
struct DDAppSettings {
    int32_t m_iWidth = 800;           // logical size: the draw surface's size
    int32_t m_iHeight = 600;
    int32_t m_iWindowWidth = 800;     // window client size after the work-area fit
    int32_t m_iWindowHeight = 600;
    int32_t m_iFullScreenBitDepth = 32;
    bool m_bUsePageFlipping = true;   // full screen flips instead of blitting to the primary
    bool m_bGdiSurfaceShown = false;  // a system box is up: no flipping
    bool m_bWaitForVSync = false;
    bool m_bSoftVSyncWindowed = true;
    bool m_bTest3D = false;
    bool m_bForce3D = false;
    int32_t m_iMinVidMemory3D = 6;    // megabytes, for the 3-D capability test
    int32_t m_iRecVidMemory3D = 14;
    bool m_bFullScreenDesktopAspect = false;
    bool m_bAutoWidescreen = false;   // the application widened its logical width itself
};

class DDInterfaceHost {
public:
    virtual ~DDInterfaceHost() = default;

    // Main thread, with the display lock held.
    virtual DDAppSettings GetDisplaySettings() = 0;

    // The monitor's refresh rate could not be read or lies outside 60 to
    // 100 Hz: refresh pacing is off for the rest of the run. Main thread.
    virtual void SetVSyncPacingBroken() = 0;

    // The 3-D capability test found no stored result for this adapter.
    // Nothing needs it in this program; the default does nothing.
    virtual void OnNew3DConfiguration() {}

    // Where the display's images register (may be null: nowhere).
    virtual ImageHost* GetImageHost() = 0;
};

}  // namespace Glim
