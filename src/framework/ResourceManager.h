#pragma once

// Turns a resource description (groups of image, sound and font entries,
// each an empty XML element) into loaded objects: parses the entries into
// records keyed by id, loads a group's records one at a time (so a loading
// screen can show progress), hands out the loaded image, sound id or font by
// id, and deletes a group's objects again.
//
// A description file is an XML document whose root element holds group
// elements <Resources id="group">; inside a group, <Image>, <Sound>, <Font>
// and <SetDefaults> entries. Group names are compared without regard to
// case, ids are case-sensitive.
//
// Failure: the first error stays (GetErrorText), with the parser's line and
// file appended while a parser is set; once failed, loading stops until a
// new parse. The getters throw ResourceManagerException with the error text.
//
// Main thread (or the loading thread, but not both at once).

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/fonts/Font.h"
#include "graphics/Image.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/memory/SharedImageHandle.h"
#include "storage/XmlParser.h"

namespace Glim {

class Font;
class GlimAppBase;
class MemoryImage;

class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(std::string text) : m_sText(std::move(text)) {}
    const char* what() const noexcept override { return m_sText.c_str(); }

    std::string m_sText;
};

// Orders text without regard to ASCII case.
struct StringLessNoCase {
    bool operator()(const std::string& a, const std::string& b) const;
};

class ResourceManager {
public:
    enum ResType : int { ResType_Image = 0, ResType_Sound = 1, ResType_Font = 2 };

    struct BaseRes {
        explicit BaseRes(int type) : m_iType(type) {}
        virtual ~BaseRes() = default;
        // Frees the loaded object; the record itself stays.
        virtual void DeleteResource() {}

        int m_iType;
        std::string m_sResId;
        std::string m_sResGroup;
        std::string m_sPath;
        XmlElement::AttributeMap m_XMLAttributes;
        bool m_bFromProgram = false;  // path "!program": the program supplies the object
    };

    struct ImageRes : BaseRes {
        ImageRes() : BaseRes(ResType_Image) {}
        // Deletes an own image (delete flag) and releases the shared one.
        void DeleteResource() override;

        SharedImageHandle m_Image;
        std::string m_sAlphaImage;
        std::string m_sAlphaGrid;
        std::string m_sVariant;
        bool m_bPalletize = true;
        bool m_bA4R4G4B4 = false;
        bool m_bA8R8G8B8 = false;
        bool m_bDDSurface = false;
        bool m_bPurgeBits = false;
        bool m_bMinimizeSubdivide = false;
        int m_iRows = 1;
        int m_iCols = 1;
        uint32_t m_dwAlphaColor = 0xFFFFFF;
        ImageAnimInfo m_AnimInfo;
    };

    struct SoundRes : BaseRes {
        SoundRes() : BaseRes(ResType_Sound) {}
        // Gives the id back to the sound manager.
        void DeleteResource() override;

        int m_iSoundId = -1;
        double m_dVolume = -1.0;
        int m_iPanning = 0;
    };

    struct FontRes : BaseRes {
        FontRes() : BaseRes(ResType_Font) {}
        // Deletes the font, then the image it draws from.
        void DeleteResource() override;

        std::unique_ptr<Font> m_pFont;
        std::unique_ptr<Image> m_pImage;
        std::string m_sImagePath;
        std::string m_sTags;
        bool m_bSysFont = false;
        bool m_bBold = false;
        bool m_bItalic = false;
        bool m_bUnderline = false;
        bool m_bShadow = false;
        int m_iSize = 0;
    };

    using ResMap = std::map<std::string, std::unique_ptr<BaseRes>>;
    using ResList = std::vector<BaseRes*>;

    // `app` (not owned, may be null) supplies shared images and the display
    // state; it must outlive the manager.
    explicit ResourceManager(GlimAppBase* app);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    virtual bool ParseCommonResource(XmlElement& element, BaseRes* res, ResMap& map);
    virtual bool ParseSoundResource(XmlElement& element);
    virtual bool ParseImageResource(XmlElement& element);
    virtual bool ParseFontResource(XmlElement& element);
    virtual bool ParseSetDefaults(XmlElement& element);
    // Reads the entries of the open group up to its end element; false on
    // an error or at the end of the document.
    virtual bool ParseResources();
    virtual void DeleteResources(const std::string& group);
    virtual void DeleteMap(ResMap& map, const std::string& group);
    virtual bool DoLoadImage(ImageRes* res);
    virtual bool DoLoadFont(FontRes* res);
    virtual bool DoLoadSound(SoundRes* res);
    virtual ~ResourceManager();
    // Loads the next record of the current group that needs it; false at the
    // end of the list or after a failure.
    virtual bool LoadNextResource();
    virtual void ResourceLoadedHook(BaseRes* /*res*/) {}
    virtual void StartLoadResources(const std::string& group);
    virtual bool LoadResources(const std::string& group);
    // Points `handle` at the loaded image of the id (one more use).
    virtual void GetImage(const std::string& id, SharedImageHandle& handle);
    virtual int GetSound(const std::string& id);
    // Borrowed; owned by the record until DeleteResources.
    virtual Font* GetFont(const std::string& id);

    // Parses every group of a description read through the file store, or of
    // bytes in memory (`name` names them in errors). The parser stays set
    // (for the line and file of later errors) until the next parse.
    bool ParseResourcesFile(const std::string& fileName);
    bool ParseResourcesBuffer(std::string_view bytes, std::string_view name);

    bool IsGroupLoaded(const std::string& group) const { return m_LoadedGroups.count(group) != 0; }
    bool HadError() const { return m_bHasFailed; }
    void SetAllowMissingProgramImages(bool allow) { m_bAllowMissingProgramResources = allow; }
    void SetAllowAlreadyDefinedResources(bool allow) { m_bAllowAlreadyDefinedResources = allow; }

    // Records the first error (always false).
    bool Fail(const std::string& text);
    const std::string& GetErrorText() const { return m_sErrorText; }

    // The decoded picture with its alpha companion; null when none.
    static std::unique_ptr<ImageLib::Image> LoadImageFile(const std::string& path);

    std::set<std::string, StringLessNoCase> m_LoadedGroups;
    ResMap m_ImageMap;
    ResMap m_SoundMap;
    ResMap m_FontMap;
    std::unique_ptr<XmlParser> m_pXmlParser;
    std::string m_sErrorText;
    bool m_bHasFailed = false;
    GlimAppBase* m_pApp;
    std::string m_sCurResGroup;
    std::string m_sDefaultPath;
    std::string m_sDefaultIdPrefix;
    bool m_bAllowMissingProgramResources = false;
    bool m_bAllowAlreadyDefinedResources = false;
    bool m_bHadAlreadyDefinedError = false;
    std::map<std::string, ResList, StringLessNoCase> m_ResGroupMap;
    ResList* m_pCurResGroupList = nullptr;
    size_t m_iCurResGroupIndex = 0;

private:
    bool ApplyAlphaImage(ImageRes* res, MemoryImage* image);
    bool ApplyAlphaGrid(ImageRes* res, MemoryImage* image);
    // The parse around the groups, on a parser that is set.
    bool ParseResourceDocument();
    // Shared tail of the three entry parsers: the record enters its map, or,
    // when redefinition is allowed, the existing record takes its place.
    // Null on failure.
    BaseRes* ParseEntry(XmlElement& element, std::unique_ptr<BaseRes> res, ResMap& map);
};

}  // namespace Glim
