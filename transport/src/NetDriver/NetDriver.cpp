/*
 * Controls a kernel driver's packet filter for a camera through ioctl requests. The setters store
 * values in a block kept in the client, and NetDrv_SetFilter opens the device and sends that block
 * together with the event handles and the buffer table. Events therefore have to be created, and
 * buffers set, before the filter. Requests about the camera name it by the address in the same
 * block. Failures arrive in errno and are turned into status codes by small tables, one for each
 * kind of request.
 */
#include "NetDriver/NetDriver.h"

#include "NetDriver/DriverFile.h"
#include "common/Descriptor.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <sys/mman.h>

namespace {

constexpr const char* kDevicePath = "/dev/KobGEVFilter";
constexpr uint32_t kMinPacketSize = 64;
constexpr uint32_t kMaxPacketSize = 10240;

// A camera request is one of these bases plus its number.
constexpr uint32_t kNormalBase = 0xC0000200;
constexpr uint32_t kAnyAccessBase = 0x300;

constexpr uint32_t kSetFilterValue = 0x02;
constexpr uint32_t kGetVersion = 0x09;
constexpr uint32_t kReadAny = 0x0A;
constexpr uint32_t kGetLostPackets = 0x0C;
constexpr uint32_t kResetFilter = 0x0D;
constexpr uint32_t kGetRemainFrame = 0x0F;
constexpr uint32_t kGetGvspTimeout = 0x1D;
constexpr uint32_t kGetResendRetryTimes = 0x1E;

// The codes from here on are sent as they stand, without a base, however the device was opened.
constexpr uint32_t kFreeSharedMemory = 0xC0004CF9;
constexpr uint32_t kDestroyEvent = 0xC0004CFA;
constexpr uint32_t kCreateEvent = 0xC0004CFB;
constexpr uint32_t kResetEvent = 0xC0004CFC;
constexpr uint32_t kSetEvent = 0xC0004CFD;
constexpr uint32_t kWaitEventForever = 0xC0004CFE;
constexpr uint32_t kWaitEvent = 0xC0004CFF;

#pragma pack(push, 2)
// Packing of 2 keeps this at 6 bytes; with natural alignment it would be 8. Both fields are in
// network byte order.
struct AddressBlock
{
    uint32_t nIpBe;
    uint16_t nPortBe;
};

#pragma pack(4)
// The layout is shared with the driver, so fields must keep their order and size. The 6-byte
// camera ends at offset 10, where nKind fills the gap before nParamA at 12. The numbers in the
// reserved names are offsets: 48, 96 and 140.
struct FilterBlock
{
    uint32_t nPacketSize;
    AddressBlock camera;
    // No setter changes this, so each filter goes out with 3.
    uint16_t nKind = 3;
    uint32_t nParamA;
    uint32_t nParamB;
    // Starts at offset 20, which is not a multiple of 8, so the handles are copied in as bytes.
    uint8_t hEvents[3 * sizeof(uint64_t)];
    uint32_t nBufferCount;
    uint32_t nReserved48;
    uint32_t nParamC;
    uint32_t nValue10;
    uint32_t nFurther0;
    const void* pBufferTable;
    const void* pBufferValues;
    void* pAddressA;
    void* pAddressB;
    uint8_t byReserved96[20];
    uint32_t nFurther1;
    uint32_t nGvspTimeout;
    uint32_t nResendRetryTimes;
    uint32_t nValue1F;
    uint32_t nFurther2;
    uint32_t nFurther3;
    uint8_t byReserved140[72];
};

// Packing of 4 puts c at offset 20 and the end at 32. With natural alignment c would move to 24
// and the block would grow to 40.
struct FrameBlock
{
    AddressBlock camera;
    uint64_t a;
    uint32_t b;
    uint64_t c;
    uint32_t d;
};

struct RemapBlock
{
    AddressBlock camera;
    uint64_t a;
    uint64_t b;
    uint32_t c;
    uint8_t byReserved[60];
};

struct EventBlock
{
    uint64_t hEvent;
    int32_t nTimeoutMs;
    uint8_t byReserved[60];
};

struct MemoryBlock
{
    void* pAddress;
    uint32_t nLength;
    uint8_t byReserved[32];
};
#pragma pack(pop)

// One entry of the table that the driver gets: 32 bytes from the caller, then 56 that stay zero.
struct BufferEntry
{
    NetDrvBuffer buffer;
    uint8_t byReserved[56];
};

// A field that changes the size of a block stops the build here, before the driver could misread
// it.
static_assert(sizeof(AddressBlock) == 6 && sizeof(FilterBlock) == 212 && sizeof(FrameBlock) == 32);
static_assert(sizeof(RemapBlock) == 88 && sizeof(EventBlock) == 72 && sizeof(MemoryBlock) == 44);
static_assert(sizeof(BufferEntry) == 88);

struct ErrnoStatus
{
    int nErrno;
    uint32_t nStatus;
};

// The same errno means different things to different requests, hence one table for each kind.
// ENODATA is kNetDrvNoData for a fetch, kNetDrvBadArgument for a return and kNetDrvNoBuffer for a
// remap.
constexpr ErrnoStatus kFetchErrors[] = {{ENODATA, kNetDrvNoData}, {EOVERFLOW, kNetDrvBufferTooSmall}};
constexpr ErrnoStatus kLendErrors[] = {
    {ENODATA, kNetDrvNoData}, {EOVERFLOW, kNetDrvBufferTooSmall}, {ENOBUFS, kNetDrvNoBuffer}};
constexpr ErrnoStatus kReturnErrors[] = {
    {ENODATA, kNetDrvBadArgument}, {EOVERFLOW, kNetDrvBufferTooSmall}, {ENOBUFS, kNetDrvNoBuffer}};
constexpr ErrnoStatus kRemapErrors[] = {{ENODATA, kNetDrvNoBuffer}, {EOVERFLOW, kNetDrvBufferTooSmall}};
constexpr ErrnoStatus kFilterErrors[] = {{ENOMEM, kNetDrvNoResource}};
constexpr ErrnoStatus kWaitErrors[] = {{ETIMEDOUT, kNetDrvTimeout}};
constexpr ErrnoStatus kSignalErrors[] = {{ENXIO, kNetDrvNotOpen}};

uint32_t StatusOf(bool bDone, std::span<const ErrnoStatus> errors)
{
    if (bDone)
        return 0;
    // Reads errno, so no other system call may come between the request and this function. An
    // error that is not listed, or an empty list, gives kNetDrvFailed.
    const auto found = std::ranges::find(errors, errno, &ErrnoStatus::nErrno);
    return found == errors.end() ? kNetDrvFailed : found->nStatus;
}

template <typename Block>
bool Send(const CDescriptor& file, uint32_t nCode, const Block& block)
{
    return ZQ_DeviceIoControl(file.Get(), nCode, &block, sizeof block, nullptr, 0, nullptr);
}

bool OpenOnce(CDescriptor& file, FileMode mode)
{
    // The mode counts only for the call that really opens the file; an open descriptor is kept as
    // it is.
    if (!file)
        file = CDescriptor(ZQ_CreateFile(kDevicePath, mode));
    return static_cast<bool>(file);
}

}  // namespace

/// The state behind the NetDrv_ functions. Its settings are kept in the block that carries them to the driver.
class NetFilterDriver
{
public:
    bool Open()
    {
        if (OpenOnce(m_device, FileMode::ReadWrite))
            return true;
        // Only a refusal for lack of permission leads to the second try, for reading. Any other
        // error, such as a missing device, fails at once. If the device is already open, this line
        // is not reached and the access mode stays.
        m_bAnyAccess = errno == EACCES && OpenOnce(m_device, FileMode::Read);
        return m_bAnyAccess;
    }

    // The base follows from how the device was opened: request 0x0C is sent as 0xC000020C after a
    // read-write open and as 0x30C after a read-only one.
    uint32_t Code(uint32_t nRequest) const { return (m_bAnyAccess ? kAnyAccessBase : kNormalBase) + nRequest; }

    template <typename Block>
    uint32_t Request(uint32_t nRequest, const Block& block, std::span<const ErrnoStatus> errors, void* pOut = nullptr,
                     uint32_t nOutLength = 0, uint32_t* pnReturned = nullptr) const
    {
        // Ends before the ioctl, so neither pOut nor pnReturned is written.
        if (!m_device)
            return kNetDrvNotOpen;
        return StatusOf(
            ZQ_DeviceIoControl(m_device.Get(), Code(nRequest), &block, sizeof block, pOut, nOutLength, pnReturned),
            errors);
    }

    CDescriptor m_device;
    // Separate from m_device, so the events stay usable after NetDrv_Close. The same holds for
    // m_sharedMemory.
    CDescriptor m_eventDevice;
    CDescriptor m_sharedMemory;
    bool m_bAnyAccess = false;
    // 0 stands for an event not created yet.
    std::array<uint64_t, 3> m_hEvents{};
    FilterBlock m_filter{};
    // Holds m_filter.nBufferCount entries; NetDrv_SetBufferTable changes the two together.
    std::unique_ptr<BufferEntry[]> m_pBuffers;
    std::array<uint64_t, 4> m_bufferValues{};
};

namespace {

// Changes only the client's copy. The driver learns of it with the next NetDrv_SetFilter.
template <typename Change>
uint32_t Store(NetFilterDriver* pClient, Change change)
{
    if (!pClient)
        return kNetDrvNoClient;
    change(pClient->m_filter);
    return 0;
}

/// Asks about the camera, and returns the length of the answer.
uint32_t Receive(NetFilterDriver* pClient, uint32_t nRequest, void* pBuffer, uint32_t nLength)
{
    uint32_t nReturned = 0;
    // A missing client or buffer, a failed request and an empty answer all end as length 0, so
    // callers cannot tell them apart.
    if (!pClient || !pBuffer || pClient->Request(nRequest, pClient->m_filter.camera, {}, pBuffer, nLength, &nReturned))
        return 0;
    return nReturned;
}

uint32_t ReceiveRecord(NetFilterDriver* pClient, uint32_t nRequest, void* pRecord, uint32_t nSize)
{
    if (!pClient)
        return kNetDrvNoClient;
    if (!pRecord || !pClient->m_device)
        return kNetDrvBadArgument;
    // The answer has to be exactly as long as the record; a shorter one counts as failed, though
    // its bytes are already in pRecord.
    return Receive(pClient, nRequest, pRecord, nSize) == nSize ? 0 : kNetDrvFailed;
}

uint32_t ReceiveSetting(NetFilterDriver* pClient, uint32_t nRequest, uint32_t FilterBlock::*pSetting, uint32_t* pnValue)
{
    // sizeof does not evaluate its operand, so a null pnValue gets as far as ReceiveRecord, which
    // refuses it.
    const uint32_t nRet = ReceiveRecord(pClient, nRequest, pnValue, sizeof *pnValue);
    // The driver's value replaces the stored setting, so the next NetDrv_SetFilter sends back what
    // the driver reported.
    if (nRet == 0)
        pClient->m_filter.*pSetting = *pnValue;
    return nRet;
}

uint32_t EventRequest(NetFilterDriver* pClient, size_t nEvent, uint32_t nCode, int32_t nTimeoutMs = 0)
{
    if (!pClient)
        return kNetDrvNoClient;
    if (!pClient->m_eventDevice)
        return kNetDrvNotOpen;
    const bool bDone = Send(pClient->m_eventDevice, nCode, EventBlock{pClient->m_hEvents[nEvent], nTimeoutMs});
    // Only a wait can run out of time, so ETIMEDOUT is looked up for the two wait codes alone. For
    // the others it would be kNetDrvFailed.
    return StatusOf(bDone, nCode == kWaitEvent || nCode == kWaitEventForever ? kWaitErrors : kSignalErrors);
}

uint32_t WaitEvent(NetFilterDriver* pClient, size_t nEvent, int32_t nTimeoutMs)
{
    // Waiting without a limit has a code of its own, so -1 is never sent as a timeout from here.
    return nTimeoutMs == -1 ? EventRequest(pClient, nEvent, kWaitEventForever)
                            : EventRequest(pClient, nEvent, kWaitEvent, nTimeoutMs);
}

template <typename Block>
uint32_t MemoryRequest(const CDescriptor& file, uint32_t nCode, const Block& block)
{
    // Whatever errno says, a failure is reported as kNetDrvBadArgument.
    return Send(file, nCode, block) ? 0 : kNetDrvBadArgument;
}

}  // namespace

uint32_t NetDrv_IsDriverInstalled()
{
    CDescriptor device;
    // 0 means yes: the device could be opened for reading.
    return OpenOnce(device, FileMode::Read) ? 0 : kNetDrvNoResource;
}

uint32_t NetDrv_GetDriverVersion()
{
    CDescriptor device;
    uint32_t nVersion = 0;
    // The device is opened for reading, so the request takes the base for that access: 0x309. A
    // version of 0 means that there was no answer.
    const bool bDone =
        OpenOnce(device, FileMode::Read) &&
        ZQ_DeviceIoControl(device.Get(), kAnyAccessBase + kGetVersion, nullptr, 0, &nVersion, sizeof nVersion, nullptr);
    return bDone ? nVersion : 0;
}

// Takes memory only. Each descriptor is opened by the first call that needs it.
uint32_t NetDrv_Create(NetFilterDriver** ppClient)
{
    if (!ppClient)
        return kNetDrvNoClient;
    *ppClient = new (std::nothrow) NetFilterDriver;
    return *ppClient ? 0 : kNetDrvNoResource;
}

uint32_t NetDrv_Destroy(NetFilterDriver* pClient)
{
    // The filter goes before the events, since its block gave the driver their handles. For a null
    // client this yields kNetDrvNoClient, and the loop and the delete below do nothing.
    const uint32_t nRet = NetDrv_Close(pClient);
    for (size_t i = 0; pClient && i < pClient->m_hEvents.size(); ++i)
    {
        if (pClient->m_hEvents[i] != 0)
            EventRequest(pClient, i, kDestroyEvent);
    }
    // The client keeps no list of its mappings, so shared memory has to be freed before this,
    // while NetDrv_FreeSharedMemory still has a client to work with.
    delete pClient;
    return nRet;
}

uint32_t NetDrv_SetCameraIp(NetFilterDriver* pClient, uint32_t nIp)
{
    return Store(pClient, [&](FilterBlock& filter) { filter.camera.nIpBe = htonl(nIp); });
}

uint32_t NetDrv_SetCameraPort(NetFilterDriver* pClient, uint16_t nPort)
{
    // Takes host order: port 0x1234 is stored as the bytes 12 34.
    return Store(pClient, [&](FilterBlock& filter) { filter.camera.nPortBe = htons(nPort); });
}

uint32_t NetDrv_SetPacketSize(NetFilterDriver* pClient, uint32_t nSize)
{
    // Any size is stored; the range is checked in NetDrv_SetFilter.
    return Store(pClient, [&](FilterBlock& filter) { filter.nPacketSize = nSize; });
}

uint32_t NetDrv_SetFilterParams(NetFilterDriver* pClient, uint32_t a, uint32_t b, uint32_t c)
{
    return Store(pClient, [&](FilterBlock& filter) {
        filter.nParamA = a;
        filter.nParamB = b;
        filter.nParamC = c;
    });
}

uint32_t NetDrv_SetBufferTable(NetFilterDriver* pClient, const NetDrvBufferTable& table)
{
    if (!pClient)
        return kNetDrvNoClient;
    // With an unchanged count the table is reused and its entries are overwritten in place.
    if (table.nCount != pClient->m_filter.nBufferCount)
    {
        // The parentheses zero the entries, reserved bytes included. The new table is made before
        // the old one goes, so if memory runs out the old table and count remain.
        auto* pBuffers = new (std::nothrow) BufferEntry[table.nCount]();
        if (!pBuffers)
            return kNetDrvNoResource;
        pClient->m_pBuffers.reset(pBuffers);
        pClient->m_filter.nBufferCount = table.nCount;
    }
    const auto* pEntries = static_cast<const uint8_t*>(table.pEntries);
    // The caller's entries may be longer than NetDrvBuffer: with a stride of 40, entry 2 is read
    // from byte 80, and only its first 32 bytes are taken.
    for (size_t i = 0; i < table.nCount; ++i)
        std::memcpy(&pClient->m_pBuffers[i].buffer, pEntries + i * table.nStride, sizeof(NetDrvBuffer));
    pClient->m_bufferValues = table.values;
    return 0;
}

uint32_t NetDrv_SetAddressA(NetFilterDriver* pClient, void* pAddress, uint32_t /*nLength*/)
{
    // A null client passes this test so that Store can answer kNetDrvNoClient.
    if (pClient && !pAddress)
        return kNetDrvBadArgument;
    return Store(pClient, [&](FilterBlock& filter) { filter.pAddressA = pAddress; });
}

uint32_t NetDrv_SetAddressB(NetFilterDriver* pClient, void* pAddress)
{
    if (pClient && !pAddress)
        return kNetDrvBadArgument;
    return Store(pClient, [&](FilterBlock& filter) { filter.pAddressB = pAddress; });
}

uint32_t NetDrv_SetValue(NetFilterDriver* pClient, unsigned nIndex, uint32_t nValue)
{
    // The four fields are not neighbours in the block, at offsets 60, 116, 132 and 136, so the
    // index picks a member pointer. Indexes from 4 up are refused, even before the client is
    // checked.
    constexpr std::array kValues{&FilterBlock::nFurther0, &FilterBlock::nFurther1, &FilterBlock::nFurther2,
                                 &FilterBlock::nFurther3};
    if (nIndex >= kValues.size())
        return kNetDrvBadArgument;
    return Store(pClient, [&](FilterBlock& filter) { filter.*kValues[nIndex] = nValue; });
}

uint32_t NetDrv_SetGvspTimeout(NetFilterDriver* pClient, uint32_t nValue)
{
    return Store(pClient, [&](FilterBlock& filter) { filter.nGvspTimeout = nValue; });
}

uint32_t NetDrv_SetResendRetryTimes(NetFilterDriver* pClient, uint32_t nValue)
{
    return Store(pClient, [&](FilterBlock& filter) { filter.nResendRetryTimes = nValue; });
}

uint32_t NetDrv_SetValue1F(NetFilterDriver* pClient, uint32_t nValue)
{
    return Store(pClient, [&](FilterBlock& filter) { filter.nValue1F = nValue; });
}

uint32_t NetDrv_SetValue10(NetFilterDriver* pClient, uint32_t nValue)
{
    if (!pClient)
        return kNetDrvNoClient;
    pClient->m_filter.nValue10 = nValue;
    // An open device gets the value at once, a closed one with the next NetDrv_SetFilter. The
    // stored value stays even if this request fails.
    return pClient->m_device ? pClient->Request(0x10, nValue, {}) : 0;
}

uint32_t NetDrv_SetFilter(NetFilterDriver* pClient)
{
    if (!pClient)
        return kNetDrvNoClient;
    FilterBlock& filter = pClient->m_filter;
    // Both limits are allowed, 64 and 10240. The test comes before Open, so a wrong size leaves a
    // closed device closed.
    if (filter.nPacketSize < kMinPacketSize || filter.nPacketSize > kMaxPacketSize)
        return kNetDrvBadArgument;
    if (!pClient->Open())
        return kNetDrvNoResource;

    // Filled in just before sending, because NetDrv_SetBufferTable may have replaced the table and
    // NetDrv_CreateEvents may have added handles since the last filter. Events not created go out
    // as 0.
    std::memcpy(filter.hEvents, pClient->m_hEvents.data(), sizeof filter.hEvents);
    filter.pBufferTable = pClient->m_pBuffers.get();
    filter.pBufferValues = pClient->m_bufferValues.data();
    return pClient->Request(kSetFilterValue, filter, kFilterErrors);
}

uint32_t NetDrv_Close(NetFilterDriver* pClient)
{
    if (!pClient)
        return kNetDrvNoClient;
    // Has to go out while m_device is still open. Its result is dropped: on a closed device
    // Request sends nothing, so closing twice also returns 0.
    pClient->Request(kResetFilter, pClient->m_filter.camera, {});
    pClient->m_device = {};
    // Cleared with the descriptor, so that the next Open starts from read-write access and its
    // codes.
    pClient->m_bAnyAccess = false;
    return 0;
}

uint32_t NetDrv_GetAccessMode(NetFilterDriver* pClient)
{
    if (!pClient)
        return kNetDrvNoClient;
    // 2 means opened for reading only. 1 is also the answer while the device is closed.
    return pClient->m_bAnyAccess ? 2 : 1;
}

uint32_t NetDrv_Read(NetFilterDriver* pClient, void* pBuffer, uint32_t nLength)
{
    if (!pClient || !pBuffer || !pClient->m_device)
        return 0;
    // With read-only access the data comes through an ioctl that carries the camera as its input.
    if (pClient->m_bAnyAccess)
        return Receive(pClient, kReadAny, pBuffer, nLength);
    // The camera's 6 bytes have to fit in the buffer before the read can start.
    if (nLength < sizeof(AddressBlock))
        return 0;

    // A read has no input, so the driver looks for the camera in the buffer.
    std::memcpy(pBuffer, &pClient->m_filter.camera, sizeof(AddressBlock));
    uint32_t nCount = 0;
    // 0 stands for a failed read as well as an empty one. In both cases the start of the buffer
    // has been overwritten with the camera's address.
    return ZQ_ReadFile(pClient->m_device.Get(), pBuffer, nLength, &nCount) ? nCount : 0;
}

uint32_t NetDrv_Request0B(NetFilterDriver* pClient, void* pBuffer, uint32_t nLength)
{
    return Receive(pClient, 0x0B, pBuffer, nLength);
}

uint32_t NetDrv_GetLostPacketInfo(NetFilterDriver* pClient, void* pBuffer, uint32_t nLength)
{
    return Receive(pClient, kGetLostPackets, pBuffer, nLength);
}

uint32_t NetDrv_Request08(NetFilterDriver* pClient, void* pRecord, uint32_t nLength)
{
    // The driver's answer is 64 bytes whatever the caller's length, so it lands here first and
    // cannot run over a smaller buffer. With nLength below 64 the caller gets the status and no
    // data.
    std::array<uint8_t, 64> answer;
    const uint32_t nRet = ReceiveRecord(pClient, 0x08, pRecord ? answer.data() : nullptr, answer.size());
    if (nRet == 0 && nLength >= answer.size())
        std::memcpy(pRecord, answer.data(), answer.size());
    return nRet;
}

uint32_t NetDrv_GetRemainFrame(NetFilterDriver* pClient, void* pRecord)
{
    // The caller's record needs room for 16 bytes, as no length is passed in.
    return ReceiveRecord(pClient, kGetRemainFrame, pRecord, 16);
}

uint32_t NetDrv_GetGvspTimeout(NetFilterDriver* pClient, uint32_t* pnValue)
{
    return ReceiveSetting(pClient, kGetGvspTimeout, &FilterBlock::nGvspTimeout, pnValue);
}

uint32_t NetDrv_GetResendRetryTimes(NetFilterDriver* pClient, uint32_t* pnValue)
{
    return ReceiveSetting(pClient, kGetResendRetryTimes, &FilterBlock::nResendRetryTimes, pnValue);
}

uint32_t NetDrv_GetValue1F(NetFilterDriver* pClient, uint32_t* pnValue)
{
    return ReceiveSetting(pClient, 0x1F, &FilterBlock::nValue1F, pnValue);
}

uint32_t NetDrv_Request11(NetFilterDriver* pClient, uint64_t a, uint32_t b, uint64_t c, uint32_t d)
{
    if (!pClient)
        return kNetDrvNoClient;
    uint32_t nAnswer = 0;
    const FrameBlock block{pClient->m_filter.camera, a, b, c, d};
    const uint32_t nRet = pClient->Request(0x11, block, kFetchErrors, &nAnswer, sizeof nAnswer);
    // On success the driver's own answer takes the place of the status, so a result other than 0
    // may come from either.
    return nRet != 0 ? nRet : nAnswer;
}

uint32_t NetDrv_Request13(NetFilterDriver* pClient, uint64_t* pnAddress, uint32_t* pnValue)
{
    if (!pClient)
        return kNetDrvNoClient;
    if (!pnAddress || !pnValue)
        return kNetDrvBadArgument;
    // Serves as input and as output: it goes out with the camera and zeros, and the driver's
    // answer overwrites it. On an error the caller's two values stay untouched.
    FrameBlock block{pClient->m_filter.camera};
    if (const uint32_t nRet = pClient->Request(0x13, block, kLendErrors, &block, sizeof block))
        return nRet;
    *pnAddress = block.a;
    *pnValue = static_cast<uint32_t>(block.c);
    return 0;
}

uint32_t NetDrv_Request14(NetFilterDriver* pClient, uint64_t nAddress)
{
    // The address travels in the field from which NetDrv_Request13 reads one, and the rest of the
    // block is zero. ENODATA means a bad argument here, not missing data.
    return pClient ? pClient->Request(0x14, FrameBlock{pClient->m_filter.camera, nAddress}, kReturnErrors)
                   : kNetDrvNoClient;
}

uint32_t NetDrv_Request15(NetFilterDriver* pClient, void* pBuffer, uint32_t nLength)
{
    return pClient ? pClient->Request(0x15, pClient->m_filter.camera, kFetchErrors, pBuffer, nLength) : kNetDrvNoClient;
}

uint32_t NetDrv_Request17(NetFilterDriver* pClient)
{
    return pClient ? pClient->Request(0x17, pClient->m_filter.camera, kReturnErrors) : kNetDrvNoClient;
}

uint32_t NetDrv_Request18(NetFilterDriver* pClient, uint64_t a, uint64_t b, uint32_t c)
{
    return pClient ? pClient->Request(0x18, RemapBlock{pClient->m_filter.camera, a, b, c}, kRemapErrors)
                   : kNetDrvNoClient;
}

uint32_t NetDrv_Request1B(NetFilterDriver* pClient)
{
    if (!pClient)
        return kNetDrvNoClient;
    if (!pClient->m_device)
        return kNetDrvNotOpen;
    // Sent without an input block, which Request cannot do, hence the separate checks above and
    // the call to Code.
    return StatusOf(ZQ_DeviceIoControl(pClient->m_device.Get(), pClient->Code(0x1B), nullptr, 0, nullptr, 0, nullptr),
                    {});
}

uint32_t NetDrv_CreateEvents(NetFilterDriver* pClient)
{
    if (!pClient)
        return kNetDrvNoClient;
    if (!OpenOnce(pClient->m_eventDevice, FileMode::Read))
        return kNetDrvNoResource;
    for (uint64_t& hEvent : pClient->m_hEvents)
    {
        // Events that exist are skipped, so the function can be called again: if the third one
        // failed, the next call creates only that one. Those already made stay until
        // NetDrv_Destroy.
        if (hEvent == 0 && !ZQ_DeviceIoControl(pClient->m_eventDevice.Get(), kCreateEvent, nullptr, 0, &hEvent,
                                               sizeof hEvent, nullptr))
            return kNetDrvNoResource;
    }
    return 0;
}

uint32_t NetDrv_WaitEvent1(NetFilterDriver* pClient, int32_t nTimeoutMs)
{
    // Here -1 is sent as a timeout of 0, unlike in the other two waits, where it means no limit.
    const uint32_t nRet = EventRequest(pClient, 0, kWaitEvent, nTimeoutMs == -1 ? 0 : nTimeoutMs);
    // This wait has its own results: 1 for a signalled event, 0 for a timeout, otherwise an error
    // code.
    if (nRet == 0)
        return 1;
    return nRet == kNetDrvTimeout ? 0 : nRet;
}

// clang-format off
uint32_t NetDrv_WaitEvent(NetFilterDriver* pClient, int32_t nTimeoutMs) { return WaitEvent(pClient, 1, nTimeoutMs); }
// The endings 1, none and 3 stand for the handles at index 0, 1 and 2, here and in the functions
// below.
uint32_t NetDrv_WaitEvent3(NetFilterDriver* pClient, int32_t nTimeoutMs) { return WaitEvent(pClient, 2, nTimeoutMs); }
uint32_t NetDrv_SetEvent1(NetFilterDriver* pClient) { return EventRequest(pClient, 0, kSetEvent); }
uint32_t NetDrv_SetEvent(NetFilterDriver* pClient) { return EventRequest(pClient, 1, kSetEvent); }
uint32_t NetDrv_SetEvent3(NetFilterDriver* pClient) { return EventRequest(pClient, 2, kSetEvent); }
uint32_t NetDrv_ResetEvent1(NetFilterDriver* pClient) { return EventRequest(pClient, 0, kResetEvent); }
uint32_t NetDrv_ResetEvent(NetFilterDriver* pClient) { return EventRequest(pClient, 1, kResetEvent); }
uint32_t NetDrv_ResetEvent3(NetFilterDriver* pClient) { return EventRequest(pClient, 2, kResetEvent); }
// clang-format on

void* NetDrv_AllocSharedMemory(NetFilterDriver* pClient, size_t nLength)
{
    // There is no second try for reading only, because a shared mapping that can be written needs
    // a descriptor open for writing.
    if (!pClient || !OpenOnce(pClient->m_sharedMemory, FileMode::ReadWrite))
        return nullptr;
    void* pAddress = mmap(nullptr, nLength, PROT_READ | PROT_WRITE, MAP_SHARED, pClient->m_sharedMemory.Get(), 0);
    // mmap reports failure with MAP_FAILED, which is not null, so it is translated for callers
    // that test for null.
    return pAddress == MAP_FAILED ? nullptr : pAddress;
}

uint32_t NetDrv_FreeSharedMemory(NetFilterDriver* pClient, void* pAddress, size_t nLength)
{
    if (!pClient)
        return kNetDrvNoClient;
    if (!pAddress)
        return kNetDrvBadArgument;
    if (!pClient->m_sharedMemory)
        return kNetDrvNotOpen;
    // The caller has to pass the length it allocated, since the client does not keep it.
    munmap(pAddress, nLength);
    // The pointer itself is the block, so the driver gets the 8 bytes of its value. Nothing behind
    // it is read, as the memory is no longer mapped here.
    return MemoryRequest(pClient->m_sharedMemory, kFreeSharedMemory, pAddress);
}

uint32_t NetDrv_RequestCF8(NetFilterDriver* pClient, void* pAddress, uint32_t nLength)
{
    if (!pClient)
        return 0;
    // Opens the device if need be, so this can come before NetDrv_SetFilter. NetDrv_RequestCF7
    // instead answers kNetDrvNotOpen on a closed device.
    if (!pClient->Open())
        return kNetDrvNoResource;
    return MemoryRequest(pClient->m_device, 0xC0004CF8, MemoryBlock{pAddress, nLength});
}

uint32_t NetDrv_RequestCF7(NetFilterDriver* pClient, void* pAddress)
{
    if (!pClient)
        return 0;
    if (!pAddress)
        return kNetDrvBadArgument;
    return pClient->m_device ? MemoryRequest(pClient->m_device, 0xC0004CF7, pAddress) : kNetDrvNotOpen;
}

uint32_t NetDrv_RequestCF6(NetFilterDriver* pClient, const void* pBlock)
{
    if (!pClient)
        return 0;
    if (!pBlock)
        return kNetDrvBadArgument;
    if (!pClient->Open())
        return kNetDrvNoResource;
    // The cast fixes the block at 32 bytes, so the caller's memory has to hold at least that many.
    return MemoryRequest(pClient->m_device, 0xC0004CF6, *static_cast<const std::array<uint8_t, 32>*>(pBlock));
}
