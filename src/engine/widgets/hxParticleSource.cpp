/*
 * Emits, ages and draws the particles of one source, all set up through the property rows. Drawing
 * drives the simulation: DrawContent removes expired particles, emits the births due since the
 * last emission and then draws, while Update only asks for a redraw. A particle keeps the values
 * drawn at its birth, and its position, colour and size are worked out from its age at each draw,
 * so no motion is summed from frame to frame. The widget's rectangle stays fixed, and moves
 * through Top and Left are passed on to the source point instead.
 */
#include "engine/widgets/hxParticleSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/images/hxImageCache.h"
#include "framework/GlimAppBase.h"
#include "graphics/surface/DDImage.h"
#include "graphics/Transform.h"
#include "platform/system/GameClock.h"
#include "platform/system/Random.h"

namespace {

// These numbers index kParticleProperties, so both lists must keep the same order. The four colour
// rows must also stay adjacent, because index - kColor000 picks the colour stop.
enum ParticleRow : int {
    kTop, kLeft, kWidth, kHeight, kZOrder, kImage, kAdditiveBlending, kTileAnimFramesCount,
    kTileAnimFrameIndex, kTileAnimFramesList, kGenerateTileFrames, kColor000, kColor033, kColor066, kColor100,
    kVelocityMin, kVelocityMax, kAngleMin, kAngleMax, kSizeMin, kSizeMiddle, kSizeMax, kAccelMin, kAccelMax,
    kGravity, kTMin, kTMax, kAngularMin, kAngularMax, kSourceX, kSourceY, kSourceR, kParticleCount,
    kParticleBirthSpeed, kLinked, kVisible, kLayer, kSourceInsideR, kGravityAngle, kOffsetTop, kOffsetLeft,
    kRandomStart, kOpaque, kContinious, kAnimScale, kAnimColor, kFillScreen, kCanBeDisabled, kRowCount,
};

const hxPropertyDesc kParticleProperties[] = {
    {"Top", hxPropertyType_Float},
    {"Left", hxPropertyType_Float},
    {"Width", hxPropertyType_Integer},
    {"Height", hxPropertyType_Integer},
    {"zOrder", hxPropertyType_Integer},
    {"Image", hxPropertyType_String},
    {"AdditiveBlending", hxPropertyType_Integer},
    {"TileAnimFramesCount", hxPropertyType_Integer},
    {"TileAnimFrameIndex", hxPropertyType_Float},
    {"TileAnimFramesList", hxPropertyType_String},
    {"GenerateTileFrames", hxPropertyType_Integer},
    {"Color000", hxPropertyType_Color},
    {"Color033", hxPropertyType_Color},
    {"Color066", hxPropertyType_Color},
    {"Color100", hxPropertyType_Color},
    {"velocity_min", hxPropertyType_Float},
    {"velocity_max", hxPropertyType_Float},
    {"angle_min", hxPropertyType_Integer},
    {"angle_max", hxPropertyType_Integer},
    {"size_min", hxPropertyType_Integer},
    {"size_middle", hxPropertyType_Integer},
    {"size_max", hxPropertyType_Integer},
    {"accel_min", hxPropertyType_Float},
    {"accel_max", hxPropertyType_Float},
    {"gravity", hxPropertyType_Float},
    {"t_min", hxPropertyType_Float},
    {"t_max", hxPropertyType_Float},
    {"angular_min", hxPropertyType_Float},
    {"angular_max", hxPropertyType_Float},
    {"SourceX", hxPropertyType_Integer},
    {"SourceY", hxPropertyType_Integer},
    {"SourceR", hxPropertyType_Integer},
    {"ParticleCount", hxPropertyType_Integer},
    {"ParticleBirthSpeed", hxPropertyType_Float},
    {"Linked", hxPropertyType_Integer},
    {"Visible", hxPropertyType_Integer},
    {"Layer", hxPropertyType_Integer},
    {"SourceInsideR", hxPropertyType_Integer},
    {"gravity_angle", hxPropertyType_Float},
    {"OffsetTop", hxPropertyType_Float},
    {"OffsetLeft", hxPropertyType_Float},
    {"RandomStart", hxPropertyType_Integer},
    {"Opaque", hxPropertyType_Float},
    {"Continious", hxPropertyType_Integer},
    {"AnimScale", hxPropertyType_Float},
    {"AnimColor", hxPropertyType_Color},
    {"FillScreen", hxPropertyType_Integer},
    {"CanBeDisabled", hxPropertyType_Integer},
    {nullptr, 0},
};
// The extra entry is the null terminator. This catches a row added to one list only, but not two
// rows that have changed places.
static_assert(sizeof(kParticleProperties) / sizeof(kParticleProperties[0]) == kRowCount + 1);

// The widget's fixed rectangle: the whole drawing area, margin included.
constexpr float kFixedLeft = -168.0f;
constexpr int kFixedWidth = 10000;
constexpr int kFixedHeight = 768;
// A layout x is drawn at x + 168 in the widget's own coordinates.
constexpr float kDrawShift = 168.0f;

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
// 2 pi / 32767: a random value as an angle.
constexpr float kRandomToAngle = 0.00019175345f;
constexpr float kRandomMax = 32767.0f;
// Stretched draws starting farther out than this are skipped.
constexpr int64_t kFarAway = 1'000'000'000;

// "FillScreen": 13 seconds in 131 steps of 0.1 s.
constexpr double kWarmUpSeconds = 13.0;
// Counted down from 130 to 0 inclusive, which makes 131 passes, the first at 13 seconds back and
// the last at the present.
constexpr int kWarmUpSteps = 130;
constexpr double kWarmUpStep = 0.1;

// A random value of 0 gives low and 32767 gives high. With low 2 and high 6, a value of 16384
// gives about 4.
float RandomIn(float low, float high)
{
    return low + (high - low) * static_cast<float>(Platform::NextRandom()) / kRandomMax;
}

// Applied as (p - centre) * scale + centre. With centre 400 and scale 2, a point at 500 lands at
// 600; with scale 1 the centre has no effect.
struct ScreenZoom {
    float x = 0;
    float y = 0;
    float scale = 1.0f;
};

// The application's screen transform as the layer sees it: zoom point (x
// without the screen margin) and scale, which stays 1 off layer 0.
ScreenZoom LayerZoom(int layer)
{
    ScreenZoom zoom;
    Glim::GlimAppBase* app = g_pLayoutManager != nullptr ? g_pLayoutManager->GetApp() : nullptr;
    if (app != nullptr) {
        // The call takes these arrays, but nothing here reads them back.
        float offsetsX[16] = {};
        float offsetsY[16] = {};
        app->GetScreenTransform(&zoom.x, &zoom.y, &zoom.scale, offsetsX, offsetsY);
    }
    zoom.x -= static_cast<float>(hxScreenMarginX());
    if (layer != 0)
        zoom.scale = 1.0f;
    return zoom;
}

// Rows kept in bool fields. SetPropertyAt handles them ahead of its switch, and a row added here
// also needs its pointer in the fields array there, or a null pointer is dereferenced.
bool IsBooleanRow(int index)
{
    switch (index) {
    case kLinked:
    case kContinious:
    case kFillScreen:
    case kCanBeDisabled:
        return true;
    default:
        return false;
    }
}

} // namespace

const hxPropertyTable& hxParticleSource::Table()
{
    static const hxPropertyTable table(kParticleProperties);
    return table;
}

hxParticleSource::hxParticleSource(const hxWidgetCreateInfo& info)
    : hxWidgetEx<Glim::Widget>(info, &Table())
{
    m_fLeft = kFixedLeft;
    m_fTop = 0;
    Resize(kFixedLeft, 0, kFixedWidth, kFixedHeight);
}

std::unique_ptr<hxWidget> hxParticleSource::Create(const hxWidgetCreateInfo* info)
{
    return info != nullptr ? std::make_unique<hxParticleSource>(*info) : nullptr;
}

void hxParticleSource::GetDrawPosition(float* x, float* y, float* scale)
{
    if (x != nullptr)
        *x = m_fX + m_fOffsetX;
    if (y != nullptr)
        *y = m_fY + m_fOffsetY;
    if (scale != nullptr)
        *scale = 1.0f;
}

// The rectangle is 10000 by 768, so an ordinary rectangle test would claim the mouse nearly
// everywhere over the widgets behind it.
bool hxParticleSource::HitTest(int, int)
{
    return false;
}

bool hxParticleSource::IsClickable()
{
    return false;
}

// Rows without a case here, such as Width, Layer and Visible, are answered by GetCommonProperty.
// Angles are held in radians and shown in whole degrees.
void hxParticleSource::GetPropertyAt(int index, std::string& text)
{
    auto rgba = [](const Rgba& c) { return hxFormatColor(hxPackRgba(c)); };
    switch (index) {
    case kTop: text = hxFormatFloat(GetTop()); break;
    case kLeft: text = hxFormatFloat(GetLeft()); break;
    case kImage: text = m_sImage; break;
    case kAdditiveBlending: text = hxFormatInt(m_iAdditiveBlending); break;
    case kTileAnimFramesCount: text = hxFormatInt(m_iTileAnimFramesCount); break;
    case kTileAnimFrameIndex: text = hxFormatFloat5(m_fTileAnimFrameIndex); break;
    case kTileAnimFramesList: text = m_sTileAnimFramesList; break;
    case kGenerateTileFrames: text = hxFormatInt(m_iGenerateTileFrames); break;
    case kColor000:
    case kColor033:
    case kColor066:
    case kColor100: text = rgba(m_aStops[index - kColor000]); break;
    case kVelocityMin: text = hxFormatFloat(m_fVelocityMin); break;
    case kVelocityMax: text = hxFormatFloat(m_fVelocityMax); break;
    case kAngleMin: text = hxFormatInt(hxFloatToInt(m_fAngleMin * kRadiansToDegrees)); break;
    case kAngleMax: text = hxFormatInt(hxFloatToInt(m_fAngleMax * kRadiansToDegrees)); break;
    case kSizeMin: text = hxFormatInt(m_iSizeMin); break;
    case kSizeMiddle: text = hxFormatInt(m_iSizeMiddle); break;
    case kSizeMax: text = hxFormatInt(m_iSizeMax); break;
    case kAccelMin: text = hxFormatFloat(m_fAccelMin); break;
    case kAccelMax: text = hxFormatFloat(m_fAccelMax); break;
    case kGravity: text = hxFormatFloat(m_fGravity); break;
    case kTMin: text = hxFormatFloat(m_fLifeMin); break;
    case kTMax: text = hxFormatFloat(m_fLifeMax); break;
    case kAngularMin: text = hxFormatFloat(m_fAngularMin); break;
    case kAngularMax: text = hxFormatFloat(m_fAngularMax); break;
    case kSourceX: text = hxFormatInt(m_iSourceX); break;
    case kSourceY: text = hxFormatInt(m_iSourceY); break;
    case kSourceR: text = hxFormatInt(m_iSourceR); break;
    case kParticleCount: text = hxFormatInt(m_iParticleCount); break;
    case kParticleBirthSpeed: text = hxFormatFloat(m_fBirthSpeed); break;
    case kLinked: text = hxFormatInt(m_bLinked); break;
    case kSourceInsideR: text = hxFormatInt(m_iSourceInsideR); break;
    case kGravityAngle: text = hxFormatFloat(m_fGravityAngle); break;
    case kOffsetTop: text = hxFormatFloat(m_fOffsetTop); break;
    case kOffsetLeft: text = hxFormatFloat(m_fOffsetLeft); break;
    case kRandomStart: text = hxFormatFloat(m_fRandomStart); break;
    case kOpaque: text = hxFormatFloat(m_fOpaque); break;
    case kContinious: text = hxFormatInt(m_bContinious); break;
    case kAnimScale: text = hxFormatFloat(m_fAnimScale); break;
    case kAnimColor: text = rgba(m_AnimColor); break;
    case kFillScreen: text = hxFormatInt(m_bFillScreen); break;
    case kCanBeDisabled: text = hxFormatInt(m_bCanBeDisabled); break;
    default: GetCommonProperty(index, text); break;
    }
}

// Sends a derived number through the same parsing as typed text, under its own row index and with
// the caller's flags, so it is treated like a direct change of that row.
void hxParticleSource::SetIntRow(int index, int value, int& field, int flags)
{
    field = hxParseIntProperty(*this, index, hxFormatInt(value).c_str(), field, flags);
}

// Overwrites size_min and size_max from the image width, only when flag bit 8 is set and the image
// is found. For a width of 256, a frame count of 4 gives 64 and 256, -4 gives 256 and 64, and 0
// gives 256 for both. size_middle is left alone.
void hxParticleSource::DeriveSizesFromImage(int flags)
{
    if ((flags & 8) == 0 || g_pImageCache == nullptr)
        return;
    Glim::DDImage* image = g_pImageCache->GetImage(m_sImage);
    if (image == nullptr)
        return;
    const int width = image->mWidth;
    const int frames = m_iTileAnimFramesCount;
    if (frames > 0) {
        SetIntRow(kSizeMin, width / frames, m_iSizeMin, flags);
        SetIntRow(kSizeMax, width, m_iSizeMax, flags);
    } else {
        // Negated in 64 bits because the lowest int has no positive counterpart in 32 bits. The
        // minimum of 1 keeps a frame count of 0 from dividing by zero.
        const int64_t divisor = std::max<int64_t>(-int64_t{frames}, 1);
        SetIntRow(kSizeMin, width, m_iSizeMin, flags);
        SetIntRow(kSizeMax, static_cast<int>(width / divisor), m_iSizeMax, flags);
    }
}

void hxParticleSource::SetPropertyAt(int index, const char* text, int flags)
{
    if (text == nullptr)
        text = "";
    auto setFloat = [&](float& field) { field = hxParseFloatProperty(*this, index, text, field, flags); };
    auto setInt = [&](int& field) { field = hxParseIntProperty(*this, index, text, field, flags); };
    auto setColor = [&](Rgba& field) { field = hxUnpackRgba(hxParseColorProperty(*this, index, text, hxPackRgba(field), flags)); };
    if (IsBooleanRow(index)) {
        // Indexed by row number. Only the four rows accepted by IsBooleanRow have an entry; the
        // rest stay null.
        bool* fields[kRowCount] = {};
        fields[kLinked] = &m_bLinked;
        fields[kContinious] = &m_bContinious;
        fields[kFillScreen] = &m_bFillScreen;
        fields[kCanBeDisabled] = &m_bCanBeDisabled;
        bool& field = *fields[index];
        field = hxParseIntProperty(*this, index, text, field ? 1 : 0, flags) != 0;
        return;
    }
    switch (index) {
    case kTop: {
        // The source moves; the widget stays where it is.
        const float value = hxParseFloatProperty(*this, index, text, m_fTop, flags);
        // Added, not assigned: with SourceY at 100, a Top of 30 moves the source to 130, and
        // setting 30 again moves it to 160.
        m_iSourceY += hxFloatToInt(value);
        SetTop(0);
        break;
    }
    case kLeft: {
        const float value = hxParseFloatProperty(*this, index, text, m_fLeft, flags);
        // The shift cancels the resting Left of -168, so setting -168 leaves the source where it
        // is, while setting 0 moves it 168 to the right.
        m_iSourceX += hxFloatToInt(value) + static_cast<int>(kDrawShift);
        SetLeft(kFixedLeft);
        break;
    }
    // The text passed in is ignored for both sizes. The literals must agree with kFixedWidth and
    // kFixedHeight, or setting a size would change the fixed area.
    case kWidth: SetWidth(hxParseIntProperty(*this, index, "10000", m_iWidth, flags)); break;
    case kHeight: SetHeight(hxParseIntProperty(*this, index, "768", m_iHeight, flags)); break;
    case kImage:
        m_sImage = hxAssignStringProperty(*this, index, text, m_sImage, flags);
        // Must follow the assignment, since the sizes are taken from the image named by m_sImage.
        // The frame count below has the same order for the same reason.
        DeriveSizesFromImage(flags);
        break;
    case kTileAnimFramesCount:
        setInt(m_iTileAnimFramesCount);
        DeriveSizesFromImage(flags);
        break;
    case kAdditiveBlending: setInt(m_iAdditiveBlending); break;
    case kTileAnimFrameIndex: setFloat(m_fTileAnimFrameIndex); break;
    case kGenerateTileFrames: setInt(m_iGenerateTileFrames); break;
    case kTileAnimFramesList:
        m_sTileAnimFramesList = hxAssignStringProperty(*this, index, text, m_sTileAnimFramesList, flags);
        break;
    case kColor000:
    case kColor033:
    case kColor066:
    case kColor100: setColor(m_aStops[index - kColor000]); break;
    case kVelocityMin: setFloat(m_fVelocityMin); break;
    case kVelocityMax: setFloat(m_fVelocityMax); break;
    case kAngleMin:
    case kAngleMax: {
        float& field = index == kAngleMin ? m_fAngleMin : m_fAngleMax;
        const int degrees = hxParseIntProperty(*this, index, text, hxFloatToInt(field * kRadiansToDegrees), flags);
        field = static_cast<float>(degrees) * kDegreesToRadians;
        break;
    }
    case kSizeMin: setInt(m_iSizeMin); break;
    case kSizeMiddle: setInt(m_iSizeMiddle); break;
    case kSizeMax: setInt(m_iSizeMax); break;
    case kAccelMin: setFloat(m_fAccelMin); break;
    case kAccelMax: setFloat(m_fAccelMax); break;
    case kGravity: setFloat(m_fGravity); break;
    case kTMin: setFloat(m_fLifeMin); break;
    case kTMax: setFloat(m_fLifeMax); break;
    case kAngularMin: setFloat(m_fAngularMin); break;
    case kAngularMax: setFloat(m_fAngularMax); break;
    case kSourceX: setInt(m_iSourceX); break;
    case kSourceY: setInt(m_iSourceY); break;
    case kSourceR: setInt(m_iSourceR); break;
    case kParticleCount: setInt(m_iParticleCount); break;
    case kParticleBirthSpeed: setFloat(m_fBirthSpeed); break;
    case kSourceInsideR: setInt(m_iSourceInsideR); break;
    case kGravityAngle: setFloat(m_fGravityAngle); break;
    case kOffsetTop: setFloat(m_fOffsetTop); break;
    case kOffsetLeft: setFloat(m_fOffsetLeft); break;
    case kRandomStart:
        setFloat(m_fRandomStart);
        // Picks a fresh wait between 0 and RandomStart each time the row is set, which Emit then
        // counts down. With RandomStart 4, a random value of 16384 gives about 2 seconds. Sources
        // with the same settings therefore need not start in step.
        m_fEmissionDelay = static_cast<double>(m_fRandomStart) * Platform::NextRandom() / kRandomMax;
        break;
    case kOpaque:
        setFloat(m_fOpaque);
        // DrawParticles multiplies the alpha of blended colours by 1 - m_fOpaque, and the clamp
        // holds that factor between 0 and 1.
        m_fOpaque = std::clamp(m_fOpaque, 0.0f, 1.0f);
        break;
    case kAnimScale: setFloat(m_fAnimScale); break;
    case kAnimColor: setColor(m_AnimColor); break;
    default: SetCommonProperty(index, text, flags); break;
    }
}

void hxParticleSource::RemoveExpired(double t)
{
    // The particle swapped into a gap is looked at in its turn, so none is
    // drawn past its lifetime. A lifetime of 0 or less (or not a number)
    // counts as expired: age / lifetime would not be a number.
    size_t i = 0;
    while (i < m_Particles.size()) {
        const hxParticle& p = m_Particles[i];
        const bool expired = !(p.lifetime > 0) ||
                             !(t <= static_cast<double>(p.birthTime) + static_cast<double>(p.lifetime));
        if (!expired) {
            ++i;
            continue;
        }
        // The last particle fills the gap, so nothing is shifted, but the drawing order of the
        // remaining particles can change. If the gap is the last entry, it is copied onto itself
        // and popped.
        m_Particles[i] = m_Particles.back();
        m_Particles.pop_back();
    }
}

// Turns the time since m_fLastEmission into whole births and carries the remainder over. At 10
// births a second and a span of 0.35 s, due is 3.5, so three are born at 0.1, 0.2 and 0.3 s, the
// clock moves on by 0.3 s and 0.05 s is left for the next call.
void hxParticleSource::Emit(double t)
{
    // Zero means the clock has not started. Beginning at t avoids counting births from the start
    // of game time.
    if (m_fLastEmission == 0)
        m_fLastEmission = t;
    const float rate = m_fBirthSpeed;
    // Written as a negation so that a rate that is not a number also stops here. The clock keeps
    // up with t, so raising the rate later releases no backlog.
    if (!(rate > 0)) {
        m_fLastEmission = t;
        return;
    }
    // Limits catching up after a gap, as particles born further back would mostly have expired.
    // With t_max 3, a rate of 10 reaches back 3 s; a rate of 0.5 stretches this to 6 s, since its
    // births are farther apart.
    const double maxBack = static_cast<double>(m_fLifeMax) / std::min(static_cast<double>(rate), 1.0);
    if (t - m_fLastEmission > maxBack)
        m_fLastEmission = t - maxBack;
    // Counts the start delay down by the time passed. While any is left the clock moves to t, so
    // the waiting time itself brings no births.
    m_fEmissionDelay -= t - m_fLastEmission;
    if (m_fEmissionDelay > 0) {
        m_fLastEmission = t;
        return;
    }
    m_fEmissionDelay = 0;
    // Anything below -1e9 counts as no earlier position. Starting from the present source makes dx
    // and dy zero, so the first births are not strewn along a path from far away.
    if (m_fPreviousSourceX < -1e9f)
        m_fPreviousSourceX = static_cast<float>(m_iSourceX);
    if (m_fPreviousSourceY < -1e9f)
        m_fPreviousSourceY = static_cast<float>(m_iSourceY);

    // Births are counted first and their times derived from the count: a
    // running sum of intervals stops moving once the game time is large.
    // Birth k (1-based) is due when k intervals fit strictly inside the span.
    const double span = t - m_fLastEmission;
    const double interval = 1.0 / static_cast<double>(rate);
    const double due = span * static_cast<double>(rate);
    int64_t births = 0;
    if (due > 1.0) {
        // An exact multiple leaves its last birth for the next call: due 3.0 gives 2 births, due
        // 3.2 gives 3. The cap is applied before the cast, as an out-of-range conversion to an
        // integer is undefined.
        const double whole = std::ceil(due) - 1.0;
        births = whole > 4e9 ? int64_t{4'000'000'000} : static_cast<int64_t>(whole);
    }
    // The share of the span that one birth takes up. A span of 0 makes this infinite, but then
    // births is 0 and the loop that uses it does not run.
    const float step = static_cast<float>(1.0 / (span * static_cast<double>(rate)));
    const float dx = static_cast<float>(m_iSourceX) - m_fPreviousSourceX;
    const float dy = static_cast<float>(m_iSourceY) - m_fPreviousSourceY;

    // Births beyond the cap are skipped, their times still spent.
    const int64_t room = static_cast<int64_t>(kMaxParticles) - static_cast<int64_t>(m_Particles.size());
    // When the list is full, room is raised to 0 at least, because std::clamp needs a lower bound
    // no greater than the upper one.
    const int64_t made = std::clamp<int64_t>(births, 0, std::max<int64_t>(room, 0));
    const double start = m_fLastEmission;
    for (int64_t k = 0; k < made; ++k) {
        const float s = static_cast<float>(k) * step;
        const float angle = static_cast<float>(Platform::NextRandom()) * kRandomToAngle;
        const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
        const float d = static_cast<float>(std::sin(static_cast<double>(angle)));
        float r = static_cast<float>(m_iSourceR);
        // SourceInsideR is the thickness of the ring, measured inward from SourceR, and not an
        // inner radius. With SourceR 50 and SourceInsideR 20, births lie between 30 and 50 from
        // the centre. A thickness of 0 or one larger than SourceR puts them all on the circle
        // itself.
        if (m_iSourceInsideR > 0 && m_iSourceR >= m_iSourceInsideR)
            r = static_cast<float>(m_iSourceR) -
                static_cast<float>(m_iSourceInsideR) * static_cast<float>(Platform::NextRandom()) / kRandomMax;
        int x = hxFloatToInt(r * c);
        int y = hxFloatToInt(r * d);
        // A linked particle stores only its offset, and DrawParticles adds the present source
        // point, so it travels with the source. An unlinked one stores the full position and stays
        // behind when the source moves.
        if (!m_bLinked) {
            if (m_bContinious) {
                // Spreads births along the path the source took since the last emission. Moving
                // from 100 to 140 with due 4 gives a step of 0.25 and three births, based at 100,
                // 110 and 120 before the ring offset is added.
                x = hxFloatToInt(s * dx + static_cast<float>(x) + m_fPreviousSourceX);
                y = hxFloatToInt(s * dy + static_cast<float>(y) + m_fPreviousSourceY);
            } else {
                x += m_iSourceX;
                y += m_iSourceY;
            }
        }
        // Removing this call would shift the values that all later draws take from the shared
        // random sequence.
        Platform::NextRandom();  // drawn and not used
        hxParticle particle;
        particle.x = x;
        particle.y = y;
        particle.dirX = c;
        particle.dirY = d;
        particle.velocity = RandomIn(m_fVelocityMin, m_fVelocityMax);
        particle.angular = RandomIn(m_fAngularMin, m_fAngularMax);
        particle.accel = RandomIn(m_fAccelMin, m_fAccelMax);
        particle.lifetime = RandomIn(m_fLifeMin, m_fLifeMax);
        particle.birthTime = static_cast<float>(start + static_cast<double>(k + 1) * interval);
        m_Particles.push_back(particle);
    }
    m_fLastEmission = start + static_cast<double>(births) * interval;
    m_fPreviousSourceX = static_cast<float>(m_iSourceX);
    m_fPreviousSourceY = static_cast<float>(m_iSourceY);
}

// The simulation advances only when drawn, so a visible source must ask for a redraw at each
// update to keep moving.
void hxParticleSource::Update()
{
    hxWidgetEx<Glim::Widget>::Update();
    if (m_bVisible)
        MarkDirty();
}

void hxParticleSource::DrawContent(Glim::Graphics& graphics)
{
    // Skips the simulation along with the drawing. m_fLastDrawTime is not touched either, so a
    // source left out for over a second starts afresh when drawn again.
    if (m_bCanBeDisabled && g_pLayoutManager != nullptr && g_pLayoutManager->m_bLowSpec)
        return;
    ClipToLayer(graphics);

    const double now = hxGameTime();
    // More than a second without a draw counts as a restart. Old particles are dropped, the clock
    // is set to the present so that the gap brings no burst, and the FillScreen warm-up may run
    // again.
    if (now - m_fLastDrawTime > 1.0) {
        m_Particles.clear();
        m_fLastEmission = now;
        m_bWarmedUp = false;
    }
    m_fLastDrawTime = now;
    if (!m_bWarmedUp && m_bFillScreen) {
        // Winds the clock back and replays the past 13 seconds, so that the effect is already
        // spread out on its first frame. Expiry runs between the small steps as it would in normal
        // play, which keeps dead particles from using up the cap.
        m_fLastEmission = now - kWarmUpSeconds;
        for (int k = kWarmUpSteps; k >= 0; --k) {
            const double t = now - k * kWarmUpStep;
            RemoveExpired(t);
            Emit(t);
        }
        m_bWarmedUp = true;
    }
    // Expiry comes first because Emit counts the particles still in the list against
    // kMaxParticles.
    RemoveExpired(now);
    Emit(now);

    // Looked up after the simulation, so particles go on being born and expiring even while there
    // is no image to draw.
    Glim::DDImage* image = hxCachedImage(m_sImage);
    if (image == nullptr)
        return;
    graphics.mDrawMode = m_iAdditiveBlending != 0 ? Glim::kDrawModeAdditive : Glim::kDrawModeNormal;
    DrawParticles(graphics, image);

    // In the editor a white cross with arms of 20 marks the source point, zoomed like the
    // particles. The 188 is the arm length plus the draw shift of 168.
    if (hxIsEditorMode()) {
        const auto [zoomX, zoomY, zoom] = LayerZoom(m_iLayer);
        const float sx = (static_cast<float>(m_iSourceX) - zoomX) * zoom + zoomX;
        const float sy = (static_cast<float>(m_iSourceY) - zoomY) * zoom + zoomY;
        graphics.mColor = Glim::Color(255, 255, 255, 255);
        graphics.DrawLine(hxFloatToInt(sx + kDrawShift), hxFloatToInt(sy - 20), hxFloatToInt(sx + kDrawShift),
                          hxFloatToInt(sy + 20));
        graphics.DrawLine(hxFloatToInt(sx - 20 + kDrawShift), hxFloatToInt(sy), hxFloatToInt(sx + 188),
                          hxFloatToInt(sy));
    }
}

void hxParticleSource::DrawParticles(Glim::Graphics& graphics, Glim::Image* image)
{
    const float gravityAngle = m_fGravityAngle * kDegreesToRadians;
    // Screen y grows downward, so an angle of 0 pulls straight down by m_fGravity and an angle of
    // 90 pulls to the left.
    const float gx = -static_cast<float>(std::sin(static_cast<double>(gravityAngle))) * m_fGravity;
    const float gy = static_cast<float>(std::cos(static_cast<double>(gravityAngle))) * m_fGravity;

    const auto [zoomX, zoomY, zoom] = LayerZoom(m_iLayer);

    // Stops tinted by "AnimColor", as floats for the blend.
    float stops[4][4];
    for (int k = 0; k < 4; ++k) {
        const Rgba& s = m_aStops[k];
        // Integer arithmetic, so a tint of 255 leaves a channel unchanged, while 128 turns 200
        // into 100.
        stops[k][0] = static_cast<float>(s.r * m_AnimColor.r / 255);
        stops[k][1] = static_cast<float>(s.g * m_AnimColor.g / 255);
        stops[k][2] = static_cast<float>(s.b * m_AnimColor.b / 255);
        stops[k][3] = static_cast<float>(s.a * m_AnimColor.a / 255);
    }
    const float visible = 1.0f - m_fOpaque;
    const bool plainScale = std::fabs(m_fAnimScale - 1.0f) < 0.001f;
    const float linkX = m_bLinked ? static_cast<float>(m_iSourceX) : 0.0f;
    const float linkY = m_bLinked ? static_cast<float>(m_iSourceY) : 0.0f;
    const Glim::Rect whole(0, 0, image->mWidth, image->mHeight);

    // Where the effect shrinks toward when "AnimScale" puts it farther away.
    const float depth = 1.0f - m_fAnimScale;
    float depthX = 0;
    float depthY = 0;
    // This limit keeps depth at about 0.001 or more, so the divisions by it below cannot hit zero.
    if (m_fAnimScale <= 0.999f) {
        const float scroll = g_pLayoutManager != nullptr
                                 ? g_pLayoutManager->GetLayerScrollX(static_cast<unsigned>(m_iLayer))
                                 : 0.0f;
        // Makes the middle of the 10000 by 768 area the fixed point of the shrinking. With
        // AnimScale 0.5 and no offset or scroll, depthX is 0.5 * 4832 = 2416, so a particle at x
        // 4832 is drawn at 2416 + 2416 = 4832 and stays put. The offset passes through
        // undiminished, because it is divided by depth first.
        depthX = depth * (m_fOffsetLeft / depth + 5000.0f - scroll - kDrawShift);
        depthY = depth * (m_fOffsetTop / depth + 384.0f);
    }

    const double now = hxGameTime();
    for (const hxParticle& p : m_Particles) {
        const float age = static_cast<float>(now - static_cast<double>(p.birthTime));
        // birthTime is a float and may round to slightly after now. A negative age would give a
        // negative phase and index the stops before their start.
        if (age < 0 || !(p.lifetime > 0))
            continue;
        // Motion is worked out directly from the age. With velocity 100, accel 20 and age 2, h is
        // 2 and travel is 20 * 2 + 100 * 2 = 240. Gravity uses the same h, apart from the flight
        // direction.
        const float h = age * age * 0.5f;
        const float travel = p.accel * h + p.velocity * age;
        const float x = p.dirX * travel + h * gx + static_cast<float>(p.x) + linkX;
        // The direction's y part is subtracted because screen y grows downward, so a positive sine
        // sends the particle up.
        const float y = static_cast<float>(p.y) - p.dirY * travel + h * gy + linkY;

        const float life = age / p.lifetime;
        // The stops sit at 0, 25, 50 and 75 percent of the lifetime, whatever the row names
        // suggest, and the last quarter holds the fourth colour. A life of 0.375 gives phase 1.5,
        // halfway between the second and third stops.
        const float phase = life * 4.0f;
        Glim::Color color;
        if (phase >= 3.0f) {
            color = Glim::Color(static_cast<int>(stops[3][0]), static_cast<int>(stops[3][1]),
                                static_cast<int>(stops[3][2]), static_cast<int>(stops[3][3]));
        } else {
            const int k = static_cast<int>(std::floor(phase));
            const float f = phase - static_cast<float>(k);
            const float* a = stops[k];
            const float* b = stops[k + 1];
            color = Glim::Color(static_cast<int>(b[0] * f + a[0] * (1 - f)), static_cast<int>(b[1] * f + a[1] * (1 - f)),
                                static_cast<int>(b[2] * f + a[2] * (1 - f)),
                                static_cast<int>((b[3] * f + a[3] * (1 - f)) * visible));
        }
        graphics.mColor = color;
        graphics.mColorizeImages = !color.IsWhite();

        // Holds the size at its final value should the age pass the lifetime.
        const float l = std::min(life, 1.0f);
        int size;
        // A positive size_middle makes two ramps that meet at half the lifetime. With sizes 10, 30
        // and 20, a life of 0.25 gives 20 and a life of 0.75 gives 25. Otherwise the size runs
        // straight from size_min to size_max.
        if (m_iSizeMiddle > 0) {
            const float minimum = static_cast<float>(m_iSizeMin);
            const float middle = static_cast<float>(m_iSizeMiddle);
            const float maximum = static_cast<float>(m_iSizeMax);
            size = l <= 0.5f ? hxFloatToInt(minimum + (middle - minimum) * l * 2)
                             : hxFloatToInt((maximum - middle) * (l - 0.5f) * 2 + middle);
        } else {
            size = hxFloatToInt(static_cast<float>(m_iSizeMin) + static_cast<float>(m_iSizeMax - m_iSizeMin) * l);
        }
        // angular is in full turns per second: 0.5 over an age of 2 seconds makes 360 degrees.
        const float rotation = p.angular * age * 360.0f;

        if (std::fabs(rotation) < 0.001f && plainScale) {
            // In 64 bits: a position far off screen must not wrap around.
            const int64_t half = size >> 1;
            const int64_t left = int64_t{hxFloatToInt(x)} - half + static_cast<int64_t>(kDrawShift);
            const int64_t top = int64_t{hxFloatToInt(y)} - half;
            if (std::llabs(left) < kFarAway && std::llabs(top) < kFarAway)
                graphics.DrawImageStretched(image, static_cast<int>(left), static_cast<int>(top), size, size);
            continue;
        }
        // The width is the divisor of the scale below.
        if (image->mWidth <= 0)
            continue;
        // The size sets the drawn width, and the height follows the image's proportions. Size 64
        // with an image 256 wide and AnimScale 0.5 gives 0.125, so it is drawn 32 wide.
        const float scale = static_cast<float>(size) / static_cast<float>(image->mWidth) * m_fAnimScale;
        float px;
        float py;
        if (m_fAnimScale > 0.999f) {
            px = x + m_fOffsetLeft;
            py = y + m_fOffsetTop;
        } else {
            // The offsets are already part of depthX and depthY here, so they are not added again
            // as in the branch above.
            px = depthX + m_fAnimScale * x;
            py = depthY + m_fAnimScale * y;
        }
        px = (px - zoomX) * zoom + zoomX;
        py = (py - zoomY) * zoom + zoomY;
        Glim::Transform transform;
        // Scaling and rotation come before the translation, so the particle's screen position is
        // not itself scaled or turned.
        transform.Scale(scale, scale);
        transform.RotateDeg(rotation);
        transform.Translate(px + kDrawShift, py);
        graphics.DrawImageTransform(image, transform, 0, 0, whole);
    }
}
