#include "Modules/StandardLayer/BussinessTypeBase.h"

#include "Modules/ProtocolManager/Base/PMInterfaceFactory.h"
#include "Modules/ProtocolManager/Discovery/EnumManager.h"
#include "common/Immortal.h"
#include "common/Log.h"
#include "common/Text.h"

#include <vector>

using nsZqLynsor::CPMInterface;
using nsZqLynsor::EnumManager;
using nsZqLynsor::PMInterfaceFactory;

namespace {

constexpr uint32_t kMinFrameNodes = 1;
constexpr uint32_t kMaxFrameNodes = 12;

uint32_t EnumMaskOf(uint32_t nDeviceClass)
{
    constexpr uint32_t kMasks[] = {0x00000001, 0x20000000, 0x10000000, 0x40000000, 0x80000000};
    return nDeviceClass < std::size(kMasks) ? kMasks[nDeviceClass] : 0;
}

template <typename Arg>
bool IsNull(Arg arg)
{
    if constexpr (std::is_pointer_v<Arg>)
        return arg == nullptr;
    else
        return false;
}

}  // namespace

std::string MakeDeviceId(const ZQ_LYNSOR_DEVICE_INFO& info)
{
    std::string strId(FieldText(info.stDevice.chModelName));
    return strId.append("(").append(FieldText(info.stDevice.chSerialNumber)).append(")");
}

uint32_t MakeSwitchoverKey(const ZQ_LYNSOR_DEVICE_INFO& info)
{
    // FNV-1a. The devices' own derivation is not published: when it becomes known, it belongs here.
    uint32_t nKey = 2166136261;
    for (const char c : FieldText(info.stDevice.chSerialNumber))
        nKey = (nKey ^ static_cast<uint8_t>(c)) * 16777619;
    return nKey;
}

uint32_t CBussinessTypeBase::EnumDevices(ZQ_LYNSOR_DEVICE_INFO_LIST* pstDevList, uint32_t nTLayerType,
                                         uint32_t nDeviceClass)
{
    if (!pstDevList)
    {
        ZQ_LOG_ERROR("", "The device info list is null for enum");
        return ZQ_LYNSOR_E_PARAMETER;
    }

    static Immortal<std::vector<ZQ_LYNSOR_DEVICE_INFO>> records;
    records->clear();
    records->reserve(ZQ_LYNSOR_MAX_DEVICES);  // Never moved, so a pointer kept too long is stale but not wild.

    ZQ_JT_DEVICE_INFO_LIST found{};
    if (const uint32_t nRet = EnumManager::EnumDevices(nTLayerType, EnumMaskOf(nDeviceClass), &found))
    {
        ZQ_LOG_ERROR("", "Failed to enum devices");
        return nRet;
    }

    *pstDevList = {};
    for (const ZQ_JT_DEVICE_INFO* pFound : std::span(found.pDeviceInfo, found.nDeviceNum))
    {
        ZQ_LYNSOR_DEVICE_INFO& record = records->emplace_back(ZQ_LYNSOR_DEVICE_INFO{*pFound});
        record.stDevice.nEnumerated = 1;
        pstDevList->pDeviceInfo[pstDevList->nDeviceNum++] = &record;
    }
    return ZQ_LYNSOR_OK;
}

uint32_t CBussinessTypeBase::SetEnumDevTimeout(uint32_t nTimeoutMs)
{
    return EnumManager::SetEnumDevTimeout(ZQ_LYNSOR_GIGE_DEVICE, nTimeoutMs);
}

bool CBussinessTypeBase::IsDeviceAccessible(const ZQ_LYNSOR_DEVICE_INFO* pstDevInfo, uint32_t nAccessMode)
{
    if (!pstDevInfo)
    {
        ZQ_LOG_ERROR("", "The device info is null for access");
        return false;
    }
    return EnumManager::IsDeviceAccessible(ZQ_LYNSOR_GIGE_DEVICE, &pstDevInfo->stDevice, nAccessMode);
}

CBussinessTypeBase::~CBussinessTypeBase()
{
    if (!m_pDevice)
        return;
    const CHandleGate::Awaiting awaiting(m_gate, kTransportCallbacks | kExceptionCallback);
    m_pDevice->DeInitDevice();
    PMInterfaceFactory::GetInstance().DestroyInterface(m_pDevice);
}

uint32_t CBussinessTypeBase::InitDevice(const ZQ_LYNSOR_DEVICE_INFO& info)
{
    m_stDevInfo = info;
    m_strDevID = MakeDeviceId(info);
    m_strSerialNumber = FieldText(info.stDevice.chSerialNumber);

    if (const uint32_t nRet = PMInterfaceFactory::GetInstance().CreateInterface(info.stDevice.nTLayerType, &m_pDevice))
    {
        ZQ_LOG_ERROR(m_strDevID, "Failed to get base device interface");
        return nRet;
    }
    const uint32_t nRet = m_pDevice->InitDevice(&info.stDevice);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_strDevID, "Failed to init device manager");
    return nRet;
}

/// What the log says about a call that cannot be forwarded.
struct CBussinessTypeBase::Operation
{
    const char* pName;
    const char* pNullText = "The parameter is null";  ///< Null when the operation takes null pointers.
};

template <typename... Params, typename... Args>
uint32_t CBussinessTypeBase::Forward(Operation operation, uint32_t (CPMInterface::*pfnMethod)(Params...), Args... args)
{
    if (!m_pDevice)
    {
        ZQ_LOG_AS(kLogError, operation.pName, m_strDevID, "The device is null");
        return ZQ_LYNSOR_E_CALLORDER;
    }
    if (operation.pNullText && (IsNull(args) || ...))
    {
        ZQ_LOG_AS(kLogError, operation.pName, m_strDevID, "%s", operation.pNullText);
        return ZQ_LYNSOR_E_PARAMETER;
    }
    return (m_pDevice->*pfnMethod)(args...);
}

uint32_t CBussinessTypeBase::GetDeviceInfo(ZQ_LYNSOR_DEVICE_INFO* pstDevInfo)
{
    return Forward({__func__}, &CPMInterface::GetDeviceInfo, pstDevInfo ? &pstDevInfo->stDevice : nullptr);
}

uint32_t CBussinessTypeBase::SetFrameNodeNum(uint32_t nNodeNum)
{
    if (nNodeNum < kMinFrameNodes || nNodeNum > kMaxFrameNodes)
    {
        ZQ_LOG_ERROR(m_strDevID, "The node num is less than [%d] or more than [%d]", kMinFrameNodes, kMaxFrameNodes);
        return ZQ_LYNSOR_E_PARAMETER;
    }
    m_nFrameNodeNum = nNodeNum;
    return Forward({__func__}, &CPMInterface::SetFrameNodeNum, nNodeNum);
}

uint32_t CBussinessTypeBase::ActivateDevice(const char* pUserName, const char* pPassword)
{
    return Forward({__func__}, &CPMInterface::ActivateDevice, pUserName, pPassword);
}

uint32_t CBussinessTypeBase::DeactivateDevice(const char* pUserName, const char* pPassword)
{
    return Forward({__func__}, &CPMInterface::DeactivateDevice, pUserName, pPassword);
}

uint32_t CBussinessTypeBase::DeviceAuthorization(uint32_t nMode, const char* pUserName, const char* pPassword)
{
    return Forward({__func__}, &CPMInterface::DeviceAuthorization, nMode, pUserName, pPassword);
}

uint32_t CBussinessTypeBase::GetDeviceAuthFailedInfo(ZQ_LYNSOR_AUTH_FAILED_INFO* pstInfo)
{
    return Forward({__func__}, &CPMInterface::GetDeviceAuthFailedInfo, pstInfo);
}

uint32_t CBussinessTypeBase::ChangePassword(const char* pUserName, const char* pOldPassword, const char* pNewPassword)
{
    return Forward({__func__}, &CPMInterface::ChangePassword, pUserName, pOldPassword, pNewPassword);
}

uint32_t CBussinessTypeBase::GetDeviceCode(char* pDeviceCode, uint32_t nBufferSize, uint32_t* pnCodeLen)
{
    return Forward({__func__}, &CPMInterface::GetDeviceCode, pDeviceCode, nBufferSize, pnCodeLen);
}

uint32_t CBussinessTypeBase::ResetPassword(const char* pNewPassword, const char* pResetWord)
{
    return Forward({__func__}, &CPMInterface::ResetPassword, pNewPassword, pResetWord);
}

uint32_t CBussinessTypeBase::SetAreaInfoConfig(uint32_t nAreaAddress, uint32_t nAreaValue)
{
    return Forward({__func__}, &CPMInterface::SetAreaInfoConfig, nAreaAddress, nAreaValue);
}

uint32_t CBussinessTypeBase::GetIntValue(const char* pName, ZQ_LYNSOR_INT_VALUE_EX* pstValue)
{
    return Forward({__func__}, &CPMInterface::GetIntValue, pName, pstValue);
}

uint32_t CBussinessTypeBase::SetIntValue(const char* pName, int64_t nValue)
{
    return Forward({__func__}, &CPMInterface::SetIntValue, pName, nValue);
}

uint32_t CBussinessTypeBase::GetFloatValue(const char* pName, ZQ_LYNSOR_FLOAT_VALUE* pstValue)
{
    return Forward({__func__}, &CPMInterface::GetFloatValue, pName, pstValue);
}

uint32_t CBussinessTypeBase::SetFloatValue(const char* pName, float fValue)
{
    return Forward({__func__}, &CPMInterface::SetFloatValue, pName, fValue);
}

uint32_t CBussinessTypeBase::GetBoolValue(const char* pName, bool* pbValue)
{
    return Forward({__func__}, &CPMInterface::GetBoolValue, pName, pbValue);
}

uint32_t CBussinessTypeBase::SetBoolValue(const char* pName, bool bValue)
{
    return Forward({__func__}, &CPMInterface::SetBoolValue, pName, bValue);
}

uint32_t CBussinessTypeBase::GetEnumValue(const char* pName, ZQ_LYNSOR_ENUM_VALUE* pstValue)
{
    return Forward({__func__}, &CPMInterface::GetEnumValue, pName, pstValue);
}

uint32_t CBussinessTypeBase::SetEnumValue(const char* pName, uint32_t nValue)
{
    return Forward({__func__}, &CPMInterface::SetEnumValue, pName, nValue);
}

uint32_t CBussinessTypeBase::SetEnumValueByString(const char* pName, const char* pEntryName)
{
    return Forward({__func__}, &CPMInterface::SetEnumValueByString, pName, pEntryName);
}

uint32_t CBussinessTypeBase::GetStringValue(const char* pName, ZQ_LYNSOR_STRING_VALUE* pstValue)
{
    return Forward({__func__}, &CPMInterface::GetStringValue, pName, pstValue);
}

uint32_t CBussinessTypeBase::GetStringValueEx(const char* pName, ZQ_LYNSOR_STRING_VALUE_EX* pstValue)
{
    return Forward({__func__}, &CPMInterface::GetStringValueEx, pName, pstValue);
}

uint32_t CBussinessTypeBase::SetStringValue(const char* pName, const char* pValue)
{
    return Forward({__func__}, &CPMInterface::SetStringValue, pName, pValue);
}

uint32_t CBussinessTypeBase::SetCommandValue(const char* pName)
{
    return Forward({__func__}, &CPMInterface::SetCommandValue, pName);
}

uint32_t CBussinessTypeBase::GetNodeAccessMode(const char* pName, uint32_t* pnAccessMode)
{
    return Forward({__func__}, &CPMInterface::GetNodeAccessMode, pName, pnAccessMode);
}

uint32_t CBussinessTypeBase::GetNodeInterfaceType(const char* pName, uint32_t* pnInterfaceType)
{
    return Forward({__func__}, &CPMInterface::GetNodeInterfaceType, pName, pnInterfaceType);
}

uint32_t CBussinessTypeBase::InvalidateNodes()
{
    return Forward({__func__}, &CPMInterface::InvalidateNodes);
}

uint32_t CBussinessTypeBase::GetGenICamXML(unsigned char* pBuffer, uint32_t nBufferSize, uint32_t* pnDataLen)
{
    return Forward({__func__}, &CPMInterface::GetGenICamXML, pBuffer, nBufferSize, pnDataLen);
}

uint32_t CBussinessTypeBase::ReadMemory(void* pBuffer, int64_t nAddress, int64_t nLength)
{
    return Forward({__func__}, &CPMInterface::ReadMemory, pBuffer, nAddress, nLength);
}

uint32_t CBussinessTypeBase::WriteMemory(const void* pBuffer, int64_t nAddress, int64_t nLength)
{
    return Forward({__func__}, &CPMInterface::WriteMemory, pBuffer, nAddress, nLength);
}

uint32_t CBussinessTypeBase::GetOptimalPacketSize()
{
    return Forward({__func__}, &CPMInterface::GetOptimalPacketSize);
}

uint32_t CBussinessTypeBase::ForceIp(uint32_t nIp, uint32_t nSubnetMask, uint32_t nDefaultGateway)
{
    return Forward({__func__}, &CPMInterface::ForceIp, nIp, nSubnetMask, nDefaultGateway);
}

uint32_t CBussinessTypeBase::SetGvcpTimeout(uint32_t nTimeoutMs)
{
    return Forward({__func__}, &CPMInterface::SetGvcpTimeout, nTimeoutMs);
}

uint32_t CBussinessTypeBase::GetGvcpTimeout(uint32_t* pnTimeoutMs)
{
    return Forward({__func__}, &CPMInterface::GetGvcpTimeout, pnTimeoutMs);
}

uint32_t CBussinessTypeBase::SetIpConfig(uint32_t nType)
{
    uint32_t nRet =
        Forward({__func__}, &CPMInterface::SetIpConfig, kConnectMode, nType, ZQ_LYNSOR_ACCESS_EXCLUSIVE, nullptr);
    if (nRet == ZQ_LYNSOR_OK)
    {
        ZQ_LOG_INFO(m_strDevID, "SetIpConfig successfully");
        return nRet;
    }
    if (nRet != ZQ_LYNSOR_E_GEV_REFUSED)
    {
        ZQ_LOG_ERROR(m_strDevID, "Failed to config ip, nRet[%#x]", nRet);
        return nRet;
    }

    uint32_t nKey = MakeSwitchoverKey(m_stDevInfo);
    nRet = m_pDevice->SetIpConfig(kConnectMode, nType, ZQ_LYNSOR_ACCESS_EXCLUSIVE_WITH_KEY, &nKey);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_strDevID, "Failed to config ip again, nRet[%#x]", nRet);
    return nRet;
}

uint32_t CBussinessTypeBase::FileAccessRead(ZQ_LYNSOR_FILE_ACCESS* pstFile)
{
    const bool bTcp = pstFile && pstFile->bUseTcp;
    return Forward({__func__, "The file info is null"},
                   bTcp ? &CPMInterface::FileAccessReadExTcp : &CPMInterface::FileAccessReadEx, pstFile);
}

uint32_t CBussinessTypeBase::FileAccessWrite(ZQ_LYNSOR_FILE_ACCESS* pstFile)
{
    const bool bTcp = pstFile && pstFile->bUseTcp;
    // Only some devices have it. A record whose data overruns its buffer is refused further on, unannounced.
    if (pstFile && !bTcp && pstFile->nDataLen <= pstFile->nBufferSize)
        SetIntValue("FileAccessWholeLength_Reg", pstFile->nDataLen);
    return Forward({__func__, "The file info is null"},
                   bTcp ? &CPMInterface::FileAccessWriteExTcp : &CPMInterface::FileAccessWriteEx, pstFile);
}

uint32_t CBussinessTypeBase::GetFileAccessProgress(ZQ_LYNSOR_FILE_ACCESS_PROGRESS* pstProgress)
{
    return Forward({__func__, "The file progress info is null"}, &CPMInterface::GetFileAccessProgress, pstProgress);
}

uint32_t CBussinessTypeBase::OpenDeviceForUpgrade()
{
    return Forward({__func__}, &CPMInterface::OpenDeviceForUpgrade, kConnectMode, ZQ_LYNSOR_ACCESS_EXCLUSIVE, nullptr);
}

uint32_t CBussinessTypeBase::CloseDeviceAfterUpgrade()
{
    const CHandleGate::Awaiting awaiting(m_gate, kTransportCallbacks);
    return Forward({__func__}, &CPMInterface::CloseDevice);
}

uint32_t CBussinessTypeBase::DeviceUpgrade(const char* pFilePath)
{
    return Forward({__func__, "The upgrade file path is null"}, &CPMInterface::DeviceUpgrade, pFilePath);
}

uint32_t CBussinessTypeBase::GetUpgradeProcess(uint32_t* pnProgress)
{
    return Forward({__func__, "The upgrade progress is null"}, &CPMInterface::GetUpgradeProcess, pnProgress);
}

uint32_t CBussinessTypeBase::RegisterExceptionCallBack(ZQ_LYNSOR_ExceptionCallBack pfnCallBack, void* pUser)
{
    m_cbException.Set(pfnCallBack, pUser);
    const uint32_t nRet = Forward({__func__, nullptr}, &CPMInterface::RegisterExceptionCallBack,
                                  pfnCallBack ? VirtualExceptionCallBack : nullptr, this);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_strDevID, "Failed to register exception callbcak, nRet[%#x]", nRet);
    return nRet;
}

uint32_t CBussinessTypeBase::RegisterAllEventCallBack(ZQ_LYNSOR_EventCallBack pfnCallBack, void* pUser)
{
    m_cbEvent.Set(pfnCallBack, pUser);
    const uint32_t nRet = Forward({__func__, nullptr}, &CPMInterface::RegisterAllEventCallBack,
                                  pfnCallBack ? VirtualAllEventCallBack : nullptr, this);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_strDevID, "Failed to register all event callbcak, nRet[%#x]", nRet);
    return nRet;
}

uint32_t CBussinessTypeBase::RegisterTriggerCallBack(ZQ_LYNSOR_TriggerCallBack pfnCallBack, void* pUser)
{
    m_cbTrigger.Set(pfnCallBack, pUser);
    const uint32_t nRet = Forward({__func__, nullptr}, &CPMInterface::RegisterTriggerCallBack,
                                  pfnCallBack ? VirtualTriggerCallBack : nullptr, this);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_strDevID, "Failed to register trigger callback, nRet[%#x]", nRet);
    return nRet;
}

void CBussinessTypeBase::VirtualExceptionCallBack(uint32_t, void* pUser)
{
    const auto& self = *static_cast<const CBussinessTypeBase*>(pUser);
    const CHandleGate::InCallback mark(self.m_gate, kExceptionCallback);

    // Copies, since the callback may destroy the handle.
    const std::string strDevID = self.m_strDevID;
    const std::string strSerialNumber = self.m_strSerialNumber;
    ZQ_LOG_AS(kLogInfo, "ExceptionCallBack", strDevID, "The camera(%s) begin exception callback: camera is offline",
              strSerialNumber.c_str());
    self.m_cbException.Get()(ZQ_LYNSOR_EXCEPTION_DEVICE_OFFLINE);
    ZQ_LOG_AS(kLogInfo, "ExceptionCallBack", strDevID, "The camera(%s) end exception callback: camera is offline",
              strSerialNumber.c_str());
}

void CBussinessTypeBase::VirtualAllEventCallBack(ZQ_LYNSOR_EVENT_INFO* pstEvent, void* pUser)
{
    const auto& self = *static_cast<const CBussinessTypeBase*>(pUser);
    const CHandleGate::InCallback mark(self.m_gate, kTransportCallbacks);

    ZQ_LOG_AS(kLogInfo, "AllEventCallBack", self.m_strDevID,
              "The camera(%s) begin event callback: event name[%s], event id[%d]", self.m_strSerialNumber.c_str(),
              pstEvent->EventName, pstEvent->EventID);
    self.m_cbEvent.Get()(pstEvent);
    ZQ_LOG_AS(kLogInfo, "AllEventCallBack", self.m_strDevID,
              "The camera(%s) end event callback: event name[%s], event id[%d]", self.m_strSerialNumber.c_str(),
              pstEvent->EventName, pstEvent->EventID);
}

void CBussinessTypeBase::VirtualTriggerCallBack(ZQ_LYNSOR_TRIGGER_INFO* pstTrigger, void* pUser)
{
    const auto& self = *static_cast<const CBussinessTypeBase*>(pUser);
    const CHandleGate::InCallback mark(self.m_gate, kTransportCallbacks);

    ZQ_LOG_AS(kLogInfo, "TriggerCallBack", self.m_strDevID,
              "The camera(%s) begin trigger callback: trigger index[%d], trigger flag[%d]",
              self.m_strSerialNumber.c_str(), pstTrigger->nTriggerIndex, pstTrigger->nTriggerFlag);
    self.m_cbTrigger.Get()(pstTrigger);
    ZQ_LOG_AS(kLogInfo, "TriggerCallBack", self.m_strDevID,
              "The camera(%s) end trigger callback: trigger index[%d], trigger flag[%d]",
              self.m_strSerialNumber.c_str(), pstTrigger->nTriggerIndex, pstTrigger->nTriggerFlag);
}
