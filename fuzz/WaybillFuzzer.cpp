// The waybill step. An input is a JPEG; the codes, boxes and keys that go with it are read backwards from its end.
#include "Modules/Algorithm/WaybillEngine/Primitives/Cpu.h"
#include "Modules/Algorithm/WaybillModule/CodeReaderWayBillModule.h"
#include "Modules/Algorithm/WaybillModule/GrayJpeg.h"

#include <bit>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

constexpr uint64_t kMaxPixels = 1 << 16;  // Larger frames are only slower.

// Values are drawn in this order, so inserting or moving a key changes what saved inputs mean.
constexpr const char* kKeys[] = {
    "WAYBILL_OutputImageType",
    "WAYBILL_JpgQuality",
    "WAYBILL_EnhanceEnable",
    "WAYBILL_EnhanceMethod",
    "WAYBILL_ClipRatioLow",
    "WAYBILL_ContrastFactor",
    "WAYBILL_SharpenFactor",
    "WAYBILL_KernelSize",
    "WAYBILL_BinaryAdaptive",
    "WAYBILL_GrayMid",
    "WAYBILL_GrayHigh",
    "WAYBILL_BoundaryRow",
    "WAYBILL_BoundaryCol",
    "WAYBILL_MaxBillBarWidthRatio",
    "WAYBILL_MinBillBarHightRatio",
    "WAYBILL_Ability",
};

/// Mostly a value that passes the checks, sometimes any.
int32_t Integer(FuzzedDataProvider& in, int32_t nUsualLimit)
{
    // 240 of 256 byte values, about 94 %, choose the range from 0 to the limit inclusive. The rest
    // give any integer, negative ones too.
    return in.ConsumeIntegral<uint8_t>() < 240 ? in.ConsumeIntegralInRange(0, nUsualLimit)
                                               : in.ConsumeIntegral<int32_t>();
}

float Real(FuzzedDataProvider& in, int32_t nUsualLimit)
{
    // Usual values are quarter steps: a limit of 360 draws 0 to 1440 and yields 0 to 360. The raw
    // bits of the other branch can also be NaN or infinity.
    return in.ConsumeIntegral<uint8_t>() < 240 ? static_cast<float>(Integer(in, 4 * nUsualLimit)) / 4
                                               : std::bit_cast<float>(in.ConsumeIntegral<uint32_t>());
}

void ReadResults(FuzzedDataProvider& in, nsWaybill::Size size, ZQ_LYNSOR_CODEREADER_RESULT_BCR& codes,
                 ZQ_LYNSOR_CODEREADER_WAYBILL_LIST& list)
{
    // Once the input is used up the provider returns the lower bound, so short inputs give no
    // codes and no boxes.
    codes.nCodeNum = in.ConsumeIntegralInRange(0, 3);
    for (ZQ_LYNSOR_CODE_INFO& code : std::span(codes.stCode, codes.nCodeNum))
    {
        code.nCodeType = in.ConsumeIntegral<uint8_t>();
        code.nAngle = Integer(in, 3600);
        // Braces evaluate left to right, which fixes the order in which the coordinates are drawn.
        for (ZQ_LYNSOR_POINT& corner : code.stCorner)
            corner = {Integer(in, size.nWidth), Integer(in, size.nHeight)};
    }
    list.nWaybillNum = in.ConsumeIntegralInRange(0, 3);
    for (ZQ_LYNSOR_WAYBILL_INFO& box : std::span(list.stWaybill, list.nWaybillNum))
        box = {Real(in, size.nWidth), Real(in, size.nHeight), Real(in, size.nWidth), Real(in, size.nHeight),
               Real(in, 360)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // An input without a readable size still runs, as 16 by 16.
    const nsWaybill::Size size = ReadJpgSize({pData, nSize}).value_or(nsWaybill::Size{16, 16});
    // With -1 libFuzzer keeps the input out of its corpus.
    if (size.Area() > kMaxPixels)
        return -1;

    // The module grows to exactly the frame's size, so that the sanitizer sees every overrun.
    FuzzedDataProvider in(pData, nSize);
    CCodeReaderWayBillModule module;
    const ALGORITHM_INIT_PARAM smallest = {16, 16};
    module.Init(&smallest);
    module.SetAlgorithmIntValue("WAYBILL_MinWidth", 15);
    module.SetAlgorithmIntValue("WAYBILL_MinHeight", 10);
    module.SetRotateFlag(in.ConsumeBool());
    nsWaybill::LimitCpuLevel(in.ConsumeBool() ? nsWaybill::kCpuLevelSse42 : 0);

    const int32_t nProcType = in.ConsumeBool() ? kAlgorithmProcLocateFromCode : kAlgorithmProcCutDeviceBoxes;
    // Static, so it is zeroed only once and persists between runs; ReadResults sets the count and
    // refills the entries within it. The list starts from zero each time.
    static ZQ_LYNSOR_CODEREADER_RESULT_BCR codes;
    ZQ_LYNSOR_CODEREADER_WAYBILL_LIST list{};
    ReadResults(in, size, codes, list);
    for (const char* pKey : kKeys)
        module.SetAlgorithmIntValue(pKey, Integer(in, 255));

    // The whole input is passed as the JPEG, including the tail bytes that supplied the settings.
    const ALGORITHM_IMAGE_PARAM image = {pData,
                                         static_cast<uint32_t>(nSize),
                                         ZQ_LYNSOR_PIXEL_JPEG,
                                         static_cast<uint16_t>(size.nWidth),
                                         static_cast<uint16_t>(size.nHeight),
                                         nProcType};
    const ALGORITHM_PROC_PARAM results = {&codes, &list};
    module.Process(&image, &results);

    // The count is read again here because Process gets a mutable list.
    for (const ZQ_LYNSOR_WAYBILL_INFO& entry : std::span(list.stWaybill, list.nWaybillNum))
    {
        // Reading the last byte, number 99 for a length of 100, lets the sanitizer check that
        // pointer and length match live memory. Volatile keeps the compiler from removing the
        // read.
        if (entry.nImageLen > 0)
            static_cast<void>(*static_cast<volatile uint8_t*>(entry.pImage + entry.nImageLen - 1));
    }
    return 0;
}
