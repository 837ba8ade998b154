#pragma once

// The particle effect widget (layout class "Particle Source"): sparkles,
// trails, dust and glows described entirely by 48 text properties. It emits
// and advances its particles while it is drawn, against the game time, so
// an effect stands still while the game is paused and starts afresh after
// more than a second without a draw. Particles are plain records advanced in
// closed form from their birth values; none is a widget.
//
// The widget covers the whole drawing area (left -168, top 0, 10000 x 768)
// and is never hit; "SourceX" and "SourceY" say where particles appear.
// Writing "Top" or "Left" moves the source instead of the widget.
//
// Randomness is Platform::NextRandom, drawn in a fixed order per birth.
// Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/hxPropertyText.h"
#include "engine/widgets/hxWidgetEx.h"

namespace Glim {
class Image;
}

// One particle. Positions are layout coordinates, or relative to the source
// when the source is "Linked".
struct hxParticle {
    int x;
    int y;
    float dirX;      // unit direction of motion
    float dirY;
    float velocity;  // pixels per second
    float angular;   // turns per second
    float accel;     // pixels per second², along the motion
    float birthTime; // game time, seconds
    float lifetime;  // seconds
};
static_assert(sizeof(hxParticle) == 36);

class hxParticleSource : public hxWidgetEx<Glim::Widget> {
public:
    // Live particles per source at most: rates and lifetimes come from data
    // and "FillScreen" simulates 13 seconds at once.
    static constexpr size_t kMaxParticles = 20000;

    explicit hxParticleSource(const hxWidgetCreateInfo& info);

    // The "Particle Source" factory.
    static std::unique_ptr<hxWidget> Create(const hxWidgetCreateInfo* info);
    static const hxPropertyTable& Table();

    void GetPropertyAt(int index, std::string& text) override;
    void SetPropertyAt(int index, const char* text, int flags) override;
    // The framework position plus its offsets at scale 1: neither the
    // layer offsets nor the screen zoom move the widget itself.
    void GetDrawPosition(float* x, float* y, float* scale) override;
    bool HitTest(int x, int y) override;
    bool IsClickable() override;
    // Simulates up to the game time, then draws.
    void DrawContent(Glim::Graphics& graphics) override;
    // Its particles move with the time: drawn again after every update
    // while it shows.
    void Update() override;

    const std::vector<hxParticle>& GetParticles() const { return m_Particles; }

    using Rgba = hxRgba;

    // Properties.
    std::string m_sImage;
    int m_iAdditiveBlending = 0;  // non-zero: additive
    int m_iTileAnimFramesCount = 1;
    float m_fTileAnimFrameIndex = 0;
    std::string m_sTileAnimFramesList;
    int m_iGenerateTileFrames = 0;  // stored only
    Rgba m_aStops[4];
    float m_fVelocityMin = 0;
    float m_fVelocityMax = 0;
    float m_fAngleMin = 0;  // radians
    float m_fAngleMax = 0;
    int m_iSizeMin = 0;
    int m_iSizeMiddle = 0;
    int m_iSizeMax = 0;
    float m_fAccelMin = 0;
    float m_fAccelMax = 0;
    float m_fGravity = 0;
    float m_fLifeMin = 0;
    float m_fLifeMax = 1.0f;
    float m_fAngularMin = 0;
    float m_fAngularMax = 0;
    int m_iSourceX = 0;
    int m_iSourceY = 0;
    int m_iSourceR = 0;
    int m_iParticleCount = 100;
    float m_fBirthSpeed = 10.0f;
    bool m_bLinked = false;
    int m_iSourceInsideR = 0;
    float m_fGravityAngle = 0;  // degrees
    float m_fOffsetTop = 0;
    float m_fOffsetLeft = 0;
    float m_fRandomStart = 0;
    float m_fOpaque = 0;
    bool m_bContinious = false;
    float m_fAnimScale = 1.0f;
    Rgba m_AnimColor;
    bool m_bFillScreen = false;
    bool m_bCanBeDisabled = false;

private:
    void RemoveExpired(double t);
    void Emit(double t);
    void DrawParticles(Glim::Graphics& graphics, Glim::Image* image);
    // "Image" and "TileAnimFramesCount" with flag 8: sizes from the image.
    void DeriveSizesFromImage(int flags);
    void SetIntRow(int index, int value, int& field, int flags);

    std::vector<hxParticle> m_Particles;
    // Times are kept in double: a float stalls once the game time is large.
    double m_fLastEmission = 0;  // 0: not started
    double m_fEmissionDelay = 0;
    float m_fPreviousSourceX = -1e10f;
    float m_fPreviousSourceY = -1e10f;
    bool m_bWarmedUp = false;
    double m_fLastDrawTime = 0;
};
