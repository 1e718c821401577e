/**
 * @file
 * libZQGigEVision: the GigE Vision transport of the code-reader SDK.
 *
 * Most applications want ZqLynsor.h, whose library loads this one. Use this interface directly to work with a device
 * at the level of registers, memory and undecoded frames.
 *
 * The calls come in this order:
 *
 *     ZQ_GIGE_CreateNetObject, ZQ_GIGE_EnumDevice, ZQ_GIGE_DestroyNetObject
 *     ZQ_GIGE_CreateHandle
 *         ZQ_GIGE_ConnectDevice
 *             ZQ_GIGE_SetAcquisitionInfo, ZQ_GIGE_GetStreamChannelDestinationPort (tell the device this port)
 *             ZQ_GIGE_StartAcquisition
 *                 ZQ_GIGE_MSC_GetImageBuffer, ZQ_GIGE_MSC_FreeImageBuffer, ...
 *             ZQ_GIGE_StopAcquisition
 *         ZQ_GIGE_DisConnectDevice
 *     ZQ_GIGE_DestroyHandle
 *
 * Statuses. Unless it says otherwise a function returns 0 or a ZQ_LYNSOR_E_* status. These are not repeated below:
 * ZQ_LYNSOR_E_HANDLE for a null, unknown or destroyed handle; ZQ_LYNSOR_E_PARAMETER for a null pointer;
 * ZQ_LYNSOR_E_NET_EXCHANGE when the device does not answer or has been lost; ZQ_LYNSOR_E_BAD_PACKET when its answer is
 * malformed; and ZQ_LYNSOR_E_GEV_* or ZQ_LYNSOR_E_DEVICE_* when it refuses.
 *
 * Threads. Any thread may call any function. Calls on one handle run one at a time, except the six frame calls, which
 * run beside the others. Callbacks run on the library's threads and may call into the library; once the handle has
 * begun to close such a call fails with ZQ_LYNSOR_E_CALLORDER. Only the exception callback may itself disconnect or
 * destroy its handle.
 *
 * Addresses are IPv4 addresses in host byte order: 192.168.1.10 is 0xC0A8010A. Times are in milliseconds.
 */
#ifndef ZQ_GIGEVISION_H
#define ZQ_GIGEVISION_H

#include "ZqLynsor.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------------------------------------------------
 * Constants
 * ------------------------------------------------------------------------------------------------------------------ */

#define ZQ_GIGE_GVCP_PORT 3956       /**< The UDP port on which devices take commands. */
#define ZQ_GIGE_MAX_CHANNELS 16      /**< Result channels of one device. */
#define ZQ_GIGE_MAX_EVENTS 256       /**< Entries of a ZQ_LYNSOR_EVENT_LIST. */
#define ZQ_GIGE_INFINITE 0xFFFFFFFFu /**< A frame time-out without limit. */

/** @name Device classes, the bits of ZQ_GIGE_EnumDevice's mask. Each sends one discovery request.
 * @{ */
#define ZQ_GIGE_DISCOVER_STANDARD 0x00000001u  /**< Command 0x0002 to port 3956. */
#define ZQ_GIGE_DISCOVER_COMMAND_6 0x10000000u /**< Command 0x0006 to port 3956; the next two then send it too. */
#define ZQ_GIGE_DISCOVER_PORT_3966 0x20000000u /**< Command 0x0002 to port 3966. */
#define ZQ_GIGE_DISCOVER_PORT_8000 0x40000000u /**< Command 0x0002 to port 8000. */
#define ZQ_GIGE_DISCOVER_COMMAND_7 0x80000000u /**< Command 0x0007 to port 3956. */
/** @} */

/** @name Connect modes
 * @{ */
#define ZQ_GIGE_CONNECT_NORMAL 0u /**< A login is a challenge and its response. */
#define ZQ_GIGE_CONNECT_PLAIN 1u  /**< Devices on port 3966. A login sends the password as it is. */
/** Added to either mode: the description file is read anew, though the handle holds a copy from an earlier connect. */
#define ZQ_GIGE_CONNECT_REREAD 0x100u
/** @} */

/** @name Bits of ZQ_GIGE_SetFastQuit
 * @{ */
#define ZQ_GIGE_FAST_QUIT_FRAMES 0x1u /**< Every wait for a frame ends at once with ZQ_LYNSOR_E_NODATA. */
/**
 * For a stop or a close: each command has one time-out to be answered in, and its retries, at most three, go out within
 * it, spread evenly; a release of the privilege goes out again too. A command that is under way on another thread sends
 * its retries within the wait that it is in, and none after it. Once one has stayed unanswered for its whole time-out
 * the device is taken for silent. Then no more commands go to it: each fails at once with ZQ_LYNSOR_E_NET_EXCHANGE, the
 * acquisition stops and the handle disconnects without telling the device, and the heartbeat asks no more and reports
 * the loss once the device's heartbeat time-out has passed. An answer to any later command, or a disconnect, ends the
 * silence. Without the bit, commands go out as usual, the counted retries each after a whole time-out, and the
 * heartbeat reads.
 */
#define ZQ_GIGE_FAST_QUIT_TEARDOWN 0x2u
/** @} */

/** @name Privilege modes. The privilege argument is ignored where none is named.
 * @{ */
#define ZQ_GIGE_ACCESS_EXCLUSIVE 1u                   /**< No other host may read or write. */
#define ZQ_GIGE_ACCESS_EXCLUSIVE_WITH_KEY 2u          /**< The same, taken from a holder. Argument: uint16_t key. */
#define ZQ_GIGE_ACCESS_CONTROL 3u                     /**< Other hosts may read. */
#define ZQ_GIGE_ACCESS_CONTROL_WITH_KEY 4u            /**< The same, taken from a holder. Argument: uint16_t key. */
#define ZQ_GIGE_ACCESS_CONTROL_SWITCHABLE 5u          /**< Control that another host may take over. */
#define ZQ_GIGE_ACCESS_CONTROL_SWITCHABLE_WITH_KEY 6u /**< The same, guarded by a key. Argument: uint16_t key. */
#define ZQ_GIGE_ACCESS_MONITOR 7u                     /**< Read only; takes no privilege. */
#define ZQ_GIGE_ACCESS_LOGIN 8u                       /**< Exclusive, by password. Argument: ZQ_GIGE_LOGIN_INFO. */
/** @} */

/** @name How a device gets its address. Link-local addressing is always the last resort.
 * @{ */
#define ZQ_GIGE_IP_CONFIG_LINK_LOCAL 0x04000000u
#define ZQ_GIGE_IP_CONFIG_PERSISTENT 0x05000000u
#define ZQ_GIGE_IP_CONFIG_DHCP 0x06000000u
/** @} */

/** @name Modes of ZQ_GIGE_DeviceAuthorization
 * @{ */
#define ZQ_GIGE_AUTH_BROADCAST 0u /**< Checks the credentials across subnets. The handle must not be connected. */
#define ZQ_GIGE_AUTH_UPGRADE 1u   /**< Unlocks the firmware upgrade. The handle must not be connected. */
#define ZQ_GIGE_AUTH_CONNECTED 2u /**< Checks the credentials over the open connection. */
/** @} */

/** @name Modes of ZQ_GIGE_SetNetTransMode
 * @{ */
#define ZQ_GIGE_TRANS_MODE_DRIVER 0u
#define ZQ_GIGE_TRANS_MODE_SOCKET 1u
/** @} */

#define ZQ_GIGE_EXCEPTION_DEVICE_LOST 0x8001u /**< The message type of the exception callback. */

/* ------------------------------------------------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------------------------------------------------ */

/** A device as it describes itself in discovery. A text that fills its field has no terminator. */
typedef struct ZQ_GIGE_DEVICE_INFO
{
    uint32_t nSourceIp;         /**< Where the answer came from. */
    uint32_t nMacHigh;          /**< MAC address, bits 47..32. */
    uint32_t nMacLow;           /**< MAC address, bits 31..0. */
    uint32_t nSourcePort;       /**< The UDP port that the answer came from. */
    uint32_t nHostIp;           /**< The host interface that heard the answer. */
    uint16_t nSpecVersionMajor; /**< The GigE Vision version that the device speaks. */
    uint16_t nSpecVersionMinor;
    uint32_t nDeviceMode;
    uint16_t nDevMacHigh; /**< The same as nMacHigh. */
    uint16_t nReserved0;
    uint32_t nDevMacLow;       /**< The same as nMacLow. */
    uint32_t nIpConfigOptions; /**< The ways of getting an address that the device supports. */
    uint32_t nIpConfigCurrent; /**< Those that are switched on. */
    uint32_t nCurrentIp;
    uint32_t nSubnetMask;
    uint32_t nDefaultGateway;
    char chManufacturerName[32];
    char chModelName[32];
    char chDeviceVersion[32];
    char chManufacturerInfo[48];
    char chSerialNumber[16];
    char chUserDefinedName[16];
    /* What the devices put into reserved parts of their answer, named after its offset there. */
    uint32_t nAckWord72;
    uint32_t nAckWord56; /**< The device word: a code reader's type code. */
    uint32_t nAckHalf16;
    uint8_t byAck32;
    uint8_t byAck33;
    uint8_t byAck36;
    uint8_t byAck37;
    uint16_t nAckHalf38;
    uint8_t byAck34;
    uint8_t byReserved[17];
} ZQ_GIGE_DEVICE_INFO;

/** How to reach a device. Fill it from a ZQ_GIGE_DEVICE_INFO. */
typedef struct ZQ_GIGE_DEVICE_IP_INFO
{
    uint32_t nDeviceIp;
    uint32_t nMacHigh;  /**< MAC address, bits 47..32. */
    uint32_t nMacLow;   /**< MAC address, bits 31..0. */
    uint32_t nGvcpPort; /**< ZQ_GIGE_GVCP_PORT as a rule. */
    uint32_t nHostIp;   /**< The host interface that reaches the device. */
} ZQ_GIGE_DEVICE_IP_INFO;

/** The device's result channels. Zero the record before filling it. */
typedef struct ZQ_GIGE_ACQUISITION_PARAM
{
    uint32_t nReserved0;
    int32_t bMultiChannelCamera; /**< 1 for a multi-channel device. It is only logged. */
    uint32_t nAllChannelCount;   /**< At most ZQ_GIGE_MAX_CHANNELS. */
    uint32_t nReserved12;
    uint32_t nReserved16;
    uint32_t nReserved[32];
} ZQ_GIGE_ACQUISITION_PARAM;

/** What the device is about to send. Zero the record before filling it. */
typedef struct ZQ_GIGE_START_PARAM
{
    uint32_t nWidth;
    uint32_t nHeight;
    uint32_t nPixelFormat;      /**< A GigE Vision pixel format: bits 16..23 are the bits per pixel. */
    uint32_t nPayloadSize;      /**< Bytes of a frame; 0 computes them from the three fields above. */
    uint32_t nChunkCount;       /**< The most chunks that a frame can have. */
    uint32_t nCompressMode;     /**< The device's compression mode; 2 sets bit 31 of each frame's pixel format. */
    char chModelName[32];       /**< Not read. */
    char chDeviceVersion[32];   /**< Not read. */
    uint32_t nGvspExtendIdMode; /**< Not 0 when the device sends 64-bit block ids. */
    uint32_t nOffsetX;          /**< Not read. */
    uint32_t nOffsetY;          /**< Not read. */
    uint32_t nRawRunMode;       /**< 1: frames come as a GVSP stream. Otherwise: over the result channels. */
    uint32_t nReserved[32];
} ZQ_GIGE_START_PARAM;

/** Counters of the GVSP stream since its start. */
typedef struct ZQ_GIGE_NET_TRANS_INFO
{
    uint64_t nReceivedBytes;
    uint64_t nLostPackets;              /**< Packets still missing when their frame was closed. */
    uint64_t nNetLostFrame;             /**< Frames never seen, dropped on arrival, or dropped as incomplete. */
    uint64_t nRequestResendPacketCount; /**< Packets asked for again. */
    uint64_t nResendPacketCount;        /**< Those of them that came. */
    uint64_t nLastBlockId;
    uint64_t nNetReceive;         /**< Frames received. */
    uint64_t nThrowInBufList;     /**< Frames dropped because the caller did not keep up. */
    uint64_t nAbnormalFrameCount; /**< Frames too large for their buffer, and those dropped as incomplete; see
                                       ZQ_GIGE_SetThrowAbnormalImage. */
    uint64_t nReserved[15];
} ZQ_GIGE_NET_TRANS_INFO;

/** Data that came with an image. A frame of a result channel has one chunk: its result. */
typedef struct ZQ_GIGE_CHUNK_ENTRY
{
    uint8_t* pChunkData; /**< Points into the frame's buffer. */
    uint32_t nChunkID;   /**< On a result channel, the event id of the message. */
    uint32_t nChunkLen;
    uint32_t nReserved[8];
} ZQ_GIGE_CHUNK_ENTRY;

/** Describes one frame. */
typedef struct ZQ_GIGE_FRAME_OUT_INFO
{
    uint32_t nWidth;
    uint32_t nHeight;
    uint32_t nPixelFormat;
    uint32_t nReserved12;
    uint64_t nFrameNum;
    uint32_t nDevTimeStampHigh;
    uint32_t nDevTimeStampLow;
    uint64_t nHostTimeStamp; /**< When the frame began to arrive, in milliseconds since the epoch. */
    uint32_t nReserved40;
    uint32_t nReserved44;
    uint32_t nFrameLen; /**< Bytes of image at the start of the buffer. */

    /* Result channels only; a GVSP frame leaves these as they were. */
    uint32_t nEventID; /**< The kind of result. */
    uint32_t nPackageIndex;
    uint32_t nChannelID;
    uint32_t nImageCost;    /**< The device's processing time. */
    uint32_t nWholeFlag;    /**< Whether the image is the whole picture. */
    uint32_t nFlaseTrigger; /**< The device's false-trigger mark. */
    uint32_t nNoReadNum;

    /* GVSP only: the values of the standard chunks, named after the end of their chunk id. */
    uint32_t nTimeStampSec;
    uint32_t nTimeStampCycle;
    uint32_t nTimeStampCycleOffset;
    float fChunkValue02;
    float fChunkValue03;
    uint32_t nChunkValue04;
    uint32_t nChunkValue08A;
    uint32_t nChunkValue08B;
    uint32_t nChunkValue08C;
    uint32_t nChunkValue05;
    uint32_t nChunkValue06;
    uint32_t nChunkValue07A;
    uint32_t nChunkValue07B;
    uint16_t nRoiOffsetX;
    uint16_t nRoiOffsetY;
    uint16_t nRoiWidth;
    uint16_t nRoiHeight;
    uint32_t nLostPacketCount; /**< Not 0 when the frame has holes. */

    uint32_t nUnparsedChunkNum; /**< Entries of pChunkList. */
    uint32_t nReserved148;
    ZQ_GIGE_CHUNK_ENTRY* pChunkList; /**< Owned by the library; valid while the frame is lent. */
    uint32_t nReserved[36];
} ZQ_GIGE_FRAME_OUT_INFO;

/** An entry of the device's feature "EventSelector". */
typedef struct ZQ_LYNSOR_EVENT_ENTRY
{
    char chEventName[128];
    uint16_t nEventID;
} ZQ_LYNSOR_EVENT_ENTRY;

/** The events that a device can send. */
typedef struct ZQ_LYNSOR_EVENT_LIST
{
    ZQ_LYNSOR_EVENT_ENTRY stEvents[ZQ_GIGE_MAX_EVENTS];
    uint32_t nEventNum;
} ZQ_LYNSOR_EVENT_LIST;

/* These pass through both libraries unchanged. ZqLynsor.h describes them. */
typedef ZQ_LYNSOR_TRIGGER_INFO GVMP_TRIGGER_INFO;
typedef ZQ_LYNSOR_EVENT_INFO ZQ_GIGE_EVENT_INFO;
typedef ZQ_LYNSOR_LOGIN_INFO ZQ_GIGE_LOGIN_INFO;
typedef ZQ_LYNSOR_AUTH_FAILED_INFO ZQ_GIGE_AUTH_FAILED_INFO;

/* ------------------------------------------------------------------------------------------------------------------
 * Callbacks. A record handed to a callback is the library's, and valid until the callback returns.
 * ------------------------------------------------------------------------------------------------------------------ */

/** Runs once for each loss of the device, on a thread of its own, with ZQ_GIGE_EXCEPTION_DEVICE_LOST. */
typedef void (*ZQ_GIGE_ExceptionCallBack)(uint32_t nMsgType, void* pUser);

/** Runs on the handle's event thread; the next event waits for it. */
typedef void (*ZQ_GIGE_EventCallBack)(ZQ_GIGE_EVENT_INFO* pstEvent, void* pUser);

/** The same for a Java binding. pEnvironment is what the attach hook returned on this thread. */
typedef void (*ZQ_GIGE_EventCallBackJava)(ZQ_GIGE_EVENT_INFO* pstEvent, void* pEnvironment, void* pUser);

/** Runs when an event thread starts, and returns that thread's environment. */
typedef void* (*ZQ_GIGE_JavaAttachHook)(void* pVirtualMachine);

/** Runs when an event thread ends. */
typedef void (*ZQ_GIGE_JavaDetachHook)(void* pVirtualMachine);

/** Runs on a result channel's receive thread; the channel's next result waits for it. */
typedef void (*ZQ_GIGE_TriggerCallBack)(GVMP_TRIGGER_INFO* pstTrigger, void* pUser);

#pragma GCC visibility push(default)

/* ------------------------------------------------------------------------------------------------------------------
 * Versions
 * ------------------------------------------------------------------------------------------------------------------ */

/** @return This library's version, a byte for each part: 0x02000004 is 2.0.0.4. */
uint32_t ZQ_GIGE_GetSDKVersion(void);

/** @return The version of the packet-filter driver, or 0 when there is none. The library works without it. */
uint32_t ZQ_GIGE_GetDriverVersion(void);

/* ------------------------------------------------------------------------------------------------------------------
 * Discovery
 * ------------------------------------------------------------------------------------------------------------------ */

/**
 * Opens sockets on each interface that the host has now. One thread at a time may use the object.
 *
 * @param bBroadcast  Not 0 for ZQ_GIGE_EnumDevice; ZQ_GIGE_GetDeviceInfo works either way.
 * @param nLocalPort  0 lets the system choose.
 * @return The object, to be freed with ZQ_GIGE_DestroyNetObject, or null.
 */
void* ZQ_GIGE_CreateNetObject(uint32_t bBroadcast, uint16_t nLocalPort);

/** Frees what ZQ_GIGE_CreateNetObject returned. Null is allowed. */
uint32_t ZQ_GIGE_DestroyNetObject(void* pNetObject);

/**
 * Asks on every interface who is there, and listens for one discovery time-out, however many answers keep coming.
 *
 * A device that is heard on two interfaces is listed twice. Finding none is a success.
 *
 * @param[out] pnDeviceCount  Entries filled in, at most nMaxCount.
 * @param bBroadcastAck       1 lets devices answer by broadcast, as those outside the host's subnet must.
 * @param nLayerMask          ZQ_GIGE_DISCOVER_* bits.
 */
uint32_t ZQ_GIGE_EnumDevice(void* pNetObject, int32_t* pnDeviceCount, ZQ_GIGE_DEVICE_INFO* pstDevices,
                            int32_t nMaxCount, uint32_t bBroadcastAck, uint32_t nLayerMask);

/** Sets the discovery time-out of the whole library: 1 to 0xFFFFFFFE, at first 100. */
uint32_t ZQ_GIGE_SetEnumDevTimeout(uint32_t nTimeoutMs);

/**
 * Asks one device to describe itself, and waits for the discovery time-out at most.
 *
 * @param[out] pstDevice  Null only tests whether the device answers.
 */
uint32_t ZQ_GIGE_GetDeviceInfo(void* pNetObject, uint32_t nHostIp, uint32_t nDeviceIp, uint16_t nGvcpPort,
                               ZQ_GIGE_DEVICE_INFO* pstDevice);

/**
 * Tells whether a device could be connected in a privilege mode. Asks once and waits 500 ms.
 *
 * @retval 0                              Nobody holds it, or a host controls it and the mode is ZQ_GIGE_ACCESS_MONITOR.
 * @retval ZQ_LYNSOR_E_GEV_ACCESS_DENIED  It is taken.
 */
uint32_t ZQ_GIGE_IsDeviceAccessible(uint32_t nHostIp, uint32_t nDeviceIp, uint16_t nGvcpPort, uint32_t nAccessMode);

/* ------------------------------------------------------------------------------------------------------------------
 * Handles and the connection
 * ------------------------------------------------------------------------------------------------------------------ */

/**
 * Makes a handle, which serves one device at a time.
 *
 * @param[out] pHandle  Untouched on failure.
 * @param bWriteLog     Not 0 keeps a log in the folder "ZqVaskLog" beside the library while the handle lives.
 * @param pDeviceTag    Names the device in log lines; 127 characters are kept.
 */
uint32_t ZQ_GIGE_CreateHandle(void** pHandle, uint32_t bWriteLog, const char* pDeviceTag);

/**
 * Stops, disconnects and frees the handle. No callback of it runs once this has returned. A device that was
 * streaming is left stopped.
 *
 * End the handle's frame calls first: they must not overlap this call.
 *
 * @retval ZQ_LYNSOR_E_CALLORDER  Called from the handle's event or trigger callback.
 */
uint32_t ZQ_GIGE_DestroyHandle(void* handle);

/**
 * Takes the privilege, reads the description file, opens the event channel and starts the heartbeat.
 *
 * A failure leaves the device free for other hosts.
 *
 * @param nConnectMode    ZQ_GIGE_CONNECT_*. ZQ_GIGE_CONNECT_PLAIN writes 3966 into pstIpInfo->nGvcpPort.
 * @param nPrivilegeMode  ZQ_GIGE_ACCESS_*, which also says what pPrivilegeArg points to.
 * @retval ZQ_LYNSOR_E_CALLORDER          Already connected. A lost device must be disconnected first, too.
 * @retval ZQ_LYNSOR_E_GEV_ACCESS_DENIED  Another host holds the device.
 * @retval ZQ_LYNSOR_E_GEV_REFUSED        The device wants a switchover key.
 */
uint32_t ZQ_GIGE_ConnectDevice(void* handle, uint32_t nConnectMode, ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo,
                               uint32_t nPrivilegeMode, const void* pPrivilegeArg);

/**
 * Stops the acquisition and gives the privilege back. Settings and callbacks stay for the next connection.
 *
 * @return The status of giving the privilege back: the handle is disconnected even if that failed.
 * @retval ZQ_LYNSOR_E_CALLORDER  Called from the handle's event or trigger callback; nothing was done.
 */
uint32_t ZQ_GIGE_DisConnectDevice(void* handle);

/** @return 1 from a connect until the disconnect or the loss of the device; 0 otherwise, and for a bad handle. */
int32_t ZQ_GIGE_IsDeviceConnected(void* handle);

/** Sets the callback that reports a lost device. Null removes it. */
uint32_t ZQ_GIGE_RegisterExceptionCallBack(void* handle, ZQ_GIGE_ExceptionCallBack pfnCallBack, void* pUser);

/**
 * Sets the device port that the next connection sends its commands to, whatever nGvcpPort of its record says. The
 * second port is unused.
 */
uint32_t ZQ_GIGE_SetControlPort(void* handle, uint16_t nGvcpPort, uint16_t nSecondPort);

/**
 * Sets the wait for each answer: up to 10000, at first 500. 0 derives it from the device's heartbeat time-out.
 *
 * No heartbeat is sent while a command waits. Keep the device's heartbeat time-out above this wait, or one lost command
 * costs the privilege. A lost heartbeat does not: during so long a wait it is repeated.
 *
 * A device may ask for more time with pending acknowledges, but a command ends with ZQ_LYNSOR_E_NET_EXCHANGE after
 * 10 s, or after the wait times the tries when that is longer, whatever it announces.
 */
uint32_t ZQ_GIGE_SetGvcpTimeout(void* handle, uint32_t nTimeoutMs);
uint32_t ZQ_GIGE_GetGvcpTimeout(void* handle, uint32_t* pnTimeoutMs);

/** Sets how often an unanswered command is sent again: up to 100, at first 3. */
uint32_t ZQ_GIGE_SetRetryGvcpTimes(void* handle, uint32_t nRetries);
uint32_t ZQ_GIGE_GetRetryGvcpTimes(void* handle, uint32_t* pnRetries);

/**
 * Names a register, not 0, to be written whenever exclusive access is granted without a login.
 *
 * A device that is locked to another region refuses the value, and the connect fails with ZQ_LYNSOR_E_GEV_8089.
 */
uint32_t ZQ_GIGE_SetAreaInfoConfig(void* handle, uint32_t nAddress, uint32_t nValue);

/* ------------------------------------------------------------------------------------------------------------------
 * Registers, memory and the description file. The handle must be connected.
 * ------------------------------------------------------------------------------------------------------------------ */

/** Reads a register and copies the first nLength bytes, at most 4, of its value in HOST byte order. */
uint32_t ZQ_GIGE_ReadReg(void* handle, void* pBuffer, uint32_t nAddress, uint32_t nLength);

/** Writes a register from nLength bytes, at most 4, in BIG-ENDIAN order. Missing low bytes are 0. */
uint32_t ZQ_GIGE_WriteReg(void* handle, const void* pBuffer, uint32_t nAddress, uint32_t nLength);

/** Reads device memory of any length, bytes as the device has them. */
uint32_t ZQ_GIGE_ReadMem(void* handle, void* pBuffer, uint32_t nAddress, uint32_t nLength);

/** Writes device memory. After a failure a leading part of it may have been written. */
uint32_t ZQ_GIGE_WriteMem(void* handle, const void* pBuffer, uint32_t nAddress, uint32_t nLength);

/**
 * Copies the device's GenICam description file, unzipped if need be, without a terminator.
 *
 * @param[out] pnLength            Bytes of text.
 * @retval ZQ_LYNSOR_E_BUFSMALL    A zipped file does not fit; *pnLength is the size it needs.
 * @retval ZQ_LYNSOR_E_PARAMETER   A plain file does not fit.
 * @retval ZQ_LYNSOR_E_BAD_PACKET  The archive is damaged, or the file is empty or longer than 16 MiB.
 */
uint32_t ZQ_GIGE_GetGenICamXML(void* handle, void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength);

/* ------------------------------------------------------------------------------------------------------------------
 * The device's address
 * ------------------------------------------------------------------------------------------------------------------ */

/**
 * Gives the device with this MAC address a new address until it restarts. Works across subnets; waits up to 8 s.
 *
 * @param nHostIp                The host interface to send on.
 * @param nCurrentIp             The device's address now, from which a refusal would come.
 * @retval ZQ_LYNSOR_E_GEV_BUSY  No answer came.
 */
uint32_t ZQ_GIGE_ForceIp(void* handle, uint16_t nMacHigh, uint32_t nMacLow, uint32_t nNewIp, uint32_t nSubnetMask,
                         uint32_t nDefaultGateway, uint32_t nHostIp, uint32_t nCurrentIp);

/**
 * Sets how the device gets its address when it starts.
 *
 * A handle that is not connected takes the privilege for this one write, from the last four arguments, which are
 * those of ZQ_GIGE_ConnectDevice.
 *
 * @param nIpConfig  ZQ_GIGE_IP_CONFIG_*.
 */
uint32_t ZQ_GIGE_SetIpConfig(void* handle, uint32_t nIpConfig, uint32_t nConnectMode,
                             const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, uint32_t nPrivilegeMode,
                             const void* pPrivilegeArg);

/* ------------------------------------------------------------------------------------------------------------------
 * Accounts
 *
 * User names and passwords have at most 16 characters, and a password that is being set at most 15. Wrong credentials
 * give one of the device's ZQ_LYNSOR_E_DEVICE_* statuses. Calls that take pstIpInfo need no connection.
 * ------------------------------------------------------------------------------------------------------------------ */

/** Sets the first account of a new device. Making the RSA key for the exchange can take a few seconds. */
uint32_t ZQ_GIGE_ActivateDevice(void* handle, const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, const char* pUserName,
                                const char* pPassword);

/** Removes the account. */
uint32_t ZQ_GIGE_DeactivateDevice(void* handle, const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, const char* pUserName,
                                  const char* pPassword);

/**
 * Proves credentials to the device.
 *
 * @param nMode                   ZQ_GIGE_AUTH_*. Any other value acts as ZQ_GIGE_AUTH_UPGRADE.
 * @retval ZQ_LYNSOR_E_CALLORDER  The handle is not in the state that the mode needs.
 * @retval ZQ_LYNSOR_E_GEV_BUSY   No answer to a broadcast proved within 2 s that it knew the password.
 */
uint32_t ZQ_GIGE_DeviceAuthorization(void* handle, const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, uint32_t nMode,
                                     const char* pUserName, const char* pPassword);

/** Changes a password. The handle must be connected. */
uint32_t ZQ_GIGE_ChangePassword(void* handle, const char* pUserName, const char* pOldPassword,
                                const char* pNewPassword);

/**
 * Gets the text for which a reset word is issued when the password is forgotten.
 *
 * @param[out] pnCodeLength      Characters of the code. A terminator follows them unless they fill the buffer.
 * @retval ZQ_LYNSOR_E_BUFSMALL  The code does not fit. 1024 bytes are enough.
 */
uint32_t ZQ_GIGE_GetDeviceCode(void* handle, const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, const char* pSerialNumber,
                               char* pCode, uint64_t nBufferSize, uint64_t* pnCodeLength);

/** Sets a new password with the reset word, of exactly 8 characters, that was issued for the device code. */
uint32_t ZQ_GIGE_ResetPassword(void* handle, const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, const char* pNewPassword,
                               const char* pResetWord);

/**
 * Reads how many logins have failed and whether the device has locked itself. A connected handle asks its own device.
 *
 * @retval ZQ_LYNSOR_E_GEV_BUSY  No answer came within 2 s.
 */
uint32_t ZQ_GIGE_GetDeviceAuthFailedInfo(void* handle, const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo,
                                         ZQ_GIGE_AUTH_FAILED_INFO* pstAuthFailedInfo);

/* ------------------------------------------------------------------------------------------------------------------
 * Acquisition
 * ------------------------------------------------------------------------------------------------------------------ */

/**
 * Opens a TCP server for each result channel that has none yet. Call it after the connect and before the start.
 *
 * A server keeps its host address and port until the handle is destroyed, so a connect from another host address needs
 * a new handle. It takes connections only from the device's address, that of the latest connect.
 * A new connection drops the frames that its channel has queued.
 */
uint32_t ZQ_GIGE_SetAcquisitionInfo(void* handle, const ZQ_GIGE_ACQUISITION_PARAM* pstParam);

/** Tell where a result channel's server listens. The caller writes both into the device, which then connects. */
uint32_t ZQ_GIGE_GetStreamChannelDestinationPort(void* handle, uint32_t nChannel, uint16_t* pnPort);
uint32_t ZQ_GIGE_GetStreamChannelDestinationAddress(void* handle, uint32_t nChannel, uint32_t* pnAddress);

/**
 * Gets ready to receive frames. Telling the device to send them is the caller's part.
 *
 * A GVSP stream takes the memory for its frames here: two buffers more than ZQ_GIGE_SetImageNodeNum says. They grow
 * for a larger frame. If that is chunk data, which tells its size only at its end, that one frame is lost.
 *
 * @retval ZQ_LYNSOR_E_CALLORDER  Already started.
 */
uint32_t ZQ_GIGE_StartAcquisition(void* handle, const ZQ_GIGE_START_PARAM* pstParam);

/**
 * Stops receiving, and ends every wait for a frame with ZQ_LYNSOR_E_NODATA.
 *
 * @return The status of telling the device: the handle is stopped even if that failed.
 * @retval ZQ_LYNSOR_E_CALLORDER  Not started.
 */
uint32_t ZQ_GIGE_StopAcquisition(void* handle);

/**
 * Ends waits at once until it is called again without their bits.
 *
 * @param nFastQuit  ZQ_GIGE_FAST_QUIT_* bits; 0 waits as usual.
 */
uint32_t ZQ_GIGE_SetFastQuit(void* handle, uint32_t nFastQuit);

/** Sets how many frames a channel queues, and how many it can lend: at first 1. Not while started. */
uint32_t ZQ_GIGE_SetImageNodeNum(void* handle, uint32_t nCount);

/** Stores a strategy, 0 to 3, but frames come oldest first under each of them. Not while started. */
uint32_t ZQ_GIGE_SetGrabStrategy(void* handle, uint32_t nStrategy);
uint32_t ZQ_GIGE_GetGrabStrategy(void* handle, uint32_t* pnStrategy);

/** Belongs to strategy 2, and gives ZQ_LYNSOR_E_SUPPORT even then. */
uint32_t ZQ_GIGE_SetOutputQueueSize(void* handle, uint32_t nSize);

/* ------------------------------------------------------------------------------------------------------------------
 * Frames. The forms without MSC use channel 0; a GVSP stream has only one channel and ignores the number.
 * ------------------------------------------------------------------------------------------------------------------ */

/**
 * Waits for the oldest frame of a channel and lends it without copying.
 *
 * @param[out] ppBuffer          Owned by the library; valid until ZQ_GIGE_MSC_FreeImageBuffer, a clear or a start.
 * @param nTimeoutMs             May be ZQ_GIGE_INFINITE.
 * @retval ZQ_LYNSOR_E_NODATA    No frame came in time, or the acquisition stopped.
 * @retval ZQ_LYNSOR_E_NOBUFFER  As many frames as ZQ_GIGE_SetImageNodeNum allows are lent already.
 * @retval ZQ_LYNSOR_E_CODEC     The frame was incomplete and has been dropped. There is nothing to free.
 */
uint32_t ZQ_GIGE_MSC_GetImageBuffer(void* handle, uint8_t** ppBuffer, ZQ_GIGE_FRAME_OUT_INFO* pstInfo,
                                    uint32_t nChannel, uint32_t nTimeoutMs);
uint32_t ZQ_GIGE_GetImageBuffer(void* handle, uint8_t** ppBuffer, ZQ_GIGE_FRAME_OUT_INFO* pstInfo, uint32_t nTimeoutMs);

/** Gives a lent frame back, on the channel that lent it. */
uint32_t ZQ_GIGE_MSC_FreeImageBuffer(void* handle, uint8_t* pBuffer, uint32_t nChannel);
uint32_t ZQ_GIGE_FreeImageBuffer(void* handle, uint8_t* pBuffer);

/**
 * Copies the image of the oldest frame of a channel.
 *
 * On a result channel this never waits, and the frame stays lent so that its result can be read through pChunkList,
 * even when the image did not fit. Give it back as pChunkList->pChunkData - nFrameLen.
 *
 * @retval ZQ_LYNSOR_E_BUFSMALL  The image does not fit; pstInfo->nFrameLen is its size.
 */
uint32_t ZQ_GIGE_MSC_GetOneFrameTimeout(void* handle, uint8_t* pBuffer, uint32_t nBufferSize,
                                        ZQ_GIGE_FRAME_OUT_INFO* pstInfo, uint32_t nChannel, uint32_t nTimeoutMs);
uint32_t ZQ_GIGE_GetOneFrameTimeout(void* handle, uint8_t* pBuffer, uint32_t nBufferSize,
                                    ZQ_GIGE_FRAME_OUT_INFO* pstInfo, uint32_t nTimeoutMs);

/** Drops every queued frame; result channels also take back what they have lent. Only while started. */
uint32_t ZQ_GIGE_ClearImageBuffer(void* handle);

/* ------------------------------------------------------------------------------------------------------------------
 * The GVSP stream. Settings take effect at the next start unless they say otherwise.
 *
 * The stream socket asks for a 15 MiB buffer, which the kernel caps at net.core.rmem_max. With the usual 208 KiB,
 * packets are lost whenever the receive thread is a millisecond late: set net.core.rmem_max=15728640.
 * ------------------------------------------------------------------------------------------------------------------ */

/**
 * Finds the largest stream packet that gets through, with test packets. While started it repeats the last result.
 *
 * The three limits are those of the device's feature "GevSCPSPacketSize".
 */
uint32_t ZQ_GIGE_GetOptimalPacketSize(void* handle, int64_t nMaximum, int64_t nIncrement, int64_t nMinimum,
                                      uint32_t* pnPacketSize);

/** Takes a ZQ_GIGE_TRANS_MODE_*, while connected and not started. The library receives through sockets in both. */
uint32_t ZQ_GIGE_SetNetTransMode(void* handle, uint32_t nMode);
uint32_t ZQ_GIGE_GetNetTransMode(void* handle, uint32_t* pnMode);

/** Sets the silence after which an unfinished frame is closed: at least 10, at first 30. */
uint32_t ZQ_GIGE_SetGvspTimeout(void* handle, uint32_t nTimeoutMs);
uint32_t ZQ_GIGE_GetGvspTimeout(void* handle, uint32_t* pnTimeoutMs);

/**
 * Sets whether lost packets are asked for again. Each connect to a capable device sets 1, 100 and 50. Not while
 * started.
 *
 * @param nMaxResendPercent     The share of a frame's packets beyond which the frame is given up.
 * @param nResendTimeoutMs      How long a frame waits for them, at most 10000. With resend off, a frame that misses
 *                              packets waits as long at most, and only until the next frame begins, for packets that
 *                              were merely overtaken.
 * @retval ZQ_LYNSOR_E_SUPPORT  The device cannot resend, or none has been connected yet.
 */
uint32_t ZQ_GIGE_SetResendEnable(void* handle, uint32_t bEnable, uint32_t nMaxResendPercent, uint32_t nResendTimeoutMs);

/** Sets how often a lost packet is asked for: at first 20. Resend must be on. */
uint32_t ZQ_GIGE_SetResendMaxRetryTimes(void* handle, uint32_t nRetries);
uint32_t ZQ_GIGE_GetResendMaxRetryTimes(void* handle, uint32_t* pnRetries);

/** Sets the time between two requests for a lost packet: at first 10. Resend must be on. */
uint32_t ZQ_GIGE_SetResendTimeInterval(void* handle, uint32_t nIntervalMs);
uint32_t ZQ_GIGE_GetResendTimeInterval(void* handle, uint32_t* pnIntervalMs);

/** With 1, frames with lost packets are dropped; with 0, as at first, they are delivered. Takes effect at once. */
uint32_t ZQ_GIGE_SetThrowAbnormalImage(void* handle, uint32_t bThrow);

/** Tells how many frames of the stream could be lent right now. */
uint32_t ZQ_GIGE_GetValidImageNum(void* handle, uint32_t* pnCount);

/** Copies the stream's counters. Before the handle's first start the record is left as it is. */
uint32_t ZQ_GIGE_GetNetTransInfo(void* handle, ZQ_GIGE_NET_TRANS_INFO* pstInfo);

/* ------------------------------------------------------------------------------------------------------------------
 * Events and triggers
 * ------------------------------------------------------------------------------------------------------------------ */

/**
 * Sets the callback of every event in the list, which is copied. Null removes it. Registrations outlast a reconnect.
 *
 * @retval ZQ_LYNSOR_E_SUPPORT  Not connected, or the device has no event channel.
 */
uint32_t ZQ_GIGE_RegisterAllEventCallBack(void* handle, ZQ_GIGE_EventCallBack pfnCallBack, void* pUser,
                                          const ZQ_LYNSOR_EVENT_LIST* pstEventList);
uint32_t ZQ_GIGE_RegisterAllEventCallBackJava(void* handle, ZQ_GIGE_EventCallBackJava pfnCallBack, void* pUser,
                                              const ZQ_LYNSOR_EVENT_LIST* pstEventList);

/**
 * Sets the callback of one event of the list, in place of the C or Java callback it had.
 *
 * @retval ZQ_LYNSOR_E_SUPPORT  As above, or the list lacks the name.
 */
uint32_t ZQ_GIGE_RegisterEventCallBack(void* handle, const char* pEventName, ZQ_GIGE_EventCallBack pfnCallBack,
                                       void* pUser, const ZQ_LYNSOR_EVENT_LIST* pstEventList);
uint32_t ZQ_GIGE_RegisterEventCallBackJava(void* handle, const char* pEventName, ZQ_GIGE_EventCallBackJava pfnCallBack,
                                           void* pUser, const ZQ_LYNSOR_EVENT_LIST* pstEventList);

/** Sets, for the whole library, how event threads attach to a Java virtual machine. Call it before connecting. */
uint32_t ZQ_GIGE_JavaAttachDetach(ZQ_GIGE_JavaAttachHook pfnAttach, ZQ_GIGE_JavaDetachHook pfnDetach,
                                  void* pVirtualMachine);

/** Sets the callback for the trigger messages of all result channels. Null removes it. */
uint32_t ZQ_GIGE_RegisterTriggerCallback(void* handle, ZQ_GIGE_TriggerCallBack pfnCallBack, void* pUser);

/* ------------------------------------------------------------------------------------------------------------------
 * The file channel: device memory over TCP, for transfers too large for ZQ_GIGE_ReadMem to be quick
 * ------------------------------------------------------------------------------------------------------------------ */

/** Connects to the device's file server, whose port is in its feature "GevPrivMCPHostPort". Tries for about 10 s. */
uint32_t ZQ_GIGE_FileAccessStart(void* handle, uint32_t nServerIp, uint16_t nServerPort);

/** Closes the file channel. A disconnect does so too. */
uint32_t ZQ_GIGE_FileAccessStop(void* handle);

/** Sets the bytes moved by one request: 1 to 0xF00000, at first 1 MiB. */
uint32_t ZQ_GIGE_SetFileAccessBlockSize(void* handle, uint32_t nBytes);

/** ZQ_GIGE_ReadMem and ZQ_GIGE_WriteMem over the file channel. */
uint32_t ZQ_GIGE_FileAccessReadMem(void* handle, void* pBuffer, uint32_t nAddress, uint32_t nLength);
uint32_t ZQ_GIGE_FileAccessWriteMem(void* handle, const void* pBuffer, uint32_t nAddress, uint32_t nLength);

/* ------------------------------------------------------------------------------------------------------------------
 * Firmware upgrade
 * ------------------------------------------------------------------------------------------------------------------ */

/**
 * Starts sending a firmware file to the connected device and returns. A disconnect cancels the upgrade.
 *
 * @retval ZQ_LYNSOR_E_LOCAL_FILE  The file cannot be opened, or is empty.
 * @retval ZQ_LYNSOR_E_GEV_BUSY    An upgrade runs, or has sent its whole file since the last disconnect.
 */
uint32_t ZQ_GIGE_LocalUpgrade(void* handle, const char* pFilePath);

/**
 * Tells how the upgrade is going. It is done when the progress is 100 and the status 0; the device then restarts.
 *
 * @retval ZQ_LYNSOR_E_UPGRADE_REFUSED  The device does not take this file.
 * @retval ZQ_LYNSOR_E_UPGRADE_FAILED   The device reported a failure or stopped reporting, or a disconnect came first.
 */
uint32_t ZQ_GIGE_GetUpgradeProcess(void* handle, uint32_t* pnProgress);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

#endif /* ZQ_GIGEVISION_H */
