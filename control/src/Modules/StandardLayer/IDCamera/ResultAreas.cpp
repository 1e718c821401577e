#include "Modules/StandardLayer/IDCamera/ResultAreas.h"

#include <algorithm>
#include <cstring>

void ResultAreas::AttachTo(ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame)
{
    frame.pstWaybillList = &stWaybills;
    frame.pstCodeList = &stCodes;
    frame.pstOcrList = &stOcr;
    frame.pstAgvInfo = &stAgv;
}

namespace {

ResultAreas& None()
{
    static ResultAreas areas;  // Zero pages, and nothing writes them.
    return areas;
}

}  // namespace

void ResultAreas::AttachNoneTo(ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame)
{
    None().AttachTo(frame);
}

bool ResultAreas::PointsToNone(const ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame)
{
    const ResultAreas& none = None();
    return frame.pstWaybillList == &none.stWaybills || frame.pstCodeList == &none.stCodes ||
           frame.pstOcrList == &none.stOcr || frame.pstAgvInfo == &none.stAgv;
}

void ResultAreas::CopyUsed(const ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame)
{
    const auto& codes = *frame.pstCodeList;
    stCodes.nCodeNum = codes.nCodeNum;
    stCodes.nNoReadNum = codes.nNoReadNum;
    std::copy_n(codes.stCode, codes.nCodeNum, stCodes.stCode);

    stWaybills = *frame.pstWaybillList;
    stOcr = *frame.pstOcrList;
    stAgv = *frame.pstAgvInfo;
}

void CResultBuffer::Clear()
{
    ClearCodesFrom(0);
    Areas().stCodes.nCodeNum = 0;
    Areas().stCodes.nNoReadNum = 0;
    Areas().stWaybills = {};
    Areas().stOcr = {};
    Areas().stAgv = {};
    MarkUsed();
}

void CResultBuffer::Adopt(ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame)
{
    ClearCodesFrom(frame.pstCodeList->nCodeNum);
    Areas().CopyUsed(frame);
    MarkUsed();
    AttachTo(frame);
}

void CResultBuffer::ClearCodesFrom(uint32_t nFirst)
{
    auto& codes = Areas().stCodes;
    const uint32_t nEnd = std::min<uint32_t>(std::max(m_nUsedCodes, codes.nCodeNum), ZQ_LYNSOR_MAX_CODES);
    if (nFirst < nEnd)
        std::memset(codes.stCode + nFirst, 0, (nEnd - nFirst) * sizeof(ZQ_LYNSOR_CODE_INFO));
}
