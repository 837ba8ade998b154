#pragma once

// The one display object of the application. It owns the DirectDraw objects,
// the primary surface, the back buffer (full screen) or video-memory copy
// (windowed), the draw surface every frame is drawn into, the cursor-area
// surfaces, the screen image that wraps the draw surface, and the seam to the
// Direct3D layer. It also carries the screen's pixel format (its
// NativeDisplay part) and the lookup and saturation tables the surface
// blitters use.
//
// The application calls Init for every (re)initialisation of the display and
// Redraw once per frame. Init reports one of DDResult; a failing DirectDraw
// call leaves its text in m_sLastError.
//
// Threads: everything runs on the main thread except SetCursorPos, which the
// cursor thread calls. m_CritSect is the display lock of the whole program; it
// is re-entrant and is taken by Init, CreateSurface, SetDrawToVideoMemory,
// AddImage, RemoveImage, ReleaseAll, Redraw and the cursor operations. The
// window lock is always taken before it, never while it is held.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "graphics/DirtyRegion.h"
#include "graphics/surface/DDInterfaceHost.h"
#include "graphics/Image.h"
#include "graphics/Rect.h"
#include "platform/display/Display.h"

namespace Platform {
class Window;
}  // namespace Platform

namespace Glim {

class D3DCapabilityTester;
class D3DLayer;
class DDImage;
class ImageHost;
class MemoryImage;
class hxBliter;

// Results of DDInterface::Init.
enum DDResult : int {
    RESULT_OK = 0,
    RESULT_FAIL = 1,                  // the clipper could not be made
    RESULT_DD_CREATE_FAIL = 2,        // no DirectDraw object
    RESULT_SURFACE_FAIL = 3,          // primary, back buffer, draw or cursor-area surface
    RESULT_EXCLUSIVE_FAIL = 4,        // exclusive full-screen level refused
    RESULT_DISPCHANGE_FAIL = 5,       // display mode refused
    RESULT_INVALID_COLORDEPTH = 6,    // the screen is neither 16 nor 32 bits per pixel
    RESULT_3D_INIT_FAIL = 7,          // the Direct3D layer did not start; has no name of its own
};

// Divides a and b by their greatest common divisor into out[0], out[1]; with
// b = 0 the result is (1, 0). Both 0 gives (1, 1).
void ReduceRatio(int32_t out[2], int32_t a, int32_t b);

class DDInterface : public NativeDisplay {
public:
    // `app` and `driver` are not owned and must outlive the display. The
    // driver is the program's DirectDraw module; null only in a build that
    // the application's DirectX check would have stopped.
    DDInterface(DDInterfaceHost* app, Platform::DisplayDriver* driver);
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;
    ~DDInterface() override;

    // Sets up the whole display for the window (windowed or full screen) and
    // returns a DDResult. Releases everything of the previous set-up first.
    [[nodiscard]] int Init(Platform::Window* window, bool windowed);

    // The code's name; "RESULT_UNKNOWN" for every code outside 0 to 6.
    static const char* ResultToString(int code);

    // False when the result is not a failure; otherwise sets m_sLastError to
    // "<operation>: <result name>" and returns true.
    bool CheckResult(Platform::HRESULT result, const char* operation);

    // The only way surfaces of this display are made. A failing result is
    // returned unchanged with `out` null. Refuses (DDERR_INVALIDPIXELFORMAT)
    // every surface while the primary is neither 16 nor 32 bits per pixel.
    Platform::HRESULT CreateSurface(const Platform::SurfaceDesc& desc, std::shared_ptr<Platform::Surface>& out);

    // Draws frames into the video-memory secondary surface (on) or into the
    // draw surface (off) and rebuilds the screen image accordingly. The
    // caller hands the new screen image to the widget manager.
    void SetDrawToVideoMemory(bool on);

    // The surface images of this display; called by their constructor and
    // destructor.
    void AddImage(DDImage* image);
    void RemoveImage(DDImage* image);

    // Releases everything Init made; the display is not ready afterwards.
    void ReleaseAll();

    // Presents the draw surface. False when the display is not set up, when
    // 3-D was just switched off after a Direct3D run-time error, or when the
    // final blit or flip failed (m_sLastError says why); the application then
    // initialises the display again. `dirty` (null: the whole frame) is the
    // part of the frame that changed since the last present, in draw-surface
    // pixels: only that is copied, stretched and shown, in a window and full
    // screen alike; an empty region copies nothing.
    [[nodiscard]] bool Redraw(const DirtyRegion* dirty);
    // Frames are drawn into the back buffer, which every flip exchanges:
    // each frame must be drawn again where the last one changed too.
    bool DrawsIntoFlippedBuffer() const;

    // The cursor thread's entry: client coordinates of the main window.
    void SetCursorPos(int32_t x, int32_t y);
    // The software cursor, called with the display lock held. No cursor
    // image is ever given to the display (the game draws its own cursor as a
    // widget), so these only note that no area under a cursor is saved.
    void DrawCursor(Platform::Surface* target, bool onPrimary);
    void RestoreCursorArea(Platform::Surface* target);
    void MoveCursor(Platform::Surface* primary, int32_t x, int32_t y);

    std::recursive_mutex& GetLock() { return m_CritSect; }
    // Where images of this display register (the application's host).
    ImageHost* GetImageHost() const;
    // The process-wide note, made when a surface is created, that the
    // screen's channels are in the usual order (blue below green below red).
    static bool IsUsualChannelOrder();

    DDInterfaceHost* m_pApp;
    Platform::DisplayDriver* m_pDriver;
    // The Direct3D layer (a D3DInterface on the process's software device),
    // made by the constructor; a test may put another in before Init. With
    // none, 3-D stays off.
    std::unique_ptr<D3DLayer> m_pD3DInterface;
    std::unique_ptr<D3DCapabilityTester> m_pD3DTester;  // made by the first Init that runs the test
    bool m_bIs3D = false;

    std::recursive_mutex m_CritSect;
    std::atomic<bool> m_bPresenting{false};  // the cursor thread reads it without the lock

    // The DirectDraw object. One object serves both interfaces here: m_pDD7
    // owns it, m_pDD borrows it.
    Platform::Display* m_pDD = nullptr;
    std::unique_ptr<Platform::Display> m_pDD7;
    std::shared_ptr<Platform::Surface> m_pPrimarySurface;
    // Full screen: the back buffer; windowed: the video-memory copy of the draw surface.
    std::shared_ptr<Platform::Surface> m_pSecondarySurface;
    std::shared_ptr<Platform::Surface> m_pDrawSurface;

    int32_t m_iDrawWidth = 0;
    int32_t m_iDrawHeight = 0;
    int32_t m_DrawRatio[2] = {1, 1};
    int32_t m_iDesktopWidth = 0;
    int32_t m_iDesktopHeight = 0;
    int32_t m_DesktopRatio[2] = {1, 1};
    bool m_bFullScreenPresent = false;  // set by a full-screen set-up and never cleared
    int32_t m_iDisplayWidth = 0;
    int32_t m_iDisplayHeight = 0;
    int32_t m_DisplayRatio[2] = {1, 1};
    Rect m_ScreenRect;  // where the draw surface shows on the primary
    int32_t m_iModeBits = 0;
    std::atomic<int32_t> m_iRefreshHz{60};
    std::atomic<int32_t> m_iFrameMillis{16};

    // Saturation tables of additive blending: 2M + 1 entries, entry i = min(i, M).
    std::vector<int32_t> m_pRedSaturate;
    std::vector<int32_t> m_pGreenSaturate;
    std::vector<int32_t> m_pBlueSaturate;
    // 8-bit channel value to the channel's bits in the screen format.
    int32_t m_iRedLookup[256] = {};
    int32_t m_iGreenLookup[256] = {};
    int32_t m_iBlueLookup[256] = {};

    bool m_bReady = false;
    Platform::Window* m_hWnd = nullptr;
    bool m_bWindowedSetup = false;
    std::unique_ptr<DDImage> m_pScreenImage;
    std::set<DDImage*> m_SurfaceImages;  // not owned
    bool m_bVideoMemoryDraw = false;
    int32_t m_iSetupCount = 0;

    int32_t m_iCursorWidth = 64;
    int32_t m_iCursorHeight = 64;
    std::atomic<int32_t> m_iCursorX{0};
    std::atomic<int32_t> m_iCursorY{0};
    std::atomic<int32_t> m_iCursorDrawnX{0};
    std::atomic<int32_t> m_iCursorDrawnY{0};
    MemoryImage* m_pSoftCursorImage = nullptr;  // nothing sets it
    bool m_bCursorAreaSaved = false;
    std::shared_ptr<Platform::Surface> m_pOldCursorArea;
    std::shared_ptr<Platform::Surface> m_pNewCursorArea;
    std::unique_ptr<DDImage> m_pOldCursorAreaImage;
    std::unique_ptr<DDImage> m_pNewCursorAreaImage;

    std::string m_sLastError;
    std::unique_ptr<hxBliter> m_pBliter;
    // Where the primary holds the frame the last present showed from the
    // frame's surface (empty when it holds none): only there does the next
    // present copy just what changed.
    Platform::Rect m_FrontFrame;

private:
    int InitWindowed(const DDAppSettings& app);
    int InitFullScreen(const DDAppSettings& app);
    Platform::HRESULT CreateDrawSurface();
    int CreateCursorAreas();
    int ReadScreenFormat();
    void ReadRefreshRate();
    std::unique_ptr<DDImage> MakeAttachedImage(const std::shared_ptr<Platform::Surface>& surface);
    // The window of the last Init while it still exists, else null.
    Platform::Window* LiveWindow() const;

    std::weak_ptr<const void> m_WindowLifetime;
};

}  // namespace Glim
