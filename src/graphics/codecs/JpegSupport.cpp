/*
 * Routes libjpeg's messages to the debug trace and turns its fatal errors into a longjmp.
 * SetUpJpegErrors must run first, and the caller must fill the jump buffer with setjmp before a
 * library call can fail.
 */
#include "graphics/codecs/JpegSupport.h"

#include "storage/Common.h"

namespace ImageLib {

namespace {

void JpegOutputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    const auto* manager = reinterpret_cast<const JpegErrorManager*>(cinfo->err);
    Glim::DebugPrintf("ImageLib: %s: libjpeg: %s\n", manager->name ? manager->name : "?", text);
}

} // namespace

jpeg_error_mgr* SetUpJpegErrors(JpegErrorManager& manager, const char* name)
{
    // Fills in all the standard handlers; the two replaced below must be set after it.
    jpeg_error_mgr* errors = jpeg_std_error(&manager.pub);
    errors->error_exit = JpegErrorExit;
    errors->output_message = JpegOutputMessage;
    manager.name = name;
    manager.refusal = nullptr;
    return errors;
}

void JpegErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// The reason is stored before the jump so that the setjmp frame can read it.
void JpegRefuse(j_common_ptr cinfo, const char* why)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    manager->refusal = why;
    std::longjmp(manager->jump, 1);
}

} // namespace ImageLib
