#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "platform/serial/SerialPortControl.h"

class QTcpServer;
class QTcpSocket;

// The library's hidden control window: it carries the two serial-port
// controls every serial transport shares (comRS232(1), comRS232(2)) and the
// TCP control of the log link (Winsock1). One per process, never shown.
class frmCommsControl : public QWidget {
    Q_OBJECT
public:
    // States of the log link, as the classic TCP control numbers them.
    enum LinkState { sckClosed = 0, sckListening = 2, sckConnected = 7 };

    static frmCommsControl& Instance();

    // The serial-port control of a serial index; an index without a control
    // raises error 340 (control array element does not exist).
    platform::serial::SerialPortControl& comRS232(int index);

    // ---- the log link (Winsock1)
    int Winsock1State() const;
    // Starts listening on the loopback address when closed. Returns false
    // (after reporting it once in the log window) when the port cannot be
    // bound; the link then stays closed and nothing else fails.
    bool ListenLogLink();
    // Sends bytes to the connected viewer; raises error 40006 when nobody is
    // connected.
    void SendLogLink(const QByteArray& bytes);
    // The port the link listens on (once listening: the bound port). 1001
    // unless $VANTOR_LOG_LINK_PORT names another (0: any free port).
    quint16 LogLinkPort() const;
    // True after a bind failure, until the next successful listen.
    bool LogLinkFailed() const { return bindFailed_; }
    // Closes everything (tests start from a closed link).
    void ResetLogLink();

private slots:
    void Winsock1_ConnectionRequest();
    void Winsock1_Close();

private:
    frmCommsControl();

    std::array<std::unique_ptr<platform::serial::SerialPortControl>, 2> ports_;
    QTcpServer* server_ = nullptr;
    QPointer<QTcpSocket> connection_;
    bool bindFailed_ = false;
};
