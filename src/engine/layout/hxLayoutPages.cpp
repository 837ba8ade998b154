// Pages: layouts that hold the mouse while they are loaded. A page is a
// modal layer of the widget manager, so presses, hover and focus follow one
// rule for the framework's own dialogs and for every dialog and page made of
// a layout: what lies in front of the layer's base takes them, what lies
// behind it does not.

#include <string>
#include <vector>

#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/WidgetManager.h"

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

} // namespace

bool hxLayoutManager::LoadPage(const char* path, bool overwriteScreen, const std::vector<std::string>& wayOuts)
{
    if (!LoadLayout(path, overwriteScreen))
        return false;
    const auto entry = m_LayoutSets.find(std::string_view(path));
    Glim::WidgetManager* manager = m_pApp != nullptr ? m_pApp->GetWidgetManager() : nullptr;
    if (entry == m_LayoutSets.end() || manager == nullptr || m_Pages.count(&entry->second) != 0)
        return true;
    Glim::Widget* rearmost = RearmostOf(*manager, entry->second);
    if (rearmost == nullptr || rearmost->m_pParent == nullptr)
        return true;

    Page page;
    page.base = std::make_unique<Glim::Widget>();
    Glim::Widget* base = page.base.get();
    base->m_bMouseVisible = false;
    base->m_iZOrder = rearmost->m_iZOrder;
    Glim::WidgetContainer* parent = rearmost->m_pParent;
    parent->AddChild(base);
    parent->MoveBehind(base, rearmost);

    std::vector<Glim::Widget*> ways;
    for (const std::string& name : wayOuts) {
        if (hxWidget* widget = FindWidget(name.c_str()))
            ways.push_back(widget->GetGlimWidget());
    }
    page.opened = ++m_iPagesOpened;
    manager->PushModalLayer(base, manager->m_DefaultBelowModalFlagsMod, std::move(ways));
    m_Pages.emplace(&entry->second, std::move(page));
    return true;
}

void hxLayoutManager::ClosePage(const hxLayoutSet* set)
{
    const auto found = m_Pages.find(set);
    if (found == m_Pages.end())
        return;
    Page page = std::move(found->second);
    m_Pages.erase(found);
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
    while (!m_Pages.empty()) {
        auto last = m_Pages.begin();
        for (auto it = m_Pages.begin(); it != m_Pages.end(); ++it) {
            if (it->second.opened > last->second.opened)
                last = it;
        }
        ClosePage(last->first);
    }
}

std::string hxLayoutManager::GetTopPage() const
{
    const hxLayoutSet* top = nullptr;
    uint64_t opened = 0;
    for (const auto& [set, page] : m_Pages) {
        if (page.opened > opened) {
            top = set;
            opened = page.opened;
        }
    }
    for (const auto& [path, set] : m_LayoutSets) {
        if (&set == top)
            return path;
    }
    return std::string();
}

bool hxLayoutManager::IsPage(const char* path) const
{
    if (path == nullptr)
        return false;
    const auto entry = m_LayoutSets.find(std::string_view(path));
    return entry != m_LayoutSets.end() && m_Pages.count(&entry->second) != 0;
}

bool hxOpenPage(const char* path, bool overwriteScreen, const char* layer, const std::vector<std::string>& wayOuts)
{
    if (g_pLayoutManager == nullptr || !g_pLayoutManager->LoadPage(path, overwriteScreen, wayOuts))
        return false;
    hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(path), "Layer", layer, 0);
    return true;
}
