#pragma once

#include "driverlib/transport/UnansweredQuery.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

// Serial transport with XON/XOFF acknowledge (automation class
// Trelix32.CRS232Pexa), for the older generator family: the instrument
// answers every line with XOFF, then (for a query) the reply ended by CR,
// then XON. The transport paces itself by these characters alone. It shares
// the serial-port controls of frmCommsControl with CRS232; its log lines go
// to the log link. Serial index -1 marks a link the driver has closed.
class CRS232Pexa : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool TxRXlogStatus READ TxRXlogStatus WRITE SetTxRXlogStatus)
public:
    explicit CRS232Pexa(QObject* parent = nullptr);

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
    Q_INVOKABLE QVariant VISASend(QString& sString, QString& sInstrument, QVariant& sesn,
                                  QString& sBuffer, const QString& sInstrumentName = QString());
    Q_INVOKABLE QVariant VISASend488(QString& sString, QString& sInstrument, QVariant& sesn,
                                     QString& sBuffer, const QString& sInstrumentName = QString());
    Q_INVOKABLE QVariant DiagnoseVISASend(QString& sString, QString& sInstrument, QVariant& sesn,
                                          QString& sBuffer, const QString& sInstrumentName = QString());
    Q_INVOKABLE QVariant VISASetAttributes(QVariant& sesn, QString& sInstrument);
    Q_INVOKABLE QVariant VISASetRS232(int nIndex, int nBaudRate, int nParity, int nStopBits,
                                      int nDataBits);
    Q_INVOKABLE QVariant VISASetRS232Handshaking(int nIndex, int nHandshaking);
    Q_INVOKABLE QVariant VISAUnlock(QVariant& sesn);
    Q_INVOKABLE void LogTheCommands(const QString& sSendString, const QString& sInstrument,
                                    const QString& sInstrumentName, const QString& sDirection);
    Q_INVOKABLE void WaitForCTS(int nIndex);
    Q_INVOKABLE QVariant GetSlowdown();
    // The first query since the last call whose acknowledge or reply line
    // did not come in time; the call forgets it (see UnansweredQuery).
    Q_INVOKABLE QString TakeUnansweredQuery();
    Q_INVOKABLE int VISADownload(QByteArray& byteSending, QString& sInstrument, QVariant& sesn,
                                 QString& sBuffer, const QString& sInstrumentName = QString());
    Q_INVOKABLE int VISADownloadNew(QString& byteSending, QString& sInstrument, QVariant& sesn,
                                    QString& sBuffer, const QString& sInstrumentName = QString());
    Q_INVOKABLE bool ReadByte(int nIndex, int code, QString& sReturnStr);
    Q_INVOKABLE bool WaitForChar(int nIndex, int nCode);
    Q_INVOKABLE QVariant VISARead(int& nIndex, QString& sInstrument, double& dTimeout, QVariant& sReturn);
    Q_INVOKABLE QVariant VISARead(int& nIndex, QString& sInstrument, double& dTimeout, QVariant& sReturn,
                                  const QString& sInstrumentName);

    // The reply text that means the instrument never answered.
    static QString TimeOutText();

private:
    enum class Exchange { Normal, NormalWithoutEvents, Diagnose };
    QVariant Send(QString& sString, const QString& sInstrument, const QVariant& sesn, QString& sBuffer,
                  const QString& sInstrumentName, Exchange exchange);
    int ReadReply(int index, const QString& line, QString& text);
    // `lineCame`, when given, tells whether the reply's line end came.
    int CommRead(int index, QString& text, bool* lineCame = nullptr);
    QString GetString(int index, int terminator, bool* came = nullptr);
    void ReadString(int index, int terminator, double limit, QString& text);

    double timeout_ = 0;
    bool logOn_ = false;
    UnansweredQuery unanswered_;
};
