#pragma once

#include "sim/SimInstrument.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>

namespace sim {

// A simulated AC switch: it answers the switch's whole command language
// (lines end with CR LF, CR, or CR CR for the error query), keeps the set-up
// of its events, runs them on the current clock once started, and reports
// faults through its error queue.
//
// The interval (":TREP") counts mains periods of the switch's own mains
// frequency (its frequency reply, 50 Hz when that is not a number above 0),
// as the engines send it: events run for count x interval periods,
// multiplied by the time scale (1 by default; a test on the real clock makes
// it small). While they run "*OPC?" answers "NOT FINISHED", afterwards
// "FINISHED". Events of time scale 0 end as they start, but show
// themselves running to the first "*OPC?" after their start, as events the
// switch was seen running.
class SimACSwitch : public SimInstrument {
public:
    SimACSwitch();

    // ---- set-up as the switch holds it
    QString Output() const;       // "MAINS", "ALLOFF", "ACSOURCE"
    QSet<QString> EnabledPhases() const; // of "PHA", "PHB", "PHC"
    QString Mode() const;
    QString Operation() const;
    QString PowerSource() const;  // "THREE", "SINGLE"
    QString StaticPower() const;
    QString Trigger() const;
    double Interval() const;
    int Count() const;
    int PhaseAngle() const;
    double Duration() const;
    bool Busy() const;
    // Seconds of one of its mains periods.
    double MainsPeriodSeconds() const;
    int Starts() const;           // how many times events were started

    // ---- behaviour and faults
    // The reply to "*IDN?" (default "Harlund,AC Switch 3,SN1001,HW2,FW1.4").
    void SetIdentity(const QByteArray& identity);
    void SetFrequencyText(const QByteArray& text);
    void SetTimeScale(double scale);
    // Told the length (in ms) events of scale 0 would have run, once they
    // show themselves finished: a test moves its clock on by it, so that
    // they took their time on the program's clock too.
    void OnInstantEventsEnd(std::function<void(qint64 lengthMs)> ended);
    // No mains zero crossing: a start fails with the switch's execution
    // error "NO ZEROCROSS SIGNAL DETECTED" and the events do not run.
    void SetZeroCrossMissing(bool missing);
    // XON and XOFF characters inside the frequency and error replies.
    void SetFlowCharactersInReplies(bool on);

protected:
    std::optional<QByteArray> Respond(const QByteArray& message) override;

private:
    std::optional<QByteArray> Handle(const QByteArray& header, const QByteArray& value, bool& known);
    void StartEvents(bool continuous);
    void ClearErrors();
    bool Choose(const QByteArray& value, std::initializer_list<const char*> words, QString& target);
    bool ReadNumber(const QByteArray& value, double& target);
    QByteArray WithFlowCharacters(const QByteArray& reply) const;

    QByteArray identity_ = "Harlund,AC Switch 3,SN1001,HW2,FW1.4";
    QByteArray frequency_ = "50.00";
    double timeScale_ = 1.0;
    bool zeroCrossMissing_ = false;
    bool flowCharacters_ = false;

    QString output_ = QStringLiteral("MAINS");
    QSet<QString> enabled_{QStringLiteral("PHA"), QStringLiteral("PHB"), QStringLiteral("PHC")};
    QString mode_ = QStringLiteral("NORMAL");
    QString operation_ = QStringLiteral("INTERRUPTION");
    QString powerSource_ = QStringLiteral("SINGLE");
    QString staticPower_ = QStringLiteral("MAINS");
    QString trigger_ = QStringLiteral("ASYNC");
    double interval_ = 1;
    double count_ = 1;
    double phaseAngle_ = 0;
    double duration_ = 0.01;
    bool continuous_ = false;
    qint64 busyUntil_ = 0;
    int starts_ = 0;
    bool instantEventsUnseen_ = false; // events of scale 0 not yet asked after
    qint64 instantEventsLengthMs_ = 0;  // their length, until they show themselves finished
    std::function<void(qint64)> instantEventsEnd_;
};

} // namespace sim
