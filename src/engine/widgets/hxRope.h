#pragma once

// A hanging rope or chain between two points of the scene (layout class
// "Rope"): point masses joined by segments of fixed length, moved in fixed
// steps of 1/30 s on the game clock with gravity and damping, and drawn as
// one stretched, turned copy of a segment image per segment. Either end can
// follow another widget. The simulated points are the widget's raw data, so
// a layout saved from the editor keeps the rope's shape.
//
// The widget covers the whole layer (left -168, top 0, 10000 x 768); a "Top"
// or "Left" write moves the end nearer to the mouse instead. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/hxPropertyText.h"
#include "engine/widgets/hxWidgetEx.h"

struct hxRopePoint {
    float m_fMass = 0;
    float m_fX = 0;
    float m_fY = 0;
    float m_fPrevX = 0;  // one step earlier
    float m_fPrevY = 0;
    float m_fForceX = 0;
    float m_fForceY = 0;
};

class hxRope : public hxWidgetEx<Glim::Widget> {
public:
    // Segment counts above this are refused like counts below 1: the count
    // comes from layout files and sizes an allocation.
    static constexpr int kMaxSegments = 10000;
    // Most steps one draw catches up (one second).
    static constexpr int kMaxCatchUpSteps = 30;

    explicit hxRope(const hxWidgetCreateInfo& info);

    // The "Rope" factory.
    static std::unique_ptr<hxWidget> Create(const hxWidgetCreateInfo* info);
    static const hxPropertyTable& Table();

    void GetPropertyAt(int index, std::string& text) override;
    void SetPropertyAt(int index, const char* text, int flags) override;
    // 2 x points + 1: the point count, then x and y of every point.
    int GetRawDataCount() override;
    std::string GetRawData(int index) override;
    // Sets the current and previous coordinate of a point; 0 and unknown
    // indexes are ignored.
    void SetRawData(int index, std::string text) override;
    void DrawContent(Glim::Graphics& graphics) override;
    // It swings with the time: drawn again after every update while it
    // shows.
    void Update() override;

    // A straight rope from source to target; the simulated shape is lost.
    void Rebuild();
    // Runs the steps due up to the game time.
    void Simulate();

    const std::vector<hxRopePoint>& GetPoints() const { return m_Points; }

    using Rgba = hxRgba;

    int m_iSourceX = 200;
    int m_iSourceY = 400;
    int m_iTargetX = 800;
    int m_iTargetY = 400;
    int m_iSegmentCount = 30;
    float m_fSegmentLength = 0;
    double m_fLastStepTime = 0;  // 0: not started; double so steps stay exact late in a run
    float m_fGravityX = 0;
    float m_fWorldG = 0;
    float m_fFrictionK = 30;
    float m_fStopD = 3;
    float m_fMass = 3;
    float m_fAnimScale = 1.0f;
    int m_iOffsetLeft = 0;
    int m_iOffsetTop = 0;
    Rgba m_AnimColor;
    Rgba m_Color;
    std::string m_sImage;
    bool m_bAdditiveBlending = false;
    std::string m_sSourceAttachedToWidget;
    std::string m_sTargetAttachedToWidget;

private:
    // "Top" (vertical) or "Left": moves the end nearer to the mouse.
    void MoveNearerEnd(bool vertical, const char* text, int flags);
    // The segment length from the image, when there is one.
    void TakeLengthFromImage();
    void PinEnds();
    void Step();
    void FollowAttached(const std::string& name, int& x, int& y);

    std::vector<hxRopePoint> m_Points;
};

// The decimal text of the value.
std::string hxIntToString(int value);
