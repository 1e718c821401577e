#pragma once

#include "GvspModule/GvspFrameInfo.h"
#include "GvspModule/GvspPacket.h"
#include "GvspModule/LostPacketList.h"
#include "common/AlignedBuffer.h"

#include <optional>
#include <vector>

/// The memory of one frame. The manager owns it; inside the receiver it moves between nodes as a whole.
struct GVSP_FRAME_STORAGE
{
    CAlignedBuffer buffer;
    GVSP_FRAME_INFO stFrameInfo{};
    std::vector<ZQ_GIGE_CHUNK_ENTRY> chunkList;
};

/// The storage that the receiver works with from a start to its stop.
struct GVSP_BUFFER_LIST_DESC
{
    std::span<GVSP_FRAME_STORAGE> mainNodes;  ///< One more than the frames that may be queued.
    GVSP_FRAME_STORAGE* pSpareNode;           ///< Takes the place of the first frame that is lent.
};

/// How far a block has come.
///
/// Every packet id below nNextPacketId is either placed or in the node's lost list. That is why a frame whose list
/// is empty is exactly what was sent.
struct GVSP_BLOCK_STATE
{
    uint64_t nBlockId = 0;
    uint32_t nPayloadPerPacket = 0;
    uint32_t nExpectedPacketNum = 0;  ///< With leader and trailer. The previous block's, until this one tells.
    uint32_t nNextPacketId = 0;
    uint32_t nLastPayloadId = 0;  ///< The highest payload packet placed,
    uint32_t nDataLen = 0;        ///< and where it ends. After the commit, the frame's length.
    std::optional<gvsp::Trailer> trailer;

    uint32_t nRequestedInBlock = 0;          ///< Packets of first requests, which the quota limits.
    uint32_t nRequestResendPacketCount = 0;  ///< Packets of all requests.
    double fCommitTime = 0;                  ///< When the block was closed, in milliseconds.
    bool bAbnormal = false;                  ///< Does not fit its buffer, and will be dropped.
};

/// A main node holds a block while it is assembled and queued; a lock node holds a frame while it is lent.
struct GVSP_BUFFER_NODE
{
    GVSP_FRAME_STORAGE* pStorage = nullptr;  ///< Null while the storage is with another node.
    bool bInUse = false;
    GVSP_BLOCK_STATE block;
    CLostPacketList lostList;

    bool IsFree() const { return !bInUse && pStorage; }
    uint32_t BufferSize() const { return static_cast<uint32_t>(pStorage->buffer.Size()); }
    GVSP_FRAME_INFO& FrameInfo() { return pStorage->stFrameInfo; }

    void Reset()
    {
        bInUse = false;
        block = {};
        lostList.Clear();
    }
};
