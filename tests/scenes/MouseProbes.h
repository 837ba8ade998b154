// The points a player would try beneath something that holds the mouse (a
// page, a cut-scene): the centre of every shown widget that would answer a
// press or the mouse's entry if nothing covered it.

#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/Widget.h"

namespace SceneTest {

struct MouseProbe {
    std::string name;
    int x;
    int y;
};

// Shown with every ancestor.
inline bool ShownWithAncestors(const Glim::Widget* widget)
{
    for (const Glim::WidgetContainer* node = widget; node != nullptr; node = node->m_pParent)
        if (auto* visual = dynamic_cast<const Glim::Widget*>(node); visual != nullptr && !visual->m_bVisible)
            return false;
    return true;
}

// `beneath` picks the widgets that lie under what holds the mouse.
template <typename Beneath> std::vector<MouseProbe> AnsweringWidgets(Beneath&& beneath)
{
    std::vector<MouseProbe> probes;
    for (const auto& [name, widget] : g_pLayoutManager->GetWidgets()) {
        Glim::Widget* glim = widget->GetGlimWidget();
        if (!ShownWithAncestors(glim) || !glim->m_bMouseVisible || !beneath(glim))
            continue;
        std::string click;
        std::string enter;
        widget->GetProperty("OnClickCallback", click);
        widget->GetProperty("OnMouseEnterCallback", enter);
        if (click.empty() && enter.empty() && !glim->IsClickable())
            continue;
        const Glim::Point origin = glim->GetAbsolutePosition();
        probes.push_back({name, origin.mX + glim->m_iWidth / 2, origin.mY + glim->m_iHeight / 2});
    }
    return probes;
}

inline std::set<std::string> LoadedLayouts()
{
    std::set<std::string> paths;
    for (const auto& [path, set] : g_pLayoutManager->m_LayoutSets)
        paths.insert(path);
    return paths;
}

} // namespace SceneTest
