// Loading a description file of a real device's size and make-up, beside a bare expat pass over it.

#include "BasicComponent/Tools/XmlParse.h"
#include "Report.h"
#include "support/DescriptionText.h"
#include "support/MemoryPort.h"

#include <expat.h>

using namespace xml;

namespace {

// Has to equal the number of nodes that Group returns, not counting the three entries inside the
// enumeration. The division by it turns 4000 nodes into 400 groups and 16000 into 1600, and the
// printed node count relies on it.
constexpr int kNodesPerGroup = 10;
constexpr int kRounds = 21;

Text Line(const Text& tag, const Text& content)
{
    return "\n    " + Tag(tag, content);
}

// Each name carries the group's number, so a group refers to its own nodes alone. The references
// form chains: Gain leads to GainConverter, that to SizeReg, whose index is Mode, and Mode takes
// its value from ModeReg.
Text Group(int nGroup)
{
    const auto name = [&](const char* pStem) { return Numbered(pStem, nGroup); };
    const Text texts =
        Line("ToolTip", "Sets a value of the reader.") +
        Line("Description",
             "Sets one of the values by which the reader finds and decodes the codes in a frame of the sensor.") +
        Line("DisplayName", name("Setting ")) + Line("Visibility", "Expert");
    // Size, Gain and Enable share these lines, so each of them depends on the group's Available
    // node, whose formula holds for a Mode of 0 or 2.
    const Text guarded = texts + Line("pIsAvailable", name("Available")) + Line("Streamable", "Yes");
    // SizeReg and EnableBit both name Mode as their invalidator, which gives the loader links
    // between nodes beside the pValue ones.
    const Text invalidated = Line("Cachable", "WriteAround") + Line("pInvalidator", name("Mode"));
    const auto entry = [&](int i) {
        return "\n    " + Entry(Numbered("Choice", i), i, Line("DisplayName", Numbered("Choice ", i)));
    };

    return Node("Category", name("Category"),
                texts + Line("pFeature", name("Mode")) + Line("pFeature", name("Size")) +
                    Line("pFeature", name("Gain"))) +
           Node("Enumeration", name("Mode"),
                texts + Repeat(3, entry) + Line("pValue", name("ModeReg")) + Line("pSelected", name("Size"))) +
           Word(name("ModeReg"), 0) + Knife(name("Available"), name("Mode"), "(X = 0) || (X = 2)") +
           Node("Integer", name("Size"),
                guarded + Line("pValue", name("SizeReg")) + Line("Min", "0") + Line("Max", "0xFFFF")) +
           Word(name("SizeReg"), 4, invalidated + Line("pIndex", name("Mode"))) +
           Node("Float", name("Gain"), guarded + Line("pValue", name("GainConverter")) + Line("Unit", "dB")) +
           Node("Converter", name("GainConverter"),
                Line("FormulaTo", "FROM * 100") + Line("FormulaFrom", "TO / 100") + Line("pValue", name("SizeReg"))) +
           Node("Boolean", name("Enable"), guarded + Line("pValue", name("EnableBit"))) +
           Node("MaskedIntReg", name("EnableBit"), At(8) + invalidated + Line("Bit", "31") + kBig);
}

// The handlers do nothing, but they are set so that expat makes its calls for each element and
// text. The floor is thus parsing plus callbacks, with no tree built. The text goes in as one
// final piece, and its length has to fit an int.
void BarePass(const Text& text)
{
    const XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(
        parser, [](void*, const char*, const char**) {}, [](void*, const char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const char*, int) {});
    bench::Require(XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK, "expat");
    XML_ParserFree(parser);
}

/// With the unloading.
void Load(const Text& text)
{
    // Declared before the nodes, which get its address, so that it is destroyed after them.
    MemoryPort port;
    XmlParse nodes("");
    ZQ_LYNSOR_FLOAT_VALUE gain{};
    bench::Require(nodes.XML_LoadFromData(&port, &port, text.data(), text.size()) == ZQ_LYNSOR_OK, "load");
    // The read is part of the timed work and shows that the loaded nodes can be used: Gain7 gets
    // its value through the converter and the register of group 7.
    bench::Require(nodes.GetFloatValue("Gain7", &gain) == ZQ_LYNSOR_OK, "read");
}

}  // namespace

int main()
{
    // The second text has four times the nodes of the first, so the two rows show whether the cost
    // grows faster than the file. Each text is built before the timing starts.
    for (const int nNodes : {4000, 16000})
    {
        const Text text = Description(Repeat(nNodes / kNodesPerGroup, Group));
        const auto [fLoad, fBare] = bench::Compare(
            kRounds, [&] { Load(text); }, [&] { BarePass(text); });
        const Text name = "Load " + std::to_string(nNodes) + " nodes, " + std::to_string(text.size() / 1000) +
                          " kB / bare expat pass";
        bench::Report(name, fLoad * 1e3, fBare * 1e3, "ms", 3);
    }
}
