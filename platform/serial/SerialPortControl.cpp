#include "platform/serial/SerialPortControl.h"
#include "platform/serial/LastResortLines.h"

#include "common/VbError.h"
#include "platform/clock/Clock.h"
#include "platform/clock/EventsServedWithin.h"
#include "platform/profile/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSerialPort>
#include <QStringList>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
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

const QString kSerialFile = QStringLiteral("SERIAL.INI");

// How long an open waits for a lock that another live process holds on the
// device's name: programs that probe a port hold its lock for moments only.
constexpr qint64 kLockWaitMs = 1000;
constexpr qint64 kLockRetryMs = 50;

QHash<int, QString>& OpenFailures()
{
    static QHash<int, QString> failures;
    return failures;
}

// The lock file the serial layer makes for a device: "LCK.." and the name
// below /dev/ with "/" as "_", in the first of the system's lock folders
// that holds it.
QString LockFileOf(const QString& device)
{
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* folder : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp", "/var/tmp",
                               "/var/lock/lockdev", "/run/lock"}) {
        const QString path = QString::fromLatin1(folder) + QStringLiteral("/LCK..") + name;
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

// Who holds the lock of a device, as its lock file says: "process 123
// (name)"; empty when there is no lock file. `ended` tells whether that
// process has ended: its lock is then left behind, and stays where this
// user may not remove it (the file of another user in a shared folder).
QString LockHolder(const QString& lockFile, bool* ended = nullptr)
{
    if (ended)
        *ended = false;
    QFile file(lockFile);
    if (lockFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> lines = file.read(512).split('\n');
    const QString pid = QString::fromLocal8Bit(lines.value(0).trimmed());
    const QString program = QString::fromLocal8Bit(lines.value(1).trimmed());
    const QString host = QString::fromLocal8Bit(lines.value(2).trimmed());
    bool number = false;
    const qint64 id = pid.toLongLong(&number);
    // A process of another machine cannot be asked about.
    const bool here = host.isEmpty() || host == QSysInfo::machineHostName();
    if (ended && here && number && id > 0 && id <= std::numeric_limits<pid_t>::max())
        *ended = ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
    return program.isEmpty() ? QStringLiteral("process %1").arg(pid)
                             : QStringLiteral("process %1 (%2)").arg(pid, program);
}

// Why the open failed for a lock: who holds it, or, when that process has
// ended, whose lock file was left and must be removed.
QString LockReason(const QString& lockFile, const QString& holder, bool ended)
{
    if (!ended)
        return QStringLiteral("the device is locked by %1 through %2").arg(holder, lockFile);
    QString owner = QFileInfo(lockFile).owner();
    if (owner.isEmpty())
        owner = QString::number(QFileInfo(lockFile).ownerId());
    return QStringLiteral("the lock file %1 was left by %2, which has ended; the file belongs to the user %3 and "
                          "this user cannot remove it: remove it (as %3 or as the administrator) and try again")
        .arg(lockFile, holder, owner);
}

// The device SERIAL.INI names for a port; empty when it names none.
QString MappedDevice(int port)
{
    return profile::ReadValue(kSerialFile, QStringLiteral("PORTS"), QStringLiteral("COM%1").arg(port)).trimmed();
}

// A device path from the file as a message shows it: control characters as
// "\xNN", and no longer than a path can be.
QString Printable(const QString& path)
{
    QString shown;
    for (QChar c : path.left(512)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return path.size() > 512 ? shown + QStringLiteral("...") : shown;
}

// Where the device of a port was named, for the messages.
QString DeviceOrigin(int port, bool mapped)
{
    return mapped ? QStringLiteral("COM%1 in [PORTS] of %2").arg(port).arg(kSerialFile)
                  : QStringLiteral("the default of COM%1, which %2 does not map").arg(port).arg(kSerialFile);
}

} // namespace

SerialPortControl::SerialPortControl()
    : port_(std::make_unique<QSerialPort>())
{
}

SerialPortControl::~SerialPortControl()
{
    if (port_->isOpen())
        SetLastResortLines(static_cast<int>(port_->handle()), QByteArray());
}

void SerialPortControl::SetLastResortOutput(const QByteArray& bytes)
{
    lastResort_ = bytes;
    if (port_->isOpen())
        SetLastResortLines(static_cast<int>(port_->handle()), lastResort_);
}

QString SerialPortControl::DevicePath(int port)
{
    const QString mapped = MappedDevice(port);
    if (!mapped.isEmpty())
        return mapped;
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

QString SerialPortControl::OpenFailure(int port)
{
    return OpenFailures().value(port);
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
        if (port_->isOpen()) {
            SetLastResortLines(static_cast<int>(port_->handle()), QByteArray());
            port_->close();
        }
        input_.clear();
        return;
    }
    if (port_->isOpen())
        throw VbError(8005, QStringLiteral("Port already open"));
    Open(false);
}

void SerialPortControl::Reopen()
{
    if (port_->isOpen()) {
        Pull();
        SetLastResortLines(static_cast<int>(port_->handle()), QByteArray());
        port_->close();
    }
    Open(true);
}

void SerialPortControl::Open(bool keepInput)
{
    OpenFailures().remove(commPort_);
    try {
        OpenDevice();
    } catch (const VbError& e) {
        OpenFailures().insert(commPort_, e.Description());
        input_.clear();
        throw;
    }
    AfterOpen(keepInput);
}

QString SerialPortControl::LockFailure(const QString& lockFile)
{
    bool ended = false;
    const QString holder = LockHolder(lockFile, &ended);
    return holder.isEmpty() ? holder : LockReason(lockFile, holder, ended);
}

void SerialPortControl::OpenDevice()
{
    LineSettings line;
    ParseSettings(settings_, line); // settings_ only ever holds a valid text
    // A settings file that is there but cannot be read would give every
    // port its default device without a word.
    const QString refusal = profile::ReadRefusal(kSerialFile);
    if (!refusal.isEmpty())
        throw VbError(8002, QStringLiteral("Invalid port number: %1 (%2) cannot be read, so the device of COM%3 is not "
                                           "known: %4")
                                .arg(kSerialFile, QDir::toNativeSeparators(profile::ResolvePath(kSerialFile)))
                                .arg(commPort_)
                                .arg(refusal));
    const QString mappedDevice = MappedDevice(commPort_);
    const QString device = DevicePath(commPort_);
    const QString origin = DeviceOrigin(commPort_, !mappedDevice.isEmpty());
    // The lock file's name is made from the device's: a name that is no
    // absolute path, or holds a control character such as NUL, would lock
    // another file than the device and leave it behind.
    const bool controlCharacter =
        std::any_of(device.cbegin(), device.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    if (controlCharacter || !device.startsWith(QLatin1Char('/')))
        throw VbError(8002, QStringLiteral("Invalid port number: the device of COM%1 in [PORTS] of %2, \"%3\", is not "
                                           "a device path")
                                .arg(commPort_)
                                .arg(kSerialFile, Printable(device)));
    // Nothing is locked for a device that is not there: a pseudo-terminal
    // that has gone leaves its name free for the next one, and a lock taken
    // on that name, however briefly, makes another program's open of its
    // own device fail.
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        throw VbError(8002, QStringLiteral("Invalid port number: the device %1 (%2) cannot be opened: %3")
                                .arg(device, origin, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISCHR(st.st_mode))
        throw VbError(8002, QStringLiteral("Invalid port number: %1 (%2) is not a device").arg(device, origin));
    port_->setPortName(device);
    Apply(*port_, line);
    port_->setFlowControl(FlowFor(handshaking_));
    const qint64 lockDeadline = CurrentClock().NowMilliseconds() + kLockWaitMs;
    while (!port_->open(QIODevice::ReadWrite)) {
        const int number = OpenErrorNumber(port_->error());
        QString reason = port_->errorString();
        port_->clearError();
        const QString lockFile = LockFileOf(device);
        bool ended = false;
        const QString holder = LockHolder(lockFile, &ended);
        // A lock whose process has ended is not given back by waiting.
        if (!holder.isEmpty() && !ended && CurrentClock().NowMilliseconds() < lockDeadline) {
            SleepUntil(CurrentClock().NowMilliseconds() + kLockRetryMs);
            continue;
        }
        if (!holder.isEmpty())
            reason = LockFailure(lockFile);
        throw VbError(number, QStringLiteral("the device %1 (%2) cannot be opened: %3").arg(device, origin, reason));
    }
}

void SerialPortControl::AfterOpen(bool keepInput)
{
    // A freshly opened port starts with an empty input, whatever the line
    // brought in while nobody listened. A reopen keeps it.
    if (!keepInput) {
        port_->clear(QSerialPort::Input);
        input_.clear();
    }
    port_->clearError();
    noModemLines_ = false;
    // Reads and writes go to the device directly and must never block.
    const int fd = static_cast<int>(port_->handle());
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (!lastResort_.isEmpty())
        SetLastResortLines(fd, lastResort_);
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
    // A device either has modem lines or not: the refusal of the first
    // look stands for every later one on the same open device.
    if (noModemLines_)
        return true;
    // An error the port object noted earlier (its own reads while the event
    // loop ran) must not pass for a line that cannot be read.
    port_->clearError();
    errno = 0;
    const QSerialPort::PinoutSignals lines = port_->pinoutSignals();
    const int reason = errno;
    if (port_->error() != QSerialPort::NoError) {
        // The modem lines cannot be read (a pseudo-terminal): nothing holds
        // the line back.
        port_->clearError();
        noModemLines_ = reason == ENOTTY || reason == EINVAL;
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
    SleepForInput(deadline, false);
}

void SerialPortControl::WaitForInputServingEvents(qint64 deadline) const
{
    // What the events bring (a stop's own questions, a client's call) is
    // not the caller's to answer.
    const platform::EventsServedWithin ownWork;
    SleepForInput(deadline, true);
}

void SerialPortControl::SleepForInput(qint64 deadline, bool servingEvents) const
{
    const bool open = port_->isOpen();
    if (open && (!input_.isEmpty() || port_->bytesAvailable() > 0))
        return;
    const WakeOn input = WakeOn::Readable(open ? static_cast<int>(port_->handle()) : -1);
    SleepUntil(deadline, servingEvents ? input.ServingEvents() : input);
}

} // namespace platform::serial
