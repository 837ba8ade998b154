/*
 * Gives fonts neutral defaults: CharWidthKern falls back to CharWidth and that to StringWidth, so
 * overriding StringWidth alone serves all three.
 */
#include "graphics/fonts/Font.h"

namespace Glim {

int32_t Font::StringWidth(std::string_view) const {
    return 0;
}

int32_t Font::CharWidth(char c) const {
    return StringWidth(std::string_view(&c, 1));
}

int32_t Font::CharWidthKern(char c, char) const {
    return CharWidth(c);
}

void Font::DrawString(Graphics&, int32_t, int32_t, float, std::string_view, const Color&, const Rect&) {}

}  // namespace Glim
