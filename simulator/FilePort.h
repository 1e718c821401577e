#pragma once

#include "simulator/Link.h"
#include "simulator/Memory.h"
#include "simulator/Service.h"

namespace sim {

/// Orders stray bytes behind the answers it strikes, as from a file server that has lost count of what it sent.
Fault StrayBytes(size_t nCount, uint8_t nByte = 0xEE);

/// The TCP server on kFilePort, which reads and writes the whole memory. A new connection replaces the last.
class CFilePort : public CService
{
public:
    CFilePort(CLink& link, CMemory& memory) : m_link(link), m_memory(memory) {}
    ~CFilePort() { Stop(); }

    void Start();
    void Stop();

    /// How many connections it has accepted.
    unsigned Connections() const { return m_nConnections; }

private:
    void Serve();
    bool ServeRequest();
    std::optional<Command> ReadRequest();
    Bytes ReadMemory(const Command& command) const;
    Bytes WriteMemory(const Command& command);
    bool Read(std::span<uint8_t> out) const;
    void Write(ByteView bytes) const;

    CLink& m_link;
    CMemory& m_memory;
    CSocket m_listener;
    CSocket m_connection;
    Endpoint m_peer;
    Bytes m_data;
    std::atomic<unsigned> m_nConnections = 0;
};

}  // namespace sim
