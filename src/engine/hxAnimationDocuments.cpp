/*
 * Parses an animation file anew on each request and keeps no copy, so there is nothing to forget.
 */
#include "engine/hxAnimationDocuments.h"

#include <tinyxml.h>

#include "storage/XmlDocument.h"

std::shared_ptr<const TiXmlDocument> hxGetAnimationDocument(const char* path)
{
    auto document = std::make_shared<TiXmlDocument>();
    if (!Glim::LoadXmlDocument(*document, path))
        return nullptr;
    return document;
}

void hxForgetAnimationDocument(const char* /*path*/)
{
}
