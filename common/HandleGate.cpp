#include "common/HandleGate.h"

namespace {

thread_local const CHandleGate::InCallback* t_pInnermost = nullptr;

}  // namespace

CHandleGate::Lock::~Lock()
{
    if (m_bHeld)
        m_gate.Leave();
}

CHandleGate::InCallback::InCallback(const CHandleGate& gate, Kinds kind)
    : m_pGate(&gate), m_kind(kind), m_pOuter(t_pInnermost)
{
    t_pInnermost = this;
}

CHandleGate::InCallback::~InCallback()
{
    t_pInnermost = m_pOuter;
}

bool CHandleGate::Enter()
{
    const auto caller = std::this_thread::get_id();
    const Kinds kinds = CallerKinds();

    std::unique_lock lock(m_mutex);
    if (m_owner != caller)
    {
        m_changed.wait(lock, [&] { return m_nDepth == 0 || IsAwaited(kinds); });
        if (IsAwaited(kinds))
            return false;
        m_owner = caller;
    }
    ++m_nDepth;
    return true;
}

void CHandleGate::Leave()
{
    std::lock_guard lock(m_mutex);
    if (--m_nDepth > 0)
        return;
    m_owner = {};
    m_changed.notify_all();
}

CHandleGate::Kinds CHandleGate::CallerKinds() const
{
    Kinds kinds = 0;
    for (const InCallback* pMark = t_pInnermost; pMark; pMark = pMark->m_pOuter)
    {
        if (pMark->m_pGate == this)
            kinds |= pMark->m_kind;
    }
    return kinds;
}

bool CHandleGate::IsAwaited(Kinds kinds) const
{
    for (size_t nBit = 0; nBit < m_awaited.size(); ++nBit)
    {
        if ((kinds >> nBit & 1) != 0 && m_awaited[nBit] > 0)
            return true;
    }
    return false;
}

void CHandleGate::CountAwaited(Kinds kinds, int nChange)
{
    std::lock_guard lock(m_mutex);
    for (size_t nBit = 0; nBit < m_awaited.size(); ++nBit)
    {
        if ((kinds >> nBit & 1) != 0)
            m_awaited[nBit] += nChange;
    }
    m_changed.notify_all();
}
