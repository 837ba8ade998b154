/*
 * Builds a font from a text description: layers of glyph rectangles, widths, offsets and kerning
 * over a picture. Load and LoadFromMemory run BeginLoad, then the base parser, then FinishLoad;
 * HandleCommand finds a command word in its table, and the handler fills in a layer, a define or a
 * setting of the whole font. LoadFromImage is the other way in, for a plain layout file and a
 * ready picture. Error keeps the first real failure in mFault, from which FinishLoad makes a
 * sentence for the host. Layers must be created before commands name them, and a picture set
 * before its rectangles.
 */
#include "graphics/fonts/FontData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

#include "graphics/codecs/ImageLib.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/system/Trace.h"
#include "storage/Common.h"
#include "storage/GroupFileStore.h"
#include "storage/StringUtil.h"

namespace Glim {

namespace {

// The cast is unchecked, here and in AsList, so m_bIsList has to be tested before either is
// called.
const SingleDataElement& AsSingle(const DataElement& element) {
    return static_cast<const SingleDataElement&>(element);
}

const ListDataElement& AsList(const DataElement& element) {
    return static_cast<const ListDataElement&>(element);
}

// A store name below the program folder: relative, without a drive and
// without ".." parts. The store would refuse the others too, but silently.
bool IsStoreName(std::string_view name) {
    if (name.empty() || name.front() == '\\' || name.front() == '/' || name.find(':') != std::string_view::npos) {
        return false;
    }
    // Only whole parts are compared, so "a..b" passes while "fonts\..\x" is refused at its second
    // part. The loop runs while start equals the size as well, which makes a trailing separator
    // give one empty last part; substr accepts that position.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        if (name.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // -1 lies outside the digit values 0 to 15, so callers can tell a non-digit from '0'.
    return -1;
}

// A one-character string gives its byte; any other string is a 16-bit code
// written in hexadecimal after a two-character prefix ("0x4E00").
uint32_t CharOrCode(const std::string& text) {
    // The size alone decides: "7" is the character with byte 55, not the number 7.
    if (text.size() == 1) {
        return static_cast<uint8_t>(text[0]);
    }
    uint32_t code = 0;
    // "0x4E00" grows as 0x4, 0x4E, 0x4E0, 0x4E00. The mask keeps the last four digits of a longer
    // code, so "0x14E00" also gives 0x4E00. Reading stops at the first character that is no hex
    // digit, and a string with nothing after its prefix gives 0. The prefix itself is skipped
    // without being compared.
    for (size_t i = 2; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) {
            break;
        }
        code = ((code << 4) | static_cast<uint32_t>(digit)) & 0xFFFF;
    }
    return code;
}

// The numbers of an already resolved list of single values.
bool IntsOf(const DataElement& element, std::vector<int32_t>& out) {
    out.clear();
    if (!element.m_bIsList) {
        return false;
    }
    for (const auto& item : AsList(element).m_Elements) {
        int32_t value = 0;
        // Only literal numbers pass, so callers get the list from GetList first. On failure out
        // may already hold the numbers before the bad one and must not be used.
        if (item->m_bIsList || !StringToInt(AsSingle(*item).m_sValue, value)) {
            return false;
        }
        out.push_back(value);
    }
    return true;
}

int32_t SaturateToInt(double value) {
    // Written as a negated comparison so that NaN, for which every ordering test is false, lands
    // here too and becomes 0. The limits are handled before the cast because converting an
    // out-of-range double to an integer is undefined. Values in between lose their fraction
    // towards zero.
    if (!(value > std::numeric_limits<int32_t>::min())) {
        return std::isnan(value) ? 0 : std::numeric_limits<int32_t>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

// Brings 64-bit sums back to the 32-bit fields, stopping at the nearest limit instead of wrapping
// round.
int32_t SaturateToInt(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The "%d" and "%1s" reads of the older layout files.
class LayoutScanner {
public:
    explicit LayoutScanner(std::string_view text) : mText(text) {}

    // On failure value is untouched and only blanks have been consumed: a sign without a digit
    // after it stays in the text. The next ReadChar therefore still sees the character that was no
    // number.
    bool ReadInt(int32_t& value) {
        SkipSpace();
        size_t at = mPosition;
        bool negative = false;
        if (at < mText.size() && (mText[at] == '-' || mText[at] == '+')) {
            negative = mText[at] == '-';
            ++at;
        }
        if (at >= mText.size() || mText[at] < '0' || mText[at] > '9') {
            return false;
        }
        int64_t magnitude = 0;
        for (; at < mText.size() && mText[at] >= '0' && mText[at] <= '9'; ++at) {
            // The cap of 2^32 keeps the product from overflowing however many digits follow, and
            // still lies beyond both 32-bit limits. "99999999999" thus stops at 2^32 and saturates
            // to 2147483647.
            magnitude = std::min<int64_t>(magnitude * 10 + (mText[at] - '0'), int64_t{1} << 32);
        }
        mPosition = at;
        value = SaturateToInt(negative ? -magnitude : magnitude);
        return true;
    }

    // Reads one byte, not a decoded character. Being unsigned, it can index a table of 256 entries
    // directly.
    bool ReadChar(uint8_t& c) {
        SkipSpace();
        if (mPosition >= mText.size()) {
            return false;
        }
        c = static_cast<uint8_t>(mText[mPosition++]);
        return true;
    }

private:
    void SkipSpace() {
        // Blank, tab, line feed, vertical tab, form feed and carriage return.
        while (mPosition < mText.size() &&
               (mText[mPosition] == ' ' || (mText[mPosition] >= '\t' && mText[mPosition] <= '\r'))) {
            ++mPosition;
        }
    }

    std::string_view mText;
    size_t mPosition = 0;
};

}  // namespace

// Null means the picture could not be decoded. DoLayerSetImage passes that null on to the layer
// and recognizes the failure by the layer having no picture.
std::unique_ptr<Image> LoadFontImage(const std::string& fileName) {
    std::unique_ptr<ImageLib::Image> decoded = ImageLib::GetImage(fileName, true);
    if (!decoded) {
        return nullptr;
    }
    auto image = std::make_unique<MemoryImage>();
    image->CopyPixelsFrom(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight(), false);
    image->mFilePath = fileName;
    return image;
}

// ---------------------------------------------------------------------------
// FontLayer

FontLayer::FontLayer(const FontLayer& other)
    : mFontData(other.mFontData),
      mRequiredTags(other.mRequiredTags),
      mExcludedTags(other.mExcludedTags),
      mCharData(other.mCharData),
      mKerning(other.mKerning ? std::make_unique<std::array<int8_t, 256 * 256>>(*other.mKerning) : nullptr),
      mColorMult(other.mColorMult),
      mColorAdd(other.mColorAdd),
      mDrawMode(other.mDrawMode),
      mOffsetX(other.mOffsetX),
      mOffsetY(other.mOffsetY),
      mSpacing(other.mSpacing),
      mMinPointSize(other.mMinPointSize),
      mMaxPointSize(other.mMaxPointSize),
      mPointSize(other.mPointSize),
      mAscent(other.mAscent),
      mAscentPadding(other.mAscentPadding),
      mHeight(other.mHeight),
      mDefaultHeight(other.mDefaultHeight),
      mLineSpacingOffset(other.mLineSpacingOffset),
      mBaseOrder(other.mBaseOrder) {
    // A plain pointer is taken over as a pointer, so the picture has to outlive both layers;
    // mOwnedImages keeps those that DoLayerSetImage loads itself. Otherwise the image reference is
    // assigned, which also covers a source layer without a picture.
    if (other.mImage.mImage != nullptr) {
        mImage.AssignImage(other.mImage.mImage);  // referred to, never deleted by the copy
    } else {
        mImage.Assign(other.mImage);
    }
}

// Codes below 256 lie in a fixed array and always give a glyph. Others are split into a row and a
// place in it: 0x4E2D is entry 0x2D of row 0x4E. Without create the result is null when the row
// does not exist; with create it is never null, which the handlers rely on.
FontGlyph* FontLayer::GetGlyph(uint32_t code, bool create) {
    if (code < 256) {
        return &mCharData[code];
    }
    const uint32_t high = (code >> 8) & 0xFF;
    std::unique_ptr<FontGlyphRow>& row = mWideCharData[high];
    if (!row) {
        if (!create) {
            return nullptr;
        }
        row = std::make_unique<FontGlyphRow>();
    }
    return &(*row)[code & 0xFF];
}

// The 65536-byte table is made at the first pair, so a layer without kerning carries only a null
// pointer; pairs not set stay at 0. The first character selects the block of 256: 'A' (65) before
// 'V' (86) is entry 65 * 256 + 86 = 16726.
void FontLayer::SetKerning(uint8_t c, uint8_t next, int8_t offset) {
    if (!mKerning) {
        mKerning = std::make_unique<std::array<int8_t, 256 * 256>>();
        mKerning->fill(0);
    }
    (*mKerning)[c * 256 + next] = offset;
}

// ---------------------------------------------------------------------------
// FontData: loading

FontData::~FontData() = default;

// Every byte stands for itself, so that only the characters to be replaced need an entry written.
std::array<uint8_t, 256> FontData::MakeIdentityMap() {
    std::array<uint8_t, 256> map{};
    for (size_t i = 0; i < map.size(); ++i) {
        map[i] = static_cast<uint8_t>(i);
    }
    return map;
}

bool FontData::BeginLoad(FontHost* app, const std::string& fileName) {
    // A font that has loaded cannot be loaded again; the second attempt returns false before
    // anything is changed and without a report.
    if (mInitialized) {
        return false;
    }
    mApp = app;
    // An earlier failed attempt must not supply the fault that FinishLoad tells of. The header and
    // the source name are set before the name is tested, because Error and FaultSentence use them.
    mFault.reset();
    mFontErrorHeader = "Font Descriptor Error in " + fileName + "\r\n";
    mSourceFile = GroupFileStore::RelativeName(fileName);
    if (!IsStoreName(mSourceFile)) {
        return FinishLoad(Error(FontError::kInvalidFileName));
    }
    return true;
}

// Hands the result through unchanged and tells the host only of a failure that left a fault
// behind. A reading that fails without calling Error is not told here.
bool FontData::FinishLoad(bool read) {
    if (!read && mFault && mApp != nullptr) {
        mApp->TellUnusableFont(mSourceFile, FaultSentence());
    }
    return read;
}

bool FontData::Load(FontHost* app, const std::string& fileName) {
    if (!BeginLoad(app, fileName)) {
        return false;
    }
    mInitialized = FinishLoad(LoadFile(mSourceFile));
    return mInitialized;
}

// The file name is not opened, but it still has to be a valid store name: it appears in the error
// texts, and pictures are looked for in its folder.
bool FontData::LoadFromMemory(FontHost* app, const std::string& fileName, std::string_view bytes) {
    if (!BeginLoad(app, fileName)) {
        return false;
    }
    mInitialized = FinishLoad(DescParser::LoadFromMemory(bytes));
    return mInitialized;
}

// The name has to arrive in upper case, since FindLayer converts what it looks for. The list owns
// the layer and the map only points to it; the layer object stays where it is when the list grows.
FontLayer& FontData::AddLayer(const std::string& name, std::unique_ptr<FontLayer> layer) {
    FontLayer& added = *layer;
    mFontLayerList.push_back(std::move(layer));
    // The name keeps addressing the first layer that took it.
    mFontLayerMap.emplace(name, &added);
    return added;
}

// Layer names match without regard to case, and an unknown one gives null rather than an error.
// Reporting it is left to GetLayer.
FontLayer* FontData::FindLayer(const std::string& name) const {
    auto found = mFontLayerMap.find(StringToUpper(name));
    return found == mFontLayerMap.end() ? nullptr : found->second;
}

bool FontData::LoadFromImage(Image* image, const std::string& layoutFileName) {
    if (mInitialized) {
        return false;
    }
    FontLayer& layer = AddLayer("", std::make_unique<FontLayer>(this));
    // The picture is only referred to here and stays the caller's; it has to live as long as the
    // layer uses it. With a null picture both heights start at 0.
    layer.mImage.AssignImage(image);
    const int32_t imageHeight = image != nullptr ? image->mHeight : 0;
    layer.mDefaultHeight = imageHeight;
    layer.mAscent = imageHeight;

    mFontErrorHeader = "Font Descriptor Error in " + layoutFileName + "\r\n";
    mSourceFile = GroupFileStore::RelativeName(layoutFileName);
    if (!IsStoreName(mSourceFile)) {
        return FinishLoad(Error(FontError::kInvalidFileName));
    }
    // A layout that cannot be read returns false without going through Error, so no fault is
    // recorded for it.
    std::optional<std::vector<uint8_t>> bytes = GroupFileStore::ReadAll(mSourceFile);
    if (!bytes) {
        return false;
    }
    LayoutScanner scanner(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));

    int32_t spaceWidth = 0;
    // Both leading numbers are optional. If the text starts with a character, both reads fail
    // without consuming it and the glyph loop begins there; a single leading number is taken as
    // the width of the blank.
    if (scanner.ReadInt(spaceWidth)) {
        layer.mCharData[' '].mWidth = spaceWidth;
    }
    int32_t ascent = 0;
    if (scanner.ReadInt(ascent)) {
        layer.mAscent = ascent;
    }

    // The characters lie side by side in one row, in the order of the file.
    int64_t x = 0;
    uint8_t c = 0;
    int32_t width = 0;
    // The text "4 12 A7 B9" gives the blank a width of 4 and an ascent of 12, then places A at x 0
    // with width 7 and B at x 7 with width 9. The loop ends at the end of the text or at the first
    // character without a number.
    while (scanner.ReadChar(c) && scanner.ReadInt(width)) {
        FontGlyph& glyph = layer.mCharData[c];
        glyph.mImageRect = Rect(SaturateToInt(x), 0, width, imageHeight);
        glyph.mWidth = width;
        // The sum is made in 64 bits and held within the 32-bit range, so a long run of large
        // widths stops at the limit instead of wrapping.
        x = std::clamp<int64_t>(x + width, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    }

    // A font that has only one case of a letter draws it for both.
    for (int upper = 'A'; upper <= 'Z'; ++upper) {
        const int lower = upper - 'A' + 'a';
        // A width of 0 counts as not having the letter. With only 'A' in the file, 'a' is mapped
        // to 'A'; when both or neither have a width, the map keeps its entries.
        if (layer.mCharData[upper].mWidth == 0 && layer.mCharData[lower].mWidth != 0) {
            mCharMap[upper] = static_cast<uint8_t>(lower);
        } else if (layer.mCharData[lower].mWidth == 0 && layer.mCharData[upper].mWidth != 0) {
            mCharMap[lower] = static_cast<uint8_t>(upper);
        }
    }
    mInitialized = true;
    return true;
}

// Always returns false, so that a handler can report and fail in one statement. Callers that only
// warn ignore the result and go on.
bool FontData::Error(const std::string& text) {
    std::string message = mFontErrorHeader + text;
    if (!m_sCurrentLine.empty()) {
        message += " on Line " + std::to_string(m_iCurrentLineNum) + ":\r\n\r\n" + m_sCurrentLine;
    }
    DescParser::Error(message);
    mReports.push_back(message);
    // The first report that stops the reading is the fault the user hears
    // of; one that only warns is not (the font works).
    if (!mFault && text != FontError::kLayerExists && text != FontError::kKerningClamped) {
        mFault = Fault{text, m_sCurrentLine.empty() ? 0 : m_iCurrentLineNum, {}};
    }
    std::string line = message;
    // Line breaks become blanks so that each report takes a single line of the debug output.
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    Platform::WriteDebugOutput(line + "\n");
    return false;
}

std::string FontData::FaultSentence() const {
    const std::string file = ShownPath(GroupFileStore::SpelledName(mSourceFile));
    const std::string start = "The font description " + file;
    const std::string end = " Its texts are not shown.";
    if (!mFault) {
        return start + " cannot be used." + end;
    }
    if (!mFault->picture.empty()) {
        return start + " cannot be used: its picture " + ShownPath(GroupFileStore::SpelledName(mFault->picture)) +
               " " + GroupFileStore::FaultOf(mFault->picture) + "." + end;
    }
    if (mFault->line == 0) {
        return start + " cannot be used: its name leads outside the game's folder." + end;
    }
    static const std::pair<const char*, const char*> kWords[] = {
        {FontError::kUnknownCommand, "an unknown command"},
        {FontError::kParamCount, "a command with the wrong number of values"},
        {FontError::kParamType, "a value of the wrong kind"},
        {FontError::kListSizeMismatch, "lists of different lengths"},
        {FontError::kUndefinedLayer, "a layer it never made"},
        {FontError::kImageNotSet, "characters of a layer without a picture"},
        {FontError::kRectOutOfBounds, "a character outside its picture"},
        {FontError::kInvalidFileName, "a picture outside the game's folder"},
    };
    // Stays in place for each text the table does not list, such as an error raised by the base
    // parser.
    const char* what = "text that cannot be read";
    for (const auto& [text, words] : kWords) {
        if (mFault->text == text) {
            what = words;
        }
    }
    return start + " is damaged: line " + std::to_string(mFault->line) + " holds " + what + "." + end;
}

// ---------------------------------------------------------------------------
// FontData: values

bool FontData::GetLayer(const DataElement& element, FontLayer*& layer) {
    // Cleared first, so that the caller never keeps a layer from before when the lookup fails.
    layer = nullptr;
    if (element.m_bIsList) {
        return false;
    }
    layer = FindLayer(AsSingle(element).m_sValue);
    if (layer == nullptr) {
        return Error(FontError::kUndefinedLayer);
    }
    return true;
}

bool FontData::ParseColor(const DataElement& element, Color& color) {
    if (element.m_bIsList) {
        // The four parts are fractions of 1: 0.5 * 255 = 127.5 is cut to 127, and 1 gives 255.
        // Values beyond the int range saturate. An alpha of 0 is kept here, unlike in the
        // single-number form.
        std::vector<double> values;
        if (!GetDoubleVector(element, values) || values.size() != 4) {
            return false;
        }
        color = Color(SaturateToInt(values[0] * 255), SaturateToInt(values[1] * 255), SaturateToInt(values[2] * 255),
                      SaturateToInt(values[3] * 255));
        return true;
    }
    int32_t value = 0;
    if (!StringToInt(AsSingle(element).m_sValue, value)) {
        return false;
    }
    color = Color::FromArgb(static_cast<uint32_t>(value));
    // A number that leaves out the alpha byte, such as 255, would otherwise be fully transparent;
    // it is made opaque. A layer color with alpha 0 therefore has to be written as a list.
    if (color.mAlpha == 0) {
        color.mAlpha = 255;
    }
    return true;
}

// The count includes the command word itself, so a command with one value asks for 2. Handlers
// call this first because they then index the elements without further checks.
bool FontData::ParamsOk(const ListDataElement& params, size_t count) {
    if (params.m_Elements.size() != count) {
        return Error(FontError::kParamCount);
    }
    return true;
}

// Integers are read from the literal text; a define name is not replaced.
bool FontData::GetIntParam(const DataElement& element, int32_t& value) {
    if (element.m_bIsList || !StringToInt(AsSingle(element).m_sValue, value)) {
        return Error(FontError::kParamType);
    }
    return true;
}

bool FontData::GetLayerParam(const DataElement& element, FontLayer*& layer) {
    // An unknown layer is reported twice, first by GetLayer as undefined and then here as a wrong
    // parameter. Only the first can become the fault, so the user hears of the undefined layer.
    if (!GetLayer(element, layer)) {
        return Error(FontError::kParamType);
    }
    return true;
}

// ---------------------------------------------------------------------------
// FontData: commands

bool FontData::HandleCommand(ListDataElement& params) {
    using Handler = bool (*)(FontData&, ListDataElement&);
    // One command word and the function that carries it out. The lambdas capture nothing, which is
    // what lets them convert to the plain function pointer.
    struct Command {
        const char* mWord;
        Handler mHandler;
    };
    static const Command kCommands[] = {
        {"Define", [](FontData& f, ListDataElement& p) { return f.DoDefine(p); }},
        {"CreateHorzSpanRectList", [](FontData& f, ListDataElement& p) { return f.DoCreateHorzSpanRectList(p); }},
        {"SetDefaultPointSize",
         [](FontData& f, ListDataElement& p) {
             // Writes straight into the font data; this setting belongs to no layer and so needs
             // no lookup.
             return f.ParamsOk(p, 2) && f.GetIntParam(*p.m_Elements[1], f.mDefaultPointSize);
         }},
        {"SetCharMap", [](FontData& f, ListDataElement& p) { return f.DoSetCharMap(p); }},
        {"CreateLayer", [](FontData& f, ListDataElement& p) { return f.DoCreateLayer(p, false); }},
        {"CreateLayerFrom", [](FontData& f, ListDataElement& p) { return f.DoCreateLayer(p, true); }},
        {"LayerRequireTags", [](FontData& f, ListDataElement& p) { return f.DoLayerTags(p, true); }},
        {"LayerExcludeTags", [](FontData& f, ListDataElement& p) { return f.DoLayerTags(p, false); }},
        {"LayerPointRange", [](FontData& f, ListDataElement& p) { return f.DoLayerPointRange(p); }},
        {"LayerSetPointSize", [](FontData& f, ListDataElement& p) { return f.DoLayerInt(p, &FontLayer::mPointSize); }},
        {"LayerSetHeight", [](FontData& f, ListDataElement& p) { return f.DoLayerInt(p, &FontLayer::mHeight); }},
        {"LayerSetImage", [](FontData& f, ListDataElement& p) { return f.DoLayerSetImage(p); }},
        {"LayerSetDrawMode", [](FontData& f, ListDataElement& p) { return f.DoLayerSetDrawMode(p); }},
        {"LayerSetColorMult",
         [](FontData& f, ListDataElement& p) { return f.DoLayerColor(p, &FontLayer::mColorMult); }},
        {"LayerSetColorAdd", [](FontData& f, ListDataElement& p) { return f.DoLayerColor(p, &FontLayer::mColorAdd); }},
        {"LayerSetAscent", [](FontData& f, ListDataElement& p) { return f.DoLayerInt(p, &FontLayer::mAscent); }},
        {"LayerSetAscentPadding",
         [](FontData& f, ListDataElement& p) { return f.DoLayerInt(p, &FontLayer::mAscentPadding); }},
        {"LayerSetLineSpacingOffset",
         [](FontData& f, ListDataElement& p) { return f.DoLayerInt(p, &FontLayer::mLineSpacingOffset); }},
        {"LayerSetOffset", [](FontData& f, ListDataElement& p) { return f.DoLayerSetOffset(p); }},
        {"LayerSetCharWidths", [](FontData& f, ListDataElement& p) { return f.DoLayerSetCharWidths(p); }},
        {"LayerSetSpacing", [](FontData& f, ListDataElement& p) { return f.DoLayerInt(p, &FontLayer::mSpacing); }},
        {"LayerSetImageMap", [](FontData& f, ListDataElement& p) { return f.DoLayerSetImageMap(p); }},
        {"LayerSetCharOffsets", [](FontData& f, ListDataElement& p) { return f.DoLayerSetCharOffsets(p); }},
        {"LayerSetKerningPairs", [](FontData& f, ListDataElement& p) { return f.DoLayerSetKerningPairs(p); }},
        {"LayerSetBaseOrder", [](FontData& f, ListDataElement& p) { return f.DoLayerInt(p, &FontLayer::mBaseOrder); }},
        {"LayerSetCharOrders", [](FontData& f, ListDataElement& p) { return f.DoLayerSetCharOrders(p); }},
    };

    // The list must not be empty and its first element must be a single value, as the cast does
    // not check. Words match without regard to case.
    const std::string& word = AsSingle(*params.m_Elements.front()).m_sValue;
    for (const Command& command : kCommands) {
        if (CompareNoCase(word, command.mWord) == 0) {
            return command.mHandler(*this, params);
        }
    }
    return Error(FontError::kUnknownCommand);
}

bool FontData::DoDefine(ListDataElement& params) {
    if (!ParamsOk(params, 3)) {
        return false;
    }
    const DataElement& nameElement = *params.m_Elements[1];
    // A name that counts as an immediate value is refused, since a define could not be told apart
    // from the literal.
    if (nameElement.m_bIsList || IsImmediate(AsSingle(nameElement).m_sValue)) {
        return Error(FontError::kParamType);
    }
    const std::string name = StringToUpper(AsSingle(nameElement).m_sValue);
    // Gone before the value is read: a value naming its own define does not
    // find the old one.
    m_DefineMap.erase(name);

    // A list has the defines inside it resolved now, and the name of another define stores a copy
    // of its present value, so later changes to that define do not reach this one. Any other
    // single value is kept as written. If resolving or copying fails, the name stays undefined, as
    // the old entry is already gone.
    const DataElement& value = *params.m_Elements[2];
    std::unique_ptr<DataElement> stored;
    if (value.m_bIsList) {
        auto list = std::make_unique<ListDataElement>();
        if (!ResolveList(AsList(value), *list)) {
            return false;
        }
        stored = std::move(list);
    } else if (const DataElement* define = FindDefine(AsSingle(value).m_sValue)) {
        stored = CopyElement(*define);
        if (!stored) {
            return false;
        }
    } else {
        stored = value.Duplicate();
    }
    m_DefineMap[name] = std::move(stored);
    return true;
}

bool FontData::DoCreateHorzSpanRectList(ListDataElement& params) {
    if (!ParamsOk(params, 4)) {
        return false;
    }
    const DataElement& nameElement = *params.m_Elements[1];
    std::vector<int32_t> rect;
    std::vector<int32_t> widths;
    if (nameElement.m_bIsList || !GetIntVector(*params.m_Elements[2], rect) || rect.size() != 4 ||
        !GetIntVector(*params.m_Elements[3], widths)) {
        return Error(FontError::kParamType);
    }
    ListDataElement spans;
    // Each span starts where the last one ended and takes its top and height from the rectangle.
    // The rectangle (10, 2, 100, 16) with widths 5 and 7 gives (10, 2, 5, 16) and (15, 2, 7, 16).
    // The position is 64 bits wide so that adding widths does not overflow.
    int64_t x = rect[0];
    for (int32_t width : widths) {
        auto span = std::make_unique<ListDataElement>();
        for (int64_t number : {x, int64_t{rect[1]}, int64_t{width}, int64_t{rect[3]}}) {
            span->m_Elements.push_back(std::make_unique<SingleDataElement>(std::to_string(number)));
        }
        spans.m_Elements.push_back(std::move(span));
        x += width;
    }
    // Drawn on the copy budget: a long list of widths named by a define
    // would otherwise grow the defines without bound.
    std::unique_ptr<DataElement> stored = CopyElement(spans);
    if (!stored) {
        return false;
    }
    // Replaced only once the new value is complete. Unlike in DoDefine, the rectangle or the
    // widths may thus come from the old define of the same name.
    m_DefineMap[StringToUpper(AsSingle(nameElement).m_sValue)] = std::move(stored);
    return true;
}

bool FontData::DoSetCharMap(ListDataElement& params) {
    if (!ParamsOk(params, 3)) {
        return false;
    }
    std::vector<std::string> from;
    std::vector<std::string> to;
    if (!GetStringVector(*params.m_Elements[1], from) || !GetStringVector(*params.m_Elements[2], to)) {
        return Error(FontError::kParamType);
    }
    if (from.size() != to.size()) {
        return Error(FontError::kListSizeMismatch);
    }
    bool badEntry = false;
    for (size_t i = 0; i < from.size(); ++i) {
        // A wrong entry does not stop the loop: the valid pairs are still mapped, and the command
        // reports and fails once at the end.
        if (from[i].size() != 1 || to[i].size() != 1) {
            badEntry = true;
            continue;
        }
        mCharMap[static_cast<uint8_t>(from[i][0])] = static_cast<uint8_t>(to[i][0]);
    }
    return badEntry ? Error(FontError::kParamType) : true;
}

bool FontData::DoCreateLayer(ListDataElement& params, bool copy) {
    if (!ParamsOk(params, copy ? 3 : 2)) {
        return false;
    }
    const DataElement& nameElement = *params.m_Elements[1];
    if (nameElement.m_bIsList) {
        return Error(FontError::kParamType);
    }
    std::unique_ptr<FontLayer> layer;
    if (copy) {
        FontLayer* source = nullptr;
        if (!GetLayerParam(*params.m_Elements[2], source)) {
            return false;
        }
        layer = std::make_unique<FontLayer>(*source);
    } else {
        layer = std::make_unique<FontLayer>(this);
    }
    const std::string name = StringToUpper(AsSingle(nameElement).m_sValue);
    // Looked up before AddLayer, which enters the name itself and would make every layer seem to
    // exist already. After a repeated name the new layer is in the list, but commands still reach
    // the first one.
    const bool exists = mFontLayerMap.count(name) != 0;
    AddLayer(name, std::move(layer));
    if (exists) {
        Error(FontError::kLayerExists);  // reported; reading goes on
    }
    return true;
}

bool FontData::DoLayerTags(ListDataElement& params, bool required) {
    if (!ParamsOk(params, 3)) {
        return false;
    }
    FontLayer* layer = nullptr;
    if (!GetLayerParam(*params.m_Elements[1], layer)) {
        return false;
    }
    std::vector<std::string> tags;
    if (!GetStringVector(*params.m_Elements[2], tags)) {
        return Error(FontError::kParamType);
    }
    // A tag listed twice selects nothing more, so it is kept once: a define
    // with a long list, named again and again, cannot grow the layer.
    std::vector<std::string>& target = required ? layer->mRequiredTags : layer->mExcludedTags;
    // Filled from the tags already there, so repeats are caught across commands as well. Tags are
    // compared in upper case: with BOLD present, the list "bold", "Italic" adds only ITALIC.
    std::unordered_set<std::string> present(target.begin(), target.end());
    for (const std::string& tag : tags) {
        std::string upper = StringToUpper(tag);
        if (present.insert(upper).second) {
            target.push_back(std::move(upper));
        }
    }
    return true;
}

bool FontData::DoLayerPointRange(ListDataElement& params) {
    if (!ParamsOk(params, 4)) {
        return false;
    }
    FontLayer* layer = nullptr;
    int32_t minimum = 0;
    int32_t maximum = 0;
    if (!GetLayerParam(*params.m_Elements[1], layer) || !GetIntParam(*params.m_Elements[2], minimum) ||
        !GetIntParam(*params.m_Elements[3], maximum)) {
        return false;
    }
    // Written only after both numbers have been read, so a wrong maximum does not leave the layer
    // with half a new range.
    layer->mMinPointSize = minimum;
    layer->mMaxPointSize = maximum;
    return true;
}

// The command table picks the field through a member pointer, which lets all plain integer
// settings share the same checks. Any int32_t is accepted; a setting with a narrower range needs
// its own handler.
bool FontData::DoLayerInt(ListDataElement& params, int32_t FontLayer::*field) {
    if (!ParamsOk(params, 3)) {
        return false;
    }
    FontLayer* layer = nullptr;
    int32_t value = 0;
    if (!GetLayerParam(*params.m_Elements[1], layer) || !GetIntParam(*params.m_Elements[2], value)) {
        return false;
    }
    layer->*field = value;
    return true;
}

bool FontData::DoLayerSetImage(ListDataElement& params) {
    if (!ParamsOk(params, 3)) {
        return false;
    }
    FontLayer* layer = nullptr;
    if (!GetLayerParam(*params.m_Elements[1], layer)) {
        return false;
    }
    std::string fileName;
    if (!GetString(*params.m_Elements[2], fileName)) {
        return Error(FontError::kParamType);
    }
    // The folder with its separator, so that the result keeps the store's '\\'.
    const std::string path = ResolvePath(AddTrailingSlash(GetFileDir(mSourceFile)), fileName);
    // The joined path is tested, not the name as written, because that is what gets opened: a
    // harmless-looking name still depends on the folder it is added to.
    if (!IsStoreName(path)) {
        return Error(FontError::kInvalidFileName);
    }
    bool isNew = false;
    if (mApp != nullptr) {
        mApp->FindOrCreateSharedImage(layer->mImage, path, "", &isNew);
    } else {
        // Without an application nothing is shared: the data keeps what it
        // reads, so that layer copies may refer to it for the data's life.
        std::unique_ptr<Image> image = LoadFontImage(path);
        // The layer takes the address before ownership moves to mOwnedImages; moving the
        // unique_ptr does not move the picture. A failed load assigns null, which the test below
        // catches.
        layer->mImage.AssignImage(image.get());
        if (image) {
            mOwnedImages.push_back(std::move(image));
            isNew = true;
        }
    }
    if (layer->GetImage() == nullptr) {
        // Asked before Error, which sets mFault itself. Only a fault made by this very call gets
        // the picture's path; an earlier one must keep its own sentence.
        const bool first = !mFault;
        Error(FontError::kImageLoad);
        if (first && mFault) {
            mFault->picture = path;
        }
        return false;
    }
    // The conversion is done once, when this command brought the picture in. One that was already
    // shared is left as it is, and so is a picture that is not held in memory.
    if (isNew) {
        if (auto* memoryImage = AsMemory(layer->GetImage())) {
            memoryImage->MakePalettized();
        }
    }
    return true;
}

bool FontData::DoLayerSetDrawMode(ListDataElement& params) {
    if (!ParamsOk(params, 3)) {
        return false;
    }
    FontLayer* layer = nullptr;
    int32_t mode = 0;
    if (!GetLayerParam(*params.m_Elements[1], layer) || !GetIntParam(*params.m_Elements[2], mode)) {
        return false;
    }
    // This test is why the mode does not go through DoLayerInt, which would store any number.
    if (mode != 0 && mode != 1) {
        return Error(FontError::kParamType);
    }
    layer->mDrawMode = mode;
    return true;
}

bool FontData::DoLayerColor(ListDataElement& params, Color FontLayer::*field) {
    if (!ParamsOk(params, 3)) {
        return false;
    }
    FontLayer* layer = nullptr;
    if (!GetLayerParam(*params.m_Elements[1], layer)) {
        return false;
    }
    // Parsed into a local color, so that a value that cannot be read leaves the layer's color as
    // it was.
    Color color;
    if (!ParseColor(*params.m_Elements[2], color)) {
        return Error(FontError::kParamType);
    }
    layer->*field = color;
    return true;
}

bool FontData::DoLayerSetOffset(ListDataElement& params) {
    if (!ParamsOk(params, 3)) {
        return false;
    }
    FontLayer* layer = nullptr;
    if (!GetLayerParam(*params.m_Elements[1], layer)) {
        return false;
    }
    std::vector<int32_t> offset;
    if (!GetIntVector(*params.m_Elements[2], offset) || offset.size() != 2) {
        return Error(FontError::kParamType);
    }
    layer->mOffsetX = offset[0];
    layer->mOffsetY = offset[1];
    return true;
}

// The shape of several layer commands: a layer, a list of strings and a
// list of numbers of the same length. Reports its own errors.
bool FontData::GetLayerStringsAndInts(ListDataElement& params, FontLayer*& layer,
                                      std::vector<std::string>& strings, std::vector<int32_t>& numbers) {
    if (!ParamsOk(params, 4)) {
        return false;
    }
    if (!GetLayerParam(*params.m_Elements[1], layer)) {
        return false;
    }
    if (!GetStringVector(*params.m_Elements[2], strings) || !GetIntVector(*params.m_Elements[3], numbers)) {
        return Error(FontError::kParamType);
    }
    // Equal lengths are what allow the callers to walk both lists with one index.
    if (strings.size() != numbers.size()) {
        return Error(FontError::kListSizeMismatch);
    }
    return true;
}

bool FontData::DoLayerSetCharWidths(ListDataElement& params) {
    FontLayer* layer = nullptr;
    std::vector<std::string> chars;
    std::vector<int32_t> widths;
    if (!GetLayerStringsAndInts(params, layer, chars, widths)) {
        return false;
    }
    for (size_t i = 0; i < chars.size(); ++i) {
        // Wide codes work here too: "A" and "0x4E00" with 7 and 16 set one byte glyph and one in
        // row 0x4E, which is created if needed.
        layer->GetGlyph(CharOrCode(chars[i]), true)->mWidth = widths[i];
    }
    return true;
}

bool FontData::DoLayerSetImageMap(ListDataElement& params) {
    if (!ParamsOk(params, 4)) {
        return false;
    }
    FontLayer* layer = nullptr;
    if (!GetLayerParam(*params.m_Elements[1], layer)) {
        return false;
    }
    // The picture has to be set before this command, since the rectangles are checked against its
    // size.
    const Image* image = layer->GetImage();
    if (image == nullptr) {
        return Error(FontError::kImageNotSet);
    }
    std::vector<std::string> chars;
    ListDataElement rects;
    if (!GetStringVector(*params.m_Elements[2], chars) || !GetList(*params.m_Elements[3], rects)) {
        return Error(FontError::kParamType);
    }
    if (chars.size() != rects.m_Elements.size()) {
        return Error(FontError::kListSizeMismatch);
    }
    bool badEntry = false;
    for (size_t i = 0; i < chars.size(); ++i) {
        std::vector<int32_t> rect;
        // An entry of the wrong shape is skipped and reported at the end, whereas a rectangle
        // outside the picture ends the command at once.
        if (!IntsOf(*rects.m_Elements[i], rect) || rect.size() != 4) {
            badEntry = true;
            continue;
        }
        const int64_t x = rect[0];
        const int64_t y = rect[1];
        const int64_t width = rect[2];
        const int64_t height = rect[3];
        // The sums are 64 bits wide, so a huge x and width cannot wrap round and pass. Touching
        // the edge is allowed: in a picture 128 wide, x 120 with width 8 fits and width 9 does
        // not.
        if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > image->mWidth || y + height > image->mHeight) {
            return Error(FontError::kRectOutOfBounds);
        }
        layer->GetGlyph(CharOrCode(chars[i]), true)->mImageRect = Rect(rect[0], rect[1], rect[2], rect[3]);
    }
    int64_t defaultHeight = 0;
    // Runs over all 256 byte glyphs, not just those named in this command, and includes vertical
    // offsets set before it. A rectangle 14 high with an offset of 3 counts as 17. Starting from 0
    // keeps the result from going negative.
    for (const FontGlyph& glyph : layer->mCharData) {
        defaultHeight = std::max<int64_t>(defaultHeight, int64_t{glyph.mImageRect.mHeight} + glyph.mOffsetY);
    }
    layer->mDefaultHeight = SaturateToInt(defaultHeight);
    return badEntry ? Error(FontError::kParamType) : true;
}

bool FontData::DoLayerSetCharOffsets(ListDataElement& params) {
    if (!ParamsOk(params, 4)) {
        return false;
    }
    FontLayer* layer = nullptr;
    if (!GetLayerParam(*params.m_Elements[1], layer)) {
        return false;
    }
    std::vector<std::string> chars;
    ListDataElement offsets;
    if (!GetStringVector(*params.m_Elements[2], chars) || !GetList(*params.m_Elements[3], offsets)) {
        return Error(FontError::kParamType);
    }
    if (chars.size() != offsets.m_Elements.size()) {
        return Error(FontError::kListSizeMismatch);
    }
    bool badEntry = false;
    for (size_t i = 0; i < chars.size(); ++i) {
        std::vector<int32_t> offset;
        // The size is tested first, which makes the access to the first character below valid.
        // Only one-character strings are taken here; a hexadecimal code counts as a bad entry.
        if (chars[i].size() != 1 || !IntsOf(*offsets.m_Elements[i], offset) || offset.size() != 2) {
            badEntry = true;
            continue;
        }
        FontGlyph& glyph = layer->mCharData[static_cast<uint8_t>(chars[i][0])];
        glyph.mOffsetX = offset[0];
        glyph.mOffsetY = offset[1];
    }
    return badEntry ? Error(FontError::kParamType) : true;
}

bool FontData::DoLayerSetKerningPairs(ListDataElement& params) {
    FontLayer* layer = nullptr;
    std::vector<std::string> pairs;
    std::vector<int32_t> offsets;
    if (!GetLayerStringsAndInts(params, layer, pairs, offsets)) {
        return false;
    }
    bool badEntry = false;
    bool clamped = false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].size() != 2) {
            badEntry = true;
            continue;
        }
        // Kerning is kept in a signed byte; a larger offset would wrap round
        // and move the next character the other way.
        const int32_t offset = std::clamp(offsets[i], -128, 127);
        // Collected over the whole list so that many large offsets give a single warning. An
        // offset of 200 is stored as 127; cast directly to a signed byte it would become -56.
        clamped |= offset != offsets[i];
        // The characters go through uint8_t because char may be signed, and a negative value could
        // not index the table.
        layer->SetKerning(static_cast<uint8_t>(pairs[i][0]), static_cast<uint8_t>(pairs[i][1]),
                          static_cast<int8_t>(offset));
    }
    if (clamped) {
        Error(FontError::kKerningClamped);  // reported; reading goes on
    }
    // Clamping alone still succeeds; only a pair that is not exactly two characters long makes the
    // command fail, after the good pairs have been stored.
    return badEntry ? Error(FontError::kParamType) : true;
}

bool FontData::DoLayerSetCharOrders(ListDataElement& params) {
    FontLayer* layer = nullptr;
    std::vector<std::string> chars;
    std::vector<int32_t> orders;
    if (!GetLayerStringsAndInts(params, layer, chars, orders)) {
        return false;
    }
    bool badEntry = false;
    for (size_t i = 0; i < chars.size(); ++i) {
        // As with the offsets, only byte characters can be given an order. The others are passed
        // over and make the command fail once the rest has been applied.
        if (chars[i].size() != 1) {
            badEntry = true;
            continue;
        }
        layer->mCharData[static_cast<uint8_t>(chars[i][0])].mOrder = orders[i];
    }
    return badEntry ? Error(FontError::kParamType) : true;
}

}  // namespace Glim
