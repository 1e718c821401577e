/*
 * Allocates, checks and releases the blocks that arrays of memory tabs describe. The allocation
 * functions walk an array in order and stop at the first failure; the release functions pass over
 * tabs without a base, so they can also clean up a half-filled array. Heap blocks carry the heap's
 * own pointer in front of them, so ZQB_AlignedMalloc and ZQB_AlignedFree belong together.
 */
#include "Modules/Algorithm/WaybillEngine/MemTab.h"

#include "Modules/Algorithm/WaybillEngine/Primitives/Plane.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

namespace nsWaybill {
namespace {

constexpr ZQB_ALLOCATOR kHeap = {
    [](void*, uint64_t nSize, uint32_t nAlignment, void** ppBlock) {
        *ppBlock = ZQB_AlignedMalloc(nSize, static_cast<int32_t>(nAlignment));
        return Require(*ppBlock != nullptr, ZQB_E_ALLOCATION);
    },
    [](void*, void* pBlock) {
        ZQB_AlignedFree(pBlock);
        return ZQB_OK;
    },
    nullptr,
};

uint32_t CheckTabArray(const ZQB_MEM_TAB* pTabs, int32_t nCount)
{
    return FirstFailure({ZQB_CheckPointer(pTabs), Require(nCount > 0)});
}

uint32_t CheckTab(const ZQB_MEM_TAB& tab, uint32_t nAlignment)
{
    // The whole list below is evaluated before FirstFailure picks from it, so an alignment of 0
    // must be caught here or the remainder would divide by zero.
    const auto isAligned = [=](const void* p) {
        return nAlignment != 0 && reinterpret_cast<uintptr_t>(p) % nAlignment == 0;
    };
    // Unless the type asks for the cursor, the base stands in for it and the last two checks
    // repeat the earlier ones.
    const void* pCursor = tab.nMemType == ZQB_MEM_TYPE_EXTERNAL_CURSOR ? tab.pCursor : tab.pBase;
    return FirstFailure({Require(tab.pBase, ZQB_E_MEM_NULL), Require(tab.nAlignment == nAlignment, ZQB_E_MEM_ALIGNMENT),
                         Require(isAligned(tab.pBase), ZQB_E_MEM_BASE_UNALIGNED), Require(pCursor, ZQB_E_MEM_NULL),
                         Require(isAligned(pCursor), ZQB_E_MEM_BASE_UNALIGNED)});
}

// With size 0 the tab counts as holding none, so a caller must set the size again before the next
// allocation.
void Forget(ZQB_MEM_TAB& tab)
{
    tab.nSize = 0;
    tab.pBase = tab.pCursor = nullptr;
}

}  // namespace

void* ZQB_AlignedMalloc(uint64_t nSize, int32_t nAlignment)
{
    // The heap's own pointer is kept just below the block.
    if (nSize == 0 || nAlignment <= 0 || nSize > PTRDIFF_MAX - sizeof(void*) - nAlignment)
        return nullptr;
    void* pHeap = std::malloc(nSize + nAlignment + sizeof(void*));
    if (!pHeap)
        return nullptr;

    std::byte* pBlock = static_cast<std::byte*>(pHeap) + sizeof(void*);
    // The outer remainder turns a full step into none when the block is already aligned. With
    // 8-byte pointers, alignment 64 and a heap pointer of 1000, the block starts at 1008, 48 past
    // a multiple, and moves up 16 to 1024.
    pBlock += (nAlignment - reinterpret_cast<uintptr_t>(pBlock) % nAlignment) % nAlignment;
    // Copied bytewise, because with an alignment such as 3 this slot need not be aligned for a
    // pointer.
    std::memcpy(pBlock - sizeof(void*), &pHeap, sizeof(void*));
    return pBlock;
}

void ZQB_AlignedFree(void* pBlock)
{
    if (!pBlock)
        return;
    void* pHeap;
    std::memcpy(&pHeap, static_cast<std::byte*>(pBlock) - sizeof(void*), sizeof(void*));
    std::free(pHeap);
}

void* ZQB_AllocBlock(uint64_t nSize, int32_t nAlignment, uint32_t nMemType)
{
    return nMemType == ZQB_MEM_TYPE_HEAP ? ZQB_AlignedMalloc(nSize, nAlignment) : nullptr;
}

void ZQB_FreeBlock(void* pBlock, uint32_t nMemType)
{
    if (nMemType == ZQB_MEM_TYPE_HEAP)
        ZQB_AlignedFree(pBlock);
}

uint32_t ZQB_AllocMemTabV3(ZQB_MEM_TAB* pTabs, int32_t nCount)
{
    return ZQB_AllocMemTabWith(pTabs, nCount, kHeap);
}

uint32_t ZQB_FreeMemTabV3(ZQB_MEM_TAB* pTabs, int32_t nCount)
{
    if (const uint32_t nRet = CheckTabArray(pTabs, nCount))
        return nRet;
    for (ZQB_MEM_TAB& tab : std::span(pTabs, nCount))
    {
        if (!tab.pBase)
            continue;
        // External blocks are not released, but their tabs are forgotten as well.
        ZQB_FreeBlock(tab.pBase, tab.nMemType);
        Forget(tab);
    }
    return ZQB_OK;
}

uint32_t ZQB_CheckMemTabV3(const ZQB_MEM_TAB* pTabs, int32_t nCount, uint32_t nAlignment)
{
    if (!pTabs || nCount <= 0)
        return ZQB_E_NULL;
    for (const ZQB_MEM_TAB& tab : std::span(pTabs, nCount))
    {
        if (const uint32_t nRet = tab.nSize == 0 ? ZQB_OK : CheckTab(tab, nAlignment))
            return nRet;
    }
    return ZQB_OK;
}

uint32_t ZQB_CheckMemTabSizes(const ZQB_MEM_TAB* pTabs, int32_t nCount, uint32_t nAlignment)
{
    if (const uint32_t nRet = ZQB_CheckMemTabV3(pTabs, nCount, nAlignment))
        return nRet;
    for (const ZQB_MEM_TAB& tab : std::span(pTabs, nCount))
    {
        // CheckTab has already refused alignment 0 for tabs with a size. With alignment 16, a size
        // of 8 is too small, 24 is unaligned and 32 passes.
        if (tab.nSize != 0 && tab.nSize % nAlignment != 0)
            return tab.nSize < nAlignment ? ZQB_E_MEM_TOO_SMALL : ZQB_E_MEM_SIZE_UNALIGNED;
    }
    return ZQB_OK;
}

int32_t ZQB_AllocHeapTabs(ZQB_HEAP_TAB* pTabs, int32_t nCount)
{
    if (!pTabs || nCount <= 0)
        return pTabs ? kInternalArgument : kInternalNull;
    for (ZQB_HEAP_TAB& tab : std::span(pTabs, nCount))
    {
        tab.pBase = ZQB_AlignedMalloc(tab.nSize, tab.nAlignment);
        // Later tabs are not written after a failure, so their bases must already be null if
        // ZQB_FreeHeapTabs is to run over the whole array.
        if (tab.nSize != 0 && !tab.pBase)
            return kInternalNull;
    }
    return 0;
}

int32_t ZQB_FreeHeapTabs(ZQB_HEAP_TAB* pTabs, int32_t nCount)
{
    if (!pTabs || nCount <= 0)
        return pTabs ? kInternalArgument : kInternalNull;
    for (ZQB_HEAP_TAB& tab : std::span(pTabs, nCount))
        ZQB_AlignedFree(std::exchange(tab, {}).pBase);
    return 0;
}

uint32_t ZQB_AllocMemTabWith(ZQB_MEM_TAB* pTabs, int32_t nCount, const ZQB_ALLOCATOR& allocator)
{
    if (const uint32_t nRet = CheckTabArray(pTabs, nCount))
        return nRet;
    for (ZQB_MEM_TAB& tab : std::span(pTabs, nCount))
    {
        if (tab.nSize != 0 && tab.nMemType != ZQB_MEM_TYPE_HEAP)
            return ZQB_E_ALLOCATION;

        void* pBlock = nullptr;
        const uint32_t nRet =
            tab.nSize == 0 ? ZQB_OK : allocator.pfnAllocate(allocator.pContext, tab.nSize, tab.nAlignment, &pBlock);
        tab.pBase = tab.pCursor = nRet == ZQB_OK ? pBlock : nullptr;
        if (nRet != ZQB_OK)
            return nRet;
    }
    return ZQB_OK;
}

uint32_t ZQB_FreeMemTabWith(ZQB_MEM_TAB* pTabs, int32_t nCount, const ZQB_ALLOCATOR& allocator)
{
    if (const uint32_t nRet = CheckTabArray(pTabs, nCount))
        return nRet;
    for (ZQB_MEM_TAB& tab : std::span(pTabs, nCount))
    {
        if (!tab.pBase)
            continue;
        if (tab.nMemType != ZQB_MEM_TYPE_HEAP)
            return ZQB_E_ALLOCATION;
        // Forgetting comes only after success, so a failed tab keeps its base and a second call
        // resumes there.
        if (const uint32_t nRet = allocator.pfnFree(allocator.pContext, tab.pBase))
            return nRet;
        Forget(tab);
    }
    return ZQB_OK;
}

}  // namespace nsWaybill
