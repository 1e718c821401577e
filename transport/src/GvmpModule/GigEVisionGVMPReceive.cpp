// The device's side of a result channel: connections and their receive threads.
#include "GvmpModule/GigEVisionGVMP.h"

#include "common/Ipv4.h"
#include "common/Log.h"

namespace {

// Bounds one blocking read. When the peer stalls for longer, the reader gets a short count and
// tries again.
constexpr int64_t kReadWaitUs = 200'000;

// Serves each read from a block that Await fetched ahead, then from the socket. m_ahead points
// into m_aheadBuffer of the same object, so a copied source would still read the buffer of the
// original.
class CSocketSource final : public IGvmpSource
{
public:
    CSocketSource(int nSocket, const std::atomic<bool>& bRunning) : m_nSocket(nSocket), m_bRunning(bRunning) {}

    /// A silence costs no wake-ups and no run of log lines, even on a connection that a restarted device has left in
    /// mid-message. A stop ends the wait by a shutdown.
    void Await() override
    {
        // Bytes fetched earlier must be used up first: waiting here could block with a whole
        // message at hand, and the recv below would overwrite them.
        if (!m_ahead.empty())
            return;
        WaitReadable(m_nSocket, Deadline::AfterMs(kWaitForever));

        // One system call brings the header, the head and the codes. An end or an error shows in the next Read.
        const ssize_t nRead = recv(m_nSocket, m_aheadBuffer.data(), m_aheadBuffer.size(), MSG_DONTWAIT);
        m_ahead = std::span(m_aheadBuffer).first(std::max<ssize_t>(nRead, 0));
    }

    int Read(std::span<uint8_t> buffer) override
    {
        const size_t nAhead = std::min(m_ahead.size(), buffer.size());
        std::copy_n(m_ahead.begin(), nAhead, buffer.begin());
        m_ahead = m_ahead.subspan(nAhead);

        const int nRead = CZqTcpServerModule::TCP_ReadnTimeout(m_nSocket, buffer.subspan(nAhead), kReadWaitUs);
        // The flag is tested after the read, so a stop turns even a full read into a failure. With
        // 44 bytes wanted, 30 ahead and 10 from the socket, the result is 40.
        return m_bRunning && nRead >= 0 ? static_cast<int>(nAhead) + nRead : kTcpFailed;
    }

private:
    const int m_nSocket;
    const std::atomic<bool>& m_bRunning;
    std::array<uint8_t, 4096> m_aheadBuffer;
    ByteView m_ahead;
};

}  // namespace

uint32_t CGigEVisionGVMP::SetServerIp(uint32_t nHostIp, uint16_t nPort)
{
    if (m_pServer)
        return 0;

    m_pServer.reset(new (std::nothrow) CZqTcpServerModule(nHostIp, nPort, kGvmpMaxPayload));
    if (!m_pServer)
    {
        ZQ_LOG_ERROR(m_deviceTag, "new CZqTcpServerModule failed");
        return ZQ_LYNSOR_E_RESOURCE;
    }
    m_pServer->SetAcceptCallBack(std::bind_front(&CGigEVisionGVMP::MsgProcess, this));
    return 0;
}

void CGigEVisionGVMP::MsgProcess(CDescriptor socket, const sockaddr_in& peer)
{
    if (AddressOf(peer) != m_nDeviceIp)
    {
        ZQ_LOG_WARNING(m_deviceTag, "Refused a connection from %s, which is not the device.",
                       FormatAddress(AddressOf(peer)).c_str());
        return;
    }
    if (m_bClosing)
    {
        ZQ_LOG_ERROR(m_deviceTag, "camera is closing and no longer responding to new data.");
        return;
    }

    // Two slots in turn: a device that restarts leaves its old connection open, and the one before that goes now.
    const int nSlot = std::exchange(m_nNextSlot, 1 - m_nNextSlot);
    Slot& slot = m_slots[nSlot];
    // Joins the old thread before the slot is reused, because that thread reads the slot's socket
    // and fills its buffer without a lock.
    StopSlot(slot);

    const int nSocket = socket.Get();
    if (!slot.buffer && !slot.buffer.Allocate(kGvmpMaxPayload))
    {
        ZQ_LOG_ERROR(m_deviceTag, "Client Socket[%d] is Connecting.", nSocket);
        return;
    }
    TrimQueue(0);  // Lent frames stay with their callers.

    // Flag and socket must be in place before the thread starts: it takes its descriptor from the
    // slot, and a cleared flag would fail its first read.
    slot.bRunning = true;
    slot.socket = std::move(socket);
    if (!slot.thread.Start([this, nSlot] { TcpRecvThread(nSlot); }, CThread::Priority::RealTime))
    {
        ZQ_LOG_ERROR(m_deviceTag, "[MsgProcess]ZQ_CreateThread TcpRecvThread failed");
        slot.socket.Close();
    }
}

void CGigEVisionGVMP::StopSlot(Slot& slot)
{
    // Cleared before the shutdown, so that the thread takes its failed read for a stop and logs no
    // error.
    slot.bRunning = false;
    // The mutex keeps the thread from closing the descriptor between the test and the shutdown,
    // when its number could already belong to another file. It is released before the join, since
    // the thread needs it to close its socket; joining under it would deadlock.
    if (std::lock_guard lock(m_socketMutex); slot.socket)
    {
        shutdown(slot.socket.Get(), SHUT_RDWR);
        ZQ_LOG_INFO(m_deviceTag, "close nSocket m_nTcpSocket[%d]", slot.socket.Get());
    }
    slot.thread.Join();
}

void CGigEVisionGVMP::TcpRecvThread(int nSlot)
{
    Slot& slot = m_slots[nSlot];
    const int nSocket = slot.socket.Get();
    ZQ_LOG_INFO(m_deviceTag, "RecvThreadProc[%d] Stream[%d] Thread Start, ThreadId[%lu]", nSlot, nSocket,
                pthread_self());
    TcpRecvThreadProc(slot);
    {
        std::lock_guard lock(m_socketMutex);
        CZqTcpServerModule::CloseClient(slot.socket);
    }
    ZQ_LOG_INFO(m_deviceTag, "TcpRecvThreadProc[%d] end Socket id [%d]!", nSlot, nSocket);
    ZQ_LOG_INFO(m_deviceTag, "RecvThreadProc[%d] Stream[%d] Thread End, ThreadId[%lu]", nSlot, nSocket, pthread_self());
}

void CGigEVisionGVMP::TcpRecvThreadProc(Slot& slot)
{
    CSocketSource source(slot.socket.Get(), slot.bRunning);
    CGvmpReader reader(source, m_imageSize, m_deviceTag.c_str());
    GVMP_FRAME_INFO info;
    // A message that fails is just left: the next NextHeader skips the rest of its payload, or
    // ends the loop if the connection is gone.
    while (reader.NextHeader(info))
    {
        if (info.nHeaderType == kGvmpTriggerMagic)
            ProcessTriggerEvent(reader, info);
        else
            ProcessFrame(reader, info, slot.buffer);
    }
    if (slot.bRunning)
        ZQ_LOG_ERROR(m_deviceTag, "sdk: Tcp Read failed, close socket id (%d)", slot.socket.Get());
}

void CGigEVisionGVMP::ProcessTriggerEvent(CGvmpReader& reader, const GVMP_FRAME_INFO& info)
{
    GVMP_TRIGGER_INFO trigger;
    // The callback runs on the receive thread, so nothing more is read from this connection until
    // it returns.
    if (reader.ReadTrigger(info, trigger) == 0 && m_triggerCallBack)
        m_triggerCallBack(trigger);
}

void CGigEVisionGVMP::ProcessFrame(CGvmpReader& reader, GVMP_FRAME_INFO& info, CAlignedBuffer& buffer)
{
    // A buffer grows once, to the largest message there can be; the pages that stay unused cost nothing.
    if (buffer.Size() < info.nPayloadTotalLen && !buffer.Allocate(kGvmpMaxPayload))
    {
        ZQ_LOG_TRACE(m_deviceTag, "sdk: Buffer Too Small, Realloc Faild, so contine!");
        ZQ_LOG_ERROR(m_deviceTag, "sdk:Receive Abnormal, BufferSize[%lu], ImageLen[%lu]", buffer.Size(),
                     size_t{info.nPayloadTotalLen});
        return;
    }
    if (reader.ReadFrame(info, buffer.Bytes().first(info.nPayloadTotalLen)) == 0)
        ProcessCommitedNode(info, buffer);
}

void CGigEVisionGVMP::ProcessCommitedNode(const GVMP_FRAME_INFO& info, CAlignedBuffer& buffer)
{
    // The predicate takes the lock itself, so the wait must start without it. The other slot's
    // thread may use up the room before the lock is taken again, hence the null test below.
    m_catchUp.AwaitRoom([this] {
        std::lock_guard lock(m_poolMutex);
        return m_frames.HasRoom();
    });
    {
        std::lock_guard lock(m_poolMutex);
        BUF_LIST_NODE* pNode = GetSpareNode();
        if (!pNode)
        {
            ZQ_LOG_WARNING(m_deviceTag, "sdk: Can not Get A SpareNode, Use Default Receive Buffer");
            return;
        }
        // Hands over the memory instead of copying it, so the chunk pointer in info stays valid.
        // The thread goes on with the node's former buffer, which ProcessFrame grows if it is too
        // small.
        pNode->main.Swap(buffer);
        pNode->nMainLen = info.nPayloadTotalLen;
        *pNode->info.As<GVMP_FRAME_INFO>() = info;
        pNode->nInfoLen = sizeof info;
        m_frames.Commit(pNode);
    }
    m_hImageEvent.Set();  // Outside the lock, which the waiter takes first.
}

// The caller holds m_poolMutex. Both paths ask the same pool, and HasFreeNode only decides what is
// logged. On null the frame is dropped.
BUF_LIST_NODE* CGigEVisionGVMP::GetSpareNode()
{
    if (HasFreeNode())
        return m_frames.GetSpareNode();

    ZQ_LOG_INFO(m_deviceTag, "No EmptyNode");
    BUF_LIST_NODE* pNode = m_frames.GetSpareNode();
    if (pNode)
        ZQ_LOG_INFO(m_deviceTag, "Get Recv Node, Addr[%p]", static_cast<void*>(pNode));
    return pNode;
}
