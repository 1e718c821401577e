#pragma once

#include "Modules/ProtocolManager/Base/PMInterfaceFactory.h"
#include "common/Os.h"
#include "simulator/Reader.h"

#include <gmock/gmock.h>

#include <memory>

constexpr uint32_t kOk = ZQ_LYNSOR_OK;

/// The transport library's own function, for a test that binds a spy in its place.
#define TRANSPORT_FUNCTION(name)                                                                                       \
    reinterpret_cast<decltype(&::name)>(ZQ_GetProcAddress(ZQ_LoadLibrary(ZQ_LIBRARY_DIR "/libZQGigEVision.so"), #name))

/// What an open needs of a reader's record, without the wait of a discovery.
ZQ_JT_DEVICE_INFO RecordOf(const sim::CReader& reader);

/// An interface that has no device yet.
std::unique_ptr<nsZqLynsor::CPMInterface> MakeInterface();

/// A simulated reader, and an interface whose device is that reader. It starts closed.
struct Device
{
    explicit Device(sim::ReaderConfig config = {});

    nsZqLynsor::CPMInterface* operator->() const { return pInterface.get(); }

    uint32_t Open(uint32_t nPrivilegeMode = ZQ_GIGE_ACCESS_EXCLUSIVE) const;

    /// Opens if need be, points the reader's result channels at the host, and starts grabbing.
    uint32_t Start(uint32_t nChannels = 1);

    sim::CReader reader;
    std::unique_ptr<nsZqLynsor::CPMInterface> pInterface = MakeInterface();
};

/// The reader's default description, changed by the function.
sim::ReaderConfig Described(const std::function<void(sim::CDescription&)>& change);
