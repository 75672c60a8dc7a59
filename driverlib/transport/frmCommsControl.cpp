/*
 * Owns the serial port controls and a local TCP link that sends the log to one viewer.
 * ListenLogLink opens the server, Winsock1_ConnectionRequest accepts a viewer, greets it and stops
 * listening, and Winsock1_Close starts listening again when the viewer leaves. The link's state is
 * not stored but worked out from connection_ and server_, so those two must be changed together.
 * SendLogLink works only while a viewer is connected.
 */
#include "driverlib/transport/frmCommsControl.h"

#include "common/VbError.h"
#include "driverlib/transport/frmTXRXLog.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

constexpr quint16 kDefaultLogLinkPort = 1001;

quint16 ConfiguredLogLinkPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("VANTOR_LOG_LINK_PORT", &ok);
    // An unset, non-numeric or out-of-range value falls back to the default. 0 is accepted and
    // lets the system choose a free port, which LogLinkPort reports while the server listens.
    if (ok && port >= 0 && port <= 65535)
        return static_cast<quint16>(port);
    return kDefaultLogLinkPort;
}

void DropConnection(QTcpSocket* socket)
{
    // abort drops unsent data and closes at once; deletion waits for the event loop, as a signal
    // of the socket may still be running.
    socket->abort();
    socket->deleteLater();
}

} // namespace

frmCommsControl& frmCommsControl::Instance()
{
    // Created on first use and kept for the life of the process, like the
    // classic hidden form; never shown.
    static QPointer<frmCommsControl> instance;
    if (!instance)
        instance = new frmCommsControl();
    return *instance;
}

frmCommsControl::frmCommsControl()
{
    setObjectName(QStringLiteral("frmCommsControl"));
    for (auto& port : ports_)
        port = std::make_unique<platform::serial::SerialPortControl>();
    server_ = new QTcpServer(this);
    server_->setObjectName(QStringLiteral("Winsock1"));
    connect(server_, &QTcpServer::newConnection, this, &frmCommsControl::Winsock1_ConnectionRequest);
}

platform::serial::SerialPortControl& frmCommsControl::comRS232(int index)
{
    // Indexes start at 1: 1 is ports_[0], and 0 or anything past the last port throws error 340.
    if (index < 1 || index > static_cast<int>(ports_.size()))
        throw VbError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
    return *ports_[static_cast<size_t>(index - 1)];
}

int frmCommsControl::Winsock1State() const
{
    if (connection_ && connection_->state() == QAbstractSocket::ConnectedState)
        return sckConnected;
    if (server_->isListening())
        return sckListening;
    return sckClosed;
}

quint16 frmCommsControl::LogLinkPort() const
{
    return server_->isListening() ? server_->serverPort() : ConfiguredLogLinkPort();
}

bool frmCommsControl::ListenLogLink()
{
    // Already listening or serving a viewer counts as success.
    if (Winsock1State() != sckClosed)
        return true;
    const quint16 port = ConfiguredLogLinkPort();
    // Loopback only: the log carries instrument traffic and is meant for a
    // viewer on this machine.
    if (server_->listen(QHostAddress::LocalHost, port)) {
        bindFailed_ = false;
        return true;
    }
    // Only the first of a run of failures is logged; a successful listen or ResetLogLink allows
    // the next message.
    if (!bindFailed_) {
        bindFailed_ = true;
        frmTXRXLog* window = frmTXRXLog::Instance();
        if (!window->isVisible())
            window->show();
        window->AddLine(QStringLiteral("Log link: cannot listen on 127.0.0.1 port %1 (%2)")
                            .arg(port)
                            .arg(server_->errorString()));
    }
    return false;
}

void frmCommsControl::SendLogLink(const QByteArray& bytes)
{
    // Callers must check the state first or be ready for error 40006.
    if (Winsock1State() != sckConnected)
        throw VbError(40006, QStringLiteral("Wrong protocol or connection state for the requested transaction or request"));
    connection_->write(bytes);
    connection_->flush();
}

void frmCommsControl::ResetLogLink()
{
    if (connection_) {
        QTcpSocket* socket = connection_;
        connection_ = nullptr;
        // Must come before the abort, which emits disconnected; Winsock1_Close would otherwise run
        // and could reopen the server during the reset.
        socket->disconnect(this);
        DropConnection(socket);
    }
    server_->close();
    bindFailed_ = false;
}

void frmCommsControl::Winsock1_ConnectionRequest()
{
    while (server_->hasPendingConnections()) {
        QTcpSocket* socket = server_->nextPendingConnection();
        if (connection_) {
            // One viewer at a time.
            DropConnection(socket);
            continue;
        }
        connection_ = socket;
        connect(socket, &QTcpSocket::disconnected, this, &frmCommsControl::Winsock1_Close);
        socket->write("Vantor is Connected");
        socket->flush();
    }
    // While a viewer is connected the link does not listen.
    if (connection_)
        server_->close();
}

void frmCommsControl::Winsock1_Close()
{
    if (connection_) {
        QTcpSocket* socket = connection_;
        connection_ = nullptr;
        socket->disconnect(this);
        // The socket is still emitting the signal that led here, so it must not be deleted
        // directly.
        socket->deleteLater();
    }
    ListenLogLink();
}
