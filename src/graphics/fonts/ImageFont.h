#pragma once

// The font the game's own text is drawn with. Its glyphs are rectangles of
// layer images described by a font description (FontData.h). For the current
// point size, scale and tags the font picks the layers that take part and
// prepares each as an ActiveFontLayer, rescaling the glyph images when the
// size differs from the one the layer was drawn for. A text is drawn by
// queuing one glyph per layer and character, then drawing the queue sorted
// by a per-glyph order, so that outlines and shadows of all characters lie
// under their fills.
//
// Texts are bytes of the interface language's code page, mapped through the
// description's character map; in languages 5 and 6 they are UTF-8 and draw
// 16-bit codes. The language is read at every call.
//
// Threads: the glyph queue is shared by every image font, so each drawing
// call holds one process-wide lock from clearing the queue to its last glyph;
// calls from several threads are drawn one after the other. A draw may
// prepare the layers under that lock, and new rescaled images register with
// the image host, which takes the display lock: so the glyph lock comes
// before the display lock, and no text is drawn while the display lock is
// held. Measuring takes no lock. Preparation and the font's fields are not
// locked: a font is used by one thread at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/fonts/Font.h"

namespace Glim {

class FontData;
class FontHost;
class FontLayer;
class Graphics;
class Image;
class MemoryImage;

using FontRectRow = std::array<Rect, 256>;

// A layer of the description prepared for one size: where each glyph lies in
// the image it is drawn from.
class ActiveFontLayer {
public:
    ActiveFontLayer() = default;
    // A layer that owns a rescaled image gets its own copy of it.
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();

    FontLayer* mBaseFontLayer = nullptr;  // in the font data
    // The base layer's image, or the rescaled copy in mOwnedImage. May be null:
    // the layer then measures but draws nothing.
    Image* mScaledImage = nullptr;
    std::unique_ptr<MemoryImage> mOwnedImage;
    FontRectRow mScaledCharImageRects{};
    // Rows by high byte of a 16-bit code, in languages 5 and 6 only.
    std::array<std::unique_ptr<FontRectRow>, 256> mWideScaledCharImageRects;
};

class ImageFont : public Font {
public:
    // Most glyph draws one text may queue; the rest of a longer text is cut.
    static constexpr int kMaxQueuedGlyphs = 4096;

    // Reads the description `fileName` through the store. A name beginning
    // with "fonts\" is read from the language's own folder,
    // "fonts\LANG<language>\...". `app` (may be null) receives error reports
    // and shares the layer images. A description that is missing or stopped
    // at an error gives a font that measures 0 and draws nothing.
    ImageFont(const std::string& fileName, FontHost* app);
    // The older form: one layer drawing from `image` (borrowed: it must
    // outlive the font and its copies) with the widths of a layout file.
    [[nodiscard]] static std::unique_ptr<ImageFont> ImageFontFromImage(Image* image,
                                                                       const std::string& layoutFileName);
    // Shares the font data; copies size, tags, scale and, when prepared, the
    // active layers.
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int32_t StringWidth(std::string_view text) const override;
    // No kerning and no spacing.
    int32_t CharWidth(char c) const override;
    // With the kerning of `previous` before c and the layer spacing when
    // previous is not '\0'.
    int32_t CharWidthKern(char c, char previous) const override;
    // DrawStringWide in languages 5 and 6, else DrawStringNarrow. clipRect is
    // not used: the context's own clip applies.
    void DrawString(Graphics& graphics, int32_t x, int32_t y, float angle, std::string_view text,
                    const Color& color, const Rect& clipRect) override;
    [[nodiscard]] std::unique_ptr<Font> Duplicate() const override;

    // Builds the active layers and the metrics for the current size, scale,
    // tags and language; nothing when the description was not read.
    virtual void PrepareLayers();
    // `rectangles` (may be null) receives the destination rectangle of every
    // queued glyph, `width` (may be null) the width drawn. The angle (degrees)
    // turns each glyph about its centre and the centre about the context's
    // origin.
    virtual void DrawStringNarrow(Graphics& graphics, int32_t x, int32_t y, float angle, std::string_view text,
                                  const Color& color, const Rect& clipRect, std::vector<Rect>* rectangles,
                                  int32_t* width);
    // The text is UTF-8 and draws 16-bit codes, without the character map,
    // kerning or spacing.
    virtual void DrawStringWide(Graphics& graphics, int32_t x, int32_t y, float angle, std::string_view text,
                                const Color& color, const Rect& clipRect, std::vector<Rect>* rectangles,
                                int32_t* width);
    virtual int32_t CharWidthWide(uint32_t code) const;
    virtual void SetPointSize(int32_t pointSize);
    virtual int32_t GetPointSize() const { return mPointSize; }
    // Changes smaller than 0.001 are ignored.
    virtual void SetScale(double scale);
    virtual int32_t GetDefaultPointSize() const;
    // Tags are compared upper-cased. False when the tag is there already.
    virtual bool AddTag(std::string_view tag);
    // False when the tag is not there.
    virtual bool RemoveTag(std::string_view tag);
    virtual bool HasTag(std::string_view tag) const;
    // The text of a define of the description ("(a, b)" for a list); empty
    // when there is none.
    virtual std::string GetDefine(const std::string& name);
    virtual void EnsurePrepared();

    const FontData& GetFontData() const { return *mFontData; }
    double GetScale() const { return mScale; }
    const std::vector<std::unique_ptr<ActiveFontLayer>>& GetActiveLayers() const { return mActiveLayerList; }

private:
    ImageFont();

    // P x s / p for a layer drawn at size p (P the font's size, s its scale);
    // s when the layer names no size.
    double SizeFactor(const FontLayer& layer) const;
    bool TakesPart(const FontLayer& layer) const;
    void PrepareLayer(ActiveFontLayer& active, bool wide);

    std::shared_ptr<FontData> mFontData;
    int32_t mPointSize = 0;
    std::vector<std::string> mTagVector;  // upper case
    bool mActiveListValid = false;        // the active layers match size, scale, tags
    std::vector<std::unique_ptr<ActiveFontLayer>> mActiveLayerList;
    double mScale = 1.0;
};

}  // namespace Glim
