/*
 * Hands a decoded YUV frame to one of three fill calls of a memory image, after setting the
 * image's alpha flags and sample range.
 */
#include "engine/video/hxVideoUpload.h"

#include "graphics/memory/MemoryImage.h"

void hxUploadVideoFrame(Glim::MemoryImage* image, const hxVideoKeyParams* keyParams, const hxYuvFrame& frame)
{
    if (image == nullptr)
        return;
    image->SetAlphaFlags(keyParams != nullptr, false);
    image->SetYuvRange(frame.range);
    // This flag wins over the key colour. A frame 640 wide makes an image 320 wide, while the
    // strides stay those of the whole frame, so a row's right half still lies behind its left
    // half.
    if (keyParams != nullptr && keyParams->m_bAlphaAtRight) {
        image->SetColorFromYuv(frame.width / 2, frame.height, frame.y, frame.yStride, frame.u, frame.uStride,
                               frame.v, frame.vStride);
    } else if (keyParams != nullptr) {
        // The upload prepares its own fields in the record, so each upload
        // gets a fresh one.
        Glim::ChromaKey key;
        key.mRed = keyParams->m_iKeyR;
        key.mGreen = keyParams->m_iKeyG;
        key.mBlue = keyParams->m_iKeyB;
        key.mUnused = keyParams->m_iKeyA;
        key.mThreshold = keyParams->m_fThreshold;
        key.mAlphaAdjust = keyParams->m_fAlphaAdjust;
        image->SetFromYuvChromaKey(frame.width, frame.height, frame.y, frame.yStride, frame.u, frame.uStride,
                                   frame.v, frame.vStride, &key);
    } else {
        image->SetFromYuv(frame.width, frame.height, frame.y, frame.yStride, frame.u, frame.uStride, frame.v,
                          frame.vStride);
    }
}
