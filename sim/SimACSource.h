#pragma once

#include "sim/SimInstrument.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

namespace sim {

class SimCoil;

// A simulated AC source: it answers the source's command language (lines end
// with LF; compound lines are split at ";"), keeps its output, ranges, mode,
// phases, current limit and protection, measures the current of a simulated
// resistive load, runs its voltage/frequency list on the current clock, and
// reports faults through its error queue. A header it does not know is an
// undefined header (-113), as a real source reports it. Given a measurement
// time, a measurement query is answered when it has passed on the current
// clock.
class SimACSource : public SimInstrument {
public:
    // A source measures over a window of several mains periods before it
    // answers a measurement query; five periods at 50 Hz is typical of
    // programmable AC sources (the sources' data gives no figure of its own).
    // The simulated bench measures so; a test that scripts exact traffic may
    // leave its source answering at once.
    static constexpr int kMeasurementMs = 100;

    // A model as SOURCES.INI lists it, with what the simulation needs.
    struct Model {
        QByteArray name;        // the model field of the identity reply
        int phases = 1;         // 1 or 3
        double rating = 3;      // rating x 1000 / range volts = largest current
        bool rangePairs = true; // takes VOLT:RANG:PAIR; otherwise every range is open
    };
    static Model GenericModel();        // "AC SOURCE 3000", single-phase
    static Model SinglePhaseKyvulvi();  // "KYVULVI-45"
    static Model ThreePhaseKyvulvi();   // "KYVULVI-135"

    explicit SimACSource(const Model& model = GenericModel());

    // ---- model and behaviour
    void SetModel(const Model& model); // also resets the source
    Model CurrentModel() const;
    // The whole identity reply (default "Harlund,<model>,SN2001,FW2.10").
    void SetIdentity(const QByteArray& identity);
    // Resistance of the load on a phase (1-3; 0 = every phase); 0 = open.
    void SetLoadResistance(double ohms, int phase = 0);
    // A field coil as the load of phase 1 (nullptr: the resistive load
    // again). The source then drives and measures through the coil.
    void SetCoil(std::shared_ptr<SimCoil> coil);
    // List durations are multiplied by this (default 1). A list of scale 0
    // ends as it starts, but shows itself running to the first TRIG:STAT?
    // after its start, as one the source was seen running.
    void SetTimeScale(double scale);
    // Told the length (in ms) a list of scale 0 would have run, once it shows
    // itself ended: a test moves its clock on by it, so that the list took
    // its time on the program's clock too.
    void OnInstantListEnd(std::function<void(qint64 lengthMs)> ended);
    // How long one measurement takes (default 0: answered at once).
    void SetMeasurementTime(int milliseconds);
    // Time from the list start to the phase the list waits for (default 20 ms).
    void SetArmDelay(int milliseconds);
    // The next command with this header (as sent, without value) queues
    // this error.
    void InjectErrorOn(const QByteArray& header, int code, const QString& text);

    // ---- state as the source holds it
    bool Remote() const;
    bool OutputOn() const;
    double Voltage(int phase = 1) const;
    double PhaseAngle(int phase) const;
    double Frequency() const;
    QString Mode() const;          // "AC", "DC"
    QString FrequencyMode() const; // "FIX", "SENS", "LIST"
    QString VoltageMode() const;   // "FIX", "LIST"
    QString SlewMode() const;      // "FIX", "LIST"
    int Range() const;
    QString RangePair() const;     // "150/300", "135/270", "200/400"
    bool Coupled() const;
    int SelectedPhase() const;
    double CurrentLimit() const;
    bool ProtectionOn() const;
    double ProtectionDelay() const;
    int CurrentLimitTrips() const;
    double MeasuredCurrent(int phase = 1) const;

    // ---- list mode
    QStringList ListVoltage() const;
    QStringList ListFrequency() const;
    QStringList ListDwell() const;
    QStringList ListSlew() const;
    int ListCount() const;
    QString ListStep() const;
    QString TriggerSyncSource() const;
    double TriggerSyncPhase() const;
    int ListStarts() const;
    int Aborts() const;
    // "IDLE", "ARM" or "BUSY" on the current clock.
    QString TriggerState() const;

protected:
    std::optional<QByteArray> Respond(const QByteArray& message) override;

private:
    std::optional<QByteArray> Handle(const QByteArray& header, const QByteArray& value, bool& known);
    void Reset();
    bool ReadNumber(const QByteArray& value, double& target);
    bool ReadList(const QByteArray& value, QStringList& target, bool allowMax);
    void SetRange(int range);
    void StartList();
    void ApplyLoad();
    double LargestCurrent() const;
    double LoadCurrent(int index) const;
    void DriveCoil();
    QList<int> AddressedPhases() const;
    void Measure();
    QByteArray Number(double value, int decimals) const;

    Model model_;
    QByteArray identity_;
    double timeScale_ = 1.0;
    int measurementMs_ = 0;
    qint64 measuringUntil_ = 0;
    int armDelay_ = 20;
    QList<QPair<QByteArray, QPair<int, QString>>> injected_;

    bool remote_ = false;
    bool output_ = false;
    std::array<double, 3> voltage_{};
    std::array<double, 3> angle_{0, 120, 240};
    std::array<double, 3> load_{};
    std::shared_ptr<SimCoil> coil_;
    double frequency_ = 50;
    QString mode_ = QStringLiteral("AC");
    QString frequencyMode_ = QStringLiteral("FIX");
    QString voltageMode_ = QStringLiteral("FIX");
    QString slewMode_ = QStringLiteral("FIX");
    int range_ = 300;
    QString pair_ = QStringLiteral("150/300");
    bool coupled_ = true;
    int selected_ = 1;
    double limit_ = 10;
    bool protection_ = false;
    double protectionDelay_ = 0.1;
    int trips_ = 0;

    QStringList listVoltage_;
    QStringList listFrequency_;
    QStringList listDwell_;
    QStringList listSlew_;
    int listCount_ = 1;
    QString listStep_ = QStringLiteral("ONCE");
    QString syncSource_ = QStringLiteral("IMM");
    double syncPhase_ = 0;
    int listStarts_ = 0;
    int aborts_ = 0;
    qint64 armedAt_ = -1;
    qint64 busyFrom_ = 0;
    qint64 busyUntil_ = 0;
    bool instantListUnseen_ = false; // a list of scale 0 not yet asked after
    qint64 instantListLengthMs_ = 0;  // its length, until it shows itself ended
    std::function<void(qint64)> instantListEnd_;
};

} // namespace sim
