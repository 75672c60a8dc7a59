#pragma once

#include "platform/clock/Clock.h"
#include "platform/gpib/GpibBus.h"

#include <QMap>

namespace gpib {

// An in-process bus with devices at primary addresses; an address with no
// device has no listener, as on a real bus.
class SimulatedGpibBus : public GpibBus {
public:
    SimulatedGpibBus() = default;

    void Attach(int primaryAddress, GpibDevice* device) { devices_[primaryAddress] = device; }
    void Detach(int primaryAddress) { devices_.remove(primaryAddress); }

    // False models a board that cannot be opened.
    void SetAvailable(bool available) { available_ = available; }
    void SetRegisterResult(int result) { registerResult_ = result; }
    int InterfaceClearCount() const { return ifcCount_; }

    bool Available() const override { return available_; }
    int RegisterResult() const override { return registerResult_; }
    GpibDevice* DeviceAt(int primaryAddress) const override { return devices_.value(primaryAddress); }
    void InterfaceClear() override { ++ifcCount_; }
    platform::WakeSignal* OutputSignal() override { return &outputReady_; }
    // A device answering from its own thread calls this once its output is
    // readable: a read waiting on the bus wakes at once.
    void OutputReady() { outputReady_.Raise(); }

private:
    QMap<int, GpibDevice*> devices_;
    bool available_ = true;
    int registerResult_ = 0;
    int ifcCount_ = 0;
    platform::WakeSignal outputReady_;
};

// Installs a simulated bus for the lifetime of the scope (tests).
class ScopedSimulatedGpibBus {
public:
    ScopedSimulatedGpibBus();
    ~ScopedSimulatedGpibBus();
    SimulatedGpibBus& bus() { return bus_; }

private:
    SimulatedGpibBus bus_;
    GpibBus* previous_ = nullptr;
};

} // namespace gpib
