/**
 * @file
 * The interface of libZqLynsor: find GigE Vision code readers, configure them and take their results.
 *
 * The usual road, which examples/read_codes.c walks:
 *
 *     ZQ_LYNSOR_EnumDevices -> ZQ_LYNSOR_CreateHandle -> ZQ_LYNSOR_OpenDevice -> ZQ_LYNSOR_StartGrabbing
 *         -> ZQ_LYNSOR_GetOneFrameTimeoutForCodeReader, or an image callback
 *         -> ZQ_LYNSOR_StopGrabbing -> ZQ_LYNSOR_CloseDevice -> ZQ_LYNSOR_DestroyHandle
 *
 * Statuses. Unless it says otherwise a function returns ZQ_LYNSOR_OK or a ZQ_LYNSOR_E_* value. These three are not
 * repeated at every function: ZQ_LYNSOR_E_HANDLE for a null, unknown or destroyed handle, ZQ_LYNSOR_E_PARAMETER for a
 * null pointer, and ZQ_LYNSOR_E_CALLORDER for a handle that is not in the state the function asks for. The reason for
 * a failure is in the log, in the folder "ZqVaskLog" beside the library.
 *
 * Threads. Any thread may call any function. Calls on one handle run one after the other, except the two polls and
 * ZQ_LYNSOR_GetFileAccessProgress, which run beside the others.
 *
 * Callbacks run on threads of the library and may call the library, with two limits. While another call waits for a
 * callback's thread to end, that thread's calls on the handle give ZQ_LYNSOR_E_CALLORDER. So does a call that would
 * wait for the thread it is made on: an open, a start or a destroy from an image or channel-id callback, and an open,
 * a close or a destroy from a trigger or event callback. The exception callback is free to make any of these. Every
 * callback stays registered through a close and a new open.
 *
 * Addresses are 32-bit numbers whose most significant byte is the first number of the dotted form. Texts in fixed
 * fields are not terminated when they fill the field.
 */
#ifndef ZQ_LYNSOR_H
#define ZQ_LYNSOR_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* clang-format off */

/** The version that ZQ_LYNSOR_GetVersion answers: one byte each for major, minor, revision and build. */
#define ZQ_LYNSOR_SDK_VERSION 0x1000004u

/** As a time-out: wait without limit. */
#define ZQ_LYNSOR_INFINITE 0xFFFFFFFFu

/* ---- Statuses --------------------------------------------------------------------------------------------------- */

#define ZQ_LYNSOR_OK                    0x00000000u

#define ZQ_LYNSOR_E_HANDLE              0x82000000u /**< Invalid or unknown handle. */
#define ZQ_LYNSOR_E_SUPPORT             0x82000001u /**< Not supported. */
#define ZQ_LYNSOR_E_BUFOVER             0x82000002u /**< A value is longer than its fixed field. */
#define ZQ_LYNSOR_E_CALLORDER           0x82000003u /**< Wrong call order or state. */
#define ZQ_LYNSOR_E_PARAMETER           0x82000004u /**< Bad or null parameter. */
#define ZQ_LYNSOR_E_RESOURCE            0x82000006u /**< Out of memory, threads or sockets. */
#define ZQ_LYNSOR_E_NODATA              0x82000007u /**< No data within the time-out. */
#define ZQ_LYNSOR_E_NOMODULE            0x82000008u /**< A required module is missing. */
#define ZQ_LYNSOR_E_DRIVER_VERSION      0x82000009u /**< The packet-filter driver has an unsuitable version. */
#define ZQ_LYNSOR_E_BUFSMALL            0x8200000Au /**< The caller's buffer is too small. */
#define ZQ_LYNSOR_E_CODEC               0x8200000Bu /**< An image cannot be encoded or decoded, or is incomplete. */
#define ZQ_LYNSOR_E_LOADLIB             0x8200000Cu /**< A shared library or one of its functions is not loaded. */
#define ZQ_LYNSOR_E_NOBUFFER            0x8200000Du /**< No free buffer node. */
#define ZQ_LYNSOR_E_LOCAL_FILE          0x8200000Fu /**< A local file cannot be opened or read, or is empty. */
#define ZQ_LYNSOR_E_SHORT_HEADER        0x82000012u /**< A result message is shorter than its header. */
#define ZQ_LYNSOR_E_DECRYPT             0x82000018u /**< The device's encrypted answer cannot be decrypted. */
#define ZQ_LYNSOR_E_UNKNOWN             0x820000FFu /**< Unspecified failure, or a failure of an algorithm. */

/* Feature access. */
#define ZQ_LYNSOR_E_GC_GENERIC          0x82000100u /**< No such feature, one of another type, or a general error. */
#define ZQ_LYNSOR_E_GC_ARGUMENT         0x82000101u /**< Invalid argument. */
#define ZQ_LYNSOR_E_GC_RANGE            0x82000102u /**< The value is out of range. */
#define ZQ_LYNSOR_E_GC_PROPERTY         0x82000103u /**< A property in the description file is wrong. */
#define ZQ_LYNSOR_E_GC_RUNTIME          0x82000104u /**< Run-time error. */
#define ZQ_LYNSOR_E_GC_LOGICAL          0x82000105u /**< Logical error. */
#define ZQ_LYNSOR_E_GC_ACCESS           0x82000106u /**< The feature cannot be read or written at present. */
#define ZQ_LYNSOR_E_GC_TIMEOUT          0x82000107u /**< Time-out. */
#define ZQ_LYNSOR_E_GC_DYNAMICCAST      0x82000108u /**< A node does not have the type that another expects. */

/* The device and the network. */
#define ZQ_LYNSOR_E_GEV_NOT_IMPLEMENTED 0x82000200u /**< The device does not know the command. */
#define ZQ_LYNSOR_E_GEV_INVALID_ADDRESS 0x82000201u /**< The device has no such address. */
#define ZQ_LYNSOR_E_GEV_WRITE_PROTECT   0x82000202u /**< The address cannot be written. */
#define ZQ_LYNSOR_E_GEV_ACCESS_DENIED   0x82000203u /**< Another application holds the device. */
#define ZQ_LYNSOR_E_GEV_BUSY            0x82000204u /**< The device is busy, or answered without data. */
#define ZQ_LYNSOR_E_BAD_PACKET          0x82000205u /**< A wrong answer, a bad packet or an unknown result event. */
#define ZQ_LYNSOR_E_NET_EXCHANGE        0x82000206u /**< No answer, a network error, or the device is gone. */
#define ZQ_LYNSOR_E_GEV_8088            0x82000208u /**< The device answered status 0x8088. */
#define ZQ_LYNSOR_E_GEV_80FE            0x8200020Eu /**< The device answered status 0x80FE. */
#define ZQ_LYNSOR_E_GEV_REFUSED         0x8200020Fu /**< The device refused the request. */
#define ZQ_LYNSOR_E_GEV_8089            0x82000211u /**< The device answered status 0x8089: wrong area value. */
#define ZQ_LYNSOR_E_IP_CONFLICT         0x82000221u /**< Another enumerated device has the same address. */
#define ZQ_LYNSOR_E_UPGRADE_REFUSED     0x82000400u /**< The device refused the firmware. */
#define ZQ_LYNSOR_E_UPGRADE_FAILED      0x82000403u /**< The upgrade failed, or its progress stalled. */
#define ZQ_LYNSOR_E_INTER_EVENT_TIMEOUT 0x82000507u /**< A bounded wait inside the library ran out. */

/** The device's own account and security statuses 0x86nn arrive as ZQ_LYNSOR_E_DEVICE_STATUS + 0xnn. */
#define ZQ_LYNSOR_E_DEVICE_STATUS       0x82000600u
#define ZQ_LYNSOR_E_DEVICE_8601         0x82000601u
#define ZQ_LYNSOR_E_DEVICE_8602         0x82000602u
#define ZQ_LYNSOR_E_DEVICE_8603         0x82000603u
#define ZQ_LYNSOR_E_DEVICE_8604         0x82000604u
#define ZQ_LYNSOR_E_DEVICE_8605         0x82000605u
#define ZQ_LYNSOR_E_DEVICE_8606         0x82000606u
#define ZQ_LYNSOR_E_DEVICE_8607         0x82000607u
#define ZQ_LYNSOR_E_DEVICE_8608         0x82000608u
#define ZQ_LYNSOR_E_DEVICE_8609         0x82000609u
#define ZQ_LYNSOR_E_DEVICE_860A         0x8200060Au
#define ZQ_LYNSOR_E_DEVICE_860B         0x8200060Bu
#define ZQ_LYNSOR_E_DEVICE_860C         0x8200060Cu
#define ZQ_LYNSOR_E_DEVICE_860D         0x8200060Du
#define ZQ_LYNSOR_E_DEVICE_860E         0x8200060Eu /**< Also: the host cannot build the device code. */
#define ZQ_LYNSOR_E_DEVICE_860F         0x8200060Fu /**< Also: key generation or encoding failed on the host. */
#define ZQ_LYNSOR_E_DEVICE_8610         0x82000610u
#define ZQ_LYNSOR_E_DEVICE_8611         0x82000611u
#define ZQ_LYNSOR_E_DEVICE_8612         0x82000612u
#define ZQ_LYNSOR_E_DEVICE_8613         0x82000613u

/* ---- Devices ---------------------------------------------------------------------------------------------------- */

/** The only transport-layer type. */
#define ZQ_LYNSOR_GIGE_DEVICE 1u

/* Device classes: which form of discovery an enumeration sends. */
#define ZQ_LYNSOR_DEVICE_CLASS_STANDARD  0u /**< GigE Vision discovery. */
#define ZQ_LYNSOR_DEVICE_CLASS_PORT_3966 1u /**< Discovery on port 3966; the list is always empty. */
#define ZQ_LYNSOR_DEVICE_CLASS_COMMAND_6 2u /**< Devices that answer the discovery command 0x0006. */
#define ZQ_LYNSOR_DEVICE_CLASS_PORT_8000 3u /**< Devices that answer discovery on port 8000. */
#define ZQ_LYNSOR_DEVICE_CLASS_COMMAND_7 4u /**< Devices that answer the discovery command 0x0007. */

/* Business types: what a handle treats its device as. */
#define ZQ_LYNSOR_BUSINESS_CODE_READER  0u
#define ZQ_LYNSOR_BUSINESS_SMART_CAMERA 1u /**< Not supported: ZQ_LYNSOR_CreateHandle refuses it. */

/* Access modes: the control privilege that an open asks for. */
#define ZQ_LYNSOR_ACCESS_EXCLUSIVE               1u /**< Nobody else may read or write. The usual choice. */
#define ZQ_LYNSOR_ACCESS_EXCLUSIVE_WITH_KEY      2u /**< The same, taken over with the switchover key. */
#define ZQ_LYNSOR_ACCESS_CONTROL                 3u /**< Others may read. */
#define ZQ_LYNSOR_ACCESS_CONTROL_WITH_KEY        4u /**< The same, taken over with the switchover key. */
#define ZQ_LYNSOR_ACCESS_CONTROL_SWITCHABLE      5u /**< Control that others may take over. */
#define ZQ_LYNSOR_ACCESS_CONTROL_SWITCHABLE_KEY  6u /**< Control that others may take over with the key. */
#define ZQ_LYNSOR_ACCESS_MONITOR                 7u /**< Read only, beside a controlling application. */
#define ZQ_LYNSOR_ACCESS_EXCLUSIVE_WITH_PASSWORD 8u /**< Exclusive, after a login to a device account. */

/* IP configurations for ZQ_LYNSOR_GIGE_SetIpConfig. Each falls back to a link-local address. */
#define ZQ_LYNSOR_IP_CFG_LLA    0x04000000u
#define ZQ_LYNSOR_IP_CFG_STATIC 0x05000000u
#define ZQ_LYNSOR_IP_CFG_DHCP   0x06000000u

/* Modes of ZQ_LYNSOR_DeviceAuthorization. */
#define ZQ_LYNSOR_AUTH_BROADCAST 0u /**< Check an account by broadcast; the handle must be closed. */
#define ZQ_LYNSOR_AUTH_UPGRADE   1u /**< Allow a firmware upgrade; the handle must be closed. */
#define ZQ_LYNSOR_AUTH_CONNECTED 2u /**< Check an account over the connection; the handle must be open. */

/** The message of the exception callback: the device no longer answers. */
#define ZQ_LYNSOR_EXCEPTION_DEVICE_OFFLINE 0x8001u

#define ZQ_LYNSOR_MAX_DEVICES  256
#define ZQ_LYNSOR_MAX_CHANNELS 16

/** What a device says about itself when it is discovered. */
typedef struct ZQ_JT_DEVICE_INFO
{
    uint16_t nMajorVer;              /**< Of GigE Vision. */
    uint16_t nMinorVer;
    uint32_t nMacAddrHigh;           /**< The two upper bytes of the MAC address. */
    uint32_t nMacAddrLow;            /**< Its four lower bytes. */
    uint32_t nTLayerType;            /**< ZQ_LYNSOR_GIGE_DEVICE. */
    uint32_t nDeviceType;            /**< The device's type code, or 0. */
    uint32_t nEnumerated;            /**< 1 in a record that ZQ_LYNSOR_EnumDevices made. */
    uint32_t nReserved[5];
    uint32_t nIpCfgOption;           /**< Supported: 0x1 static, 0x2 DHCP, 0x4 link-local. */
    uint32_t nIpCfgCurrent;          /**< In use: the same bits. */
    uint32_t nCurrentIp;
    uint32_t nCurrentSubNetMask;
    uint32_t nDefaultGateway;
    char     chManufacturerName[32];
    char     chModelName[32];
    char     chDeviceVersion[32];
    char     chManufacturerSpecificInfo[48];
    char     chSerialNumber[16];
    char     chUserDefinedName[16];
    uint32_t nHostIp;                /**< The host interface on which the device answered. */
    uint32_t nVendorWord;            /**< Bytes 72..75 of the discovery answer. */
    uint32_t nMulticastWord;         /**< Bytes 16..17; not 0: the device has no multicast status. */
    uint8_t  nAckByte32;             /**< This and the rest: the maker's bytes of the answer, by position. */
    uint8_t  nAckByte33;
    uint8_t  nAckByte36;
    uint8_t  nAckByte37;
    uint16_t nAckWord38;
    uint8_t  nAckByte34;
    uint8_t  nReservedByte;
} ZQ_JT_DEVICE_INFO;

/** One device. The record may be copied and kept. */
typedef struct ZQ_LYNSOR_DEVICE_INFO
{
    ZQ_JT_DEVICE_INFO stDevice;
    uint32_t          nReserved[81];
} ZQ_LYNSOR_DEVICE_INFO;

typedef struct ZQ_LYNSOR_DEVICE_INFO_LIST
{
    uint32_t               nDeviceNum;
    ZQ_LYNSOR_DEVICE_INFO* pDeviceInfo[ZQ_LYNSOR_MAX_DEVICES]; /**< The library's, until the next enumeration. */
} ZQ_LYNSOR_DEVICE_INFO_LIST;

/** Settings of a handle. */
typedef struct ZQ_LYNSOR_CONFIG
{
    uint32_t bRotateWaybill;   /**< Not 0: cut-outs that are wider than tall are turned clockwise by 90 degrees. */
    uint32_t nFrameNodeNum;    /**< Frames that each channel can queue, 1..12; 0 means 6. */
    uint32_t nFrameBufferSize; /**< Bytes set aside for each polled image; 0 means 10 MiB. It grows when needed. */
} ZQ_LYNSOR_CONFIG;

/** An account of the device, for ZQ_LYNSOR_ACCESS_EXCLUSIVE_WITH_PASSWORD. Clear the record before filling it. */
typedef struct ZQ_LYNSOR_LOGIN_INFO
{
    char chUserName[16];
    char chPassword[32]; /**< At most 16 characters, terminated. */
} ZQ_LYNSOR_LOGIN_INFO;

typedef struct ZQ_LYNSOR_OPEN_PARAM
{
    uint32_t nAccessMode;    /**< ZQ_LYNSOR_ACCESS_*. */
    void*    pSwitchoverKey; /**< Modes 2, 4 and 6: a uint16_t key. Mode 8: a ZQ_LYNSOR_LOGIN_INFO. Else null. */
    uint32_t nReserved[2];
} ZQ_LYNSOR_OPEN_PARAM;

/** How close a device is to locking its accounts. */
typedef struct ZQ_LYNSOR_AUTH_FAILED_INFO
{
    uint16_t nFailedTimes; /**< Failed logins so far. */
    uint16_t nRemainTimes; /**< Attempts left. */
    uint8_t  bLocked;
    uint8_t  byReserved;
    uint16_t nLockTime;    /**< In the device's own unit. */
} ZQ_LYNSOR_AUTH_FAILED_INFO;

/* ---- Features --------------------------------------------------------------------------------------------------- */

/* What may be done with a feature at present (ZQ_LYNSOR_XML_GetNodeAccessMode). */
#define ZQ_LYNSOR_NODE_ACCESS_NI 0u /**< Not implemented. */
#define ZQ_LYNSOR_NODE_ACCESS_NA 1u /**< Not available. */
#define ZQ_LYNSOR_NODE_ACCESS_WO 2u /**< Write only. */
#define ZQ_LYNSOR_NODE_ACCESS_RO 3u /**< Read only. */
#define ZQ_LYNSOR_NODE_ACCESS_RW 4u /**< Read and write. */

/* The type of a feature (ZQ_LYNSOR_XML_GetNodeInterfaceType). */
#define ZQ_LYNSOR_NODE_TYPE_VALUE       0u
#define ZQ_LYNSOR_NODE_TYPE_BASE        1u
#define ZQ_LYNSOR_NODE_TYPE_INTEGER     2u
#define ZQ_LYNSOR_NODE_TYPE_BOOLEAN     3u
#define ZQ_LYNSOR_NODE_TYPE_COMMAND     4u
#define ZQ_LYNSOR_NODE_TYPE_FLOAT       5u
#define ZQ_LYNSOR_NODE_TYPE_STRING      6u
#define ZQ_LYNSOR_NODE_TYPE_REGISTER    7u
#define ZQ_LYNSOR_NODE_TYPE_CATEGORY    8u
#define ZQ_LYNSOR_NODE_TYPE_ENUMERATION 9u
#define ZQ_LYNSOR_NODE_TYPE_ENUM_ENTRY  10u
#define ZQ_LYNSOR_NODE_TYPE_PORT        11u

#define ZQ_LYNSOR_MAX_ENUM_VALUES 64

typedef struct ZQ_LYNSOR_INT_VALUE_EX
{
    int64_t  nCurValue;
    int64_t  nMax;
    int64_t  nMin;
    int64_t  nInc; /**< Valid values are nMin plus a multiple of this. */
    uint32_t nReserved[16];
} ZQ_LYNSOR_INT_VALUE_EX;

typedef struct ZQ_LYNSOR_FLOAT_VALUE
{
    float    fCurValue;
    float    fMax;
    float    fMin;
    uint32_t nReserved[4];
} ZQ_LYNSOR_FLOAT_VALUE;

typedef struct ZQ_LYNSOR_ENUM_VALUE
{
    uint32_t nCurValue;
    uint32_t nSupportedNum;
    uint32_t nSupportedValue[ZQ_LYNSOR_MAX_ENUM_VALUES]; /**< The first nSupportedNum are written. */
    uint32_t nReserved[4];
} ZQ_LYNSOR_ENUM_VALUE;

typedef struct ZQ_LYNSOR_STRING_VALUE
{
    char     chCurValue[256]; /**< Terminated. */
    int64_t  nMaxLength;      /**< The longest text that the feature can hold. */
    uint32_t nReserved[2];
} ZQ_LYNSOR_STRING_VALUE;

typedef struct ZQ_LYNSOR_STRING_VALUE_EX
{
    char*    pBuffer;     /**< In: the caller's buffer, which receives the terminated text. */
    uint32_t nBufferSize; /**< In: its size in bytes. */
    int64_t  nMaxLength;  /**< Out: the longest text that the feature can hold. */
} ZQ_LYNSOR_STRING_VALUE_EX;

/* ---- Results ---------------------------------------------------------------------------------------------------- */

/* Pixel types. A reader sends JPEG; in raw mode any GigE Vision pixel format may appear. */
#define ZQ_LYNSOR_PIXEL_JPEG  0x80180001u
#define ZQ_LYNSOR_PIXEL_MONO8 0x01080001u
#define ZQ_LYNSOR_PIXEL_RGB8  0x02180014u
#define ZQ_LYNSOR_PIXEL_BGR8  0x02180015u

/* Result events: what a frame carries beside its image. */
#define ZQ_LYNSOR_RESULT_CODES                 50000u /**< Codes of up to 256 bytes. */
#define ZQ_LYNSOR_RESULT_CODES_WAYBILL         50004u /**< The same with waybill boxes. */
#define ZQ_LYNSOR_RESULT_CODES_QUALITY_WAYBILL 50005u /**< The same with quality grades. */
#define ZQ_LYNSOR_RESULT_LONG_CODES            50006u /**< Codes of up to 4096 bytes with quality grades. */
#define ZQ_LYNSOR_RESULT_LONG_CODES_OCR        50007u /**< The same with waybill boxes and OCR rows. */
#define ZQ_LYNSOR_RESULT_COUNT_ONLY            50008u /**< A code count; the entries are empty. */
#define ZQ_LYNSOR_RESULT_AGV                   50009u /**< AGV drawing information. */

/* Code types. Any other value is the device's own number for a symbology, passed on unchanged. */
#define ZQ_LYNSOR_CODE_2D_KIND_1   1u    /**< Two-dimensional; the device's types 129 and 10001. */
#define ZQ_LYNSOR_CODE_2D_KIND_2   2u    /**< Two-dimensional; the device's types 130 and 10002. */
#define ZQ_LYNSOR_CODE_2D_KIND_3   131u  /**< Two-dimensional; the device's type 131. */
#define ZQ_LYNSOR_CODE_DEVICE_BASE 1000u /**< The device's types 0, 1 and 2 arrive as 1000, 1001 and 1002. */

/* Image types, of waybill images and for ZQ_LYNSOR_SaveImage. */
#define ZQ_LYNSOR_IMAGE_NONE 0u
#define ZQ_LYNSOR_IMAGE_GRAY 1u /**< One byte a pixel, rows without a gap. */
#define ZQ_LYNSOR_IMAGE_JPEG 2u
#define ZQ_LYNSOR_IMAGE_BMP  3u

#define ZQ_LYNSOR_MAX_CODES       300
#define ZQ_LYNSOR_MAX_CODE_LEN    4096
#define ZQ_LYNSOR_MAX_WAYBILLS    50
#define ZQ_LYNSOR_MAX_OCR_ROWS    100
#define ZQ_LYNSOR_MAX_OCR_LEN     128
#define ZQ_LYNSOR_MAX_AGV_POINTS  32
#define ZQ_LYNSOR_MAX_AGV_BOXES   20
#define ZQ_LYNSOR_MAX_AGV_STR_LEN 255

/** A position in the image, in pixels. */
typedef struct ZQ_LYNSOR_POINT
{
    int32_t x;
    int32_t y;
} ZQ_LYNSOR_POINT;

/**
 * Print quality of a code, as the device grades it. With 2D quality the fields from nOverallGrade to fRMScore are
 * filled. With 1D quality the first four grades, fSCScore, fModScore and the 1D fields are. The rest is zero.
 */
typedef struct ZQ_LYNSOR_CODE_QUALITY
{
    uint32_t nOverallGrade;
    uint32_t nDecodeGrade;
    uint32_t nSCGrade;     /**< Symbol contrast. */
    uint32_t nModGrade;    /**< Modulation. */
    uint32_t nFPDGrade;    /**< Fixed pattern damage. */
    uint32_t nANGrade;     /**< Axial non-uniformity. */
    uint32_t nGNGrade;     /**< Grid non-uniformity. */
    uint32_t nUECGrade;    /**< Unused error correction. */
    uint32_t nPGHGrade;    /**< Print growth, horizontal. */
    uint32_t nPGVGrade;    /**< Print growth, vertical. */
    float    fSCScore;
    float    fModScore;
    float    fFPDScore;
    float    fANScore;
    float    fGNScore;
    float    fUECScore;
    float    fPGHScore;
    float    fPGVScore;
    uint32_t nRMGrade;     /**< Reflectance margin. */
    float    fRMScore;
    uint32_t n1DEdgeGrade; /**< Edge determination. */
    uint32_t n1DMinRGrade; /**< Minimum reflectance. */
    uint32_t n1DMinEGrade; /**< Minimum edge contrast. */
    uint32_t n1DDcdGrade;  /**< Decodability. */
    uint32_t n1DDefGrade;  /**< Defects. */
    uint32_t n1DQZGrade;   /**< Quiet zone. */
    float    f1DEdgeScore;
    float    f1DMinRScore;
    float    f1DMinEScore;
    float    f1DDcdScore;
    float    f1DDefScore;
    float    f1DQZScore;
    uint32_t nReserved[18];
} ZQ_LYNSOR_CODE_QUALITY;

/** One decoded code. Fields that the frame's result event does not carry are zero. */
typedef struct ZQ_LYNSOR_CODE_INFO
{
    uint32_t               nID;                            /**< The device's number for the code. */
    char                   chCode[ZQ_LYNSOR_MAX_CODE_LEN]; /**< Any bytes, NOT terminated: print with "%.*s". */
    uint32_t               nLen;                           /**< Bytes in chCode. */
    uint32_t               nCodeType;                      /**< ZQ_LYNSOR_CODE_*, or the device's own number. */
    ZQ_LYNSOR_POINT        stCorner[4];
    ZQ_LYNSOR_CODE_QUALITY stQuality;
    int32_t                nAngle;                         /**< In tenths of a degree. */
    uint32_t               nTriggerIndex;
    uint32_t               nReserved1;
    uint16_t               nDeviceValue;                   /**< The device's own; passed on unread. */
    uint16_t               nPPM;                           /**< Pixels per module. */
    uint16_t               nAlgoCost;                      /**< The device's time for decoding the code. */
    uint16_t               nSharpness;
    bool                   bHas2DQuality;
    int32_t                nScore;
    int32_t                nHas1DQuality;                  /**< 1 when stQuality holds 1D grades. */
    int32_t                nTotalCost;                     /**< The device's time for the whole processing. */
    uint32_t               nTriggerTimeTvHigh;             /**< The device's two trigger times, each in two halves. */
    uint32_t               nTriggerTimeTvLow;
    uint32_t               nTriggerTimeUtvHigh;
    uint32_t               nTriggerTimeUtvLow;
    uint16_t               nPollingIndex;                  /**< Which of the device's parameter sets read the code. */
    uint16_t               nRoiIndex;                      /**< The region of interest in which it was read. */
    uint32_t               nReserved2[58];
} ZQ_LYNSOR_CODE_INFO;

/** The codes of a frame. At 1.4 MB it does not belong on a stack. */
typedef struct ZQ_LYNSOR_CODEREADER_RESULT_BCR
{
    uint32_t            nCodeNum;
    ZQ_LYNSOR_CODE_INFO stCode[ZQ_LYNSOR_MAX_CODES];
    uint16_t            nNoReadNum; /**< Codes that the device saw and could not read. */
    uint16_t            nReserved[15];
} ZQ_LYNSOR_CODEREADER_RESULT_BCR;

/** One waybill label: its box and, after the waybill algorithm, its image. */
typedef struct ZQ_LYNSOR_WAYBILL_INFO
{
    float    fCenterX;
    float    fCenterY;
    float    fWidth;     /**< With an image: its size before any turn that ZQ_LYNSOR_CONFIG asks for. */
    float    fHeight;
    float    fAngle;     /**< In degrees. */
    float    fConfidence;
    uint8_t* pImage;     /**< Null without an image. The library's; valid as long as the frame's own image. */
    uint32_t nImageLen;
    int32_t  nOcrRowNum; /**< OCR rows on this waybill. */
    uint32_t nReserved[12];
} ZQ_LYNSOR_WAYBILL_INFO;

typedef struct ZQ_LYNSOR_CODEREADER_WAYBILL_LIST
{
    uint32_t               nWaybillNum;
    uint32_t               nImageType; /**< ZQ_LYNSOR_IMAGE_*: the form of every pImage. */
    ZQ_LYNSOR_WAYBILL_INFO stWaybill[ZQ_LYNSOR_MAX_WAYBILLS];
    uint32_t               nOcrRowNum; /**< OCR rows of the whole frame. */
    uint32_t               nReserved[3];
} ZQ_LYNSOR_CODEREADER_WAYBILL_LIST;

/** One row of text that the device read. */
typedef struct ZQ_LYNSOR_OCR_INFO
{
    uint32_t nID;                           /**< The device's own; passed on unread. */
    uint32_t nLen;                          /**< As sent. Above ZQ_LYNSOR_MAX_OCR_LEN chText is empty. */
    char     chText[ZQ_LYNSOR_MAX_OCR_LEN]; /**< Not terminated when it fills the field. */
    float    fCharConfidence;
    int32_t  nCenterX;
    int32_t  nCenterY;
    int32_t  nWidth;
    int32_t  nHeight;
    float    fAngle;                        /**< In degrees. */
    float    fDetectConfidence;
    uint16_t nAlgoCost;
    uint16_t nReserved[63];
} ZQ_LYNSOR_OCR_INFO;

typedef struct ZQ_LYNSOR_CODEREADER_OCR_INFO_LIST
{
    uint32_t           nOcrNum;
    ZQ_LYNSOR_OCR_INFO stOcr[ZQ_LYNSOR_MAX_OCR_ROWS];
    uint32_t           nReserved[8];
} ZQ_LYNSOR_CODEREADER_OCR_INFO_LIST;

typedef struct ZQ_LYNSOR_AGV_POINT
{
    ZQ_LYNSOR_POINT stCenter;
    int32_t         nColor[4];
    int32_t         nRadius;
} ZQ_LYNSOR_AGV_POINT;

typedef struct ZQ_LYNSOR_AGV_BOX
{
    ZQ_LYNSOR_POINT stCorner[4];
    int32_t         nColor[4];
    int32_t         nEdgeWidth;
} ZQ_LYNSOR_AGV_BOX;

/** What an AGV reader wants drawn over its image. The counts are as sent and MAY EXCEED the arrays. */
typedef struct ZQ_LYNSOR_AGV_INFO
{
    uint32_t            nPointNum;
    ZQ_LYNSOR_AGV_POINT stPoint[ZQ_LYNSOR_MAX_AGV_POINTS];
    uint32_t            nBoxNum;
    ZQ_LYNSOR_AGV_BOX   stBox[ZQ_LYNSOR_MAX_AGV_BOXES];
    uint32_t            nStringLen;                          /**< Above ZQ_LYNSOR_MAX_AGV_STR_LEN chString is empty. */
    char                chString[ZQ_LYNSOR_MAX_AGV_STR_LEN]; /**< Not terminated when it fills the field. */
    uint8_t             byReserved[33];
} ZQ_LYNSOR_AGV_INFO;

/**
 * One frame. The library sets the four pointers, never to null; they are valid as long as the frame's image, and what
 * they point to is for reading only. A frame whose message was damaged is still delivered, with the entries that
 * could be read. A frame whose channel id is not below the device's channel count reaches only a callback for all
 * channels; otherwise it is dropped, and the log says so once for each such id and open.
 */
typedef struct ZQ_LYNSOR_CODEREADER_FRAME_INFO
{
    uint16_t                            nWidth;
    uint16_t                            nHeight;
    uint32_t                            nReserved1;
    uint64_t                            enPixelType;   /**< ZQ_LYNSOR_PIXEL_*, or another GigE Vision format. */
    uint32_t                            nTriggerIndex;
    uint32_t                            nFrameNum;
    uint32_t                            nFrameLen;     /**< Bytes of image data. */
    uint32_t                            nTimeStampHigh; /**< The device's clock. */
    uint32_t                            nTimeStampLow;
    uint32_t                            nFalseTrigger; /**< Result word 1: not 0 for a false trigger. */
    uint32_t                            nFocusScore;   /**< Result word 2. */
    bool                                bHasCode;      /**< The code count is not 0. */
    ZQ_LYNSOR_CODEREADER_WAYBILL_LIST*  pstWaybillList;
    uint32_t                            nEventID;      /**< ZQ_LYNSOR_RESULT_*. */
    uint32_t                            nChannelID;
    uint32_t                            nImageCost;    /**< The device's time for the frame. */
    uint32_t                            nReserved2;
    ZQ_LYNSOR_CODEREADER_RESULT_BCR*    pstCodeList;
    ZQ_LYNSOR_CODEREADER_OCR_INFO_LIST* pstOcrList;
    uint16_t                            nWholeFlag;    /**< The device's whole-image flag. */
    ZQ_LYNSOR_AGV_INFO*                 pstAgvInfo;
    uint32_t                            nReserved3[24];
} ZQ_LYNSOR_CODEREADER_FRAME_INFO;

/* ---- Triggers, events and callbacks ----------------------------------------------------------------------------- */

/** A trigger that the device reports. */
typedef struct ZQ_LYNSOR_TRIGGER_INFO
{
    uint32_t nTriggerIndex;
    uint32_t nTriggerFlag;
    uint32_t nTriggerTimeHigh;         /**< The device's clock. */
    uint32_t nTriggerTimeLow;
    uint32_t nOriginalTrigger;
    uint16_t nReserved1;
    uint16_t nIsMainCam;
    uint64_t nllTriggerStartTimeStamp; /**< When the host got it, in milliseconds since the epoch. */
    uint32_t nReserved2[30];
} ZQ_LYNSOR_TRIGGER_INFO;

/** A GigE Vision event. */
typedef struct ZQ_LYNSOR_EVENT_INFO
{
    char     EventName[128];  /**< From the description file, terminated. */
    uint16_t EventID;
    uint16_t nChannel;
    uint32_t nBlockIdHi;
    uint32_t nBlockIdLo;
    uint32_t nDevTimeStampHi;
    uint32_t nDevTimeStampLo;
    uint32_t nReserved1;
    void*    pData;           /**< The event's data, if it has any; valid during the callback. */
    uint32_t nDataLen;
    uint32_t nReserved2[17];

    /* The registration that delivers the event; for the library's use. */
    void (*pfnCallBack)(struct ZQ_LYNSOR_EVENT_INFO* pstEvent, void* pUser);
    void (*pfnCallBackJava)(struct ZQ_LYNSOR_EVENT_INFO* pstEvent, void* pJavaEnv, void* pUser);
    void*    pUser;
} ZQ_LYNSOR_EVENT_INFO;

/* clang-format on */

/**
 * Receives a frame, on the thread of the frame's channel: callbacks of different channels run at the same time, and a
 * channel delivers nothing while its callback runs. The image and the records are valid until the callback returns.
 */
typedef void (*ZQ_LYNSOR_ImageCallBack)(unsigned char* pImage, ZQ_LYNSOR_CODEREADER_FRAME_INFO* pstFrameInfo,
                                        void* pUser);

/** Receives ZQ_LYNSOR_EXCEPTION_DEVICE_OFFLINE, once per loss and on a thread of its own. */
typedef void (*ZQ_LYNSOR_ExceptionCallBack)(uint32_t nMsgType, void* pUser);

/** Receives a trigger, on the thread that reads the device's results: return quickly. The record is valid meanwhile. */
typedef void (*ZQ_LYNSOR_TriggerCallBack)(ZQ_LYNSOR_TRIGGER_INFO* pstTrigger, void* pUser);

/** Receives an event, on the device's event thread. The record is valid until the callback returns. */
typedef void (*ZQ_LYNSOR_EventCallBack)(ZQ_LYNSOR_EVENT_INFO* pstEvent, void* pUser);

/** Receives the channel that a reader in raw mode has switched to, before that channel's first frame is delivered. */
typedef void (*ZQ_LYNSOR_ChannelIDCallBack)(uint32_t nChannelID, void* pUser);

/* ---- Files, algorithms and images ------------------------------------------------------------------------------- */

/* clang-format off */

/** A transfer of a file on the device. */
typedef struct ZQ_LYNSOR_FILE_ACCESS
{
    char*       pBuffer;      /**< The caller's: the destination of a read, the source of a write. */
    uint32_t    nBufferSize;  /**< Its size in bytes. */
    uint32_t    nDataLen;     /**< Read, out: the file's size. Write, in: the bytes to send. */
    const char* pDevFileName;
    uint32_t    bUseTcp;      /**< Not 0: over the device's TCP file channel, which is much faster. */
} ZQ_LYNSOR_FILE_ACCESS;

typedef struct ZQ_LYNSOR_FILE_ACCESS_PROGRESS
{
    uint64_t nCompleted; /**< In bytes. */
    uint64_t nTotal;
} ZQ_LYNSOR_FILE_ACCESS_PROGRESS;

/** The waybill algorithm's bit in an algorithm mask. Other bits are ignored. */
#define ALGORITHM_TYPE_WAYBILL 0x1u

typedef struct ZQ_LYNSOR_SAVE_IMAGE_PARAM
{
    unsigned char* pData;        /**< In: the image. */
    uint32_t       nDataLen;     /**< In. */
    uint64_t       enPixelType;  /**< In: ZQ_LYNSOR_PIXEL_JPEG or a GigE Vision pixel format. */
    uint16_t       nWidth;       /**< In. */
    uint16_t       nHeight;      /**< In. */
    unsigned char* pImageBuffer; /**< In: the caller's buffer, which receives the file's bytes. */
    uint32_t       nImageLen;    /**< Out: the bytes written. */
    uint32_t       nBufferSize;  /**< In: the size of pImageBuffer. */
    uint32_t       nImageType;   /**< In: ZQ_LYNSOR_IMAGE_JPEG or ZQ_LYNSOR_IMAGE_BMP. */
    uint32_t       nJpgQuality;  /**< In, for JPEG: 51..99. */
    uint32_t       nMethodValue; /**< In: handed to the media library unchanged; 0 if in doubt. */
} ZQ_LYNSOR_SAVE_IMAGE_PARAM;

/* clang-format on */

#pragma GCC visibility push(default)

/* ---- The library ------------------------------------------------------------------------------------------------ */

/** Opens the log and loads the media library. Optional: the first call that needs it does it. Always succeeds. */
uint32_t ZQ_LYNSOR_Initialize(void);

/**
 * Destroys every handle and closes the log. The library may be used again afterwards. Always succeeds.
 *
 * Must not overlap another call of the library, nor be called from a callback.
 */
uint32_t ZQ_LYNSOR_Finalize(void);

/** @return ZQ_LYNSOR_SDK_VERSION as the library was built; not a status. */
uint32_t ZQ_LYNSOR_GetVersion(void);

/* ---- Finding devices -------------------------------------------------------------------------------------------- */

/**
 * Sets how long an enumeration listens for answers: 100 ms at first. Devices that keep answering do not stretch it.
 *
 * @retval ZQ_LYNSOR_E_PARAMETER  0 or ZQ_LYNSOR_INFINITE.
 */
uint32_t ZQ_LYNSOR_SetEnumDevTimeout(uint32_t nTimeoutMs);

/**
 * Lists the devices that answer on any interface of the host. Finding none is a success.
 *
 * @param[out] pstDevList    Its records are freed when the next enumeration starts: copy those you keep.
 * @param      nTLayerType   ZQ_LYNSOR_GIGE_DEVICE.
 * @param      nDeviceClass  ZQ_LYNSOR_DEVICE_CLASS_*.
 * @retval ZQ_LYNSOR_E_SUPPORT  An unknown device class.
 * @retval ZQ_LYNSOR_E_LOADLIB  libZQGigEVision does not lie beside this library.
 */
uint32_t ZQ_LYNSOR_EnumDevices(ZQ_LYNSOR_DEVICE_INFO_LIST* pstDevList, uint32_t nTLayerType, uint32_t nDeviceClass);

/**
 * Asks a device whether it could be opened now.
 *
 * @param nAccessMode  ZQ_LYNSOR_ACCESS_*, 1..7.
 * @return False also for a null record, another access mode and a device that does not answer; not a status.
 */
bool ZQ_LYNSOR_IsDeviceAccessible(const ZQ_LYNSOR_DEVICE_INFO* pstDevInfo, uint32_t nAccessMode);

/* ---- Handles ---------------------------------------------------------------------------------------------------- */

/**
 * Makes a closed handle for a device. Nothing is sent yet, and the record is copied.
 *
 * @param nBusinessType  ZQ_LYNSOR_BUSINESS_CODE_READER.
 * @retval ZQ_LYNSOR_E_HANDLE    pHandle is null.
 * @retval ZQ_LYNSOR_E_SUPPORT   A smart camera was asked for.
 * @retval ZQ_LYNSOR_E_RESOURCE  An unknown business type or transport-layer type.
 */
uint32_t ZQ_LYNSOR_CreateHandle(void** pHandle, const ZQ_LYNSOR_DEVICE_INFO* pstDevInfo, uint32_t nBusinessType);

/**
 * Stops, closes and frees a handle, with every image and record that it handed out.
 *
 * Polls that are waiting end with a status. Running callbacks are waited for, so hold no lock that they need; once the
 * call has returned none runs or starts, other than an exception callback that made the call itself.
 */
uint32_t ZQ_LYNSOR_DestroyHandle(void* handle);

/**
 * Configures a handle. Call it before the first open, which fixes the queue depth, and before the waybill algorithm
 * is enabled, which reads the rotate flag.
 *
 * @retval ZQ_LYNSOR_E_PARAMETER  A node count above 12; the other two settings are stored.
 */
uint32_t ZQ_LYNSOR_SetConfig(void* handle, const ZQ_LYNSOR_CONFIG* pstConfig);

/**
 * Sets how many frames each channel can queue, 1..12; 3 at first. The handle must be closed, and the handle's first
 * open fixes the depth of the queues that the polls read.
 */
uint32_t ZQ_LYNSOR_SetFrameNodeNum(void* handle, uint32_t nNodeNum);

/**
 * Asks the device, open or not, for its present record.
 *
 * @param[out] pstDevInfo  nDeviceType and the reserved fields are left as they were.
 */
uint32_t ZQ_LYNSOR_GetDeviceInfo(void* handle, ZQ_LYNSOR_DEVICE_INFO* pstDevInfo);

/* ---- Opening and grabbing --------------------------------------------------------------------------------------- */

/**
 * Connects to the device and loads its features. The handle must be closed, and stays so after a failure.
 *
 * A device that refuses the request is asked once more, with a switchover key made from its serial number.
 *
 * @retval ZQ_LYNSOR_E_GEV_ACCESS_DENIED  Another application holds the device.
 * @retval ZQ_LYNSOR_E_NET_EXCHANGE       The device does not answer.
 * @retval ZQ_LYNSOR_E_IP_CONFLICT        The last enumeration found another device with the same address.
 * @retval ZQ_LYNSOR_E_PARAMETER          An unknown access mode, or a device with no channel or more than 16.
 */
uint32_t ZQ_LYNSOR_OpenDevice(void* handle, ZQ_LYNSOR_OPEN_PARAM stOpenParam);

/**
 * Stops grabbing and disconnects; also ends a firmware upgrade. Works on a device that is gone, after which the same
 * handle can be opened again. An image callback that is running is not waited for.
 */
uint32_t ZQ_LYNSOR_CloseDevice(void* handle);

/**
 * Tells the device where to send its results and starts receiving them. The handle must be open and not grabbing.
 *
 * Frames still queued are dropped, and the images and records of earlier polls become invalid.
 */
uint32_t ZQ_LYNSOR_StartGrabbing(void* handle);

/**
 * Stops receiving. The handle must be grabbing, and no longer is afterwards even if the device could not be told.
 *
 * Polls that are waiting end with ZQ_LYNSOR_E_NODATA. An image callback that is running is not waited for.
 */
uint32_t ZQ_LYNSOR_StopGrabbing(void* handle);

/* ---- Frames by poll --------------------------------------------------------------------------------------------- */

/**
 * Waits for the next frame of any channel; the channels take turns.
 *
 * The handle must be grabbing and have no image callback. Other calls on the handle may run meanwhile. A queue that
 * is full loses its oldest frame, never the arriving one.
 *
 * @param[out] ppImage       The library's, like the records that pstFrameInfo points to. A handle has one buffer per
 *                           channel and fills them in turn, so a frame is valid until as many further frames have
 *                           been polled, by any thread, as the device has channels, or until the next start.
 * @param[out] pstFrameInfo  Need not be initialised. When no frame came, whatever the reason, it points to empty lists,
 *                           which live as long as the process and which every handle shares. Nothing writes them:
 *                           ZQ_LYNSOR_GetAlgorithmResult refuses such a record.
 * @param      nTimeoutMs    0 only looks; ZQ_LYNSOR_INFINITE waits without limit.
 * @retval ZQ_LYNSOR_E_NODATA  No frame came in time, fast quit is set, or grabbing was stopped meanwhile.
 * @return A failure of the waybill algorithm is returned too; the frame is delivered all the same.
 */
uint32_t ZQ_LYNSOR_GetOneFrameTimeoutForCodeReader(void* handle, unsigned char** ppImage,
                                                   ZQ_LYNSOR_CODEREADER_FRAME_INFO* pstFrameInfo, uint32_t nTimeoutMs);

/**
 * Waits for the next frame of one channel, as ZQ_LYNSOR_GetOneFrameTimeoutForCodeReader does for any.
 *
 * The frame is valid until the next poll of that channel. Do not mix the two polls: they share their buffers.
 *
 * @retval ZQ_LYNSOR_E_PARAMETER  No such channel; or, in raw mode, one that is not the device's output channel.
 * @retval ZQ_LYNSOR_E_NODATA     Also at once for a channel that is disabled in the device.
 */
uint32_t ZQ_LYNSOR_MSC_GetOneFrameTimeoutForCodeReader(void* handle, unsigned char** ppImage,
                                                       ZQ_LYNSOR_CODEREADER_FRAME_INFO* pstFrameInfo,
                                                       uint32_t nChannelID, uint32_t nTimeoutMs);

/** While the flag is set every poll, those that are waiting too, ends at once with ZQ_LYNSOR_E_NODATA. Any state. */
uint32_t ZQ_LYNSOR_SetFastQuit(void* handle, bool bFastQuit);

/* ---- Callbacks -------------------------------------------------------------------------------------------------- */

/**
 * Delivers the frames of all channels to a callback. The handle must be open and not grabbing.
 *
 * The callback can be replaced but not removed.
 *
 * @retval ZQ_LYNSOR_E_CALLORDER  Also when a channel has a callback of its own.
 */
uint32_t ZQ_LYNSOR_RegisterImageCallBackForCodeReader(void* handle, ZQ_LYNSOR_ImageCallBack pfnCallBack, void* pUser);

/**
 * Delivers the frames of one channel to a callback, on the terms of ZQ_LYNSOR_RegisterImageCallBackForCodeReader.
 * No channel can be polled from then on.
 *
 * @param pUser  ONE pointer serves all channels: every channel's callback gets that of the latest registration.
 * @retval ZQ_LYNSOR_E_CALLORDER  Also when the callback for all channels is registered.
 * @retval ZQ_LYNSOR_E_PARAMETER  No such channel; or, in raw mode, one that is not the device's output channel.
 */
uint32_t ZQ_LYNSOR_MSC_RegisterImageCallBackForCodeReader(void* handle, uint32_t nChannelID,
                                                          ZQ_LYNSOR_ImageCallBack pfnCallBack, void* pUser);

/**
 * Reports the loss of the device. The handle must be open; null removes the callback.
 *
 * To recover, close the handle and open it again until the device is back: see examples/watch_channels.c. A callback
 * that does so itself must give up on ZQ_LYNSOR_E_CALLORDER, which tells it that a destroy is waiting for it.
 */
uint32_t ZQ_LYNSOR_RegisterExceptionCallBack(void* handle, ZQ_LYNSOR_ExceptionCallBack pfnCallBack, void* pUser);

/**
 * Reports the device's triggers. The handle must be open; null removes the callback.
 *
 * Triggers come over the device's result connection, for as long as the device keeps that: also after a stop or a
 * close.
 */
uint32_t ZQ_LYNSOR_RegisterTriggerCallBack(void* handle, ZQ_LYNSOR_TriggerCallBack pfnCallBack, void* pUser);

/** Reports a change of the output channel of a multi-channel reader in raw mode. The handle must be open. */
uint32_t ZQ_LYNSOR_RegisterChannelIDCallBack(void* handle, ZQ_LYNSOR_ChannelIDCallBack pfnCallBack, void* pUser);

/**
 * Reports every event that the device's "EventSelector" names. The handle must be open; null removes the callback.
 *
 * @retval ZQ_LYNSOR_E_SUPPORT  The device has no events.
 */
uint32_t ZQ_LYNSOR_RegisterAllEventCallBack(void* handle, ZQ_LYNSOR_EventCallBack pfnCallBack, void* pUser);

/* ---- Features ----------------------------------------------------------------------------------------------------
 *
 * A feature is named as in the device's description file. The handle must be open. A record is written on success
 * only. The statuses worth handling:
 *
 *   ZQ_LYNSOR_E_GC_GENERIC    No such feature, or one of another type.
 *   ZQ_LYNSOR_E_GC_RANGE      The value is outside the feature's limits or off its increment.
 *   ZQ_LYNSOR_E_GC_ACCESS     The feature cannot be read or written at present, for instance while grabbing.
 *   ZQ_LYNSOR_E_NET_EXCHANGE  The device does not answer.
 */

uint32_t ZQ_LYNSOR_GetIntValue(void* handle, const char* pName, ZQ_LYNSOR_INT_VALUE_EX* pstValue);
uint32_t ZQ_LYNSOR_SetIntValue(void* handle, const char* pName, int64_t nValue);

uint32_t ZQ_LYNSOR_GetFloatValue(void* handle, const char* pName, ZQ_LYNSOR_FLOAT_VALUE* pstValue);
uint32_t ZQ_LYNSOR_SetFloatValue(void* handle, const char* pName, float fValue);

uint32_t ZQ_LYNSOR_GetBoolValue(void* handle, const char* pName, bool* pbValue);
uint32_t ZQ_LYNSOR_SetBoolValue(void* handle, const char* pName, bool bValue);

uint32_t ZQ_LYNSOR_GetEnumValue(void* handle, const char* pName, ZQ_LYNSOR_ENUM_VALUE* pstValue);

/**
 * @retval ZQ_LYNSOR_E_GC_ARGUMENT  No entry has that value; ZQ_LYNSOR_GetEnumValue lists those there are. An entry
 *                                  that the device does not offer at present gives ZQ_LYNSOR_E_GC_ACCESS.
 */
uint32_t ZQ_LYNSOR_SetEnumValue(void* handle, const char* pName, uint32_t nValue);

/** @retval ZQ_LYNSOR_E_PARAMETER  No entry has that name; case counts. */
uint32_t ZQ_LYNSOR_SetEnumValueByString(void* handle, const char* pName, const char* pEntryName);

/** @retval ZQ_LYNSOR_E_BUFOVER  The text is longer than 255 characters: use ZQ_LYNSOR_GetStringValueEx. */
uint32_t ZQ_LYNSOR_GetStringValue(void* handle, const char* pName, ZQ_LYNSOR_STRING_VALUE* pstValue);

/**
 * "AlgorithmAbility" is a block of 32 bytes as the device has them. A buffer of 33 or more gets a terminator behind
 * them; one of exactly 32 gets the block alone, which need not hold one.
 *
 * @retval ZQ_LYNSOR_E_BUFSMALL  The text does not fit; nMaxLength is set, and one byte more is enough.
 */
uint32_t ZQ_LYNSOR_GetStringValueEx(void* handle, const char* pName, ZQ_LYNSOR_STRING_VALUE_EX* pstValue);

uint32_t ZQ_LYNSOR_SetStringValue(void* handle, const char* pName, const char* pValue);

/**
 * Executes a command, such as "TriggerSoftware", without waiting for its completion. "QuickSoftwareTrigger" followed
 * by a number from 0 to 15 fires that trigger with a single register write.
 */
uint32_t ZQ_LYNSOR_SetCommandValue(void* handle, const char* pName);

/**
 * @param[out] pnAccessMode  ZQ_LYNSOR_NODE_ACCESS_*.
 * @retval ZQ_LYNSOR_E_PARAMETER  Also when the mode depends on a register that the device fails to give.
 */
uint32_t ZQ_LYNSOR_XML_GetNodeAccessMode(void* handle, const char* pName, uint32_t* pnAccessMode);

/** @param[out] pnInterfaceType  ZQ_LYNSOR_NODE_TYPE_*. */
uint32_t ZQ_LYNSOR_XML_GetNodeInterfaceType(void* handle, const char* pName, uint32_t* pnInterfaceType);

/** Forgets every cached value, so that the next reads ask the device. */
uint32_t ZQ_LYNSOR_InvalidateNodes(void* handle);

/**
 * Copies the device's description file, unzipped and not terminated.
 *
 * @retval ZQ_LYNSOR_E_PARAMETER  The buffer is too small; *pnDataLen is the size it needs.
 */
uint32_t ZQ_LYNSOR_XML_GetGenICamXML(void* handle, unsigned char* pBuffer, uint32_t nBufferSize, uint32_t* pnDataLen);

/* ---- Memory and network ----------------------------------------------------------------------------------------- */

/** Reads device memory, in the device's own (big-endian) byte order. The handle must be open. */
uint32_t ZQ_LYNSOR_ReadMemory(void* handle, void* pBuffer, int64_t nAddress, int64_t nLength);

/** Writes device memory likewise. Cached feature values do not notice: see ZQ_LYNSOR_InvalidateNodes. */
uint32_t ZQ_LYNSOR_WriteMemory(void* handle, const void* pBuffer, int64_t nAddress, int64_t nLength);

/**
 * Finds the largest stream packet that reaches the host, a value for "GevSCPSPacketSize". The handle must be open and
 * not grabbing.
 *
 * @return A size in bytes, which is a default when the test failed. Anything above 65535 is no size: a status such as
 *         ZQ_LYNSOR_E_CALLORDER for a closed handle, or 0xFFFFFFFF while grabbing.
 */
uint32_t ZQ_LYNSOR_GetOptimalPacketSize(void* handle);

/**
 * Gives the device an address until it restarts, also across subnets. The handle must be closed; its next open uses
 * the new address. Waits up to 8 s.
 */
uint32_t ZQ_LYNSOR_GIGE_ForceIp(void* handle, uint32_t nIp, uint32_t nSubnetMask, uint32_t nDefaultGateway);

/**
 * Chooses how the device gets its address when it starts. The handle must be closed.
 *
 * @param nType  ZQ_LYNSOR_IP_CFG_*.
 */
uint32_t ZQ_LYNSOR_GIGE_SetIpConfig(void* handle, uint32_t nType);

/**
 * Sets how long a command waits for the device's answer, at most 10000 ms. The handle must be open.
 *
 * Pending acknowledges of the device extend the wait to 10 s at most, or to this wait times the tries when that is
 * longer.
 */
uint32_t ZQ_LYNSOR_GIGE_SetGvcpTimeout(void* handle, uint32_t nTimeoutMs);
uint32_t ZQ_LYNSOR_GIGE_GetGvcpTimeout(void* handle, uint32_t* pnTimeoutMs);

/* ---- Device accounts ---------------------------------------------------------------------------------------------
 *
 * User names and passwords have at most 16 characters; a password that is being set at most 15. A device that refuses
 * answers with a status of the ZQ_LYNSOR_E_DEVICE_STATUS family.
 */

/** Sets the first account of a new device. Any state. Takes seconds, since it makes a key pair. */
uint32_t ZQ_LYNSOR_ActivateDevice(void* handle, const char* pUserName, const char* pPassword);

/** Removes the device's account. Any state. */
uint32_t ZQ_LYNSOR_DeactivateDevice(void* handle, const char* pUserName, const char* pPassword);

/** @param nMode  ZQ_LYNSOR_AUTH_*, which says what is asked and which state it needs. */
uint32_t ZQ_LYNSOR_DeviceAuthorization(void* handle, uint32_t nMode, const char* pUserName, const char* pPassword);

/** Asks the device for its count of failed logins. Any state. */
uint32_t ZQ_LYNSOR_GetDeviceAuthFailedInfo(void* handle, ZQ_LYNSOR_AUTH_FAILED_INFO* pstAuthFailedInfo);

/** The handle must be open. */
uint32_t ZQ_LYNSOR_ChangePassword(void* handle, const char* pUserName, const char* pOldPassword,
                                  const char* pNewPassword);

/**
 * Fetches the text from which the device's maker derives a reset word. The handle must be closed.
 *
 * @param[out] pnCodeLen         Characters of the code. A terminator follows them unless they fill the buffer.
 * @retval ZQ_LYNSOR_E_BUFSMALL  The code does not fit. 1024 bytes are enough.
 */
uint32_t ZQ_LYNSOR_GetDeviceCode(void* handle, char* pDeviceCode, uint32_t nBufferSize, uint32_t* pnCodeLen);

/** Replaces a forgotten password, given the reset word of 8 characters. The handle must be closed. */
uint32_t ZQ_LYNSOR_ResetPassword(void* handle, const char* pNewPassword, const char* pResetWord);

/**
 * Names a register and a value that every exclusive open writes, for devices that are bound to a sales area. The
 * handle must be closed. A wrong value makes the open fail with ZQ_LYNSOR_E_GEV_8089.
 */
uint32_t ZQ_LYNSOR_SetAreaInfoConfig(void* handle, uint32_t nAreaAddress, uint32_t nAreaValue);

/* ---- Device files and firmware ---------------------------------------------------------------------------------- */

/**
 * Reads a file of the device into the record's buffer, and returns when it is done. The handle must be open.
 *
 * @retval ZQ_LYNSOR_E_BUFSMALL  The file does not fit.
 */
uint32_t ZQ_LYNSOR_FileAccessRead(void* handle, ZQ_LYNSOR_FILE_ACCESS* pstFileAccess);

/** Writes the record's buffer to a file of the device, and returns when it is done. The handle must be open. */
uint32_t ZQ_LYNSOR_FileAccessWrite(void* handle, ZQ_LYNSOR_FILE_ACCESS* pstFileAccess);

/**
 * Tells how far the running or the last transfer has come; call it from another thread. The handle must be open.
 *
 * @return The status of that transfer.
 */
uint32_t ZQ_LYNSOR_GetFileAccessProgress(void* handle, ZQ_LYNSOR_FILE_ACCESS_PROGRESS* pstProgress);

/**
 * Starts sending firmware to the device and returns. The handle must be closed.
 *
 * The call connects with exclusive access. Follow the upgrade with ZQ_LYNSOR_GetUpgradeProcess, then end the
 * connection with ZQ_LYNSOR_CloseDevice or ZQ_LYNSOR_DestroyHandle; until then the handle cannot be opened.
 * Either call cancels an upload that is under way.
 *
 * @retval ZQ_LYNSOR_E_LOCAL_FILE  The file cannot be read or is empty.
 * @retval ZQ_LYNSOR_E_GEV_BUSY    This handle is sending firmware, or has sent a whole file: close it first.
 */
uint32_t ZQ_LYNSOR_StartUpgradeDevice(void* handle, const char* pFilePath);

/**
 * Tells how far the upgrade has come.
 *
 * @param[out] pnProgress  In percent; the upgrade is complete at 100.
 * @retval ZQ_LYNSOR_E_UPGRADE_REFUSED  The device does not accept this firmware.
 * @retval ZQ_LYNSOR_E_UPGRADE_FAILED   The device reported a failure or stopped reporting.
 */
uint32_t ZQ_LYNSOR_GetUpgradeProcess(void* handle, uint32_t* pnProgress);

/* ---- The waybill algorithm ---------------------------------------------------------------------------------------
 *
 * Finds the label in a JPEG frame, cuts it out, straightens it and puts its image into the frame's waybill list. These
 * calls work in any state. With a mask that lacks ALGORITHM_TYPE_WAYBILL the last three do nothing and succeed.
 *
 * Frames of the events 50004 and 50007 get one image for each box that the device sent. Other frames get one image,
 * of the label around the first code. Where no label is found that is the whole image, and a success. A frame without
 * a code, or whose first code is two-dimensional, is passed through as the JPEG it is, whatever the keys say.
 *
 * A cut-out's sides are multiples of 4 (or the frame's own), and a device's box is enlarged by a tenth. An entry that
 * fails has no image and does not stop the others; the status is that of the last entry.
 *
 * The keys, with their ranges and (defaults):
 *
 *   WAYBILL_OutputImageType        ZQ_LYNSOR_IMAGE_GRAY, _JPEG or _BMP (JPEG)
 *   WAYBILL_JpgQuality             1..100 (80)
 *   WAYBILL_Ability                1..63 (63): the engine's stages, from its next creation on
 *   WAYBILL_Max_Width, _Max_Height The frame size that the engine is made for; setting them has no effect
 *
 *  Finding the label around a code:
 *   WAYBILL_MinWidth, _MinHeight   15..2592, 10..2048 (100, 100): their product is the least area of a label
 *   WAYBILL_MaxWidth, _MaxHeight   from 15, from 10 (3072, 2048): no effect, but not below the Min keys
 *   WAYBILL_BinaryAdaptive         0..1 (1): take the paper's grey range from the code, not from the next keys
 *   WAYBILL_GrayMid, _GrayHigh     0..255 (70, 130): the paper's grey range; Mid must not be above High
 *   WAYBILL_GrayLow                0..255 (0): no effect, but not above GrayMid
 *   WAYBILL_MorphTimes             0..10 (0): no effect
 *   WAYBILL_BoundaryRow, _BoundaryCol                    0..2000 (10, 11): the margin around the label
 *   WAYBILL_MinBillBarWidthRatio, _MaxBillBarWidthRatio  1..100 (2, 5): the label's width over the code's
 *   WAYBILL_MinBillBarHightRatio, _MaxBillBarHightRatio  1..100 (5, 20): its height over the code's
 *   WAYBILL_CodeBoundaryRow, _CodeBoundaryCol            0..2000 (0): stored, without effect
 *
 *  Enhancing the images that are cut from the device's boxes:
 *   WAYBILL_EnhanceEnable          0..1 (0)
 *   WAYBILL_EnhanceMethod          1 none (default), 2 clipped stretch, 3 full stretch, 4 equalisation, 5 as 1
 *   WAYBILL_ClipRatioLow           0..100 (1): method 2 stretches from the level at this percentile up to white
 *   WAYBILL_ClipRatioHigh          0..100 (99): no effect, but not below ClipRatioLow
 *   WAYBILL_ContrastFactor         1..10000 (100), in hundredths
 *   WAYBILL_SharpenFactor          0..10000 (0), in hundredths
 *   WAYBILL_KernelSize             3..15 (3), for sharpening
 */

/**
 * With ALGORITHM_TYPE_WAYBILL in the mask, runs the algorithm on every frame before it is delivered, unless the
 * device's "BillInfoEnable" was false when grabbing started. Without it, switches it off and forgets its keys.
 */
uint32_t ZQ_LYNSOR_SetAlgorithmEnable(void* handle, uint32_t nAlgorithmMask);

/**
 * Runs the algorithm on one frame, whether it is enabled or not, and writes the frame's waybill list. Here only event
 * 50004 is cut by the device's boxes. The images are valid until the next call of this function on the handle.
 *
 * @retval ZQ_LYNSOR_E_PARAMETER  The frame is not a JPEG; or any of the record's lists is one of the empty lists of a
 *                                poll that brought no frame, whatever the mask: nothing is written.
 * @retval ZQ_LYNSOR_E_CODEC      It cannot be decoded, or is not of the size that the record says.
 * @retval ZQ_LYNSOR_E_RESOURCE   It has more than 256 megapixels, or memory ran out.
 * @retval ZQ_LYNSOR_E_UNKNOWN    A code or box is out of range, or keys contradict each other.
 */
uint32_t ZQ_LYNSOR_GetAlgorithmResult(void* handle, unsigned char* pImage,
                                      ZQ_LYNSOR_CODEREADER_FRAME_INFO* pstFrameInfo, uint32_t nAlgorithmMask);

/**
 * Sets or reads a key.
 *
 * @retval ZQ_LYNSOR_E_CALLORDER  The algorithm has been neither enabled nor run.
 * @retval ZQ_LYNSOR_E_PARAMETER  An unknown key, or a value out of range.
 */
uint32_t ZQ_LYNSOR_Algorithm_SetIntValue(void* handle, const char* pKey, int32_t nValue, uint32_t nAlgorithmMask);
uint32_t ZQ_LYNSOR_Algorithm_GetIntValue(void* handle, const char* pKey, int32_t* pnValue, uint32_t nAlgorithmMask);

/* ---- Saving images ---------------------------------------------------------------------------------------------- */

/**
 * Turns a frame's image into the bytes of a JPEG or BMP file, in the caller's buffer. Any state.
 *
 * @retval ZQ_LYNSOR_E_NOMODULE   The media library libTolvane.so was not found.
 * @retval ZQ_LYNSOR_E_SUPPORT    Another image type.
 * @retval ZQ_LYNSOR_E_PARAMETER  A JPEG quality outside 51..99.
 * @return A failure of the media library is passed on.
 */
uint32_t ZQ_LYNSOR_SaveImage(void* handle, ZQ_LYNSOR_SAVE_IMAGE_PARAM* pstSaveParam);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

#endif /* ZQ_LYNSOR_H */
