/*
 * Works out the current of a resistive and inductive load and warms its winding between calls.
 * Drive and Measure first charge the elapsed interval with the old current through Warm, then set
 * the new one. Calls should come in time order, and the recursive mutex lets Measure call
 * CurrentAt and Impedance under its own lock.
 */
#include "sim/SimCoil.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

#define COIL_LOCKED std::lock_guard<std::recursive_mutex> lock(mutex_)

SimCoil::SimCoil(double resistanceOhms, double inductanceHenry)
    : resistance_(resistanceOhms)
    , inductance_(inductanceHenry)
{
}

std::shared_ptr<SimCoil> SimCoil::BenchCoil() { return std::make_shared<SimCoil>(40.0, 0.05); }

// A new resistance starts cold, so the rise gathered so far is dropped.
void SimCoil::SetResistance(double ohms) { COIL_LOCKED; resistance_ = ohms; rise_ = 0; }
void SimCoil::SetInductance(double henry) { COIL_LOCKED; inductance_ = henry; }
void SimCoil::SetOpen(bool open) { COIL_LOCKED; open_ = open; }
double SimCoil::Resistance() const { COIL_LOCKED; return resistance_ + rise_; }
double SimCoil::LastCurrent() const { COIL_LOCKED; return current_; }
double SimCoil::Field(double coilFactor) const { return LastCurrent() * coilFactor; }
int SimCoil::Readings() const { COIL_LOCKED; return readings_; }

void SimCoil::SetHeating(double ohmsPerJoule, double maximumRise)
{
    COIL_LOCKED;
    ohmsPerJoule_ = ohmsPerJoule;
    maximumRise_ = maximumRise;
}

void SimCoil::ScriptReadings(const QList<double>& amperes)
{
    COIL_LOCKED;
    script_.insert(script_.end(), amperes.begin(), amperes.end());
}

double SimCoil::Impedance(double frequency, bool dc) const
{
    COIL_LOCKED;
    const double r = resistance_ + rise_;
    if (dc)
        return r;
    // For 40 ohms and 0.05 H at 50 Hz, x is about 15.7 and the impedance about 43 ohms.
    const double x = 2 * std::numbers::pi * frequency * inductance_;
    return std::sqrt(r * r + x * x);
}

double SimCoil::CurrentAt(double volts, double frequency, bool dc) const
{
    COIL_LOCKED;
    const double z = Impedance(frequency, dc);
    // Also keeps a coil without impedance from dividing by zero.
    if (open_ || z <= 0)
        return 0;
    return std::abs(volts) / z;
}

// The winding takes I^2 R t in the interval since the last change.
void SimCoil::Warm(qint64 nowMs)
{
    // A since_ of -1 marks the first call, which just sets the start time. 2 A through 40 ohms for
    // 500 ms is 80 J; at 0.01 ohms per joule the rise is 0.8 ohms.
    if (since_ >= 0 && nowMs > since_ && ohmsPerJoule_ > 0) {
        const double joules = current_ * current_ * (resistance_ + rise_) * (nowMs - since_) / 1000.0;
        rise_ = std::min(maximumRise_, rise_ + joules * ohmsPerJoule_);
    }
    since_ = nowMs;
}

void SimCoil::Drive(qint64 nowMs, double amperes)
{
    COIL_LOCKED;
    Warm(nowMs);
    current_ = open_ ? 0 : amperes;
}

double SimCoil::Measure(qint64 nowMs, double volts, double frequency, bool dc, double limit)
{
    COIL_LOCKED;
    Warm(nowMs);
    ++readings_;
    current_ = std::min(CurrentAt(volts, frequency, dc), limit);
    // A scripted value replaces just the returned reading; heating and Field go on with the
    // computed current.
    if (!script_.empty()) {
        const double reading = script_.front();
        script_.pop_front();
        return reading;
    }
    return current_;
}

} // namespace sim
