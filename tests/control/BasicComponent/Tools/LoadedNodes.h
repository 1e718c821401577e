/*
 * Loads an XML description into a node map whose port is plain memory, then reads records,
 * statuses and access modes back by node name. IntRecord, FloatRecord and Mode expect success
 * themselves, while IntStatus hands the status back for tests that look for a refusal. A load that
 * fails is reported but does not stop the test.
 */
#pragma once

#include "BasicComponent/Tools/XmlParse.h"
#include "support/DescriptionText.h"
#include "support/ExpectOk.h"
#include "support/MemoryPort.h"

#include <gmock/gmock.h>

/// A description, loaded over a device that is only memory.
struct LoadedNodes
{
    explicit LoadedNodes(const std::string& body, size_t nMemory = 0x1000) : port(nMemory)
    {
        const std::string text = xml::Description(body);
        EXPECT_EQ(nodes.XML_LoadFromData(&port, &port, text.data(), text.size()), ZQ_LYNSOR_OK);
    }

    ZQ_LYNSOR_INT_VALUE_EX IntRecord(const char* pName, bool bIgnoreCache = false)
    {
        ZQ_LYNSOR_INT_VALUE_EX value{};
        EXPECT_EQ(nodes.GetIntValueEx(pName, &value, bIgnoreCache), ZQ_LYNSOR_OK) << pName;
        return value;
    }

    ZQ_LYNSOR_FLOAT_VALUE FloatRecord(const char* pName)
    {
        ZQ_LYNSOR_FLOAT_VALUE value{};
        EXPECT_EQ(nodes.GetFloatValue(pName, &value), ZQ_LYNSOR_OK) << pName;
        return value;
    }

    int64_t Int(const char* pName) { return IntRecord(pName).nCurValue; }

    uint32_t IntStatus(const char* pName)
    {
        ZQ_LYNSOR_INT_VALUE_EX value{};
        return nodes.GetIntValueEx(pName, &value);
    }

    uint32_t Mode(const char* pName)
    {
        // No access mode has the value 99, so a call that fills nothing in is noticed.
        uint32_t nMode = 99;
        EXPECT_EQ(nodes.GetNodeAccessMode(pName, &nMode), ZQ_LYNSOR_OK) << pName;
        return nMode;
    }

    /// What reading the integer costs at the port.
    int ReadsFor(const char* pName, bool bIgnoreCache = false)
    {
        const int nBefore = port.nReads;
        IntRecord(pName, bIgnoreCache);
        return port.nReads - nBefore;
    }

    // Declared before nodes, whose load is given its address, so it is destroyed after them.
    MemoryPort port;
    XmlParse nodes{"Model(1)"};
};
