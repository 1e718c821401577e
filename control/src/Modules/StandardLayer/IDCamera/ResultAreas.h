#pragma once

#include "ZqLynsor.h"
#include "common/AlignedBuffer.h"

/// The four records that a frame record points to.
struct ResultAreas
{
    ZQ_LYNSOR_CODEREADER_WAYBILL_LIST stWaybills;
    ZQ_LYNSOR_CODEREADER_RESULT_BCR stCodes;
    ZQ_LYNSOR_CODEREADER_OCR_INFO_LIST stOcr;
    ZQ_LYNSOR_AGV_INFO stAgv;

    void AttachTo(ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame);

    /// Copies a frame's results. The code entries beyond its count, nearly all of the 1.4 MB, are left as they are.
    void CopyUsed(const ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame);

    /// Points the record to lists that nothing fills, for a record that no frame came into. They serve every handle
    /// and outlive them all, so that such a record stays valid after its handle is gone.
    static void AttachNoneTo(ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame);

    /// Whether any of the record's lists is one of those: then nothing may write through the record, or every
    /// handle's next refused poll would show what was written, and point into a buffer of the writer's.
    static bool PointsToNone(const ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame);
};

/// Result areas for the application's eyes: zero wherever the present frame has nothing, at the cost of what it has.
class CResultBuffer
{
public:
    /// Does nothing when the areas exist. The other operations need them.
    [[nodiscard]] bool Allocate() { return m_storage.Reserve(sizeof(ResultAreas), CAlignedBuffer::Fill::Zero); }

    void AttachTo(ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame) { Areas().AttachTo(frame); }
    void Clear();

    /// Notes how far the areas are filled, before the application gets a chance to change the count.
    void MarkUsed() { m_nUsedCodes = Areas().stCodes.nCodeNum; }

    /// Takes the results that the record points to, and points it at the copies.
    void Adopt(ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame);

private:
    ResultAreas& Areas() const { return *m_storage.As<ResultAreas>(); }
    void ClearCodesFrom(uint32_t nFirst);

    CAlignedBuffer m_storage;
    uint32_t m_nUsedCodes = 0;
};
