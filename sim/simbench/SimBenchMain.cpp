// vantor-simbench: the simulated bench as a process of its own. It serves
// the simulated AC switch and AC source on pseudo-terminals, in real time,
// with the bench's field coil as the source's load (the power-magnetics
// types measure the coil's current, which follows the voltage set),
// and tells the program where to find them: the port map in SERIAL.INI of
// the settings directory and, where none are set, communications settings
// that choose those serial ports. Every line an instrument receives or
// sends goes to its output with the time, so whoever runs the program sees
// what the instruments were told. It runs until it is ended (SIGINT or
// SIGTERM).
#include "platform/profile/Profile.h"
#include "sim/PtyLink.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"
#include "sim/SimCoil.h"

#include <QCoreApplication>
#include <QTime>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kSettingsFile = QStringLiteral("VANTOR.INI");
const QString kPortMapFile = QStringLiteral("SERIAL.INI");

int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

struct Served {
    const char* label;
    const char* section;
    const char* prefix;
    const char* defaultPort;
};

// The serial port the program will use for this instrument: the one its
// settings name, after writing a serial link on the default port where no
// link is set.
int PortFor(const Served& served)
{
    using platform::profile::ReadValue;
    using platform::profile::WriteString;
    const QString section = QString::fromLatin1(served.section);
    const QString prefix = QString::fromLatin1(served.prefix);
    if (ReadValue(kSettingsFile, section, prefix + QStringLiteral("_INTERFACE_TYPE")).isEmpty()) {
        WriteString(section, prefix + QStringLiteral("_INTERFACE_TYPE"), QStringLiteral("RS232"), kSettingsFile);
        WriteString(section, prefix + QStringLiteral("_PORT"), QString::fromLatin1(served.defaultPort), kSettingsFile);
    }
    const QString port = ReadValue(kSettingsFile, section, prefix + QStringLiteral("_PORT"),
                                   QString::fromLatin1(served.defaultPort));
    bool ok = false;
    const int number = port.trimmed().toInt(&ok);
    return ok && number > 0 ? number : QString::fromLatin1(served.defaultPort).toInt();
}

// A line as it can be read in a log: control characters (the switch's
// XON and XOFF, a stray terminator) written as \xNN.
QByteArray Printable(const QByteArray& line)
{
    QByteArray text;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            text += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            text += c;
    }
    return text;
}

// Logs the instrument's traffic on the standard output. The pump threads of
// both links write, one whole line at a time.
void LogTraffic(sim::SimInstrument& instrument, const char* label)
{
    static std::mutex writing;
    instrument.SetLineLog([label](bool sent, const QByteArray& line) {
        const QByteArray entry = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1() + ' ' +
                                 label + (sent ? " sent:     " : " received: ") + Printable(line) + '\n';
        std::lock_guard<std::mutex> lock(writing);
        std::fwrite(entry.constData(), 1, static_cast<size_t>(entry.size()), stdout);
        std::fflush(stdout);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        out << "vantor-simbench: cannot watch for signals\n";
        return 1;
    }
    QSocketNotifier ending(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&ending, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    sim::SimACSwitch acSwitch;
    sim::SimACSource acSource;
    acSource.SetCoil(sim::SimCoil::BenchCoil());
    acSource.SetMeasurementTime(sim::SimACSource::kMeasurementMs);
    sim::PtyLink switchLink(acSwitch);
    sim::PtyLink sourceLink(acSource);
    const struct {
        Served served;
        sim::PtyLink* link;
    } instruments[] = {
        {{"AC switch", "ACSWITCH_COMMUNICATIONS", "ACSWITCH", "2"}, &switchLink},
        {{"AC source", "ACSOURCE_COMMUNICATIONS", "ACSOURCE", "1"}, &sourceLink},
    };

    out << "vantor-simbench: settings directory " << platform::profile::SettingsDirectory() << "\n";
    for (const auto& instrument : instruments) {
        if (!instrument.link->IsOpen()) {
            out << "vantor-simbench: no pseudo-terminal for the " << instrument.served.label << ": "
                << instrument.link->ErrorText() << "\n";
            return 1;
        }
        const int port = PortFor(instrument.served);
        QString error;
        if (!platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM%1").arg(port),
                                            instrument.link->SlavePath(), kPortMapFile, &error)) {
            out << "vantor-simbench: cannot write the port map: " << error << "\n";
            return 1;
        }
        out << "vantor-simbench: " << instrument.served.label << " on COM" << port << " = "
            << instrument.link->SlavePath() << "\n";
    }
    out << "vantor-simbench: ready\n";
    out.flush();
    LogTraffic(acSwitch, "AC switch");
    LogTraffic(acSource, "AC source");

    const int result = app.exec();
    out << "vantor-simbench: ended\n";
    out.flush();
    return result;
}
