#include "Manager/HandleFactory.h"

#include "common/Immortal.h"

CGigEVisionHandleFactory& GetHandleFactory()
{
    static Immortal<CGigEVisionHandleFactory> factory;
    return *factory;
}

CHandleFactory::~CHandleFactory()
{
    for (Entry* pEntry = m_pFirst; pEntry;)
        delete std::exchange(pEntry, pEntry->pNext);
}

CGigEVisionManager* CHandleFactory::CreateHandle()
{
    std::lock_guard lock(m_mutex);
    Entry* pEntry = FindHolder(nullptr);
    if (!pEntry && !(pEntry = AppendEntry()))
        return nullptr;
    return pEntry->pManager = new (std::nothrow) CGigEVisionManager(pEntry->gate);
}

void CHandleFactory::DestroyHandle(CGigEVisionManager* pManager)
{
    std::lock_guard lock(m_mutex);
    if (Entry* pEntry = FindHolder(pManager))
        delete pEntry->pManager.exchange(nullptr);
}

CHandleGate* CHandleFactory::FindMutex(const void* handle) const
{
    Entry* pEntry = handle ? FindHolder(handle) : nullptr;
    return pEntry ? &pEntry->gate : nullptr;
}

CGigEVisionManager* CHandleFactory::FindHandle(const CHandleGate& gate) const
{
    Entry* pEntry = m_pFirst;
    while (pEntry && &pEntry->gate != &gate)
        pEntry = pEntry->pNext;
    return pEntry ? pEntry->pManager.load() : nullptr;
}

CHandleFactory::Entry* CHandleFactory::FindHolder(const void* pManager) const
{
    Entry* pEntry = m_pFirst;
    while (pEntry && pEntry->pManager != pManager)
        pEntry = pEntry->pNext;
    return pEntry;
}

CHandleFactory::Entry* CHandleFactory::AppendEntry()
{
    std::atomic<Entry*>* pLink = &m_pFirst;
    while (Entry* pEntry = *pLink)
        pLink = &pEntry->pNext;
    return *pLink = new (std::nothrow) Entry;
}
