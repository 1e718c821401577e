// The road of a frame: decode, find or take the boxes, cut out, enhance, turn.
#include "Modules/Algorithm/WaybillModule/CodeReaderWayBillModule.h"

#include "Modules/Algorithm/WaybillEngine/Primitives/Sampling.h"
#include "Modules/Algorithm/WaybillModule/GrayJpeg.h"
#include "Modules/Algorithm/WaybillModule/ModuleKeys.h"
#include "common/Clock.h"
#include "common/Log.h"

using namespace nsWaybill;

namespace {

// Takes a JPEG frame through to its delivered labels. Process locks, grows the engine if the frame
// needs it, and either passes the JPEG through or decodes it into m_grayBuffer. From there one
// path locates a single label from the first code, and the other cuts out each box the device
// reported, with optional enhancing and turning. A label is a view of a work buffer that the next
// box or frame overwrites, so it must be delivered before then. The engine handle and buffers are
// shared by all steps, hence one frame at a time.
static_assert(kMaxWaybillImages == ZQ_LYNSOR_MAX_WAYBILLS);

/// A JPEG of a few bytes can claim four billion pixels.
constexpr uint64_t kMaxFramePixels = uint64_t{256} << 20;

/// These codes say nothing of the size of their label, and measure their angle in another way.
bool IsTwoDimensional(const ZQ_LYNSOR_CODE_INFO& code)
{
    constexpr uint32_t kTypes[] = {ZQ_LYNSOR_CODE_2D_KIND_1, ZQ_LYNSOR_CODE_2D_KIND_2, ZQ_LYNSOR_CODE_2D_KIND_3};
    return std::ranges::count(kTypes, code.nCodeType) != 0;
}

bool IsPassedThrough(const ALGORITHM_IMAGE_PARAM& image, const ZQ_LYNSOR_CODEREADER_RESULT_BCR& codes)
{
    // Only the first code counts, as it is the one WaybillProcess works from. The test for zero
    // codes must come first, since stCode[0] means nothing without it. Device boxes are cut
    // whatever the codes are.
    return image.nProcType == kAlgorithmProcLocateFromCode &&
           (codes.nCodeNum == 0 || IsTwoDimensional(codes.stCode[0]));
}

Size AnnouncedSize(const ALGORITHM_IMAGE_PARAM& image)
{
    return {image.nWidth, image.nHeight};
}

bool HasAnnouncedSize(const ALGORITHM_IMAGE_PARAM& image)
{
    // The null test guards the read of the header.
    return image.pData && ReadJpgSize({image.pData, image.nDataLen}) == AnnouncedSize(image);
}

/// A header costs a few bytes to forge; the pixels behind it must be there as well.
bool DecodesAtAnnouncedSize(const ALGORITHM_IMAGE_PARAM& image)
{
    return DecodesToGray({image.pData, image.nDataLen}, AnnouncedSize(image));
}

QuadI CornersOf(const ZQ_LYNSOR_CODE_INFO& code)
{
    QuadI corners;
    std::ranges::transform(code.stCorner, corners.begin(), [](ZQ_LYNSOR_POINT p) { return PointI{p.x, p.y}; });
    return corners;
}

float DegreesOf(const ZQ_LYNSOR_CODE_INFO& code)
{
    // The host gives tenths of a degree: 905 becomes 90.5.
    return static_cast<float>(code.nAngle) * 0.1f;
}

using EngineCodes = std::array<ZQAWAYBILL_CODE_INFO, ZQ_LYNSOR_MAX_CODES>;

/// Gives the number of codes.
int32_t ToEngineCodes(const ZQ_LYNSOR_CODEREADER_RESULT_BCR& codes, EngineCodes& engineCodes)
{
    // Codes beyond the array's capacity are left out.
    const auto nCount = static_cast<int32_t>(std::min<size_t>(codes.nCodeNum, engineCodes.size()));
    ZQ_LOG_AS(kLogInfo, "WaybillExtract", "", "WaybillExtract: nCodeNum(%d)", nCount);
    for (int32_t i = 0; i < nCount; ++i)
    {
        const ZQ_LYNSOR_CODE_INFO& code = codes.stCode[i];
        const QuadI p = CornersOf(code);
        // The two kinds differ in unit as well as direction. With nAngle 900, a one-dimensional
        // code is passed as 900 tenths, while a two-dimensional one is passed as 90 degrees, which
        // the engine takes as 270 - 90 = 180 in the image.
        engineCodes[i] = IsTwoDimensional(code)
                             ? ZQAWAYBILL_CODE_INFO{p, DegreesOf(code), AngleKind::From270}
                             : ZQAWAYBILL_CODE_INFO{p, static_cast<float>(code.nAngle), AngleKind::Tenths};
        // The number logged as codetype is the AngleKind, 1 or 2, not the host's nCodeType.
        ZQ_LOG_AS(kLogInfo, "WaybillExtract", "",
                  "WaybillExtract: code(%d) point(%d)(%d)(%d)(%d)(%d)(%d)(%d)(%d) angle(%f) codetype(%d)", i, p[0].x,
                  p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, engineCodes[i].fAngle,
                  static_cast<int32_t>(engineCodes[i].kind));
    }
    return nCount;
}

struct EngineRun
{
    uint32_t nStatus;
    double fMilliseconds;
};

// The record sizes come from the argument types, so Input and Output must be exactly the records
// listed for nType; a pointer or a derived type would pass the wrong size.
template <typename Input, typename Output>
EngineRun RunEngine(void* hWaybill, uint32_t nType, const Input& input, Output& output)
{
    const double fStart = GetMonotonicMillis();
    const uint32_t nStatus = ZQAWAYBILL_Process(hWaybill, nType, &input, sizeof(input), &output, sizeof(output));
    return {nStatus, GetMonotonicMillis() - fStart};
}

void SetSize(ZQ_LYNSOR_WAYBILL_INFO& entry, Size size)
{
    entry.fWidth = static_cast<float>(size.nWidth);
    entry.fHeight = static_cast<float>(size.nHeight);
}

/// An entry that the host made tells the size of its image, but not where on the frame the label lay.
void CentreOnFrame(ZQ_LYNSOR_WAYBILL_INFO& entry, Size frame)
{
    entry.fCenterX = static_cast<float>(frame.nWidth) * 0.5f;
    entry.fCenterY = static_cast<float>(frame.nHeight) * 0.5f;
    entry.fAngle = entry.fConfidence = 0;
}

void DropImage(ZQ_LYNSOR_WAYBILL_INFO& entry)
{
    // Nothing is freed here: the memory belongs to an output slot.
    entry.pImage = nullptr;
    entry.nImageLen = 0;
}

}  // namespace

uint32_t CCodeReaderWayBillModule::Process(const ALGORITHM_IMAGE_PARAM* pImageParam,
                                           const ALGORITHM_PROC_PARAM* pProcParam)
{
    // Held to the end, because the engine serves one call at a time and the work buffers and
    // output slots are shared between frames.
    const std::lock_guard lock(m_processMutex);
    if (!pImageParam || !pProcParam)
    {
        ZQ_LOG_ERROR("", "pImageParam param or pProcParam is null");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    const ALGORITHM_IMAGE_PARAM& image = *pImageParam;
    if (image.enPixelType != ZQ_LYNSOR_PIXEL_JPEG)
    {
        ZQ_LOG_ERROR("", "ImageType param is not Jpeg");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    // Must precede the decoding, which needs m_grayBuffer at the new size. It also comes before
    // the pass-through test, so a frame that is merely passed through can still make the engine
    // grow.
    if (const uint32_t nRet = GrowFor(image))
        return nRet;
    if (!pProcParam->pstCodeList)
    {
        ZQ_LOG_ERROR("", "ProcInfo pstCodeList param is null");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    // A frame without data skips this and is refused by Jpg2Gary, so PassThrough can rely on
    // pData.
    if (image.pData && IsPassedThrough(image, *pProcParam->pstCodeList))
        return PassThrough(image, *pProcParam);
    if (const uint32_t nRet = Jpg2Gary(image))
    {
        ZQ_LOG_ERROR("", "Jpg2Gary process fail[%#x]", nRet);
        return nRet;
    }

    const ZQB_IMAGE frame = PackedMono8(m_grayBuffer.Data(), AnnouncedSize(image));
    if (image.nProcType == kAlgorithmProcLocateFromCode)
        return LocateFromCode(frame, *pProcParam);
    if (image.nProcType == kAlgorithmProcCutDeviceBoxes)
        return CutDeviceBoxes(frame, *pProcParam);
    // Any other process type ends here with success, after the decoding and with the list
    // untouched.
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReaderWayBillModule::GrowFor(const ALGORITHM_IMAGE_PARAM& image)
{
    // A size that the JPEG does not bear out, or a JPEG that does not decode, allocates nothing and leaves the engine
    // and its keys as they are: such a frame fails when it is to be decoded.
    const Size size = AnnouncedSize(image);
    // Both sides must fit, not just the area: an engine for 4000 x 3000 does not hold a frame of
    // 3000 x 4000. The comparison comes first, so a frame that fits costs no look at its header
    // here.
    if ((size.nWidth <= m_lastSize.nWidth && size.nHeight <= m_lastSize.nHeight) || !HasAnnouncedSize(image))
        return ZQ_LYNSOR_OK;
    // The limit is 268435456 pixels: 16384 x 16384 just passes, 20000 x 20000 is refused.
    if (size.Area() > kMaxFramePixels)
    {
        ZQ_LOG_AS(kLogError, "Process", "", "Image of %d x %d is too large", size.nWidth, size.nHeight);
        return ZQ_LYNSOR_E_RESOURCE;
    }
    // Checked before ReInit, which tears the working engine down before it builds the next.
    if (!DecodesAtAnnouncedSize(image))
        return ZQ_LYNSOR_OK;
    ZQ_LOG_AS(kLogTrace, "Process", "",
              "LastWidth[%d] CurImageWidth[%d] LastHeight[%d] CurImageHeight[%d], Reinit resource", m_lastSize.nWidth,
              size.nWidth, m_lastSize.nHeight, size.nHeight);
    // The new engine gets this frame's own sides, not the larger of old and new. Engine keys are
    // carried over, but output images not yet taken are dropped.
    return ReInit(size);
}

uint32_t CCodeReaderWayBillModule::PassThrough(const ALGORITHM_IMAGE_PARAM& image, const ALGORITHM_PROC_PARAM& results)
{
    // Without a list there is nowhere to put the entry, and the frame still counts as a success.
    if (ZQ_LYNSOR_CODEREADER_WAYBILL_LIST* pList = results.pstWayBillList)
    {
        WaybillOutImage& slot = m_stOutImage[0];
        // The JPEG is copied, so the entry does not depend on the caller's input buffer. If the
        // copy fails, the list has not been touched yet.
        if (const uint32_t nRet = Store("Process", {image.pData, image.nDataLen}, slot))
            return nRet;
        *pList = {.nWaybillNum = 1, .nImageType = ZQ_LYNSOR_IMAGE_JPEG};
        // The image type is JPEG here whatever the output type key says, because the bytes are the
        // input's own.
        pList->stWaybill[0] = {.pImage = slot.buffer.Data(), .nImageLen = slot.nDataLen};
        SetSize(pList->stWaybill[0], AnnouncedSize(image));
        CentreOnFrame(pList->stWaybill[0], AnnouncedSize(image));
    }
    ZQ_LOG_AS(kLogWarning, "Process", "", "waybill is full image. CodeNum[%d], BarType[%d]",
              results.pstCodeList->nCodeNum, results.pstCodeList->stCode[0].nCodeType);
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReaderWayBillModule::Jpg2Gary(const ALGORITHM_IMAGE_PARAM& image)
{
    if (!image.pData)
    {
        ZQ_LOG_ERROR("", "Input param or image buf is null");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    // A frame larger than the buffer can get here when GrowFor has declined to grow for it. The
    // span tells the decoder how much room there is.
    if (const uint32_t nRet =
            DecodeJpgToGray({image.pData, image.nDataLen}, AnnouncedSize(image), m_grayBuffer.Bytes()))
    {
        ZQ_LOG_ERROR("", "Failed DeCompress Jpg image, errcode is [%#x] ", nRet);
        return ZQ_LYNSOR_E_CODEC;
    }
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReaderWayBillModule::LocateFromCode(const ZQB_IMAGE& frame, const ALGORITHM_PROC_PARAM& results)
{
    GrayImage label{};
    if (const uint32_t nRet = WaybillProcess(frame, results, label))
    {
        ZQ_LOG_AS(kLogError, "Process", "", "waybill process fail[%#x]", nRet);
        return nRet;
    }

    // Dereferenced without a test because WaybillProcess has already refused a null list.
    ZQ_LYNSOR_CODEREADER_WAYBILL_LIST& list = *results.pstWayBillList;
    ZQ_LYNSOR_WAYBILL_INFO& entry = list.stWaybill[0];
    list.nWaybillNum = 1;
    SetSize(entry, label.GetSize());
    // Clears what the caller left in the entry, so that a failed delivery shows as a null image
    // with length 0. The size set above stays.
    DropImage(entry);
    if (const uint32_t nRet = Deliver(label, m_stOutImage[0], entry))
        return nRet;
    // The centre is the middle of the frame, 960, 540 for 1920 x 1080, and the angle and
    // confidence are 0; the position that the engine found is not passed on.
    CentreOnFrame(entry, {frame.nWidth, frame.nHeight});
    list.nImageType = ModuleValue(kKeyOutputImageType);
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReaderWayBillModule::CutDeviceBoxes(const ZQB_IMAGE& frame, const ALGORITHM_PROC_PARAM& results)
{
    if (!results.pstWayBillList)
    {
        ZQ_LOG_AS(kLogError, "Process", "", "pstWayBillList is NULL");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    ZQ_LYNSOR_CODEREADER_WAYBILL_LIST& list = *results.pstWayBillList;
    // The caller's count is cut down in place, so it always matches the entries handled.
    list.nWaybillNum = std::min<uint32_t>(list.nWaybillNum, ZQ_LYNSOR_MAX_WAYBILLS);
    // All entries are cleared before the first cut, so an early return from the loop leaves no old
    // pointers in those not yet reached.
    std::for_each_n(list.stWaybill, list.nWaybillNum, DropImage);

    // The result is the status of the last box alone. If the second of three fails and the third
    // succeeds, the call returns OK, and the second entry's null image is the sign of its failure.
    // An empty list gives OK with type NONE.
    uint32_t nLastStatus = ZQ_LYNSOR_OK;
    uint32_t nImageType = ZQ_LYNSOR_IMAGE_NONE;
    for (uint32_t i = 0; i < list.nWaybillNum; ++i)
    {
        GrayImage label{};
        nLastStatus = WaybillExtract(frame, *results.pstCodeList, list.stWaybill[i], label);
        if (nLastStatus != ZQ_LYNSOR_OK)
        {
            ZQ_LOG_AS(kLogWarning, "Process", "", "WaybillExtract fail[%x]", nLastStatus);
            continue;
        }
        // Only a label wider than it is high is turned: 800 x 600 becomes 600 x 800, while a
        // square stays. Running out of memory here ends the whole call, unlike a failed cut, which
        // costs one entry.
        if (m_bRotate && label.nWidth > label.nHeight && !Rotate(label))
            return ZQ_LYNSOR_E_RESOURCE;
        // Slot and entry share an index. Delivery has to happen within this pass, since the next
        // box is cut into the same work buffer.
        nLastStatus = Deliver(label, m_stOutImage[i], list.stWaybill[i]);
        if (nLastStatus == ZQ_LYNSOR_OK)
            nImageType = ModuleValue(kKeyOutputImageType);
    }
    list.nImageType = nImageType;
    return nLastStatus;
}

uint32_t CCodeReaderWayBillModule::WaybillProcess(const ZQB_IMAGE& frame, const ALGORITHM_PROC_PARAM& results,
                                                  GrayImage& label)
{
    if (!results.pstWayBillList)
    {
        ZQ_LOG_ERROR("", "waybill module input image or code list is null");
        return ZQ_LYNSOR_E_PARAMETER;
    }

    // There is a first code, and it is not two-dimensional: Process has passed the other frames
    // through.
    const ZQ_LYNSOR_CODE_INFO& code = results.pstCodeList->stCode[0];
    const ZQAWAYBILL_EXTRACT_WAYBILL_INPUT input = {&frame, CornersOf(code), DegreesOf(code)};
    // The size is left empty for the engine to fill in. The plane needs room for the rounded-up
    // sides, which is how AllocateBuffers sized m_waybillBuffer.
    ZQB_IMAGE cutOut = PackedMono8(m_waybillBuffer.Data(), {});
    ZQAWAYBILL_EXTRACT_WAYBILL_OUTPUT output = {&cutOut};
    const EngineRun run = RunEngine(m_hWaybill, ZQAWAYBILL_PRC_EXTRACT_WAYBILL, input, output);
    if (run.nStatus != ZQB_OK)
    {
        ZQ_LOG_WARNING("", "ZQAWAYBILL_Process EXTRACT_WAYBILL failed, nRet[%d]", run.nStatus);
        ZQ_LOG_ERROR("", "Failed execute process,some issue were occurred.");
        return ZQ_LYNSOR_E_UNKNOWN;
    }
    ZQ_LOG_INFO("", "WaybillProcess cost time (%f)", run.fMilliseconds);
    // No pixels are copied; the label points into m_waybillBuffer.
    label = FirstPlane(cutOut);
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReaderWayBillModule::WaybillExtract(const ZQB_IMAGE& frame, const ZQ_LYNSOR_CODEREADER_RESULT_BCR& codes,
                                                  ZQ_LYNSOR_WAYBILL_INFO& entry, GrayImage& label)
{
    ZQ_LOG_INFO("", "WaybillExtract: wayinfo confidence(%f) angle(%f) center_x(%f) center_y(%f) height(%f) width(%f)",
                entry.fConfidence, entry.fAngle, entry.fCenterX, entry.fCenterY, entry.fHeight, entry.fWidth);
    // The entry is input and output at once. Its box must be read here, before the size and angle
    // below replace it with those of the cut-out.
    const ZQAWAYBILL_BILL_INFO hint = {
        0, entry.fConfidence, {{entry.fCenterX, entry.fCenterY}, entry.fWidth, entry.fHeight, entry.fAngle}};
    EngineCodes engineCodes;
    // ToEngineCodes fills the array while this record is being built; entries past the returned
    // count stay uninitialised, so the count must go along with the pointer.
    const ZQAWAYBILL_WAYBILL_EXTRACT_INPUT input = {engineCodes.data(), ToEngineCodes(codes, engineCodes), &hint, 1,
                                                    &frame};

    // One hint goes in, and only the first image and box are read back.
    ZQAWAYBILL_WAYBILL_EXTRACT_OUTPUT output{};
    ZQB_IMAGE& cutOut = output.stImages[0];
    cutOut = PackedMono8(m_waybillBuffer.Data(), {frame.nWidth, frame.nHeight});
    const EngineRun run = RunEngine(m_hWaybill, ZQAWAYBILL_PRC_WAYBILL_EXTRACT, input, output);
    if (run.nStatus != ZQB_OK)
    {
        ZQ_LOG_WARNING("", "ZQAWAYBILL_Process WAYBILL_EXTRACT failed, nRet = [%d]", run.nStatus);
        return ZQ_LYNSOR_E_UNKNOWN;
    }
    ZQ_LOG_INFO("", "ZQAWAYBILL_Process WAYBILL_EXTRACT success cost time (%f), image width (%d) hight (%d) angle(%f)",
                run.fMilliseconds, cutOut.nWidth, cutOut.nHeight, output.stBoxes[0].fAngle);
    // Enhancing is part of the cut: if it fails, the label is given up and the entry keeps the
    // device's size and angle. On success cutOut points into m_enhanceBuffer instead of
    // m_waybillBuffer.
    if (ModuleValue(kKeyEnhanceEnable) != 0 && !Enhance(cutOut))
        return ZQ_LYNSOR_E_UNKNOWN;

    label = FirstPlane(cutOut);
    // The centre and confidence remain those the device reported.
    SetSize(entry, label.GetSize());
    entry.fAngle = output.stBoxes[0].fAngle;
    return ZQ_LYNSOR_OK;
}

bool CCodeReaderWayBillModule::Enhance(ZQB_IMAGE& label)
{
    // The result goes to a buffer of its own, as the source still lies in m_waybillBuffer.
    ZQB_IMAGE enhanced = PackedMono8(m_enhanceBuffer.Data(), {label.nWidth, label.nHeight});
    ZQAWAYBILL_IMAGE_RECORD output = {&enhanced};
    const EngineRun run = RunEngine(m_hWaybill, ZQAWAYBILL_PRC_IMAGE_ENHANCE, ZQAWAYBILL_IMAGE_RECORD{&label}, output);
    if (run.nStatus != ZQB_OK)
    {
        ZQ_LOG_AS(kLogWarning, "WaybillExtract", "",
                  "ZQAWAYBILL_Process ZQAWAYBILL_PRC_IMAGE_ENHANCE failed, nRet = [%d]", run.nStatus);
        return false;
    }
    ZQ_LOG_AS(kLogInfo, "WaybillExtract", "", "WaybillProcess_ImageEnhance cost time (%f), image width (%d) hight (%d)",
              run.fMilliseconds, label.nWidth, label.nHeight);
    // Redirects the caller's record to the enhanced pixels; on failure it still describes the
    // plain cut-out.
    label = enhanced;
    return true;
}

bool CCodeReaderWayBillModule::Rotate(GrayImage& label)
{
    const Size turned = {label.nHeight, label.nWidth};
    ZQ_LOG_AS(kLogInfo, "Process", "", "width[%f],height[%f]", static_cast<double>(label.nWidth),
              static_cast<double>(label.nHeight));
    ZQ_LOG_AS(kLogInfo, "Process", "", "width[%d],height[%d]", turned.nWidth, turned.nHeight);
    // The buffer grows but does not shrink between frames. Comparing areas is enough because the
    // rows are packed, so 600 x 800 fits where 800 x 600 did.
    if (turned.Area() > m_pRotateImage.Size())
    {
        if (!m_pRotateImage)
            ZQ_LOG_AS(kLogInfo, "Process", "", "ZQ_NULL == m_pRotateImage");
        else
            ZQ_LOG_AS(kLogInfo, "Process", "",
                      "LastWaybillWidth [%d] CurWaybillWidth [%d] LastWaybillHeight [%d] CurWaybillHeight[%d]",
                      m_lastRotateSize.nWidth, turned.nWidth, m_lastRotateSize.nHeight, turned.nHeight);
        if (!m_pRotateImage.Allocate(turned.Area()))
        {
            ZQ_LOG_AS(kLogError, "Process", "", "Malloc RotateImage buffer error");
            return false;
        }
        // Serves the log message above; the decision to grow rests on the buffer's size.
        m_lastRotateSize = turned;
    }
    ZQB_TurnClockwise8u(label, m_pRotateImage.Data());
    // The label now views the turned copy with its sides swapped, and the entry's size is not
    // updated.
    label = Packed(m_pRotateImage.Data(), turned);
    return true;
}
