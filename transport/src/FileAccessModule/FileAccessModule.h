#pragma once

#include "NetModule/ZqTcpClientModule.h"
#include "common/Mutex.h"

#include <memory>
#include <string>

/// Reads and writes device memory over a TCP connection to the device's file server, a block for each request.
/// The owner serialises all calls but Abort.
class CFileAccessModule
{
public:
    void SetDeviceTag(std::string_view deviceTag) { m_deviceTag = deviceTag; }
    uint32_t SetFileAccessBlockSize(uint32_t nBytes);
    /// One wait for an answer is a third of it, within 200 to 500 ms; 500 ms for 0.
    void SetHeartBeatTimeout(uint32_t nTimeoutMs) { m_nHeartBeatTimeout = nTimeoutMs; }

    uint32_t Start(uint32_t nServerIp, uint16_t nServerPort);
    /// Without bAwaitDevice the close does not linger for a device that no longer answers.
    uint32_t Stop(bool bAwaitDevice = true);

    /// Fails the transfer that is running, and all others until the next Start. Any thread may call it.
    void Abort();

    /// nDone counts the bytes that were moved, also after a failure.
    uint32_t GVCP_ReadMem(uint32_t nAddress, uint32_t nLength, void* pBuffer, uint32_t nBufferSize, uint32_t& nDone);
    uint32_t GVCP_WriteMem(uint32_t nAddress, const void* pData, uint32_t nLength, uint32_t& nDone);

private:
    struct AnswerHeader
    {
        uint16_t nStatus = 0;
        uint16_t nCommand = 0;
        uint16_t nAckId = 0;
    };

    /// All zero when only answers to other requests came.
    struct Answer
    {
        uint16_t nStatus = 0;
        uint32_t nCount = 0;  ///< Bytes read or written.
    };

    uint32_t Connect();
    bool Reconnect();
    void ReplaceClient(std::unique_ptr<CZqTcpClientModule> pClient, bool bAwaitDevice = true);

    uint32_t Transaction(uint32_t nAddress, std::span<uint8_t> reply, Answer& answer);
    uint32_t ReadOnce(uint32_t nAddress, std::span<uint8_t> reply, Answer& answer);
    uint32_t GVCP_Write(uint32_t nAddress, ByteView data, Answer& answer);
    uint16_t NextRequestId();
    uint32_t SendData(ByteView head, ByteView data);
    int SendOnce(ByteView head, ByteView data);
    uint32_t AwaitAnswer(uint16_t nCommand, uint16_t& nStatus);
    uint32_t ExtendWait(uint16_t nCommand);
    uint32_t ReceiveHeader(AnswerHeader& header);
    static uint32_t ParseHeader(ByteView bytes, AnswerHeader& header);
    bool IsOutOfStep(const AnswerHeader& header, uint32_t nLength) const;
    bool StrayBytesWait() const;
    uint32_t DropOutOfStep(const AnswerHeader& header);
    uint32_t ReceiveWord(uint32_t& nWord);
    uint32_t ReceiveData(std::span<uint8_t> buffer, bool bWanted = true);
    uint32_t ReceiveInvalidData();
    int64_t AnswerTimeoutUs() const;

    std::string m_deviceTag;
    uint16_t m_nRequestId = 1;
    uint16_t m_nIdsUsed = 1;  // Counting back from m_nRequestId; all of them once the ids have gone round.
    uint32_t m_nServerIp = 0;
    uint16_t m_nServerPort = 0;  // 0 unless a Start has succeeded.
    bool m_bStart = false;       // Connected, and neither a send nor a receive has failed since.
    bool m_bOutOfStep = false;   // The connection was dropped for bytes that fit no request.
    uint32_t m_nHeartBeatTimeout = 0;
    uint32_t m_nFileAccessBlockSize = 0x100000;

    int64_t m_nWaitUs = 0;   // For one read of the current exchange.
    uint32_t m_nUnread = 0;  // Of the current answer. Left above 0, it means that the stream is out of step.

    CMutex m_clientMutex;  // Keeps Abort away from a client that is being replaced.
    bool m_bAborted = false;
    std::unique_ptr<CZqTcpClientModule> m_pTcpClient;
};
