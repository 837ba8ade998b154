/*
 * Simulates a rope as a chain of points between two ends and draws it, with the draw call driving
 * both. DrawContent calls Simulate, which moves attached ends, pins them and runs Step for each
 * step due; the segments are then drawn from m_Points. A point's velocity is the difference
 * between its position and the previous one, so code that places a point has to consider both.
 * Writes of segment count and mass go through Rebuild, which lays the rope out straight, while
 * writes to the ends only change fields that the next PinEnds picks up. Zoom and depth scaling
 * work on copies and leave the simulated points alone.
 */
#include "engine/widgets/hxRope.h"

#include <algorithm>
#include <cmath>

#include "engine/images/hxImageCache.h"
#include "framework/GlimAppBase.h"
#include "graphics/surface/DDImage.h"
#include "graphics/Transform.h"
#include "platform/system/GameClock.h"

namespace {

// Rows of kRopeProperties in the same order: the value is the index that GetPropertyAt and
// SetPropertyAt switch on. A name inserted here without a table entry at the same place shifts the
// properties after it.
enum RopeRow : int {
    kTop, kLeft, kWidth, kHeight, kZOrder, kImage, kAdditiveBlending, kColor, kSourceX, kSourceY, kTargetX,
    kTargetY, kSegmentCount, kWorldG, kFrictionK, kStopD, kMass, kVisible, kLayer, kSourceAttachedToWidget,
    kTargetAttachedToWidget, kOffsetTop, kOffsetLeft, kAnimScale, kAnimColor, kRowCount,
};

const hxPropertyDesc kRopeProperties[] = {
    {"Top", hxPropertyType_Float},
    {"Left", hxPropertyType_Float},
    {"Width", hxPropertyType_Integer},
    {"Height", hxPropertyType_Integer},
    {"zOrder", hxPropertyType_Integer},
    {"Image", hxPropertyType_String},
    {"AdditiveBlending", hxPropertyType_Integer},
    {"Color", hxPropertyType_Color},
    {"SourceX", hxPropertyType_Integer},
    {"SourceY", hxPropertyType_Integer},
    {"TargetX", hxPropertyType_Integer},
    {"TargetY", hxPropertyType_Integer},
    {"SegmentCount", hxPropertyType_Integer},
    {"WorldG", hxPropertyType_Float},
    {"FrictionK", hxPropertyType_Float},
    {"StopD", hxPropertyType_Float},
    {"Mass", hxPropertyType_Float},
    {"Visible", hxPropertyType_Integer},
    {"Layer", hxPropertyType_Integer},
    {"SourceAttachedToWidget", hxPropertyType_String},
    {"TargetAttachedToWidget", hxPropertyType_String},
    {"OffsetTop", hxPropertyType_Float},
    {"OffsetLeft", hxPropertyType_Float},
    {"AnimScale", hxPropertyType_Float},
    {"AnimColor", hxPropertyType_Color},
    {nullptr, 0},
};
// The extra entry is the null terminator. Only the count is checked, so two swapped rows would
// still compile.
static_assert(sizeof(kRopeProperties) / sizeof(kRopeProperties[0]) == kRowCount + 1);

// The widget's left edge lies at -168, so drawing adds 168 to a layout x: layout x 0 is drawn at
// 168.
constexpr float kFixedLeft = -168.0f;
constexpr float kDrawShift = 168.0f;
// One simulation step in seconds.
constexpr double kStepSeconds = 1.0 / 30;
constexpr float kTwoPi = 6.2831855f;

// Layer 0 follows the screen's zoom about its point.
struct Zoom {
    float cx = 0;
    float cy = 0;
    float scale = 1.0f;
    bool on = false;

    // Scales the distance from the centre, which itself stays put: with cx 400 and scale 2, x 500
    // becomes 600. While off, the point is left as it is.
    void Apply(float& x, float& y) const
    {
        if (!on)
            return;
        x = (x - cx) * scale + cx;
        y = (y - cy) * scale + cy;
    }
};

// For a layer other than 0, or without an application, the result is a zoom that is off, so
// DrawContent can apply it to each point without checking the layer.
Zoom ScreenZoom(int layer)
{
    Zoom zoom;
    Glim::GlimAppBase* app = g_pLayoutManager != nullptr ? g_pLayoutManager->GetApp() : nullptr;
    if (layer != 0 || app == nullptr)
        return zoom;
    // The call hands out the layer offsets as well; the zoom has no use for them.
    float offsetsX[16] = {};
    float offsetsY[16] = {};
    app->GetScreenTransform(&zoom.cx, &zoom.cy, &zoom.scale, offsetsX, offsetsY);
    // The centre is applied to rope points, which are layout coordinates, so the screen margin
    // comes off it. hxGetScreenTransform adds that same margin to the x it returns.
    zoom.cx -= static_cast<float>(hxScreenMarginX());
    zoom.on = true;
    return zoom;
}

// Appends a rotation in radians to the transform's full matrix.
void RotateRadians(Glim::Transform& transform, float angle)
{
    // The matrix is brought up to date before the flag is set, so that a scale given to the
    // transform earlier is part of what the rotation is appended to.
    if (!transform.mComplex) {
        transform.UpdateMatrix();
        transform.mComplex = true;
    }
    transform.mMatrix.Rotate(angle);
}

} // namespace

std::string hxIntToString(int value)
{
    return hxFormatInt(value);
}

const hxPropertyTable& hxRope::Table()
{
    // Built on the first call and kept for the rest of the run, because the constructor passes its
    // address to the base class.
    static const hxPropertyTable table(kRopeProperties);
    return table;
}

hxRope::hxRope(const hxWidgetCreateInfo& info)
    : hxWidgetEx<Glim::Widget>(info, &Table())
{
    m_fLeft = kFixedLeft;
    m_fTop = 0;
    Resize(kFixedLeft, 0, 10000, 768);
    // Needs the position and property fields in place. With the default fields it makes 31 points,
    // 20 pixels apart, from x 200 to x 800.
    Rebuild();
}

std::unique_ptr<hxWidget> hxRope::Create(const hxWidgetCreateInfo* info)
{
    return info != nullptr ? std::make_unique<hxRope>(*info) : nullptr;
}

void hxRope::TakeLengthFromImage()
{
    // The image's height is left out of the length, so that neighbouring copies overlap at the
    // joints: a 40 x 10 image gives segments of 30 pixels. Without an image the length stays as it
    // was, and the lower bound of 1 covers images no wider than tall.
    Glim::DDImage* image = hxCachedImage(m_sImage);
    if (image != nullptr)
        m_fSegmentLength = std::max(static_cast<float>(image->mWidth - image->mHeight), 1.0f);
}

void hxRope::Rebuild()
{
    // SetPropertyAt refuses counts below 1, which keeps this division defined.
    const float inverse = 1.0f / static_cast<float>(m_iSegmentCount);
    const float stepX = static_cast<float>(m_iTargetX - m_iSourceX) * inverse;
    const float stepY = static_cast<float>(m_iTargetY - m_iSourceY) * inverse;
    m_Points.assign(static_cast<size_t>(m_iSegmentCount) + 1, hxRopePoint());
    for (size_t i = 0; i < m_Points.size(); ++i) {
        hxRopePoint& point = m_Points[i];
        // The total is shared out by segments, not points: mass 3 over 30 segments gives each of
        // the 31 points 0.1.
        point.m_fMass = m_fMass / static_cast<float>(m_iSegmentCount);
        point.m_fX = static_cast<float>(m_iSourceX) + static_cast<float>(i) * stepX;
        point.m_fY = static_cast<float>(m_iSourceY) + static_cast<float>(i) * stepY;
        // Equal current and previous positions mean that the rope starts at rest.
        point.m_fPrevX = point.m_fX;
        point.m_fPrevY = point.m_fY;
    }
    m_fSegmentLength = std::sqrt(stepX * stepX + stepY * stepY);
    // Must come after the spacing is stored, since an image's length takes precedence over it. The
    // rope then pulls together or sags from its straight start until the segments approach that
    // length.
    TakeLengthFromImage();
}

void hxRope::GetPropertyAt(int index, std::string& text)
{
    switch (index) {
    case kTop: text = hxFormatFloat(GetTop()); break;
    case kLeft: text = hxFormatFloat(GetLeft()); break;
    case kImage: text = m_sImage; break;
    case kAdditiveBlending: text = hxFormatInt(m_bAdditiveBlending); break;
    case kColor: text = hxFormatColor(hxPackRgba(m_Color)); break;
    case kSourceX: text = hxFormatInt(m_iSourceX); break;
    case kSourceY: text = hxFormatInt(m_iSourceY); break;
    case kTargetX: text = hxFormatInt(m_iTargetX); break;
    case kTargetY: text = hxFormatInt(m_iTargetY); break;
    case kSegmentCount: text = hxFormatInt(m_iSegmentCount); break;
    case kWorldG: text = hxFormatFloat(m_fWorldG); break;
    case kFrictionK: text = hxFormatFloat(m_fFrictionK); break;
    case kStopD: text = hxFormatFloat(m_fStopD); break;
    case kMass: text = hxFormatFloat(m_fMass); break;
    case kSourceAttachedToWidget: text = m_sSourceAttachedToWidget; break;
    case kTargetAttachedToWidget: text = m_sTargetAttachedToWidget; break;
    case kOffsetTop: text = hxFormatFloat(static_cast<float>(m_iOffsetTop)); break;
    case kOffsetLeft: text = hxFormatFloat(static_cast<float>(m_iOffsetLeft)); break;
    case kAnimScale: text = hxFormatFloat(m_fAnimScale); break;
    case kAnimColor: text = hxFormatColor(hxPackRgba(m_AnimColor)); break;
    default: GetCommonProperty(index, text); break;
    }
}

void hxRope::SetPropertyAt(int index, const char* text, int flags)
{
    // A null text is treated as an empty one, so the parsers below always get a string.
    if (text == nullptr)
        text = "";
    auto setInt = [&](int& field) { field = hxParseIntProperty(*this, index, text, field, flags); };
    auto setFloat = [&](float& field) { field = hxParseFloatProperty(*this, index, text, field, flags); };
    auto setString = [&](std::string& field) { field = hxAssignStringProperty(*this, index, text, field, flags); };
    auto setColor = [&](Rgba& field) { field = hxUnpackRgba(hxParseColorProperty(*this, index, text, hxPackRgba(field), flags)); };
    switch (index) {
    case kTop: MoveNearerEnd(true, text, flags); break;
    case kLeft: MoveNearerEnd(false, text, flags); break;
    // Width and height ignore the text they are given and pass on the fixed size, so the widget
    // keeps covering the whole layer.
    case kWidth: SetWidth(hxParseIntProperty(*this, index, "10000", m_iWidth, flags)); break;
    case kHeight: SetHeight(hxParseIntProperty(*this, index, "768", m_iHeight, flags)); break;
    case kImage:
        setString(m_sImage);
        // Only the segment length follows a new image; the points stay where they are and adjust
        // over the next steps.
        TakeLengthFromImage();
        break;
    case kAdditiveBlending:
        m_bAdditiveBlending = hxParseIntProperty(*this, index, text, m_bAdditiveBlending ? 1 : 0, flags) != 0;
        break;
    case kColor: setColor(m_Color); break;
    case kSourceX: setInt(m_iSourceX); break;
    case kSourceY: setInt(m_iSourceY); break;
    case kTargetX: setInt(m_iTargetX); break;
    case kTargetY: setInt(m_iTargetY); break;
    case kSegmentCount: {
        // Below 1 no point list can be made; above the bound it would be
        // an allocation the data asked for.
        const int count = hxParseIntProperty(*this, index, text, m_iSegmentCount, flags);
        if (count >= 1 && count <= kMaxSegments) {
            m_iSegmentCount = count;
            Rebuild();
        }
        break;
    }
    case kWorldG: setFloat(m_fWorldG); break;
    case kFrictionK: setFloat(m_fFrictionK); break;
    case kStopD: setFloat(m_fStopD); break;
    case kMass: {
        const float mass = hxParseFloatProperty(*this, index, text, m_fMass, flags);
        // Step divides by each point's mass, so zero, negative, infinite and NaN values are
        // dropped and the old mass stays.
        if (mass > 0 && std::isfinite(mass)) {
            m_fMass = mass;
            Rebuild();
        }
        break;
    }
    case kSourceAttachedToWidget: setString(m_sSourceAttachedToWidget); break;
    case kTargetAttachedToWidget: setString(m_sTargetAttachedToWidget); break;
    // The offsets are stored as integers, so a fraction in the text is not kept, although they are
    // read back in float format.
    case kOffsetTop: m_iOffsetTop = hxFloatToInt(hxParseFloat(text)); break;
    case kOffsetLeft: m_iOffsetLeft = hxFloatToInt(hxParseFloat(text)); break;
    case kAnimScale: m_fAnimScale = hxParseFloat(text); break;
    case kAnimColor: setColor(m_AnimColor); break;
    default: SetCommonProperty(index, text, flags); break;
    }
}

void hxRope::MoveNearerEnd(bool vertical, const char* text, int flags)
{
    // The widget itself gets its fixed position again, whatever the text says; the text is used
    // below as a movement of one end.
    if (vertical)
        SetTop(hxParseFloatProperty(*this, kTop, "0", m_fTop, flags));
    else
        SetLeft(hxParseFloatProperty(*this, kLeft, "-168", m_fLeft, flags));

    // The layer offset is taken off the mouse position so that it can be compared with the ends.
    // Squared distances are enough for that, and on a tie the target is moved.
    const float mouseX = static_cast<float>(hxMouseX()) - GetLayerOffsetX();
    const float mouseY = static_cast<float>(hxMouseY()) - GetLayerOffsetY();
    auto distance = [&](int x, int y) {
        const float dx = static_cast<float>(x) - mouseX;
        const float dy = static_cast<float>(y) - mouseY;
        return dx * dx + dy * dy;
    };
    const bool source = distance(m_iTargetX, m_iTargetY) > distance(m_iSourceX, m_iSourceY);
    int& coordinate = vertical ? (source ? m_iSourceY : m_iTargetY) : (source ? m_iSourceX : m_iTargetX);
    const int row = vertical ? (source ? kSourceY : kTargetY) : (source ? kSourceX : kTargetX);
    // In 64 bits, then saturated: the text comes from data.
    int64_t moved = int64_t{hxFloatToInt(hxParseFloat(text))} + coordinate;
    // The resting "Left" is -168, so adding 168 turns the written value into a distance: "-158"
    // moves an end at x 200 to 210, and "-168" leaves it there. "Top" rests at 0 and needs no
    // correction.
    if (!vertical)
        moved += static_cast<int64_t>(kDrawShift);
    moved = std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX);
    // Reported as a change of that end's own property.
    coordinate = hxParseIntProperty(*this, row, hxFormatInt(static_cast<int>(moved)).c_str(), coordinate, flags);
}

int hxRope::GetRawDataCount()
{
    return static_cast<int>(m_Points.size()) * 2 + 1;
}

std::string hxRope::GetRawData(int index)
{
    if (index == 0)
        return hxIntToString(static_cast<int>(m_Points.size()));
    if (index < 1 || index > static_cast<int>(m_Points.size()) * 2)
        return std::string();
    // Odd indexes are x and even ones y: index 5 is the x of point 2, index 6 its y.
    const hxRopePoint& point = m_Points[static_cast<size_t>((index - 1) / 2)];
    return hxFormatFloatShort(index % 2 == 1 ? point.m_fX : point.m_fY);
}

void hxRope::SetRawData(int index, std::string text)
{
    // The point count cannot be set here, so "SegmentCount" has to be written first. Writing it or
    // "Mass" afterwards calls Rebuild and loses the restored shape.
    if (index < 1 || index > static_cast<int>(m_Points.size()) * 2)
        return;
    hxRopePoint& point = m_Points[static_cast<size_t>((index - 1) / 2)];
    const float value = hxParseFloat(text.c_str());
    if (index % 2 == 1) {
        // Writing both coordinates leaves the point without velocity; otherwise the jump to the
        // new place would count as motion in the next step.
        point.m_fX = value;
        point.m_fPrevX = value;
    } else {
        point.m_fY = value;
        point.m_fPrevY = value;
    }
}

void hxRope::FollowAttached(const std::string& name, int& x, int& y)
{
    if (name.empty() || g_pLayoutManager == nullptr)
        return;
    hxWidget* widget = g_pLayoutManager->FindWidget(name.c_str());
    // A name that finds no widget, or finds the rope itself, leaves the end where it was last.
    if (widget == nullptr || widget == this)
        return;
    // This overwrites the end's own property field, so a value written to "SourceX" or "TargetX"
    // lasts only until the next Simulate while that end is attached.
    x = widget->GetInt("PointerX") + widget->GetInt("Left");
    y = widget->GetInt("PointerY") + widget->GetInt("Top");
}

void hxRope::PinEnds()
{
    if (m_Points.empty())
        return;
    // The previous positions are not touched. Step calls this last, because both the integration
    // and the length correction also move the end points.
    m_Points.front().m_fX = static_cast<float>(m_iSourceX);
    m_Points.front().m_fY = static_cast<float>(m_iSourceY);
    m_Points.back().m_fX = static_cast<float>(m_iTargetX);
    m_Points.back().m_fY = static_cast<float>(m_iTargetY);
}

void hxRope::Step()
{
    for (hxRopePoint& p : m_Points) {
        const float inverseMass = 1.0f / p.m_fMass;
        // Gravity is divided by the mass here and multiplied by it again below, so it accelerates
        // light and heavy points alike. The friction term is multiplied only, so it slows heavy
        // points more.
        p.m_fForceX = m_fGravityX * inverseMass - m_fFrictionK * (p.m_fX - p.m_fPrevX);
        p.m_fForceY = m_fWorldG * inverseMass - m_fFrictionK * (p.m_fY - p.m_fPrevY);
    }
    for (hxRopePoint& p : m_Points) {
        // Velocity is in pixels per step, not per second. It has to be taken before the previous
        // position is overwritten below.
        const float vx = p.m_fX - p.m_fPrevX;
        const float vy = p.m_fY - p.m_fPrevY;
        p.m_fForceX -= 0.3f * vx;
        p.m_fForceY -= 0.3f * vy;
        // The factor is 1/900, the square of the 1/30 s step. With "WorldG" at 900, a point gains
        // one pixel per step of downward speed in each step, before damping.
        const float ax = p.m_fMass * p.m_fForceX * 0.0011111111f;
        const float ay = p.m_fMass * p.m_fForceY * 0.0011111111f;
        p.m_fPrevX = p.m_fX;
        p.m_fPrevY = p.m_fY;
        p.m_fX += vx + ax;
        p.m_fY += vy + ay;
    }
    // One pass from source to target, in which each pair already sees the shift made by the pair
    // before it. A correction disturbs the previous segment a little, so lengths are approached
    // over several steps instead of met exactly.
    for (size_t i = 0; i + 1 < m_Points.size(); ++i) {
        hxRopePoint& a = m_Points[i];
        hxRopePoint& b = m_Points[i + 1];
        const float dx = a.m_fX - b.m_fX;
        const float dy = a.m_fY - b.m_fY;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A zero length is never divided by, whatever "StopD" says.
        if (!(length > m_fStopD) || !(length > 0))
            continue;
        // Each point takes half of the error: at length 24 and segment length 20, r is 1/6 and
        // both move 2 pixels towards each other. For a segment that is too short r is negative and
        // pushes them apart.
        const float r = (length - m_fSegmentLength) / length;
        a.m_fX += -0.5f * r * dx;
        a.m_fY += -0.5f * r * dy;
        b.m_fX += 0.5f * r * dx;
        b.m_fY += 0.5f * r * dy;
    }
    PinEnds();
}

void hxRope::Simulate()
{
    const double now = hxGameTime();
    // The first call only starts the clock, so the game time that passed before it is not
    // simulated.
    if (m_fLastStepTime == 0)
        m_fLastStepTime = now;
    if (now - m_fLastStepTime > 1.0)
        m_fLastStepTime = now - 1.0;
    FollowAttached(m_sSourceAttachedToWidget, m_iSourceX, m_iSourceY);
    FollowAttached(m_sTargetAttachedToWidget, m_iTargetX, m_iTargetY);
    // Moved ends must be in the point list before the first step, and also when no step is due,
    // since drawing reads the points.
    PinEnds();
    // The whole steps due are counted once, so a long gap costs at most a
    // second's worth and float sums cannot run one step more or less.
    // A step due within rounding counts: one second holds 30 of them.
    const double due = (now - m_fLastStepTime) / kStepSeconds + 1e-6;
    const int steps = due >= 1.0 ? std::min(static_cast<int>(due), kMaxCatchUpSteps) : 0;
    for (int i = 0; i < steps; ++i)
        Step();
    // Only whole steps are booked, so the remainder counts next time: after 0.05 s one step runs
    // and about 0.017 s is carried over.
    m_fLastStepTime += steps * kStepSeconds;
}

void hxRope::Update()
{
    hxWidgetEx<Glim::Widget>::Update();
    if (m_bVisible)
        MarkDirty();
}

void hxRope::DrawContent(Glim::Graphics& graphics)
{
    ClipToLayer(graphics);
    // Runs before the test for a missing image, so the rope keeps swinging even when there is
    // nothing to draw.
    Simulate();
    Glim::DDImage* image = hxCachedImage(m_sImage);
    graphics.mDrawMode = Glim::kDrawModeNormal;
    const Zoom zoom = ScreenZoom(m_iLayer);
    const bool editor = hxIsEditorMode();

    if (editor && !m_Points.empty()) {
        auto cross = [&](int endX, int endY, const Glim::Color& color) {
            float x = static_cast<float>(endX);
            float y = static_cast<float>(endY);
            zoom.Apply(x, y);
            graphics.mColor = color;
            graphics.DrawLine(hxFloatToInt(x + kDrawShift), hxFloatToInt(y - 20), hxFloatToInt(x + kDrawShift),
                              hxFloatToInt(y + 20));
            // 148 and 188 are the drawing shift of 168 minus and plus the arm length of 20.
            graphics.DrawLine(hxFloatToInt(x + 148), hxFloatToInt(y), hxFloatToInt(x + 188), hxFloatToInt(y));
        };
        cross(m_iSourceX, m_iSourceY, Glim::Color(255, 0, 0, 255));
        cross(m_iTargetX, m_iTargetY, Glim::Color(0, 255, 0, 255));
    }

    // The two colours are multiplied with 255 as one: 128 with 128 gives about 64. Pure white
    // leaves the image unchanged, so colouring is then switched off.
    const Glim::Color color(m_Color.r * m_AnimColor.r / 255, m_Color.g * m_AnimColor.g / 255,
                            m_Color.b * m_AnimColor.b / 255, m_Color.a * m_AnimColor.a / 255);
    graphics.mColor = color;
    graphics.mColorizeImages = !color.IsWhite();
    if (image == nullptr && !editor)
        return;

    // A segment image must be wider than tall to cover a segment; a narrower
    // one stretches as if it were one pixel wider than tall.
    const float imageLength =
        image != nullptr ? static_cast<float>(std::max(image->mWidth - image->mHeight, 1)) : 1.0f;
    const Glim::Rect whole(0, 0, image != nullptr ? image->mWidth : 0, image != nullptr ? image->mHeight : 0);
    const float s = m_fAnimScale;
    float depthX = 0;
    float depthY = 0;
    // The bound keeps 1 - s away from zero, as it is a divisor below. Points are shrunk towards
    // the middle of the 10000 x 768 area, corrected for scroll and drawing shift: with s 0.5 and
    // no offset, y 384 stays and y 0 becomes 192.
    if (s <= 0.999f) {
        const float scroll = g_pLayoutManager != nullptr
                                 ? g_pLayoutManager->GetLayerScrollX(static_cast<unsigned>(m_iLayer))
                                 : 0.0f;
        depthX = (1 - s) * (static_cast<float>(m_iOffsetLeft) / (1 - s) + 5000.0f - scroll - kDrawShift);
        depthY = (1 - s) * (static_cast<float>(m_iOffsetTop) / (1 - s) + 384.0f);
    }
    for (size_t i = 0; i + 1 < m_Points.size(); ++i) {
        float x1 = m_Points[i].m_fX;
        float y1 = m_Points[i].m_fY;
        float x2 = m_Points[i + 1].m_fX;
        float y2 = m_Points[i + 1].m_fY;
        zoom.Apply(x1, y1);
        zoom.Apply(x2, y2);
        if (editor)
            graphics.DrawLine(hxFloatToInt(x1 + kDrawShift), hxFloatToInt(y1), hxFloatToInt(x2 + kDrawShift),
                              hxFloatToInt(y2));
        if (image == nullptr)
            continue;
        float dx = x2 - x1;
        float dy = y2 - y1;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Points that coincide keep their tiny difference undivided; the stretch is then close to
        // zero as well.
        if (length > 0.0001f) {
            dx /= length;
            dy /= length;
        }
        // Rounding can push dx just past 1, where acos gives NaN, hence the clamp. As acos covers
        // only half a turn, a negative dy takes the other half: direction (0, -1) gives three
        // quarters of a turn.
        float angle = std::acos(std::clamp(dx, -1.0f, 1.0f));
        if (dy < 0)
            angle = kTwoPi - angle;
        const float midX = x1 + length * 0.5f * dx;
        const float midY = y1 + length * 0.5f * dy;
        const float stretch = length / imageLength;
        float posX = midX;
        float posY = midY;
        if (s <= 0.999f) {
            posX = depthX + s * midX;
            posY = depthY + s * midY;
        }
        Glim::Transform transform;
        // The order matters: the stretch must act along the image's own x axis before it is
        // turned, and the move comes last so that it is neither scaled nor turned.
        transform.Scale(s * stretch, s);
        RotateRadians(transform, -angle);
        transform.Translate(posX + kDrawShift, posY);
        graphics.DrawImageTransform(image, transform, 0, 0, whole);
    }
}
