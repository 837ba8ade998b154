/*
 * Helpers that keep no state between calls: XML attribute reads that accept null arguments, easing
 * polynomials, a quadratic solver and small text functions. The typed XML reads return the
 * attribute's text, so a caller can tell a missing attribute from a zero.
 */
#include "engine/core/hxHelpers.h"

#include <cmath>
#include <cstring>

#include <tinyxml.h>

#include "engine/core/hxPropertyText.h"
#include "platform/window/KeyState.h"
#include "platform/window/WindowMessages.h"
#include "storage/GroupFileStore.h"

const char* hxXmlGetInt(const TiXmlElement* element, const char* name, int* out)
{
    const char* text = element != nullptr && name != nullptr ? element->Attribute(name) : nullptr;
    // Written even when the attribute is missing, so a default placed in *out beforehand is lost;
    // callers must test the returned text instead.
    if (out != nullptr)
        *out = hxParseDecimal(text);
    return text;
}

const char* hxXmlGetBool(const TiXmlElement* element, const char* name, bool* out)
{
    // The text is read as a number first, so "1" gives true but the word "true" reads as 0 and
    // gives false.
    int value = 0;
    const char* text = hxXmlGetInt(element, name, &value);
    if (out != nullptr)
        *out = value != 0;
    return text;
}

const char* hxXmlGetFloat(const TiXmlElement* element, const char* name, float* out)
{
    const char* text = element != nullptr && name != nullptr ? element->Attribute(name) : nullptr;
    if (out != nullptr)
        *out = hxParseFloat(text);
    return text;
}

void hxXmlRemoveChild(TiXmlNode* node, const char* name)
{
    if (node == nullptr || name == nullptr)
        return;
    if (TiXmlElement* child = node->FirstChildElement(name))
        node->RemoveChild(child);
}

float hxEaseSmootherStep(float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    // This is 6t^5 - 15t^4 + 10t^3 with t^2 factored out; t = 0.5 gives -0.75 + 1.25 = 0.5.
    return (6.0f * t3 - 15.0f * t2) * t2 + 10.0f * t3;
}

float hxEaseSine(float t)
{
    // Maps 0..1 to -pi/2..pi/2, where the sine rises from -1 to 1; the last line scales that back
    // to 0..1.
    const float angle = t * 3.1415927f - 1.5707964f;
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    return (s + 1.0f) * 0.5f;
}

float hxEasePoly5(float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    // At t = 1 the terms add up to 7.5 - 3 + 4.5 - 8 = 1.
    return (7.5f * t2 - 3.0f * t3 + 4.5f) * t2 - 8.0f * t3;
}

bool hxSolveQuadratic(float a, float b, float c, float* first, float* second)
{
    const float d = b * b - 4.0f * a * c;
    const float twoA = 2.0f * a;
    // A zero a would divide by zero below, so a linear equation is refused. For 1, -3, 2 the
    // discriminant is 1 and the roots are 1 and 2; with a negative a the first root is the larger.
    if (d < 0.0f || std::fabs(twoA) <= 1e-6f)
        return false;
    const float root = std::sqrt(d);
    if (first != nullptr)
        *first = (-b - root) / twoA;
    if (second != nullptr)
        *second = (root - b) / twoA;
    return true;
}

bool hxEndsWith(const char* text, const char* suffix)
{
    if (text == nullptr || suffix == nullptr)
        return false;
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    // The length test runs first, so the pointer passed to memcmp cannot fall before the start of
    // text.
    return length > suffixLength && std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool hxIsCtrlDown()
{
    return Platform::IsKeyHeld(Platform::VK_CONTROL);
}

std::string hxGetExeFolder()
{
    return Glim::GroupFileStore::GetBaseFolder();
}

std::unique_ptr<char[]> hxStrDup(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[size]);
    std::memcpy(copy.get(), text, size);
    return copy;
}

void hxSetUserCharLocale()
{
}
