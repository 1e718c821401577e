/*
 * Tracks which host holds the control channel and decides who may read, write or take over. Public
 * methods lock the mutex; ExpireIfSilent and Release expect it to be held. No timer runs: silence
 * is noticed only in Value and BeginCommand, so MayRead and MayWrite go by the state those left.
 */
#include "simulator/Privilege.h"

#include "simulator/Protocol.h"

namespace sim {
namespace {

constexpr uint32_t kExclusive = 0x1;
constexpr uint32_t kControl = 0x2;
constexpr uint32_t kSwitchoverEnabled = 0x4;
constexpr uint32_t kHeartbeatDisabled = 0x1;
constexpr uint32_t kShortestTimeoutMs = 500;

}  // namespace

CPrivilege::CPrivilege(const CMemory& memory, std::function<void()> onRelease)
    : m_memory(memory), m_onRelease(std::move(onRelease))
{}

uint32_t CPrivilege::Value()
{
    const std::lock_guard lock(m_mutex);
    ExpireIfSilent();
    return m_nValue;
}

bool CPrivilege::MayRead(Endpoint host)
{
    const std::lock_guard lock(m_mutex);
    return !(m_nValue & kExclusive) || host == m_holder;
}

bool CPrivilege::MayWrite(Endpoint host)
{
    const std::lock_guard lock(m_mutex);
    return host == m_holder;
}

uint16_t CPrivilege::Request(Endpoint host, uint32_t nValue)
{
    const std::lock_guard lock(m_mutex);
    const bool bClaim = nValue & (kExclusive | kControl);
    if (m_nValue != 0 && host != m_holder)
    {
        // A takeover needs a holder that allowed it and the key in the upper half: 0x12340002 asks
        // for control with key 0x1234.
        const bool bKeyFits = nValue >> 16 == m_memory.Register(reg::kSwitchoverKey);
        if (!bClaim || !(m_nValue & kSwitchoverEnabled) || !bKeyFits)
            return status::kAccessDenied;
    }

    if (!bClaim)
    {
        Release();
        return status::kSuccess;
    }
    m_nValue = nValue & 0xFFFF;
    m_holder = host;
    // Counts the claim as a command in progress; otherwise an old m_lastHeard could expire the new
    // holder before EndCommand.
    m_bServingHolder = true;
    return status::kSuccess;
}

void CPrivilege::Revoke()
{
    const std::lock_guard lock(m_mutex);
    Release();
}

void CPrivilege::BeginCommand(Endpoint host)
{
    const std::lock_guard lock(m_mutex);
    ExpireIfSilent();
    m_bServingHolder = host == m_holder;
}

void CPrivilege::EndCommand()
{
    const std::lock_guard lock(m_mutex);
    // Silence is measured from the end of the holder's command, so a slow one cannot cost it the
    // privilege.
    if (std::exchange(m_bServingHolder, false))
        m_lastHeard = std::chrono::steady_clock::now();
}

void CPrivilege::ExpireIfSilent()
{
    if (m_nValue == 0 || m_bServingHolder || (m_memory.Register(reg::kGvcpConfig) & kHeartbeatDisabled))
        return;

    const milliseconds timeout(std::max(m_memory.Register(reg::kHeartbeatTimeout), kShortestTimeoutMs));
    if (std::chrono::steady_clock::now() - m_lastHeard > timeout)
        Release();
}

void CPrivilege::Release()
{
    m_holder = {};
    if (std::exchange(m_nValue, 0) != 0)
        m_onRelease();
}

}  // namespace sim
