#pragma once

// Small stateless helpers shared by the save code of every game component
// and several engine classes: typed reads of XML attributes, removal of an
// XML child, easing curves, a quadratic solver, a suffix test, the Ctrl-key
// test, the program folder and a string duplicate. Main thread unless noted.

#include <memory>
#include <string>

class TiXmlElement;
class TiXmlNode;

// The attribute read like atoi (leading decimal integer, saturating at the
// int range; 0 when none). Missing: *out = 0 and null is returned; else the
// attribute's text.
const char* hxXmlGetInt(const TiXmlElement* element, const char* name, int* out);
// As hxXmlGetInt; *out = value != 0, false when missing.
const char* hxXmlGetBool(const TiXmlElement* element, const char* name, bool* out);
// atof stored as float (NaN, infinities and values beyond float read 0); 0
// when missing.
const char* hxXmlGetFloat(const TiXmlElement* element, const char* name, float* out);
// Removes and destroys the first child element of that name, if any.
void hxXmlRemoveChild(TiXmlNode* node, const char* name);

// Easing curves mapping 0 to 0 and 1 to 1 with zero slope at both ends.
float hxEaseSmootherStep(float t);
float hxEaseSine(float t);
float hxEasePoly5(float t);

// Roots of a·x² + b·x + c = 0, the smaller-sign root first: false (nothing
// written) when the discriminant is negative or |2a| <= 1e-6.
bool hxSolveQuadratic(float a, float b, float c, float* first, float* second);

// True when `text` is strictly longer than `suffix` and ends with it
// (bytes, case-sensitive). Nulls give false.
bool hxEndsWith(const char* text, const char* suffix);

// True while either Ctrl key is held (the platform's asynchronous key state).
// Any thread.
bool hxIsCtrlDown();

// The program folder (the file store's base folder) with its trailing
// separator; no length limit.
std::string hxGetExeFolder();

// A newly allocated copy of the text; null for null.
std::unique_ptr<char[]> hxStrDup(const char* text);

// Narrow-to-wide conversion follows the language's own tables, so there is
// no run-time locale to switch: this changes nothing (the C locale never
// changes). Kept for the callers that ask before opening a video.
void hxSetUserCharLocale();
