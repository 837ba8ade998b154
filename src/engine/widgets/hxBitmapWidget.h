#pragma once

// The engine widget of layout class "Bitmap", most of every scene: an image,
// one frame of a strip, grid or frame list, or the current frame of a video
// texture, fetched by name from the image cache on every draw and never kept
// between frames. It colours, scales, turns about an offset pivot, blends
// additively, keys out a colour, distorts its four corners into a triangle
// mesh, leaves fading ghosts of its recent motion and cross-fades frames. A
// bitmap without an image fills its rectangle with its colour (fades).
// Mouse events run named callbacks and a looped hover animation; clicks are
// tested against a mask image.
//
// Values from layouts and animations are outside input: every conversion of
// a float to an integer saturates (NaN gives 0), sizes of zero draw nothing
// and never divide, and the motion history is bounded.
//
// Ownership: the layout manager owns the widget; images, masks, fonts and
// hover animations belong to the image cache and the animation manager.
// Thread: main thread.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/images/hxImageCacheVideo.h"
#include "engine/widgets/hxWidgetEx.h"

namespace Glim {
class DDImage;
class Transform;
struct Rect;
}

// One recorded state of a bitmap for its motion blur.
struct hxMotionSample {
    Glim::Color colour;
    float scale = 1.0f;
    float rotate = 0;   // degrees
    float left = 0;
    float top = 0;
    float time = 0;     // game time, seconds
};

struct hxPointF {
    float x = 0;
    float y = 0;
};

class hxBitmapWidget : public hxWidgetEx<Glim::Widget> {
public:
    // Longest motion blur in seconds, and so at most 64 ghosts a draw.
    static constexpr float kMaxMotionBlur = 4.0f;
    static constexpr int kMaxGhosts = 64;
    // Samples kept at most: 1.5 × 4 s of draws at 100 a second, with room.
    static constexpr size_t kMaxMotionSamples = 1024;
    // Mesh cells per side at most, and triangles per batch.
    static constexpr int kMaxMeshCells = 50;
    static constexpr int kTriangleBatch = 100;

    explicit hxBitmapWidget(const hxWidgetCreateInfo& info);

    // The "Bitmap" factory.
    static std::unique_ptr<hxWidget> Create(const hxWidgetCreateInfo* info);
    static const hxPropertyTable& Table();

    // --- Overrides. ---
    void GetPropertyAt(int index, std::string& text) override;
    void SetPropertyAt(int index, const char* text, int flags) override;
    int HandleEditorCommand(hxEditorMessage* message, int flags, const char* name) override;
    void RefreshTexture() override;
    void RefreshVideoTexture() override;
    bool IsClickable() override;
    // Widget-relative point against the mask image (hxBitmapDraw.cpp).
    bool HitTest(int x, int y) override;
    void DrawContent(Glim::Graphics& graphics) override;
    // A turned picture reaches past the widget's box: the box of the turned
    // picture joined to the widget's own (hxBitmapDraw.cpp).
    Glim::Rect GetDrawRect() const override;
    void OnClick(int x, int y, int button, int clickCount) override;
    void OnMouseUp(int x, int y, int button, int clickCount) override;
    void OnMouseDrag(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    // Drawn again after an update while its look moves on with the time
    // (a motion blur fading) or a video frame it asked for is still to come.
    void Update() override;
    bool IgnoresParentClip() const override { return m_bNoClipping; }

    // --- Own operations. ---

    // The names fetched from the cache: language variants when
    // "LangDependent" is set and the language is not 0.
    std::string GetImageName() const;
    std::string GetHoverImageName() const;
    // Whether GetImageName() contains ".ogg" (lower case), without building
    // the name: hiding and showing a widget must not allocate.
    bool ImageNameContainsOgg() const;
    // Fetches the image again; with flag bit 3 the widget takes the size of
    // one frame from it.
    void RefreshImage(int flags);
    // Rebuilds m_FrameList from m_sTileAnimFramesList.
    void ParseFrameList();

    // One draw of the image in the state `sample`, multiplied by `colour`.
    void DrawImage(Glim::Graphics& graphics, const hxMotionSample& sample, Glim::Color colour);
    // Source rectangle of frame k among n in an image W x H, with `perRow`
    // frames per row (0 or less: one row). Callers pass n >= 1 and cells at
    // least one pixel wide and high.
    static Glim::Rect GetFrameRect(int k, int n, int perRow, int width, int height);
    // The four distorted corners in widget pixels, turned and scaled about
    // the centre.
    std::array<hxPointF, 4> GetDistortionCorners();
    bool HasDistortion() const;
    // The state between two samples at time t; equal times give s1.
    static hxMotionSample Interpolate(const hxMotionSample& s1, const hxMotionSample& s2, float t);
    // The current state as a sample at `time`.
    hxMotionSample CurrentSample(float time) const;

    // --- Fields, in the order of the class's data. ---
    bool m_bNoClipping = false;
    bool m_bCanBeDisabled = false;
    float m_fMotionBlur = 0;
    std::vector<hxMotionSample> m_MotionHistory;   // oldest first
    std::vector<int> m_FrameList;
    Glim::Color m_Color{255, 255, 255, 255};
    Glim::Color m_AnimColor{255, 255, 255, 255};
    hxVideoKeyParams m_ChromaKey;
    std::string m_sImage;
    std::string m_sHoverImage;
    std::string m_sMaskImage;
    bool m_bAdditiveBlending = false;
    float m_fScale = 1.0f;
    float m_fRotate = 0;
    float m_fAnimScale = 1.0f;
    int m_iTileAnimFramesCount = 1;
    int m_iTileAnimFramesLineCount = 0;
    float m_fTileAnimFrameIndex = 0;
    std::string m_sTileAnimFramesList;
    std::string m_sHoverAnimation;
    int m_iHoverAnimationStartFrame = 0;
    int m_iHoverAnimationEndFrame = 0;
    int m_iGenerateTileFrames = 0;
    bool m_bLangDependent = false;
    std::array<float, 8> m_fDistortion{};
    std::string m_sOnClickCallback;
    std::string m_sOnMouseUpCallback;
    std::string m_sOnMouseEnterCallback;
    std::string m_sOnMouseLeaveCallback;
    std::string m_sOnMouseDragCallback;
    std::string m_sOnMouseMoveCallback;
    float m_fPointerX = 0;
    float m_fPointerY = 0;
    float m_fRotateX = 0;
    float m_fRotateY = 0;

private:
    // Sets "Image", with the low-end machine swap.
    void SetImage(int index, const char* text, int flags);
    // The cache's frame number for "TileAnimFrameIndex": saturating, and
    // never below -1 (no frame asked).
    int CacheFrame() const;
    // Fetches until the cache's incomplete count stands still, at most
    // trunc(index) / 10 + 2 times.
    void FetchUntilComplete(hxVideoKeyParams* keyParams);
    // "Dragging a distortion corner" (editor command 50).
    void DragDistortionCorner(int parentX, int parentY);
    // The source rectangle drawn through `transform`, plain or as a mesh.
    void DrawSource(Glim::Graphics& graphics, Glim::DDImage* image, Glim::Transform& transform,
                    const Glim::Rect& source, bool distorted, const Glim::Rect& meshClip);
    void DrawMesh(Glim::Graphics& graphics, Glim::DDImage* image, const Glim::Rect& source,
                  const Glim::Rect& meshClip);
    void DrawEditorMarkers(Glim::Graphics& graphics, bool frameListUsed, int cell);

    // Scratch of the last draw's frame choice, for the editor marker.
    bool m_bFrameListDrawn = false;
    int m_iDrawnCell = 0;
    // The last draw's video frame request ended short of the frame.
    bool m_bFramePending = false;
    // The widget manager's draw that took the last motion sample.
    uint32_t m_iHistoryDraw = 0;
};
