/*
 * Moves jobs and logs between a buffer and the memory of a simulated reader, calling CCodeReader
 * directly. The fixture opens the device for exclusive access before each test. The tests then
 * forge the length registers to see which sizes an export refuses.
 */
#include "Modules/StandardLayer/IDCamera/CodeReader.h"
#include "support/ReaderHandle.h"

#include <gtest/gtest.h>

namespace {

using namespace sim;

class CodeReaderMemory : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_codeReader.Init(FindReader(m_reader)), ZQ_LYNSOR_OK);
        ASSERT_EQ(m_codeReader.OpenDevice({ZQ_LYNSOR_ACCESS_EXCLUSIVE}), ZQ_LYNSOR_OK);
    }

    CReader m_reader;
    CHandleGate m_gate;
    // Must follow m_gate, which it is built with: members are initialised in the order of
    // declaration.
    CCodeReader m_codeReader{m_gate};
    Bytes m_buffer = Bytes(2000);
    uint32_t m_nLength = 0;
};

TEST_F(CodeReaderMemory, AJobGoesThereAndBack)
{
    const Bytes job = Pattern(m_buffer.size());
    ASSERT_EQ(m_codeReader.ImportJobToDevice(job.data(), job.size()), ZQ_LYNSOR_OK);
    ASSERT_EQ(m_codeReader.ExportJobFromDevice(m_buffer.data(), m_buffer.size(), &m_nLength), ZQ_LYNSOR_OK);
    EXPECT_EQ(m_nLength, job.size());
    EXPECT_EQ(m_buffer, job);

    // 1997 bytes would fit into 1999, but rounded up to whole 32-bit words they become 2000.
    // Rounding up 0xFFFFFFFF would wrap to 0, which must not pass for a short job.
    for (const uint32_t nLength : {1997u, 0xFFFFFFFFu})
    {
        m_reader.Memory().SetRegister(reg::kJobLength, nLength);
        EXPECT_EQ(m_codeReader.ExportJobFromDevice(m_buffer.data(), 1999, &m_nLength), ZQ_LYNSOR_E_BUFSMALL);
    }
}

TEST_F(CodeReaderMemory, ALogExportLeavesTheCommandTimeoutAsItWas)
{
    const Bytes log = Pattern(1001);
    m_reader.Memory().Store(reg::kLog, log);
    ASSERT_EQ(m_codeReader.SetGvcpTimeout(777), ZQ_LYNSOR_OK);

    for (const auto& [nLength, nStatus] :
         {std::pair{0x8000001u, ZQ_LYNSOR_E_BUFOVER}, {2001, ZQ_LYNSOR_E_BUFSMALL}, {1001, ZQ_LYNSOR_OK}})
    {
        m_reader.Memory().SetRegister(reg::kLogLength, nLength);
        EXPECT_EQ(m_codeReader.ExportDeviceLog(m_buffer.data(), m_buffer.size(), &m_nLength), nStatus);

        // Checked after the refused exports too, not just after the successful one.
        uint32_t nTimeoutMs = 0;
        m_codeReader.GetGvcpTimeout(&nTimeoutMs);
        EXPECT_EQ(nTimeoutMs, 777u);
    }
    EXPECT_EQ(Copy(Slice(m_buffer, 0, m_nLength)), log);
}

}  // namespace
