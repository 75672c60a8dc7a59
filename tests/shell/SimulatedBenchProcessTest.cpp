#include "platform/profile/Profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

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

} // namespace
