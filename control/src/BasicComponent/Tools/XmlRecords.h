#pragma once

// The records of XmlParse that no exported function takes. Every text in them is terminated, and cut if need be.

#include <cstdint>

struct ZQ_LYNSOR_INT_VALUE
{
    uint32_t nCurValue;
    uint32_t nMax;
    uint32_t nMin;
    uint32_t nInc;
    uint32_t nReserved[4];
};

struct ZQ_LYNSOR_ENUM_VALUE_EX
{
    uint32_t nCurValue;
    uint32_t nSupportedNum;
    uint32_t nSupportedValue[256];
};

struct ZQ_LYNSOR_ENUM_ENTRY
{
    uint32_t nValue;      ///< In.
    char chSymbolic[64];  ///< Out.
};

struct ZQ_LYNSOR_IMAGE_INFO
{
    uint16_t nWidth;
    uint16_t nWidthMin;
    uint32_t nWidthMax;
    uint32_t nWidthInc;
    uint32_t nHeight;
    uint32_t nHeightMin;
    uint32_t nHeightMax;
    uint32_t nHeightInc;
    float fFrameRate;
    float fFrameRateMin;
    float fFrameRateMax;
    uint32_t nPixelFormat;
    uint32_t nPixelFormatNum;
    uint32_t nPixelFormats[64];
};

struct ZQ_LYNSOR_XML_NODE
{
    int32_t nInterfaceType;
    int32_t nVisibility;
    char chReserved[512];
    char chDisplayName[64];
    char chName[64];  ///< The key by which every operation finds the node.
    char chToolTip[512];
    uint32_t nReserved[4];
};

struct ZQ_LYNSOR_XML_NODE_LIST
{
    int32_t nNodeNum;
    ZQ_LYNSOR_XML_NODE stNodes[128];
};

struct ZQ_LYNSOR_XML_INVALIDATOR_LIST
{
    int32_t nNameNum;
    char chNames[10][128];
};

/// Describes an integer, boolean, command, float, string or register node.
struct ZQ_LYNSOR_XML_TYPED_FEATURE
{
    char chName[64];
    char chDisplayName[64];
    char chReserved[512];
    char chToolTip[512];
    int32_t nVisibility;
    int32_t nAccessMode;
    uint32_t nReserved;
    union
    {
        struct
        {
            int64_t nValue, nMin, nMax, nInc;
        } stInteger;
        struct
        {
            double fValue, fMin, fMax;
        } stFloat;
        uint8_t bValue;
        char chValue[64];
        int64_t nAddress;
    };
};

/// Describes an enumeration, a port, or a value of any type.
struct ZQ_LYNSOR_XML_GENERAL_FEATURE
{
    int32_t nVisibility;
    char chReserved[512];
    char chDisplayName[64];
    char chName[64];
    char chToolTip[512];
    union
    {
        int32_t nPortAccessMode;
        uint32_t nSymbolicNum;  ///< This and all that follows is an enumeration's.
    };
    char chCurSymbolic[64];
    char chSymbolics[64][64];
    int32_t nAccessMode;
    int64_t nValue;
};

/// The node's interface type tells which member holds.
union ZQ_LYNSOR_XML_FEATURE
{
    ZQ_LYNSOR_XML_GENERAL_FEATURE stGeneral;
    ZQ_LYNSOR_XML_TYPED_FEATURE stTyped;
};

/// Runs inside XML_UpdateNodeFeature, on its thread. The list ends with the call.
using ZQ_LYNSOR_NodeUpdateCallBack = void (*)(uint32_t nInterfaceType, ZQ_LYNSOR_XML_FEATURE* pFeature,
                                              ZQ_LYNSOR_XML_NODE_LIST* pInvalidated, void* pUser);

struct ZQ_LYNSOR_NODE_NAME_LIST
{
    uint32_t nNameNum;
    char chNames[1024][80];
};

enum ZQ_LYNSOR_NODE_ERROR_CODE : int32_t
{
    ZQ_LYNSOR_NODE_ERROR_MISSING = 1,   ///< No node of that name has a value.
    ZQ_LYNSOR_NODE_ERROR_SELECTOR = 2,  ///< A selector could not be set for reading back.
    ZQ_LYNSOR_NODE_ERROR_RANGE = 3,
    ZQ_LYNSOR_NODE_ERROR_MISMATCH = 4,  ///< The value read back is not the one written.
    ZQ_LYNSOR_NODE_ERROR_OTHER = 100,
};

struct ZQ_LYNSOR_NODE_ERROR
{
    char chName[64];
    ZQ_LYNSOR_NODE_ERROR_CODE nCode;
    uint32_t nReserved[4];
};

struct ZQ_LYNSOR_NODE_ERROR_LIST
{
    uint32_t nErrorNum;
    ZQ_LYNSOR_NODE_ERROR stErrors[64];
    uint32_t nReserved[4];
};
static_assert(sizeof(ZQ_LYNSOR_NODE_ERROR_LIST) == 5396);
