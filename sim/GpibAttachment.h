#pragma once

#include "platform/gpib/GpibBus.h"

namespace gpib {
class SimulatedGpibBus;
}

namespace sim {

class SimInstrument;

// Puts a simulated instrument on the simulated GPIB bus at a primary address
// for the lifetime of the attachment. A dropped link makes the device absent
// (no listener); a reply ends with EOI when nothing more is waiting.
class GpibAttachment : public gpib::GpibDevice {
public:
    GpibAttachment(gpib::SimulatedGpibBus& bus, int primaryAddress, SimInstrument& instrument);
    ~GpibAttachment() override;
    GpibAttachment(const GpibAttachment&) = delete;
    GpibAttachment& operator=(const GpibAttachment&) = delete;

    bool Remote() const { return remote_; }
    int RemoteChanges() const { return remoteChanges_; }

    bool Present() const override;
    void Write(const QByteArray& bytes, bool eoi) override;
    QByteArray Read(int max, int eosByte, bool* end) override;
    qint64 OutputDueAt() const override;
    void Clear() override;
    void SetRemote(bool remote) override;

private:
    gpib::SimulatedGpibBus& bus_;
    int address_;
    SimInstrument& instrument_;
    bool remote_ = false;
    int remoteChanges_ = 0;
};

} // namespace sim
