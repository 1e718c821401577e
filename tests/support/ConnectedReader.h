/*
 * Gives each test its own simulated reader and a handle that SetUp connects with exclusive access
 * and TearDown destroys.
 */
#pragma once

#include "support/TransportHandle.h"

#include <gtest/gtest.h>

/// A simulated reader and a transport handle that is connected to it.
class ConnectedReader : public testing::Test
{
protected:
    explicit ConnectedReader(sim::ReaderConfig config = {}) : reader(std::move(config)) {}

    void SetUp() override
    {
        ASSERT_EQ(ZQ_GIGE_CreateHandle(&handle, 0, "test"), 0u);
        ASSERT_EQ(Connect(), 0u);
    }

    void TearDown() override { ZQ_GIGE_DestroyHandle(handle); }

    // A method of its own, so that a test can connect the same handle again after a disconnect.
    uint32_t Connect()
    {
        ZQ_GIGE_DEVICE_IP_INFO address = IpInfoOf(reader);
        return ZQ_GIGE_ConnectDevice(handle, ZQ_GIGE_CONNECT_NORMAL, &address, ZQ_GIGE_ACCESS_EXCLUSIVE, nullptr);
    }

    sim::CReader reader;
    void* handle = nullptr;
};
