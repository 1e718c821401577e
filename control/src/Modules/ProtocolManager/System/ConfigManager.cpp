#include "Modules/ProtocolManager/System/ConfigManager.h"

#include "Modules/ProtocolManager/LoadLibrary/GigELoadLibrary.h"
#include "common/Log.h"
#include "common/Utilities.h"

#include <cstdlib>
#include <utility>

namespace nsZqLynsor {
namespace {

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

uint32_t ReadNumber(const Key& key, const std::string& path)
{
    char text[260] = {};
    GetProfileString(key.pSection, key.pName, "", text, sizeof text, path.c_str());
    const long long nValue = std::strtoll(text, nullptr, 10);
    return std::in_range<uint32_t>(nValue) ? static_cast<uint32_t>(nValue) : 0;
}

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
    for (const Key& key : kKeys)
        parameters.*key.pField = ReadNumber(key, path);
    if (parameters.nSetTimeFlag != 0)
        SetTimeFlagHook();
    return parameters;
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
