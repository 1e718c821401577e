// What a code reader keeps in plain device memory: its job and its log.
#include "Modules/StandardLayer/IDCamera/CodeReader.h"

#include "common/ByteWriter.h"
#include "common/Log.h"

namespace {

constexpr uint32_t kJobLengthAddress = 0x80301;
constexpr uint32_t kLogLengthAddress = 0x80303;
constexpr uint32_t kJobAddress = 0x800000;
constexpr uint32_t kLogAddress = 0x1000000;

constexpr uint32_t kMaxLogSize = 0x8000000;
constexpr uint32_t kLogTimeoutMs = 10000;

/// Device memory is read in whole words.
uint64_t RoundToWords(uint32_t nLength)
{
    return (uint64_t{nLength} + 3) / 4 * 4;
}

}  // namespace

uint32_t CCodeReader::RequireOpen(const char* pFunction) const
{
    if (m_bOpened)
        return ZQ_LYNSOR_OK;
    ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "The device is not open");
    return ZQ_LYNSOR_E_CALLORDER;
}

uint32_t CCodeReader::WriteWord(uint32_t nAddress, uint32_t nValue)
{
    uint8_t word[4];
    ByteWriter(word).U32Be(nValue);
    return WriteMemory(word, nAddress, sizeof word);
}

uint32_t CCodeReader::ReadWord(uint32_t nAddress, uint32_t& nValue)
{
    uint8_t word[4] = {};
    const uint32_t nRet = ReadBytes(nAddress, word, sizeof word);
    nValue = ByteReader(word).U32Be();
    return nRet;
}

uint32_t CCodeReader::ReadBytes(uint32_t nAddress, void* pBuffer, uint64_t nLength)
{
    const uint32_t nRet = ReadMemory(pBuffer, nAddress, static_cast<int64_t>(nLength));
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_strDevID, "Failed to read address (%#x), nRet[%#x]", nAddress, nRet);
    return nRet;
}

uint32_t CCodeReader::ImportJobToDevice(const void* pJob, uint32_t nLength)
{
    if (const uint32_t nRet = RequireOpen(__func__))
        return nRet;
    if (!pJob)
    {
        ZQ_LOG_ERROR(m_strDevID, "The job buffer is null");
        return ZQ_LYNSOR_E_PARAMETER;
    }

    uint32_t nAddress = kJobLengthAddress;
    uint32_t nRet = WriteWord(nAddress, nLength);
    if (nRet == ZQ_LYNSOR_OK)
    {
        nAddress = kJobAddress;
        nRet = WriteMemory(pJob, nAddress, nLength);
    }
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_strDevID, "Failed to write address (%#x), nRet[%#x]", nAddress, nRet);
    return nRet;
}

uint32_t CCodeReader::ExportJobFromDevice(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength)
{
    if (const uint32_t nRet = RequireOpen(__func__))
        return nRet;
    if (!pBuffer || !pnLength)
    {
        ZQ_LOG_ERROR(m_strDevID, "The job buffer or readed len is null");
        return ZQ_LYNSOR_E_PARAMETER;
    }

    uint32_t nLength = 0;
    if (const uint32_t nRet = ReadWord(kJobLengthAddress, nLength))
        return nRet;
    if (RoundToWords(nLength) > nBufferSize)
    {
        ZQ_LOG_ERROR(m_strDevID, "nXmlDataLen(%d) > nDataSize(%d)", nLength, nBufferSize);
        return ZQ_LYNSOR_E_BUFSMALL;
    }
    if (const uint32_t nRet = ReadBytes(kJobAddress, pBuffer, RoundToWords(nLength)))
        return nRet;
    *pnLength = nLength;
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReader::ExportDeviceLog(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength)
{
    if (const uint32_t nRet = RequireOpen(__func__))
        return nRet;
    if (!pBuffer || !pnLength)
    {
        ZQ_LOG_ERROR(m_strDevID, "The log buffer or readed len is null");
        return ZQ_LYNSOR_E_PARAMETER;
    }

    // The device gathers its log when the length is read, which takes a while.
    uint32_t nUsualTimeoutMs = 0;
    uint32_t nTimeoutRet = GetGvcpTimeout(&nUsualTimeoutMs);
    if (nTimeoutRet == ZQ_LYNSOR_OK)
        nTimeoutRet = SetGvcpTimeout(kLogTimeoutMs);

    uint32_t nReadRet = ZQ_LYNSOR_OK;
    if (nTimeoutRet == ZQ_LYNSOR_OK)
    {
        nReadRet = ReadDeviceLog(pBuffer, nBufferSize, pnLength);
        nTimeoutRet = SetGvcpTimeout(nUsualTimeoutMs);
    }
    if (nTimeoutRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_strDevID, "Failed to set gvcp timeout, nRet[%#x]", nTimeoutRet);
    return nReadRet != ZQ_LYNSOR_OK ? nReadRet : nTimeoutRet;
}

uint32_t CCodeReader::ReadDeviceLog(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength)
{
    uint32_t nLength = 0;
    if (const uint32_t nRet = ReadWord(kLogLengthAddress, nLength))
        return nRet;
    if (nLength > kMaxLogSize)
    {
        ZQ_LOG_AS(kLogError, "ExportDeviceLog", m_strDevID, "ExportLog, nXmlDataLen(%d) > Max Log Buffer Size(%d)",
                  nLength, kMaxLogSize);
        return ZQ_LYNSOR_E_BUFOVER;
    }
    if (RoundToWords(nLength) > nBufferSize)
    {
        ZQ_LOG_AS(kLogError, "ExportDeviceLog", m_strDevID, "ExportLog, nLogLen(%d) > nLogSize(%d)", nLength,
                  nBufferSize);
        return ZQ_LYNSOR_E_BUFSMALL;
    }
    if (const uint32_t nRet = ReadBytes(kLogAddress, pBuffer, RoundToWords(nLength)))
        return nRet;
    *pnLength = nLength;
    return ZQ_LYNSOR_OK;
}
