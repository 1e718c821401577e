/*
 * Puts the stages behind a handle that lives in memory supplied by the caller.
 * ZQAWAYBILL_GetMemSize states the need, the caller fills in the addresses, and ZQAWAYBILL_Create
 * builds the handle there; the engine allocates nothing in these steps. Configuration calls then
 * read or change the parameters kept in the handle, and ZQAWAYBILL_Process hands them with the
 * scratch memory to the stage chosen by type. Records arrive as untyped pointers, so their sizes
 * are compared before they are read.
 */
#include "Modules/Algorithm/WaybillEngine/WaybillEngine.h"

#include "Modules/Algorithm/WaybillEngine/BoxEstimation.h"
#include "Modules/Algorithm/WaybillEngine/Location.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Filters.h"
#include "Modules/Algorithm/WaybillEngine/Stages.h"

#include <cstring>
#include <new>

namespace nsWaybill {
namespace {

// Callers pass the sizes of their records and these must match exactly, so a change of layout
// should stop the build here instead of making calls fail.
static_assert(sizeof(ZQAWAYBILL_CREATE_PARAM) == 16 && sizeof(ZQAWAYBILL_PARAM_LIST) == 2052);
static_assert(sizeof(ZQAWAYBILL_EXTRACT_WAYBILL_INPUT) == 48 && sizeof(ZQAWAYBILL_EXTRACT_WAYBILL_OUTPUT) == 32);
static_assert(sizeof(ZQAWAYBILL_WAYBILL_EXTRACT_INPUT) == 40 && sizeof(ZQAWAYBILL_WAYBILL_EXTRACT_OUTPUT) == 928);
static_assert(sizeof(ZQAWAYBILL_QUAD_EXTRACT_INPUT) == 48 && sizeof(ZQAWAYBILL_RECT_INPUT) == 32);

constexpr char kMagic[] = "ZQAWAYBILL";

struct Handle
{
    // Must stay the first member, because CheckHandle compares the bytes at the handle's own
    // address, the closing zero included.
    char chMagic[sizeof(kMagic)];
    uint32_t nAbility;
    StageContext context;
};

constexpr int32_t kHandleTab = 0;
constexpr int32_t kScratchTab = 1;
// The size asked of callers is fixed, so the handle can grow up to it without changing their
// memory needs.
constexpr uint64_t kHandleTabSize = 384;
static_assert(sizeof(Handle) <= kHandleTabSize);

/// Configuration types that are accepted and have no effect.
constexpr uint32_t kSetIgnored = 4;
constexpr uint32_t kSetIgnored40Bytes = 7;
constexpr uint32_t kSetIgnored88Bytes = 8;

// Reads as many bytes as kMagic has, so a pointer that is not null must lead to at least that much
// readable memory.
uint32_t CheckHandle(const void* hHandle)
{
    if (!hHandle)
        return ZQB_E_NULL;
    return Require(std::memcmp(hHandle, kMagic, sizeof(kMagic)) == 0, ZQB_E_HANDLE);
}

uint32_t CheckRecord(const void* pRecord, size_t nSize, size_t nExpected)
{
    return FirstFailure({ZQB_CheckPointer(pRecord), Require(nSize == nExpected, ZQB_E_CONFIG_SIZE)});
}

/// Checks a record of one parameter or of a list, and gives its entries to use().
template <typename Value, typename List, typename Record, typename Use>
uint32_t WithEntries(uint32_t nType, Record* pRecord, size_t nSize, Use use)
{
    // A single value is passed on as a span of one, so use() handles both forms alike. A list must
    // have the size of the full List, however few entries it counts.
    const bool bList = nType == ZQAWAYBILL_CFG_PARAM_LIST;
    if (const uint32_t nRet = CheckRecord(pRecord, nSize, bList ? sizeof(List) : sizeof(Value)))
        return nRet;
    if (!bList)
        return use(std::span(static_cast<Value*>(pRecord), 1));

    List& list = *static_cast<List*>(pRecord);
    // The count comes from the caller and is tested before it becomes the length of a span.
    if (list.nCount < 1 || list.nCount > std::size(list.stParams))
        return ZQB_E_PARAM_COUNT;
    return use(std::span(list.stParams, list.nCount));
}

uint32_t StageMemSize(uint32_t nProcessType, Size size, uint64_t& nBytes)
{
    switch (nProcessType)
    {
    case ZQAWAYBILL_PRC_EXTRACT_WAYBILL:
    {
        const uint32_t nRet = ZQB_LocateWaybillMemSize(size, nBytes);
        // The label is located before it is cut out, so both steps can use the same memory and the
        // larger need is enough.
        nBytes = std::max(nBytes, CutOutMemSize(size));
        return nRet;
    }
    case ZQAWAYBILL_PRC_IMAGE_ENHANCE:
        return ZQB_SharpenMemSize8u(size, nBytes);
    case ZQAWAYBILL_PRC_WAYBILL_EXTRACT:
        // Here the needs add up, because the boxes are still being read while each one is cut out.
        nBytes = ZQB_ArrayMemSize<WaybillBox>(MaxHints(size)) + CutOutMemSize(size);
        return ZQB_OK;
    case ZQAWAYBILL_PRC_CLARITY:
        nBytes = ZQB_GradientEnergyMemSize(size);
        return ZQB_OK;
    default:
        nBytes = CutOutMemSize(size);
        return ZQB_OK;
    }
}

/// Checks the creation parameters and gives the largest need among the enabled process types.
uint32_t PlanScratch(const ZQAWAYBILL_CREATE_PARAM& param, uint64_t& nBytes)
{
    // nAbility is a set of bits, one or more for the process types to be enabled; an empty set is
    // refused, and so is a value above kAllAbilities.
    if (std::min(param.nMaxWidth, param.nMaxHeight) < kMinImageSide || param.nAbility < 1 ||
        param.nAbility > kAllAbilities || param.nReserved < 0)
        return ZQB_E_HANDLE;

    nBytes = 0;
    for (uint32_t nType = ZQAWAYBILL_PRC_EXTRACT_WAYBILL; nType <= ZQAWAYBILL_PRC_CLARITY; ++nType)
    {
        if (!(param.nAbility & AbilityOf(nType)))
            continue;
        uint64_t nStageBytes = 0;
        if (const uint32_t nRet = StageMemSize(nType, {param.nMaxWidth, param.nMaxHeight}, nStageBytes))
            return nRet;
        // One stage runs at a time on the shared memory, so the largest need counts, not the sum:
        // 3 MB and 5 MB ask for 5 MB.
        nBytes = std::max(nBytes, nStageBytes);
    }
    return ZQB_OK;
}

/// A call's records, before their types are known.
struct StageCall
{
    // Only refers to the handle's context and the caller's records, so it must not outlive the
    // call.
    const StageContext& context;
    const void* pInput;
    size_t nInputSize;
    void* pOutput;
    size_t nOutputSize;

    // Both record types are deduced from the stage, so the sizes checked are those of the records
    // it reads and writes. For ZQAWAYBILL_ProcClarity the output is a plain float.
    template <typename Input, typename Output>
    uint32_t To(uint32_t (*stage)(const StageContext&, const Input&, Output&)) const
    {
        if (nInputSize != sizeof(Input) || nOutputSize != sizeof(Output))
            return ZQB_E_PROCESS_SIZE;
        return stage(context, *static_cast<const Input*>(pInput), *static_cast<Output*>(pOutput));
    }
};

}  // namespace

uint32_t ZQAWAYBILL_GetMemSize(const ZQAWAYBILL_CREATE_PARAM* pParam, ZQB_MEM_TAB* pTabs)
{
    if (!pParam || !pTabs)
        return ZQB_E_NULL;
    // Cleared before the planning, so after a refused parameter the tabs hold no sizes from an
    // earlier call.
    std::fill_n(pTabs, ZQB_MEM_TAB_NUM, ZQB_MEM_TAB{});

    uint64_t nScratchBytes = 0;
    if (const uint32_t nRet = PlanScratch(*pParam, nScratchBytes))
        return nRet;
    pTabs[kHandleTab] = {kHandleTabSize, kScratchAlignment, 0, ZQB_MEM_PERSISTENT, nullptr, nullptr, ZQB_MEM_TYPE_HEAP};
    pTabs[kScratchTab] = {nScratchBytes, kScratchAlignment, 0, ZQB_MEM_SCRATCH, nullptr, nullptr, ZQB_MEM_TYPE_HEAP};
    return ZQB_OK;
}

// Works out the need again from pParam, so the parameters must not ask for more than the tabs were
// sized for. Until the checks have passed, neither the memory nor *phHandle is written.
uint32_t ZQAWAYBILL_Create(const ZQAWAYBILL_CREATE_PARAM* pParam, ZQB_MEM_TAB* pTabs, void** phHandle)
{
    if (!pParam || !pTabs || !phHandle)
        return ZQB_E_NULL;
    uint64_t nScratchBytes = 0;
    if (const uint32_t nRet = ZQB_CheckMemTabV3(pTabs, ZQB_MEM_TAB_NUM, kScratchAlignment))
        return nRet;
    if (const uint32_t nRet = PlanScratch(*pParam, nScratchBytes))
        return nRet;
    const ZQB_MEM_TAB& home = pTabs[kHandleTab];
    const ZQB_MEM_TAB& scratch = pTabs[kScratchTab];
    if (home.nSize < kHandleTabSize || scratch.nSize < nScratchBytes)
        return ZQB_E_MEM_TOO_SMALL;

    // The variable may be unset, so it is followed only into memory that is known to be there.
    const bool bTakeOver = *phHandle == home.pBase && CheckHandle(home.pBase) == ZQB_OK;
    // Creating again over a valid handle keeps its parameters, while size, abilities and scratch
    // memory come from the new call. They are copied out first, because the new handle is built
    // over the same bytes.
    const Parameters parameters = bTakeOver ? static_cast<Handle*>(home.pBase)->context.parameters : Parameters();
    auto* pHandle = new (home.pBase) Handle{
        {}, pParam->nAbility, {{pParam->nMaxWidth, pParam->nMaxHeight}, parameters, {scratch.pBase, scratch.nSize}}};
    // The mark goes in after the rest of the handle is built.
    std::ranges::copy(kMagic, pHandle->chMagic);
    *phHandle = pHandle;
    return ZQB_OK;
}

uint32_t ZQAWAYBILL_SetConfig(void* hHandle, uint32_t nType, const void* pRecord, size_t nSize)
{
    if (const uint32_t nRet = CheckHandle(hHandle))
        return nRet;

    Handle& handle = *static_cast<Handle*>(hHandle);
    switch (nType)
    {
    case ZQAWAYBILL_CFG_PARAM:
    case ZQAWAYBILL_CFG_PARAM_LIST:
        return WithEntries<const ZQAWAYBILL_PARAM_VALUE, const ZQAWAYBILL_PARAM_LIST>(
            nType, pRecord, nSize,
            [&](auto entries) { return WriteParameters(handle.context.parameters, handle.nAbility, entries); });
    // The record and its size are not looked at.
    case ZQAWAYBILL_SET_DEFAULTS:
        handle.context.parameters = {};
        return ZQB_OK;
    // Accepts even a null record, whereas the two types below want one of the right size.
    case kSetIgnored:
        return ZQB_OK;
    case kSetIgnored40Bytes:
        return CheckRecord(pRecord, nSize, 40);
    case kSetIgnored88Bytes:
        return CheckRecord(pRecord, nSize, 88);
    default:
        return ZQB_E_CONFIG_TYPE;
    }
}

uint32_t ZQAWAYBILL_GetConfig(void* hHandle, uint32_t nType, void* pRecord, size_t nSize)
{
    // Answered before the handle is checked, so the version can be asked for without one.
    if (nType == ZQAWAYBILL_GET_VERSION)
    {
        if (const uint32_t nRet = CheckRecord(pRecord, nSize, sizeof(ZQAWAYBILL_VERSION_INFO)))
            return nRet;
        static_cast<ZQAWAYBILL_VERSION_INFO*>(pRecord)->nVersion = ZQAWAYBILL_VERSION;
        return ZQB_OK;
    }
    if (const uint32_t nRet = FirstFailure({ZQB_CheckPointer(pRecord), CheckHandle(hHandle)}))
        return nRet;

    const Handle& handle = *static_cast<const Handle*>(hHandle);
    switch (nType)
    {
    case ZQAWAYBILL_CFG_PARAM:
    case ZQAWAYBILL_CFG_PARAM_LIST:
        return WithEntries<ZQAWAYBILL_PARAM_VALUE, ZQAWAYBILL_PARAM_LIST>(nType, pRecord, nSize, [&](auto entries) {
            // Entries are read and filled in place, so the caller's record is both the question
            // and the answer.
            return ReadParameters(handle.context.parameters, handle.nAbility, entries);
        });
    case ZQAWAYBILL_GET_ABILITY:
        if (nSize != sizeof(ZQAWAYBILL_ABILITY_INFO))
            return ZQB_E_CONFIG_SIZE;
        *static_cast<ZQAWAYBILL_ABILITY_INFO*>(pRecord) = {handle.context.maxSize.nWidth,
                                                           handle.context.maxSize.nHeight, handle.nAbility, 0};
        return ZQB_OK;
    default:
        return ZQB_E_CONFIG_TYPE;
    }
}

uint32_t ZQAWAYBILL_Process(void* hHandle, uint32_t nType, const void* pInput, size_t nInputSize, void* pOutput,
                            size_t nOutputSize)
{
    // Both records are required for each process type, and a null one is refused before any size
    // is compared.
    if (const uint32_t nRet = FirstFailure({Require(pInput && pOutput, ZQB_E_NULL), CheckHandle(hHandle)}))
        return nRet;
    const Handle& handle = *static_cast<const Handle*>(hHandle);
    // The range is tested first, so AbilityOf is asked only about types within it. A type that was
    // not enabled at creation is refused as well, as its scratch memory was not planned.
    if (nType < ZQAWAYBILL_PRC_EXTRACT_WAYBILL || nType > ZQAWAYBILL_PRC_CLARITY ||
        !(handle.nAbility & AbilityOf(nType)))
        return ZQB_E_PROCESS_TYPE;

    const StageCall call = {handle.context, pInput, nInputSize, pOutput, nOutputSize};
    switch (nType)
    {
    case ZQAWAYBILL_PRC_EXTRACT_WAYBILL:
        return call.To(ZQAWAYBILL_ProcExtractWaybill);
    case ZQAWAYBILL_PRC_IMAGE_ENHANCE:
        return call.To(ZQAWAYBILL_ProcEnhance);
    case ZQAWAYBILL_PRC_QUAD_EXTRACT:
        return call.To(ZQAWAYBILL_ProcQuadExtract);
    case ZQAWAYBILL_PRC_RECT_EXTRACT:
        return call.To(ZQAWAYBILL_ProcRectExtract);
    case ZQAWAYBILL_PRC_WAYBILL_EXTRACT:
        return call.To(ZQAWAYBILL_ProcWaybillExtract);
    // Types out of range were refused above, which leaves this branch to the clarity score.
    default:
        return call.To(ZQAWAYBILL_ProcClarity);
    }
}

}  // namespace nsWaybill
