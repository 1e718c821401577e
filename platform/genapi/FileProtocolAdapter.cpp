/*
 * Moves files to and from a device by driving nine of its features. An operation selects the file
 * and the kind of access, sets its parameters, runs the execute command and polls until that is
 * done; the status feature then tells whether it succeeded. Reads and writes go piece by piece, as
 * the device's buffer allows. The other methods use the features that attach looks up, so it must
 * have returned true first, and a file is opened before its transfers and closed after them.
 */
#include "genapi/FileProtocolAdapter.h"

#include "common/Clock.h"

#include <thread>

namespace GenApi_3_0 {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(2);

}  // namespace

bool FileProtocolAdapter::attach(INodeMap& nodeMap)
{
    m_pSelector = nodeMap.GetNode("FileSelector");
    m_pOperation = nodeMap.GetNode("FileOperationSelector");
    m_pExecute = nodeMap.GetNode("FileOperationExecute");
    m_pOpenMode = nodeMap.GetNode("FileOpenMode");
    m_pBuffer = nodeMap.GetNode("FileAccessBuffer");
    m_pOffset = nodeMap.GetNode("FileAccessOffset");
    m_pLength = nodeMap.GetNode("FileAccessLength");
    m_pStatus = nodeMap.GetNode("FileOperationStatus");
    m_pResult = nodeMap.GetNode("FileOperationResult");
    return m_pSelector && m_pOperation && m_pExecute && m_pOpenMode && m_pBuffer && m_pOffset && m_pLength &&
           m_pStatus && m_pResult;
}

bool FileProtocolAdapter::openFile(const char* pFileName, OpenMode mode)
{
    // A file that the device does not offer is answered here, before any feature is changed.
    const IEnumEntry* pFile = m_pSelector->GetEntryByName(pFileName);
    if (!pFile || !IsAvailable(pFile->GetAccessMode()))
        return false;

    Select(pFileName, "Open");
    m_pOpenMode->FromString(mode == OpenMode::Read ? "Read" : "Write");
    return Execute();
}

void FileProtocolAdapter::read(uint8_t* pData, int64_t nOffset, int64_t nLength, const char* pFileName)
{
    Select(pFileName, "Read");
    for (int64_t nDone = 0; nDone < nLength;)
    {
        // 10,000 bytes with room for 4,096 run as pieces of 4,096, 4,096 and 1,808.
        const int64_t nPiece = Seek(nOffset + nDone, nLength - nDone);
        ExecuteTransfer(nPiece);
        // The operation fills the buffer, so it is fetched afterwards; write has to fill it
        // before.
        m_pBuffer->Get(pData + nDone, nPiece, true);
        nDone += nPiece;
    }
}

void FileProtocolAdapter::write(const uint8_t* pData, int64_t nOffset, int64_t nLength, const char* pFileName)
{
    Select(pFileName, "Write");
    for (int64_t nDone = 0; nDone < nLength;)
    {
        const int64_t nPiece = Seek(nOffset + nDone, nLength - nDone);
        m_pBuffer->Set(pData + nDone, nPiece);
        ExecuteTransfer(nPiece);
        nDone += nPiece;
    }
}

void FileProtocolAdapter::closeFile(const char* pFileName)
{
    Select(pFileName, "Close");
    if (!Execute())
        throw RuntimeException("The device failed to close the file");
}

void FileProtocolAdapter::Select(const char* pFileName, const char* pOperation)
{
    m_pSelector->FromString(pFileName);
    m_pOperation->FromString(pOperation);
}

int64_t FileProtocolAdapter::Seek(int64_t nOffset, int64_t nWanted)
{
    m_pOffset->SetValue(nOffset);
    const int64_t nPiece = std::min({nWanted, m_pBuffer->GetLength(), m_pLength->GetMax()});
    // A piece of 0 bytes would keep the loops in read and write from ever advancing.
    if (nPiece <= 0)
        throw OutOfRangeException("The file access buffer has no room");
    m_pLength->SetValue(nPiece);
    return nPiece;
}

bool FileProtocolAdapter::Execute()
{
    m_pExecute->Execute();
    // IsDone is asked before the clock, so a command that finishes at once costs no sleep.
    for (const auto deadline = Deadline::AfterMs(m_nTimeoutMs); !m_pExecute->IsDone();)
    {
        if (deadline.Expired())
        {
            m_nTimeoutMs = 0;  // The close that follows need not wait as long again.
            throw TimeoutException("The device does not finish the file operation");
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    const IEnumEntry* pStatus = m_pStatus->GetCurrentEntry(true);
    return pStatus && pStatus->GetSymbolic() == "Success";
}

void FileProtocolAdapter::ExecuteTransfer(int64_t nLength)
{
    if (!Execute())
        throw RuntimeException("The device reports a failed file operation");
    // Success alone is not enough: the loops advance by the full piece, so 4,000 bytes moved of
    // 4,096 would leave a gap.
    if (const int64_t nMoved = m_pResult->GetValue(false, true); nMoved != nLength)
        throw RuntimeException("The device moved " + std::to_string(nMoved) + " of " + std::to_string(nLength) +
                               " bytes");
}

}  // namespace GenApi_3_0
