// Pages and changes: layouts that hold the mouse while they are loaded, and
// changes of page or screen that hold it while they run. Either is a modal
// layer of the widget manager, so presses, hover and focus follow one rule
// for the framework's own dialogs, for every dialog and page made of a
// layout and for every change between them: what lies in front of the
// layer's base takes them, what lies behind it does not.

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/layout/hxDocumentCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/WidgetManager.h"
#include "storage/Common.h"
#include "storage/GroupFileStore.h"
#include "storage/StringUtil.h"

namespace {

// The first widget of `set` in tree order (drawn first, behind the rest of
// the page), below `container`; null when none of the set hangs there.
Glim::Widget* RearmostOf(const Glim::WidgetContainer& container, const hxLayoutSet& set)
{
    for (Glim::Widget* child : container.GetChildren()) {
        if (auto* engine = dynamic_cast<hxWidget*>(child); engine != nullptr && set.count(engine) != 0)
            return child;
        if (Glim::Widget* found = RearmostOf(*child, set))
            return found;
    }
    return nullptr;
}

// The animation `name` as its opener plays it; null when the data lacks
// it: it plays nothing, and its miss is told when it is played.
hxAnimationContainer* OpeningOf(const std::string& name)
{
    if (g_pAnimationManager == nullptr)
        return nullptr;
    if (hxAnimationContainer* loaded = g_pAnimationManager->Find(name.c_str()))
        return loaded;
    return Glim::GroupFileStore::FindEntry(name) >= 0 ? g_pAnimationManager->GetAnimation(name.c_str()) : nullptr;
}

// A widget of no size that no mouse reaches.
std::unique_ptr<Glim::Widget> NewBase()
{
    auto base = std::make_unique<Glim::Widget>();
    base->m_bMouseVisible = false;
    return base;
}

using WaysMap = std::map<std::string, std::pair<hxWays, const void*>, Glim::GroupFileStore::NameKeyLess>;

WaysMap& Ways()
{
    static WaysMap ways;
    return ways;
}

} // namespace

void hxLayoutWays::Set(const std::string& path, hxWays ways, const void* owner)
{
    Ways().insert_or_assign(path, std::make_pair(std::move(ways), owner));
}

void hxLayoutWays::Remove(const std::string& path, const void* owner)
{
    const auto found = Ways().find(std::string_view(path));
    if (found != Ways().end() && found->second.second == owner)
        Ways().erase(found);
}

const hxWays* hxLayoutWays::Find(std::string_view path)
{
    const auto found = Ways().find(path);
    return found != Ways().end() ? &found->second.first : nullptr;
}

bool hxLayoutManager::KeepIfUsable(const char* path, const hxWays& ways)
{
    if (ways.waysOn.empty() && ways.beneath.empty())
        return true;
    const std::optional<hxUnshownCause> cause = Unusable(path, ways);
    if (!cause)
        return true;
    UnloadLayout(path);
    TellUnshown(path, *cause);
    return false;
}

bool hxLayoutManager::LoadPage(const char* path, bool overwriteScreen, const std::vector<std::string>& wayOuts,
                              const std::vector<std::string>& waysOn, const char* layer,
                              const std::vector<std::string>& openings, const std::vector<std::string>& hidden)
{
    if (!LoadLayout(path, overwriteScreen)) {
        TellUnshown(path);
        return false;
    }
    if (layer != nullptr)
        hxSetLayoutSetProperty(GetLayoutSet(path), "Layer", layer, 0);
    // A page that loads but cannot be left would take the mouse with
    // nothing to press: it goes as one that did not load. Its opener's
    // ways, where it names them; else those of its owner, which LoadLayout
    // has judged.
    if (!KeepIfUsable(path, hxWays{waysOn, {}, openings, hidden, {}}))
        return false;
    const auto entry = m_LayoutSets.find(std::string_view(path));
    Glim::WidgetManager* manager = m_pApp != nullptr ? m_pApp->GetWidgetManager() : nullptr;
    if (entry == m_LayoutSets.end() || manager == nullptr)
        return true;
    const hxLayoutSet* set = &entry->second;
    if (std::any_of(m_Pages.begin(), m_Pages.end(), [set](const Page& page) { return page.set == set; }))
        return true;
    Page page;
    page.set = set;
    page.base = NewBaseBehind(*manager, *set);
    if (!page.base)
        return true;
    OpenPage(std::move(page), wayOuts);
    return true;
}

std::unique_ptr<Glim::Widget> hxLayoutManager::NewBaseBehind(Glim::WidgetManager& manager, const hxLayoutSet& set)
{
    Glim::Widget* rearmost = RearmostOf(manager, set);
    if (rearmost == nullptr || rearmost->m_pParent == nullptr)
        return nullptr;
    std::unique_ptr<Glim::Widget> base = NewBase();
    base->m_iZOrder = rearmost->m_iZOrder;
    Glim::WidgetContainer* parent = rearmost->m_pParent;
    parent->AddChild(base.get());
    parent->MoveBehind(base.get(), rearmost);
    return base;
}

std::optional<hxUnshownCause> hxLayoutManager::Unusable(const char* path, const std::vector<std::string>& waysOn,
                                                        const std::vector<std::string>& openings,
                                                        const std::vector<std::string>& hidden)
{
    return Unusable(path, hxWays{waysOn, {}, openings, hidden, {}});
}

std::optional<hxUnshownCause> hxLayoutManager::Unusable(const char* path, const hxWays& ways)
{
    const std::vector<std::string>& openings = ways.openings;
    const std::vector<std::string>& hidden = ways.hidden;
    hxLayoutSet* set = GetLayoutSet(path);
    if (set == nullptr)
        return hxUnshownCause::NotLoaded;
    if (set->empty())
        return hxUnshownCause::Empty;
    // Without a screen there is nothing to judge them by.
    Glim::WidgetManager* manager = m_pApp != nullptr ? m_pApp->GetWidgetManager() : nullptr;
    if ((ways.waysOn.empty() && ways.beneath.empty()) || manager == nullptr)
        return std::nullopt;
    // Its own first, then those beneath it.
    std::vector<std::string> waysOn = ways.waysOn;
    waysOn.insert(waysOn.end(), ways.beneath.begin(), ways.beneath.end());

    // The page as the player meets it: the holds of the layers open now
    // (a change of screen that ends soon, the page beneath) are not the
    // page's, what lies in front of it is; its openings have run to their
    // end and what its opener hides is hidden. All is undone after.
    Glim::Widget* const baseBefore = std::exchange(manager->m_pBaseModalWidget, nullptr);
    struct Before {
        std::string widget;
        std::string property;
        std::string text;
    };
    std::vector<Before> before;
    struct Frame {
        hxAnimationContainer* animation;
        int frame;
        float frameF;
    };
    std::vector<Frame> frames;
    for (const std::string& name : openings) {
        hxAnimationContainer* animation = OpeningOf(name);
        if (animation == nullptr)
            continue;
        for (const auto& [trackName, track] : animation->tracks) {
            if (hxWidget* widget = FindWidget(track.widgetName.c_str())) {
                before.push_back({track.widgetName, track.propertyName, std::string()});
                widget->GetProperty(track.propertyName.c_str(), before.back().text);
            }
        }
        frames.push_back({animation, animation->currentFrame, animation->currentFrameF});
        animation->SeekToEnd();
    }
    for (const std::string& name : hidden) {
        if (hxWidget* widget = FindWidget(name.c_str())) {
            before.push_back({name, "Visible", std::string()});
            widget->GetProperty("Visible", before.back().text);
            widget->SetProperty("Visible", "0", 0);
        }
    }
    // The layer its opener gives it places it (a layer's scroll).
    if (!ways.layer.empty()) {
        for (hxWidget* widget : *set) {
            if (widget == nullptr)
                continue;
            before.push_back({widget->GetName(), "Layer", std::string()});
            widget->GetProperty("Layer", before.back().text);
            widget->SetProperty("Layer", ways.layer.c_str(), 0);
        }
    }

    const auto ofPage = [this, set, &ways](const std::string& name) {
        hxWidget* widget = FindWidget(name.c_str());
        const bool beneath = std::find(ways.beneath.begin(), ways.beneath.end(), name) != ways.beneath.end();
        return widget != nullptr && (beneath || set->count(widget) != 0) ? widget : nullptr;
    };
    const bool pressable = std::any_of(waysOn.begin(), waysOn.end(), [this, &ofPage](const std::string& name) {
        return IsPressable(ofPage(name));
    });
    // A way on a press reaches whose press runs nothing: the name it gives
    // is told, so that a typo in the data is found by it.
    std::optional<std::pair<std::string, std::string>> runsNothing;
    for (auto name = waysOn.begin(); !pressable && !runsNothing && name != waysOn.end(); ++name) {
        hxWidget* widget = ofPage(*name);
        std::string callback;
        if (widget != nullptr)
            widget->GetProperty("OnClickCallback", callback);
        if (!callback.empty() && !hxRegisterCallback::IsRegistered(callback) && IsReachable(widget))
            runsNothing.emplace(*name, callback);
    }

    for (auto value = before.rbegin(); value != before.rend(); ++value)
        if (hxWidget* widget = FindWidget(value->widget.c_str()))
            widget->SetProperty(value->property.c_str(), value->text.c_str(), 0);
    for (const Frame& frame : frames) {
        frame.animation->currentFrame = frame.frame;
        frame.animation->currentFrameF = frame.frameF;
    }
    manager->m_pBaseModalWidget = baseBefore;
    if (pressable)
        return std::nullopt;
    if (runsNothing) {
        m_RunsNothing.insert_or_assign(path, *runsNothing);
        return hxUnshownCause::RunsNothing;
    }
    return hxUnshownCause::NothingToPress;
}

std::pair<std::string, std::string> hxLayoutManager::RunsNothingOf(const char* path) const
{
    const auto found = path != nullptr ? m_RunsNothing.find(std::string_view(path)) : m_RunsNothing.end();
    return found != m_RunsNothing.end() ? found->second : std::pair<std::string, std::string>();
}

bool hxLayoutManager::IsPressable(hxWidget* widget) const
{
    Glim::Widget* glim = widget != nullptr ? widget->GetGlimWidget() : nullptr;
    // A press reaches it only to be lost when it has nothing to do with one.
    return glim != nullptr && glim->IsClickable() && IsReachable(widget);
}

bool hxLayoutManager::IsReachable(hxWidget* widget) const
{
    Glim::WidgetManager* manager = m_pApp != nullptr ? m_pApp->GetWidgetManager() : nullptr;
    Glim::Widget* glim = widget != nullptr ? widget->GetGlimWidget() : nullptr;
    if (manager == nullptr || glim == nullptr)
        return false;
    // Where the hit test looks for it: its place in the tree, its offset and
    // insets.
    double left = static_cast<double>(glim->m_fOffsetX) + glim->m_Insets.m_iLeft;
    double top = static_cast<double>(glim->m_fOffsetY) + glim->m_Insets.m_iTop;
    const Glim::WidgetContainer* node = glim;
    for (; node != nullptr && node != manager; node = node->m_pParent) {
        left += static_cast<double>(node->m_fX);
        top += static_cast<double>(node->m_fY);
    }
    if (node != manager)
        return false;
    const double width = static_cast<double>(glim->m_iWidth) - glim->m_Insets.m_iLeft - glim->m_Insets.m_iRight;
    const double height = static_cast<double>(glim->m_iHeight) - glim->m_Insets.m_iTop - glim->m_Insets.m_iBottom;
    if (!hxLiesOnScreen(left, top, width, height, m_pApp->m_iWidth, m_pApp->m_iHeight))
        return false;
    // Its part on the screen, probed on a grid of at most 16 x 16 points by
    // the search a press makes: what covers it, its hit mask, a hidden or
    // disabled parent, a modal layer in front all have their say.
    const double x0 = std::max(left, 0.0);
    const double y0 = std::max(top, 0.0);
    const double x1 = std::min(left + width, static_cast<double>(m_pApp->m_iWidth));
    const double y1 = std::min(top + height, static_cast<double>(m_pApp->m_iHeight));
    const int columns = static_cast<int>(std::clamp(x1 - x0, 1.0, 16.0));
    const int rows = static_cast<int>(std::clamp(y1 - y0, 1.0, 16.0));
    for (int row = 0; row < rows; ++row) {
        const int y = static_cast<int>(std::floor(y0 + (y1 - y0) * (2 * row + 1) / (2 * rows)));
        for (int column = 0; column < columns; ++column) {
            const int x = static_cast<int>(std::floor(x0 + (x1 - x0) * (2 * column + 1) / (2 * columns)));
            if (m_pApp->GetWidgetAt(x, y, nullptr, nullptr) == glim)
                return true;
        }
    }
    return false;
}

void hxLayoutManager::TellUnshown(const char* path, hxUnshownCause cause)
{
    if (path == nullptr || !m_Unshown.emplace(path, cause).second)
        return;
    Glim::NoticePrintf("%s cannot be shown: it %s\n", hxShownLayoutName(path).c_str(),
                       hxUnshownReason(path, cause).c_str());
}

std::optional<hxUnshownCause> hxLayoutManager::ToldCause(const char* path) const
{
    const auto told = path != nullptr ? m_Unshown.find(std::string_view(path)) : m_Unshown.end();
    if (told == m_Unshown.end())
        return std::nullopt;
    return told->second;
}

void hxLayoutManager::BeginChange(const std::string& name, int zOrder, ChangeTest running,
                                  const std::vector<std::string>& live)
{
    Glim::WidgetManager* manager = m_pApp != nullptr ? m_pApp->GetWidgetManager() : nullptr;
    if (manager == nullptr || IsChanging(name))
        return;
    // Beside the layouts' widgets, which hang under the screen.
    hxWidget* screen = FindWidget("Screen");
    Glim::WidgetContainer* parent = screen != nullptr ? screen->GetGlimWidget() : nullptr;
    if (parent == nullptr)
        parent = manager;
    Page page;
    page.change = name;
    page.running = std::move(running);
    page.base = NewBase();
    page.base->m_iZOrder = zOrder;
    parent->AddChild(page.base.get());
    OpenPage(std::move(page), live);
}

void hxLayoutManager::EndChange(const std::string& name)
{
    for (size_t i = 0; i < m_Pages.size(); ++i) {
        if (m_Pages[i].set == nullptr && m_Pages[i].change == name) {
            ClosePageAt(i);
            return;
        }
    }
}

bool hxLayoutManager::IsChanging(const std::string& name) const
{
    return std::any_of(m_Pages.begin(), m_Pages.end(),
                       [&name](const Page& page) { return page.set == nullptr && page.change == name; });
}

bool hxLayoutManager::IsChanging() const
{
    return std::any_of(m_Pages.begin(), m_Pages.end(), [](const Page& page) { return page.set == nullptr; });
}

bool hxLayoutManager::IsPageOpen() const
{
    return std::any_of(m_Pages.begin(), m_Pages.end(), [](const Page& page) { return page.set != nullptr; });
}

bool hxLayoutManager::IsChangingAt(int zOrder) const
{
    return std::any_of(m_Pages.begin(), m_Pages.end(), [zOrder](const Page& page) {
        return page.set == nullptr && page.base->m_iZOrder >= zOrder;
    });
}

void hxLayoutManager::UpdateChanges()
{
    // A test may end or begin changes of its own (a fade-out's end enters
    // the next screen): the names are looked up again one by one.
    std::vector<std::string> names;
    for (const Page& page : m_Pages)
        if (page.set == nullptr)
            names.push_back(page.change);
    for (const std::string& name : names) {
        const auto found = std::find_if(m_Pages.begin(), m_Pages.end(), [&name](const Page& page) {
            return page.set == nullptr && page.change == name;
        });
        if (found == m_Pages.end())
            continue;
        const ChangeTest running = found->running;
        if (!running || !running())
            EndChange(name);
    }
}

void hxLayoutManager::HoldChanges(bool away)
{
    for (Page& page : m_Pages) {
        if (page.set != nullptr || page.held == away || g_pAnimationManager == nullptr)
            continue;
        hxAnimationContainer* animation = g_pAnimationManager->Find(page.change.c_str());
        if (animation == nullptr)
            continue;
        if (away && (animation->stopped || !animation->IsOnRealClock()))
            continue;
        animation->MoveToClock(!away);
        page.held = away;
    }
}

void hxLayoutManager::OpenPage(Page page, const std::vector<std::string>& wayOuts)
{
    Glim::Widget* base = page.base.get();
    std::vector<Glim::Widget*> ways;
    for (const std::string& name : wayOuts) {
        if (hxWidget* widget = FindWidget(name.c_str()))
            ways.push_back(widget->GetGlimWidget());
    }
    m_Pages.push_back(std::move(page));
    Glim::WidgetManager* manager = m_pApp->GetWidgetManager();
    manager->PushModalLayer(base, manager->m_DefaultBelowModalFlagsMod, std::move(ways));
}

void hxLayoutManager::ClosePage(const hxLayoutSet* set)
{
    for (size_t i = 0; i < m_Pages.size(); ++i) {
        if (m_Pages[i].set == set) {
            ClosePageAt(i);
            return;
        }
    }
}

void hxLayoutManager::ClosePageAt(size_t index)
{
    Page page = std::move(m_Pages[index]);
    m_Pages.erase(m_Pages.begin() + static_cast<std::ptrdiff_t>(index));
    // Its animation plays on the clock it was given next time too.
    if (page.held && g_pAnimationManager != nullptr)
        if (hxAnimationContainer* animation = g_pAnimationManager->Find(page.change.c_str()))
            animation->MoveToClock(true);
    Glim::Widget* base = page.base.get();
    // A layer closed out of order closes with the one above it (the base
    // leaving the tree tells that layer's record).
    if (base->m_pManager != nullptr)
        base->m_pManager->PopModalLayer(base);
    if (base->m_pParent != nullptr)
        base->m_pParent->RemoveChild(base);
    // The tree may be walking its children (a page closed from an update):
    // the base dies with the next update.
    if (m_pApp != nullptr)
        m_pApp->DeferDelete(std::move(page.base));
}

void hxLayoutManager::ClosePages()
{
    // The page opened last first, as the layers were pushed.
    while (!m_Pages.empty())
        ClosePageAt(m_Pages.size() - 1);
}

std::string hxLayoutManager::GetTopPage() const
{
    if (m_Pages.empty())
        return std::string();
    const Page& top = m_Pages.back();
    if (top.set == nullptr)
        return top.change;
    for (const auto& [path, set] : m_LayoutSets) {
        if (&set == top.set)
            return path;
    }
    return std::string();
}

bool hxLayoutManager::IsPage(const char* path) const
{
    if (path == nullptr)
        return false;
    const auto entry = m_LayoutSets.find(std::string_view(path));
    if (entry == m_LayoutSets.end())
        return false;
    const hxLayoutSet* set = &entry->second;
    return std::any_of(m_Pages.begin(), m_Pages.end(), [set](const Page& page) { return page.set == set; });
}

void hxBeginChangeWhilePlaying(const std::string& animation, int zOrder, const std::vector<std::string>& live)
{
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->BeginChange(animation, zOrder, [animation] { return hxIsAnimationPlaying(animation.c_str()); },
                                      live);
}

bool hxLiesOnScreen(double left, double top, double width, double height, int screenWidth, int screenHeight)
{
    // NaN compares false: such a place lies nowhere.
    return left < static_cast<double>(screenWidth) && left + width > 0.0 && top < static_cast<double>(screenHeight) &&
           top + height > 0.0 && width > 0.0 && height > 0.0;
}

std::string hxShownLayoutName(const char* path)
{
    return path != nullptr ? Glim::ShownPath(Glim::GroupFileStore::SpelledName(path)) : std::string();
}

std::string hxUnshownReason(const char* path, hxUnshownCause cause)
{
    switch (cause) {
    case hxUnshownCause::Empty:
        return "is empty";
    case hxUnshownCause::NothingToPress:
        return "has nothing to press on the screen";
    case hxUnshownCause::RunsNothing: {
        const auto [wayOn, callback] =
            g_pLayoutManager != nullptr ? g_pLayoutManager->RunsNothingOf(path) : std::pair<std::string, std::string>();
        if (wayOn.empty())
            return "has nothing to press on the screen";
        return "has nothing to press on the screen: " + wayOn + " runs " + callback + ", which the game does not have";
    }
    case hxUnshownCause::NotLoaded:
        break;
    }
    if (path == nullptr)
        return "is missing";
    std::string fault = Glim::GroupFileStore::FaultOf(path);
    if (fault != "is damaged")
        return fault;
    // A root with no widget under it, whatever else it lacks.
    const TiXmlDocument* document = g_pDocumentCache != nullptr ? g_pDocumentCache->GetDocument(path) : nullptr;
    const TiXmlElement* root = document != nullptr ? document->FirstChildElement("WidgetLayout") : nullptr;
    if (root != nullptr && root->FirstChildElement("Widget") == nullptr)
        return "is empty";
    return fault;
}

std::string hxUnshownReason(const char* path)
{
    const std::optional<hxUnshownCause> told =
        g_pLayoutManager != nullptr ? g_pLayoutManager->ToldCause(path) : std::nullopt;
    return hxUnshownReason(path, told.value_or(hxUnshownCause::NotLoaded));
}

bool hxOpenPage(const char* path, bool overwriteScreen, const char* layer, const std::vector<std::string>& wayOuts,
                const std::vector<std::string>& waysOn, const std::vector<std::string>& openings,
                const std::vector<std::string>& hidden)
{
    return g_pLayoutManager != nullptr &&
           g_pLayoutManager->LoadPage(path, overwriteScreen, wayOuts, waysOn, layer, openings, hidden);
}
