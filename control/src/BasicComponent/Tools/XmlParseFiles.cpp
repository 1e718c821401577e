// Device files: through the standard file features, and through the ScFile registers.

#include "BasicComponent/Tools/FileAdapter.h"
#include "BasicComponent/Tools/NodeFailure.h"
#include "BasicComponent/Tools/ReplacementFile.h"
#include "BasicComponent/Tools/XmlParse.h"
#include "common/Log.h"
#include "genapi/FileProtocolAdapter.h"

#include <cstdio>
#include <sys/stat.h>

using namespace GenApi_3_0;
using OpenMode = FileProtocolAdapter::OpenMode;

namespace {

/// The length of the next call of the file protocol.
///
/// The control channel moves memory 536 bytes at a time, and devices take a last packet of up to 4 bytes for a register
/// access. Where one would be left over, the piece before it leaves 4 bytes more.
uint32_t NextPiece(uint32_t nRemaining)
{
    constexpr uint32_t kPiece = 1056;
    constexpr uint32_t kPacket = 536;
    constexpr uint32_t kRegister = 4;
    const auto endsInRegister = [](uint32_t nLength) {
        return nLength % kPacket >= 1 && nLength % kPacket <= kRegister;
    };

    if (nRemaining >= 2 * kPiece)
        return kPiece;
    if (nRemaining >= kPiece)
        return endsInRegister(nRemaining - kPiece) ? kPiece - kRegister : kPiece;
    return nRemaining > kPacket && endsInRegister(nRemaining) ? kPacket - kRegister : nRemaining;
}

/// Runs the work of a transfer, which returns a status or throws.
template <typename Work>
uint32_t Capture(const char* pOperation, const char* pDevID, OpenMode mode, Work work)
{
    try
    {
        return work();
    }
    catch (...)
    {
        const NodeFailure failure = NodeFailure::Current();
        if (failure.source != NodeFailure::Source::Status)
            ZQ_LOG_AS(kLogError, pOperation, pDevID, "%s",
                      mode == OpenMode::Read ? "FileAccess read failed" : "FileAccess write failed");
        else if (mode == OpenMode::Read)
            ZQ_LOG_AS(kLogError, pOperation, pDevID, "FileAccess read failed, ErrCode[0x%x]", failure.nStatus);
        else
            ZQ_LOG_AS(kLogError, pOperation, pDevID, "FileAccess write failed, ErrCode[%x]", failure.nStatus);
        return failure.CoarseStatus();
    }
}

struct FileContent
{
    bool Allocate(uint32_t nBytes)
    {
        pBytes.reset(new (std::nothrow) uint8_t[nBytes]);
        nSize = nBytes;
        return pBytes != nullptr;
    }

    std::unique_ptr<uint8_t[]> pBytes;
    uint32_t nSize = 0;
};

uint32_t ReadLocalFile(const char* pPath, const char* pDevID, FileContent& content)
{
    constexpr const char* kOperation = "FileAccessWrite";
    const std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(pPath, "rbe"), std::fclose);
    struct stat info = {};
    if (!pFile || fstat(fileno(pFile.get()), &info) != 0 || info.st_size > UINT32_MAX)
    {
        ZQ_LOG_AS(kLogError, kOperation, pDevID, "open file [%s]failed", pPath);
        return ZQ_LYNSOR_E_LOCAL_FILE;
    }
    if (info.st_size == 0)
    {
        ZQ_LOG_AS(kLogError, kOperation, pDevID, "file size is 0, [%s]", pPath);
        return ZQ_LYNSOR_E_LOCAL_FILE;
    }
    if (!content.Allocate(static_cast<uint32_t>(info.st_size)))
    {
        ZQ_LOG_AS(kLogError, kOperation, pDevID, "File Buf malloc failed");
        return ZQ_LYNSOR_E_RESOURCE;
    }
    if (std::fread(content.pBytes.get(), 1, content.nSize, pFile.get()) != content.nSize)
    {
        ZQ_LOG_AS(kLogError, kOperation, pDevID, "Read file [%s] failed", pPath);
        return ZQ_LYNSOR_E_RESOURCE;
    }
    return ZQ_LYNSOR_OK;
}

bool HasText(const char* pText)
{
    return pText && *pText;
}

}  // namespace

/// One device file, from its open to its close, through the standard file features.
class XmlParse::CProtocolTransfer
{
public:
    CProtocolTransfer(XmlParse& owner, const char* pOperation, const char* pFileName, OpenMode mode)
        : m_owner(owner), m_pOperation(pOperation), m_pFileName(pFileName), m_mode(mode)
    {}

    /// Closes the file behind the work, unless the device has stopped answering.
    template <typename Work>
    uint32_t Run(Work work)
    {
        const uint32_t nRet = Capture(m_pOperation, m_owner.m_chDevID, m_mode, work);
        const uint32_t nClosed = m_bOpen && nRet != ZQ_LYNSOR_E_NET_EXCHANGE ? Close() : ZQ_LYNSOR_OK;
        return nClosed != ZQ_LYNSOR_OK ? nClosed : nRet;
    }

    /// False when the device refuses the file. Throws when it lacks the file features.
    bool Open(bool bLogMissingFeatures = false)
    {
        if (m_adapter.attach(m_owner.NodeMap()))
            return m_bOpen = m_adapter.openFile(m_pFileName, m_mode);
        if (bLogMissingFeatures)
            ZQ_LOG_AS(kLogError, m_pOperation, m_owner.m_chDevID, "Attach failed");
        throw ZQ_LYNSOR_E_GC_GENERIC;
    }

    /// Never from the cache: the device may have changed the file by itself.
    uint32_t QuerySize()
    {
        const CPointer<IInteger> pSize(m_owner.NodeMap().GetNode("FileSize"));
        const auto nSize = static_cast<uint32_t>(pSize->GetValue(false, true));
        m_owner.m_nTotalBytes = nSize;
        return nSize;
    }

    uint32_t Read(uint8_t* pData, uint32_t nSize)
    {
        return MovePieces(
            nSize, [&](uint32_t nAt, uint32_t nPiece) { m_adapter.read(pData + nAt, nAt, nPiece, m_pFileName); });
    }

    uint32_t Write(const uint8_t* pData, uint32_t nSize)
    {
        return MovePieces(
            nSize, [&](uint32_t nAt, uint32_t nPiece) { m_adapter.write(pData + nAt, nAt, nPiece, m_pFileName); });
    }

private:
    template <typename Move>
    uint32_t MovePieces(uint32_t nSize, Move move)
    {
        for (uint32_t nDone = 0; nDone < nSize; m_owner.m_nTransferredBytes = nDone)
        {
            const uint32_t nPiece = NextPiece(nSize - nDone);
            move(nDone, nPiece);
            nDone += nPiece;
        }
        return ZQ_LYNSOR_OK;
    }

    /// A file that was read is whole whatever the close says. A written one may be stored only by it.
    uint32_t Close()
    {
        try
        {
            m_adapter.closeFile(m_pFileName);
            return ZQ_LYNSOR_OK;
        }
        catch (...)
        {
            const NodeFailure failure = NodeFailure::Current();
            if (m_mode == OpenMode::Read)
            {
                ZQ_LOG_AS(kLogDebug, m_pOperation, m_owner.m_chDevID, "closeFile exception [%s]", m_pFileName);
                return ZQ_LYNSOR_OK;
            }
            if (failure.source == NodeFailure::Source::Status)
                ZQ_LOG_AS(kLogError, m_pOperation, m_owner.m_chDevID, "FileAccess write failed, ErrCode[0x%x]",
                          failure.nStatus);
            else
                ZQ_LOG_AS(kLogError, m_pOperation, m_owner.m_chDevID, "FileAccess write failed");
            return failure.CoarseStatus();
        }
    }

    XmlParse& m_owner;
    const char* m_pOperation;
    const char* m_pFileName;
    OpenMode m_mode;
    FileProtocolAdapter m_adapter;
    bool m_bOpen = false;
};

/// Starts the progress afresh and keeps the transfer's status for it.
template <typename Transfer>
uint32_t XmlParse::TrackTransfer(Transfer transfer)
{
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;
    m_nTotalBytes = 0;
    m_nTransferredBytes = 0;
    m_nTransferResult = ZQ_LYNSOR_OK;
    return m_nTransferResult = transfer();
}

uint32_t XmlParse::GetFileAccessProgress(ZQ_LYNSOR_FILE_ACCESS_PROGRESS* pProgress) const
{
    if (!pProgress)
        return ZQ_LYNSOR_E_PARAMETER;
    pProgress->nCompleted = m_nTransferredBytes;
    pProgress->nTotal = m_nTotalBytes;
    return m_nTransferResult;
}

uint32_t XmlParse::FileAccessRead(const char* pLocalPath, const char* pDeviceFile)
{
    CReplacementFile file;
    CProtocolTransfer transfer(*this, __func__, pDeviceFile, OpenMode::Read);
    const auto download = [&]() -> uint32_t {
        if (!transfer.Open())
            return ZQ_LYNSOR_E_PARAMETER;
        FileContent content;
        if (!content.Allocate(transfer.QuerySize()))
            throw ZQ_LYNSOR_E_RESOURCE;
        transfer.Read(content.pBytes.get(), content.nSize);
        if (!file.Commit({content.pBytes.get(), content.nSize}))
            throw ZQ_LYNSOR_E_BUFOVER;
        return ZQ_LYNSOR_OK;
    };
    const auto run = [&]() -> uint32_t {
        if (!HasText(pLocalPath) || !HasText(pDeviceFile))
            return ZQ_LYNSOR_E_PARAMETER;
        if (file.Open(pLocalPath))
            return transfer.Run(download);
        ZQ_LOG_AS(kLogError, "FileAccessRead", m_chDevID, "open file failed");
        return ZQ_LYNSOR_E_RESOURCE;
    };
    return TrackTransfer(run);
}

uint32_t XmlParse::FileAccessReadEx(ZQ_LYNSOR_FILE_ACCESS* pAccess)
{
    const bool bValid = pAccess && pAccess->pBuffer && pAccess->pDevFileName;
    CProtocolTransfer transfer(*this, __func__, bValid ? pAccess->pDevFileName : "", OpenMode::Read);
    const auto download = [&] {
        if (!transfer.Open())
            throw ZQ_LYNSOR_E_PARAMETER;
        pAccess->nDataLen = transfer.QuerySize();
        if (pAccess->nDataLen > pAccess->nBufferSize)
            throw ZQ_LYNSOR_E_BUFSMALL;
        return transfer.Read(reinterpret_cast<uint8_t*>(pAccess->pBuffer), pAccess->nDataLen);
    };
    return TrackTransfer([&] { return bValid ? transfer.Run(download) : ZQ_LYNSOR_E_PARAMETER; });
}

uint32_t XmlParse::FileAccessWrite(const char* pLocalPath, const char* pDeviceFile)
{
    FileContent content;
    CProtocolTransfer transfer(*this, __func__, pDeviceFile, OpenMode::Write);
    const auto upload = [&]() -> uint32_t {
        m_nTotalBytes = content.nSize;
        if (transfer.Open(true))
            return transfer.Write(content.pBytes.get(), content.nSize);
        ZQ_LOG_AS(kLogError, "FileAccessWrite", m_chDevID, "openFile [%s] failed", pDeviceFile);
        return ZQ_LYNSOR_E_PARAMETER;
    };
    const auto run = [&]() -> uint32_t {
        if (!HasText(pLocalPath) || !HasText(pDeviceFile))
            return ZQ_LYNSOR_E_PARAMETER;
        if (const uint32_t nRet = ReadLocalFile(pLocalPath, m_chDevID, content))
            return nRet;
        return transfer.Run(upload);
    };
    return TrackTransfer(run);
}

uint32_t XmlParse::FileAccessWriteEx(const ZQ_LYNSOR_FILE_ACCESS* pAccess)
{
    const bool bValid = pAccess && pAccess->pBuffer && HasText(pAccess->pDevFileName) && pAccess->nDataLen > 0 &&
                        pAccess->nDataLen <= pAccess->nBufferSize;
    if (m_pNodeMapRef && !bValid)  // This one call leaves the last total standing.
    {
        m_nTransferredBytes = 0;
        return m_nTransferResult = ZQ_LYNSOR_E_PARAMETER;
    }

    CProtocolTransfer transfer(*this, __func__, bValid ? pAccess->pDevFileName : "", OpenMode::Write);
    const auto upload = [&]() -> uint32_t {
        m_nTotalBytes = pAccess->nDataLen;
        if (!transfer.Open())
            return ZQ_LYNSOR_E_PARAMETER;
        return transfer.Write(reinterpret_cast<const uint8_t*>(pAccess->pBuffer), pAccess->nDataLen);
    };
    return TrackTransfer([&] { return transfer.Run(upload); });
}

/// Throws when a chunk falls short: the device's offsets end before the file does.
template <typename Move>
void XmlParse::MoveChunks(uint32_t nTotal, Move move)
{
    for (uint32_t nDone = 0; nDone < nTotal;)
    {
        const uint32_t nChunk = std::min(nTotal - nDone, m_nFileChunkSize);
        const uint32_t nMoved = move(nDone, nChunk);
        m_nTransferredBytes = nDone += nMoved;
        if (nMoved < nChunk)
            throw ZQ_LYNSOR_E_GC_RANGE;
    }
}

uint32_t XmlParse::FileAccessReadExTcp(ZQ_LYNSOR_FILE_ACCESS* pAccess)
{
    const char* pOperation = __func__;
    const auto download = [&]() -> uint32_t {
        if (!pAccess || !HasText(pAccess->pDevFileName))
            return ZQ_LYNSOR_E_PARAMETER;
        FileAdapter adapter;
        if (!adapter.attach(&NodeMap()))
            throw ZQ_LYNSOR_E_GC_GENERIC;
        if (!adapter.open(pAccess->pDevFileName, FileAdapter::OM_Read, pAccess->nDataLen))
            return ZQ_LYNSOR_E_PARAMETER;

        const uint32_t nSize = pAccess->nDataLen = adapter.size();
        ZQ_LOG_AS(kLogInfo, pOperation, m_chDevID, "FileAccessRead, FileName[%s], FileSize[%d]", pAccess->pDevFileName,
                  static_cast<int32_t>(nSize));
        if (!pAccess->pBuffer || pAccess->nBufferSize == 0 || pAccess->nBufferSize < nSize)
            throw ZQ_LYNSOR_E_BUFSMALL;

        m_nTotalBytes = nSize;
        auto* pData = reinterpret_cast<uint8_t*>(pAccess->pBuffer);
        MoveChunks(nSize, [&](uint32_t nAt, uint32_t nChunk) { return adapter.read(pData + nAt, nAt, nChunk); });
        return ZQ_LYNSOR_OK;
    };
    return TrackTransfer([&] { return Capture(pOperation, m_chDevID, OpenMode::Read, download); });
}

uint32_t XmlParse::FileAccessWriteExTcp(const ZQ_LYNSOR_FILE_ACCESS* pAccess)
{
    const char* pOperation = __func__;
    const auto upload = [&]() -> uint32_t {
        if (!pAccess || !HasText(pAccess->pDevFileName) || !pAccess->pBuffer || pAccess->nDataLen == 0 ||
            pAccess->nBufferSize < pAccess->nDataLen)
            return ZQ_LYNSOR_E_PARAMETER;

        m_nTotalBytes = pAccess->nDataLen;
        FileAdapter adapter;
        if (!adapter.attach(&NodeMap()))
            throw ZQ_LYNSOR_E_GC_GENERIC;
        if (!adapter.open(pAccess->pDevFileName, FileAdapter::OM_Write, pAccess->nDataLen))
            return ZQ_LYNSOR_E_PARAMETER;

        const auto* pData = reinterpret_cast<const uint8_t*>(pAccess->pBuffer);
        MoveChunks(pAccess->nDataLen,
                   [&](uint32_t nAt, uint32_t nChunk) { return adapter.write(pData + nAt, nAt, nChunk); });
        return ZQ_LYNSOR_OK;
    };
    return TrackTransfer([&] { return Capture(pOperation, m_chDevID, OpenMode::Write, upload); });
}
