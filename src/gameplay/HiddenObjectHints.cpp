// The scene base's hint steps, its last resort, the change of screen and
// the achievement bookkeeping at the end of searches and puzzles.

#include "gameplay/HiddenObjectGame.h"

#include <algorithm>
#include <string>

#include "audio/SoundEffectManager.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/widgets/hxBitmapWidget.h"
#include "engine/images/hxImageCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/HintWindow.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/Inventory.h"
#include "graphics/surface/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/fonts/ImageFont.h"
#include "platform/system/GameClock.h"

namespace {

// Lowest alpha, 176 of 255, that counts as opaque when a hint point is looked for. A pixel
// 0xC0FFFFFF passes, 0x80FFFFFF does not.
constexpr uint32_t kOpaqueAlpha = 0xB0;
constexpr const char* kFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";

// Tells whether the player can act on the widget now: it exists, is shown and takes clicks. A null
// widget gives false, so callers may pass a failed lookup straight in.
bool Usable(hxWidget* widget)
{
    return widget != nullptr && widget->GetInt("Visible") != 0 && widget->GetInt("IgnoreMouseClicks") == 0;
}

} // namespace

// Moves x and y to an opaque pixel near the point they hold on entry. They are written only
// together with a return, so null pixels, a one-pixel widget or a search without a hit leave the
// caller's point as it was. The rings are square: nearness goes by the larger of the two offsets,
// so a diagonal pixel at offset 3,3 comes before a straight one at offset 4,0.
void THiddenObjectGame::FindOpaquePoint(const uint32_t* pixels, int imageWidth, int imageHeight, int stride,
                                        int width, int height, int& x, int& y)
{
    if (pixels == nullptr)
        return;
    // Only pixels of both the widget and the image are looked at.
    const int w = std::min(width, imageWidth);
    // A widget of 100 by 40 with an image of 64 by 64 gives a search area of 64 by 40.
    const int h = std::min(height, imageHeight);
    // Indexes the pixels without a bounds check, so a point must pass inside() first. Stride
    // counts pixels, not bytes: with a stride of 64 the point 3,2 is entry 131. Alpha is the top
    // byte of the pixel.
    auto opaque = [&](int px, int py) {
        return (pixels[static_cast<size_t>(py) * static_cast<size_t>(stride) + static_cast<size_t>(px)] >> 24) >=
               kOpaqueAlpha;
    };
    auto inside = [&](int px, int py) { return px >= 0 && py >= 0 && px < w && py < h; };
    if (inside(x, y) && opaque(x, y))
        return;
    // Two pixels of the widget differ by at most limit - 1 along either axis, so larger rings
    // would hold nothing. For 5 by 3 the last ring is 4.
    const int limit = std::max(width, height);
    if (limit < 2)
        return;
    const int cx = x;
    const int cy = y;
    for (int r = 1; r < limit; ++r) {
        // First the upper and lower edges of the ring, then its left and right edges. Around 10,10
        // with r = 1 the upper edge is y = 9 for x from 9 to 11. Within a step the upper pixel is
        // taken before the lower one.
        for (int c = cx - r; c <= cx + r; ++c) {
            if (!inside(c, cy - r))
                continue;
            if (opaque(c, cy - r)) {
                x = c;
                y = cy - r;
                return;
            }
            if (inside(c, cy + r) && opaque(c, cy + r)) {
                x = c;
                y = cy + r;
                return;
            }
        }
        // The corners were part of the rows above and are visited again here, which changes
        // nothing, since an opaque one would already have ended the search.
        for (int d = cy - r; d <= cy + r; ++d) {
            if (!inside(cx - r, d))
                continue;
            if (opaque(cx - r, d)) {
                x = cx - r;
                y = d;
                return;
            }
            if (inside(cx + r, d) && opaque(cx + r, d)) {
                x = cx + r;
                y = d;
                return;
            }
        }
    }
}

// Gives the point relative to the widget's own top left corner, so callers add Left and Top to
// place it on the screen. It sets x and y on every path, whatever they held before. The widget
// must not be null.
void THiddenObjectGame::FindHintPointInWidget(hxWidget* widget, int& x, int& y)
{
    const int width = widget->GetInt("Width");
    const int height = widget->GetInt("Height");
    const int left = static_cast<int>(widget->GetFloat("Left"));
    const int top = static_cast<int>(widget->GetFloat("Top"));
    x = width / 2;
    y = height / 2;
    // The default rectangle stands in when there is no layout manager to ask for the layer's own.
    hxRect layer = hxLayoutManager::kDefaultLayerRect;
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->GetLayerRect(&layer, widget->GetInt("Layer"));
    const int visibleLeft = std::max(left, layer.mX);
    const int visibleTop = std::max(top, layer.mY);
    const int visibleRight = std::min(left + width, layer.mX + layer.mWidth);
    const int visibleBottom = std::min(top + height, layer.mY + layer.mHeight);
    // A widget wholly outside its layer has no visible part to aim at and keeps its plain middle.
    if (visibleRight <= visibleLeft || visibleBottom <= visibleTop)
        return;
    // Other kinds of widget give null here and, having no image to search, keep the plain middle
    // set above.
    auto* bitmap = dynamic_cast<hxBitmapWidget*>(widget);
    Glim::DDImage* image = nullptr;
    if (bitmap != nullptr && g_pImageCache != nullptr) {
        const std::string name = bitmap->GetImageName();
        if (!name.empty())
            image = g_pImageCache->GetImage(name);
    }
    if (image == nullptr)
        return;
    // Starts from the middle of the visible part, turned back into widget coordinates. With left =
    // -40, width = 100 and a layer from 0 to 800, the part seen runs from 0 to 60, so x = 40 + 30
    // = 70, which is 30 on the screen.
    x = visibleLeft - left + (visibleRight - visibleLeft) / 2;
    y = visibleTop - top + (visibleBottom - visibleTop) / 2;
    const uint32_t* pixels = image->GetPixels();
    FindOpaquePoint(pixels, image->GetWidth(), image->GetHeight(), image->GetWidth(), width, height, x, y);
}

// Hints at the first entry, in list order, that passes both the entry's flags and the widget's own
// state. True means a hint was given; false leaves the caller free to try something else.
bool THiddenObjectGame::HintPickableObject()
{
    if (m_pHintManager == nullptr)
        return false;
    for (const t_pickable_object& pickable : m_PickableObjects) {
        if (!pickable.bVisible || pickable.bHidden || !pickable.hintable || !AcceptName(pickable.widgetName))
            continue;
        hxWidget* widget = Widget(pickable.widgetName);
        // The entry's flags and the widget's properties are separate state, so both have to agree
        // before the hint points there.
        if (!Usable(widget))
            continue;
        int x = 0;
        int y = 0;
        FindHintPointInWidget(widget, x, y);
        m_pHintManager->HintAt(static_cast<int>(widget->GetFloat("Left")) + x,
                               static_cast<int>(widget->GetFloat("Top")) + y, 0);
        return true;
    }
    return false;
}

// Shows a drag in two parts: HintAt gets the point on the item, HintDragTo the point on the widget
// it is used on. Both widgets are looked up before either call, so a missing target never leaves
// half a hint.
bool THiddenObjectGame::HintUsableObject()
{
    if (m_pHintManager == nullptr)
        return false;
    for (const t_usable_object& usable : m_UsableObjects) {
        if (!usable.bVisible || usable.bHidden || !AcceptName2(usable.widgetName))
            continue;
        hxWidget* item = Widget(usable.widgetName);
        hxWidget* target = Widget(usable.onWidgetName);
        // The item has to be shown and take clicks, while the target only has to exist.
        if (!Usable(item) || target == nullptr)
            continue;
        int x = 0;
        int y = 0;
        FindHintPointInWidget(item, x, y);
        m_pHintManager->HintAt(static_cast<int>(item->GetFloat("Left")) + x,
                               static_cast<int>(item->GetFloat("Top")) + y, 0);
        // x and y are reused, which works because the function overwrites both and reads neither.
        FindHintPointInWidget(target, x, y);
        m_pHintManager->HintDragTo(static_cast<int>(target->GetFloat("Left")) + x,
                                   static_cast<int>(target->GetFloat("Top")) + y, 0);
        return true;
    }
    return false;
}

// Takes the first instance still to be found, going through the entries in order and through the
// instances of each.
bool THiddenObjectGame::HintHiddenObject()
{
    if (m_pHintManager == nullptr)
        return false;
    for (const t_hidden_object& entry : m_HiddenObjects) {
        // Entries whose display name begins with an asterisk get no hint.
        if (!entry.displayName.empty() && entry.displayName[0] == '*')
            continue;
        // The second bound keeps the index inside the fixed array even if count is larger.
        for (int i = 0; i < entry.count && i < t_hidden_object::kMaxInstances; ++i) {
            const t_hidden_object::Instance& instance = entry.instances[i];
            if (instance.bFound || !instance.bAccesible || !instance.bVisible)
                continue;
            hxWidget* widget = Widget(instance.widget);
            // The test here is being on the screen, not Usable, so a widget that ignores clicks
            // can still be hinted at.
            if (widget == nullptr || !IsWidgetOnScreen(widget))
                continue;
            int x = 0;
            int y = 0;
            FindHintPointInWidget(widget, x, y);
            m_pHintManager->HintAt(static_cast<int>(widget->GetFloat("Left")) + x,
                                   static_cast<int>(widget->GetFloat("Top")) + y, 0);
            return true;
        }
    }
    return false;
}

void THiddenObjectGame::ShowFallbackHint()
{
    TAppServices* app = TAppServices::Get();
    if (app == nullptr)
        return;
    std::vector<int> visited;
    if (HasSomethingToDo(visited, 1)) {
        app->HintWindow().ShowText(hxTranslate("Nothing to do here now..."), "0xFFFFFFFF");
        // A locked inventory is left as it is.
        if (m_pInventory != nullptr && !app->Inventory().IsLocked())
            app->Inventory().CloseInventory();
        if (g_pAnimationManager != nullptr) {
            if (hxAnimationContainer* back = g_pAnimationManager->GetAnimation("screen\\GameMenu\\hint_back.xml"))
                back->Play(nullptr, false);
        }
        return;
    }
    // The work query's walk lists this scene and the scenes reachable from
    // it, depth first along each scene's own ways, up to the first with
    // work: the offer leads to the nearest, not the first in the story.
    visited.clear();
    (void)HasSomethingToDo(visited, 3);
    // The return value of the query is dropped, as only the list it filled matters. Each scene on
    // it is asked again with a walk list of its own, and the first that answers yes is offered.
    // Ids without a screen or without a hidden object scene are passed over; if none answers yes,
    // nothing is shown.
    for (int id : visited) {
        TGameScreen* screen = app->FindScreenById(id);
        THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr;
        std::vector<int> walk;
        if (scene != nullptr && scene->HasSomethingToDo(walk, 0)) {
            app->ShowTeleportDialog(id);
            return;
        }
    }
}

// Puts the work query to the other scene with sceneId already on its walk list. A missing screen,
// or one without a hidden object scene, counts as no work.
bool THiddenObjectGame::HasWorkFrom(int sceneId, int otherSceneId)
{
    TAppServices* app = TAppServices::Get();
    TGameScreen* screen = app != nullptr ? app->FindScreenById(otherSceneId) : nullptr;
    THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr;
    std::vector<int> walk{sceneId};
    return scene != nullptr && scene->HasSomethingToDo(walk, 3);
}

void THiddenObjectGame::ChangeScreen(std::unique_ptr<ThxFunctorBase> onFinished, const std::string&, bool force,
                                     int leadsTo)
{
    OnWayOnBegins();
    PlaySound("SE_CLICK_CHANGESCREEN");
    // The change that runs from here on is this one (a fade-out under way
    // and not forced keeps its own).
    const hxAnimationContainer* fade = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(kFadeOut) : nullptr;
    // The same condition by which FadeOutTo turns a request down, so a refused change does not
    // overwrite the target of the running one. It has to be set before the call: without a
    // fade-out animation, onFinished runs inside FadeOutTo.
    if (fade == nullptr || !fade->IsPlaying() || force)
        m_iWayOnTo = leadsTo;
    FadeOutTo(std::move(onFinished), force);
}

// Takes ownership of onFinished and either hands it to the fade-out, calls it at once, or drops it
// when a fade-out is already playing and force is not set.
void THiddenObjectGame::FadeOutTo(std::unique_ptr<ThxFunctorBase> onFinished, bool force)
{
    hxAnimationContainer* fade = g_pAnimationManager != nullptr ? g_pAnimationManager->GetAnimation(kFadeOut) : nullptr;
    if (fade != nullptr && fade->IsPlaying() && !force)
        return;  // onFinished is freed here
    // The name carries the instance number, such as HOZOOMANIM3, so scenes do not share the
    // animation. Find comes first so that it is created only once.
    const std::string holder = "HOZOOMANIM" + std::to_string(m_iInstance);
    if (g_pAnimationManager != nullptr && g_pAnimationManager->Find(holder.c_str()) == nullptr)
        (void)g_pAnimationManager->CreateAnimation(holder.c_str());
    if (fade != nullptr) {
        // Begun under the pause (its Exit), the fade-out runs on the clock
        // time, as the pause's own pages do: the game's clock stands until
        // the change of state has saved what the pause held. Begun in play,
        // it keeps the game's time, so a pause opened meanwhile holds it.
        TAppServices* app = TAppServices::Get();
        // Set on every start, to true or false, so the clock chosen for an earlier fade-out does
        // not carry over to this one.
        fade->UseRealClock(app != nullptr && app->InGameMenu().IsPaused());
        fade->Play(std::move(onFinished), false);
        // The whole screen goes dark and takes no click, its boxes included:
        // a close-up opened now would be saved open and found open on the
        // way back. The way out pressed stays live, so a second press on it
        // only sounds. The change ends with the state's change, or when the
        // fade-out stops otherwise.
        std::vector<std::string> live;
        if (!m_sClickedTarget.empty())
            live.push_back(m_sClickedTarget);
        hxBeginChangeWhilePlaying(kFadeOut, hxChangeOrder_Screen, live);
        return;
    }
    // Without the fade-out the change happens at once.
    if (onFinished)
        onFinished->Call(nullptr);
}

// Turns the time and the use of hints in a finished search into achievement bits. A search of 45
// seconds sets 0x20 and lengthens the quick row; one of 700 seconds sets 0x10 and ends the row.
// Bits are only ever added here.
void THiddenObjectGame::CountFinishedSearch()
{
    TAppServices* app = TAppServices::Get();
    const double elapsed = hxGameTime() - m_fAchievementTimeGameStart;
    if (elapsed < 60.0)
        m_iAchievementBits |= 0x20;
    if (elapsed > 600.0)
        m_iAchievementBits |= 0x10;
    if (m_bAchievementHintIsNotUsed) {
        m_iAchievementBits |= 0x100;
        if (app != nullptr) {
            // A reference, so the increment lands in the application's counters and lasts beyond
            // this scene. A search with a hint does not reset it: this is a total, not a row.
            int& noHint = app->AchievementCounters().hoNoHint;
            ++noHint;
            if (noHint >= 3)
                m_iAchievementBits |= 0x200;
            if (noHint >= 19)
                m_iAchievementBits |= 0x400;
        }
    }
    if (app != nullptr) {
        int& inRow = app->AchievementCounters().hoThreeInRow;
        // Exactly 180 seconds already breaks the row. The third quick search running sets 0x40,
        // the fifth 0x80 as well.
        if (elapsed < 180.0) {
            ++inRow;
            if (inRow >= 3)
                m_iAchievementBits |= 0x40;
            if (inRow >= 5)
                m_iAchievementBits |= 0x80;
        } else {
            inRow = 0;
        }
    }
    // With the flag cleared, a further call cannot count the same search again as one without
    // hints.
    m_bAchievementHintIsNotUsed = false;
    m_fAchievementTimeGameStart = 0.0f;
}

void THiddenObjectGame::CountSolvedPuzzle()
{
    TAppServices* app = TAppServices::Get();
    if (app != nullptr) {
        TAchievementCounters counters = app->AchievementCounters();
        if (m_bAchievementSkipIsNotUsed) {
            ++counters.mgThreeInRow;
            if (counters.mgThreeInRow >= 3)
                m_iAchievementBits |= 0x800;
            ++counters.mgNoSkip;
            if (counters.mgNoSkip >= 5)
                m_iAchievementBits |= 0x1000;
            if (counters.mgNoSkip >= 10)
                m_iAchievementBits |= 0x2000;
            if (counters.mgNoSkip >= 18)
                m_iAchievementBits |= 0x4000;
        } else {
            counters.mgThreeInRow = 0;
        }
    }
    m_bAchievementSkipIsNotUsed = false;
    m_fAchievementTimeGameStart = 0.0f;
}

// Does nothing unless the profile is a tester's.
void THiddenObjectGame::TesterAddItem(const std::string& displayName, const std::string& inventoryWidgetName)
{
    TAppServices* app = TAppServices::Get();
    if (app == nullptr || !IsTesterProfile())
        return;
    app->Inventory().AddItem(displayName, inventoryWidgetName, 0, false, false);
}

// Outlines the widgets of the scene's object lists in red and writes their names beside them, for
// debugging.
void THiddenObjectGame::DrawDebugFrames(Glim::Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    ++m_iDebugFrameDraws;
    graphics->mColor = Glim::Color{255, 0, 0, 255};
    Glim::ImageFont* font = g_pImageCache != nullptr ? g_pImageCache->GetFont("fonts\\DaisyRegular12.txt") : nullptr;
    // Without the font the frames are still drawn, only without names.
    if (font != nullptr) {
        font->SetScale(1.0);
        font->EnsurePrepared();
        graphics->mFont = font;
    }
    const int margin = hxScreenMarginX();
    // Names without a usable widget are skipped. The margin shifts x only: with Left = 100, a
    // margin of 20 and a width of 50, the upright lines stand at 120 and 170.
    auto frame = [&](const std::string& name) {
        hxWidget* widget = Widget(name);
        if (!Usable(widget))
            return;
        const int left = static_cast<int>(widget->GetFloat("Left")) + margin;
        const int top = static_cast<int>(widget->GetFloat("Top"));
        const int right = left + widget->GetInt("Width");
        const int bottom = top + widget->GetInt("Height");
        graphics->DrawLine(left, top, right, top);
        graphics->DrawLine(right, top, right, bottom);
        graphics->DrawLine(right, bottom, left, bottom);
        graphics->DrawLine(left, bottom, left, top);
        if (font != nullptr)
            graphics->DrawColoredText(name, left, top, 0.0f, 0, 2, true, 0, -1);
    };
    for (const t_target_object& target : m_TargetObjects)
        frame(target.widgetName);
    for (const t_collect_object& collect : m_CollectObjects)
        frame(collect.widgetName);
    for (const t_pickable_object& pickable : m_PickableObjects)
        frame(pickable.widgetName);
    for (const t_usable_object& usable : m_UsableObjects)
        frame(usable.widgetName);
    // Found instances are not filtered out here; their frame goes only when the widget stops being
    // usable.
    for (const t_hidden_object& entry : m_HiddenObjects)
        for (int i = 0; i < entry.count && i < t_hidden_object::kMaxInstances; ++i)
            frame(entry.instances[i].widget);
}
