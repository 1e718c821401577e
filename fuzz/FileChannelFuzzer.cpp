// The first byte chooses the transfer, and the rest is everything that the file server answers.
#include "FileAccessModule/FileAccessModule.h"
#include "common/Ipv4.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kMaxAnswerBytes = 16384;  // The kernel takes this much without a reader.

CDescriptor Listen()
{
    CDescriptor listener(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in local = ToSockaddr(INADDR_LOOPBACK, 0);
    if (bind(listener.Get(), AsSockaddr(local), sizeof local) != 0 || listen(listener.Get(), 1) != 0)
        std::abort();
    return listener;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 2 || nSize > kMaxAnswerBytes)
        return 0;

    static const CDescriptor listener = Listen();
    CFileAccessModule files;
    if (files.Start(INADDR_LOOPBACK, PortOf(LocalEndpoint(listener.Get()))) != 0)
        std::abort();

    const CDescriptor server(accept(listener.Get(), nullptr, nullptr));
    std::vector<uint8_t> answers(pData + 1, pData + nSize);
    // More than any answer lacks: a client that found the end between two requests would connect again.
    answers.insert(answers.end(), 256, 0xFF);
    send(server.Get(), answers.data(), answers.size(), 0);
    shutdown(server.Get(), SHUT_WR);

    std::vector<uint8_t> data(1 + (pData[0] >> 1));
    files.SetFileAccessBlockSize(32);
    if (pData[0] & 1)
        files.GVCP_WriteMem(0, data.data(), data.size());
    else
        files.GVCP_ReadMem(0, data.data(), data.size());
    return 0;
}
