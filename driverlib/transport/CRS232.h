#pragma once

#include "driverlib/transport/ReplyForm.h"
#include "driverlib/transport/ReplyLines.h"
#include "driverlib/transport/UnansweredQuery.h"
#include "platform/serial/ServedWaits.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// Serial transport of the driver library (automation class Trelix32.CRS232):
// one line of text per command, one reply line per query, on one of the two
// shared serial-port controls of frmCommsControl chosen by the serial index
// (which is also the session). Drivers call it by member name; arguments
// taken by reference are written back to the caller.
class CRS232 : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Timeout READ Timeout WRITE SetTimeoutValue)
    Q_PROPERTY(bool TxRXlogStatus READ TxRXlogStatus WRITE SetTxRXlogStatus)
public:
    explicit CRS232(QObject* parent = nullptr);

    double Timeout() const { return timeout_; }
    void SetTimeoutValue(double milliseconds) { timeout_ = milliseconds; }
    bool TxRXlogStatus() const { return logOn_; }
    void SetTxRXlogStatus(bool on) { logOn_ = on; }

    Q_INVOKABLE void DoWait(int msecs, bool TurnOffHourGlass);
    Q_INVOKABLE QVariant SetTimeout(QVariant& sesn, int lTimeout, const QString& sInstrument = QString());
    Q_INVOKABLE QVariant VisaClose();
    Q_INVOKABLE QVariant VisaInit();
    Q_INVOKABLE QVariant VISAInstrumentClose(QVariant& nIndex);
    Q_INVOKABLE QVariant VISAInstrumentInit(const QString& sInstrument, QVariant& sesn);
    Q_INVOKABLE QVariant VISAInstrumentInit(const QString& sInstrument, QVariant& sesn, int& nIndex);
    Q_INVOKABLE QVariant VISAInstrumentInit(const QString& sInstrument, QVariant& sesn, int& nIndex,
                                            int& lTimeout);
    Q_INVOKABLE QVariant VISALock(QVariant& sesn);
    Q_INVOKABLE QVariant VISASend488(QString& sString, QString& sInstrument, QVariant& sesn,
                                     QString& sBuffer, const QString& sInstrumentName = QString());
    Q_INVOKABLE QVariant VISASend(QString& sString, QString& sInstrument, QVariant& sesn,
                                  QString& sBuffer, const QString& sInstrumentName = QString());
    Q_INVOKABLE QVariant VISASetAttributes(QVariant& sesn, QString& sInstrument);
    Q_INVOKABLE QVariant VISASetRS232(int nIndex, int nBaudRate, int nParity, int nStopBits,
                                      int nDataBits);
    Q_INVOKABLE QVariant VISASetRS232Handshaking(int nIndex, int nHandshaking);
    // The lines (each with the driver's terminator) that put the instrument
    // of the session safe, for the close-down's last resort to write to its
    // device while the port is open.
    Q_INVOKABLE QVariant VISASetLastResort(const QString& sLines, QVariant& sesn);
    Q_INVOKABLE QVariant VISAUnlock(QVariant& sesn);
    Q_INVOKABLE int VISAQuilCarrierDownload(QString& sBuffer, QString& sInstrument, QVariant& sesn);
    Q_INVOKABLE int VISAQuilRead(QString& sInstrument, QString& readback, QVariant& sesn);
    Q_INVOKABLE void LogTheCommands(const QString& sSendString, const QString& sInstrument,
                                    const QString& sInstrumentName, const QString& sDirection);
    Q_INVOKABLE void WaitForCTS(int nIndex);
    Q_INVOKABLE QVariant GetSlowdown();
    // The first query since the last call that the instrument left
    // unanswered within the read timeout of its send and of each resend;
    // the call forgets it (see UnansweredQuery).
    Q_INVOKABLE QString TakeUnansweredQuery();
    // Whether the last query's reply came within the read timeout of its
    // first send, not only to a resend: an instrument that answers only a
    // resend may have lost what it was sent just before.
    Q_INVOKABLE bool LastReplyOnFirstRead() const { return firstReadAnswered_; }
    // Whether the link lost something in the last exchange, before or while
    // its line went out: a send that got no reply, a resend, a reply due to
    // an earlier send that never came (the answer taken ends the wait for
    // it), a line that could not be written. A reply then may follow a line
    // the instrument lost unseen: it proves only itself.
    Q_INVOKABLE bool LastExchangeLost() const { return lost_; }
    // Whether the last query's wait was ended by the end of the run it
    // belonged to, or by a line sent on its link from an event its wait
    // served: it got no reply, and is not an unanswered one (see
    // platform/serial/ServedWaits.h).
    Q_INVOKABLE bool LastExchangeCut() const { return lastCut_; }
    // Whether a query waits for its reply now (an event its wait served
    // asks, or one of a wait that did).
    Q_INVOKABLE bool ExchangeWaiting() const { return waiting_ != nullptr; }
    // How long at most a query waits for the late replies of earlier sends
    // that could pass for its answer (-1: until they are due no more); the
    // old setting. A query whose earlier replies did not come within it is
    // not sent: its exchange ends as one its run's end cut.
    Q_INVOKABLE int SetLongestInStepWait(int milliseconds);
    // How long at most a query's read waits for its answer, whatever
    // timeout its driver set (-1: the timeout); the old setting.
    Q_INVOKABLE int SetLongestRead(int milliseconds);
    // While held (the old setting is returned), a close leaves its port
    // open: the questions to an instrument that does not answer yet keep
    // the port for the next one. The link's next open takes the port as it
    // is when it is still that of the link's resource.
    Q_INVOKABLE bool SetClosesHeld(bool held);
    // Whether a held close left its port open, and it still is.
    Q_INVOKABLE bool PortHeldOpen() const;
    // How often a query that got no reply is sent again (twice unless set); the
    // old count. A client that only asks whether the instrument answers now
    // sets 0: it is answered within one read timeout, or not at all.
    Q_INVOKABLE int SetResends(int resends);
    Q_INVOKABLE int VISADownload(QByteArray& byteSending, QString& sInstrument, QVariant& sesn,
                                 QString& sBuffer, const QString& sInstrumentName = QString());
    Q_INVOKABLE bool ReadByte(int nIndex, int code, QString& sReturnStr);

private:
    QVariant Send(QString& sString, const QString& sInstrument, const QVariant& sesn, QString& sBuffer,
                  const QString& sInstrumentName, bool processEvents);
    QVariant InstrumentInit(const QString& sInstrument, QVariant& sesn, int nIndex, int* lTimeout);
    // Writes a query and reads its reply, sending it again while none
    // comes: its result, and the reply (empty when none came).
    int Exchange(int index, const QString& sString, const QString& sInstrument, const QString& sInstrumentName,
                 QString& reply);
    // The exchange under way on a link, while it waits for its reply.
    struct Waiting {
        int index = 0;
        replyform::Form form = replyform::Form::Any;
        int sends = 0;
        qint64 lastSent = 0;
        // How long each send's read waits for its reply.
        double readMs = 0;
        bool cutBySystemClose = false;
        // A line was sent on the same link from an event the wait served.
        bool overtaken = false;
        bool cut = false;
    };
    // A reply still due to an earlier send, and the clock milliseconds
    // until which it is waited for before a query it could pass for the
    // answer of.
    struct DueReply {
        replyform::Form form = replyform::Form::Any;
        qint64 waitedUntil = 0;
        // Its exchange got no answer (left unanswered, cut or overtaken):
        // an instrument that never gives this reply may have lost what
        // was written after it too. One due to an exchange that was
        // answered was lost before that answer, which vouches for what
        // followed.
        bool givenUp = false;
    };
    // Reads into `taken` until it holds the query's reply: 0, 2 (timeout,
    // or the wait was cut: `waiting.cut`), or the error number of a failed
    // read.
    int Read(ReplyLines& taken, double timeoutMs, Waiting& waiting, const platform::serial::ExchangeWait& wait);
    // Sleeps until the port has input, the deadline passes or the wait is
    // cut; serves the program's events meanwhile when `wait` does. An
    // error number when the port failed, else 0.
    int Await(Waiting& waiting, const platform::serial::ExchangeWait& wait, qint64 deadline);
    // Before a query is written: waits, at most until they are due, for
    // the due replies that could pass for its answer. False when the
    // wait was cut, or they did not come within the longest in-step wait.
    bool BringInStep(Waiting& waiting, const platform::serial::ExchangeWait& wait);
    // Whether the wait of `waiting` ends now, without its reply; it stays
    // ended.
    static bool Cut(Waiting& waiting, const platform::serial::ExchangeWait& wait);
    // A line about to go out on `index` while an exchange there waits: the
    // replies due to that exchange's sends are dropped when they come,
    // and the exchange waits no further.
    void Overtake(int index);
    // Whether an exchange that counts replies due got its answer.
    enum class Answer { Taken, GivenUp };
    // Counts a reply due to each send of the exchange `waiting`, minus
    // `answered`.
    void CountDue(const Waiting& waiting, int answered, Answer answer);
    // Drops from the front of `lines` what cannot be the answer of form
    // `form` (earlier sends' replies); true when the first line left is
    // the answer.
    bool TakeOwn(ReplyLines& lines, replyform::Form form);
    // Whether `line` can be the reply of a send one is still due to.
    bool DueFits(const QString& line) const;
    // Takes into `taken` what waits in the port; true when it holds the
    // answer then.
    bool TakeWaiting(const Waiting& waiting, ReplyLines& taken);
    // An earlier send's reply came: the due replies up to the one it is
    // are forgotten.
    void DropEarlier(const QString& line);
    // The complete reply lines of `text` came before the query they are
    // read for went out (what waited in the port): each is an earlier
    // send's.
    void DropAllEarlier(const QString& text);
    void Write(int index, const QString& text, int* result);

    double timeout_ = 0;
    int longestInStepWait_ = -1;
    int longestRead_ = -1;
    // Replies due to sends whose answer the instrument lost or gave late,
    // oldest first. Replies come in the order of their sends: once a
    // query's answer came, none of them is still to come.
    QList<DueReply> due_;
    Waiting* waiting_ = nullptr;
    bool lastCut_ = false;
    UnansweredQuery unanswered_;
    bool logOn_ = false;
    int slowdown_ = 0;
    bool firstReadAnswered_ = false;
    bool lost_ = false;
    int resends_ = 2;
    bool closesHeld_ = false;
    int heldIndex_ = -1; // the serial index a held close left open
};
