#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

// What the AC source and AC switch drivers share: the transport held in
// `mVisa` and called by member name, the resource name and link type, the
// result of the last transport call, the link state and its events, opening,
// closing, the link check, the TX/RX log switch, the identity fields, the
// serial line parameters and the communications test.
//
// No member reports an instrument or transport fault to its caller as an
// error: results land in `VisaError`, messages come from the transport's
// error routines, and the link state is reported by `ReflectCommsState`.
// A transport call that fails (a member the transport lacks, a failure inside
// it) is skipped and the driver goes on with its next statement.
//
// Before each line and each fixed wait the driver asks its client, through
// `LineGate`, whether the line may go out: a client that answers with a
// reason (its run was stopped) gets nothing more sent or waited for until it
// lets lines pass again. A refused line ends the member under way at once
// with error 5 and the client's reason; it is no fault of the link: the link
// state and `VisaError` stay as they were.
class DriverFrame : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* mVisa READ mVisa WRITE setmVisa)
    Q_PROPERTY(QString CommsType READ CommsType WRITE setCommsType)
    Q_PROPERTY(QString VISAInstrumentName READ VISAInstrumentName WRITE setVISAInstrumentName)
    Q_PROPERTY(QVariant VisaError READ VisaError WRITE setVisaError)
    Q_PROPERTY(bool InstrumentFound READ InstrumentFound WRITE setInstrumentFound)
    Q_PROPERTY(bool AutoCheckForErrors READ AutoCheckForErrors WRITE setAutoCheckForErrors)
    Q_PROPERTY(QString Manufacturer MEMBER Manufacturer_)
    Q_PROPERTY(QString Instrumentname MEMBER Instrumentname_)
    Q_PROPERTY(QString InstrumentSerialNumber MEMBER InstrumentSerialNumber_)
    Q_PROPERTY(QString HardwareVersion MEMBER HardwareVersion_)
    Q_PROPERTY(QString FirmwareVersion MEMBER FirmwareVersion_)
    Q_PROPERTY(QString Baudrate MEMBER Baudrate_)
    Q_PROPERTY(QString DataBits MEMBER DataBits_)
    Q_PROPERTY(QString StopBits MEMBER StopBits_)
    Q_PROPERTY(QString Parity MEMBER Parity_)
    Q_PROPERTY(int LinesSent READ LinesSent)
    Q_PROPERTY(int LastLineAnswered READ LastLineAnswered)
    Q_PROPERTY(int LastAnswerConfirmsFrom READ LastAnswerConfirmsFrom)

public:
    ~DriverFrame() override;

    // --- properties
    QObject* mVisa() const;
    // A client may hand the driver another transport; the driver does not own it.
    void setmVisa(QObject* transport);
    // The driver's own transport (shared ownership), for C++ callers.
    std::shared_ptr<QObject> Transport() const { return mVisa_; }
    void SetTransport(std::shared_ptr<QObject> transport);

    QString CommsType() const { return CommsType_; }
    void setCommsType(const QString& type);
    QString VISAInstrumentName() const { return VISAInstrumentName_; }
    void setVISAInstrumentName(const QString& name);
    QVariant VisaError() const { return VisaError_; }
    void setVisaError(const QVariant& value);
    bool InstrumentFound() const { return InstrumentFound_; }
    void setInstrumentFound(bool found) { InstrumentFound_ = found; }
    bool AutoCheckForErrors() const { return AutoCheckForErrors_; }
    void setAutoCheckForErrors(bool on) { AutoCheckForErrors_ = on; }

    qint32 VisaErrorCode() const { return VisaError_; }
    // How many lines the driver has handed its transport, and which of them
    // (by that count) was the last the instrument answered within the read
    // timeout of its first send. That answer proves the lines from
    // LastAnswerConfirmsFrom on: those sent since the link last lost
    // something (a reply given up on, a resend, a line not written, the
    // port opened again). A line sent before such a loss may have been lost
    // unseen while the instrument was not taking what it was sent, and an
    // answer after its return proves nothing of it.
    int LinesSent() const { return linesSent_; }
    int LastLineAnswered() const { return lastLineAnswered_; }
    int LastAnswerConfirmsFrom() const { return answerConfirmsFrom_; }
    // Whether the last answer proves line `line` (a count of LinesSent)
    // and the lines after it up to that answer.
    bool AnswerConfirms(int line) const
    {
        return line >= answerConfirmsFrom_ && line <= lastLineAnswered_;
    }
    // Whether lines `first` to `last` (counts of LinesSent) all reached the
    // instrument: an answer on its first send proved each of them when it
    // came, whatever the link lost after it.
    Q_INVOKABLE bool LinesProven(int first, int last) const;
    // The commands among lines `first` to `last` (counts of LinesSent), as
    // the instrument was sent them, oldest first; a command sent again in a
    // row is named once. Only the last lines sent are kept.
    Q_INVOKABLE QStringList CommandsSent(int first, int last) const;
    // The session the transport calls get (serial index or GPIB handle).
    QVariant LinkIndex() const { return linkIndex_; }

    // --- members shared by both drivers
    Q_INVOKABLE void QuickInitialise(const QString& sCommstype, const QString& nAddress,
                                     bool bAutoErrorCheck, bool bTxRxlogging);
    Q_INVOKABLE void Initialise();
    Q_INVOKABLE QVariant CheckForInstrumentError(bool bEcho);
    Q_INVOKABLE void CheckTheVisaError(bool bIgnorePreviousVisaError = false, bool bEcho = false,
                                       const QString& sExtraString = QString());
    Q_INVOKABLE QVariant CloseComms();
    Q_INVOKABLE void SetTXRXLOG(bool bStatus);
    Q_INVOKABLE void CloseTXRXLOG();
    Q_INVOKABLE void TestCommunications(const QString& sVISATestInstrumentName,
                                        const QString& sTestBaudrate, const QString& sTestDatabits,
                                        const QString& sTestStopbits, const QString& sTestParity,
                                        const QString& stestCommsType = QString());

    // The first command the instrument refused since the last call, with
    // its error reply (""LIST:DWELL 0,0": -222,"Data out of range""), or an
    // empty text; the call forgets it. The error checks keep it whatever
    // their translation does with the error, so that a client that set the
    // instrument up can tell whether it took every command.
    Q_INVOKABLE QString TakeRefusedCommand();
    // The same, kept for the next TakeRefusedCommand: a client's line gate
    // may refuse the member's further lines from the refusal on.
    Q_INVOKABLE QString RefusedCommand() const;
    // The first query since the last call that the instrument did not
    // answer within its read timeout, the transport's resends included, or
    // an empty text; the call forgets it.
    Q_INVOKABLE QString TakeUnansweredQuery();
    // The first command since the last call that may not have reached the
    // instrument: the error query after it was answered only when sent
    // again, and the command is not a setting that could go again (it
    // starts or ends something); quoted, or an empty text. The call
    // forgets it.
    Q_INVOKABLE QString TakeUnconfirmedCommand();
    // The first command since the last call that the instrument, asked
    // after it, did not show it had carried out, though its error queries
    // were answered: a start it was not seen running, a setting that read
    // back another value; sent again, it still did not. The command quoted,
    // with what the instrument showed, or an empty text. The call forgets
    // it.
    Q_INVOKABLE QString TakeUnseenCommand();

signals:
    void ReflectCommsState(int nState);
    void ReflectCommsTest(int nIndex, const QString& sString, int nColour);
    void StopTheTest(const QString& sComment);
    // Asked before every line (its text) and every fixed wait (no text); a
    // receiver that sets `refusal` keeps it from going out. Direct
    // connections only.
    void LineGate(const QString& line, QString& refusal);

protected:
    // Per-driver constants and differences.
    struct Traits {
        QString label;          // "AC Switch" / "AC Source"
        int portControl = 0;    // serial port control of the transport form
        QStringList modelWords; // accepted by the communications test, in order
    };
    DriverFrame(Traits traits, bool foundAtStart, bool autoCheckAtStart, QObject* parent);

    const Traits& DriverTraits() const { return traits_; }

    // What every command line ends with.
    virtual QString Terminator() const = 0;
    virtual void DoInitialise() = 0;
    virtual QVariant DoCheckForInstrumentError(bool bEcho) = 0;
    virtual QVariant DoCloseComms() = 0;

    // Calls a transport member by name with in-out arguments; nothing (and
    // the arguments as they were) when the call failed and was skipped.
    std::optional<QVariant> CallTransport(const QString& member, QVariantList& args);
    std::optional<QVariant> CallTransport(const QString& member);
    // Stores a transport result in VisaError when the call happened.
    void StoreResult(const std::optional<QVariant>& result);

    // Sends `text` as it stands through VISASend and stores the result;
    // returns the reply (empty for a command, or when the exchange failed).
    QString SendRawLine(const QString& text);
    // The last text SendRawLine sent, without its line end.
    QString LastLineSent() const { return lastLineSent_; }
    // A command line: the text followed by the driver's terminator.
    QString SendLine(const QString& command) { return SendRawLine(command + Terminator()); }
    // Keeps the error reply to the error query after `checked` as the
    // first refusal, unless its code is 0 or one is kept already.
    void NoteRefusal(const QString& checked, const QString& reply);
    // Sends the error query line `errorQuery` after the last line sent and
    // returns its reply. An answer that came only when the query was sent
    // again may follow a line the instrument lost: a setting is sent again
    // and checked again; any other command is kept as unconfirmed.
    QString AskErrorAfterLastLine(const QString& errorQuery);
    // What the exchange of the line just sent (its transport result, and
    // whether it got its answer; never one whose wait was cut) shows of the
    // lines before it: which of them the answer proves, and which the
    // instrument may have lost.
    void JudgeExchange(int result, bool answered);
    // Keeps `command`, which the instrument did not show it carried out, with
    // what it showed instead, unless one is kept already.
    void NoteUnseen(const QString& command, const QString& shown);
    // Whether what the instrument was seen running, and then showed ended
    // `ranMs` after its start, ended sooner than its `lengthMs` allows: a
    // setting of it (its count, say) was lost on its way while the
    // instrument answered what followed. Its own timebase and the
    // resolution it keeps times to may end it a little sooner than ours
    // reckons; that is no loss.
    static bool EndedTooSoon(qint64 ranMs, qint64 lengthMs);
    // Whether it ended later than its `lengthMs` allows: shown ended `ranMs`
    // after its start by a question that came `pollMs` after the last one
    // that found it running, it ran for longer than its length, the same
    // leeway and that one poll's time: a setting of it was lost on its way
    // and one held from before ran (a larger count, longer dwells).
    static bool EndedTooLate(qint64 ranMs, qint64 pollMs, qint64 lengthMs);
    // A setting sent by `send` (the line and its checks), then `query`, which
    // reads it back, and its error check: a value read that `matches` does
    // not take sends the setting again and asks again; still another value,
    // `setting` is kept as not carried out. What the instrument refused is
    // told as such.
    void SendReadBack(const QString& setting, const std::function<void()>& send, const QString& query,
                      const std::function<bool(const QString&)>& matches);
    // Whether a command not carried out is kept for TakeUnseenCommand.
    bool UnseenKept() const { return !unseenCommand_.isEmpty(); }
    // The transport's busy wait; none while lines are refused.
    void Wait(int milliseconds);
    // Why the client refuses the line (or, with no text, the wait) due now;
    // empty when it may go out.
    QString LineRefusal(const QString& line);
    // The transport's read timeout for this link.
    void SetReadTimeout(qint32 milliseconds);
    // Opens the link with the transport's VISAInstrumentInit.
    void OpenLink(int portControl);
    // Serial port set-up (the serial transports only).
    void SetSerialParameters(const QString& baud, const QString& parity, const QString& stopBits,
                             const QString& dataBits);

    QString Manufacturer_;
    QString Instrumentname_;
    QString InstrumentSerialNumber_;
    QString HardwareVersion_;
    QString FirmwareVersion_;
    QString Baudrate_;
    QString DataBits_;
    QString StopBits_;
    QString Parity_;
    QVariant linkIndex_;

private:
    void CommsTestLine(int index, const QString& text, bool failure);
    void JudgeIdentity(const QString& reply, const QString& passText, const QString& failText);

    Traits traits_;
    std::shared_ptr<QObject> mVisa_;
    QPointer<QObject> guard_; // becomes null when a client-given transport is deleted
    QString CommsType_;
    QString VISAInstrumentName_;
    qint32 VisaError_ = 0;
    qint32 previousVisaError_ = -1;
    QString lastLineSent_;
    int linesSent_ = 0;
    // The last lines sent, each with its count of LinesSent.
    QList<QPair<int, QString>> recentLines_;
    int lastLineAnswered_ = 0;
    // The first line sent since the link last lost something, and the first
    // line the last answer proves.
    int cleanFrom_ = 1;
    int answerConfirmsFrom_ = 1;
    // The ranges of lines proven so far (LinesProven), oldest first, each
    // [first, last]; adjoining ones are one.
    QList<QPair<int, int>> proven_;
    void NoteProven(int first, int last);
    // The instrument left the last query unanswered (or a line failed) and
    // has answered nothing since.
    bool silent_ = false;
    QString refusedCommand_;
    QString unconfirmedCommand_;
    QString unseenCommand_;
    bool lastAnswerOnFirstSend_ = false;
    bool InstrumentFound_ = false;
    bool AutoCheckForErrors_ = false;
};
