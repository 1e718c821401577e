#pragma once

#include "Modules/ProtocolManager/Stream/FrameRecords.h"
#include "common/CatchUp.h"
#include "common/FrameQueue.h"

namespace nsZqLynsor {

/// The frames of one result channel on their way from its receive thread to the one thread that fetches them. A frame
/// is copied once, on the way in; nothing is allocated unless it is larger than any before it.
class CStreamChannel
{
public:
    enum class StoreResult
    {
        Queued,
        NoSpareNode,
        NoMemory,
    };

    // Neither may run beside Store. Both take back the frames that are lent.
    [[nodiscard]] bool Create(uint32_t nNodeCount, uint32_t nBufferSize);
    void Reset();

    /// Spares the first frames the wait for fresh memory. May not run beside Store.
    void MakeResident() { m_queue.MakeResident(); }

    /// Queues a copy of the image with its chunks behind it. A full queue drops its oldest frame.
    StoreResult Store(const ZQ_LYNSOR_FRAME_OUT& frame);

    /// ZQ_LYNSOR_E_NODATA when none is queued; ZQ_LYNSOR_E_NOBUFFER while as many as the node count are lent.
    uint32_t Lend(ZQ_LYNSOR_FRAME_OUT& frame);
    uint32_t Return(const ZQ_LYNSOR_FRAME_OUT& frame);

    bool HasFrame();
    /// Drops the oldest queued frames until no more than nKeep are left, and returns how many it dropped.
    int32_t Trim(int32_t nKeep);

    /// Signalled for every frame that is queued.
    CEvent& FrameEvent() { return m_hGetFrameEvent; }
    bool WaitFrame(const Deadline& deadline);

private:
    CMutex m_mutex;
    CFrameQueue m_queue;
    CEvent m_hGetFrameEvent;
    CCatchUp m_catchUp;
};

}  // namespace nsZqLynsor
