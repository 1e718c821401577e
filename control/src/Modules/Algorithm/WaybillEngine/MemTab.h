#pragma once

#include <cstddef>
#include <cstdint>

namespace nsWaybill {

constexpr uint32_t ZQB_MEM_SCRATCH = 0;
constexpr uint32_t ZQB_MEM_PERSISTENT = 1;

constexpr uint32_t ZQB_MEM_TYPE_HEAP = 1;  ///< The only type that the functions below allocate and release.
constexpr uint32_t ZQB_MEM_TYPE_EXTERNAL = 2;
constexpr uint32_t ZQB_MEM_TYPE_EXTERNAL_CURSOR = 4;  ///< External, and its cursor is checked too.

constexpr int32_t ZQB_MEM_TAB_NUM = 8;

/// One block of memory that the engine asks of its caller. A tab of size 0 holds none.
struct ZQB_MEM_TAB
{
    uint64_t nSize;
    uint32_t nAlignment;
    uint32_t nReserved;
    uint32_t nAttribute;
    void* pBase;
    void* pCursor;
    uint32_t nMemType;
};

/// Any positive alignment will do, not only a power of two. Null for size 0.
void* ZQB_AlignedMalloc(uint64_t nSize, int32_t nAlignment);
void ZQB_AlignedFree(void* pBlock);

/// The same by memory type: only heap memory is allocated and released.
void* ZQB_AllocBlock(uint64_t nSize, int32_t nAlignment, uint32_t nMemType);
void ZQB_FreeBlock(void* pBlock, uint32_t nMemType);

/// After a failure the earlier tabs keep their blocks, for ZQB_FreeMemTabV3.
uint32_t ZQB_AllocMemTabV3(ZQB_MEM_TAB* pTabs, int32_t nCount);
uint32_t ZQB_FreeMemTabV3(ZQB_MEM_TAB* pTabs, int32_t nCount);
uint32_t ZQB_CheckMemTabV3(const ZQB_MEM_TAB* pTabs, int32_t nCount, uint32_t nAlignment);

/// As ZQB_CheckMemTabV3, and every size must be a multiple of the alignment.
uint32_t ZQB_CheckMemTabSizes(const ZQB_MEM_TAB* pTabs, int32_t nCount, uint32_t nAlignment);

/// The short form of a tab, always on the heap. Its functions give internal codes, for ZQB_MapErrorCode.
struct ZQB_HEAP_TAB
{
    uint64_t nSize;
    int32_t nAlignment;
    void* pBase;
};

int32_t ZQB_AllocHeapTabs(ZQB_HEAP_TAB* pTabs, int32_t nCount);
int32_t ZQB_FreeHeapTabs(ZQB_HEAP_TAB* pTabs, int32_t nCount);

/// A caller's own allocator. Both functions return an engine status.
struct ZQB_ALLOCATOR
{
    uint32_t (*pfnAllocate)(void* pContext, uint64_t nSize, uint32_t nAlignment, void** ppBlock);
    uint32_t (*pfnFree)(void* pContext, void* pBlock);
    void* pContext;
};

uint32_t ZQB_AllocMemTabWith(ZQB_MEM_TAB* pTabs, int32_t nCount, const ZQB_ALLOCATOR& allocator);
uint32_t ZQB_FreeMemTabWith(ZQB_MEM_TAB* pTabs, int32_t nCount, const ZQB_ALLOCATOR& allocator);

}  // namespace nsWaybill
