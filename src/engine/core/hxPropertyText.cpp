#include "engine/core/hxPropertyText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

int SaturateToInt(long value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string Print(const char* format, double value)
{
    char buffer[64];
    // Floats below FLT_MAX need at most 39 integer digits plus six decimals.
    int length = std::snprintf(buffer, sizeof buffer, format, value);
    if (length < 0)
        return std::string();
    if (static_cast<size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<size_t>(length));
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, value);
    return text;
}

} // namespace

int hxParseInt(const char* text)
{
    if (text == nullptr)
        return 0;
    // A 64-bit long holds every 32-bit overflow, so clamping reproduces the
    // 32-bit saturation.
    return SaturateToInt(std::strtol(text, nullptr, 0));
}

int hxParseDecimal(const char* text)
{
    if (text == nullptr)
        return 0;
    return SaturateToInt(std::strtol(text, nullptr, 10));
}

uint32_t hxParseColor(const char* text)
{
    if (text == nullptr)
        return 0;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // strtoul takes no second sign and no blank after the sign.
    if (*p < '0' || *p > '9')
        return 0;
    errno = 0;
    unsigned long long magnitude = std::strtoull(p, nullptr, 0);
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    uint32_t value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

float hxParseFloat(const char* text)
{
    if (text == nullptr)
        return 0.0f;
    double value = std::strtod(text, nullptr);
    // Texts are rounded to float first: "3.4028235e38", the largest float
    // written to eight digits, lies above FLT_MAX yet rounds to it. Halfway
    // between FLT_MAX and 2^128 and beyond rounds to infinity.
    constexpr double kRoundsToInfinity = 0x1.ffffffp+127;
    if (!std::isfinite(value) || std::fabs(value) >= kRoundsToInfinity)
        return 0.0f;
    return static_cast<float>(value);
}

int hxFloatToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

std::string hxFormatInt(int value)
{
    return std::to_string(value);
}

std::string hxFormatColor(uint32_t argb)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", argb);
    return buffer;
}

std::string hxFormatFloat(float value)
{
    return Print("%f", value);
}

std::string hxFormatFloat5(float value)
{
    return Print("%1.5f", value);
}

std::string hxFormatFloatShort(float value)
{
    return Print("%g", value);
}

uint32_t hxPackRgba(const hxRgba& c)
{
    return (static_cast<uint32_t>(c.a & 0xFF) << 24) | (static_cast<uint32_t>(c.r & 0xFF) << 16) |
           (static_cast<uint32_t>(c.g & 0xFF) << 8) | static_cast<uint32_t>(c.b & 0xFF);
}

hxRgba hxUnpackRgba(uint32_t argb)
{
    return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
            static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24)};
}
