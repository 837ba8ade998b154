/*
 * Puts every by-name and numeric property call on top of the two by-index text operations a widget
 * class supplies. A name is looked up in the class's table on each call, and a number travels as
 * text both ways, so parsing and side effects stay in SetPropertyAt. The numeric by-name calls go
 * through the virtual by-index ones, so an override of those serves both.
 */
#include "engine/widgets/hxWidget.h"

#include "engine/core/hxPropertyTable.h"
#include "engine/core/hxPropertyText.h"

int hxWidget::GetPropertyCount()
{
    return GetPropertyTable()->GetCount();
}

const char* hxWidget::GetPropertyName(int index)
{
    const hxPropertyTable* table = GetPropertyTable();
    return index >= 0 && index < table->GetCount() ? table->GetRows()[index].name : "";
}

void hxWidget::GetProperty(const char* name, std::string& text)
{
    GetPropertyAt(GetPropertyTable()->Find(name), text);
}

void hxWidget::SetProperty(const char* name, const char* text, int flags)
{
    SetPropertyAt(GetPropertyTable()->Find(name), text, flags);
}

int hxWidget::GetInt(const char* name)
{
    return GetIntAt(GetPropertyTable()->Find(name));
}

int hxWidget::GetIntAt(int index)
{
    // Starts empty, so an index that GetPropertyAt leaves alone parses as 0.
    std::string text;
    GetPropertyAt(index, text);
    return hxParseDecimal(text.c_str());
}

float hxWidget::GetFloat(const char* name)
{
    return GetFloatAt(GetPropertyTable()->Find(name));
}

float hxWidget::GetFloatAt(int index)
{
    std::string text;
    GetPropertyAt(index, text);
    return hxParseFloat(text.c_str());
}

void hxWidget::SetIntAt(int index, int value, int flags)
{
    SetPropertyAt(index, hxFormatInt(value).c_str(), flags);
}

void hxWidget::SetInt(const char* name, int value, int flags)
{
    SetIntAt(GetPropertyTable()->Find(name), value, flags);
}

void hxWidget::SetFloatAt(int index, float value, int flags)
{
    // Six significant digits survive: 1234.567 is stored as "1234.57".
    SetPropertyAt(index, hxFormatFloatShort(value).c_str(), flags);
}

void hxWidget::SetFloat(const char* name, float value, int flags)
{
    SetFloatAt(GetPropertyTable()->Find(name), value, flags);
}

int hxWidget::GetBottom()
{
    // Added before truncating: Top -0.5 with Height 20 gives 19, not 20.
    return hxFloatToInt(GetTop() + static_cast<float>(GetHeight()));
}

int hxWidget::GetRight()
{
    return hxFloatToInt(GetLeft() + static_cast<float>(GetWidth()));
}
