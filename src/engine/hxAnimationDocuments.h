#pragma once

// Where animation files come from: the parsed document of a store name, and
// the way to make the next request read the file again. Engine-private.
// Main thread.

#include <memory>

class TiXmlDocument;

// The parsed document, or null for a file that is missing or not well-formed
// (a later request tries again).
std::shared_ptr<const TiXmlDocument> hxGetAnimationDocument(const char* path);
// Drops any copy kept of `path`.
void hxForgetAnimationDocument(const char* path);
