// vantor-simbench: the simulated bench as a process of its own. It serves
// the simulated AC switch and AC source on pseudo-terminals, in real time,
// and tells the program where to find them: the port map in SERIAL.INI of
// the settings directory and, where none are set, communications settings
// that choose those serial ports. It runs until it is ended (SIGINT or
// SIGTERM).
#include "platform/profile/Profile.h"
#include "sim/PtyLink.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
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

    const int result = app.exec();
    out << "vantor-simbench: ended\n";
    return result;
}
