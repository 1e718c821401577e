// A feature set, loaded as a file and as a string into a feature of each type.

#include "BasicComponent/Tools/XmlParse.h"
#include "common/Descriptor.h"
#include "support/DescriptionText.h"
#include "support/MemoryPort.h"

#include <cstdlib>
#include <sys/mman.h>

using namespace xml;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const Text description = Description(
        HostInteger("BoardDeviceType", 12) +
        Feature("Enumeration", "Line", 0, Entries({"A", "B"}) + Tag("pSelected", "Level")) +
        Word("Level", 0x100, Tag("pIndex", "Line")) + Feature("Integer", "Size", 4, Tag("Max", 100) + Tag("Inc", 2)) +
        Node("IntReg", "Mac", At(8, 8) + Tag("Representation", "MACAddress")) + Node("FloatReg", "Gain", At(16)) +
        Feature("Boolean", "Flag", 20) + Feature("Command", "Go", 24) + Node("StringReg", "Label", At(32, 8)) +
        Node("Register", "Raw", At(40)));

    MemoryPort port;
    XmlParse nodes("");
    const CDescriptor file(memfd_create("features", 0));
    if (nodes.XML_LoadFromData(&port, &port, description.data(), description.size()) != ZQ_LYNSOR_OK ||
        write(file.Get(), pData, nSize) != static_cast<ssize_t>(nSize))
        std::abort();

    ZQ_LYNSOR_NODE_ERROR_LIST errors{};
    nodes.FeatureLoad(Numbered("/proc/self/fd/", file.Get()).c_str(), &errors);
    if (errors.nErrorNum > std::size(errors.stErrors))
        std::abort();
    nodes.FeatureLoadByString({pData, pData + nSize});
    return 0;
}
