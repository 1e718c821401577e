// The input is one datagram of the message channel.
#include "MsgChannelModule/EventPacket.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    auto packet = EventPacket::Parse({pData, nSize});
    while (const auto event = packet ? packet->NextEvent() : std::nullopt)
    {
        if (!event->data.empty() && (event->data.data() < pData || std::to_address(event->data.end()) > pData + nSize))
            std::abort();
    }
    return 0;
}
