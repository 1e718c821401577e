#pragma once

#include "Modules/Algorithm/AlgorithmBase.h"
#include "Modules/General/GeneralModule.h"
#include "Modules/StandardLayer/BussinessTypeBase.h"
#include "Modules/StandardLayer/IDCamera/ResultAreas.h"

#include <atomic>
#include <memory>
#include <shared_mutex>

/**
 * What a handle stands for: its state, its modules and the buffers of its polls. ZqLynsor.h documents the operations.
 *
 * The caller holds the gate, except for the two polls and GetFileAccessProgress, and has checked the pointers that
 * the exports require.
 *
 * Lock order: the gate or m_ungatedCalls, a channel's queue, a poll buffer, the algorithm mutex.
 */
class Manager
{
public:
    using FrameInfo = ZQ_LYNSOR_CODEREADER_FRAME_INFO;

    ~Manager() { DeInit(); }

    CHandleGate& Gate() { return m_gate; }

    /// False before Init and after DeInit.
    bool IsAlive() const { return m_pBusiness != nullptr; }

    // Manager.cpp
    uint32_t Init(const ZQ_LYNSOR_DEVICE_INFO& info, uint32_t nBusinessType);
    /// Fails only on a thread that it would have to wait for.
    uint32_t DeInit();
    uint32_t SetConfig(const ZQ_LYNSOR_CONFIG* pstConfig);
    uint32_t OpenDevice(ZQ_LYNSOR_OPEN_PARAM stOpenParam);
    uint32_t CloseDevice();
    uint32_t StartGrabbing();
    uint32_t StopGrabbing();
    uint32_t StartUpgradeDevice(const char* pFilePath);
    uint32_t GetUpgradeProcess(uint32_t* pnProgress);
    uint32_t SaveImage(ZQ_LYNSOR_SAVE_IMAGE_PARAM* pstSaveParam) { return m_general.SaveImage(*pstSaveParam); }

    // ManagerForwarders.cpp
    uint32_t SetFrameNodeNum(uint32_t nNodeNum);
    uint32_t SetFastQuit(bool bFastQuit);
    uint32_t GetDeviceInfo(ZQ_LYNSOR_DEVICE_INFO* pstDevInfo);

    uint32_t GetIntValue(const char* pName, ZQ_LYNSOR_INT_VALUE_EX* pstValue);
    uint32_t SetIntValue(const char* pName, int64_t nValue);
    uint32_t GetFloatValue(const char* pName, ZQ_LYNSOR_FLOAT_VALUE* pstValue);
    uint32_t SetFloatValue(const char* pName, float fValue);
    uint32_t GetBoolValue(const char* pName, bool* pbValue);
    uint32_t SetBoolValue(const char* pName, bool bValue);
    uint32_t GetEnumValue(const char* pName, ZQ_LYNSOR_ENUM_VALUE* pstValue);
    uint32_t SetEnumValue(const char* pName, uint32_t nValue);
    uint32_t SetEnumValueByString(const char* pName, const char* pEntryName);
    uint32_t GetStringValue(const char* pName, ZQ_LYNSOR_STRING_VALUE* pstValue);
    uint32_t GetStringValueEx(const char* pName, ZQ_LYNSOR_STRING_VALUE_EX* pstValue);
    uint32_t SetStringValue(const char* pName, const char* pValue);
    uint32_t SetCommandValue(const char* pName);
    uint32_t GetNodeAccessMode(const char* pName, uint32_t* pnAccessMode);
    uint32_t GetNodeInterfaceType(const char* pName, uint32_t* pnInterfaceType);
    uint32_t InvalidateNodes();
    uint32_t GetGenICamXML(unsigned char* pBuffer, uint32_t nBufferSize, uint32_t* pnDataLen);

    uint32_t ReadMemory(void* pBuffer, int64_t nAddress, int64_t nLength);
    uint32_t WriteMemory(const void* pBuffer, int64_t nAddress, int64_t nLength);
    uint32_t GetOptimalPacketSize();
    uint32_t GIGE_ForceIp(uint32_t nIp, uint32_t nSubnetMask, uint32_t nDefaultGateway);
    uint32_t GIGE_SetIpConfig(uint32_t nType);
    uint32_t GIGE_SetGvcpTimeout(uint32_t nTimeoutMs);
    uint32_t GIGE_GetGvcpTimeout(uint32_t* pnTimeoutMs);

    uint32_t FileAccessRead(ZQ_LYNSOR_FILE_ACCESS* pstFileAccess);
    uint32_t FileAccessWrite(ZQ_LYNSOR_FILE_ACCESS* pstFileAccess);
    uint32_t GetFileAccessProgress(ZQ_LYNSOR_FILE_ACCESS_PROGRESS* pstProgress);

    uint32_t RegisterExceptionCallBack(ZQ_LYNSOR_ExceptionCallBack pfnCallBack, void* pUser);
    uint32_t RegisterTriggerCallBack(ZQ_LYNSOR_TriggerCallBack pfnCallBack, void* pUser);
    uint32_t RegisterAllEventCallBack(ZQ_LYNSOR_EventCallBack pfnCallBack, void* pUser);
    uint32_t RegisterChannelIDCallBack(ZQ_LYNSOR_ChannelIDCallBack pfnCallBack, void* pUser);

    uint32_t ChangePassword(const char* pUserName, const char* pOldPassword, const char* pNewPassword);
    uint32_t GetDeviceCode(char* pDeviceCode, uint32_t nBufferSize, uint32_t* pnCodeLen);
    uint32_t ResetPassword(const char* pNewPassword, const char* pResetWord);
    uint32_t SetAreaInfoConfig(uint32_t nAreaAddress, uint32_t nAreaValue);
    uint32_t GetDeviceAuthFailedInfo(ZQ_LYNSOR_AUTH_FAILED_INFO* pstAuthFailedInfo);
    uint32_t ActivateDevice(const char* pUserName, const char* pPassword);
    uint32_t DeactivateDevice(const char* pUserName, const char* pPassword);
    uint32_t DeviceAuthorization(uint32_t nMode, const char* pUserName, const char* pPassword);

    // ManagerFrames.cpp
    uint32_t GetOneFrameTimeoutForCodeReader(unsigned char** ppImage, FrameInfo* pstFrame, uint32_t nTimeoutMs);
    uint32_t MSC_GetOneFrameTimeoutForCodeReader(unsigned char** ppImage, FrameInfo* pstFrame, uint32_t nChannel,
                                                 uint32_t nTimeoutMs);
    uint32_t RegisterImageCallBackForCodeReader(ZQ_LYNSOR_ImageCallBack pfnCallBack, void* pUser);
    uint32_t MSC_RegisterImageCallBackForCodeReader(uint32_t nChannel, ZQ_LYNSOR_ImageCallBack pfnCallBack,
                                                    void* pUser);

    // ManagerAlgorithm.cpp
    uint32_t SetAlgorithmEnable(uint32_t nAlgorithmMask);
    uint32_t GetAlgorithmResult(unsigned char* pImage, FrameInfo* pstFrame, uint32_t nAlgorithmMask);
    uint32_t Algorithm_SetIntValue(const char* pKey, int32_t nValue, uint32_t nAlgorithmMask);
    uint32_t Algorithm_GetIntValue(const char* pKey, int32_t* pnValue, uint32_t nAlgorithmMask);

private:
    /// What an operation needs of the handle. An upgrade's connection counts as neither open nor closed.
    enum class State
    {
        Any,
        Closed,
        Open,
        OpenIdle,
        Grabbing,
    };

    /// Holds a polled frame for the application.
    struct PollBuffer
    {
        std::mutex mutex;
        CAlignedBuffer image;
        CResultBuffer results;
        WaybillOutImages waybillImages;
    };

    uint32_t Require(State state, const char* pFunction) const;
    uint32_t RequireCallerOutside(CHandleGate::Kinds kinds, const char* pFunction) const;
    uint32_t EndUpgrade();
    template <typename Method, typename... Args>
    uint32_t Forward(const char* pFunction, State state, Method pfnMethod, Args... args);
    template <typename Method, typename... Args>
    uint32_t ForwardAccount(const char* pFunction, Method pfnMethod, Args... args);
    uint32_t RequireAccount(const char* pFunction, const char* pUserName, const char* pPassword) const;

    /// For a call without the gate: keeps the modules alive. Owns no lock when the handle is in another state.
    std::shared_lock<std::shared_mutex> EnterUngated(State state, const char* pFunction);

    uint32_t PreparePollBuffers();
    uint32_t Poll(const char* pFunction, std::optional<uint32_t> channel, unsigned char*& pImage, FrameInfo& frame,
                  uint32_t nTimeoutMs);
    /// The business module's last step before an image callback, with the Manager as user. The callbacks are the
    /// business module's own.
    static void ImageCallBackForCodeReader(unsigned char* pImage, FrameInfo* pstFrame, void* pUser);
    void DealImageCallBackForCodeReader(unsigned char* pImage, FrameInfo& frame);

    uint32_t RunWaybillStep(const unsigned char* pImage, FrameInfo& frame, WaybillOutImages& images);
    uint32_t ProcessWaybill(const unsigned char* pImage, FrameInfo& frame, int32_t nProcType, WaybillOutImages& images);
    uint32_t InitWaybillModule(const char* pFunction);
    uint32_t RequireWaybillModule(const char* pFunction) const;

    CHandleGate m_gate;
    std::shared_mutex m_ungatedCalls;  ///< DeInit waits on it for the calls that run without the gate.

    std::string m_strDevID;
    GeneralModule m_general;
    std::unique_ptr<CBussinessTypeBase> m_pBusiness;

    std::atomic<bool> m_bIsOpenDevice = false;
    std::atomic<bool> m_bIsStartGrabbing = false;
    std::atomic<bool> m_bUpgrading = false;

    uint32_t m_nFrameBufferSize = 0;
    std::array<PollBuffer, ZQ_LYNSOR_MAX_CHANNELS> m_pollBuffers;
    std::atomic<uint32_t> m_nNextPollBuffer = 0;

    bool m_bRotateWaybill = false;
    std::atomic<bool> m_bDeviceWantsWaybills = true;  ///< "BillInfoEnable" at the last start, if the device has it.
    std::mutex m_algorithmMutex;
    bool m_bAlgorithmEnabled = false;            ///< Under the algorithm mutex.
    std::unique_ptr<CAlgorithmBase> m_pWaybill;  ///< Likewise.
    WaybillOutImages m_requestedWaybillImages;   ///< Those of GetAlgorithmResult.
};
