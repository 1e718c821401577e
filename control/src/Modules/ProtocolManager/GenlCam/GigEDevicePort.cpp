#include "Modules/ProtocolManager/GenlCam/GigEDevicePort.h"

#include "Modules/ProtocolManager/LoadLibrary/GigELoadLibrary.h"

#include <cstring>
#include <endian.h>
#include <utility>

namespace nsZqLynsor {
namespace {

constexpr int64_t kRegisterSize = 4;

}  // namespace

void CTransportLayer::Read(void* pBuffer, int64_t nAddress, int64_t nLength)
{
    if (const uint32_t nRet = PortRead(pBuffer, nAddress, nLength))
        throw nRet;
}

void CTransportLayer::Write(const void* pBuffer, int64_t nAddress, int64_t nLength)
{
    if (const uint32_t nRet = PortWrite(pBuffer, nAddress, nLength))
        throw nRet;
}

uint32_t CGigEDevicePort::CheckAccess(const void* pBuffer, int64_t nLength) const
{
    if (!std::in_range<uint32_t>(nLength) || (!pBuffer && nLength != 0))
        return ZQ_LYNSOR_E_PARAMETER;
    return m_hTransport ? ZQ_LYNSOR_OK : ZQ_LYNSOR_E_CALLORDER;
}

uint32_t CGigEDevicePort::PortRead(void* pBuffer, int64_t nAddress, int64_t nLength)
{
    if (const uint32_t nRet = CheckAccess(pBuffer, nLength); nRet != ZQ_LYNSOR_OK || nLength == 0)
        return nRet;
    if (nLength > kRegisterSize)
        return ReadMem(m_hTransport, pBuffer, nAddress, nLength);

    // The transport reads a register in host order, though it writes one from big-endian bytes.
    uint32_t nValue = 0;
    if (const uint32_t nRet = gige::ZQ_GIGE_ReadReg(m_hTransport, &nValue, nAddress, kRegisterSize))
        return nRet;
    const uint32_t nBigEndian = htobe32(nValue);
    std::memcpy(pBuffer, &nBigEndian, nLength);
    return ZQ_LYNSOR_OK;
}

uint32_t CGigEDevicePort::PortWrite(const void* pBuffer, int64_t nAddress, int64_t nLength)
{
    // The transport pads a short write with zeros, so an empty one would clear the register.
    if (const uint32_t nRet = CheckAccess(pBuffer, nLength); nRet != ZQ_LYNSOR_OK || nLength == 0)
        return nRet;
    if (nLength > kRegisterSize)
        return WriteMem(m_hTransport, pBuffer, nAddress, nLength);
    return gige::ZQ_GIGE_WriteReg(m_hTransport, pBuffer, nAddress, nLength);
}

uint32_t CGigEDevicePort::ReadMem(void* hTransport, void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    return gige::ZQ_GIGE_ReadMem(hTransport, pBuffer, nAddress, nLength);
}

uint32_t CGigEDevicePort::WriteMem(void* hTransport, const void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    return gige::ZQ_GIGE_WriteMem(hTransport, pBuffer, nAddress, nLength);
}

uint32_t CGigEDevicePort_Tcp::ReadMem(void* hTransport, void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    return gige::ZQ_GIGE_FileAccessReadMem(hTransport, pBuffer, nAddress, nLength);
}

uint32_t CGigEDevicePort_Tcp::WriteMem(void* hTransport, const void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    return gige::ZQ_GIGE_FileAccessWriteMem(hTransport, pBuffer, nAddress, nLength);
}

}  // namespace nsZqLynsor
