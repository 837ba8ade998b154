#pragma once

// libpng's error and warning callbacks for the reader and the writer: the
// text goes to the debug trace, labelled with the file name given as the
// error pointer (a NUL-terminated string). The error callback never returns:
// it jumps back to the caller's setjmp.

#include <png.h>

namespace ImageLib {

[[noreturn]] void PngErrorToTrace(png_structp png, png_const_charp message);
void PngWarningToTrace(png_structp png, png_const_charp message);

} // namespace ImageLib
