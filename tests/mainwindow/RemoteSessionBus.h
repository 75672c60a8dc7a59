#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstdlib>
#include <sys/types.h>

namespace remotetest {

// A session bus of this test process's own, so that test processes running
// side by side never contend for the server's name. The program's server and
// every outside tool the test starts (gdbus) use it.
inline bool UsePrivateSessionBus()
{
    static const bool started = [] {
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--print-pid=1")});
        if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0)
            return false;
        const QStringList lines =
            QString::fromUtf8(daemon.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() < 2)
            return false;
        static pid_t pid = static_cast<pid_t>(lines.at(1).trimmed().toLongLong());
        std::atexit([] { ::kill(pid, SIGTERM); });
        qputenv("DBUS_SESSION_BUS_ADDRESS", lines.at(0).trimmed().toUtf8());
        return QDBusConnection::sessionBus().isConnected();
    }();
    return started;
}

} // namespace remotetest
