#pragma once

#include <cstdint>
#include <string>

namespace nsZqLynsor {

/// The values of "CommonParameters.ini", under their keys. 0 means not set.
struct CommonParameters
{
    uint32_t nImageNodeNum = 0;
    uint32_t nSetTimeFlag = 0;
    uint32_t nMiniDumpFlag = 0;
    uint32_t nGvcpTimeout = 0;
    uint32_t nGvspTimeout = 0;
    uint32_t nRetryGvcpTimes = 0;
    uint32_t nMaxResendPercent = 0;
    uint32_t nResendTimeout = 0;
    uint32_t nResendMaxRetryTimes = 0;
    uint32_t nResendTimeInterval = 0;
    uint32_t nAcquisitionDriveMode = 0;
};

class ConfigManager
{
public:
    /// Reads the file beside the library. A missing file or key, and a value that is negative or no number, is not set.
    static CommonParameters Init();

    // One key of any INI file. A missing or empty one leaves the output as it was, and makes ReadText fail.
    static uint32_t ReadText(const char* pSection, const char* pKey, const std::string& path, std::string& text);
    static void ReadNumber(const char* pSection, const char* pKey, const std::string& path, int64_t& nValue);
    static void ReadNumber(const char* pSection, const char* pKey, const std::string& path, float& fValue);

    /// Tunes a connected transport handle. A value that it refuses is skipped.
    static void Apply(const CommonParameters& parameters, void* hTransport);
};

}  // namespace nsZqLynsor
