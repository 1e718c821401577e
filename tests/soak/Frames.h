// Frames that prove themselves: the code names the reader, the parcel and the image's checksum.
#pragma once

#include "ZqLynsor.h"
#include "simulator/Messages.h"

namespace soak {

/// The image has no zero byte, so that a hole shows.
sim::Result MakeFrame(unsigned nReader, unsigned nChannel, uint32_t nParcel);

enum class Verdict
{
    Whole,
    Holed,  ///< What was sent, but for zeros where packets never came.
    Wrong,
};

struct Judgement
{
    Verdict verdict;
    uint32_t nParcel;
};

Judgement Judge(unsigned nReader, const uint8_t* pImage, const ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame);

}  // namespace soak
