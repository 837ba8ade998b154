#pragma once

// What the JPEG reader and writer share: an error manager whose error exit
// logs the library's message to the debug trace and jumps back to the
// caller's setjmp instead of ending the process.
//
// The frame that calls setjmp, and every frame a jump can cross (the
// library's callbacks), must hold nothing with a destructor.

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

namespace ImageLib {

struct JpegErrorManager {
    jpeg_error_mgr pub;   // first, so the library's pointer is ours
    std::jmp_buf jump;
    const char* name;      // for the trace, NUL-terminated
    const char* refusal;   // set by our own checks before they jump
};

// Installs the standard manager with our exit and message output.
jpeg_error_mgr* SetUpJpegErrors(JpegErrorManager& manager, const char* name);

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo);

// Jumps back like an error, with `why` as the reason and no library message.
[[noreturn]] void JpegRefuse(j_common_ptr cinfo, const char* why);

} // namespace ImageLib
