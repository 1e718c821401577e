// The result parser. The first byte of the input chooses the event or the form of raw frame; the rest is the message.
#include "Modules/StandardLayer/IDCamera/ResultAreas.h"
#include "Modules/StandardLayer/IDCamera/ResultParser.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kChunkIDs[] = {50000, 50004, 50005, 50006, 50007, 50008, 50009, 0x2C2C0101, 0x2C2C0102};
constexpr size_t kFirstRawForm = 7;
constexpr uint32_t kImageSize = 64;

void Require(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

/// An application trusts these without a check.
void RequireCountsWithinFields(const ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame, uint32_t nImageSize)
{
    const auto& codes = *frame.pstCodeList;
    Require(frame.nFrameLen <= nImageSize && codes.nCodeNum <= ZQ_LYNSOR_MAX_CODES);
    Require(frame.bHasCode == (codes.nCodeNum != 0));
    Require(frame.pstWaybillList->nWaybillNum <= ZQ_LYNSOR_MAX_WAYBILLS);
    Require(frame.pstOcrList->nOcrNum <= ZQ_LYNSOR_MAX_OCR_ROWS);
    for (uint32_t i = 0; i < ZQ_LYNSOR_MAX_CODES; ++i)
        Require(codes.stCode[i].nLen <= (i < codes.nCodeNum ? ZQ_LYNSOR_MAX_CODE_LEN : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    const size_t nForm = pData[0] % (std::size(kChunkIDs) + 1);
    std::vector<uint8_t> message(pData + 1, pData + nSize);
    const auto nLength = static_cast<uint32_t>(message.size());
    const bool bInImage = nForm == std::size(kChunkIDs);

    ZQ_LYNSOR_FRAME_OUT_INFO info{.nFrameLen = bInImage ? nLength : kImageSize, .nChunkNum = bInImage ? 0u : 1u};
    if (!bInImage)
        info.stChunks[0] = {message.data(), kChunkIDs[nForm], nLength};

    static CResultBuffer areas;
    ZQ_LYNSOR_CODEREADER_FRAME_INFO frame{};
    Require(areas.Allocate());
    areas.Clear();
    areas.AttachTo(frame);

    const uint8_t image[kImageSize] = {};
    CResultParser parser("", "", frame);
    if (nForm < kFirstRawForm)
        parser.ParseGvmpData(info);
    else
        parser.ParseGvspData(bInImage ? message.data() : image, info);
    RequireCountsWithinFields(frame, info.nFrameLen);
    return 0;
}
