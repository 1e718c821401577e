#pragma once

#include <cstdint>

/// Starts and stops the library as a whole. Neither can fail: it works without its log and without the media library.
class InitManager
{
public:
    /// Does nothing while the library is started.
    static uint32_t Init();
    /// Closes the log and destroys every handle.
    static uint32_t DeInit();

private:
    static void OpenLog();
    static void SetLogLevelCallBack(int32_t nLevel, const char* pKey, void* pUser);
};
