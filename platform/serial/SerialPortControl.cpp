#include "platform/serial/SerialPortControl.h"

#include "common/VbError.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"

#include <QSerialPort>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::serial {
namespace {

struct LineSettings {
    qint32 baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

bool ParseParity(const QString& text, QSerialPort::Parity& parity)
{
    const QString letter = text.toUpper();
    if (letter == QLatin1String("N")) parity = QSerialPort::NoParity;
    else if (letter == QLatin1String("O")) parity = QSerialPort::OddParity;
    else if (letter == QLatin1String("E")) parity = QSerialPort::EvenParity;
    else if (letter == QLatin1String("M")) parity = QSerialPort::MarkParity;
    else if (letter == QLatin1String("S")) parity = QSerialPort::SpaceParity;
    else return false;
    return true;
}

bool ParseDataBits(const QString& text, QSerialPort::DataBits& bits)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 5 || value > 8)
        return false;
    bits = static_cast<QSerialPort::DataBits>(value);
    return true;
}

bool ParseStopBits(const QString& text, QSerialPort::StopBits& bits)
{
    if (text == QLatin1String("1")) bits = QSerialPort::OneStop;
    else if (text == QLatin1String("1.5")) bits = QSerialPort::OneAndHalfStop;
    else if (text == QLatin1String("2")) bits = QSerialPort::TwoStop;
    else return false;
    return true;
}

bool ParseSettings(const QString& settings, LineSettings& out)
{
    const QStringList fields = settings.split(QLatin1Char(','));
    if (fields.size() != 4)
        return false;
    bool ok = false;
    const qint64 baud = fields[0].trimmed().toLongLong(&ok);
    if (!ok || baud <= 0 || baud > 4000000)
        return false;
    out.baud = static_cast<qint32>(baud);
    return ParseParity(fields[1].trimmed(), out.parity)
        && ParseDataBits(fields[2].trimmed(), out.dataBits)
        && ParseStopBits(fields[3].trimmed(), out.stopBits);
}

QSerialPort::FlowControl FlowFor(int code)
{
    switch (code) {
    case comXOnXoff: return QSerialPort::SoftwareControl;
    case comRTS:
    case comRTSXOnXOff: return QSerialPort::HardwareControl;
    default: return QSerialPort::NoFlowControl;
    }
}

bool Apply(QSerialPort& port, const LineSettings& line)
{
    bool ok = port.setBaudRate(line.baud);
    ok = port.setParity(line.parity) && ok;
    ok = port.setDataBits(line.dataBits) && ok;
    ok = port.setStopBits(line.stopBits) && ok;
    return ok;
}

int OpenErrorNumber(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError: return 8002;
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError: return 8005;
    default: return 8010;
    }
}

} // namespace

SerialPortControl::SerialPortControl()
    : port_(std::make_unique<QSerialPort>())
{
}

SerialPortControl::~SerialPortControl() = default;

QString SerialPortControl::DevicePath(int port)
{
    const QString mapped = profile::ReadValue(QStringLiteral("SERIAL.INI"), QStringLiteral("PORTS"),
                                              QStringLiteral("COM%1").arg(port)).trimmed();
    if (!mapped.isEmpty())
        return mapped;
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

void SerialPortControl::SetCommPort(int port)
{
    if (PortOpen())
        throw VbError(8000, QStringLiteral("Operation not valid while the port is opened"));
    if (port < 1 || port > 255)
        throw VbError(8002, QStringLiteral("Invalid port number"));
    commPort_ = port;
}

bool SerialPortControl::PortOpen() const
{
    return port_->isOpen();
}

void SerialPortControl::SetPortOpen(bool open)
{
    if (!open) {
        if (port_->isOpen())
            port_->close();
        input_.clear();
        return;
    }
    if (port_->isOpen())
        throw VbError(8005, QStringLiteral("Port already open"));
    LineSettings line;
    ParseSettings(settings_, line); // settings_ only ever holds a valid text
    const QString device = DevicePath(commPort_);
    // The lock file's name is made from the device's: a name that is no
    // absolute path, or holds a control character such as NUL, would lock
    // another file than the device and leave it behind.
    const bool controlCharacter =
        std::any_of(device.cbegin(), device.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    if (controlCharacter || !device.startsWith(QLatin1Char('/')))
        throw VbError(8002, QStringLiteral("Invalid port number: the device of COM%1 in [PORTS] of SERIAL.INI is not "
                                           "a device path")
                                .arg(commPort_));
    port_->setPortName(device);
    Apply(*port_, line);
    port_->setFlowControl(FlowFor(handshaking_));
    if (!port_->open(QIODevice::ReadWrite)) {
        const int number = OpenErrorNumber(port_->error());
        const QString reason = port_->errorString();
        port_->clearError();
        throw VbError(number, reason);
    }
    // A freshly opened port starts with an empty input, whatever the line
    // brought in while nobody listened.
    port_->clear(QSerialPort::Input);
    port_->clearError();
    input_.clear();
    // Reads and writes go to the device directly and must never block.
    const int fd = static_cast<int>(port_->handle());
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (dtrSet_) {
        // A pseudo-terminal has no modem lines; its refusal changes nothing.
        port_->setDataTerminalReady(dtrEnable_);
        port_->clearError();
    }
}

void SerialPortControl::SetDTREnable(bool enable)
{
    dtrEnable_ = enable;
    dtrSet_ = true;
    if (port_->isOpen()) {
        port_->setDataTerminalReady(enable);
        port_->clearError();
    }
}

void SerialPortControl::SetSettings(const QString& settings)
{
    LineSettings line;
    if (!ParseSettings(settings, line))
        throw VbError(380, QStringLiteral("Invalid property value"));
    if (port_->isOpen() && !Apply(*port_, line)) {
        LineSettings previous;
        ParseSettings(settings_, previous);
        Apply(*port_, previous);
        port_->clearError();
        throw VbError(8015, QStringLiteral("Could not set comm state"));
    }
    settings_ = settings.trimmed();
}

void SerialPortControl::SetHandshaking(int code)
{
    if (code < comNone || code > comRTSXOnXOff)
        throw VbError(380, QStringLiteral("Invalid property value"));
    if (port_->isOpen() && !port_->setFlowControl(FlowFor(code))) {
        port_->clearError();
        throw VbError(8015, QStringLiteral("Could not set comm state"));
    }
    handshaking_ = code;
}

bool SerialPortControl::CTSHolding() const
{
    if (!port_->isOpen())
        throw VbError(8012, QStringLiteral("The device is not open"));
    // An error the port object noted earlier (its own reads while the event
    // loop ran) must not pass for a line that cannot be read.
    port_->clearError();
    const QSerialPort::PinoutSignals lines = port_->pinoutSignals();
    if (port_->error() != QSerialPort::NoError) {
        // The modem lines cannot be read (a pseudo-terminal): nothing holds
        // the line back.
        port_->clearError();
        return true;
    }
    return lines.testFlag(QSerialPort::ClearToSendSignal);
}

void SerialPortControl::Output(const QString& text)
{
    Output(text.toLatin1());
}

void SerialPortControl::Output(const QByteArray& bytes)
{
    if (!port_->isOpen())
        throw VbError(8012, QStringLiteral("The device is not open"));
    if (bytes.isEmpty())
        return;
    // Straight to the device when nothing is queued before: the port
    // object's buffer and notifiers cost more than the exchange itself.
    qsizetype written = 0;
    if (port_->bytesToWrite() == 0) {
        const ssize_t count = ::write(static_cast<int>(port_->handle()), bytes.constData(),
                                      static_cast<size_t>(bytes.size()));
        if (count < 0 && errno != EAGAIN && errno != EINTR)
            throw VbError(8010, QStringLiteral("The hardware is not available"));
        written = qMax<qsizetype>(count, 0);
    }
    if (written == bytes.size())
        return;
    const QByteArray rest = bytes.mid(written);
    if (port_->write(rest) != rest.size()) {
        port_->clearError();
        throw VbError(8010, QStringLiteral("The hardware is not available"));
    }
    // No event loop runs here, so push the bytes out now. The limit allows
    // for the line's speed plus a second for a device that lags.
    const qint64 lineMs = rest.size() * 10000LL / qMax(port_->baudRate(), 1) + 1000;
    const qint64 start = CurrentClock().NowMilliseconds();
    while (port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(10) && port_->error() != QSerialPort::TimeoutError
            && port_->error() != QSerialPort::NoError) {
            port_->clearError();
            throw VbError(8010, QStringLiteral("The hardware is not available"));
        }
        port_->clearError();
        if (CurrentClock().NowMilliseconds() - start > lineMs) {
            port_->clear(QSerialPort::Output);
            throw VbError(8010, QStringLiteral("The hardware is not available"));
        }
    }
}

void SerialPortControl::Pull() const
{
    // Moves what the device holds into `input_` without waiting. What the
    // port object read on its own (while someone ran the event loop) came
    // before anything still in the device, so it goes first.
    if (port_->bytesAvailable() > 0)
        input_ += port_->readAll();
    const int fd = static_cast<int>(port_->handle());
    char chunk[4096];
    for (int turn = 0; turn < 64; ++turn) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count <= 0)
            break; // nothing more now (EAGAIN), or a failed device: nothing read
        input_.append(chunk, count);
        if (count < static_cast<ssize_t>(sizeof chunk))
            break;
    }
}

QString SerialPortControl::Input()
{
    if (!port_->isOpen())
        throw VbError(8012, QStringLiteral("The device is not open"));
    Pull();
    const qsizetype count = inputLen_ > 0 ? qMin<qsizetype>(inputLen_, input_.size()) : input_.size();
    const QString text = QString::fromLatin1(input_.constData(), count);
    input_.remove(0, count);
    return text;
}

void SerialPortControl::SetInputLen(int length)
{
    if (length < 0)
        throw VbError(380, QStringLiteral("Invalid property value"));
    inputLen_ = length;
}

int SerialPortControl::InBufferCount() const
{
    if (!port_->isOpen())
        throw VbError(8012, QStringLiteral("The device is not open"));
    Pull();
    return static_cast<int>(input_.size());
}

void SerialPortControl::WaitForInput(qint64 deadline) const
{
    const bool open = port_->isOpen();
    if (open && (!input_.isEmpty() || port_->bytesAvailable() > 0))
        return;
    SleepUntil(deadline, WakeOn::Readable(open ? static_cast<int>(port_->handle()) : -1));
}

} // namespace platform::serial
