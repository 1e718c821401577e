/*
 * Drives the waybill engine through its C interface on drawn images and noise, and checks
 * statuses, cut sizes and pixels. Each Engine asks for its memory sizes, backs the tabs with
 * fenced blocks, creates a handle in them and applies settings; its Run then passes typed records
 * to the processing call. The wrapped allocation functions at the top count into one global, which
 * Run compares before and after, so a stage that allocates fails its test. Tests of the stages
 * share a fixture with a label image and an output room of the same size.
 */
#include "Modules/Algorithm/WaybillEngine/WaybillEngine.h"
#include "TestImage.h"

#include <cstring>
#include <deque>

namespace {
size_t g_nAllocations = 0;
}

extern "C" {
// The linker's wrap option sends calls of malloc to the __wrap_ function and binds the __real_
// name to the original; _Znwm is the mangled operator new(size_t).
void* __real_malloc(size_t nSize);
void* __real__Znwm(size_t nSize);

void* __wrap_malloc(size_t nSize)
{
    ++g_nAllocations;
    return __real_malloc(nSize);
}

void* __wrap__Znwm(size_t nSize)
{
    ++g_nAllocations;
    return __real__Znwm(nSize);
}
}

namespace nsWaybill {
namespace {

using testing::FieldsAre;
using testing::FloatNear;
using Tabs = std::array<ZQB_MEM_TAB, ZQB_MEM_TAB_NUM>;
using Settings = std::vector<ZQAWAYBILL_PARAM_VALUE>;

constexpr Size kFrame = {400, 300};

/// A handle in fenced tabs of exactly the announced sizes. No call of it may allocate.
struct Engine
{
    explicit Engine(uint32_t nAbility, Size size = kFrame, const Settings& settings = {})
        : param{size.nWidth, size.nHeight, nAbility, 0}
    {
        EXPECT_EQ(ZQAWAYBILL_GetMemSize(&param, tabs.data()), ZQB_OK);
        for (ZQB_MEM_TAB& tab : std::span(tabs).first(2))
        {
            // A deque does not move its elements when it grows at the end, so the address of the
            // first block stays valid when the second is added.
            tab.pBase = memory.emplace_back(tab.nSize).Data();
            // The fill is not zero, so a handle that counts on cleared memory shows up as a
            // failure.
            std::memset(tab.pBase, 0xA5, tab.nSize);
        }
        EXPECT_EQ(ZQAWAYBILL_Create(&param, tabs.data(), &handle), ZQB_OK);
        for (const ZQAWAYBILL_PARAM_VALUE& setting : settings)
            EXPECT_EQ(Set(ZQAWAYBILL_CFG_PARAM, setting), ZQB_OK);
    }

    uint32_t Set(uint32_t nType, const auto& record)
    {
        return ZQAWAYBILL_SetConfig(handle, nType, &record, sizeof(record));
    }
    uint32_t Get(uint32_t nType, auto& record) { return ZQAWAYBILL_GetConfig(handle, nType, &record, sizeof(record)); }

    int32_t Value(uint32_t nIndex)
    {
        ZQAWAYBILL_PARAM_VALUE value = {nIndex, -1};
        EXPECT_EQ(Get(ZQAWAYBILL_CFG_PARAM, value), ZQB_OK);
        return value.nValue;
    }

    // Takes the output as a forwarding reference, so that a temporary record will do where only
    // the image it points to is looked at afterwards.
    uint32_t Run(uint32_t nType, const auto& input, auto&& output)
    {
        const size_t nBefore = g_nAllocations;
        const uint32_t nRet = ZQAWAYBILL_Process(handle, nType, &input, sizeof(input), &output, sizeof(output));
        EXPECT_EQ(g_nAllocations, nBefore);
        return nRet;
    }

    ZQAWAYBILL_CREATE_PARAM param;
    Tabs tabs;
    std::deque<FencedBytes> memory;
    void* handle = reinterpret_cast<void*>(0x10);  // As if it were unset.
};

TEST(EngineHandle, BadCreationParametersAndTabsAreRefused)
{
    Tabs tabs;
    for (const ZQAWAYBILL_CREATE_PARAM param :
         {ZQAWAYBILL_CREATE_PARAM{15, 100, 1}, {16, 16, 0}, {16, 16, 64}, {16, 16, 1, -1}})
        EXPECT_EQ(ZQAWAYBILL_GetMemSize(&param, tabs.data()), ZQB_E_HANDLE);
    const ZQAWAYBILL_CREATE_PARAM vast = {INT32_MAX, INT32_MAX, kAllAbilities};
    EXPECT_EQ(ZQAWAYBILL_GetMemSize(&vast, tabs.data()), ZQB_E_OVERFLOW);

    const std::pair<void (*)(Tabs&), uint32_t> cases[] = {
        {[](Tabs& t) { t[0].nSize = 383; }, ZQB_E_MEM_TOO_SMALL},
        {[](Tabs& t) { t[1].nSize -= 128; }, ZQB_E_MEM_TOO_SMALL},
        {[](Tabs& t) { t[1].pBase = nullptr; }, ZQB_E_MEM_NULL},
        {[](Tabs& t) { t[1].nAlignment = 64; }, ZQB_E_MEM_ALIGNMENT},
        {[](Tabs& t) { t[1].pBase = static_cast<char*>(t[1].pBase) + 64; }, ZQB_E_MEM_BASE_UNALIGNED},
    };
    for (const auto& [spoil, nStatus] : cases)
    {
        // Each case spoils its own engine. The engine's handle was made from good tabs before
        // that, so only the second Create sees the damage.
        Engine engine(1, {16, 16});
        spoil(engine.tabs);
        void* handle = nullptr;
        EXPECT_EQ(ZQAWAYBILL_Create(&engine.param, engine.tabs.data(), &handle), nStatus);
        EXPECT_EQ(handle, nullptr);
    }
}

TEST(EngineHandle, TabsAreAllocatedAtAnyAlignmentUpToTheFirstThatCannotBe)
{
    // 24 is not a power of two. The second tab is external, so the call stops there and the first
    // keeps its block, which takes exactly one counted allocation.
    Tabs tabs = {{{.nSize = 100, .nAlignment = 24, .nMemType = ZQB_MEM_TYPE_HEAP},
                  {.nSize = 100, .nAlignment = 24, .nMemType = ZQB_MEM_TYPE_EXTERNAL}}};
    const size_t nBefore = g_nAllocations;
    EXPECT_EQ(ZQB_AllocMemTabV3(tabs.data(), ZQB_MEM_TAB_NUM), ZQB_E_ALLOCATION);
    EXPECT_EQ(g_nAllocations, nBefore + 1);
    EXPECT_EQ(ZQB_CheckMemTabV3(tabs.data(), 1, 24), ZQB_OK);
    EXPECT_EQ(ZQB_CheckMemTabSizes(tabs.data(), 1, 24), ZQB_E_MEM_SIZE_UNALIGNED);

    // This address never came from the heap, so freeing may only clear it.
    tabs[1].pBase = &tabs;
    EXPECT_EQ(ZQB_FreeMemTabV3(tabs.data(), ZQB_MEM_TAB_NUM), ZQB_OK);
    EXPECT_THAT(tabs, testing::Each(testing::Field(&ZQB_MEM_TAB::pBase, nullptr)));
    // Adding the alignment to this size wraps: 2^64 - 9 + 128 leaves 119, which must not pass as a
    // small request.
    EXPECT_EQ(ZQB_AlignedMalloc(UINT64_MAX - 8, 128), nullptr);
}

TEST(EngineHandle, ShortTabsKeepTheirBlocksUpToTheFirstFailure)
{
    ZQB_HEAP_TAB tabs[] = {{100, 64}, {0, 64}, {100, 0}};
    EXPECT_EQ(ZQB_MapErrorCode(ZQB_AllocHeapTabs(tabs, 0)), ZQB_E_ARGUMENT);
    EXPECT_EQ(ZQB_MapErrorCode(ZQB_AllocHeapTabs(tabs, 3)), ZQB_E_NULL);
    EXPECT_NE(tabs[0].pBase, nullptr);
    EXPECT_EQ(ZQB_FreeHeapTabs(tabs, 3), 0);
    EXPECT_EQ(tabs[0].pBase, nullptr);
    EXPECT_EQ(ZQB_AllocBlock(100, 64, ZQB_MEM_TYPE_EXTERNAL), nullptr);
}

TEST(EngineHandle, TabsGoThroughACallersAllocatorAndBack)
{
    bool bLent = false;
    // Lends one block, the flag itself. The first call finds the flag false and succeeds; the
    // second finds it true and fails, though it has written the block's address as well. Giving
    // the block back twice would fail in the second callback.
    const ZQB_ALLOCATOR oneBlock = {
        [](void* pLent, uint64_t, uint32_t, void** ppBlock) {
            *ppBlock = pLent;
            return Require(!std::exchange(*static_cast<bool*>(pLent), true), ZQB_E_OVERFLOW);
        },
        [](void* pLent, void*) { return Require(std::exchange(*static_cast<bool*>(pLent), false)); }, &bLent};
    Tabs tabs;
    tabs.fill({.nSize = 1, .nMemType = ZQB_MEM_TYPE_HEAP});
    EXPECT_EQ(ZQB_AllocMemTabWith(tabs.data(), 2, oneBlock), ZQB_E_OVERFLOW);
    EXPECT_EQ(tabs[0].pBase, &bLent);
    EXPECT_EQ(ZQB_FreeMemTabWith(tabs.data(), 2, oneBlock), ZQB_OK);
    EXPECT_FALSE(bLent);
}

TEST(EngineHandle, CallsAreCheckedAgainstHandleAbilityAndRecordSize)
{
    // 0x13 is 0x10 + 0x02 + 0x01, the abilities that the stage tests below use for cutting hints,
    // enhancing and locating.
    Engine engine(0x13);
    ZQAWAYBILL_ABILITY_INFO ability;
    EXPECT_EQ(engine.Get(ZQAWAYBILL_GET_ABILITY, ability), ZQB_OK);
    EXPECT_THAT(ability, FieldsAre(400, 300, 0x13, 0));
    EXPECT_EQ(engine.Set(9, ability), ZQB_E_CONFIG_TYPE);
    EXPECT_EQ(engine.Set(ZQAWAYBILL_CFG_PARAM, ability), ZQB_E_CONFIG_SIZE);
    // 513 is a setting of the code cutting, which takes ability 0x4, and this handle was made
    // without it.
    EXPECT_EQ(engine.Set(ZQAWAYBILL_CFG_PARAM, ZQAWAYBILL_PARAM_VALUE{513, 1}), ZQB_E_PARAM_INDEX);
    for (const uint32_t nType : {0, 3, 7})
        EXPECT_EQ(engine.Run(nType, ability, ability), ZQB_E_PROCESS_TYPE);
    EXPECT_EQ(engine.Run(ZQAWAYBILL_PRC_IMAGE_ENHANCE, ability, ability), ZQB_E_PROCESS_SIZE);

    engine.handle = &ability;
    EXPECT_EQ(engine.Run(ZQAWAYBILL_PRC_IMAGE_ENHANCE, ability, ability), ZQB_E_HANDLE);
    ZQAWAYBILL_VERSION_INFO version;
    EXPECT_EQ(engine.Get(ZQAWAYBILL_GET_VERSION, version), ZQB_OK);
    EXPECT_EQ(version.nVersion, 81930474);
}

TEST(EngineHandle, AParameterListIsWrittenWholeOrNotAtAll)
{
    using List = ZQAWAYBILL_PARAM_LIST;
    Engine engine(kAllAbilities);
    // The first entry is good in both lists, so 7 would read 50 afterwards if entries were written
    // before the whole list is checked.
    EXPECT_EQ(engine.Set(ZQAWAYBILL_CFG_PARAM_LIST, List{2, {{7, 50}, {264, -256}}}), ZQB_E_PARAM_VALUE);
    EXPECT_EQ(engine.Set(ZQAWAYBILL_CFG_PARAM_LIST, List{2, {{7, 50}, {16, 1}}}), ZQB_E_PARAM_INDEX);
    EXPECT_EQ(engine.Set(ZQAWAYBILL_CFG_PARAM_LIST, List{257}), ZQB_E_PARAM_COUNT);
    EXPECT_EQ(engine.Value(7), 70);
    EXPECT_EQ(engine.Set(ZQAWAYBILL_CFG_PARAM_LIST, List{2, {{7, 50}, {7, 60}}}), ZQB_OK);
    EXPECT_EQ(engine.Value(7), 60);

    // Creating again over tabs that already hold a handle keeps its settings; the defaults come
    // back with the explicit call.
    EXPECT_EQ(ZQAWAYBILL_Create(&engine.param, engine.tabs.data(), &engine.handle), ZQB_OK);
    EXPECT_EQ(engine.Value(7), 60);
    EXPECT_EQ(engine.Set(ZQAWAYBILL_SET_DEFAULTS, 0), ZQB_OK);
    EXPECT_EQ(engine.Value(7), 70);
}

constexpr QuadI kCode = {{{170, 140}, {230, 140}, {230, 160}, {170, 160}}};

/// A label of 200 x 120 at (100, 80) with kCode on it.
int DrawLabel(int x, int y)
{
    // Bars four pixels wide alternate between 60 and the label's 220; x / 4 is 42 at x = 170, so
    // the code starts dark.
    if (x >= 170 && x < 230 && y >= 140 && y < 160 && x / 4 % 2 == 0)
        return 60;
    return x >= 100 && x < 300 && y >= 80 && y < 200 ? 220 : 20;
}

// The descriptors point into the pixels of the two images, so they must be declared after them. A
// new fixture is built for each test, so a descriptor shrunk by one does not reach the next.
class Stages : public OnBothCpuLevels
{
protected:
    const TestImage m_frame{kFrame, DrawLabel};
    const TestImage m_room{kFrame};
    ZQB_IMAGE m_source = m_frame.Descriptor();
    ZQB_IMAGE m_cut = m_room.Descriptor();
};

INSTANTIATE_TEST_SUITE_P(, Stages, kCpuLevels);

TEST_P(Stages, LocationFollowsTheParameters)
{
    // The label spans x 100 to 299 and y 80 to 199, and the default margins add 12 to each side:
    // 212 x 132. With setting 13 at 2 the width becomes twice the code's 60 plus 12, 132; with 14
    // at 10 the height becomes ten times 20 plus 12, 212. In the turned case the label is 120 + 20
    // wide and 200 high. Cases without a usable label or code expect the whole frame.
    const struct
    {
        const char* pName;
        Settings settings;
        PointI centre;
        Size size;
        float fAngle = 0;
        QuadI code = kCode;
    } cases[] = {
        {"defaults", {}, {199, 139}, {212, 132}},
        {"code turned", {{10, 0}, {11, 20}, {14, 1}, {15, 1}}, {199, 139}, {140, 200}, 270},
        {"fixed grey range", {{9, 0}, {7, 50}, {8, 220}}, {199, 139}, {212, 132}},
        {"too wide: pulled to the code", {{13, 2}}, {199, 146}, {132, 132}},
        {"and too low: pulled again", {{13, 2}, {14, 10}}, {200, 149}, {132, 212}},
        {"margins end at the frame", {{10, 2000}, {11, 2000}}, {199, 139}, kFrame},
        {"just large enough", {{9, 0}, {7, 50}, {8, 220}, {1, 200}, {2, 120}}, {199, 139}, {212, 132}},
        {"too small", {{9, 0}, {7, 50}, {8, 220}, {1, 2001}, {2, 12}}, {200, 150}, kFrame},
        {"code without area", {}, {200, 150}, kFrame, 0, {{{170, 140}, {180, 150}, {190, 160}, {170, 140}}}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.pName);
        ZQAWAYBILL_EXTRACT_WAYBILL_OUTPUT output = {&m_cut};
        ASSERT_EQ(Engine(0x1, kFrame, test.settings)
                      .Run(ZQAWAYBILL_PRC_EXTRACT_WAYBILL,
                           ZQAWAYBILL_EXTRACT_WAYBILL_INPUT{&m_source, test.code, test.fAngle}, output),
                  ZQB_OK);
        EXPECT_THAT(output.centre, FieldsAre(test.centre.x, test.centre.y));
        EXPECT_THAT(output.size, FieldsAre(test.size.nWidth, test.size.nHeight));
        EXPECT_EQ(output.fAngle, SignedDegrees(test.fAngle));
        EXPECT_EQ(FirstPlane(m_cut).GetSize(), test.size);
    }
    // Reads what the last case left in the room, so a case that cuts nothing has to stay last.
    EXPECT_EQ(m_room.All(), m_frame.All()) << "without a label the output is the frame";
}

TEST_P(Stages, LocationRefusesBadInput)
{
    const auto locate = [&](Engine&& engine, const QuadI& code, float fAngle) {
        return engine.Run(ZQAWAYBILL_PRC_EXTRACT_WAYBILL, ZQAWAYBILL_EXTRACT_WAYBILL_INPUT{&m_source, code, fAngle},
                          ZQAWAYBILL_EXTRACT_WAYBILL_OUTPUT{&m_cut});
    };
    for (const float fAngle : {-0.1f, 360.1f, NAN})
        EXPECT_EQ(locate(Engine(0x1), kCode, fAngle), ZQB_E_ARGUMENT);
    EXPECT_EQ(locate(Engine(0x1), kCode, 180), ZQB_OK);
    EXPECT_EQ(locate(Engine(0x1), {{{0, 0}, {401, 0}, {400, 9}, {0, 9}}}, 0), ZQB_E_ARGUMENT);
    EXPECT_EQ(locate(Engine(0x1, kFrame, {{7, 131}}), kCode, 0), ZQB_E_ARGUMENT);
    EXPECT_EQ(locate(Engine(0x1, {399, 300}), kCode, 0), ZQB_E_IMAGE_SIZE);
}

TEST_P(Stages, BoxesTakeTheAngleOfTheCodeOnThem)
{
    using enum AngleKind;
    const QuadI elsewhere = {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}};
    const QuadI halfOn = {{{290, 140}, {310, 140}, {310, 150}, {290, 150}}};
    // The hint is 200 x 120 and the cut a tenth larger, 220 x 132. A lone code with an angle gives
    // it wherever the code lies; in the mixed case the first that has an angle and lies on the box
    // is taken. Otherwise the hint's angle stands, with index -1. 3500 tenths are 350 degrees,
    // hence -10. In the last case the hint's 360080 degrees are 80, nearer to 90 than to the
    // code's 0, so the sides change places.
    const struct
    {
        std::vector<ZQAWAYBILL_CODE_INFO> codes;
        Size size;
        float fAngle;
        int32_t nCodeIndex;
        float fHintAngle = 3;
    } cases[] = {
        {{{kCode, 900, None}}, {220, 132}, 3, -1},
        {{{elsewhere, 3500, Tenths}}, {220, 132}, -10, 0},
        {{{kCode, 0, From270}}, {132, 220}, 270, 0},
        {{{elsewhere, 100, Tenths}, {elsewhere, 200, Tenths}}, {220, 132}, 3, -1},
        {{{halfOn, 100, Tenths}, {kCode, 0, None}, {kCode, 1800, Tenths}, {kCode, 0, Tenths}}, {220, 132}, 180, 2},
        {{{kCode, 0, Tenths}}, {132, 220}, 0, 0, 360 * 1000 + 80},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(&test - cases);
        const ZQAWAYBILL_BILL_INFO hint = {0, 0.9f, {{200, 140}, 200, 120, test.fHintAngle}};
        const ZQAWAYBILL_WAYBILL_EXTRACT_INPUT input = {test.codes.data(), int32_t(test.codes.size()), &hint, 1,
                                                        &m_source};
        ZQAWAYBILL_WAYBILL_EXTRACT_OUTPUT output = {{m_cut}};
        ASSERT_EQ(Engine(0x10).Run(ZQAWAYBILL_PRC_WAYBILL_EXTRACT, input, output), ZQB_OK);
        EXPECT_EQ(output.nBoxNum, 1);
        EXPECT_EQ(FirstPlane(output.stImages[0]).GetSize(), test.size);
        EXPECT_NEAR(output.stBoxes[0].fAngle, test.fAngle, 1e-3);
        EXPECT_EQ(output.nCodeIndices[0], test.nCodeIndex);
    }
}

TEST_P(Stages, TheLargestOfAsManyHintsAsFitAreCutWithinTheFrameSize)
{
    Engine engine(0x10, kFrame, {{769, 2}, {770, 5}});
    // The first run uses 700 of these 701 hints. The two largest are number 9, limited to the
    // frame, and number 7, whose 40 x 30 grows to 44 x 33.
    std::vector<ZQAWAYBILL_BILL_INFO> hints(701, {0, 0.1f, {{50, 50}, 20, 20, 5}});
    hints[7] = {0, 0.5f, {{200, 150}, 40, 30, 5}};
    hints[9] = {0, 0.7f, {{200, 150}, 5000, 5000, 5}};
    const ZQAWAYBILL_CODE_INFO code = {kCode, 70, AngleKind::Tenths};
    ZQAWAYBILL_WAYBILL_EXTRACT_INPUT input = {&code, 1, hints.data(), 700, &m_source};
    ZQAWAYBILL_WAYBILL_EXTRACT_OUTPUT output = {{m_cut, m_cut}};
    ASSERT_EQ(engine.Run(ZQAWAYBILL_PRC_WAYBILL_EXTRACT, input, output), ZQB_OK);
    EXPECT_EQ(output.nBoxNum, 2);
    EXPECT_EQ(FirstPlane(output.stImages[0]).GetSize(), kFrame);
    EXPECT_EQ(FirstPlane(output.stImages[1]).GetSize(), (Size{44, 40}));
    EXPECT_THAT(output.stBoxes[1],
                FieldsAre(PointF{200, 150}, FloatNear(44, 1e-3), FloatNear(33, 1e-3), FloatNear(7, 1e-3)));
    EXPECT_EQ(output.fConfidences[1], 0.5f);
    EXPECT_EQ(output.nCodeIndices[1], -1);

    EXPECT_EQ(engine.Run(ZQAWAYBILL_PRC_WAYBILL_EXTRACT, input, output), ZQB_E_IMAGE_SIZE)
        << "the second image has shrunk";
    input.nHintNum = 701;
    EXPECT_EQ(engine.Run(ZQAWAYBILL_PRC_WAYBILL_EXTRACT, input, output), ZQB_E_ARGUMENT);
    EXPECT_EQ(output.nBoxNum, 0);
}

TEST_P(Stages, EnhancementNeedsAnOutputOfTheInputsHeight)
{
    Engine engine(0x2, kFrame, {{261, 100}, {262, 15}, {257, 5}, {263, 5}, {264, -10}});
    const ZQAWAYBILL_IMAGE_RECORD input = {&m_source};
    EXPECT_EQ(engine.Run(ZQAWAYBILL_PRC_IMAGE_ENHANCE, input, ZQAWAYBILL_IMAGE_RECORD{&m_cut}), ZQB_OK);
    // The corner is far from the label and keeps its 20; the pixel next to the label's left edge
    // is driven down to 0 and the label itself up to 255.
    EXPECT_EQ(m_room.At(0, 0), 20);
    EXPECT_EQ(m_room.At(99, 100), 0);
    EXPECT_EQ(m_room.At(130, 110), 255);
    --m_cut.nHeight;
    EXPECT_EQ(engine.Run(ZQAWAYBILL_PRC_IMAGE_ENHANCE, input, ZQAWAYBILL_IMAGE_RECORD{&m_cut}), ZQB_E_IMAGE_SIZE);
}

TEST_P(Stages, ACodeIsCutOutWithItsMargins)
{
    // The code is 60 x 20. Setting 513 brings the height to 24, and 514 the width to 79, which is
    // cut as 80. A value of 270 counted from 270 is no turn, so the cut equals the frame from
    // (160, 138).
    Engine engine(0x4, kFrame, {{513, 4}, {514, 19}});
    ZQAWAYBILL_QUAD_EXTRACT_INPUT input = {&m_source, {kCode, 270, AngleKind::From270}};
    ASSERT_EQ(engine.Run(ZQAWAYBILL_PRC_QUAD_EXTRACT, input, ZQAWAYBILL_IMAGE_RECORD{&m_cut}), ZQB_OK);
    ASSERT_EQ(FirstPlane(m_cut).GetSize(), (Size{80, 24}));
    EXPECT_EQ(Pixels(m_room.pData, m_room.pData + 80 * 24),
              TestImage({80, 24}, [](int x, int y) { return DrawLabel(160 + x, 138 + y); }).All());

    // Differences between corners would overflow 32 bits with this value, so the corner has to be
    // refused first.
    input.code.corners[0].x = INT32_MIN;
    EXPECT_EQ(engine.Run(ZQAWAYBILL_PRC_QUAD_EXTRACT, input, ZQAWAYBILL_IMAGE_RECORD{&m_cut}), ZQB_E_ARGUMENT);
}

TEST_P(Stages, ARectangleMayBeFarTallerThanTheHandlesImages)
{
    Engine engine(0x8);
    const auto cut = [&](const ZQB_ROTATED_RECT& rect) {
        return engine.Run(ZQAWAYBILL_PRC_RECT_EXTRACT, ZQAWAYBILL_RECT_INPUT{&m_source, rect},
                          ZQAWAYBILL_IMAGE_RECORD{&m_cut});
    };
    // 8 x 15000 are 120000 pixels, exactly the 400 x 300 of the room. The middle of the cut is the
    // rectangle's centre, which lies on the label.
    ASSERT_EQ(cut({{200, 100}, 8, 15000, 1}), ZQB_OK);
    ASSERT_EQ(FirstPlane(m_cut).GetSize(), (Size{8, 15000}));
    EXPECT_EQ(FirstPlane(m_cut).Row(7500)[4], 220);
    EXPECT_EQ(cut({{200, 100}, 0.5f, 10, 0}), ZQB_E_ARGUMENT);
    EXPECT_EQ(cut({{200, 100}, 1e9f, 10, 0}), ZQB_OK);
    EXPECT_EQ(m_room.All(), m_frame.All());
}

TEST_P(Stages, ClarityRisesWithContrastAndArea)
{
    const auto clarity = [](const TestImage& image, float fSide, uint32_t nStatus = ZQB_OK) {
        const ZQB_IMAGE source = image.Descriptor();
        const ZQAWAYBILL_RECT_INPUT input = {&source,
                                             {PointI{image.nWidth, image.nHeight}.As<float>() * 0.5f, fSide, fSide, 0}};
        // Starts at a value that no check expects, so the 0 after a refusal is known to be written
        // by the call.
        float fScore = -1;
        EXPECT_EQ(Engine(0x20, image.GetSize()).Run(ZQAWAYBILL_PRC_CLARITY, input, fScore), nStatus);
        return fScore;
    };
    const TestImage noise({1100, 1100}, Noise());
    EXPECT_EQ(clarity(noise, 1100), 100);
    EXPECT_EQ(clarity(noise, 550), 50);
    EXPECT_EQ(clarity(noise, 8), 0) << "no pixel has all its neighbours in the window";
    EXPECT_EQ(clarity(noise, 5, ZQB_E_ARGUMENT), 0);
    EXPECT_EQ(clarity(TestImage({64, 64}), 64), 0);
    // Every Sobel response is 16 and the window's mean is 31.
    EXPECT_NEAR(clarity(TestImage({64, 64}, [](int x, int) { return x; }), 64), 100 * 16 / 31.0, 1e-3);
}

TEST_P(Stages, LocationStaysInsideItsTabsOnNoiseOfAnySize)
{
    for (const Size size : {Size{16, 16}, {17, 301}, {333, 19}, {255, 255}})
    {
        const TestImage noise(size, Noise()), room({RoundUpCutSide(size.nWidth), RoundUpCutSide(size.nHeight)});
        const ZQB_IMAGE source = noise.Descriptor();
        ZQB_IMAGE cut = room.Descriptor();
        const QuadI code = {{{0, 3}, {size.nWidth, 0}, {size.nWidth, 12}, {0, size.nHeight / 2}}};
        ZQAWAYBILL_EXTRACT_WAYBILL_OUTPUT output = {&cut};
        // Low minimum sizes let a patch of noise pass for a label. The angle of 30 coming back
        // tells that one was found, so the run went on to the cut instead of ending early.
        EXPECT_EQ(Engine(0x1, size, {{1, 15}, {2, 10}})
                      .Run(ZQAWAYBILL_PRC_EXTRACT_WAYBILL, ZQAWAYBILL_EXTRACT_WAYBILL_INPUT{&source, code, 30}, output),
                  ZQB_OK);
        EXPECT_EQ(output.fAngle, 30) << "not found at width " << size.nWidth;
    }
}

}  // namespace
}  // namespace nsWaybill
