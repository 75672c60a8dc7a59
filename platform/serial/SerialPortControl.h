#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QSerialPort;

// The serial-port control the driver library's transports drive: the
// classic control's properties over QSerialPort. Reads run no event loop
// of their own: Input and InBufferCount read what the device holds at that
// moment straight from it, and WaitForInput sleeps on the device until it
// has more (WaitForInputServingEvents serves the program's events meanwhile).
//
// Port n is the device named by key COM<n> of section [PORTS] of SERIAL.INI
// in the settings directory, else /dev/ttyS<n-1>.
//
// Failures raise VbError with the control's own numbers, so callers that run
// "with errors ignored" skip the failing statement:
//   380  invalid property value (Settings, Handshaking, InputLen)
//   8000 operation not valid while the port is open (CommPort)
//   8002 invalid port number (CommPort out of range, device missing)
//   8005 port already open (PortOpen := true twice, device busy)
//   8010 the hardware is not available (the device refused to open or write)
//   8012 the device is not open (Output, Input, InBufferCount, CTSHolding)
//   8015 could not set comm state (the device refused the line settings)
namespace platform::serial {

enum HandshakeCode { comNone = 0, comXOnXoff = 1, comRTS = 2, comRTSXOnXOff = 3 };

class SerialPortControl {
public:
    SerialPortControl();
    ~SerialPortControl();
    SerialPortControl(const SerialPortControl&) = delete;
    SerialPortControl& operator=(const SerialPortControl&) = delete;

    int CommPort() const { return commPort_; }
    void SetCommPort(int port);

    bool PortOpen() const;
    void SetPortOpen(bool open);
    // Closes the port when it is open and opens it again. Unlike an open by
    // PortOpen, which starts with an empty input, it keeps what the line
    // brought in: the input waiting before the close and what the device
    // holds of what came while the port was closed.
    void Reopen();

    // "9600,n,8,1": baud, parity letter (N, O, E, M, S), data bits, stop
    // bits (1, 1.5, 2); blanks around the fields are allowed.
    QString Settings() const { return settings_; }
    void SetSettings(const QString& settings);

    int Handshaking() const { return handshaking_; }
    void SetHandshaking(int code);

    // The clear-to-send line; where the device's modem lines cannot be read
    // (a pseudo-terminal) it counts as asserted. A device found without
    // modem lines is not asked again until the port is opened anew.
    bool CTSHolding() const;

    // Writes text (one byte per character, codes 0-255) or raw bytes.
    void Output(const QString& text);
    void Output(const QByteArray& bytes);

    // Takes at most InputLen waiting characters (0: all of them); "" when
    // nothing waits.
    QString Input();
    int InputLen() const { return inputLen_; }
    void SetInputLen(int length);

    int InBufferCount() const;

    // Sleeps until input arrives or the clock reads `deadline`; returns at
    // once when input is waiting already. Reads nothing; a closed port just
    // lets the time pass.
    void WaitForInput(qint64 deadline) const;
    // As WaitForInput, serving the program's events while it sleeps: it
    // also returns once an event was served. The events served are work of
    // their own (platform/clock/EventsServedWithin.h): the boxes they ask are
    // not the caller's.
    void WaitForInputServingEvents(qint64 deadline) const;

    // Data-terminal-ready while the port is open. Until it is first set the
    // port keeps the line as the device opens it (asserted); once set, the
    // value is applied at once and at every later open.
    bool DTREnable() const { return dtrEnable_; }
    void SetDTREnable(bool enable);

    // The lines that put the instrument on this port safe, as the wire
    // carries them: while the port is open, the close-down's last resort
    // writes them to its device (LastResortLines.h). Empty: none.
    void SetLastResortOutput(const QByteArray& bytes);

    // Free text a user of the control keeps on it (the label of the driver
    // that last set the port up).
    QString Tag() const { return tag_; }
    void SetTag(const QString& tag) { tag_ = tag; }

    // The device a port number stands for.
    static QString DevicePath(int port);
    // Why the last open of port n failed: the device's path, where it was
    // named and the system's reason. Empty once an open of it succeeds.
    static QString OpenFailure(int port);
    // Why a device whose lock file is `lockFile` cannot be opened: the
    // process that holds it, or, when that process (on this machine) has
    // ended, whose left lock file is to be removed. Empty: no lock file.
    static QString LockFailure(const QString& lockFile);

private:
    void Open(bool keepInput);
    void OpenDevice();
    void AfterOpen(bool keepInput);
    void Pull() const;
    void SleepForInput(qint64 deadline, bool servingEvents) const;
    void ApplySettings();

    std::unique_ptr<QSerialPort> port_;
    // Input taken from the device and not yet handed out.
    mutable QByteArray input_;
    int commPort_ = 1;
    QString settings_ = QStringLiteral("9600,n,8,1");
    int handshaking_ = comNone;
    int inputLen_ = 0;
    bool dtrEnable_ = true;
    bool dtrSet_ = false;
    // The open device refused to show its modem lines.
    mutable bool noModemLines_ = false;
    QString tag_;
    QByteArray lastResort_;
};

} // namespace platform::serial
