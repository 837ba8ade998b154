#pragma once

// The text forms of property values and their parsing. Parsing never depends
// on the locale and keeps 32-bit semantics: integers are read as strtol on a
// 32-bit long (saturating), colours as strtoul on 32 bits. Text that does not
// parse gives 0. Stateless; any thread.

#include <cstdint>
#include <string>

// strtol(text, 0, 0) on a 32-bit long: a leading 0x is hexadecimal, a leading
// 0 octal, else decimal; out of range saturates ("0xFFFFFFFF" gives
// 2147483647). Null gives 0.
int hxParseInt(const char* text);
// atoi on a 32-bit int: decimal only, saturating.
int hxParseDecimal(const char* text);
// strtoul(text, 0, 0) on 32 bits: "-1" gives 0xFFFFFFFF, anything beyond 32
// bits gives 0xFFFFFFFF. The packed AARRGGBB value.
uint32_t hxParseColor(const char* text);
// atof, rounded to float. NaN, infinities and values that round beyond the
// float range give 0: they would reach float-to-int conversions in placement
// and clipping.
float hxParseFloat(const char* text);

// Truncation toward zero that saturates at the int range; NaN gives 0.
int hxFloatToInt(float value);

// A colour as channels 0..255, opaque white unless set, and its packed
// AARRGGBB form: packing keeps the low 8 bits of each channel.
struct hxRgba {
    int r = 255;
    int g = 255;
    int b = 255;
    int a = 255;
};
uint32_t hxPackRgba(const hxRgba& c);
hxRgba hxUnpackRgba(uint32_t argb);

// "%d".
std::string hxFormatInt(int value);
// "0x%08x" of AARRGGBB.
std::string hxFormatColor(uint32_t argb);
// "%f".
std::string hxFormatFloat(float value);
// "%1.5f", the form of change reports and interpolated values.
std::string hxFormatFloat5(float value);
// What a default-formatted output stream writes for a float: six significant
// digits, trailing zeros dropped, exponent form below 0.0001 and from 1e6.
std::string hxFormatFloatShort(float value);
