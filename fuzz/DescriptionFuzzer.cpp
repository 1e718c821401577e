// A description file with its formulas: loads it, then reads and writes every node.

#include "genapi/FeatureBag.h"
#include "genapi/NodeMap.h"
#include "support/MemoryPort.h"

#include <cstdlib>
#include <typeinfo>

using namespace GenApi_3_0;

namespace {

template <typename Access>
void Try(Access access)
{
    try
    {
        access();
    }
    catch (const GenericException& exception)
    {
        if (typeid(exception) == typeid(GenericException))  // Callers would take the node for absent.
            std::abort();
    }
    catch (uint32_t)
    {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    MemoryPort port;
    port.Poke(0, std::string("\0\0\0\1\0\0\0\2\x7F\xC0\0\0\xFF\xFF\xFF\xFF", 16));
    std::unique_ptr<INodeMap> pNodeMap;
    Try([&] { pNodeMap = CNodeMapFactory(ContentType_Xml, pData, nSize).CreateNodeMap("Device"); });
    if (!pNodeMap)
        return 0;

    pNodeMap->Connect(&port, "Device");
    for (INode* pNode : pNodeMap->GetNodes())
    {
        const CPointer<IValue> pValue(pNode);
        if (pValue)
        {
            Try([&] { pValue->FromString(pValue->ToString(true)); });
            Try([&] { pValue->FromString("1"); });
        }
        Try([&] { pNode->GetAccessMode(); });
        pNode->InvalidateNode();
    }

    // A selector with a vast range takes its bounded time, which is long for a fuzzer.
    port.beforeRead = port.beforeWrite = [&](int64_t) {
        if (port.nReads + port.nWrites > 2000)
            throw ZQ_LYNSOR_E_GEV_BUSY;
    };
    Try([&] { CFeatureBag().StoreToBag(*pNodeMap); });
    return 0;
}
