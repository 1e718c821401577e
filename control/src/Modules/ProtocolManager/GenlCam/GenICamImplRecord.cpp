// CGenICam: the record of the camera settings that every open leaves in the log.
#include "Modules/ProtocolManager/GenlCam/GenICamImpl.h"

#include "common/Log.h"

#include <optional>

namespace nsZqLynsor {
namespace {

class CSettingsRecorder
{
public:
    CSettingsRecorder(CGenICam& features, const std::string& deviceId) : m_features(features), m_deviceId(deviceId) {}

    void RecordThreadProc();

private:
    void RecordBalanceRatio();

    /// Logs a feature that is readable, and returns its value.
    template <typename Value>
    std::optional<Value> Record(const char* pName, const char* pValueLine, const char* pFailureLine);

    // The type of the value chooses the type of the node.
    uint32_t Read(const char* pName, uint32_t& nValue) { return m_features.ReadEnum(pName, nValue); }
    uint32_t Read(const char* pName, float& fValue) { return m_features.ReadFloat(pName, fValue); }
    uint32_t Read(const char* pName, bool& bValue) { return m_features.GetBoolValue(pName, &bValue); }
    uint32_t Read(const char* pName, int32_t& nValue)
    {
        int64_t nWide = 0;
        const uint32_t nRet = m_features.ReadInt(pName, nWide);
        nValue = static_cast<int32_t>(nWide);
        return nRet;
    }

    template <typename... Arguments>
    void Log(LogLevel level, const char* pLine, Arguments... arguments)
    {
        ZQ_LOG_AS(level, "RecordThreadProc", m_deviceId, pLine, arguments...);
    }

    CGenICam& m_features;
    const std::string& m_deviceId;
};

using Integer = int32_t;
using Enumeration = uint32_t;

template <typename Value>
std::optional<Value> CSettingsRecorder::Record(const char* pName, const char* pValueLine, const char* pFailureLine)
{
    if (!m_features.IsReadable(pName))
        return std::nullopt;

    Value value{};
    if (const uint32_t nRet = Read(pName, value))
    {
        Log(kLogWarning, pFailureLine, nRet);
        return std::nullopt;
    }
    if (pValueLine)
        Log(kLogInfo, pValueLine, value);
    return value;
}

void CSettingsRecorder::RecordThreadProc()
{
    Record<Integer>("BlackLevel", "[Record] Get BlackLevel value [%d]",
                    "[Record] Failed get BlackLevel value ,nRet [%#x]");
    const auto whiteAuto =
        Record<Enumeration>("BalanceWhiteAuto", "[Record] Get BalanceWhiteAuto Value [%d] (0:off 1:contineu; 2:once):",
                            "[Record] Failed get BalanceWhiteAuto value, nRet[%#x]");
    if (whiteAuto.value_or(0) == 0)
        RecordBalanceRatio();
    Record<Enumeration>("ExposureAuto", "[Record] Get ExposureAuto value [%d]",
                        "[Record] Failed get ExposureAuto value ,nRet [%#x]");
    Record<float>("ExposureTime", "[Record] Get ExposureTime value [%f] ",
                  "[Record] Failed get ExposureTime value ,nRet [%#x]");
    Record<Enumeration>("GainAuto", "[Record] Get GainAuto value [%d] (0:off 1:contineu; 2:once):",
                        "Record] Failed get GainAuto value ,nRet [%#x]");
    Record<float>("Gain", "[Record] Get Gain value [%f] ", "[Record] Failed get Gain value ,nRet [%#x]");
    Record<Enumeration>("PixelFormat",
                        "[Record] Get PixelFormat value [%d] :", "[Record] Failed get PixelFormat value ,nRet [%#x]");
    Record<bool>("GammaEnable", "[Record] Get GammaEnable value [%d] ",
                 "[Record] Failed get GammaEnable value ,nRet [%#x]");
    Record<float>("Gamma", "[Record] Get Gamma value [%f] ", "[Record] Failed get Gamma value, nRet[%#x]");
    Record<Integer>("UserSetCurrent", "[Record] Get UserSetCurrent value [%d]",
                    "[Record] Failed get UserSetCurrent value, nRet[%#x]");
    Record<Enumeration>("UserSetSelector", "[Record] Get UserSetSelector value [%d] ",
                        "[Record] Failed get UserSetSelector value, nRet[%#x]");
    Record<Enumeration>("UserSetDefault", "[Record] Get UserSetDefault value[%d]",
                        "[Record] Failed get UserSetDefault value ,nRet [%#x]");
}

/// Only the selected ratio: moving the selector would disturb the application, which runs meanwhile.
void CSettingsRecorder::RecordBalanceRatio()
{
    const auto selector = Record<Enumeration>("BalanceRatioSelector", nullptr,
                                              "[Record] Failed get BalanceRatioSelector value, nRet[%#x]");
    if (!selector)
        return;

    Integer nRatio = 0;
    if (!m_features.IsReadable("BalanceRatio"))
    {
        Log(kLogInfo, "[Record] Get BalanceRatioSelector[%d]", *selector);
    }
    else if (const uint32_t nRet = Read("BalanceRatio", nRatio))
    {
        Log(kLogWarning, "[Record] Failed get BalanceRatio value, BalanceRatioSelector[%d], nRet[%#x]", *selector,
            nRet);
    }
    else
    {
        Log(kLogInfo, "[Record] Get BalanceRatio[%d], BalanceRatioSelector[%d]", nRatio, *selector);
    }
}

}  // namespace

uint32_t CGenICam::RecordNeedInfo()
{
    m_recordThread.Join();  // A record that is still under way runs to its end.
    if (m_recordThread.Start([this] { RecordThread(); }))
        return ZQ_LYNSOR_OK;
    ZQ_LOG_ERROR("", "Create Recore Thread failed");
    return ZQ_LYNSOR_E_RESOURCE;
}

void CGenICam::RecordThread()
{
    const auto nThreadId = static_cast<int32_t>(pthread_self());
    ZQ_LOG_INFO("", "RecordThread Start, ThreadId[%d]", nThreadId);
    CSettingsRecorder(*this, m_deviceId).RecordThreadProc();
    ZQ_LOG_INFO("", "RecordThread End, ThreadId[%d]", nThreadId);
}

}  // namespace nsZqLynsor
