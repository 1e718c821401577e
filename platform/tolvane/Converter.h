#pragma once

#include "common/AlignedBuffer.h"
#include "tolvane/Tolvane.h"

namespace tolvane {

/// What both encoders take: rows without gaps, of grey or of blue, green and red bytes.
struct Picture
{
    const uint8_t* pPixels;
    uint32_t nWidth;
    uint32_t nHeight;
    uint32_t nBytesPerPixel;
};

/// Brings a frame of any pixel type into that form.
class CConverter
{
public:
    /// The picture points into the source or into this object, until the next call.
    uint32_t Convert(const ZQ_QRN_SAVE_PARAM& source, Picture& picture);

private:
    CAlignedBuffer m_samples;
    CAlignedBuffer m_colour;
};

}  // namespace tolvane
