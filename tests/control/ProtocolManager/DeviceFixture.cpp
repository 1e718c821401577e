/*
 * Pairs a simulated reader with a real protocol interface. Construction turns the reader's
 * properties into a device record and initialises the interface with it, which leaves the device
 * closed. Starting then opens if needed, sets the acquisition, routes the result channels and
 * begins to grab, and the first status that is not zero ends it.
 */
#include "DeviceFixture.h"

using namespace nsZqLynsor;

ZQ_JT_DEVICE_INFO RecordOf(const sim::CReader& reader)
{
    ZQ_JT_DEVICE_INFO record{};
    record.nMacAddrHigh = reader.MacHigh();
    record.nMacAddrLow = reader.MacLow();
    record.nTLayerType = kTransportLayerGigE;
    record.nDeviceType = reader.Id().nDeviceType;
    record.nCurrentIp = reader.Address();
    record.nHostIp = reader.HostAddress();
    // Copying adds no terminator, so a shorter name is ended by the zeros of the record, and one
    // that fills the field has none.
    reader.Id().model.copy(record.chModelName, sizeof record.chModelName);
    reader.Id().serialNumber.copy(record.chSerialNumber, sizeof record.chSerialNumber);
    return record;
}

std::unique_ptr<CPMInterface> MakeInterface()
{
    CPMInterface* pInterface = nullptr;
    EXPECT_EQ(PMInterfaceFactory::GetInstance().CreateInterface(kTransportLayerGigE, &pInterface), kOk);
    return std::unique_ptr<CPMInterface>(pInterface);
}

Device::Device(sim::ReaderConfig config) : reader(std::move(config))
{
    const ZQ_JT_DEVICE_INFO record = RecordOf(reader);
    EXPECT_EQ(pInterface->InitDevice(&record), kOk);
}

uint32_t Device::Open(uint32_t nPrivilegeMode) const
{
    return pInterface->OpenDevice(ZQ_GIGE_CONNECT_NORMAL, nPrivilegeMode, nullptr);
}

uint32_t Device::Start(uint32_t nChannels)
{
    if (const uint32_t nRet = pInterface->IsDeviceConnected() ? kOk : Open())
        return nRet;

    const ZQ_LYNSOR_ACQUISITION_INFO info{.bMultiChannel = nChannels != 1, .nChannelCount = nChannels};
    if (const uint32_t nRet = pInterface->SetAcquisitionInfo(&info))
        return nRet;
    // A device that is merely open refuses the port query, so this follows SetAcquisitionInfo. It
    // precedes the grabbing so that the first results already have a destination.
    for (uint32_t nChannel = 0; nChannel < nChannels; ++nChannel)
    {
        uint16_t nPort = 0;
        if (const uint32_t nRet = pInterface->GetStreamChannelDestinationPort(nChannel, &nPort))
            return nRet;
        reader.Results(nChannel).SetDestination({reader.HostAddress(), nPort});
    }
    return pInterface->StartGrabbing();
}

sim::ReaderConfig Described(const std::function<void(sim::CDescription&)>& change)
{
    sim::ReaderConfig config;
    change(config.description);
    return config;
}
