// What the client can do that no export reaches on its own.
#include "GvcpModule/GigEVisionGVCP.h"
#include "Manager/GigEVisionManager.h"
#include "support/Eventually.h"
#include "support/TransportHandle.h"

#include <gmock/gmock.h>

using sim::CPacket;
using testing::ElementsAre;
namespace cmd = sim::cmd;
namespace reg = sim::reg;

namespace {

// Drives the client directly over a UDP socket, with no handle in between. The socket is declared
// before the client that is given its address, so it is destroyed after it.
class GvcpClient : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(udp.UDP_CreateSocket(true, 0), 0);
        ASSERT_EQ(udp.SetConnect(reader.HostAddress(), 0, reader.Address(), kGvcpPort), 0);
        gvcp.SetDeviceIpInfo(IpInfoOf(reader));
        gvcp.SetNetModule(&udp);
    }

    /// The flags and payload of the nth such command.
    std::pair<int, sim::Bytes> Sent(uint16_t nCode, size_t nIndex)
    {
        // A call can return before the reader has taken the packet in, so the count is polled. If
        // the command does not come, at() throws instead of reading past the end.
        EXPECT_TRUE(Eventually([&] { return reader.Control().Commands(nCode).size() > nIndex; }));
        const sim::Command command = reader.Control().Commands(nCode).at(nIndex);
        return {command.nFlags, command.payload};
    }

    sim::CReader reader;
    CNetUdp udp;
    CGigEVisionGVCP gvcp{"test"};
};

TEST_F(GvcpClient, MovesSeveralRegistersInOneCommand)
{
    ASSERT_EQ(gvcp.GVCP_SetModulePrivilege(0, ZQ_GIGE_ACCESS_EXCLUSIVE, nullptr), 0u);
    // The last register is refused, and the index 2 names it, counted from 0. The two before it
    // are written all the same, as the read below shows.
    std::vector<CGigEVisionGVCP::Register> registers{{reg::kScratch, 1}, {reg::kScratch + 8, 2}, {reg::kInvalid, 3}};
    uint16_t nIndex = 0;
    EXPECT_EQ(gvcp.GVCP_WriteMultiRegList(registers, &nIndex), ZQ_LYNSOR_E_GEV_INVALID_ADDRESS);
    EXPECT_EQ(nIndex, 2);

    // Asked for in the opposite order, so that each value must land with its own address.
    registers = {{reg::kScratch + 8}, {reg::kScratch}};
    ASSERT_EQ(gvcp.GVCP_ReadMultiReg(registers), 0u);
    EXPECT_EQ(std::pair(registers[0].nValue, registers[1].nValue), std::pair(2u, 1u));

    // Too many for one command: the list is refused, not split.
    registers.resize(261);
    EXPECT_EQ(gvcp.GVCP_ReadMultiReg(registers), ZQ_LYNSOR_E_PARAMETER);
}

TEST_F(GvcpClient, BuildsResendRequestsAndEvents)
{
    // The plain form has room for 24 bits of the first packet's id, so 0xFF000004 goes out as 4.
    gvcp.GVCP_PacketResend(1, 0x0203, 0xFF000004, 5);
    EXPECT_EQ(Sent(cmd::kPacketResend, 0), std::pair(0, CPacket().Be32(0, 0x00010203).Be32(4, 4).Be32(8, 5).Take()));
    // The extended form is marked by the flag 0x10. It sends that id whole and puts the 64-bit
    // block id at offset 12.
    gvcp.GVCP_PacketResendEx(1, 0x0200000003, 0xFF000004, 5);
    EXPECT_EQ(Sent(cmd::kPacketResend, 1),
              std::pair(0x10, CPacket().Be16(0, 1).Be32(4, 0xFF000004).Be32(8, 5).Be64(12, 0x0200000003).Take()));

    // The simulated reader turns events down, but it records the command, so the layout can still
    // be checked.
    EXPECT_EQ(gvcp.GVCP_Event(0x9001, 2, 3, 4), ZQ_LYNSOR_E_GEV_NOT_IMPLEMENTED);
    EXPECT_EQ(Sent(cmd::kEvent, 0), std::pair(1, CPacket().Be16(2, 0x9001).Be16(4, 2).Be64(8, 3).Be64(16, 4).Take()));
}

TEST_F(GvcpClient, CollectsTheAnswersToAnAction)
{
    SKIP_WITHOUT_PRIVATE_NETWORK();
    std::vector<CGigEVisionGVCP::ActionResult> results;
    ASSERT_EQ(CGigEVisionGVCP::GVCP_ActionCommand(udp, "255.255.255.255", {1, 2, 3, 4}, 500, results), 0u);
    EXPECT_EQ(Sent(cmd::kAction, 0), std::pair(0x81, CPacket().Be32(0, 1).Be32(4, 2).Be32(8, 3).Be64(12, 4).Take()));
    EXPECT_THAT(results, ElementsAre(testing::FieldsAre(sim::IpText(reader.Address()), 0)));
}

TEST_F(GvcpClient, ABroadcastDoesNotStepTheIdPastItsWrap)
{
    sim::CNetwork& network = reader.Network();
    // Takes the packets sent to port 5000, so that they do not come back as unreachable and the
    // reader's own record stays empty.
    const sim::CSocket sink = network.OpenUdp({reader.Address(), 5000});
    auto elsewhere = IpInfoOf(reader);
    elsewhere.nGvcpPort = 5000;
    gvcp.SetDeviceIpInfo(elsewhere);
    // These 0xFFFE requests use up the ids from 1 on, so the next command carries 0xFFFF, the last
    // one before the wrap.
    for (int nId = 1; nId < 0xFFFF; ++nId)
        gvcp.GVCP_PacketResend(0, 0, 0, 0);
    gvcp.SetDeviceIpInfo(IpInfoOf(reader));

    reader.Inject(sim::Fault::Decoy([](sim::Bytes& answer) { answer[3] = 0; }));
    ZQ_GIGE_AUTH_FAILED_INFO info{};
    ASSERT_EQ(gvcp.GVCP_GetAuthFailedInfoByBroadcast(info), 0u);
    uint32_t nValue = 0;
    ASSERT_EQ(gvcp.ReadRegValue(reg::kScratch, &nValue), 0u);

    const auto commands = reader.Control().Commands();
    EXPECT_EQ(commands.front().nId, 0xFFFF);
    // The read that follows carries 2, so the id has wrapped and counted on from the start.
    EXPECT_EQ(commands.back().nId, 2);
}

TEST(DefaultPacketSize, LiesOnTheDevicesGrid)
{
    // 1500 is a multiple of 4, but with a step of 8 the largest size that fits is 187 * 8 = 1496.
    // A minimum of 1603 lies above the default, which then stays at 1500.
    for (const auto& [nIncrement, nMinimum, nExpected] : {std::tuple{4, 576, 1500u}, {8, 0, 1496u}, {8, 1603, 1500u}})
    {
        uint32_t nSize = 0;
        EXPECT_EQ(CGigEVisionManager::GetDefaultPacketSize(nIncrement, nMinimum, &nSize), 0u);
        EXPECT_EQ(nSize, nExpected);
    }
}

}  // namespace
