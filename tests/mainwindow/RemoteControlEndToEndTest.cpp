#include "RemoteBenchFixture.h"


#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "sim/PtyLink.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"
#include "tests/support/FastClock.h"
#include "vantor/mainwindow/Pulse1.h"
#include "vantor/mainwindow/RemotecontrolServer.h"
#include "vantor/shell/Globals.h"
#include "vantor/shell/Main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One gdbus call, as a lab's script makes it: a process of its own that
// connects, calls and leaves. It runs while the test serves the program's
// events.
class Gdbus {
public:
    explicit Gdbus(const QStringList& call, int timeoutSeconds = 30)
    {
        QStringList arguments{QStringLiteral("call"),         QStringLiteral("--session"),
                              QStringLiteral("--dest"),       RemoteControlServiceName,
                              QStringLiteral("--object-path"), RemoteControlObjectPath,
                              QStringLiteral("--timeout"),    QString::number(timeoutSeconds),
                              QStringLiteral("--method")};
        process_.start(QStringLiteral("gdbus"), arguments + call);
    }
    bool Finished() const { return process_.state() == QProcess::NotRunning; }
    // Waits (serving the window's events) and gives what gdbus printed.
    QString Output(int waitMs = 20000)
    {
        if (!QTest::qWaitFor([this] { return Finished(); }, waitMs))
            return QStringLiteral("(still running)");
        return QString::fromUtf8(process_.readAllStandardOutput()).trimmed()
            + QString::fromUtf8(process_.readAllStandardError()).trimmed();
    }
    int ExitCode() const { return process_.exitCode(); }

private:
    QProcess process_;
};

QString Member(const char* name)
{
    return QStringLiteral("Vantor.Remotecontrol.") + QLatin1String(name);
}

QString Property(const char* name)
{
    return Gdbus({QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("Vantor.Remotecontrol"),
                  QString::fromLatin1(name)})
        .Output();
}

bool NameOnBus()
{
    QProcess ask;
    ask.start(QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                                        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                                        QStringLiteral("org.freedesktop.DBus.NameHasOwner"), RemoteControlServiceName});
    if (!QTest::qWaitFor([&] { return ask.state() == QProcess::NotRunning; }, 10000))
        return true;
    return ask.readAllStandardOutput().contains("true");
}

// The program on the simulated bench with a fresh settings directory, its
// automation server on a session bus of the test's own, and the outside
// client gdbus.
class RemoteControlEndToEnd : public remotetest::OnTheBench {};

TEST_F(RemoteControlEndToEnd, AClientLoadsRunsAndQuitsTheProgram)
{
    // A name without a folder lies in the settings directory.
    EXPECT_EQ(Gdbus({Member("TestLoadFile"), QStringLiteral("DIPS_REMOTE.PLS")}).Output().toStdString(), "(true,)");
    EXPECT_EQ(Property("TestState").toStdString(), "(<'0'>,)");

    // TestRun returns once the run it started has ended; the run goes by
    // while other calls are served.
    const qsizetype sourceLines = acSource.Received().size();
    Gdbus run({Member("TestRun")}, 600);
    EXPECT_EQ(run.Output(120000).toStdString(), "()");
    EXPECT_EQ(run.ExitCode(), 0);
    EXPECT_GT(acSource.Received().size(), sourceLines);
    EXPECT_EQ(Property("TestState").toStdString(), "(<'3'>,)");
    EXPECT_EQ(Property("TestStatus").toStdString(), "(<'PASS'>,)");

    const qsizetype switchFrom = acSwitch.Received().size();
    EXPECT_EQ(Gdbus({Member("Quit")}).Output().toStdString(), "()");
    EXPECT_TRUE(QTest::qWaitFor([&] { return acSwitch.Received().mid(switchFrom).contains(":OUTPUT:POWER ACSOURCE"); },
                                5000));
    const QList<QByteArray> lines = acSwitch.Received().mid(switchFrom);
    EXPECT_GE(lines.indexOf(":PHASE:ENABLE ALLPH"), 0);
    EXPECT_GT(lines.indexOf(":OUTPUT:POWER ACSOURCE"), lines.indexOf(":PHASE:ENABLE ALLPH"));
    EXPECT_TRUE(QTest::qWaitFor([] { return !NameOnBus(); }, 10000));
    EXPECT_FALSE(Pulse1 && Pulse1->isVisible());
}

} // namespace
