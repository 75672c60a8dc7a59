#pragma once

#include "driverlib/acsource/DriverFrame.h"

#include <functional>
#include <initializer_list>
#include <utility>

// The AC source driver (Trelix32.ACSRC): the driver frame with the source's
// line terminator (a line feed once Initialise has run), its raw Send, the
// translation of the source's error queue with the stop request
// StopTheTest, identification and current limits from SOURCES.INI, output,
// ranges, measurement, phases and the list-mode transients.
//
// Caller text that goes into a command (list values, mode and state words,
// ranges) is checked first: a text holding CR, LF, NUL or ";" fails with
// error 5, a value that must be a number and is not fails with error 13;
// either way nothing is sent.
class ACSRC : public DriverFrame {
    Q_OBJECT
    Q_PROPERTY(int CommsError MEMBER CommsError_)
    Q_PROPERTY(QString MaxCurrent READ MaxCurrent WRITE setMaxCurrent)
    Q_PROPERTY(float MaxVoltage READ MaxVoltage WRITE setMaxVoltage)
    Q_PROPERTY(QString SourceType MEMBER SourceType_)
    Q_PROPERTY(QString CommunicationType MEMBER CommunicationType_)

public:
    Q_INVOKABLE explicit ACSRC(QObject* parent = nullptr);

    // Sends the text followed by the line terminator as it stands; no error
    // query, a reply is dropped.
    Q_INVOKABLE void Send(const QString& sString);

    // The source's error translator: shows the hardware-fault boxes and
    // raises StopTheTest; returns the table's result.
    int TranslateInstrumentErrorCode(const QString& reply);

    // The current-measurement timeout (ms) read when the link was opened.
    int MeasureCurrentTimeout() const { return measureCurrentTimeout_; }

    // ---- identification and limits
    Q_INVOKABLE QVariant NAME(int nValue);
    Q_INVOKABLE bool CheckForTheCorrectInstrument();
    Q_INVOKABLE QVariant GetMaxCurrentLimit();
    Q_INVOKABLE QVariant GetMeasureCurrentTimeout();
    Q_INVOKABLE QVariant GetMaxCurrent();
    Q_INVOKABLE void SetMaxSourceVoltage();
    Q_INVOKABLE void SetMaxSourceCurrent();

    QString MaxCurrent() const;
    // A text that is not a number fails with error 13.
    void setMaxCurrent(const QString& value);
    float MaxVoltage() const { return maxVoltage_; }
    void setMaxVoltage(float value) { maxVoltage_ = value; }
    QString SourceType() const { return SourceType_; }
    void setSourceType(const QString& value) { SourceType_ = value; }
    QString Instrumentname() const { return Instrumentname_; }
    void setInstrumentname(const QString& value) { Instrumentname_ = value; }
    QString Manufacturer() const { return Manufacturer_; }
    QString InstrumentSerialNumber() const { return InstrumentSerialNumber_; }
    QString FirmwareVersion() const { return FirmwareVersion_; }

    // ---- output, ranges, measurement and phases
    Q_INVOKABLE QVariant Frequency(const QVariant& vNewValue);
    Q_INVOKABLE QVariant count();
    Q_INVOKABLE QVariant DelayStart();
    Q_INVOKABLE QVariant DropOut();
    Q_INVOKABLE QVariant Identify();
    Q_INVOKABLE QVariant Off(int nValue, int nPhase);
    Q_INVOKABLE QVariant ON_(int nValue, int nPhase);
    Q_INVOKABLE QVariant Phases();
    Q_INVOKABLE QVariant Power();
    Q_INVOKABLE QVariant Range();
    Q_INVOKABLE QVariant Reset();
    Q_INVOKABLE QVariant SetVRange(const QString& sVoltageRange);
    // Voltage get (two arguments) and let (three: the value last).
    Q_INVOKABLE QVariant Voltage(int n, int m);
    Q_INVOKABLE void Voltage(int n, int m, const QVariant& value);
    // limit get and let, the same way.
    Q_INVOKABLE QVariant limit(int n, int m);
    Q_INVOKABLE void limit(int n, int m, const QVariant& value);
    Q_INVOKABLE double Current(int nValue, int nPhase);
    Q_INVOKABLE QVariant ACSetTimeout(qint32 lTimeout);
    // status get (no argument) and let (the value, not kept).
    Q_INVOKABLE QVariant status();
    Q_INVOKABLE void status(const QVariant& value);
    Q_INVOKABLE void StopTest(int nValue);
    Q_INVOKABLE void MainSync(bool bOn);
    Q_INVOKABLE void SetCurrentProtectionState(const QString& sState);
    Q_INVOKABLE void SetCurrentProtectionDelay(float fDelayTime);
    // The source's current protection as it stands: its state ("1" or
    // "0") and its delay in seconds; empty when the source did not answer.
    Q_INVOKABLE QString GetCurrentProtectionState();
    Q_INVOKABLE QString GetCurrentProtectionDelay();
    Q_INVOKABLE void SetCurrentLimit(double dCurrentLimit);
    Q_INVOKABLE QVariant GetVRange();
    Q_INVOKABLE int IsOutputOn();
    Q_INVOKABLE QVariant GetFrequency();
    Q_INVOKABLE QVariant SelectPhase(int nValue);
    Q_INVOKABLE QVariant oldSelectPhase(const QString& sValue);
    Q_INVOKABLE QVariant Mode(const QString& sMode);
    Q_INVOKABLE void SetPhaseAngle(int nValue, int nPhase);
    Q_INVOKABLE void SetPhaseVoltage(int nValue, int nPhase);
    Q_INVOKABLE QVariant SetVRangeDuringMagTest(const QString& sVoltageRange);
    Q_INVOKABLE QVariant SetVRangeDuringMagTest_DC(const QString& sVoltageRange);
    Q_INVOKABLE QString GetACDCMode();

    // ---- list-mode transients
    // The source's trigger state. A list the source was seen running that
    // then shows idle sooner, or later, than its own length allows did not
    // run as set: INIT:IMM is kept as the command it did not carry out
    // (TakeUnseenCommand). Its error queue is read with an answer that shows
    // no list running.
    Q_INVOKABLE QString TransientProgress();
    Q_INVOKABLE QVariant VoltageDips(const QString& Unom, const QString& sVoltage, const QString& sTInterval,
                                     const QString& sTEvent, const QString& sNumEvents,
                                     const QString& sFrequency, const QString& sPhaseAngle);
    Q_INVOKABLE QVariant VoltageVariations(const QString& V1, const QString& V2, const QString& V3,
                                           const QString& T1, const QString& T2, const QString& T3,
                                           const QString& T4, const QString& T5, const QString& T6,
                                           const QString& sNumCounts, const QString& sFrequency);

signals:
    void ReflectOutputState(int nState);

protected:
    QString Terminator() const override { return lineTerminator_; }
    void DoInitialise() override;
    QVariant DoCheckForInstrumentError(bool bEcho) override;
    QVariant DoCloseComms() override;

private:
    void ReadMeasureCurrentTimeout();

    // One line and what follows it: the error check, then the link check.
    QString SendChecked(const QString& line);
    void Check() { CheckForInstrumentError(true); }
    void LinkCheck() { CheckTheVisaError(false, false, QString()); }
    bool IsThreePhase() const;
    void TakeIdentity(const QString& reply);
    void ReportBadRating(const QString& entry);
    // Steps 1 to 4 of the range members: query, pair line, range line, wait.
    void ChangeRange(const QString& range, const QString& pairLine);
    // The pair and range lines and the range's settling.
    void SendRange(const QString& range, const QString& pairLine);
    // VOLT:RANG? read back. A range that ChangeRange sent and the source
    // does not show was lost on its way: it goes again, with its pair line,
    // and is asked again; still another range, it is kept as not carried out.
    QString ReadRange();
    QString PairLineFor(const QString& range) const;
    QVariant RangeDuringMagTest(const QString& range, const QString& pairLine);
    // List lines, each followed by its settling time (0: none) and the error
    // check.
    using ListLines = QList<std::pair<QString, int>>;
    void SendListLines(const ListLines& lines);
    // A list setting and its settling, read back (SendReadBack).
    void ReadBackSetting(const QString& setting, int settling, const QString& query,
                         const std::function<bool(const QString&)>& matches);
    // INIT:IMM and its error check for a list of `lengthMs`, the trigger
    // state asked at once, then the start's settling. The list counts as
    // started only once the source shows it running (BUSY, ARM), or idle no
    // sooner than the list's length after its start; until then the start
    // goes again, once; a source still not seen running it keeps INIT:IMM
    // as the command it did not carry out (TakeUnseenCommand).
    void StartList(qint64 lengthMs);
    // Whether the state, asked at `askedAt`, shows the list started.
    bool ListSeenRunning(const QString& state, qint64 askedAt) const;
    // INST:NSEL with `text` for `phase`, read back.
    void SelectOnePhase(int phase, const QString& text);

    QString lineTerminator_;
    int CommsError_ = 0;
    int measureCurrentTimeout_ = 1000;
    float maxCurrent_ = 0;
    float maxVoltage_ = 0;
    // The range ChangeRange last sent, and its pair line, until a read-back
    // has shown it; empty when there is nothing to see.
    QString rangeSent_;
    QString pairSent_;
    int rangeSentAt_ = 0; // LinesSent() once the range line went
    QString SourceType_;
    QString CommunicationType_;
    QString reportedRating_; // the bad SOURCES.INI entry already reported
    // The last list started: when its INIT:IMM went out (the program's
    // clock) and how long the list runs.
    qint64 listStartedAt_ = 0;
    qint64 listLengthMs_ = 0;
    // Whether the source showed the last list running: its end is then
    // judged against its length.
    bool listSeenBusy_ = false;
    // When the last question that found the list running went out.
    qint64 lastRunningAskedAt_ = 0;
};
