/*
 * Ties a handle of the transport library to the life of a C++ object, and shortens the calls that
 * tests make on it. Each call returns the library's status unchanged, so the test decides what to
 * expect.
 */
#pragma once

#include "ZQGigEVision.h"
#include "simulator/Reader.h"

inline ZQ_GIGE_DEVICE_IP_INFO IpInfoOf(const sim::CReader& reader)
{
    return {reader.Address(), reader.MacHigh(), reader.MacLow(), ZQ_GIGE_GVCP_PORT, reader.HostAddress()};
}

/// A handle of the transport library that goes with its object.
class TransportHandle
{
public:
    explicit TransportHandle(bool bWriteLog = false) { ZQ_GIGE_CreateHandle(&m_handle, bWriteLog, "test"); }
    ~TransportHandle() { Destroy(); }
    // A copy would destroy the same handle a second time.
    TransportHandle(const TransportHandle&) = delete;
    TransportHandle& operator=(const TransportHandle&) = delete;

    operator void*() const { return m_handle; }

    uint32_t Connect(const sim::CReader& reader, uint32_t nPrivilegeMode = ZQ_GIGE_ACCESS_EXCLUSIVE,
                     const void* pPrivilegeArg = nullptr) const
    {
        ZQ_GIGE_DEVICE_IP_INFO ipInfo = IpInfoOf(reader);
        return ZQ_GIGE_ConnectDevice(m_handle, ZQ_GIGE_CONNECT_NORMAL, &ipInfo, nPrivilegeMode, pPrivilegeArg);
    }

    uint32_t Disconnect() const { return ZQ_GIGE_DisConnectDevice(m_handle); }
    // The member is cleared first, so the destructor that follows an explicit Destroy passes null
    // and not a handle that is gone.
    uint32_t Destroy() { return ZQ_GIGE_DestroyHandle(std::exchange(m_handle, nullptr)); }

    uint32_t Read(uint32_t nAddress, uint32_t& nValue) const
    {
        return ZQ_GIGE_ReadReg(m_handle, &nValue, nAddress, sizeof nValue);
    }

    uint32_t Write(uint32_t nAddress, uint32_t nValue) const
    {
        // The library takes the register's bytes in big-endian order, so on a little-endian host
        // the value 1 must be turned into 00 00 00 01.
        nValue = __builtin_bswap32(nValue);
        return ZQ_GIGE_WriteReg(m_handle, &nValue, nAddress, sizeof nValue);
    }

private:
    void* m_handle = nullptr;
};
