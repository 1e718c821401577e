#pragma once

#include "support/Eventually.h"
#include "support/ExpectOk.h"
#include "support/ReaderHandle.h"

#include <gmock/gmock.h>

#include <functional>

using FrameInfo = ZQ_LYNSOR_CODEREADER_FRAME_INFO;

/// Lets a lambda stand behind one of the library's callbacks: register `Call` with this object's address.
template <typename... Args>
struct Receiver
{
    std::function<void(Args...)> function;

    static void Call(Args... args, void* pUser) { static_cast<Receiver*>(pUser)->function(args...); }
};

using ImageReceiver = Receiver<unsigned char*, FrameInfo*>;
using ExceptionReceiver = Receiver<uint32_t>;

/// A result whose code and image both follow from its channel and number, so that a mix-up of frames shows.
inline sim::Result NumberedParcel(uint16_t nChannel, uint32_t nFrame, size_t nImageSize = 3000)
{
    return {.nChannel = nChannel,
            .nFrame = nFrame,
            .codes = {{std::to_string(nChannel) + "/" + std::to_string(nFrame)}},
            .image = sim::Pattern(nImageSize + nFrame % 100, 1000 * nFrame + nChannel)};
}

inline bool IsNumberedParcel(const PolledFrame& frame, size_t nImageSize = 3000)
{
    const sim::Result sent = NumberedParcel(frame.info.nChannelID, frame.info.nFrameNum, nImageSize);
    return frame.info.pstCodeList->nCodeNum == 1 && frame.Code() == sent.codes[0].text && frame.Image() == sent.image;
}

inline bool SendParcel(sim::CReader& reader, uint16_t nChannel, uint32_t nFrame)
{
    return reader.Results(nChannel).Send(NumberedParcel(nChannel, nFrame));
}
