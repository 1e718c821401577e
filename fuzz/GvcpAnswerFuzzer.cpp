// What a device sends on the control channel: its answers, and the URL, archive and base64 text inside them.
#include "GvcpModule/GvcpProtocol.h"
#include "Security/Security.h"
#include "common/Unzip.h"

#include <cstdlib>
#include <vector>

namespace {

void Check(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const ByteView bytes(pData, nSize);
    const std::string_view text = AsText(bytes);

    ZQ_GIGE_DEVICE_INFO device{};
    if (ParseDiscoveryAck(bytes, device))
        Check(AsText(AsBytes(device.chUserDefinedName, 16)) == text.substr(240, 16));

    if (const ByteView memory = ParseReadMemAck(bytes); !memory.empty())
        Check(memory.data() == pData + 12 && memory.size() <= nSize - 12);

    if (XmlInfo info; ParseFirstUrl(text, info) == 0)
        Check(info.fileName.ends_with(info.bZipped ? ".zip" : ".xml"));

    Check(base64_decode(base64_encode(text)) == text);
    std::vector<char> code(96);
    if (size_t nLength = 0; generate_resetstring(text, 1, "42", code, nLength) == 0)
        Check(nLength == std::strlen(code.data()));

    std::vector<uint8_t> xml(1024);
    if (const auto [status, nLength] = UnzipFirstEntry(bytes, xml); status == UnzipStatus::Done)
        Check(CutXmlDeclaration(std::span(xml).first(nLength)) <= nLength);
    xml.assign(bytes.begin(), bytes.end());
    Check(CutXmlDeclaration(xml) <= nSize);
    return 0;
}
