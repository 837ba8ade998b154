#pragma once

// Visibility set only on a change. The heads-up code sets its widgets'
// visibility every frame; the same value again does nothing outside editor
// mode (no redraw mark, no report, no new hover test), so the property's
// lookup and parse are skipped there. In editor mode every set is reported
// and a bitmap reloads its image, so it goes through. Main thread.

#include "engine/hxEngine.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/Widget.h"

// "Visible" to "1" or "0" (flags 0); null does nothing.
inline void hxSetVisible(hxWidget* widget, bool visible)
{
    if (widget == nullptr)
        return;
    const Glim::Widget* glim = widget->GetGlimWidget();
    if (glim != nullptr && glim->m_bVisible == visible && !hxIsEditorMode())
        return;
    widget->SetProperty("Visible", visible ? "1" : "0", 0);
}
