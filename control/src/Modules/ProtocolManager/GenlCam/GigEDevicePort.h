#pragma once

#include "genapi/Port.h"

#include <atomic>

namespace nsZqLynsor {

/// A device's address space: with statuses for direct callers, and with the same statuses thrown for the node map.
class CTransportLayer : public GenApi_3_0::IPort
{
public:
    GenApi_3_0::EAccessMode GetAccessMode() const override { return GenApi_3_0::RW; }
    void Read(void* pBuffer, int64_t nAddress, int64_t nLength) override;
    void Write(const void* pBuffer, int64_t nAddress, int64_t nLength) override;

    virtual uint32_t PortRead(void* pBuffer, int64_t nAddress, int64_t nLength) = 0;
    virtual uint32_t PortWrite(const void* pBuffer, int64_t nAddress, int64_t nLength) = 0;
};

/// The port "Device". Up to four bytes are the leading bytes of a big-endian register; more are memory.
class CGigEDevicePort : public CTransportLayer
{
public:
    void SetTransportHandle(void* hTransport) { m_hTransport = hTransport; }
    void ClearTransportHandle() { m_hTransport = nullptr; }

    uint32_t PortRead(void* pBuffer, int64_t nAddress, int64_t nLength) override;
    uint32_t PortWrite(const void* pBuffer, int64_t nAddress, int64_t nLength) override;

private:
    uint32_t CheckAccess(const void* pBuffer, int64_t nLength) const;
    virtual uint32_t ReadMem(void* hTransport, void* pBuffer, uint32_t nAddress, uint32_t nLength);
    virtual uint32_t WriteMem(void* hTransport, const void* pBuffer, uint32_t nAddress, uint32_t nLength);

    std::atomic<void*> m_hTransport = nullptr;
};

/// The port "FilePort": the same, with memory going over the TCP file channel.
class CGigEDevicePort_Tcp final : public CGigEDevicePort
{
private:
    uint32_t ReadMem(void* hTransport, void* pBuffer, uint32_t nAddress, uint32_t nLength) override;
    uint32_t WriteMem(void* hTransport, const void* pBuffer, uint32_t nAddress, uint32_t nLength) override;
};

}  // namespace nsZqLynsor
