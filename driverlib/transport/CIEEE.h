#pragma once

#include "driverlib/transport/UnansweredQuery.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>

// The GPIB transport (Trelix32.CIEEE): the transport vocabulary over the
// NI-488.2 calls of platform/gpib, board 0. Drivers call the members by
// name; by-reference arguments are references so the automation layer can
// hand back what a member leaves in them. Results are the transport codes:
// 0 success, -32768 an NI-488.2 call failed or no reply, 1 the open failed,
// 2 a read ran out of time, 21 no download acknowledgement.
class CIEEE : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool TxRXlogStatus READ TxRXlogStatus WRITE setTxRXlogStatus)

public:
    explicit CIEEE(QObject* parent = nullptr);
    // Takes the devices this object opened offline.
    ~CIEEE() override;

    bool TxRXlogStatus() const { return logOn_; }
    void setTxRXlogStatus(bool on) { logOn_ = on; }

    Q_INVOKABLE QVariant VisaClose();
    Q_INVOKABLE void DoWait(qint16& msecs, bool& TurnOffHourGlass);
    Q_INVOKABLE QVariant GetSlowdown();
    Q_INVOKABLE void oldLogTheCommands(QString sSendString, QString& sInstrument, QString& sInstrumentName,
                                       QString& sDirection);
    Q_INVOKABLE void LogTheCommands(QString sSendString, QString& sInstrument, QString& sInstrumentName,
                                    QString& sDirection);

    Q_INVOKABLE QVariant VISASend(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer);
    Q_INVOKABLE QVariant VISASend(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                                  QString& sInstrumentName);
    Q_INVOKABLE QVariant VISASend488(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer);
    Q_INVOKABLE QVariant VISASend488(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                                     QString& sInstrumentName);
    Q_INVOKABLE qint16 VISADownload(QByteArray& byteSending, QString& sInstrument, QVariant& sesn,
                                    QString& sBuffer);
    Q_INVOKABLE qint16 VISADownload(QByteArray& byteSending, QString& sInstrument, QVariant& sesn,
                                    QString& sBuffer, QString& sInstrumentName);
    Q_INVOKABLE qint16 VISAQuilCarrierDownload(QString& sBuffer, QString& sInstrument, QVariant& sesn);
    Q_INVOKABLE qint16 VISAQuilRead(QString& sInstrument, QString& readback, QVariant& sesn);
    Q_INVOKABLE qint16 VISADownloadNew(QString& byteSending, QString& sInstrument, QVariant& sesn,
                                       QString& sBuffer);
    Q_INVOKABLE qint16 VISADownloadNew(QString& byteSending, QString& sInstrument, QVariant& sesn,
                                       QString& sBuffer, QString& sInstrumentName);
    Q_INVOKABLE QVariant VISASendLength(QString& sString, QString& sInstrument, QVariant& sesn,
                                        QString& sBuffer);
    Q_INVOKABLE QVariant VISASendLength(QString& sString, QString& sInstrument, QVariant& sesn,
                                        QString& sBuffer, QString& sInstrumentName);
    Q_INVOKABLE QVariant VISASendLength(QString& sString, QString& sInstrument, QVariant& sesn,
                                        QString& sBuffer, QString& sInstrumentName, qint32& lReadLength);
    Q_INVOKABLE QVariant VISARead(qint16& nIndex, QString& sBuffer, QVariant& sesn);
    Q_INVOKABLE bool ReadByte(QVariant nSesn, int code, QString& sReturnStr);
    Q_INVOKABLE bool ReadByte488(QVariant nSesn, int code, QString& sReturnStr);
    Q_INVOKABLE QVariant VISAInstrumentInit(QString sInstrument, QVariant& sesn);
    Q_INVOKABLE QVariant VISAInstrumentInit(QString sInstrument, QVariant& sesn, qint16& nIndex);
    Q_INVOKABLE QVariant VISAInstrumentInit(QString sInstrument, QVariant& sesn, qint16& nIndex,
                                            qint32& lTimeout);
    Q_INVOKABLE QVariant VISAInstrumentClose(QVariant& sesn);
    Q_INVOKABLE QVariant VisaInit();
    Q_INVOKABLE void SetTimeout(QVariant& sesn, qint32 milliseconds);
    Q_INVOKABLE void SetTimeout(QVariant& sesn, qint32 milliseconds, QString& sInstrument);
    Q_INVOKABLE void Timeout(QVariant& sesn, qint32 milliseconds);
    // The first query since the last call whose reply did not come within
    // the read timeout, or came empty and stayed empty on the resends; the
    // call forgets it (see UnansweredQuery).
    Q_INVOKABLE QString TakeUnansweredQuery();

    // The NI-488.2 timeout code for a read timeout in milliseconds.
    static int GetTimeoutConstant(double milliseconds);

    // Read timeout in ms and slow-down in ms (for tests and drivers).
    double ReadTimeout() const { return readTimeout_; }
    qint16 Slowdown() const { return slowdown_; }

private:
    int Read(int ud, QString& reply);
    int Read488(int address, QString& reply);
    int ReadLength(int ud, QString& reply, qint32 readLength);
    int ReadWhole(int ud, QString& text);
    // One read of a piece of the reply into the buffer; the status tells how
    // it went.
    using ChunkReader = std::function<void(QByteArray&)>;
    int ReadLine(const ChunkReader& readChunk, QString& text);
    bool ReadUntilByte(const ChunkReader& readChunk, int code, QString& sReturnStr);
    int FirstRead(const QString& sString, const std::function<int(QString&)>& read, QString& reply);
    bool RetryEmptyReply(const QString& sString, const QString& sInstrument, const QString& label, int ud,
                         const std::function<int(QString&)>& read, QString& reply);
    QVariant SendText(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                      const QString& label);
    QVariant Send488(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                     const QString& label);
    QVariant SendLength(QString& sString, QString& sInstrument, QVariant& sesn, QString& sBuffer,
                        const QString& label, qint32 readLength);
    qint16 Download(const QByteArray& bytes, QString& sInstrument, QString& sBuffer);
    void Log(const QString& text, const QString& resource, const QString& label, const QString& direction);
    void SlowDown();
    void ApplyTimeout(const QVariant& sesn, qint32 milliseconds);

    double readTimeout_ = 0;
    qint16 slowdown_ = 0;
    bool logOn_ = false;
    QSet<int> opened_; // unit descriptors this object opened
    UnansweredQuery unanswered_;
};
