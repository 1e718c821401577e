// Set-up and keys.
#include "Modules/Algorithm/WaybillModule/CodeReaderWayBillModule.h"

#include "Modules/Algorithm/WaybillModule/GrayJpeg.h"
#include "Modules/Algorithm/WaybillModule/ModuleKeys.h"
#include "common/Log.h"

using namespace nsWaybill;

namespace {

// Sets the module up and keeps its keys. The constructor fills the map of module keys; Init builds
// an engine and work buffers for one frame size and then fills the map of engine keys, so those
// are unknown until an Init has succeeded. The table pairs each engine key with the index the
// engine knows it by, and the map's views point at these literals, so key.data() can be logged as
// a C string. DeInit leaves both maps alone, which lets ReInit tear the engine down, build a new
// one and write the old values back.
constexpr std::pair<std::string_view, uint32_t> kEngineKeys[] = {
    {"WAYBILL_MinWidth", 1},
    {"WAYBILL_MinHeight", 2},
    {"WAYBILL_MaxWidth", 3},
    {"WAYBILL_MaxHeight", 4},
    {"WAYBILL_MorphTimes", 5},
    {"WAYBILL_GrayLow", 6},
    {"WAYBILL_GrayMid", 7},
    {"WAYBILL_GrayHigh", 8},
    {"WAYBILL_BinaryAdaptive", 9},
    {"WAYBILL_BoundaryRow", 10},
    {"WAYBILL_BoundaryCol", 11},
    {"WAYBILL_MaxBillBarHightRatio", 12},
    {"WAYBILL_MaxBillBarWidthRatio", 13},
    {"WAYBILL_MinBillBarHightRatio", 14},
    {"WAYBILL_MinBillBarWidthRatio", 15},
    {"WAYBILL_EnhanceMethod", 257},
    {"WAYBILL_ClipRatioLow", 258},
    {"WAYBILL_ClipRatioHigh", 259},
    {"WAYBILL_ContrastFactor", 260},
    {"WAYBILL_SharpenFactor", 261},
    {"WAYBILL_KernelSize", 262},
    {"WAYBILL_CodeBoundaryRow", 513},
    {"WAYBILL_CodeBoundaryCol", 514},
};

uint32_t WriteEngineParam(void* hWaybill, const ZQAWAYBILL_PARAM_VALUE& param)
{
    return ZQAWAYBILL_SetConfig(hWaybill, ZQAWAYBILL_CFG_PARAM, &param, sizeof(param));
}

}  // namespace

CCodeReaderWayBillModule::CCodeReaderWayBillModule()
{
    InitModuleParamMap();
}

CCodeReaderWayBillModule::~CCodeReaderWayBillModule()
{
    DeInit();
}

uint32_t CCodeReaderWayBillModule::Init(const ALGORITHM_INIT_PARAM* pInitParam)
{
    if (!pInitParam)
        return ZQ_LYNSOR_E_PARAMETER;
    // An existing engine is kept whatever size is asked for; ReInit gets a new one because it
    // calls DeInit first.
    if (m_hWaybill)
        return ZQ_LYNSOR_OK;

    const Size size = {pInitParam->nMaxWidth, pInitParam->nMaxHeight};
    // Either step can fail halfway, so the failure branch lets DeInit release whatever was made
    // and set m_lastSize back to 0 x 0.
    if (!CreateEngine(size) || !AllocateBuffers(size))
    {
        DeInit();
        return ZQ_LYNSOR_E_RESOURCE;
    }
    // The backup must be taken before InitArithParamMap overwrites the map with the new engine's
    // own values. On the first Init the map is still empty and nothing is restored.
    m_mapArithParamBackup = m_mapArithParam;
    InitArithParamMap();
    RestoreArithParams();
    m_lastSize = size;
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReaderWayBillModule::DeInit()
{
    for (CAlignedBuffer* pBuffer : {&m_grayBuffer, &m_waybillBuffer, &m_enhanceBuffer, &m_jpegBuffer, &m_pRotateImage})
        pBuffer->Release();
    // The handle lives in these tabs, so it is void once they are freed and has to be nulled with
    // them: Init reads a null handle as "no engine".
    ZQB_FreeMemTabV3(m_stMemTab.data(), ZQB_MEM_TAB_NUM);
    m_hWaybill = nullptr;
    m_lastSize = {};
    // Drops the images that TakeOutputImages has not fetched; an entry's pImage that points into
    // one of them is void from here on.
    m_stOutImage = {};
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReaderWayBillModule::ReInit(Size size)
{
    DeInit();
    const ALGORITHM_INIT_PARAM param = {size.nWidth, size.nHeight};
    return Init(&param);
}

bool CCodeReaderWayBillModule::AllocateBuffers(Size size)
{
    // A cut-out can be slightly larger than the frame: for 1921 x 1081 the sides round up to 1924
    // x 1084.
    const Size largestCut = {RoundUpCutSide(size.nWidth), RoundUpCutSide(size.nHeight)};
    const auto allocate = [](CAlignedBuffer& buffer, uint64_t nBytes, const char* pFailure) {
        if (!buffer.Reserve(nBytes))
            ZQ_LOG_AS(kLogError, "Init", "", "%s", pFailure);
        return buffer.Size() >= nBytes;
    };
    // Stops at the first buffer that falls short. The JPEG buffer is also the scratch space of
    // SaveBmp; the buffer for turned labels is absent because Rotate grows it on demand.
    return allocate(m_grayBuffer, size.Area(), "waybill module malloc mono8 data buffer fail") &&
           allocate(m_waybillBuffer, largestCut.Area(), "waybill module malloc waybill data buffer fail") &&
           allocate(m_enhanceBuffer, size.Area(), "waybill module malloc enhance data buffer fail") &&
           allocate(m_jpegBuffer, GrayJpgBound(largestCut), "waybill module malloc jpeg data buffer fail");
}

bool CCodeReaderWayBillModule::CreateEngine(Size size)
{
    // Overwrites whatever was set for these two keys, so reading them gives the size last used to
    // build an engine. The ability key, in contrast, is read here, and a change to it has no
    // effect on an engine that already exists.
    ModuleValue(kKeyMaxFrameWidth) = size.nWidth;
    ModuleValue(kKeyMaxFrameHeight) = size.nHeight;
    const ZQAWAYBILL_CREATE_PARAM param = {size.nWidth, size.nHeight, static_cast<uint32_t>(ModuleValue(kKeyAbility)),
                                           0};

    if (const uint32_t nRet = ZQAWAYBILL_GetMemSize(&param, m_stMemTab.data()))
    {
        ZQ_LOG_AS(kLogError, "Init", "", "ZQAWAYBILL_GetMemSize failed, nRet = [%d]!", nRet);
        return false;
    }
    ZQ_LOG_AS(kLogInfo, "Init", "", "ZQAWAYBILL_GetMemSize [%d] [%d]!", static_cast<int32_t>(m_stMemTab[0].nSize),
              static_cast<int32_t>(m_stMemTab[1].nSize));
    if (const uint32_t nRet = ZQB_AllocMemTabV3(m_stMemTab.data(), ZQB_MEM_TAB_NUM))
    {
        ZQ_LOG_AS(kLogError, "Init", "", "ZQB_AllocMemTabV3 failed, nRet = [%d]!", nRet);
        return false;
    }
    // The order is fixed: GetMemSize describes the tabs, the allocation fills them, and Create
    // places the handle inside. m_hWaybill is null here, so the engine inherits no parameters from
    // an earlier one.
    if (const uint32_t nRet = ZQAWAYBILL_Create(&param, m_stMemTab.data(), &m_hWaybill))
    {
        ZQ_LOG_AS(kLogError, "Init", "", "ZQAWAYBILL_Create failed, nRet = [%d]!", nRet);
        return false;
    }
    if (const uint32_t nRet = ZQAWAYBILL_SetConfig(m_hWaybill, ZQAWAYBILL_SET_DEFAULTS, nullptr, 0))
    {
        ZQ_LOG_AS(kLogError, "Init", "", "ZQAWAYBILL_SetConfig failed, nRet = [%d]!", nRet);
        return false;
    }
    return true;
}

void CCodeReaderWayBillModule::InitModuleParamMap()
{
    // Each entry is value, least, greatest. The image types are checked as a plain number range,
    // so GRAY must stay the lowest and BMP the highest of the types allowed.
    m_mapModuleParam = {
        {kKeyAbility, {kAllAbilities, 1, kAllAbilities}},
        {kKeyMaxFrameWidth, {5472, 0, UINT16_MAX}},
        {kKeyMaxFrameHeight, {3648, 0, UINT16_MAX}},
        {kKeyJpgQuality, {80, 1, 100}},
        {kKeyOutputImageType, {ZQ_LYNSOR_IMAGE_JPEG, ZQ_LYNSOR_IMAGE_GRAY, ZQ_LYNSOR_IMAGE_BMP}},
        {kKeyEnhanceEnable, {0, 0, 1}},
    };
}

void CCodeReaderWayBillModule::InitArithParamMap()
{
    for (const auto& [key, nIndex] : kEngineKeys)
        m_mapArithParam[key] = {nIndex, 0};
    for (auto& [key, param] : m_mapArithParam)
    {
        // The record is both question and answer: nIndex goes in, nValue comes back. If the read
        // fails, the value stays 0.
        if (const uint32_t nRet = ZQAWAYBILL_GetConfig(m_hWaybill, ZQAWAYBILL_CFG_PARAM, &param, sizeof(param)))
            ZQ_LOG_ERROR("", "ZQAWAYBILL_GetConfig [%s] failed! index = [%d], nRet = [%d]!", key.data(), param.nIndex,
                         nRet);
    }
}

void CCodeReaderWayBillModule::RestoreArithParams()
{
    for (const auto& [key, param] : m_mapArithParamBackup)
    {
        const uint32_t nRet = WriteEngineParam(m_hWaybill, param);
        if (nRet != ZQB_OK)
        {
            ZQ_LOG_AS(kLogError, "ReInit", "",
                      "ZQAWAYBILL_SetConfig [%s] failed! index = [%x] value = [%d], nRet = [%d]!", key.data(),
                      param.nIndex, param.nValue, nRet);
            // A refused value does not stop the others; its key keeps what InitArithParamMap read
            // from the new engine.
            continue;
        }
        m_mapArithParam[key] = param;
        ZQ_LOG_AS(kLogInfo, "ReInit", "", "ZQAWAYBILL_SetConfig [%s] index = [%x] value = [%d], nRet = [%d]!",
                  key.data(), param.nIndex, param.nValue, nRet);
    }
}

uint32_t CCodeReaderWayBillModule::SetAlgorithmIntValue(const char* strKey, int32_t nValue)
{
    if (!strKey)
    {
        ZQ_LOG_ERROR("", "waybill module set value param key name is null");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    if (const auto found = m_mapArithParam.find(strKey); found != m_mapArithParam.end())
    {
        // The engine judges the range of its own keys. The map is changed after the engine has
        // accepted the value, so a refusal leaves both as they were.
        if (const uint32_t nRet = WriteEngineParam(m_hWaybill, {found->second.nIndex, nValue}))
        {
            ZQ_LOG_ERROR("", "ZQAWAYBILL_SetConfig failed! ParamKeyName = [%s], nValue = [%d], nRet = [%#x]!", strKey,
                         nValue, nRet);
            return ZQ_LYNSOR_E_PARAMETER;
        }
        found->second.nValue = nValue;
        return ZQ_LYNSOR_OK;
    }

    const auto found = m_mapModuleParam.find(strKey);
    if (found == m_mapModuleParam.end())
        return ZQ_LYNSOR_E_PARAMETER;
    // Both limits are allowed values: a JPEG quality of 1 or 100 passes, 0 or 101 does not.
    if (nValue < found->second.nLeast || nValue > found->second.nGreatest)
    {
        ZQ_LOG_ERROR("", "wayibill module param[%s] setvalue[%d] is beyond limit", strKey, nValue);
        return ZQ_LYNSOR_E_PARAMETER;
    }
    found->second.nValue = nValue;
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReaderWayBillModule::GetAlgorithmIntValue(const char* strKey, int32_t* pnValue)
{
    if (!strKey || !pnValue)
    {
        ZQ_LOG_ERROR("", "waybill module get value param key name is null");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    // Answers from the maps without asking the engine. For an unknown key *pnValue is left
    // untouched.
    if (const auto engineKey = m_mapArithParam.find(strKey); engineKey != m_mapArithParam.end())
        *pnValue = engineKey->second.nValue;
    else if (const auto moduleKey = m_mapModuleParam.find(strKey); moduleKey != m_mapModuleParam.end())
        *pnValue = moduleKey->second.nValue;
    else
        return ZQ_LYNSOR_E_PARAMETER;
    return ZQ_LYNSOR_OK;
}
