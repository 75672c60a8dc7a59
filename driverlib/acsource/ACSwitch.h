#pragma once

#include "driverlib/acsource/DriverFrame.h"

#include <optional>

// The AC switch driver (Trelix32.ACSwitch): one command line of the switch's
// command language per member, every line ending CR LF. The first argument
// of most members (nValue) is accepted and not used.
//
// A value that cannot go to the switch as a number is refused: nothing is
// sent and the call fails (error 13 for a text that is not a number, 6 for a
// whole number out of range, 5 for an infinite or undefined number).
class ACSwitch : public DriverFrame {
    Q_OBJECT
public:
    Q_INVOKABLE explicit ACSwitch(QObject* parent = nullptr);

    Q_INVOKABLE QVariant NAME(int nValue);
    Q_INVOKABLE bool CheckForTheCorrectInstrument();
    Q_INVOKABLE void ACSetTimeout(qint32 lTimeout);

    Q_INVOKABLE void SetOutputConds(int nValue, const QString& sConditions);
    Q_INVOKABLE QVariant SelectPhaseToDisable(int nValue, const QString& sConditions);
    Q_INVOKABLE void SelectPhaseToEnable(int nValue, const QString& sConditions);
    Q_INVOKABLE QVariant SetMode(int nValue, const QString& sMode);
    Q_INVOKABLE void SetOperation(int nValue, const QString& sConditions);
    Q_INVOKABLE void SetPhase(int nValue, const QString& sConditions);
    Q_INVOKABLE void SetStaticConds(int nValue, const QString& sConditions);
    Q_INVOKABLE void SetTrigger(int nValue, const QString& sTriggerType);
    Q_INVOKABLE void Start(int nValue, const QString& sConditions);

    // The values come as automation values: a number, or a text that is a
    // number (anything else fails with error 13, a whole number out of the
    // 16-bit range with error 6).
    Q_INVOKABLE void SetInterval(int nValue, const QVariant& dInterval);
    Q_INVOKABLE void SetNumofCounts(int nValue, const QVariant& nNumberofCounts);
    Q_INVOKABLE void SetPhaseAngle(int nValue, const QVariant& nPhaseAngle);
    Q_INVOKABLE void SetDuration(int nValue, const QVariant& dEvent);

    Q_INVOKABLE QVariant IsSwitchComplete(int nValue);
    // IsSwitchComplete right after Start: the events count as started only
    // once the switch shows them running (NOT FINISHED), or finished no
    // sooner than their own length (count x interval mains periods) after
    // the start line. Until then the start goes again, once; a switch still
    // not seen running them keeps the start line as the command it did not
    // carry out (TakeUnseenCommand), as does one whose events, seen running,
    // show finished sooner than their length.
    Q_INVOKABLE QVariant StartProgress(int nValue);
    Q_INVOKABLE QVariant GetFrequency();
    Q_INVOKABLE void StopTest(int nValue);
    Q_INVOKABLE void Clear();
    // A run begins: a count the switch showed it holds before is read back
    // again when it is set. Sends nothing.
    Q_INVOKABLE void ForgetShownSettings();
    Q_INVOKABLE void Reset();

    Q_INVOKABLE void ErrTranslateExecutionErrors(const QString& sError);

    // The switch's error translator (private in the classic class; public
    // here so tests can read its table directly).
    int TranslateInstrumentErrorCode(const QString& reply);

protected:
    QString Terminator() const override;
    void DoInitialise() override;
    QVariant DoCheckForInstrumentError(bool bEcho) override;
    QVariant DoCloseComms() override;

private:
    // One keyword member: the line of the first keyword found (or none),
    // then the wait, the error query and the link check.
    QString SendChoice(const QString& line, int waitMs);
    // A line followed by the error query and the link check.
    QString SendChecked(const QString& line);
    void Extractinfo(const QString& reply);
    // The start line and its checks; the start noted on the program's clock.
    void SendStart(const QString& line);
    bool EventsSeenRunning(const QString& reply) const;

    // What the events run for, as last sent: their count and interval (mains
    // periods), and the mains frequency the switch last reported.
    double count_ = 1;
    double intervalPeriods_ = 1;
    double mainsHertz_ = 0;
    // The last start: its line and when it went out, and whether the switch
    // was seen running its events (their end is then judged by their length).
    QString startLine_;
    qint64 startedAt_ = 0;
    bool eventsSeenBusy_ = false;
    // The count the switch last showed it holds, read back after it was
    // set in this run; none once the link is opened again.
    std::optional<qint16> countShown_;
    // When the last question that found the events running went out.
    qint64 lastRunningAskedAt_ = 0;
    // How long the events of the last start run, by what was sent; mains
    // periods at `unknownMainsHertz` while the switch has not reported its
    // own frequency.
    double EventsLengthMs(double unknownMainsHertz) const;
};
