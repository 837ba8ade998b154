// Cursors by name (the program's own cursor pictures and the system's
// cursors) and the window icon. Main thread.

#include <cstdlib>
#include <string_view>

#include "framework/GlimAppBase.h"
#include "graphics/codecs/ImageLib.h"
#include "platform/window/Window.h"
#include "storage/Common.h"
#include "storage/StringUtil.h"

namespace Glim {

namespace {

// Picks what the mouse pointer shows from a name. The name is looked up first among the pictures
// the program has registered, then in a fixed table of system cursors; both lookups ignore case. A
// registered picture is decoded the first time it is shown and kept in its map entry. The window
// icon goes through the same conversion from decoded image to platform pixels.
struct SystemCursorName {
    const char* m_sName;
    int m_iId;  // the number the system also knows the cursor by
    Platform::SystemCursor m_Cursor;
};

constexpr SystemCursorName kSystemCursorNames[] = {
    {"IDC_ARROW", 32512, Platform::SystemCursor::Arrow},
    {"IDC_IBEAM", 32513, Platform::SystemCursor::IBeam},
    {"IDC_WAIT", 32514, Platform::SystemCursor::Wait},
    {"IDC_SIZENWSE", 32642, Platform::SystemCursor::SizeNWSE},
    {"IDC_SIZENESW", 32643, Platform::SystemCursor::SizeNESW},
    {"IDC_SIZEWE", 32644, Platform::SystemCursor::SizeWE},
    {"IDC_SIZENS", 32645, Platform::SystemCursor::SizeNS},
    {"IDC_SIZEALL", 32646, Platform::SystemCursor::SizeAll},
    {"IDC_NO", 32648, Platform::SystemCursor::No},
    {"IDC_HAND", 32649, Platform::SystemCursor::Hand},
};

const SystemCursorName* FindSystemCursor(const std::string& name)
{
    // "IDC_ARROW", "idc_arrow", "32512" and "#32512" all find the same entry; the name itself
    // stays whole for the text comparison.
    std::string_view digits = name;
    if (!digits.empty() && digits.front() == '#')
        digits.remove_prefix(1);
    // Five digits at most: every id of the table, and no overflow.
    bool isNumber = !digits.empty() && digits.size() <= 5 &&
                    digits.find_first_not_of("0123456789") == std::string_view::npos;
    int id = isNumber ? std::atoi(std::string(digits).c_str()) : 0;
    std::string upper = StringToUpper(name);
    for (const SystemCursorName& entry : kSystemCursorNames) {
        if (upper == entry.m_sName || (isNumber && id == entry.m_iId))
            return &entry;
    }
    return nullptr;
}

Platform::PixelImage PixelImageOf(const ImageLib::Image& image)
{
    Platform::PixelImage picture;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    // The pixels are copied, so the picture stays valid after the caller's decoded image is
    // destroyed.
    picture.pixels.assign(image.GetBits(), image.GetBits() + image.GetPixelCount());
    return picture;
}

}  // namespace

void SetCursorByName(const std::string& name)
{
    GlimAppBase* app = gGlimAppBase;
    if (app == nullptr)
        return;
    // False also covers a registered cursor whose image cannot be read or shown, so a system
    // cursor of the same name can still step in.
    if (app->ShowCursorResource(name))
        return;
    (void)app->ShowSystemCursorByName(name);
}

void GlimAppBase::SetSystemCursorByName(const std::string& name)
{
    (void)ShowSystemCursorByName(name);
}

std::unique_ptr<ImageLib::Image> GlimAppBase::LoadWindowIcon()
{
    // With no icon from here, PrepareWindowIcon leaves m_pWindowIcon empty.
    return nullptr;
}

void GlimAppBase::AddCursorResource(const std::string& name, const std::string& imageFile, int hotSpotX,
                                    int hotSpotY)
{
    // Adding a name again replaces its entry, and the null picture makes the next show decode the
    // new file.
    m_CursorResources[StringToUpper(name)] = CursorResource{imageFile, hotSpotX, hotSpotY, nullptr};
}

bool GlimAppBase::ShowCursorResource(const std::string& name)
{
    auto found = m_CursorResources.find(StringToUpper(name));
    if (found == m_CursorResources.end() || !m_pWindowSystem)
        return false;
    // A reference, not a copy: the picture stored below must land in the map, or every show would
    // decode the file again.
    CursorResource& cursor = found->second;
    if (!cursor.m_pImage) {
        std::unique_ptr<ImageLib::Image> image = ImageLib::GetImage(cursor.m_sImageFile, true);
        if (!image) {
            DebugPrintf("The cursor \"%s\" has no readable image \"%s\".\n", name.c_str(),
                        cursor.m_sImageFile.c_str());
            // Nothing is stored on failure, so the next request tries the file again.
            return false;
        }
        cursor.m_pImage = std::make_shared<const Platform::PixelImage>(PixelImageOf(*image));
    }
    if (!m_pWindowSystem->SetCursorImage(*cursor.m_pImage, Platform::Point{cursor.m_iHotSpotX, cursor.m_iHotSpotY})) {
        DebugPrintf("The cursor \"%s\" cannot be shown.\n", name.c_str());
        return false;
    }
    return true;
}

bool GlimAppBase::ShowSystemCursorByName(const std::string& name)
{
    const SystemCursorName* entry = FindSystemCursor(name);
    if (entry == nullptr) {
        DebugPrintf("No cursor is named \"%s\"; the cursor stays as it is.\n", name.c_str());
        return false;
    }
    // Without a window system a known name still counts as success; only an unknown one gives
    // false.
    if (m_pWindowSystem)
        m_pWindowSystem->SetCursor(entry->m_Cursor);
    return true;
}

void GlimAppBase::PrepareWindowIcon()
{
    // Cleared first, so that a repeated call that yields no icon does not keep the previous one.
    m_pWindowIcon.reset();
    if (std::unique_ptr<ImageLib::Image> icon = LoadWindowIcon())
        m_pWindowIcon = std::make_unique<Platform::PixelImage>(PixelImageOf(*icon));
}

}  // namespace Glim
