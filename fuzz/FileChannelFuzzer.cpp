// The first byte chooses the transfer, and the rest is everything that the file server answers.
#include "FileAccessModule/FileAccessModule.h"
#include "NetModule/ZqTcpServerModule.h"

#include <cstdlib>
#include <vector>

namespace {

/// Sends the script on the next connection, and on any other only the end of the stream.
class CScriptedServer
{
public:
    CScriptedServer()
    {
        m_server.SetAcceptCallBack([this](CDescriptor socket, const sockaddr_in&) {
            const std::lock_guard lock(m_mutex);
            send(socket.Get(), m_script.data(), m_script.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            m_script.clear();
            shutdown(socket.Get(), SHUT_WR);
            m_connection = std::move(socket);
        });
    }

    uint16_t Expect(ByteView script)
    {
        const std::lock_guard lock(m_mutex);
        m_script.assign(script.begin(), script.end());
        return m_server.GetServerPort();
    }

private:
    std::mutex m_mutex;
    std::vector<uint8_t> m_script;
    CDescriptor m_connection;
    CZqTcpServerModule m_server{INADDR_LOOPBACK, 0, 65536};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static CScriptedServer server;
    ByteReader in({pData, nSize});
    const uint8_t nChoice = in.U8();

    CFileAccessModule files;
    files.SetFileAccessBlockSize(32);
    if (files.Start(INADDR_LOOPBACK, server.Expect(in.Rest())) != 0)
        std::abort();

    std::vector<uint8_t> data(1 + (nChoice >> 1));
    uint32_t nDone = 0;
    if (nChoice & 1)
        files.GVCP_WriteMem(0, data.data(), data.size(), nDone);
    else
        files.GVCP_ReadMem(0, data.size(), data.data(), data.size(), nDone);
    return 0;
}
