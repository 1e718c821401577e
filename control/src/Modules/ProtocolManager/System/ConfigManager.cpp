#include "Modules/ProtocolManager/System/ConfigManager.h"

#include "Modules/ProtocolManager/Base/Common.h"
#include "Modules/ProtocolManager/LoadLibrary/GigELoadLibrary.h"
#include "common/Log.h"
#include "common/Utilities.h"

#include <cstdlib>
#include <utility>

namespace nsZqLynsor {
namespace {

constexpr size_t kMaxValueLength = 259;
constexpr uint32_t kDefaultResendPercent = 10;
constexpr uint32_t kDefaultResendTimeoutMs = 50;

struct Key
{
    const char* pSection;
    const char* pName;
    uint32_t CommonParameters::*pField;
};

constexpr Key kKeys[] = {
    {"COMMON", "ImageNodeNum", &CommonParameters::nImageNodeNum},
    {"COMMON", "SetTimeFlag", &CommonParameters::nSetTimeFlag},
    {"COMMON", "MiniDumpFlag", &CommonParameters::nMiniDumpFlag},
    {"GIGE", "GvcpTimeout", &CommonParameters::nGvcpTimeout},
    {"GIGE", "GvspTimeout", &CommonParameters::nGvspTimeout},
    {"GIGE", "RetryGvcpTimes", &CommonParameters::nRetryGvcpTimes},
    {"GIGE", "MaxResendPercent", &CommonParameters::nMaxResendPercent},
    {"GIGE", "ResendTimeout", &CommonParameters::nResendTimeout},
    {"GIGE", "ResendMaxRetryTimes", &CommonParameters::nResendMaxRetryTimes},
    {"GIGE", "ResendTimeInterval", &CommonParameters::nResendTimeInterval},
    {"GIGE", "AcquisitionDriveMode", &CommonParameters::nAcquisitionDriveMode},
};

void ApplyResend(const CommonParameters& parameters, void* hTransport)
{
    if (parameters.nMaxResendPercent == 0 && parameters.nResendTimeout == 0)
        return;
    const uint32_t nPercent = parameters.nMaxResendPercent ? parameters.nMaxResendPercent : kDefaultResendPercent;
    const uint32_t nTimeoutMs = parameters.nResendTimeout ? parameters.nResendTimeout : kDefaultResendTimeoutMs;
    if (nPercent <= kMaxResendPercent)
        gige::ZQ_GIGE_SetResendEnable(hTransport, true, nPercent, nTimeoutMs);
}

}  // namespace

CommonParameters ConfigManager::Init()
{
    std::string path;
    GetModulePath(path);
    if (path.empty())
        ZQ_LOG_INFO("", "Can't get CommonParameters.ini path");
    path += "CommonParameters.ini";

    CommonParameters parameters;
    if (!FileExists(path))
        return parameters;

    for (const Key& key : kKeys)
    {
        int64_t nValue = 0;
        ReadNumber(key.pSection, key.pName, path, nValue);
        if (std::in_range<uint32_t>(nValue))
            parameters.*key.pField = static_cast<uint32_t>(nValue);
    }
    if (parameters.nSetTimeFlag != 0)
        SetTimeFlagHook();
    return parameters;
}

uint32_t ConfigManager::ReadText(const char* pSection, const char* pKey, const std::string& path, std::string& text)
{
    char value[kMaxValueLength + 1] = {};
    if (GetProfileString(pSection, pKey, "", value, sizeof value, path.c_str()) <= 0)
        return ZQ_LYNSOR_E_SUPPORT;
    text = value;
    return ZQ_LYNSOR_OK;
}

void ConfigManager::ReadNumber(const char* pSection, const char* pKey, const std::string& path, int64_t& nValue)
{
    if (std::string text; ReadText(pSection, pKey, path, text) == ZQ_LYNSOR_OK)
        nValue = std::strtoll(text.c_str(), nullptr, 10);
}

void ConfigManager::ReadNumber(const char* pSection, const char* pKey, const std::string& path, float& fValue)
{
    if (std::string text; ReadText(pSection, pKey, path, text) == ZQ_LYNSOR_OK)
        fValue = std::strtof(text.c_str(), nullptr);
}

void ConfigManager::Apply(const CommonParameters& parameters, void* hTransport)
{
    const auto set = [hTransport](const auto& setter, uint32_t nValue, uint32_t nMax = UINT32_MAX) {
        if (nValue != 0 && nValue <= nMax)
            setter(hTransport, nValue);
    };
    set(gige::ZQ_GIGE_SetImageNodeNum, parameters.nImageNodeNum);
    set(gige::ZQ_GIGE_SetGvcpTimeout, parameters.nGvcpTimeout, kMaxGvcpTimeoutMs);
    set(gige::ZQ_GIGE_SetGvspTimeout, parameters.nGvspTimeout);
    set(gige::ZQ_GIGE_SetRetryGvcpTimes, parameters.nRetryGvcpTimes, kMaxGvcpRetries);
    gige::ZQ_GIGE_SetAcquisitionDriveMode(hTransport, parameters.nAcquisitionDriveMode != 0);
    ApplyResend(parameters, hTransport);  // Before the next two, which the transport takes only with resend on.
    set(gige::ZQ_GIGE_SetResendMaxRetryTimes, parameters.nResendMaxRetryTimes);
    set(gige::ZQ_GIGE_SetResendTimeInterval, parameters.nResendTimeInterval);
}

}  // namespace nsZqLynsor
