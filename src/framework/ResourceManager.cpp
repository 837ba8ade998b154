/*
 * Reads an XML list of images, sounds and fonts into records and later loads, hands out and frees
 * what they describe. Parsing enters each new record in the map of its type, which owns it, and in
 * its group's list, which only points to it. StartLoadResources picks a group, LoadNextResource
 * then loads one record per call, and the Get methods look records up by id and throw when nothing
 * usable is there. Errors go through Fail, which keeps the first one and stops further loading.
 */
#include "framework/ResourceManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>

#include "framework/GlimAppBase.h"
#include "graphics/surface/DDImage.h"
#include "graphics/fonts/Font.h"
#include "graphics/fonts/ImageFont.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/fonts/SysFont.h"
#include "storage/Common.h"
#include "storage/StringUtil.h"

namespace Glim {

namespace {

// The sound manager these records need does not exist yet: no id is ever
// free, so a sound entry fails to load with "Out of free sound ids", and
// releasing an id does nothing. Replace these when the audio layer offers a
// sound manager to the framework.
int GetFreeSoundId()
{
    return -1;
}
bool LoadSoundFile(int /*id*/, const std::string& /*path*/)
{
    return false;
}
void SetBaseVolume(int /*id*/, double /*volume*/) {}
void SetBasePan(int /*id*/, int /*pan*/) {}
void ReleaseSound(int /*id*/) {}

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view SkipBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// A decimal number at the start of the text as "%d" reads it; the value is
// clamped to 32 bits. False (value unchanged) without a digit.
bool ScanDecimal(std::string_view text, int& value)
{
    text = SkipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())))
        return false;
    int64_t result = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        // The cap of 2^32 lies outside the int range but far below the int64_t limit, so a long
        // run of digits cannot overflow; the clamp below then turns 99999999999 into 2147483647.
        result = std::min<int64_t>(result * 10 + (c - '0'), int64_t{1} << 32);
    }
    if (negative)
        result = -result;
    result = std::clamp<int64_t>(result, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    value = static_cast<int>(result);
    return true;
}

// A hexadecimal number as "%x" reads it ("0x" allowed); clamped to 32 bits.
bool ScanHex(std::string_view text, uint32_t& value)
{
    text = SkipBlanks(text);
    // The prefix is skipped only when a hex digit follows it: "0xFF" gives 255, while "0xg" is
    // read as the plain digit 0.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[2])))
        text.remove_prefix(2);
    if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text.front())))
        return false;
    uint64_t result = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            break;
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
        // Saturates instead of wrapping: nine or more significant digits give 0xFFFFFFFF.
        result = std::min<uint64_t>(result * 16 + static_cast<uint64_t>(digit), 0xFFFFFFFFull);
    }
    value = static_cast<uint32_t>(result);
    return true;
}

// A floating-point number as "%lf" reads it, whatever the locale.
bool ScanDouble(std::string_view text, double& value)
{
    text = SkipBlanks(text);
    // from_chars does not accept a leading plus sign, so it is removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double result = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error != std::errc() || end == text.data())
        return false;
    value = result;
    return true;
}

// "1,2,3": one number per comma-separated piece; a piece without a number
// counts as 0.
std::vector<int32_t> ScanDecimalList(std::string_view text)
{
    std::vector<int32_t> values;
    while (true) {
        size_t comma = text.find(',');
        int value = 0;
        // The value stays 0 when the piece has no digit, so "10,,30" gives 10, 0, 30 and an empty
        // text gives a single 0.
        ScanDecimal(text.substr(0, comma), value);
        values.push_back(value);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return values;
}

// Null when the attribute is absent. The result points into the element's own attributes, so it
// holds only until the element is changed or filled again.
const std::string* FindAttribute(const XmlElement& element, const char* name)
{
    auto it = element.m_Attributes.find(name);
    return it == element.m_Attributes.end() ? nullptr : &it->second;
}

bool HasAttribute(const XmlElement& element, const char* name)
{
    return element.m_Attributes.count(name) != 0;
}

// Descriptions join the default path with '/'; the file store separates
// folders with '\' only. The record keeps the path as written.
std::string StoreName(std::string_view path)
{
    std::string name(path);
    for (char& c : name) {
        if (c == '/')
            c = '\\';
    }
    return name;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Names that differ only in case compare as equal, so a container ordered by this treats them as
// one key.
bool StringLessNoCase::operator()(const std::string& a, const std::string& b) const
{
    return CompareNoCase(a, b) < 0;
}

// ---------------------------------------------------------------------------
// Records

void ResourceManager::ImageRes::DeleteResource()
{
    // Release deletes an own image when the delete flag is set and tells the
    // application to purge once the shared record is unused.
    m_Image.Release();
}

void ResourceManager::SoundRes::DeleteResource()
{
    if (m_iSoundId >= 0)
        ReleaseSound(m_iSoundId);
    // -1 marks the sound as not loaded, which LoadNextResource and GetSound test.
    m_iSoundId = -1;
}

void ResourceManager::FontRes::DeleteResource()
{
    // An image font borrows the image.
    m_pFont.reset();
    m_pImage.reset();
}

// ---------------------------------------------------------------------------
// The manager

ResourceManager::ResourceManager(GlimAppBase* app) : m_pApp(app) {}

ResourceManager::~ResourceManager()
{
    // Each record frees what it loaded before the map destroys the record itself.
    for (ResMap* map : {&m_ImageMap, &m_SoundMap, &m_FontMap}) {
        for (auto& [id, res] : *map)
            res->DeleteResource();
        map->clear();
    }
}

bool ResourceManager::Fail(const std::string& text)
{
    if (m_bHasFailed)
        return false;
    m_bHasFailed = true;
    m_sErrorText = text;
    if (m_pXmlParser) {
        int line = m_pXmlParser->GetCurrentLineNum();
        if (line > 0)
            m_sErrorText += " on Line " + std::to_string(line);
        std::string file = m_pXmlParser->GetFileName();
        if (!file.empty())
            m_sErrorText += " in File '" + file + "'";
    }
    return false;
}

std::unique_ptr<ImageLib::Image> ResourceManager::LoadImageFile(const std::string& path)
{
    return ImageLib::GetImage(path, true);
}

// ---------------------------------------------------------------------------
// Parsing

bool ResourceManager::ParseCommonResource(XmlElement& element, BaseRes* res, ResMap& map)
{
    // Reset first, so that ParseEntry does not take a missing path for a duplicate left over from
    // an earlier entry.
    m_bHadAlreadyDefinedError = false;
    const std::string* path = FindAttribute(element, "path");
    if (path == nullptr)
        return Fail("No path specified.");

    res->m_XMLAttributes = element.m_Attributes;
    res->m_bFromProgram = false;
    // A path starting with '!' is a keyword rather than a file, so the default path is not put
    // before it. Otherwise "logo" under the default path "images/" becomes "images/logo".
    if (!path->empty() && (*path)[0] == '!') {
        res->m_sPath = *path;
        if (*path == "!program")
            res->m_bFromProgram = true;
    } else {
        res->m_sPath = m_sDefaultPath + *path;
    }

    const std::string* id = FindAttribute(element, "id");
    // The prefix applies to a given id and to one derived from the file's base name alike: prefix
    // "IMAGE_" and id "LOGO" give "IMAGE_LOGO".
    res->m_sResId = m_sDefaultIdPrefix + (id != nullptr ? *id : GetFileBaseName(res->m_sPath));
    res->m_sResGroup = m_sCurResGroup;

    // Checked last, when the common fields are filled, because ParseEntry copies the path and
    // attributes from this record when it accepts a redefinition. The flag tells that case from
    // other failures.
    if (map.count(res->m_sResId) != 0) {
        m_bHadAlreadyDefinedError = true;
        return Fail("Resource already defined.");
    }
    return true;
}

// Returns the record the caller should fill with the attributes of its type: the new one, the
// existing one when a redefinition is allowed, or null on failure. Each map receives records of
// one type only, which is what makes the callers' static_cast valid.
ResourceManager::BaseRes* ResourceManager::ParseEntry(XmlElement& element, std::unique_ptr<BaseRes> res,
                                                      ResMap& map)
{
    if (ParseCommonResource(element, res.get(), map)) {
        // Taken before the move; it stays valid because moving the unique_ptr into the map does
        // not move the record.
        BaseRes* entered = res.get();
        map.emplace(entered->m_sResId, std::move(res));
        if (m_pCurResGroupList != nullptr)
            m_pCurResGroupList->push_back(entered);
        return entered;
    }
    if (!m_bHadAlreadyDefinedError || !m_bAllowAlreadyDefinedResources)
        return nullptr;

    // An accepted redefinition: the old record takes the new path and
    // attributes and the entry's own attributes are read onto it.
    m_sErrorText.clear();
    // Fail has already set this for the duplicate; left set, it would make LoadNextResource refuse
    // to load anything.
    m_bHasFailed = false;
    // The old record keeps its id, its group and its place in that group's list; it is not added
    // to the current group.
    BaseRes* existing = map[res->m_sResId].get();
    existing->m_sPath = res->m_sPath;
    existing->m_XMLAttributes = res->m_XMLAttributes;
    existing->m_bFromProgram = res->m_bFromProgram;
    return existing;
}

bool ResourceManager::ParseSoundResource(XmlElement& element)
{
    auto* res = static_cast<SoundRes*>(ParseEntry(element, std::make_unique<SoundRes>(), m_SoundMap));
    if (res == nullptr)
        return false;
    // An absent or unreadable attribute leaves the field as it was, so a redefined sound keeps its
    // earlier volume or pan.
    if (const std::string* volume = FindAttribute(element, "volume"))
        ScanDouble(*volume, res->m_dVolume);
    if (const std::string* pan = FindAttribute(element, "pan"))
        ScanDecimal(*pan, res->m_iPanning);
    return true;
}

bool ResourceManager::ParseImageResource(XmlElement& element)
{
    auto* res = static_cast<ImageRes*>(ParseEntry(element, std::make_unique<ImageRes>(), m_ImageMap));
    if (res == nullptr)
        return false;

    // These switches count by presence alone: nopal="false" still turns palettizing off.
    res->m_bPalletize = !HasAttribute(element, "nopal");
    res->m_bA4R4G4B4 = HasAttribute(element, "a4r4g4b4");
    res->m_bA8R8G8B8 = HasAttribute(element, "a8r8g8b8");
    res->m_bDDSurface = HasAttribute(element, "ddsurface");
    // Decided while parsing, so a later change of 3D mode does not alter m_bPurgeBits. Without an
    // application the 2D rule applies.
    const bool is3D = m_pApp != nullptr && m_pApp->Is3DEnabled();
    res->m_bPurgeBits = HasAttribute(element, "nobits") || (is3D && HasAttribute(element, "nobits3d")) ||
                        (!is3D && HasAttribute(element, "nobits2d"));
    res->m_bMinimizeSubdivide = HasAttribute(element, "minsubdivide");

    if (const std::string* value = FindAttribute(element, "alphaimage"))
        res->m_sAlphaImage = m_sDefaultPath + *value;
    if (const std::string* value = FindAttribute(element, "alphacolor"))
        ScanHex(*value, res->m_dwAlphaColor);
    if (const std::string* value = FindAttribute(element, "variant"))
        res->m_sVariant = *value;
    if (const std::string* value = FindAttribute(element, "alphagrid"))
        res->m_sAlphaGrid = m_sDefaultPath + *value;

    // Set back to 1 first, so a redefined image does not inherit the old grid.
    res->m_iRows = 1;
    res->m_iCols = 1;
    if (const std::string* value = FindAttribute(element, "rows"))
        ScanDecimal(*value, res->m_iRows);
    if (const std::string* value = FindAttribute(element, "cols"))
        ScanDecimal(*value, res->m_iCols);

    int animType = ImageAnimInfo::kNone;
    if (const std::string* value = FindAttribute(element, "anim")) {
        if (CompareNoCase(*value, "none") == 0)
            animType = ImageAnimInfo::kNone;
        else if (CompareNoCase(*value, "once") == 0)
            animType = ImageAnimInfo::kOnce;
        else if (CompareNoCase(*value, "pingpong") == 0)
            animType = ImageAnimInfo::kPingPong;
        else if (CompareNoCase(*value, "loop") == 0)
            animType = ImageAnimInfo::kLoop;
        else
            return Fail("Invalid animation type.");
    }
    // Starts from a fresh object, so a redefinition keeps no delays or frame lists from the old
    // entry.
    res->m_AnimInfo = ImageAnimInfo();
    res->m_AnimInfo.mAnimType = animType;
    if (animType != ImageAnimInfo::kNone) {
        int beginDelay = 0;
        int endDelay = 0;
        if (const std::string* value = FindAttribute(element, "framedelay"))
            ScanDecimal(*value, res->m_AnimInfo.mFrameDelay);
        if (const std::string* value = FindAttribute(element, "begindelay"))
            ScanDecimal(*value, beginDelay);
        if (const std::string* value = FindAttribute(element, "enddelay"))
            ScanDecimal(*value, endDelay);
        if (const std::string* value = FindAttribute(element, "perframedelay"))
            res->m_AnimInfo.mPerFrameDelay = ScanDecimalList(*value);
        if (const std::string* value = FindAttribute(element, "framemap"))
            res->m_AnimInfo.mFrameMap = ScanDecimalList(*value);
        // The larger of the two counts is passed, so one row of 8 columns gives 8. The call comes
        // after both lists and the delays have been read.
        res->m_AnimInfo.SetUp(std::max(res->m_iRows, res->m_iCols), beginDelay, endDelay);
    }
    return true;
}

bool ResourceManager::ParseFontResource(XmlElement& element)
{
    auto* res = static_cast<FontRes*>(ParseEntry(element, std::make_unique<FontRes>(), m_FontMap));
    if (res == nullptr)
        return false;

    // The image path is kept as written; unlike an alpha image it gets no default path.
    if (const std::string* value = FindAttribute(element, "image"))
        res->m_sImagePath = *value;
    if (const std::string* value = FindAttribute(element, "tags"))
        res->m_sTags = *value;

    res->m_bSysFont = StartsWith(res->m_sPath, "!sys:");
    if (res->m_bSysFont) {
        // Drops the five characters of "!sys:", leaving the name that is passed to SysFont.
        res->m_sPath = res->m_sPath.substr(5);
        // Cleared so that a size left from an earlier definition cannot stand in for a missing
        // one.
        res->m_iSize = 0;
        if (const std::string* value = FindAttribute(element, "size"))
            ScanDecimal(*value, res->m_iSize);
        if (res->m_iSize <= 0)
            return Fail("SysFont needs point size");
        res->m_bBold = HasAttribute(element, "bold");
        res->m_bItalic = HasAttribute(element, "italic");
        res->m_bShadow = HasAttribute(element, "shadow");
        res->m_bUnderline = HasAttribute(element, "underline");
    }
    return true;
}

bool ResourceManager::ParseSetDefaults(XmlElement& element)
{
    // Removing the slash before adding one gives "images/" for both "images" and "images/", so
    // paths can be appended directly. The default holds for the entries that follow, also in later
    // Resources sections, until it is set again or a new document begins.
    if (const std::string* value = FindAttribute(element, "path"))
        m_sDefaultPath = RemoveTrailingSlash(*value) + '/';
    if (const std::string* value = FindAttribute(element, "idprefix"))
        m_sDefaultIdPrefix = RemoveTrailingSlash(*value);
    return true;
}

// Handles the inside of one Resources element, whose start tag the caller has already read, and
// consumes its end tag. Each entry must be followed directly by its own end element, so text, a
// child element or a comment inside an entry fails.
bool ResourceManager::ParseResources()
{
    if (!m_pXmlParser)
        return false;
    XmlElement element;
    while (m_pXmlParser->NextElement(element)) {
        switch (element.m_iType) {
        case XmlElement::TYPE_START: {
            const std::string& name = element.m_sValue;
            bool parsed = false;
            if (name == "Image")
                parsed = ParseImageResource(element);
            else if (name == "Sound")
                parsed = ParseSoundResource(element);
            else if (name == "Font")
                parsed = ParseFontResource(element);
            else if (name == "SetDefaults")
                parsed = ParseSetDefaults(element);
            else
                return Fail("Invalid Section '" + name + "'");
            if (!parsed)
                return false;
            XmlElement end;
            if (!m_pXmlParser->NextElement(end) || end.m_iType != XmlElement::TYPE_END)
                return Fail("Unexpected element found.");
            break;
        }
        case XmlElement::TYPE_TEXT:
            return Fail("Element Not Expected '" + element.m_sValue + "'");
        // The end tags of entries are consumed above, so this one closes the section.
        case XmlElement::TYPE_END:
            return true;
        default:
            break;  // instructions and comments
        }
    }
    // Running out of input sets no error here; the caller sees that m_bHasFailed is still false
    // and reports the parser's own error or an unexpected end.
    return false;
}

bool ResourceManager::ParseResourcesFile(const std::string& fileName)
{
    m_pXmlParser = std::make_unique<XmlParser>();
    if (!m_pXmlParser->OpenFile(fileName)) {
        // Dropped before Fail, so the message gets no line or file suffix.
        m_pXmlParser.reset();
        return Fail("Resource file not found: " + fileName);
    }
    return ParseResourceDocument();
}

bool ResourceManager::ParseResourcesBuffer(std::string_view bytes, std::string_view name)
{
    m_pXmlParser = std::make_unique<XmlParser>();
    m_pXmlParser->OpenBuffer(bytes, name);
    return ParseResourceDocument();
}

// Expects one root element holding only Resources sections, each with an id. The error state and
// the defaults are reset for each document, but maps and groups are kept, so a second document
// adds to the first and may extend its groups.
bool ResourceManager::ParseResourceDocument()
{
    m_sErrorText.clear();
    m_bHasFailed = false;
    m_sDefaultPath.clear();
    m_sDefaultIdPrefix.clear();

    // A parser error says more than the generic text, so it takes precedence when there is one.
    auto parserFailure = [this](const char* atEnd) {
        return Fail(m_pXmlParser->HasFailed() ? m_pXmlParser->GetErrorText() : std::string(atEnd));
    };

    // The root element, whatever its name.
    XmlElement element;
    while (true) {
        if (!m_pXmlParser->NextElement(element))
            return parserFailure("Expecting root element");
        if (element.m_iType == XmlElement::TYPE_START)
            break;
        if (element.m_iType == XmlElement::TYPE_TEXT || element.m_iType == XmlElement::TYPE_END)
            return Fail("Expecting root element");
    }

    while (true) {
        if (!m_pXmlParser->NextElement(element))
            return parserFailure("Unexpected end of file");
        if (element.m_iType == XmlElement::TYPE_END)
            break;  // the root ends
        if (element.m_iType == XmlElement::TYPE_TEXT)
            return Fail("Element Not Expected '" + element.m_sValue + "'");
        if (element.m_iType != XmlElement::TYPE_START)
            continue;
        if (element.m_sValue != "Resources")
            return Fail("Invalid Section '" + element.m_sValue + "'");
        const std::string* group = FindAttribute(element, "id");
        if (group == nullptr)
            return Fail("No id specified.");
        m_sCurResGroup = *group;
        // Creates the list for a new name; a name used before gets its earlier list, and further
        // entries are appended.
        m_pCurResGroupList = &m_ResGroupMap[m_sCurResGroup];
        const bool parsed = ParseResources();
        // Cleared on success and failure alike, so no list is current until StartLoadResources
        // picks one.
        m_pCurResGroupList = nullptr;
        if (!parsed)
            return m_bHasFailed ? false : parserFailure("Unexpected end of file");
    }
    return true;
}

// ---------------------------------------------------------------------------
// Loading

void ResourceManager::StartLoadResources(const std::string& group)
{
    m_sErrorText.clear();
    m_sCurResGroup = group;
    // A name that was never parsed gets an empty list, so LoadNextResource finds nothing to do.
    m_pCurResGroupList = &m_ResGroupMap[group];
    m_iCurResGroupIndex = 0;
}

// Loads at most one record per call, passing over those already loaded, so a caller can spread a
// group over several turns. With three records, the second already loaded, two calls return true
// and a third returns false. False also means failure, and only m_bHasFailed tells the two apart.
bool ResourceManager::LoadNextResource()
{
    if (m_bHasFailed || m_pCurResGroupList == nullptr)
        return false;
    while (m_iCurResGroupIndex < m_pCurResGroupList->size()) {
        BaseRes* res = (*m_pCurResGroupList)[m_iCurResGroupIndex++];
        // A "!program" entry names no file, so there is nothing to load here.
        if (res->m_bFromProgram)
            continue;
        switch (res->m_iType) {
        case ResType_Image: {
            auto* image = static_cast<ImageRes*>(res);
            if (image->m_Image.GetImage() == nullptr)
                return DoLoadImage(image);
            break;
        }
        case ResType_Sound: {
            auto* sound = static_cast<SoundRes*>(res);
            if (sound->m_iSoundId == -1)
                return DoLoadSound(sound);
            break;
        }
        case ResType_Font: {
            auto* font = static_cast<FontRes*>(res);
            if (font->m_pFont == nullptr)
                return DoLoadFont(font);
            break;
        }
        default:
            break;
        }
    }
    return false;
}

bool ResourceManager::LoadResources(const std::string& group)
{
    StartLoadResources(group);
    while (LoadNextResource()) {
    }
    // The loop ends both when the group is done and on an error; the group counts as loaded only
    // in the first case.
    if (m_bHasFailed)
        return false;
    m_LoadedGroups.insert(group);
    return true;
}

// Gets the picture from the application's shared images, merges alpha into it, then sets its flags
// and purges its pixels if asked. m_Image is assigned only once the alpha steps have succeeded, so
// after a failure there the record still counts as not loaded.
bool ResourceManager::DoLoadImage(ImageRes* res)
{
    SharedImageHandle handle;
    bool isNew = false;
    {
        // The colour of pictures that exist only as an alpha image, for this
        // load alone.
        ImageLib::AlphaOnlyColor = res->m_dwAlphaColor;
        if (m_pApp != nullptr)
            m_pApp->FindOrCreateSharedImage(handle, StoreName(res->m_sPath), res->m_sVariant, &isNew);
        ImageLib::AlphaOnlyColor = 0xFFFFFF;
    }
    auto* image = dynamic_cast<MemoryImage*>(handle.GetImage());
    if (image == nullptr)
        return Fail("Failed to load image: " + res->m_sPath);

    // Alpha is merged only into a picture created by this call; one that was already shared is
    // left as it is.
    if (isNew) {
        if (!res->m_sAlphaImage.empty() && !ApplyAlphaImage(res, image))
            return false;
        if (!res->m_sAlphaGrid.empty() && !ApplyAlphaGrid(res, image))
            return false;
    }

    // Runs after the alpha steps, so that the analysis covers the merged alpha.
    image->AnalysePixels();
    res->m_Image.Assign(handle);
    image->mPurgePixels = res->m_bPurgeBits;

    auto* surfaceImage = dynamic_cast<DDImage*>(image);
    if (res->m_bDDSurface && surfaceImage != nullptr) {
        surfaceImage->AnalysePixels();
        // Only a picture without translucency stays on its surface, and its pixels are then purged
        // even without a nobits attribute.
        if (!surfaceImage->mHasTranslucency) {
            surfaceImage->m_bKeepOnSurface = true;
            surfaceImage->mPurgePixels = true;
        }
    }
    if (res->m_bPalletize) {
        // A picture that lives on its surface is palettized when it comes
        // back into memory.
        if (surfaceImage != nullptr && surfaceImage->m_bKeepOnSurface)
            image->mWantPalette = true;
        else
            image->MakePalettized();
    }
    // Bits are only added here, so a picture shared by several records collects the flags of each.
    if (res->m_bA4R4G4B4)
        image->mTextureFlags |= 4;
    if (res->m_bA8R8G8B8)
        image->mTextureFlags |= 8;
    if (res->m_bMinimizeSubdivide)
        image->mTextureFlags |= 1;
    // The image gets its own copy; the record keeps its own for a later reload.
    if (res->m_AnimInfo.mAnimType != ImageAnimInfo::kNone)
        image->mAnimInfo = std::make_unique<ImageAnimInfo>(res->m_AnimInfo);
    image->mNumRows = res->m_iRows;
    image->mNumCols = res->m_iCols;
    // Purging waits until the alpha, analysis and palette steps are done with the pixels.
    if (image->mPurgePixels)
        image->PurgeBits();

    ResourceLoadedHook(res);
    return true;
}

bool ResourceManager::ApplyAlphaImage(ImageRes* res, MemoryImage* image)
{
    std::unique_ptr<ImageLib::Image> alpha = LoadImageFile(StoreName(res->m_sAlphaImage));
    if (!alpha)
        return Fail("Failed to load image: " + res->m_sAlphaImage);
    // The loop below uses one index for both pictures, so equal sizes are what keep it within
    // alphaBits.
    if (alpha->GetWidth() != image->mWidth || alpha->GetHeight() != image->mHeight)
        return Fail("AlphaImage size mismatch between " + res->m_sPath + " and " + res->m_sAlphaImage);

    uint32_t* pixels = image->GetPixels();
    if (pixels == nullptr)
        return Fail("Failed to load image: " + res->m_sPath);
    const uint32_t* alphaBits = alpha->GetBits();
    // The low byte of each alpha pixel replaces the top byte of the picture's pixel: 0xFF336699
    // with 0x00000080 becomes 0x80336699.
    for (size_t i = 0, count = image->PixelCount(); i < count; ++i)
        pixels[i] = (pixels[i] & 0x00FFFFFFu) | ((alphaBits[i] & 0xFFu) << 24);
    image->PixelsChanged();
    return true;
}

bool ResourceManager::ApplyAlphaGrid(ImageRes* res, MemoryImage* image)
{
    std::unique_ptr<ImageLib::Image> grid = LoadImageFile(StoreName(res->m_sAlphaGrid));
    if (!grid)
        return Fail("Failed to load image: " + res->m_sAlphaGrid);
    // Counts below 1 are raised to 1, so the divisions that follow cannot divide by zero.
    const int32_t cols = std::max(res->m_iCols, 1);
    const int32_t rows = std::max(res->m_iRows, 1);
    // Integer division: 80 by 40 pixels in 4 columns and 2 rows give cells of 20 by 20, which the
    // grid picture must match. Pixels left over at the right or bottom edge keep their own alpha.
    const int32_t cellWidth = image->mWidth / cols;
    const int32_t cellHeight = image->mHeight / rows;
    if (grid->GetWidth() != cellWidth || grid->GetHeight() != cellHeight)
        return Fail("GridAlphaImage size mismatch between " + res->m_sPath + " and " + res->m_sAlphaGrid);

    uint32_t* pixels = image->GetPixels();
    if (pixels == nullptr)
        return Fail("Failed to load image: " + res->m_sPath);
    const uint32_t* gridBits = grid->GetBits();
    const size_t stride = static_cast<size_t>(image->mWidth);
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t col = 0; col < cols; ++col) {
            for (int32_t y = 0; y < cellHeight; ++y) {
                uint32_t* line = pixels + (static_cast<size_t>(row) * cellHeight + y) * stride +
                                 static_cast<size_t>(col) * cellWidth;
                const uint32_t* source = gridBits + static_cast<size_t>(y) * cellWidth;
                for (int32_t x = 0; x < cellWidth; ++x)
                    line[x] = (line[x] & 0x00FFFFFFu) | ((source[x] & 0xFFu) << 24);
            }
        }
    }
    image->PixelsChanged();
    return true;
}

bool ResourceManager::DoLoadSound(SoundRes* res)
{
    const int id = GetFreeSoundId();
    if (id < 0)
        return Fail("Out of free sound ids");
    if (!LoadSoundFile(id, StoreName(res->m_sPath)))
        return Fail("Failed to load sound: " + res->m_sPath);
    // A negative volume and a pan of 0 count as not set, so no call is made for them.
    if (res->m_dVolume >= 0)
        SetBaseVolume(id, res->m_dVolume);
    if (res->m_iPanning != 0)
        SetBasePan(id, res->m_iPanning);
    // Stored only after the file has loaded, so a failed sound keeps -1 and still counts as not
    // loaded.
    res->m_iSoundId = id;
    ResourceLoadedHook(res);
    return true;
}

// Builds the font from one of four sources, tested in this order: a system font, an image together
// with the path, a copy of a loaded font, or the path alone. The record receives it only at the
// end, so a failure leaves m_pFont null.
bool ResourceManager::DoLoadFont(FontRes* res)
{
    std::unique_ptr<Font> font;
    if (res->m_bSysFont) {
        // A platform without bold faces (IsWindows9x, never true here) gets
        // a regular face drawn twice instead.
        const bool simulateBold = res->m_bBold && IsWindows9x();
        auto sysFont = std::make_unique<SysFont>(m_pApp, res->m_sPath, res->m_iSize, 0,
                                                 res->m_bBold && !simulateBold, res->m_bItalic,
                                                 res->m_bUnderline);
        sysFont->mSimulateBold = simulateBold;
        sysFont->mShadow = res->m_bShadow;
        font = std::move(sysFont);
    } else if (!res->m_sImagePath.empty()) {
        std::unique_ptr<DDImage> image =
            m_pApp != nullptr ? m_pApp->LoadImageFile(StoreName(res->m_sImagePath), 0) : nullptr;
        if (!image)
            return Fail("Failed to load image: " + res->m_sImagePath);
        font = ImageFont::ImageFontFromImage(image.get(), StoreName(res->m_sPath));
        // The record takes over the image because the font only borrows it; moving the unique_ptr
        // does not change the address the font was given.
        res->m_pImage = std::move(image);
    } else if (StartsWith(res->m_sPath, "!ref:")) {
        const std::string refId = res->m_sPath.substr(5);
        auto it = m_FontMap.find(refId);
        auto* ref = it != m_FontMap.end() ? static_cast<FontRes*>(it->second.get()) : nullptr;
        // The referenced font must already be loaded, so it has to come earlier in the same group
        // or belong to a group loaded before.
        if (ref == nullptr || ref->m_pFont == nullptr)
            return Fail("Ref font not found: " + refId);
        font = ref->m_pFont->Duplicate();
    } else {
        font = std::make_unique<ImageFont>(StoreName(res->m_sPath), m_pApp);
    }

    // Also catches a duplicated image font. An image font object can exist without its data, so
    // IsLoaded decides, not the pointer.
    if (auto* imageFont = dynamic_cast<ImageFont*>(font.get())) {
        if (!imageFont->GetFontData().IsLoaded()) {
            // The font goes before the image it borrows.
            font.reset();
            res->m_pImage.reset();
            return Fail("Failed to load font: " + res->m_sPath);
        }
        if (!res->m_sTags.empty()) {
            std::string_view tags = res->m_sTags;
            while (!tags.empty()) {
                // Splits at commas and blanks: "a, b" yields "a", an empty piece and "b", and the
                // empty piece is skipped.
                size_t end = tags.find_first_of(", \r\n\t");
                std::string_view tag = tags.substr(0, end);
                if (!tag.empty())
                    imageFont->AddTag(tag);
                if (end == std::string_view::npos)
                    break;
                tags.remove_prefix(end + 1);
            }
            imageFont->EnsurePrepared();
        }
    } else if (!font) {
        // Reached when building or duplicating gave no font at all.
        res->m_pImage.reset();
        return Fail("Failed to load font: " + res->m_sPath);
    }
    res->m_pFont = std::move(font);
    ResourceLoadedHook(res);
    return true;
}

// ---------------------------------------------------------------------------
// Access and release

void ResourceManager::GetImage(const std::string& id, SharedImageHandle& handle)
{
    auto it = m_ImageMap.find(id);
    auto* res = it != m_ImageMap.end() ? static_cast<ImageRes*>(it->second.get()) : nullptr;
    if (res != nullptr && res->m_Image.GetImage() != nullptr) {
        handle.Assign(res->m_Image);
        // Set only when the record holds an image of its own. The lent pointer is valid until the
        // record's DeleteResource runs.
        if (res->m_Image.mImage != nullptr) {
            handle.mImage = res->m_Image.mImage;  // borrowed: the record keeps it
            handle.mDeleteImage = false;
        }
        return;
    }
    // A program entry without an image is tolerated only when the manager allows it; the caller
    // then gets an empty handle instead of an exception.
    if (res != nullptr && res->m_bFromProgram && m_bAllowMissingProgramResources) {
        handle.Release();
        return;
    }
    Fail("Image resource not found: " + id);
    throw ResourceManagerException(GetErrorText());
}

int ResourceManager::GetSound(const std::string& id)
{
    auto it = m_SoundMap.find(id);
    auto* res = it != m_SoundMap.end() ? static_cast<SoundRes*>(it->second.get()) : nullptr;
    if (res != nullptr && res->m_iSoundId != -1)
        return res->m_iSoundId;
    // A caller that allows missing program resources must be ready for -1, which is no usable id.
    if (res != nullptr && res->m_bFromProgram && m_bAllowMissingProgramResources)
        return -1;
    Fail("Sound resource not found: " + id);
    throw ResourceManagerException(GetErrorText());
}

// The font stays owned by its record, so the pointer ends with DeleteResources or the manager.
// Null is returned only for a program entry when missing ones are allowed; otherwise an unknown or
// unloaded font throws.
Font* ResourceManager::GetFont(const std::string& id)
{
    auto it = m_FontMap.find(id);
    auto* res = it != m_FontMap.end() ? static_cast<FontRes*>(it->second.get()) : nullptr;
    if (res != nullptr && res->m_pFont != nullptr)
        return res->m_pFont.get();
    if (res != nullptr && res->m_bFromProgram && m_bAllowMissingProgramResources)
        return nullptr;
    Fail("Font resource not found: " + id);
    throw ResourceManagerException(GetErrorText());
}

// Frees what matching records have loaded but keeps the records, so they can be loaded again
// without another parse. An empty group name matches every record; otherwise names are compared
// without regard to case.
void ResourceManager::DeleteMap(ResMap& map, const std::string& group)
{
    for (auto& [id, res] : map) {
        if (group.empty() || CompareNoCase(res->m_sResGroup, group) == 0)
            res->DeleteResource();
    }
}

void ResourceManager::DeleteResources(const std::string& group)
{
    DeleteMap(m_ImageMap, group);
    DeleteMap(m_SoundMap, group);
    DeleteMap(m_FontMap, group);
    m_LoadedGroups.erase(group);
}

}  // namespace Glim
