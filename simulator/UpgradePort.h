#pragma once

#include "simulator/Link.h"
#include "simulator/Service.h"

namespace sim {

/// Takes firmware on kUpgradePort. Faults name its packets by upgrade:: and refuse with status::kUpgrade*.
class CUpgradePort : public CService
{
public:
    static constexpr int kSilent = -1;
    static constexpr int kFailureMark = 111;

    explicit CUpgradePort(CLink& link) : m_link(link) {}
    ~CUpgradePort() { Stop(); }

    void Start();
    void Stop();

    /// The answers to progress queries, one each and the last for ever. Unless bAtOnce, 0 is answered until the end
    /// packet has come. The default is {100}.
    void SetProgress(std::vector<int> answers, bool bAtOnce = false);

    /// The bytes received since the last start packet.
    Bytes Firmware() const;
    bool IsComplete() const;
    unsigned Uploads() const;

private:
    void Serve();
    void Handle(const Datagram& datagram);
    void Accept(const Command& command);
    int NextProgress();

    CLink& m_link;
    CSocket m_socket;

    mutable std::mutex m_stateMutex;
    Bytes m_firmware;
    bool m_bComplete = false;
    unsigned m_nUploads = 0;
    std::optional<Command> m_lastAccepted;
    std::vector<int> m_progress{100};
    size_t m_nProgressStep = 0;
    bool m_bProgressAtOnce = false;
};

}  // namespace sim
