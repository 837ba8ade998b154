/*
 * Opens a close-up, a content layout inside a frame layout, by flying its widgets out of a point,
 * and shuts it by flying them back. ZoomIn and ZoomOut each build a key-frame animation on the
 * spot; its finish handler unloads it and runs a functor once. m_sCurrentAnimation names the
 * animation in flight and is what Update, the hover handler of the field and the close callback go
 * by. Clicks to close are off from the start of a flight until an opening has finished. Reset has
 * to come first, since it loads the frame layout and wires up its pointer callbacks.
 */
#include "gameplay/ZoomScreenFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/SoundEffectManager.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "gameplay/AppServices.h"
#include "storage/Common.h"

namespace {

// Counts every frame made in the run; names its pointer callbacks.
int s_iFramesMade = 0;

hxWidget* Find(const std::string& name)
{
    return g_pLayoutManager != nullptr && !name.empty() ? g_pLayoutManager->FindWidget(name.c_str()) : nullptr;
}

hxLayoutSet* SetOf(const std::string& file)
{
    return g_pLayoutManager != nullptr && !file.empty() ? g_pLayoutManager->GetLayoutSet(file.c_str()) : nullptr;
}

void SetKind(int kind)
{
    if (TAppServices* app = TAppServices::Get())
        app->Cursor().SetKind(kind);
}

TSoundEffectManager* Sounds()
{
    TAppServices* app = TAppServices::Get();
    return app != nullptr ? app->SoundEffects() : nullptr;
}

// Floats in keys: six significant digits.
void FormatFloat(char (&text)[32], double value)
{
    std::snprintf(text, sizeof text, "%g", value);
}

constexpr int kFloat = 3;
constexpr int kColor = 2;
constexpr int kLinear = 1;

} // namespace

TZoomScreenFrame::TZoomScreenFrame(std::string frameLayout, std::string clickField, std::string closeButton,
                                   std::string frameWidget)
    : m_sFrameLayout(std::move(frameLayout)),
      m_sClickField(std::move(clickField)),
      m_sCloseButton(std::move(closeButton)),
      m_sFrameWidget(std::move(frameWidget))
{
    // The number keeps two frames on one layout from sharing callback names, where the first to be
    // destroyed would unregister the other's. The second frame made gets names starting with "2_".
    const int n = ++s_iFramesMade;
    static constexpr const char* kSuffixes[4] = {"close_button_mouse_enter", "close_button_mouse_leave",
                                                 "field_mouse_enter", "field_mouse_leave"};
    static constexpr void (TZoomScreenFrame::*kHandlers[4])(hxWidgetEvent*) = {
        &TZoomScreenFrame::OnCloseButtonEnter, &TZoomScreenFrame::OnCloseButtonLeave,
        &TZoomScreenFrame::OnFieldEnter, &TZoomScreenFrame::OnFieldLeave};
    // Suffixes and handlers pair up by index, and Reset relies on the same order: 0 and 1 for the
    // button, 2 and 3 for the field.
    for (int i = 0; i < 4; ++i) {
        m_sCallbacks[i] = std::to_string(n) + "_" + m_sFrameLayout + "_" + kSuffixes[i];
        hxRegisterCallback::Register(m_sCallbacks[i], std::make_unique<ThxFunctor<TZoomScreenFrame>>(this, kHandlers[i]));
    }
}

TZoomScreenFrame::~TZoomScreenFrame()
{
    for (const std::string& name : m_sCallbacks)
        hxRegisterCallback::Unregister(name);
    // Their finish actions would reach this frame.
    if (g_pAnimationManager != nullptr) {
        if (!m_sCurrentAnimation.empty())
            g_pAnimationManager->UnloadByName(m_sCurrentAnimation.c_str());
        if (IsTailPlaying())
            g_pAnimationManager->Find(m_sTailAnimation.c_str())->Stop();
    }
}

void TZoomScreenFrame::SetNames(std::string enterAnimation, std::string leaveAnimation, std::string particleTail)
{
    m_sEnterAnimation = std::move(enterAnimation);
    m_sLeaveAnimation = std::move(leaveAnimation);
    m_sTailAnimation = std::move(particleTail);
}

// The rectangle the animated layer has when the close-up is open; Update shrinks it towards the
// origin in flight.
void TZoomScreenFrame::CopySetup(int x, int y, int width, int height)
{
    m_iX = x;
    m_iY = y;
    m_iWidth = width;
    m_iHeight = height;
}

void TZoomScreenFrame::Reset()
{
    if (g_pLayoutManager != nullptr && g_pLayoutManager->LoadLayout(m_sFrameLayout.c_str(), false))
        hxSetLayoutSetProperty(SetOf(m_sFrameLayout), "Layer", "12", 0);
    if (hxWidget* button = Find(m_sCloseButton)) {
        button->SetProperty("OnMouseEnterCallback", m_sCallbacks[0].c_str(), 0);
        button->SetProperty("OnMouseLeaveCallback", m_sCallbacks[1].c_str(), 0);
    }
    if (hxWidget* field = Find(m_sClickField)) {
        field->SetProperty("OnMouseEnterCallback", m_sCallbacks[2].c_str(), 0);
        field->SetProperty("OnMouseLeaveCallback", m_sCallbacks[3].c_str(), 0);
    }
    // Dropped before Hide below, which would otherwise run a close functor left from the last
    // screen.
    m_pOnClose.reset();
    m_pOnOpen.reset();
    // The widgets of the last screen are gone with their looks.
    m_ContentLooks.clear();
    SetCloseCallback(std::string());
    Hide();
}

void TZoomScreenFrame::SetLayer(int layer)
{
    // The layer given up has its rectangle reset; it would otherwise keep the one Update last set.
    // Layer 0 stands for none and makes Update do nothing.
    if (m_iAnimatedLayer > 0 && g_pLayoutManager != nullptr)
        g_pLayoutManager->ResetLayerRect(m_iAnimatedLayer);
    m_iAnimatedLayer = layer;
}

void TZoomScreenFrame::SetAppearOrigin(int x, int y)
{
    m_fOriginX = static_cast<float>(x);
    m_fOriginY = static_cast<float>(y);
    // The origin layer's scroll is subtracted from the origin, so a caller whose origin lies on
    // another layer must set that layer after this call.
    m_iOriginLayer = 0;
}

void TZoomScreenFrame::SetContentLayout(const std::string& file)
{
    // The layout must be loaded already: a file without a set is stored as empty, and the zooms
    // then move only the frame.
    m_sContentLayout = SetOf(file) != nullptr ? file : std::string();
}

void TZoomScreenFrame::SetCloseCallback(const std::string& name)
{
    // Stored before the early return, as EnableClose reads it when the opening ends. An empty name
    // skips the wait and is written to the widgets at once.
    m_sCloseCallback = name;
    // Scenes name their close callback right after starting a zoom: the
    // clicks wait for the end of the opening, which gives them the name.
    if (!name.empty() && IsAnimating())
        return;
    if (hxWidget* button = Find(m_sCloseButton))
        button->SetProperty("OnClickCallback", name.c_str(), 0);
    if (hxWidget* field = Find(m_sClickField))
        field->SetProperty("OnClickCallback", name.c_str(), 0);
}

void TZoomScreenFrame::Show()
{
    hxSetLayoutSetProperty(SetOf(m_sFrameLayout), "Visible", "1", 0);
}

// Shuts the close-up without a flight and runs the close functor, as OnDisappearFinished does.
// Only the frame layout is hidden; the content keeps its visibility.
void TZoomScreenFrame::Hide()
{
    // Closed at once while it flew: nothing is left to hold the mouse for.
    ReleaseFlightHold();
    SetKind(1);
    hxSetLayoutSetProperty(SetOf(m_sFrameLayout), "Visible", "0", 0);
    RunOnce(m_pOnClose);
}

hxAnimationContainer* TZoomScreenFrame::GetCurrentAnimation() const
{
    if (m_sCurrentAnimation.empty() || g_pAnimationManager == nullptr)
        return nullptr;
    // Looked up by name each time, so a container unloaded elsewhere comes back as null and not as
    // a stale pointer.
    return g_pAnimationManager->Find(m_sCurrentAnimation.c_str());
}

hxAnimationContainer* TZoomScreenFrame::StartAnimation(const char* prefix)
{
    if (g_pAnimationManager == nullptr)
        return nullptr;
    // Both scene frames count from 1: a name the other frame still runs
    // under would make a container that never advances.
    std::string name;
    do {
        ++m_iAnimNumber;
        name = prefix + std::to_string(m_iAnimNumber);
    } while (g_pAnimationManager->Find(name.c_str()) != nullptr);
    m_sCurrentAnimation = name;
    return g_pAnimationManager->CreateAnimation(name.c_str());
}

namespace {

// The tint with its alpha cleared: the look, not yet there.
std::string Transparent(const std::string& color)
{
    // Base 0 reads both hex and decimal text. The alpha is the top byte, so 0xffffffff becomes
    // 0x00ffffff: the tint survives, and a fade between the two changes alpha alone.
    const unsigned long value = std::strtoul(color.c_str(), nullptr, 0);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", value & 0x00FFFFFFul);
    return text;
}

} // namespace

void TZoomScreenFrame::TakeContentLooks()
{
    // A record that is still there comes from a zoom that did not finish. The widgets may then be
    // in mid-flight, and reading them again would save a half-shrunk look as the resting one.
    if (!m_ContentLooks.empty())
        return;
    hxLayoutSet* content = SetOf(m_sContentLayout);
    if (content == nullptr)
        return;
    for (hxWidget* widget : *content) {
        TLook look{widget->GetName(), "0xffffffff", "1", "0", "0"};
        widget->GetProperty("AnimColor", look.animColor);
        widget->GetProperty("AnimScale", look.animScale);
        widget->GetProperty("OffsetLeft", look.offsetLeft);
        widget->GetProperty("OffsetTop", look.offsetTop);
        m_ContentLooks.push_back(std::move(look));
    }
}

const TZoomScreenFrame::TLook* TZoomScreenFrame::ContentLook(const std::string& widget) const
{
    for (const TLook& look : m_ContentLooks)
        if (look.widget == widget)
            return &look;
    return nullptr;
}

// Undoes the end of a closing flight, which leaves the content at scale 0, transparent and shifted
// to the origin. Emptying the record lets the next zoom take a new one.
void TZoomScreenFrame::GiveBackContentLooks()
{
    for (const TLook& look : m_ContentLooks) {
        if (hxWidget* widget = Find(look.widget)) {
            widget->SetProperty("AnimColor", look.animColor.c_str(), 0);
            widget->SetProperty("AnimScale", look.animScale.c_str(), 0);
            widget->SetProperty("OffsetLeft", look.offsetLeft.c_str(), 0);
            widget->SetProperty("OffsetTop", look.offsetTop.c_str(), 0);
        }
    }
    m_ContentLooks.clear();
}

void TZoomScreenFrame::AddWidgetKeys(hxAnimationContainer* animation, hxWidget* widget, bool opening,
                                     bool textRule, const TLook* look) const
{
    // ZoomIn and ZoomOut have both checked g_pLayoutManager before they call this. Subtracting the
    // scroll turns the origin from layer into screen coordinates.
    const float scroll = g_pLayoutManager->GetLayerScrollX(static_cast<unsigned>(m_iOriginLayer));
    const float ox = m_fOriginX - scroll;
    const float oy = m_fOriginY;
    const float cx = static_cast<float>(widget->GetFloat("Width") * 0.5 + widget->GetFloat("Left"));
    const float cy = static_cast<float>(widget->GetFloat("Height") * 0.5 + widget->GetFloat("Top"));
    const std::string name = widget->GetName();
    const int length = m_iAnimLength;
    // The origin end and the placed end of the flight.
    const int originFrame = opening ? 0 : length;
    // With a length of 10, an opening runs from the origin at frame 0 to the resting place at
    // frame 10, and a closing the other way round.
    const int placedFrame = opening ? length : 0;
    char dx[32];
    char dy[32];
    // The shift that puts the widget's centre on the origin: Left 300 and Width 200 give a centre
    // of 400, and an origin at 150 then gives -250.
    FormatFloat(dx, ox - cx);
    FormatFloat(dy, oy - cy);
    const bool text = textRule && std::strcmp(widget->GetClassName(), "TextLabel") == 0;
    // Opaque white, full scale and no shift: used for the frame's widgets, which are passed no
    // look, and for content without a record.
    const TLook plain{name, "0xffffffff", "1", "0", "0"};
    const TLook& placed = look != nullptr ? *look : plain;
    const std::string hidden = Transparent(placed.animColor);
    auto key = [&](const char* property, int type, int frame, const char* value) {
        animation->AddKey(property, name.c_str(), type, kLinear, frame, value);
    };
    auto originKeys = [&] {
        key("OffsetLeft", kFloat, originFrame, dx);
        key("OffsetTop", kFloat, originFrame, dy);
        key("AnimScale", kFloat, originFrame, "0");
        key("AnimColor", kColor, originFrame, hidden.c_str());
    };
    auto placedKeys = [&] {
        key("OffsetLeft", kFloat, placedFrame, placed.offsetLeft.c_str());
        key("OffsetTop", kFloat, placedFrame, placed.offsetTop.c_str());
        key("AnimScale", kFloat, placedFrame, placed.animScale.c_str());
        key("AnimColor", kColor, placedFrame, placed.animColor.c_str());
    };
    // Both branches add their keys in rising frame order. In a flight of 10 frames, a label stays
    // transparent up to frame 9 when opening, and when closing it has faded out by frame 1.
    if (opening) {
        originKeys();
        if (text)  // the text shows only at the end
            key("AnimColor", kColor, length - 1, hidden.c_str());
        placedKeys();
    } else {
        placedKeys();
        if (text)  // the text goes first
            key("AnimColor", kColor, 1, hidden.c_str());
        originKeys();
    }
}

void TZoomScreenFrame::AddScreenKeys(hxAnimationContainer* animation, bool opening) const
{
    char x[32];
    char y[32];
    FormatFloat(x, m_fOriginX);
    FormatFloat(y, m_fOriginY);
    // The scale point has the same key at both ends, so it holds still at the origin while the
    // whole screen grows to 1.2 or shrinks back.
    for (int frame : {0, m_iAnimLength}) {
        animation->AddKey("ScalePointX", "Screen", kFloat, kLinear, frame, x);
        animation->AddKey("ScalePointY", "Screen", kFloat, kLinear, frame, y);
    }
    animation->AddKey("Scale", "Screen", kFloat, kLinear, 0, opening ? "1.0" : "1.2");
    animation->AddKey("Scale", "Screen", kFloat, kLinear, m_iAnimLength, opening ? "1.2" : "1.0");
}

void TZoomScreenFrame::ZoomIn(bool zoomScreen)
{
    AbortAnimation();
    if (TSoundEffectManager* sounds = Sounds()) {
        sounds->StopSound("SE_CLICK_TARGET");
        sounds->PlaySound("SE_menu_zoomin", false);
    }
    m_bAppearing = true;
    // Set before any keys are made: the key builders place their end keys by it and Update divides
    // by it.
    m_iAnimLength = 10;
    hxAnimationContainer* animation = StartAnimation("ZoomScreenAppearAnimation");
    if (animation == nullptr || g_pLayoutManager == nullptr)
        return;
    // The content opens onto the look the scene's steps left it with, not
    // onto its first one.
    TakeContentLooks();
    if (hxLayoutSet* content = SetOf(m_sContentLayout)) {
        hxSetLayoutSetProperty(content, "Visible", "1", 0);
        for (hxWidget* widget : *content)
            AddWidgetKeys(animation, widget, true, true, ContentLook(widget->GetName()));
    }
    if (hxLayoutSet* frame = SetOf(m_sFrameLayout)) {
        hxSetLayoutSetProperty(frame, "Visible", "1", 0);
        std::string color;
        for (hxWidget* widget : *frame) {
            const std::string name = widget->GetName();
            bool saved = false;
            for (const auto& record : m_SavedColors)
                saved = saved || record.first == name;
            // A zoom-in that follows an aborted zoom keeps the first record.
            if (!saved) {
                color.clear();
                widget->GetProperty("Color", color);
                m_SavedColors.emplace_back(name, color);
            }
            AddWidgetKeys(animation, widget, true, false, nullptr);
        }
    }
    if (zoomScreen)
        AddScreenKeys(animation, true);
    // A click callback left on the button or the field could start a second zoom in mid-flight;
    // OnAppearFinished gives it back through EnableClose.
    DisableClose();
    // Its contents fly past the pointer and the scene lies open beneath it:
    // until it has opened, no click acts on either (a double click on the
    // entry would take what passes under its second press).
    HoldMouseWhileFlying();
    animation->PlayRange(0, m_iAnimLength, false,
                         std::make_unique<ThxFunctor<TZoomScreenFrame>>(this, &TZoomScreenFrame::OnAppearFinished));
}

std::string TZoomScreenFrame::FlightHold() const
{
    // BeginChange and EndChange have to be given the same name; having the layout in it keeps the
    // holds of frames on different layouts apart.
    return m_sFrameLayout + "|flying";
}

// Needs g_pLayoutManager, which both zooms check first. The hold's order is that of the foremost
// close-up widget, but not below hxChangeOrder_Scene.
void TZoomScreenFrame::HoldMouseWhileFlying()
{
    // The heads-up display too: a hint or the fast menu pressed while the
    // close-up flies would act on a scene that is neither the open close-up
    // nor the view beneath it.
    g_pLayoutManager->BeginChange(FlightHold(), std::max(FrontOrder(), static_cast<int>(hxChangeOrder_Scene)),
                                  [this] { return IsAnimating(); });
}

int TZoomScreenFrame::FrontOrder() const
{
    hxWidget* screen = Find("Screen");
    const Glim::WidgetContainer* under = screen != nullptr ? screen->GetGlimWidget() : nullptr;
    int front = 0;
    for (const std::string* file : {&m_sFrameLayout, &m_sContentLayout}) {
        hxLayoutSet* set = SetOf(*file);
        if (set == nullptr)
            continue;
        for (hxWidget* widget : *set) {
            // The drawing order is that of the widget's ancestor among the
            // screen's widgets.
            Glim::Widget* node = widget->GetGlimWidget();
            // Climbs to the child of Screen that holds the widget: a label with order 1 in a panel
            // with order 7 counts as 7. A parent that is no Glim::Widget ends the climb early.
            while (node->m_pParent != nullptr && node->m_pParent != under) {
                auto* parent = dynamic_cast<Glim::Widget*>(node->m_pParent);
                if (parent == nullptr)
                    break;
                node = parent;
            }
            front = std::max(front, node->m_iZOrder);
        }
    }
    return front;
}

void TZoomScreenFrame::ReleaseFlightHold()
{
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->EndChange(FlightHold());
}

void TZoomScreenFrame::OnAppearFinished(hxWidgetEvent*)
{
    ReleaseFlightHold();
    // Forgotten before closing is enabled: the field's hover asks whether
    // an animation is current.
    const std::string finished = std::move(m_sCurrentAnimation);
    // A moved-from string has no specified value, so it is this clear that makes
    // GetCurrentAnimation return null.
    m_sCurrentAnimation.clear();
    if (g_pAnimationManager != nullptr)
        g_pAnimationManager->UnloadByName(finished.c_str());
    // Its last frame put every look back; the next zoom takes them anew.
    m_ContentLooks.clear();
    EnableClose();
    // Last, with closing enabled and the old animation gone, so that the functor may start the
    // next zoom straight away.
    RunOnce(m_pOnOpen);
}

void TZoomScreenFrame::ZoomOut(bool zoomScreen)
{
    AbortAnimation();
    if (TSoundEffectManager* sounds = Sounds())
        sounds->PlaySound("SE_menu_zoomout", false);
    // The flight after a tail takes 15 frames and not 10. The flag is used up here, so the next
    // closing is short again unless another tail plays.
    m_iAnimLength = m_bTailPlayed ? 15 : 10;
    m_bTailPlayed = false;
    SetKind(1);
    m_bAppearing = false;
    hxAnimationContainer* animation = StartAnimation("ZoomScreenDisappearAnimation");
    if (animation == nullptr || g_pLayoutManager == nullptr)
        return;
    // After a finished opening the record is empty, so this takes the content as it looks now,
    // with changes made while it was open. After an aborted one the first record stands.
    TakeContentLooks();
    if (hxLayoutSet* content = SetOf(m_sContentLayout))
        for (hxWidget* widget : *content)
            AddWidgetKeys(animation, widget, false, true, ContentLook(widget->GetName()));
    if (hxLayoutSet* frame = SetOf(m_sFrameLayout))
        for (hxWidget* widget : *frame)
            AddWidgetKeys(animation, widget, false, false, nullptr);
    if (zoomScreen)
        AddScreenKeys(animation, false);
    DisableClose();
    // Flying shut, it still lies over the scene: nothing of either answers
    // until it has closed (the door beneath the mill's fireplace would).
    HoldMouseWhileFlying();
    animation->PlayRange(0, m_iAnimLength, false,
                         std::make_unique<ThxFunctor<TZoomScreenFrame>>(this, &TZoomScreenFrame::OnDisappearFinished));
}

void TZoomScreenFrame::OnDisappearFinished(hxWidgetEvent*)
{
    ReleaseFlightHold();
    hxSetLayoutSetProperty(SetOf(m_sFrameLayout), "Visible", "0", 0);
    hxSetLayoutSetProperty(SetOf(m_sContentLayout), "Visible", "0", 0);
    // The names are looked up again, so a widget that has gone is skipped. Clearing the list
    // afterwards lets the next ZoomIn record fresh colours.
    for (const auto& [name, color] : m_SavedColors)
        if (hxWidget* widget = Find(name))
            widget->SetProperty("Color", color.c_str(), 0);
    m_SavedColors.clear();
    GiveBackContentLooks();
    const std::string finished = std::move(m_sCurrentAnimation);
    m_sCurrentAnimation.clear();
    if (g_pAnimationManager != nullptr)
        g_pAnimationManager->UnloadByName(finished.c_str());
    RunOnce(m_pOnClose);
}

bool TZoomScreenFrame::IsAnimating() const
{
    const hxAnimationContainer* animation = GetCurrentAnimation();
    return animation != nullptr && animation->IsPlaying();
}

void TZoomScreenFrame::AbortAnimation()
{
    ReleaseFlightHold();
    hxAnimationContainer* animation = GetCurrentAnimation();
    if (animation != nullptr && animation->IsPlaying()) {
        // The saved colours and content looks stay: the widgets stop in mid-flight, and the next
        // zoom needs their resting values. m_pOnOpen and m_pOnClose are not touched either and
        // remain pending.
        g_pAnimationManager->Unload(animation);
        m_sCurrentAnimation.clear();
    }
}

void TZoomScreenFrame::EnableClose()
{
    m_bCloseEnabled = true;
    if (hxWidget* button = Find(m_sCloseButton))
        button->SetProperty("OnClickCallback", m_sCloseCallback.c_str(), 0);
    if (hxWidget* field = Find(m_sClickField))
        field->SetProperty("OnClickCallback", m_sCloseCallback.c_str(), 0);
    // A pointer already resting on the field may send no enter event, so the handler is called by
    // hand. It does nothing while closing is disabled, hence the flag set first.
    if (IsMouseOverField())
        OnFieldEnter(nullptr);
}

void TZoomScreenFrame::DisableClose()
{
    m_bCloseEnabled = false;
    if (hxWidget* button = Find(m_sCloseButton))
        button->SetProperty("OnClickCallback", "", 0);
    if (hxWidget* field = Find(m_sClickField))
        field->SetProperty("OnClickCallback", "", 0);
}

bool TZoomScreenFrame::IsMouseOverField() const
{
    hxWidget* field = Find(m_sClickField);
    TAppServices* app = TAppServices::Get();
    Glim::WidgetManager* manager = app != nullptr ? app->WidgetTree() : nullptr;
    if (field == nullptr || manager == nullptr)
        return false;
    // What the mouse reaches there: the close-up in front of the field
    // takes it first, and so does a page over both.
    return manager->FindWidgetAt(manager->m_iLastMouseX, manager->m_iLastMouseY, nullptr, nullptr) ==
           field->GetGlimWidget();
}

void TZoomScreenFrame::PlayTail()
{
    // A frame without a tail (the guide's) has nothing to play.
    if (m_sTailAnimation.empty())
        return;
    // A click during the tail would close the close-up a second time, as OnTailFinished runs the
    // close callback itself.
    DisableClose();
    if (g_pLayoutManager != nullptr && g_pLayoutManager->LoadLayout(m_sTailLayout.c_str(), false))
        hxSetLayoutSetProperty(SetOf(m_sTailLayout), "Layer", "12", 0);
    (void)hxPlayAnimation(m_sTailAnimation.c_str(),
                          std::make_unique<ThxFunctor<TZoomScreenFrame>>(this, &TZoomScreenFrame::OnTailFinished));
}

void TZoomScreenFrame::OnTailFinished(hxWidgetEvent* event)
{
    hxSetLayoutSetProperty(SetOf(m_sTailLayout), "Visible", "0", 0);
    // Set before the callback runs, so that a ZoomOut started from it already takes the longer
    // flight. The callback is run by name because DisableClose took it off the widgets.
    m_bTailPlayed = true;
    hxRegisterCallback::Run(m_sCloseCallback, event);
}

// A true result means that the manager and the container both exist, which lets the destructor
// call Stop without checks of its own.
bool TZoomScreenFrame::IsTailPlaying() const
{
    if (m_sTailAnimation.empty() || g_pAnimationManager == nullptr)
        return false;
    const hxAnimationContainer* tail = g_pAnimationManager->Find(m_sTailAnimation.c_str());
    return tail != nullptr && tail->IsPlaying();
}

void TZoomScreenFrame::Update()
{
    if (m_iAnimatedLayer == 0 || g_pLayoutManager == nullptr)
        return;
    const hxAnimationContainer* animation = GetCurrentAnimation();
    if (animation == nullptr) {
        g_pLayoutManager->SetLayerRect(m_iAnimatedLayer, hxRect{m_iX, m_iY, m_iWidth, m_iHeight});
        return;
    }
    // Frame 5 of 10 gives 0.5. The clamp keeps the rectangle between the origin and its full size
    // should the counter leave the range, and a closing counts from 1 down to 0.
    float t = animation->currentFrameF / static_cast<float>(m_iAnimLength);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    if (!m_bAppearing)
        t = 1.0f - t;
    const float s = g_pLayoutManager->GetLayerScrollX(static_cast<unsigned>(m_iOriginLayer));
    // The corner moves from the origin to (m_iX, m_iY) while the size grows from nothing. With
    // m_iX 200, width 400, an origin at 600 and no scroll, t = 0.5 gives x = 400 and width 200. At
    // t = 1 the scroll cancels out and leaves m_iX.
    const hxRect rect{
        static_cast<int>((static_cast<float>(m_iX) + s - m_fOriginX) * t + (m_fOriginX - s)),
        static_cast<int>((static_cast<float>(m_iY) - m_fOriginY) * t + m_fOriginY),
        static_cast<int>(static_cast<float>(m_iWidth) * t),
        static_cast<int>(static_cast<float>(m_iHeight) * t),
    };
    g_pLayoutManager->SetLayerRect(m_iAnimatedLayer, rect);
}

void TZoomScreenFrame::OnCloseButtonEnter(hxWidgetEvent*)
{
    Glim::DebugPrintf("%s ;\n", m_sEnterAnimation.c_str());
    Glim::DebugPrintf("%s ;\n", m_sFrameLayout.c_str());
    if (!m_sEnterAnimation.empty())
        (void)hxPlayAnimation(m_sEnterAnimation.c_str());
}

void TZoomScreenFrame::OnCloseButtonLeave(hxWidgetEvent*)
{
    Glim::DebugPrintf("%s ;\n", m_sLeaveAnimation.c_str());
    Glim::DebugPrintf("%s ;\n", m_sFrameLayout.c_str());
    if (!m_sLeaveAnimation.empty())
        (void)hxPlayAnimation(m_sLeaveAnimation.c_str());
}

void TZoomScreenFrame::OnFieldEnter(hxWidgetEvent*)
{
    // In flight the field itself moves past the pointer, so a hover means nothing. A container
    // that is loaded but has stopped passes this test and gets pointer 1 below instead of 5.
    if (!m_bCloseEnabled || IsAnimating())
        return;
    // The go-back pointer: a click outside the close-up closes it.
    SetKind(GetCurrentAnimation() != nullptr ? 1 : 5);
}

void TZoomScreenFrame::OnFieldLeave(hxWidgetEvent*)
{
    SetKind(1);
}

void TZoomScreenFrame::RunOnce(std::unique_ptr<ThxFunctorBase>& functor)
{
    if (!functor)
        return;
    // Moved out first: the functor may store a new one in the same member, which would otherwise
    // destroy the one that is running.
    std::unique_ptr<ThxFunctorBase> taken = std::move(functor);
    taken->Call(nullptr);
}
