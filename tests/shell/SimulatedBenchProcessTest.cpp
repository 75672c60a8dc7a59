#include "platform/profile/Profile.h"
#include "tests/mainwindow/RemoteBus.h"
#include "tests/mainwindow/RemoteSessionBus.h"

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

#include <csignal>
#include <iostream>
#include <memory>
#include <algorithm>
#include <vector>
#include <sys/types.h>
#include <ostream>

namespace {

// vantor-simbench and the program as processes of their own, on a settings
// directory of their own: the program configures the live system the
// simulator serves and runs on until it is ended.
TEST(SimulatedBenchProcess, TheProgramRunsOnTheSimulatedBench)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(remotetest::UsePrivateSessionBus());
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
    // The program runs on after its start-up: its automation server answers
    // from the program's event loop, and the program then ends by the
    // signal it is sent, with that signal's status, not by itself.
    remotetest::Client client(QStringLiteral("client"));
    ASSERT_TRUE(client.Connected());
    bool answered = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QDBusMessage loaded =
                client.Call(QStringLiteral("IsLoaded"), {}, QStringLiteral("Vantor.Remotecontrol"), 5000);
            answered = loaded.type() == QDBusMessage::ReplyMessage && loaded.arguments().value(0).toBool();
            return answered || program.state() == QProcess::NotRunning;
        },
        60000));
    EXPECT_TRUE(answered);
    EXPECT_EQ(program.state(), QProcess::Running);

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 128 + SIGTERM);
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

namespace {

// The simulated bench and the program as processes of their own, as
// tools/run.sh starts them, with the program's automation server on a
// session bus of the test's own: a lab's script drives it with gdbus and
// the system ends it with a signal.
class ProgramProcessOnTheBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(remotetest::UsePrivateSessionBus());
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("VANTOR_HOME"), HomeName());
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment_.insert(QStringLiteral("VANTOR_GPIB_LIBRARY"), QStringLiteral("none"));
        environment_.remove(QStringLiteral("VANTOR_SERVER_PATH"));
        ASSERT_TRUE(QDir().mkpath(Settings()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VANTOR_TEST_FIXTURES "/fixtures/remote/ACDIPS_REMOTE.PLS"),
                                QDir(Settings()).filePath(QStringLiteral("ACDIPS_REMOTE.PLS"))));
        const QString bin = QCoreApplication::applicationDirPath();

        // Both start in the test's folder, which a relative VANTOR_HOME
        // names its folder in.
        simbench_.setWorkingDirectory(home_.path());
        program_.setWorkingDirectory(home_.path());
        simbench_.setProcessEnvironment(environment_);
        simbench_.start(bin + QStringLiteral("/vantor-simbench"), {});
        ASSERT_TRUE(simbench_.waitForStarted(30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Served().contains("ready") || !Running(simbench_); }, 60000));
        ASSERT_TRUE(Served().contains("ready")) << served_.toStdString();

        program_.setProcessEnvironment(environment_);
        program_.start(bin + QStringLiteral("/vantor"), {});
        ASSERT_TRUE(program_.waitForStarted(30000));
        // Up once its automation server answers.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Gdbus({QStringLiteral("IsLoaded")}) == "(true,)"; }, 60000));
    }
    void TearDown() override
    {
        if (Running(program_)) {
            program_.kill();
            program_.waitForFinished(30000);
        }
        if (Running(simbench_)) {
            ::kill(static_cast<pid_t>(simbench_.processId()), SIGCONT);
            simbench_.terminate();
            simbench_.waitForFinished(30000);
        }
        if (HasFailure())
            std::cerr << served_.toStdString();
    }

    // What VANTOR_HOME says: the test's folder itself unless a test names
    // a folder in it.
    virtual QString HomeName() const { return home_.path(); }
    // The settings folder that name means.
    QString Settings() const { return QDir(home_.path()).absoluteFilePath(HomeName()); }

    static bool Running(const QProcess& process) { return process.state() != QProcess::NotRunning; }

    // What the simulated bench printed so far.
    const QByteArray& Served()
    {
        served_ += simbench_.readAllStandardOutput();
        return served_;
    }
    // The lines the simulated switch received after the first `from` bytes
    // of the bench's output.
    QList<QByteArray> SwitchLines(qsizetype from = 0)
    {
        QList<QByteArray> lines;
        const QByteArray marker = "AC switch received: ";
        for (const QByteArray& line : Served().mid(from).split('\n')) {
            const qsizetype at = line.indexOf(marker);
            if (at >= 0)
                lines.append(line.mid(at + marker.size()).trimmed());
        }
        return lines;
    }
    // One gdbus call to the program; what gdbus printed.
    QByteArray Gdbus(const QStringList& method)
    {
        return GdbusCall(QStringLiteral("Vantor.Remotecontrol.") + method.first(), method.mid(1));
    }
    // The run state the program tells a client.
    QByteArray TestState()
    {
        return GdbusCall(QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                         {QStringLiteral("Vantor.Remotecontrol"), QStringLiteral("TestState")});
    }
    QByteArray GdbusCall(const QString& member, const QStringList& arguments)
    {
        QProcess gdbus;
        gdbus.setProcessEnvironment(environment_);
        gdbus.start(QStringLiteral("gdbus"),
                    QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                QStringLiteral("Vantor.Remotecontrol"), QStringLiteral("--object-path"),
                                QStringLiteral("/Remotecontrol"), QStringLiteral("--method"), member} +
                        arguments);
        if (!QTest::qWaitFor([&] { return !Running(gdbus); }, 30000))
            return "(still running)";
        return gdbus.readAllStandardOutput().trimmed();
    }
    // Loads the dips test and starts its run through a client that waits for
    // the run's end; returns once the switch has started the run's first
    // step.
    void StartARun(const QString& method = QStringLiteral("TestRun"))
    {
        ASSERT_EQ(Gdbus({QStringLiteral("TestLoadFile"), QStringLiteral("ACDIPS_REMOTE.PLS")}), "(true,)");
        const qsizetype from = Served().size();
        runner_ = std::make_unique<QProcess>();
        runner_->setProcessEnvironment(environment_);
        runner_->start(QStringLiteral("gdbus"),
                       {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                        QStringLiteral("Vantor.Remotecontrol"), QStringLiteral("--object-path"),
                        QStringLiteral("/Remotecontrol"), QStringLiteral("--timeout"), QStringLiteral("600"),
                        QStringLiteral("--method"), QStringLiteral("Vantor.Remotecontrol.") + method});
        ASSERT_TRUE(QTest::qWaitFor([&] { return SwitchLines(from).contains(":INIT"); }, 60000));
    }
    // Sends the signal; true once the program has ended (with its status).
    bool EndedBy(int signal)
    {
        ::kill(static_cast<pid_t>(program_.processId()), signal);
        return QTest::qWaitFor([&] { return !Running(program_); }, 60000);
    }
    // Sends the signal; true once the program says in its log that it took
    // it and started its close-down (false if it ended first).
    bool CloseDownStartedBy(int signal)
    {
        ::kill(static_cast<pid_t>(program_.processId()), signal);
        return Said(QByteArray("Closing down on SIG") + ::sigabbrev_np(signal));
    }
    // True once the program has written `said` to its log (false if it
    // ended first).
    bool Said(const QByteArray& said)
    {
        return QTest::qWaitFor(
                   [&] {
                       log_ += program_.readAllStandardError();
                       return log_.contains(said) || !Running(program_);
                   },
                   30000)
            && log_.contains(said);
    }
    // The lines after `from` hold the safe state, in order: all phases
    // enabled, then the output to the AC source.
    void ExpectSafeLines(qsizetype from)
    {
        // The last lines the bench printed are read once they have come.
        EXPECT_TRUE(QTest::qWaitFor([&] { return SwitchLines(from).contains(":OUTPUT:POWER ACSOURCE"); }, 5000));
        const QList<QByteArray> lines = SwitchLines(from);
        const qsizetype phases = lines.indexOf(":PHASE:ENABLE ALLPH");
        EXPECT_GE(phases, 0);
        EXPECT_GT(lines.indexOf(":OUTPUT:POWER ACSOURCE", phases), phases);
    }
    bool LockFree() const { return !QFile::exists(QDir(Settings()).filePath(QStringLiteral(".vantor.lock"))); }

    QTemporaryDir home_;
    QProcessEnvironment environment_;
    QProcess simbench_;
    QProcess program_;
    std::unique_ptr<QProcess> runner_;
    QByteArray served_;
    QByteArray log_; // what the program wrote to its standard error so far
};

struct ClosingSignal {
    int number;
    const char* name;
};

void PrintTo(const ClosingSignal& c, std::ostream* out)
{
    *out << c.name;
}
const ClosingSignal kClosingSignals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

class SignalsDuringARun : public ProgramProcessOnTheBench, public ::testing::WithParamInterface<ClosingSignal> {};

// The signal stops the run as Stop does (the switch's abort) and runs the
// close-down: the switch is left safe and the program ends with the
// conventional status of the signal.
TEST_P(SignalsDuringARun, StopTheRunAndLeaveTheSwitchSafe)
{
    StartARun();
    const qsizetype from = Served().size();
    ASSERT_TRUE(EndedBy(GetParam().number));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 128 + GetParam().number);
    ExpectSafeLines(from);
    const QList<QByteArray> lines = SwitchLines(from);
    EXPECT_GE(lines.indexOf(":ABORT"), 0);
    EXPECT_LT(lines.indexOf(":ABORT"), lines.indexOf(":PHASE:ENABLE ALLPH"));
    EXPECT_TRUE(LockFree());
}

class SignalsWhenIdle : public ProgramProcessOnTheBench, public ::testing::WithParamInterface<ClosingSignal> {};

TEST_P(SignalsWhenIdle, LeaveTheSwitchSafeAndEndTheProgram)
{
    const qsizetype from = Served().size();
    ASSERT_TRUE(EndedBy(GetParam().number));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 128 + GetParam().number);
    ExpectSafeLines(from);
    EXPECT_TRUE(LockFree());
}

std::string SignalName(const ::testing::TestParamInfo<ClosingSignal>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(ProgramProcess, SignalsDuringARun, ::testing::ValuesIn(kClosingSignals), SignalName);
INSTANTIATE_TEST_SUITE_P(ProgramProcess, SignalsWhenIdle, ::testing::ValuesIn(kClosingSignals), SignalName);

// A step-by-step run waits after its first step; the signal ends it as well.
TEST_F(ProgramProcessOnTheBench, ASignalEndsAStepByStepRunWaitingForItsNextStep)
{
    // Steps of one event in a second, without a delay after them (the
    // file's have two events in twenty seconds and a delay of a second): the
    // first step ends soon.
    const QString file = QDir(home_.path()).filePath(QStringLiteral("ACDIPS_REMOTE.PLS"));
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } shorter[] = {
        {"Test1 Time Information", "StepDuration", "1"},    {"Test1 Time Information", "StepDelay", "0"},
        {"Test1 Number of Events STATE 1", "Initial", "1"}, {"Test1 Number of Events STATE 1", "Final", "1"},
        {"Test1 Number of Events STATE 1", "Current", "1"}, {"Test1 Number of Events STATE 1", "Run Value", "1"},
    };
    for (const auto& value : shorter)
        ASSERT_TRUE(platform::profile::WriteString(QLatin1String(value.section), QLatin1String(value.key),
                                                   QLatin1String(value.value), file));
    StartARun(QStringLiteral("TestStepByStep"));
    // The first step ends and the run waits for the next: the program tells
    // a client the run is paused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TestState() == "(<'4'>,)"; }, 60000));
    const qsizetype from = Served().size();
    ASSERT_TRUE(EndedBy(SIGTERM));
    EXPECT_EQ(program_.exitCode(), 128 + SIGTERM);
    ExpectSafeLines(from);
    EXPECT_GE(SwitchLines(from).indexOf(":ABORT"), 0);
    EXPECT_TRUE(LockFree());
}

// Signals that follow the first, at once or while the close-down runs: the
// run is stopped, the switch is left safe and the port lock freed every
// time, and the program ends with the status of the first signal.
enum class Spacing {
    AtOnce,                 // all sent together
    RestOnceFirstTaken,     // the rest together, once the close-down has started
    EachOnceOneBeforeTaken, // each once the program has said it took the one before
};

struct SignalBurst {
    std::vector<int> numbers; // in the order sent
    Spacing spacing;
    const char* name;
};

void PrintTo(const SignalBurst& burst, std::ostream* out)
{
    *out << burst.name;
}

class SignalBurstsDuringARun : public ProgramProcessOnTheBench, public ::testing::WithParamInterface<SignalBurst> {};

TEST_P(SignalBurstsDuringARun, StopTheRunLeaveTheSwitchSafeAndEndWithTheFirstStatus)
{
    StartARun();
    const qsizetype from = Served().size();
    const pid_t pid = static_cast<pid_t>(program_.processId());
    const std::vector<int>& numbers = GetParam().numbers;
    if (GetParam().spacing == Spacing::AtOnce) {
        for (const int number : numbers)
            ::kill(pid, number);
    } else {
        // Signals sent apart come to a program that has taken the first: the
        // next ones follow once its close-down has started (a wait alone
        // would not say which one a busy machine hands over first). Sent one
        // by one, the third follows once the program has said the second cut
        // its close-down short; it comes while the bench is put safe, or
        // finds the program ended and is not sent.
        ASSERT_TRUE(CloseDownStartedBy(numbers.front())) << log_.toStdString();
        for (std::size_t n = 1; n < numbers.size() && Running(program_); ++n) {
            ::kill(pid, numbers[n]);
            if (GetParam().spacing == Spacing::EachOnceOneBeforeTaken && n == 1) {
                ASSERT_TRUE(Said("Closing down now") || !Running(program_)) << log_.toStdString();
            }
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Running(program_); }, 60000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    if (GetParam().spacing != Spacing::AtOnce) {
        EXPECT_EQ(program_.exitCode(), 128 + GetParam().numbers.front());
    } else {
        // Sent together, they are pending together: the system hands them
        // over in an order of its own, and the one taken first counts.
        std::vector<int> statuses;
        for (const int number : GetParam().numbers)
            statuses.push_back(128 + number);
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), program_.exitCode()), statuses.end())
            << program_.exitCode();
    }
    ExpectSafeLines(from);
    const QList<QByteArray> lines = SwitchLines(from);
    EXPECT_GE(lines.indexOf(":ABORT"), 0);
    EXPECT_LT(lines.indexOf(":ABORT"), lines.indexOf(":PHASE:ENABLE ALLPH"));
    EXPECT_TRUE(LockFree());
}

const SignalBurst kSignalBursts[] = {
    {{SIGTERM, SIGINT}, Spacing::AtOnce, "TwoAtOnce"},
    {{SIGINT, SIGHUP, SIGTERM}, Spacing::AtOnce, "ThreeAtOnce"},
    {{SIGHUP, SIGTERM}, Spacing::RestOnceFirstTaken, "TwoTheSecondDuringTheCloseDown"},
    {{SIGTERM, SIGINT, SIGHUP}, Spacing::RestOnceFirstTaken, "ThreeTheLastTwoTogetherDuringTheCloseDown"},
    {{SIGINT, SIGTERM}, Spacing::EachOnceOneBeforeTaken, "TwoEachOnceTheOneBeforeIsTaken"},
    {{SIGTERM, SIGHUP, SIGINT}, Spacing::EachOnceOneBeforeTaken, "ThreeEachOnceTheOneBeforeIsTaken"},
};

INSTANTIATE_TEST_SUITE_P(ProgramProcess, SignalBurstsDuringARun, ::testing::ValuesIn(kSignalBursts),
                         [](const ::testing::TestParamInfo<SignalBurst>& info) { return std::string(info.param.name); });

// A second signal once the close-down has started, while the simulated
// bench is held still and answers nothing: the close-down still sends the
// safe lines (the bench reads them once it goes on), frees the port lock,
// and the status is that of the first signal.
TEST_F(ProgramProcessOnTheBench, ASecondSignalDuringTheCloseDownStillLeavesTheSwitchSafe)
{
    const qsizetype from = Served().size();
    ::kill(static_cast<pid_t>(simbench_.processId()), SIGSTOP);
    ASSERT_TRUE(CloseDownStartedBy(SIGTERM)) << log_.toStdString();
    ::kill(static_cast<pid_t>(program_.processId()), SIGINT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Running(program_); }, 60000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(LockFree());
    ::kill(static_cast<pid_t>(simbench_.processId()), SIGCONT);
    ExpectSafeLines(from);
}

// The system's signal during a client's run: the run is recorded ABORTED
// by the signal in the report the client asked for, the client's TestRun
// is told so before the program ends, and the switch is left safe.
TEST_F(ProgramProcessOnTheBench, ASignalDuringAClientsRunIsToldToTheClientAndRecordedAborted)
{
    remotetest::Client client(QStringLiteral("client"));
    ASSERT_TRUE(client.Connected());
    const QString report = QDir(home_.path()).filePath(QStringLiteral("SIGNALLED.RPF"));
    EXPECT_EQ(client.Set(QStringLiteral("ReportSaveAfterTest"), true).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(client.Set(QStringLiteral("ReportName"), report).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    const qsizetype from = Served().size();
    QDBusPendingCall run = client.AsyncCall(QStringLiteral("TestRun"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return SwitchLines(from).contains(":INIT"); }, 60000));
    const qsizetype stopFrom = Served().size();
    ASSERT_TRUE(EndedBy(SIGTERM));
    EXPECT_EQ(program_.exitCode(), 128 + SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isFinished(); }, 30000));
    const QString reason = QStringLiteral("Stopped after step 0 of 12 by the system's signal to end the program.");
    // The close's stop line awaits no reply: the record, written before the
    // close-down asks the switch, says what is known then.
    const QString written = QStringLiteral("Stop lines: written to the AC switch, not yet confirmed.");
    EXPECT_EQ(run.reply().errorMessage().toStdString(),
              ("Error 5: The test was aborted: " + reason + " " + written).toStdString());
    ExpectSafeLines(stopFrom);
    QFile saved(report);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << report.toStdString();
    const QByteArray entry = saved.readAll();
    EXPECT_TRUE(entry.contains("ABORTED")) << entry.toStdString();
    EXPECT_TRUE(entry.contains(reason.toUtf8())) << entry.toStdString();
    EXPECT_TRUE(entry.contains(written.toUtf8())) << entry.toStdString();
    EXPECT_TRUE(LockFree());
}

// VANTOR_HOME names a folder relative to the one the program started in:
// the run's unsaved results are kept at a client's Quit in that folder,
// under the name the program's log gives, and the Quit closes the program.
class ProgramOnARelativeSettingsFolder : public ProgramProcessOnTheBench {
protected:
    QString HomeName() const override { return QStringLiteral("home"); }
};

TEST_F(ProgramOnARelativeSettingsFolder, KeepsAStoppedRunsResultsThereAtQuit)
{
    StartARun();
    ASSERT_EQ(Gdbus({QStringLiteral("TestStop")}), "()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Running(*runner_); }, 60000));
    EXPECT_EQ(Gdbus({QStringLiteral("Quit")}), "()") << log_.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Running(program_); }, 60000));
    log_ += program_.readAllStandardError();

    const QString folder = home_.path() + QStringLiteral("/home/");
    const QRegularExpression kept(QStringLiteral("The report with unsaved results was kept in (.*)"));
    const QRegularExpressionMatch said = kept.match(QString::fromUtf8(log_));
    ASSERT_TRUE(said.hasMatch()) << log_.toStdString();
    const QString path = said.captured(1).trimmed();
    EXPECT_TRUE(path.startsWith(folder + QStringLiteral("Recovered report "))) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.contains("Dips through the AC switch driven by automation")) << content.toStdString();
    EXPECT_TRUE(content.contains("ABORTED")) << content.toStdString();
    EXPECT_TRUE(LockFree());
}

} // namespace
