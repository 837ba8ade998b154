/*
 * Recognises the property rows all widget classes share, by name, and compiles the widget adapter
 * for the five framework classes it wraps.
 */
#include "engine/widgets/hxWidgetEx.h"

#include <cstring>

#include "framework/widgets/Checkbox.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/Slider.h"

hxCommonRow hxCommonRowOf(const char* propertyName)
{
    static constexpr struct {
        const char* name;
        hxCommonRow row;
    } kRows[] = {
        {"Top", hxCommonRow::Top},         {"Left", hxCommonRow::Left},
        {"Width", hxCommonRow::Width},     {"Height", hxCommonRow::Height},
        {"zOrder", hxCommonRow::ZOrder},   {"Visible", hxCommonRow::Visible},
        {"Layer", hxCommonRow::Layer},     {"IgnoreMouseClicks", hxCommonRow::IgnoreMouseClicks},
    };
    if (propertyName == nullptr)
        return hxCommonRow::None;
    // Exact, case-sensitive match: "top" yields None, so SetCommonProperty returns false and
    // leaves the row to the class.
    for (const auto& row : kRows) {
        if (std::strcmp(row.name, propertyName) == 0)
            return row.row;
    }
    return hxCommonRow::None;
}

// Instantiating compiles the member bodies, which needs each base class complete; the adapter's
// header only forward-declares the four stock controls.
template class hxWidgetEx<Glim::Widget>;
template class hxWidgetEx<Glim::Checkbox>;
template class hxWidgetEx<Glim::EditWidget>;
template class hxWidgetEx<Glim::ListWidget>;
template class hxWidgetEx<Glim::Slider>;
