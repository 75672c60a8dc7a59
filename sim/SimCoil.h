#pragma once

#include <QList>
#include <QtGlobal>
#include <deque>
#include <memory>
#include <mutex>

namespace sim {

// A field coil as the load of the simulated AC source: resistance and
// inductance give its impedance at the source frequency (the resistance
// alone in DC). The winding warms while current flows, so its resistance
// rises and the current falls at a fixed voltage, as a real coil's does. It
// can be opened (no current), and the next readings can be scripted for the
// correction and error cases. The field it makes is its current times the
// coil factor.
class SimCoil {
public:
    SimCoil(double resistanceOhms, double inductanceHenry);

    // The coil the simulated bench keeps on the source's first phase: about
    // 43 ohms at 50 Hz, so the power-magnetics regression voltages (1 V to
    // 4 V) draw well under any current limit, while the other test types
    // can still hold the source at 230 V into it without reaching the
    // generic source's limit.
    static std::shared_ptr<SimCoil> BenchCoil();

    void SetResistance(double ohms);
    void SetInductance(double henry);
    // The resistance rises by `ohmsPerJoule` for each joule the winding
    // takes (I^2 x R x t), at most by `maximumRise` ohms; 0 switches heating
    // off. Cooling is not modelled.
    void SetHeating(double ohmsPerJoule, double maximumRise);
    // An open coil (a broken lead): no current flows.
    void SetOpen(bool open);
    // The next current readings, in order, whatever the voltage; afterwards
    // the coil measures again.
    void ScriptReadings(const QList<double>& amperes);

    double Resistance() const;
    // Ohms at the frequency: sqrt(R^2 + (2 pi f L)^2); R alone in DC.
    double Impedance(double frequency, bool dc) const;
    // The current the coil draws at that voltage (no limit).
    double CurrentAt(double volts, double frequency, bool dc) const;

    // The source's view. Drive: from `nowMs` on the coil carries `amperes`
    // (the heating of the interval before is taken first). Measure: the
    // reading at `nowMs` for that voltage, limited to `limit`; a scripted
    // reading comes first.
    void Drive(qint64 nowMs, double amperes);
    double Measure(qint64 nowMs, double volts, double frequency, bool dc, double limit);

    // The latest current the coil carried, and the field it made.
    double LastCurrent() const;
    double Field(double coilFactor) const;
    // How many readings were taken.
    int Readings() const;

private:
    void Warm(qint64 nowMs);

    mutable std::recursive_mutex mutex_;
    double resistance_;
    double inductance_;
    double rise_ = 0;
    double ohmsPerJoule_ = 0;
    double maximumRise_ = 0;
    bool open_ = false;
    std::deque<double> script_;
    double current_ = 0;
    qint64 since_ = -1;
    int readings_ = 0;
};

} // namespace sim
