#pragma once

#include "BasicComponent/Tools/XmlParse.h"
#include "Modules/ProtocolManager/GenlCam/GigEDevicePort.h"
#include "common/AlignedBuffer.h"
#include "common/ByteReader.h"
#include "common/Mutex.h"
#include "common/Thread.h"

namespace nsZqLynsor {

/// The most that a description file may hold once unzipped.
constexpr uint32_t kMaxDescriptionSize = 0x300000;

enum class FileAccessMode
{
    Read = 1,
    Write = 2,
};

/**
 * The one door to a device's features. It owns the node map and lets one operation at a time use it.
 *
 * A null pointer gives ZQ_LYNSOR_E_PARAMETER; then, outside LoadXML to ReleaseXML, every operation gives
 * ZQ_LYNSOR_E_CALLORDER.
 */
class CGenICam
{
public:
    /// The ports and the description must last until ReleaseXML.
    uint32_t LoadXML(CTransportLayer& port, CTransportLayer& filePort, const std::string& deviceId,
                     ByteView description, bool bZipped, bool bIgnoreCache = false);
    void ReleaseXML();
    uint32_t InvalidateNodes();

    /// Logs the camera settings once, on a thread of its own.
    uint32_t RecordNeedInfo();
    /// Waits for the record to end. In a close, a device that has fallen silent answers none of its reads, and they
    /// return at once after the first that it leaves unanswered.
    void StopRecordThread() { m_recordThread.Join(); }

    void SetGrabbing(bool bGrabbing) { m_bGrabbing = bGrabbing; }
    bool IsGrabbing() const { return m_bGrabbing; }

    // Features by name. Each failure is logged.
    uint32_t GetIntValue(const char* pName, ZQ_LYNSOR_INT_VALUE* pValue);
    uint32_t GetIntValueEx(const char* pName, ZQ_LYNSOR_INT_VALUE_EX* pValue);
    uint32_t SetIntValue(const char* pName, int64_t nValue);
    uint32_t GetEnumValue(const char* pName, ZQ_LYNSOR_ENUM_VALUE* pValue, bool bIgnoreCache = false);
    uint32_t GetEnumValueEx(const char* pName, ZQ_LYNSOR_ENUM_VALUE_EX* pValue, bool bIgnoreCache = false);
    uint32_t SetEnumValue(const char* pName, uint32_t nValue);
    uint32_t SetEnumValueByString(const char* pName, const char* pSymbolic);
    uint32_t GetEnumEntrySymbolic(const char* pName, ZQ_LYNSOR_ENUM_ENTRY* pEntry);
    uint32_t GetFloatValue(const char* pName, ZQ_LYNSOR_FLOAT_VALUE* pValue, bool bIgnoreCache = false);
    uint32_t SetFloatValue(const char* pName, float fValue);
    uint32_t GetBoolValue(const char* pName, bool* pbValue);
    uint32_t SetBoolValue(const char* pName, bool bValue);
    /// These two read "AlgorithmAbility" straight from device memory.
    uint32_t GetStringValue(const char* pName, ZQ_LYNSOR_STRING_VALUE* pValue);
    uint32_t GetStringValueEx(const char* pName, ZQ_LYNSOR_STRING_VALUE_EX* pValue);
    uint32_t SetStringValue(const char* pName, const char* pText);
    /// Also takes "QuickSoftwareTrigger" with a number from 0 to 15, which is no node.
    uint32_t SetCommandValue(const char* pName);
    uint32_t XML_GetNodeAccessMode(const char* pName, uint32_t* pnMode);
    uint32_t XML_GetNodeInterfaceType(const char* pName, uint32_t* pnType);

    // The current value alone, for the library's own reads. A failure leaves the value as it was.
    uint32_t ReadInt(const char* pName, int64_t& nValue);
    uint32_t ReadEnum(const char* pName, uint32_t& nValue, bool bIgnoreCache = false);
    uint32_t ReadFloat(const char* pName, float& fValue);
    uint32_t ReadString(const char* pName, std::string& text);
    bool IsReadable(const char* pName);

    // Feature sets and device files.
    uint32_t FeatureLoad(const char* pFileName, ZQ_LYNSOR_NODE_ERROR_LIST* pErrors);
    uint32_t FeatureSave(const char* pFileName, const ZQ_LYNSOR_NODE_NAME_LIST* pNames);
    uint32_t FeatureSaveToString(std::string& text);
    uint32_t FeatureLoadByString(const std::string& text);
    uint32_t FileAccess(const char* pUserFileName, const char* pDevFileName, FileAccessMode enMode);
    uint32_t FileAccessEx(ZQ_LYNSOR_FILE_ACCESS* pFile, FileAccessMode enMode);
    uint32_t FileAccessExTcp(ZQ_LYNSOR_FILE_ACCESS* pFile, FileAccessMode enMode);
    /// Does not wait for the transfer that it reports on.
    uint32_t GetFileAccessProgress(ZQ_LYNSOR_FILE_ACCESS_PROGRESS* pProgress);

    uint32_t GetEventSelectorList(ZQ_LYNSOR_EVENT_LIST* pList);
    /// Takes the event ids from the description's text instead of from the node map.
    uint32_t GetIFEventSelectorList(ZQ_LYNSOR_EVENT_LIST* pList);
    uint32_t GetImageInfo(ZQ_LYNSOR_IMAGE_INFO* pInfo);
    uint32_t SetUserPointers(ZQ_LYNSOR_NodeUpdateCallBack pfnNodeUpdate, void* pUser);

    /// Refused while grabbing.
    uint32_t SetGevSCPSPacketSize(uint32_t nValue);
    /// The transport library alone sets where the stream goes.
    uint32_t SetGevSCDA(uint32_t) { return ZQ_LYNSOR_E_SUPPORT; }
    uint32_t SetGevSCSP(uint32_t) { return ZQ_LYNSOR_E_SUPPORT; }

// The rest are XmlParse's operations of the same names and arguments, under the lock.
#define ZQ_FORWARD_TO_NODES(operation)                                                                                 \
    template <typename... Arguments>                                                                                   \
    uint32_t operation(Arguments... arguments)                                                                         \
    {                                                                                                                  \
        return (IsNull(arguments) || ...) ? ZQ_LYNSOR_E_PARAMETER : WithNodes(&XmlParse::operation, arguments...);     \
    }

    ZQ_FORWARD_TO_NODES(SetAcquisitionStart)
    ZQ_FORWARD_TO_NODES(SetAcquisitionStop)
    ZQ_FORWARD_TO_NODES(GetChunkCount)

    ZQ_FORWARD_TO_NODES(XML_GetRootNode)
    ZQ_FORWARD_TO_NODES(XML_GetChildren)
    ZQ_FORWARD_TO_NODES(XML_GetNodeFeature)
    ZQ_FORWARD_TO_NODES(XML_UpdateNodeFeature)

    ZQ_FORWARD_TO_NODES(GetGevSCPSPacketSize)
    ZQ_FORWARD_TO_NODES(GetGevSCPD)
    ZQ_FORWARD_TO_NODES(SetGevSCPD)
    ZQ_FORWARD_TO_NODES(GetGevSCDA)
    ZQ_FORWARD_TO_NODES(GetGevSCSP)

    ZQ_FORWARD_TO_NODES(GetBoardDeviceType)
    ZQ_FORWARD_TO_NODES(GetWidth)
    ZQ_FORWARD_TO_NODES(SetWidth)
    ZQ_FORWARD_TO_NODES(GetHeight)
    ZQ_FORWARD_TO_NODES(SetHeight)
    ZQ_FORWARD_TO_NODES(GetOffsetX)
    ZQ_FORWARD_TO_NODES(SetOffsetX)
    ZQ_FORWARD_TO_NODES(GetOffsetY)
    ZQ_FORWARD_TO_NODES(SetOffsetY)
    ZQ_FORWARD_TO_NODES(GetAutoExposureTimeLowerLimit)
    ZQ_FORWARD_TO_NODES(SetAutoExposureTimeLowerLimit)
    ZQ_FORWARD_TO_NODES(GetAutoExposureTimeUpperLimit)
    ZQ_FORWARD_TO_NODES(SetAutoExposureTimeUpperLimit)
    ZQ_FORWARD_TO_NODES(GetBrightness)
    ZQ_FORWARD_TO_NODES(SetBrightness)
    ZQ_FORWARD_TO_NODES(GetFrameRate)
    ZQ_FORWARD_TO_NODES(SetAcquisitionFrameRate)
    ZQ_FORWARD_TO_NODES(GetGain)
    ZQ_FORWARD_TO_NODES(SetGain)
    ZQ_FORWARD_TO_NODES(GetExposureTime)
    ZQ_FORWARD_TO_NODES(SetExposureTime)
    ZQ_FORWARD_TO_NODES(GetPixelFormat)
    ZQ_FORWARD_TO_NODES(SetPixelFormat)
    ZQ_FORWARD_TO_NODES(GetAcquisitionMode)
    ZQ_FORWARD_TO_NODES(SetAcquisitionMode)
    ZQ_FORWARD_TO_NODES(GetGainAuto)
    ZQ_FORWARD_TO_NODES(SetGainAuto)
    ZQ_FORWARD_TO_NODES(GetExposureAuto)
    ZQ_FORWARD_TO_NODES(SetExposureAuto)
    ZQ_FORWARD_TO_NODES(GetTriggerMode)
    ZQ_FORWARD_TO_NODES(SetTriggerMode)
    ZQ_FORWARD_TO_NODES(GetTriggerDelay)
    ZQ_FORWARD_TO_NODES(SetTriggerDelay)
    ZQ_FORWARD_TO_NODES(GetTriggerSource)
    ZQ_FORWARD_TO_NODES(SetTriggerSource)
    ZQ_FORWARD_TO_NODES(TriggerSoftware)
    ZQ_FORWARD_TO_NODES(GetGammaSelector)
    ZQ_FORWARD_TO_NODES(SetGammaSelector)
    ZQ_FORWARD_TO_NODES(GetGamma)
    ZQ_FORWARD_TO_NODES(SetGamma)
    ZQ_FORWARD_TO_NODES(GetSharpness)
    ZQ_FORWARD_TO_NODES(SetSharpness)
    ZQ_FORWARD_TO_NODES(GetHue)
    ZQ_FORWARD_TO_NODES(SetHue)
    ZQ_FORWARD_TO_NODES(GetSaturation)
    ZQ_FORWARD_TO_NODES(SetSaturation)
    ZQ_FORWARD_TO_NODES(GetBalanceWhiteAuto)
    ZQ_FORWARD_TO_NODES(SetBalanceWhiteAuto)
    ZQ_FORWARD_TO_NODES(GetBalanceRatio0)
    ZQ_FORWARD_TO_NODES(SetBalanceRatio0)
    ZQ_FORWARD_TO_NODES(GetBalanceRatio1)
    ZQ_FORWARD_TO_NODES(SetBalanceRatio1)
    ZQ_FORWARD_TO_NODES(GetBalanceRatio2)
    ZQ_FORWARD_TO_NODES(SetBalanceRatio2)
    ZQ_FORWARD_TO_NODES(GetDeviceUserID)
    ZQ_FORWARD_TO_NODES(SetDeviceUserID)
    ZQ_FORWARD_TO_NODES(GetAcquisitionBurstFrameCount)
    ZQ_FORWARD_TO_NODES(SetAcquisitionBurstFrameCount)
    ZQ_FORWARD_TO_NODES(GetAcquisitionLineRate)
    ZQ_FORWARD_TO_NODES(SetAcquisitionLineRate)
    ZQ_FORWARD_TO_NODES(SetGevHeartbeatTimeout)
    ZQ_FORWARD_TO_NODES(GetGevHeartbeatTimeout)
#undef ZQ_FORWARD_TO_NODES

private:
    template <typename Argument>
    static bool IsNull([[maybe_unused]] Argument argument)
    {
        if constexpr (std::is_pointer_v<Argument>)
            return argument == nullptr;
        return false;
    }

    /// Runs an operation of the node map, or a function that takes the node map first, under the lock.
    template <typename Operation, typename... Arguments>
    uint32_t WithNodes(Operation operation, Arguments&&... arguments)
    {
        const std::lock_guard lock(m_mutex);
        return m_pNodes ? std::invoke(operation, *m_pNodes, arguments...) : ZQ_LYNSOR_E_CALLORDER;
    }

    bool HasArguments(const char* pCaller, const char* pName, bool bHasValue = true, const char* pNullValueLine = "");
    template <typename Record, typename Operation>
    uint32_t GetFeature(const char* pCaller, const char* pNullValueLine, Operation operation, const char* pName,
                        Record* pRecord, bool bIgnoreCache = false);
    template <typename Value, typename Operation>
    uint32_t SetFeature(const char* pCaller, Operation operation, const char* pName, Value value,
                        const char* pFailureLine, const char* pSuccessLine);
    /// Passes the status on, and logs it with the feature's name unless it is 0.
    uint32_t LogPropertyFailure(const char* pCaller, const char* pName, uint32_t nRet);

    void ReplaceNodes(std::unique_ptr<XmlParse> pNodes);
    bool IsLoaded();
    uint32_t ReadAlgorithmAbility(const char* pCaller, char* pBuffer, size_t nBufferSize, int64_t& nLength);
    uint32_t QuickSoftwareTrigger(std::string_view name);
    uint32_t CheckNodeQuery(const char* pCaller, const char* pName);
    uint32_t CheckFileAccess(const char* pCaller, const ZQ_LYNSOR_FILE_ACCESS* pFile, FileAccessMode enMode);

    void RecordThread();

    CMutex m_mutex;
    /// Taken after m_mutex. Either of the two keeps m_pNodes alive; no transfer holds this one.
    CMutex m_progressMutex;
    std::unique_ptr<XmlParse> m_pNodes;  ///< Null unless a description is loaded.
    std::string m_deviceId;
    CTransportLayer* m_pPort = nullptr;
    ByteView m_description;
    bool m_bZipped = false;
    bool m_bIgnoreCache = false;
    std::atomic<bool> m_bGrabbing = false;
    CAlignedBuffer m_unzipped;
    CThread m_recordThread;
};

}  // namespace nsZqLynsor
