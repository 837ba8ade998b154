#pragma once

// Font descriptions: the text files under "fonts\" that describe an image
// font, read with the description language. FontData holds the result: the
// character map, the default point size and named layers, each with an
// image, the rectangle, advance, offset and drawing order of every character,
// kerning, colours, a draw mode, metrics and the rules that decide when the
// layer takes part (tags and a point-size range). Image fonts share one
// FontData and build their drawn layers from it (ImageFont.h).
//
// A second, older form builds a one-layer font from an image and a small text
// file of character widths (LoadFromImage).
//
// Files are read through the group file store only, below the program
// folder: absolute names and ".." parts are refused.
//
// Threads: a FontData is read once, on one thread, and not changed
// afterwards; image fonts on any thread may then read it.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/Rect.h"
#include "graphics/memory/SharedImageHandle.h"
#include "storage/DescParser.h"

namespace Glim {

class FontData;
class Image;

// What font descriptions need of the application object, which lives in a
// layer above this one. Main thread.
class FontHost {
public:
    virtual ~FontHost() = default;

    // Shows a reading error to the user and returns.
    virtual void FatalErrorBox(const std::string& text) = 0;

    // Tells the user that the font description `file` (a store name) cannot
    // be used; `sentence` names it and says what is wrong with it. Called
    // once a load, at its end. The default shows the sentence in an error
    // box.
    virtual void TellUnusableFont(const std::string& file, const std::string& sentence) {
        (void)file;
        FatalErrorBox(sentence);
    }

    // Points `handle` at the shared image of a store name and variant (case
    // ignored), reading the file at the first request; the handle's image is
    // null when the file cannot be read. `isNew` (may be null) tells whether
    // this request made the record.
    virtual void FindOrCreateSharedImage(SharedImageHandle& handle, const std::string& fileName,
                                         const std::string& variant, bool* isNew) = 0;
};

// Reads an image file through the store (with its alpha companion) into a new
// memory image of the process-wide image host; null when nothing can be read.
std::unique_ptr<Image> LoadFontImage(const std::string& fileName);

// One character of a layer: where its picture lies in the layer's image, how
// far it is moved when drawn, its advance and its drawing order.
struct FontGlyph {
    Rect mImageRect;
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    int32_t mWidth = 0;  // advance
    int32_t mOrder = 0;
};

using FontGlyphRow = std::array<FontGlyph, 256>;

class FontLayer {
public:
    explicit FontLayer(FontData* owner) : mFontData(owner) {}
    // Copies tags, the one-byte glyphs, kerning, colours, the image reference
    // and every number; the copy starts without wide glyphs. A shared image
    // gains a user; an image held directly is referred to and never deleted by
    // the copy.
    FontLayer(const FontLayer& other);
    FontLayer& operator=(const FontLayer&) = delete;

    // The glyph of a 16-bit code: codes below 256 are the one-byte glyphs,
    // higher codes live in the wide row of their high byte, which is made
    // (zeroed) when `create` is set. Null when the row does not exist.
    FontGlyph* GetGlyph(uint32_t code, bool create);
    // The wide row of a high byte, or null.
    const FontGlyphRow* GetWideRow(uint32_t highByte) const {
        return highByte < 256 ? mWideCharData[highByte].get() : nullptr;
    }

    // Kerning of `c` when `next` follows it.
    int32_t GetKerning(uint8_t c, uint8_t next) const {
        return mKerning ? (*mKerning)[c * 256 + next] : 0;
    }
    void SetKerning(uint8_t c, uint8_t next, int8_t offset);

    Image* GetImage() const { return mImage.GetImage(); }

    FontData* mFontData;  // the owner
    std::vector<std::string> mRequiredTags;  // upper case
    std::vector<std::string> mExcludedTags;  // upper case
    FontGlyphRow mCharData{};
    // One row per high byte of a 16-bit code, made on first use.
    std::array<std::unique_ptr<FontGlyphRow>, 256> mWideCharData;
    // Kerning by (character, following character) of the one-byte glyphs;
    // made on first use, all 0 while absent.
    std::unique_ptr<std::array<int8_t, 256 * 256>> mKerning;
    Color mColorMult{255, 255, 255, 255};
    Color mColorAdd{0, 0, 0, 0};
    // The layer's image: a shared record, or an image held directly (borrowed
    // unless the handle's delete flag is set).
    SharedImageHandle mImage;
    int32_t mDrawMode = -1;  // -1: the drawing context's
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    int32_t mSpacing = 0;
    int32_t mMinPointSize = -1;  // -1: no bound
    int32_t mMaxPointSize = -1;
    int32_t mPointSize = 0;  // the size the image was drawn for; 0: none
    int32_t mAscent = 0;
    int32_t mAscentPadding = 0;
    int32_t mHeight = 0;
    int32_t mDefaultHeight = 0;  // largest glyph height + offset y
    int32_t mLineSpacingOffset = 0;
    int32_t mBaseOrder = 0;
};

class FontData : public DescParser {
public:
    FontData() = default;
    ~FontData() override;

    // Reads a description file through the store. False when this data was
    // loaded already, when the name is refused, when the store cannot open
    // the file (nobody reports that) or when reading stopped at an error.
    // Every error is recorded (GetReports, GetError, the trace); a load
    // that stopped at one tells `app` once, at its end, in the user's words
    // (TellUnusableFont): which file, and what is wrong with it. `app` may
    // be null: errors are then only recorded, and layer images are read
    // directly (LoadFontImage) and kept by this data.
    bool Load(FontHost* app, const std::string& fileName);
    // The same on the file's bytes already in memory; `fileName` names the
    // file in messages and is the folder layer images are looked up in.
    bool LoadFromMemory(FontHost* app, const std::string& fileName, std::string_view bytes);

    // The older form: one layer under the empty name, drawing from `image`
    // (borrowed: it must outlive this data), with the widths of a layout file
    // read through the store. False when already loaded or when the layout
    // file is refused or cannot be opened.
    bool LoadFromImage(Image* image, const std::string& layoutFileName);

    // Records a report: the error prefix, the text and, while a command is
    // being run, its line and text. Always false.
    bool Error(const std::string& text) override;
    // Every report of the loads so far, in order.
    const std::vector<std::string>& GetReports() const { return mReports; }
    // What a load that stopped tells the user: "The font description
    // fonts/title.txt is damaged: line 12 holds an unknown command. ...";
    // where a layer's picture could not be read, the picture and why.
    std::string FaultSentence() const;
    bool HandleCommand(ListDataElement& params) override;

    // The layer a single element names (case ignored). A list yields false
    // without a report; an unknown name reports "Undefined Layer".
    bool GetLayer(const DataElement& element, FontLayer*& layer);
    // Four numbers 0..1 (r, g, b, a), or one integer 0xAARRGGBB whose alpha
    // byte 0 means 255.
    bool ParseColor(const DataElement& element, Color& color);

    bool IsLoaded() const { return mInitialized; }
    int32_t GetDefaultPointSize() const { return mDefaultPointSize; }
    uint8_t MapChar(uint8_t c) const { return mCharMap[c]; }
    const std::vector<std::unique_ptr<FontLayer>>& GetLayers() const { return mFontLayerList; }
    FontLayer* FindLayer(const std::string& name) const;
    const std::string& GetSourceFile() const { return mSourceFile; }

    bool mInitialized = false;  // read to its end without error; a further load is refused
    FontHost* mApp = nullptr;   // receives error reports; not owned
    int32_t mDefaultPointSize = 0;
    std::array<uint8_t, 256> mCharMap = MakeIdentityMap();
    // Images read without an application; layers borrow them.
    std::vector<std::unique_ptr<Image>> mOwnedImages;
    std::vector<std::unique_ptr<FontLayer>> mFontLayerList;  // drawing order
    std::map<std::string, FontLayer*> mFontLayerMap;         // upper-case name; first layer of a name
    std::string mSourceFile;
    std::string mFontErrorHeader;

private:
    // The report that stopped the reading: its text, its line (0: none)
    // and, for a picture that could not be read, the picture's store name.
    struct Fault {
        std::string text;
        int line = 0;
        std::string picture;
    };
    // Ends a load: tells the application when it stopped at an error.
    bool FinishLoad(bool read);

    std::vector<std::string> mReports;
    std::optional<Fault> mFault;

    static std::array<uint8_t, 256> MakeIdentityMap();

    // Shared start of the loads: refuses names that leave the program folder.
    bool BeginLoad(FontHost* app, const std::string& fileName);
    FontLayer& AddLayer(const std::string& name, std::unique_ptr<FontLayer> layer);

    bool ParamsOk(const ListDataElement& params, size_t count);
    bool GetIntParam(const DataElement& element, int32_t& value);
    bool GetLayerParam(const DataElement& element, FontLayer*& layer);

    bool DoDefine(ListDataElement& params);
    bool DoCreateHorzSpanRectList(ListDataElement& params);
    bool DoSetCharMap(ListDataElement& params);
    bool DoCreateLayer(ListDataElement& params, bool copy);
    bool DoLayerTags(ListDataElement& params, bool required);
    bool DoLayerPointRange(ListDataElement& params);
    bool DoLayerInt(ListDataElement& params, int32_t FontLayer::*field);
    bool DoLayerSetImage(ListDataElement& params);
    bool DoLayerSetDrawMode(ListDataElement& params);
    bool DoLayerColor(ListDataElement& params, Color FontLayer::*field);
    bool DoLayerSetOffset(ListDataElement& params);
    bool GetLayerStringsAndInts(ListDataElement& params, FontLayer*& layer, std::vector<std::string>& strings,
                                std::vector<int32_t>& numbers);
    bool DoLayerSetCharWidths(ListDataElement& params);
    bool DoLayerSetImageMap(ListDataElement& params);
    bool DoLayerSetCharOffsets(ListDataElement& params);
    bool DoLayerSetKerningPairs(ListDataElement& params);
    bool DoLayerSetCharOrders(ListDataElement& params);
};

// Error texts of the description reader, as the user sees them.
namespace FontError {
inline constexpr char kUnknownCommand[] = "Unknown Command";
inline constexpr char kParamCount[] = "Invalid Number of Parameters";
inline constexpr char kParamType[] = "Invalid Paramater Type";
inline constexpr char kListSizeMismatch[] = "List Size Mismatch";
inline constexpr char kUndefinedLayer[] = "Undefined Layer";
inline constexpr char kLayerExists[] = "Layer Already Exists";
inline constexpr char kImageLoad[] = "Failed to Load Image";
inline constexpr char kImageNotSet[] = "Layer image not set";
inline constexpr char kRectOutOfBounds[] = "Image rectangle out of bounds";
inline constexpr char kKerningClamped[] = "Kerning Offset Out of Range";
inline constexpr char kInvalidFileName[] = "Invalid File Name";
}  // namespace FontError

}  // namespace Glim
