#pragma once

#include "common/AlignedBuffer.h"
#include "common/ByteReader.h"
#include "common/Event.h"
#include "common/Mutex.h"
#include "common/Thread.h"

#include <memory>
#include <optional>
#include <string>

class CNetUdp;

/**
 * Sends a firmware file to a device, and asks it for its progress until it has installed the file.
 *
 * The upload and the progress queries each have a thread. They share the socket and the sequence number, so they take
 * turns, an exchange at a time.
 */
class CUpgradeProc
{
public:
    explicit CUpgradeProc(std::string_view deviceTag);
    /// Cancels an upgrade that is running.
    ~CUpgradeProc();

    /// Reads the file and starts the upload. Refused while an upgrade runs, and after a complete upload until Stop.
    uint32_t Start(const char* pFilePathName, uint32_t nHostIp, uint32_t nDeviceIp);

    /// Ends both threads. The outcome stays readable; that of an upgrade which was cut off is a failure.
    void Stop();

    /// Returns the upgrade's first failure, or 0.
    uint32_t GetUpgradeProcess(uint32_t& nProgress);

private:
    enum PacketType : uint16_t
    {
        kData = 1,
        kStart = 2,
        kEnd = 3,
        kQuery = 4,
    };

    struct Answer
    {
        uint8_t nProgress;
        uint16_t nStatus;
        bool bMatches = false;  ///< It has our magic and the number of the packet that was sent.

        bool IsProgress() const;
    };

    void Reset();
    void Cancel();
    void SetUpgFilePathName(const char* pFilePathName);
    uint32_t ReadUpgFile();

    void UpgradeThread(uint32_t nHostIp);
    uint32_t InitUpgNetObject(uint32_t nHostIp);
    uint32_t UpgProc();
    uint32_t UpgSend(PacketType eType, ByteView data, uint32_t nTimeoutUs, uint32_t nTries);
    uint32_t SendUntilAnswered(PacketType eType, ByteView data, uint32_t nTimeoutUs, uint32_t nTries);

    void QueryProcessProcThread();
    uint32_t QueryProcess(uint32_t& nProgress);
    uint32_t Query(std::optional<Answer>& answer);
    void Publish(uint32_t nProgress, uint32_t nResult);

    std::unique_lock<CMutex> TakeTurn();
    uint32_t Exchange(PacketType eType, ByteView data, uint32_t nTimeoutUs, std::optional<Answer>& answer);
    std::optional<Answer> ParseAnswer(ByteView datagram, PacketType eType) const;

    const std::string m_deviceTag;
    uint32_t m_nDeviceIp = 0;
    std::string m_strFilePathName;
    CAlignedBuffer m_pFileData;

    CMutex m_turnstile;
    CMutex m_hUpgMutex;  // Guards the next three.
    std::unique_ptr<CNetUdp> m_pUpgNet;
    uint16_t m_nSeq = 1;
    bool m_bQueryUnanswered = false;  // With m_nSeq, so its answer may still come, in place of a packet's.

    CMutex m_stateMutex;  // Guards the next two.
    uint32_t m_nUpgradeProgress = 0;
    uint32_t m_nUpgradeResult = 0;

    std::atomic<bool> m_bUpgrading{false};  // Clearing it ends both threads.
    std::atomic<bool> m_bFileSent{false};
    CEvent m_wakeUpload;
    CEvent m_wakeQuery;
    CThread m_hQueryThread;
    CThread m_hUpgradeThread;
};
