#pragma once

/// The client of the kernel's packet-filter driver, which can assemble a camera's GVSP frames in place of the socket
/// receiver. The library asks only for its presence and version; nothing makes a client yet.
///
/// Requests whose meaning belongs to the driver go by their number. A client serves one thread at a time. A null client
/// gives kNetDrvNoClient, or 0 where the result is a count or an address.

#include <array>
#include <cstddef>
#include <cstdint>

constexpr uint32_t kNetDrvNoClient = 0x80000000;
constexpr uint32_t kNetDrvNoResource = 0x80000002;
constexpr uint32_t kNetDrvNotOpen = 0x80000003;
constexpr uint32_t kNetDrvBadArgument = 0x80000004;
constexpr uint32_t kNetDrvNoData = 0x80000007;
constexpr uint32_t kNetDrvBufferTooSmall = 0x8000000A;
constexpr uint32_t kNetDrvNoBuffer = 0x8000000D;
constexpr uint32_t kNetDrvFailed = 0x800000FF;
constexpr uint32_t kNetDrvTimeout = 0x8000020C;

class NetFilterDriver;

/// How each entry of a caller's buffer table begins.
struct NetDrvBuffer
{
    void* pData;
    uint32_t nDataSize;
    void* pInfo;
    uint32_t nInfoSize;
};

struct NetDrvBufferTable
{
    const void* pEntries;
    uint32_t nCount;
    size_t nStride;
    std::array<uint64_t, 4> values;
};

/// 0 when the driver is there.
uint32_t NetDrv_IsDriverInstalled();
/// 0 when it cannot be had.
uint32_t NetDrv_GetDriverVersion();

uint32_t NetDrv_Create(NetFilterDriver** ppClient);
uint32_t NetDrv_Destroy(NetFilterDriver* pClient);

// These store what NetDrv_SetFilter then sends.
uint32_t NetDrv_SetCameraIp(NetFilterDriver* pClient, uint32_t nIp);
uint32_t NetDrv_SetCameraPort(NetFilterDriver* pClient, uint16_t nPort);
uint32_t NetDrv_SetPacketSize(NetFilterDriver* pClient, uint32_t nSize);
uint32_t NetDrv_SetFilterParams(NetFilterDriver* pClient, uint32_t a, uint32_t b, uint32_t c);
uint32_t NetDrv_SetBufferTable(NetFilterDriver* pClient, const NetDrvBufferTable& table);
uint32_t NetDrv_SetAddressA(NetFilterDriver* pClient, void* pAddress, uint32_t nLength);
uint32_t NetDrv_SetAddressB(NetFilterDriver* pClient, void* pAddress);
/// nIndex is 0 to 3, in the order of the filter block.
uint32_t NetDrv_SetValue(NetFilterDriver* pClient, unsigned nIndex, uint32_t nValue);
uint32_t NetDrv_SetGvspTimeout(NetFilterDriver* pClient, uint32_t nValue);
uint32_t NetDrv_SetResendRetryTimes(NetFilterDriver* pClient, uint32_t nValue);
uint32_t NetDrv_SetValue1F(NetFilterDriver* pClient, uint32_t nValue);
/// Also sent at once when the device is open.
uint32_t NetDrv_SetValue10(NetFilterDriver* pClient, uint32_t nValue);

/// Opens the device, read-only where writing is not permitted, and starts filtering the camera's packets.
uint32_t NetDrv_SetFilter(NetFilterDriver* pClient);
uint32_t NetDrv_Close(NetFilterDriver* pClient);
/// 1 when the device is open for writing, 2 when only for reading.
uint32_t NetDrv_GetAccessMode(NetFilterDriver* pClient);

// These return the bytes received.
uint32_t NetDrv_Read(NetFilterDriver* pClient, void* pBuffer, uint32_t nLength);
uint32_t NetDrv_Request0B(NetFilterDriver* pClient, void* pBuffer, uint32_t nLength);
uint32_t NetDrv_GetLostPacketInfo(NetFilterDriver* pClient, void* pBuffer, uint32_t nLength);

/// The record has 64 bytes; a shorter buffer stays untouched.
uint32_t NetDrv_Request08(NetFilterDriver* pClient, void* pRecord, uint32_t nLength);
/// The record has 16 bytes.
uint32_t NetDrv_GetRemainFrame(NetFilterDriver* pClient, void* pRecord);
uint32_t NetDrv_GetGvspTimeout(NetFilterDriver* pClient, uint32_t* pnValue);
uint32_t NetDrv_GetResendRetryTimes(NetFilterDriver* pClient, uint32_t* pnValue);
uint32_t NetDrv_GetValue1F(NetFilterDriver* pClient, uint32_t* pnValue);

/// Returns the driver's answer when the request succeeds.
uint32_t NetDrv_Request11(NetFilterDriver* pClient, uint64_t a, uint32_t b, uint64_t c, uint32_t d);
uint32_t NetDrv_Request13(NetFilterDriver* pClient, uint64_t* pnAddress, uint32_t* pnValue);
uint32_t NetDrv_Request14(NetFilterDriver* pClient, uint64_t nAddress);
uint32_t NetDrv_Request15(NetFilterDriver* pClient, void* pBuffer, uint32_t nLength);
uint32_t NetDrv_Request17(NetFilterDriver* pClient);
uint32_t NetDrv_Request18(NetFilterDriver* pClient, uint64_t a, uint64_t b, uint32_t c);
uint32_t NetDrv_Request1B(NetFilterDriver* pClient);

// The three kernel events. A time-out of -1 has no limit.
uint32_t NetDrv_CreateEvents(NetFilterDriver* pClient);
/// Unlike the other two this returns 1 when signalled and 0 on a time-out, and -1 does not wait.
uint32_t NetDrv_WaitEvent1(NetFilterDriver* pClient, int32_t nTimeoutMs);
uint32_t NetDrv_WaitEvent(NetFilterDriver* pClient, int32_t nTimeoutMs);
uint32_t NetDrv_WaitEvent3(NetFilterDriver* pClient, int32_t nTimeoutMs);
uint32_t NetDrv_SetEvent1(NetFilterDriver* pClient);
uint32_t NetDrv_SetEvent(NetFilterDriver* pClient);
uint32_t NetDrv_SetEvent3(NetFilterDriver* pClient);
uint32_t NetDrv_ResetEvent1(NetFilterDriver* pClient);
uint32_t NetDrv_ResetEvent(NetFilterDriver* pClient);
uint32_t NetDrv_ResetEvent3(NetFilterDriver* pClient);

// Memory shared with the driver. The last three give 0 for a null client.
void* NetDrv_AllocSharedMemory(NetFilterDriver* pClient, size_t nLength);
uint32_t NetDrv_FreeSharedMemory(NetFilterDriver* pClient, void* pAddress, size_t nLength);
uint32_t NetDrv_RequestCF8(NetFilterDriver* pClient, void* pAddress, uint32_t nLength);
uint32_t NetDrv_RequestCF7(NetFilterDriver* pClient, void* pAddress);
/// The block has 32 bytes.
uint32_t NetDrv_RequestCF6(NetFilterDriver* pClient, const void* pBlock);
