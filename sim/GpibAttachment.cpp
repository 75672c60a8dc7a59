/*
 * Passes bus traffic for one address on to the instrument and keeps just the remote state itself;
 * bus and instrument are held by reference, so both must outlive the attachment.
 */
#include "sim/GpibAttachment.h"

#include "platform/gpib/SimulatedGpibBus.h"
#include "sim/SimInstrument.h"

namespace sim {

GpibAttachment::GpibAttachment(gpib::SimulatedGpibBus& bus, int primaryAddress, SimInstrument& instrument)
    : bus_(bus), address_(primaryAddress), instrument_(instrument)
{
    bus_.Attach(address_, this);
}

GpibAttachment::~GpibAttachment()
{
    // Another device may hold the address by now, and it must stay attached.
    if (bus_.DeviceAt(address_) == this)
        bus_.Detach(address_);
}

bool GpibAttachment::Present() const
{
    return !instrument_.LinkDropped();
}

void GpibAttachment::Write(const QByteArray& bytes, bool eoi)
{
    instrument_.Feed(bytes, eoi);
}

QByteArray GpibAttachment::Read(int max, int eosByte, bool* end)
{
    // Taken first, because the end test looks at what is left; an empty read leaves *end false.
    const QByteArray bytes = instrument_.TakeOutput(max, eosByte);
    // The instrument asserts EOI with the last byte of what it has ready.
    *end = !bytes.isEmpty() && !instrument_.HasOutput();
    return bytes;
}

qint64 GpibAttachment::OutputDueAt() const
{
    return instrument_.NextOutputAt();
}

void GpibAttachment::Clear()
{
    instrument_.DeviceClear();
}

void GpibAttachment::SetRemote(bool remote)
{
    // Counts changes, not calls: from the initial false, the calls true, true, false give 2.
    if (remote != remote_)
        ++remoteChanges_;
    remote_ = remote;
}

} // namespace sim
