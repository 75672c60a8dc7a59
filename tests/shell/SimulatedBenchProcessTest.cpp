#include "platform/profile/Profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <QElapsedTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// vantor-simbench and the program as processes of their own, on a settings
// directory of their own: the program configures the live system the
// simulator serves and runs on until it is ended.
TEST(SimulatedBenchProcess, TheProgramRunsOnTheSimulatedBench)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTOR_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("VANTOR_SERVER_PATH"));
    const QString bin = QCoreApplication::applicationDirPath();

    QProcess simbench;
    simbench.setProcessEnvironment(environment);
    simbench.start(bin + QStringLiteral("/vantor-simbench"), {});
    ASSERT_TRUE(simbench.waitForStarted(30000));
    QByteArray served;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            served += simbench.readAllStandardOutput();
            return served.contains("ready") || simbench.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_TRUE(served.contains("ready")) << served.toStdString();
    EXPECT_TRUE(served.contains("AC switch on COM2 = /dev/"));
    EXPECT_TRUE(served.contains("AC source on COM1 = /dev/"));
    EXPECT_EQ(platform::profile::ReadValue(QDir(home.path()).filePath(QStringLiteral("VANTOR.INI")),
                                           QStringLiteral("ACSWITCH_COMMUNICATIONS"),
                                           QStringLiteral("ACSWITCH_INTERFACE_TYPE")),
              "RS232");

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(bin + QStringLiteral("/vantor"), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    const QString settings = QDir(home.path()).filePath(QStringLiteral("VANTOR.INI"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return platform::profile::ReadValue(settings, QStringLiteral("System_Configuration"),
                                                QStringLiteral("System")) == QLatin1String("SOURCE_AND_AC SWITCH 3");
        },
        60000));
    // The program runs on after its start-up.
    QTest::qWait(200);
    EXPECT_EQ(program.state(), QProcess::Running);

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(30000));
    simbench.terminate();
    EXPECT_TRUE(simbench.waitForFinished(30000));
    EXPECT_EQ(simbench.exitStatus(), QProcess::NormalExit);
    served += simbench.readAllStandardOutput();
    EXPECT_TRUE(served.contains("ended"));
    // The simulator's output tells what each instrument was asked and what
    // it answered, with the time of each line.
    for (const char* instrument : {"switch", "source"}) {
        const QRegularExpression identityAsked(QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d{3} AC %1 received: \\*IDN\\?")
                                                   .arg(QLatin1String(instrument)));
        EXPECT_TRUE(QString::fromUtf8(served).contains(identityAsked)) << instrument;
    }
    EXPECT_TRUE(served.contains("AC switch sent: ")) << served.toStdString();
    EXPECT_TRUE(served.contains("AC source sent: ")) << served.toStdString();
}

// The AC source as vantor-simbench serves it carries the bench's field coil:
// asked as the power-magnetics engine asks it, on its serial line, the
// current follows the voltage set, and the simulator's output shows each
// reading.
TEST(SimulatedBenchProcess, TheSourceDrivesAFieldCoil)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTOR_HOME"), home.path());
    QProcess simbench;
    simbench.setProcessEnvironment(environment);
    simbench.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vantor-simbench"), {});
    ASSERT_TRUE(simbench.waitForStarted(30000));
    QByteArray served;
    const auto readServed = [&] {
        served += simbench.readAllStandardOutput();
        return QString::fromUtf8(served);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return readServed().contains(QLatin1String("ready")) || simbench.state() == QProcess::NotRunning; },
                                60000));
    const QRegularExpressionMatch port =
        QRegularExpression(QStringLiteral("AC source on COM1 = (\\S+)")).match(readServed());
    ASSERT_TRUE(port.hasMatch()) << served.toStdString();

    const int line = ::open(port.captured(1).toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(line, 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(line, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(line, TCSANOW, &raw), 0);
    // One query on the line: its reply, waited for with a deadline of seconds.
    const auto ask = [line](const QByteArray& commands) {
        const QByteArray bytes = commands + "\n";
        EXPECT_EQ(::write(line, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
        QByteArray reply;
        QElapsedTimer waited;
        waited.start();
        while (!reply.contains('\n') && waited.elapsed() < 20000) {
            pollfd fd{line, POLLIN, 0};
            if (::poll(&fd, 1, 100) == 1) {
                char buffer[256];
                const ssize_t got = ::read(line, buffer, sizeof buffer);
                if (got > 0)
                    reply.append(buffer, got);
            }
        }
        return reply.trimmed();
    };
    QList<double> amperes;
    for (const char* volts : {"10", "20"})
        amperes << ask(QByteArray(":SOUR:VOLT ") + volts + ";:OUTP 1;:MEAS:CURR?").toDouble();
    EXPECT_EQ(ask(":OUTP 0;:MEAS:CURR?").toDouble(), 0.0);
    ::close(line);

    ASSERT_EQ(amperes.size(), 2);
    EXPECT_GT(amperes[0], 0.1);
    EXPECT_LT(amperes[0], 1.0);
    EXPECT_NEAR(amperes[1], 2 * amperes[0], 0.001);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return readServed().contains(QLatin1String("AC source sent:     ") + QString::number(amperes[1], 'f', 4)); },
        20000))
        << served.toStdString();
    simbench.terminate();
    EXPECT_TRUE(simbench.waitForFinished(30000));
}

} // namespace
