// Acquisition, events and the shortcuts to standard features.

#include "LoadedNodes.h"

using namespace xml;
using testing::ElementsAre;

namespace {

// The lock is set by a start that succeeds and released by a stop even if its command fails, so
// that a lost device does not leave the parameters locked.
TEST(Acquisition, ParametersAreLockedOnlyWhileItRuns)
{
    LoadedNodes device(HostInteger("TLParamsLocked", 0) +
                       Feature("Command", "AcquisitionStart", 0, Tag("CommandValue", 1)) +
                       Feature("Command", "AcquisitionStop", 0, Tag("CommandValue", 0)));
    EXPECT_OK(device.nodes.SetAcquisitionStart());
    EXPECT_EQ(device.port.Word(0), 1U);
    EXPECT_EQ(device.Int("TLParamsLocked"), 1);

    // From here on each register write fails. The stop reports this and still unlocks, and the
    // start that follows must not lock.
    device.port.beforeWrite = [](int64_t) { throw ZQ_LYNSOR_E_NET_EXCHANGE; };
    EXPECT_EQ(device.nodes.SetAcquisitionStop(), ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_EQ(device.Int("TLParamsLocked"), 0);
    EXPECT_EQ(device.nodes.SetAcquisitionStart(), ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_EQ(device.Int("TLParamsLocked"), 0);

    // A description without these nodes is no error: both calls succeed and have nothing to do.
    LoadedNodes bare("");
    EXPECT_OK(bare.nodes.SetAcquisitionStart());
    EXPECT_OK(bare.nodes.SetAcquisitionStop());
}

TEST(Acquisition, ChunksAreCountedOnlyWhileTheyAreOn)
{
    int32_t nCount = 0;
    // Missing chunk features give a generic error, whereas features that are present but switched
    // off give an access error.
    EXPECT_EQ(LoadedNodes("").nodes.GetChunkCount(&nCount), ZQ_LYNSOR_E_GC_GENERIC);

    LoadedNodes device(Feature("Boolean", "ChunkModeActive", 0) +
                       Feature("Enumeration", "ChunkSelector", 4, Entries({"A", "B"})));
    EXPECT_EQ(device.nodes.GetChunkCount(&nCount), ZQ_LYNSOR_E_GC_ACCESS);
    EXPECT_OK(device.nodes.SetBooleanValue("ChunkModeActive", true));
    EXPECT_OK(device.nodes.GetChunkCount(&nCount));
    // The count is the number of entries of ChunkSelector, here A and B.
    EXPECT_EQ(nCount, 2);
}

TEST(Acquisition, ImageInfoGathersTheTrueValues)
{
    LoadedNodes device(HostInteger("Width", 640, Tag("Min", 8) + Tag("Max", 70000) + Tag("Inc", 8)) +
                       HostInteger("Height", 480, Tag("Min", 2) + Tag("Max", 900)) +
                       Node("Float", "AcquisitionFrameRate", Tag("Value", 60) + Tag("Min", 1) + Tag("Max", 90)) +
                       Node("Float", "ResultingFrameRate", Tag("Value", 30)) +
                       Node("Enumeration", "PixelFormat", Tag("Value", 1) + Entries({"A", "B"})));
    ZQ_LYNSOR_IMAGE_INFO info{};
    EXPECT_OK(device.nodes.GetImageInfo(&info));
    // The rate 30 comes from ResultingFrameRate, but its limits 1 and 90 from
    // AcquisitionFrameRate. Height gives no increment and gets 1. The maximum of 70000 would not
    // survive a 16-bit field. Last come the pixel format's value and its two entries.
    EXPECT_THAT(info, testing::FieldsAre(640, 8, 70000, 8, 480, 2, 900, 1, 30, 1, 90, 1, 2, testing::_));
}

// Turns each event into its name and id, such as "End 2", so that a whole list can be compared at
// once.
std::vector<Text> Events(const ZQ_LYNSOR_EVENT_LIST& list)
{
    std::vector<Text> events;
    for (uint32_t i = 0; i < list.nEventNum; ++i)
        events.push_back(Numbered(list.stEvents[i].chEventName + Text(" "), list.stEvents[i].nEventID));
    return events;
}

TEST(Events, IdsComeFromTheEntriesOrFromTheEventPorts)
{
    const Text body =
        Node("Enumeration", "EventSelector", Tag("Value", 1) + Entry("Lost", 1) + Entry("End", 2) + Entry("Plain", 3)) +
        Tag("Group", Node("Port", "EVENTENDPORT", Tag("EventID", "100"))) + Node("Port", "EventPlainPort", "");
    LoadedNodes device(body);
    ZQ_LYNSOR_EVENT_LIST list{};
    EXPECT_OK(device.nodes.GetEventSelectorList(&list));
    EXPECT_THAT(Events(list), ElementsAre("Lost 1", "End 2", "Plain 3"));
    // Refused at this point because GetIFEventSelectorList has not read a description yet.
    EXPECT_EQ(device.nodes.GetEventSelectorList(&list, true), ZQ_LYNSOR_E_CALLORDER);

    const Text text = Description(body);
    EXPECT_OK(device.nodes.GetIFEventSelectorList(text.data(), text.size(), &list));
    // The ids now come from the ports. EVENTENDPORT is matched to End regardless of case, and its
    // "100" is hexadecimal, so 256. Plain has a port without an id and keeps its entry's 3. Lost
    // has no port and is left out.
    EXPECT_THAT(Events(list), ElementsAre("End 256", "Plain 3"));

    int32_t nEventID = 0;
    EXPECT_EQ(device.nodes.GetEventID("Lost", &nEventID), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(device.nodes.GetIFEventSelectorList(text.data(), text.size() / 2, &list), ZQ_LYNSOR_E_PARAMETER);
    // The failed reading of half a description also discards the ids found before, so even a known
    // name now gives a call-order error.
    EXPECT_EQ(device.nodes.GetEventID("End", &nEventID), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(LoadedNodes("").nodes.GetEventSelectorList(&list), ZQ_LYNSOR_E_SUPPORT);
}

TEST(Events, TheListAndItsNamesAreCutToFit)
{
    const auto entry = [](int i) { return Entry(Numbered("E", i) + Text(200, 'x'), i); };
    LoadedNodes device(Node("Enumeration", "EventSelector", Tag("Value", 0) + Repeat(300, entry)));
    ZQ_LYNSOR_EVENT_LIST list{};
    EXPECT_OK(device.nodes.GetEventSelectorList(&list));
    ASSERT_EQ(list.nEventNum, 256U);
    // The entries count from 0, so the last of the 256 kept is E255. Its name of 204 characters is
    // cut to 4 + 123 = 127, which leaves one byte of 128 for the terminator.
    EXPECT_EQ(Events(list).back(), "E255" + Text(123, 'x') + " 255");
}

TEST(Shortcuts, OnlyTheFrameRateInsistsOnItsSwitch)
{
    LoadedNodes device(Feature("Float", "Gain", 0) + Feature("Float", "AcquisitionFrameRate", 4) +
                       Feature("Integer", "Hue", 8, Tag("pIsAvailable", "HueEnable")) +
                       Feature("Boolean", "HueEnable", 12));
    EXPECT_OK(device.nodes.SetGain(3));
    EXPECT_OK(device.nodes.SetHue(4));
    // The description holds no switch for the frame rate, so the call fails and nothing is
    // written: the word at address 4 stays 0. Hue depends on HueEnable, which the test never sets
    // itself, and is written all the same.
    EXPECT_EQ(device.nodes.SetAcquisitionFrameRate(5), ZQ_LYNSOR_E_GC_GENERIC);
    EXPECT_THAT((std::array{device.port.Word(0), device.port.Word(4), device.port.Word(8)}), ElementsAre(3, 0, 4));
}

TEST(Shortcuts, ABalanceReadRestoresTheDeviceEvenWhenItFails)
{
    LoadedNodes device(Feature("Enumeration", "BalanceWhiteAuto", 0, Entries({"Off", "On"})) +
                       Feature("Enumeration", "BalanceRatioSelector", 4, Entries({"Red", "Green", "Blue"})) +
                       Word("BalanceRatio", 8, Tag("pIndex", "BalanceRatioSelector")));
    EXPECT_OK(device.nodes.SetBalanceRatio1(77));
    EXPECT_OK(device.nodes.SetBalanceRatio2(88));
    EXPECT_OK(device.nodes.SetBalanceWhiteAuto(1));
    // These eight bytes are the white balance mode and the selector, the two registers that
    // reading a ratio might disturb.
    const Text before = device.port.Peek(0, 8);

    ZQ_LYNSOR_INT_VALUE ratio{};
    EXPECT_OK(device.nodes.GetBalanceRatio1(&ratio));
    // 77 belongs to Green. The last ratio written was Blue's 88, so a read that did not move the
    // selector would return that.
    EXPECT_EQ(ratio.nCurValue, 77U);
    EXPECT_EQ(device.port.Peek(0, 8), before);

    device.port.beforeRead = [](int64_t nAddress) {
        // Mode and selector lie below address 8 and stay readable, so the failure strikes at the
        // ratio itself, when the selector may already have been moved.
        if (nAddress >= 8)
            throw ZQ_LYNSOR_E_GEV_BUSY;
    };
    EXPECT_EQ(device.nodes.GetBalanceRatio0(&ratio), ZQ_LYNSOR_E_GEV_BUSY);
    EXPECT_EQ(device.port.Peek(0, 8), before);
}

}  // namespace
