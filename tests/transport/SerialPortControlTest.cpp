#include "SerialTestSupport.h"

#include "common/VbError.h"
#include "platform/serial/SerialPortControl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "tests/support/ErrorOf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <csignal>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <ostream>
#include <string>
#include <utility>

using namespace transporttest;
using platform::serial::SerialPortControl;

namespace {

using testsupport::ErrorOf;

class SerialPortControlTest : public SerialFixture {};

TEST_F(SerialPortControlTest, PortNumbersMapThroughSerialIni)
{
    EXPECT_EQ(SerialPortControl::DevicePath(kPort), link->SlavePath());
    EXPECT_EQ(SerialPortControl::DevicePath(7), QStringLiteral("/dev/ttyS6"));
}

TEST_F(SerialPortControlTest, ErrorsCarryTheControlsNumbers)
{
    SerialPortControl port;
    EXPECT_EQ(ErrorOf([&] { port.SetCommPort(0); }), 8002);
    EXPECT_EQ(ErrorOf([&] { port.Input(); }), 8012);
    EXPECT_EQ(ErrorOf([&] { port.Output(QStringLiteral("x")); }), 8012);
    EXPECT_EQ(ErrorOf([&] { port.InBufferCount(); }), 8012);
    EXPECT_EQ(ErrorOf([&] { port.SetSettings(QStringLiteral("9600,X,8,1")); }), 380);
    EXPECT_EQ(ErrorOf([&] { port.SetSettings(QStringLiteral(" 9600,N,8,")); }), 380);
    EXPECT_EQ(ErrorOf([&] { port.SetHandshaking(4); }), 380);
    EXPECT_EQ(port.Settings(), QStringLiteral("9600,n,8,1"));

    port.SetCommPort(kPort);
    port.SetPortOpen(true);
    EXPECT_EQ(ErrorOf([&] { port.SetPortOpen(true); }), 8005);
    EXPECT_EQ(ErrorOf([&] { port.SetCommPort(1); }), 8000);
    port.SetPortOpen(false);
    port.SetPortOpen(false); // closing a closed port is no error

    SerialPortControl missing;
    missing.SetCommPort(9); // /dev/ttyS8 is not there
    const int openError = ErrorOf([&] { missing.SetPortOpen(true); });
    EXPECT_NE(openError, 0);
    EXPECT_FALSE(missing.PortOpen());
}

TEST_F(SerialPortControlTest, InputHonoursInputLenAndCountsWaitingCharacters)
{
    SerialPortControl port;
    port.SetCommPort(kPort);
    port.SetPortOpen(true);
    instrument.InjectOutput("ABC");
    QElapsedTimer timer;
    timer.start();
    while (port.InBufferCount() < 3 && timer.elapsed() < 30000)
        QThread::msleep(1);
    EXPECT_EQ(port.InBufferCount(), 3);
    port.SetInputLen(1);
    EXPECT_EQ(port.Input(), QStringLiteral("A"));
    port.SetInputLen(0);
    EXPECT_EQ(port.Input(), QStringLiteral("BC"));
    EXPECT_EQ(port.Input(), QString());
    port.Output(QByteArray("\x06\x11\x13\xff", 4)); // every byte value passes unchanged
    timer.restart();
    while (instrument.RawInput().size() < 4 && timer.elapsed() < 30000)
        QThread::msleep(1);
    EXPECT_EQ(instrument.RawInput(), QByteArray("\x06\x11\x13\xff", 4));
}

// A reopen keeps what the line brought in: the input that waited before
// the close, taken into the control or still in the device, and what came
// while the port was closed. An open by PortOpen starts empty.
TEST_F(SerialPortControlTest, AReopenKeepsWhatTheLineBroughtInAndAnOpenStartsEmpty)
{
    SerialPortControl port;
    port.SetCommPort(kPort);
    port.SetPortOpen(true);
    instrument.InjectOutput("A\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.InBufferCount() == 3; }, 30000));
    instrument.InjectOutput("B\r\n");
    ASSERT_TRUE(link->WaitForRepliesGiven(30000)); // in the device, not yet taken
    port.Reopen();
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(port.Input(), QStringLiteral("A\r\nB\r\n"));

    port.SetPortOpen(false);
    instrument.InjectOutput("C\r\n"); // while nobody listens
    ASSERT_TRUE(link->WaitForRepliesGiven(30000));
    port.Reopen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.InBufferCount() == 3; }, 30000));
    EXPECT_EQ(port.Input(), QStringLiteral("C\r\n"));

    instrument.InjectOutput("D\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.InBufferCount() == 3; }, 30000));
    instrument.InjectOutput("E\r\n");
    ASSERT_TRUE(link->WaitForRepliesGiven(30000));
    port.SetPortOpen(false);
    port.SetPortOpen(true);
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_EQ(port.Input(), QString());
}

// The lock file the serial layer makes for a device in the system's lock
// folder: "LCK.." and the name below /dev/ with "/" as "_".
QString LockFileFor(const QString& device)
{
    QString name = device.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("/var/lock/LCK..") + name;
}

// A program that is not this one, holding a device's lock in its name for
// `seconds`. It is reaped as soon as it ends, so its lock is stale from then
// on, as another program's is.
class LockHolder {
public:
    LockHolder(const QString& lockFile, const char* seconds)
        : lockFile_(lockFile)
    {
        char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>(seconds), nullptr};
        if (::posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ) != 0)
            return;
        reaper_ = std::thread([pid = pid_] {
            int status = 0;
            ::waitpid(pid, &status, 0);
        });
        // A lock another program left behind when it was killed names a
        // process that has ended: the holder's lock takes its place.
        QFile file(lockFile_);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray::number(pid_) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    ~LockHolder()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
        if (reaper_.joinable())
            reaper_.join();
        QFile::remove(lockFile_);
    }
    pid_t Pid() const { return pid_; }
    bool Holds() const
    {
        QFile file(lockFile_);
        return pid_ > 0 && file.open(QIODevice::ReadOnly) && file.readLine().trimmed() == QByteArray::number(pid_);
    }
    // The holder ends, leaving its lock file behind: the lock is stale once
    // it has been reaped, which this waits for.
    void End()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
        if (reaper_.joinable())
            reaper_.join();
        pid_ = -1;
    }

private:
    QString lockFile_;
    pid_t pid_ = -1;
    std::thread reaper_;
};

// Another program's lock on the device's name refuses the open; the failure
// says which device, where it was named and who holds it, and the message
// of a failed port set-up gives it.
TEST_F(SerialPortControlTest, AnOpenRefusedByAnotherProgramsLockNamesTheDeviceAndTheHolder)
{
    const QString lockFile = LockFileFor(link->SlavePath());
    LockHolder holder(lockFile, "30");
    ASSERT_TRUE(holder.Holds()) << lockFile.toStdString();
    SerialPortControl port;
    port.SetCommPort(kPort);
    QString failure;
    try {
        port.SetPortOpen(true);
        ADD_FAILURE() << "opened";
    } catch (const VbError& e) {
        failure = e.Description();
    }
    EXPECT_FALSE(port.PortOpen());
    EXPECT_TRUE(failure.contains(link->SlavePath())) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("COM%1 in [PORTS] of SERIAL.INI").arg(kPort))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("locked by process %1 (sleep)").arg(holder.Pid()))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(lockFile)) << failure.toStdString();
    EXPECT_EQ(SerialPortControl::OpenFailure(kPort), failure);
}

// A program that holds the device's lock for a moment and drops it (as
// programs probing a port do) delays the open, never fails it.
TEST_F(SerialPortControlTest, ALockHeldForAMomentOnlyDelaysTheOpen)
{
    const QString lockFile = LockFileFor(link->SlavePath());
    LockHolder holder(lockFile, "30");
    ASSERT_TRUE(holder.Holds()) << lockFile.toStdString();
    // The holder goes in the open's first wait for the lock, whenever that
    // comes: its lock is stale then. The wait's time costs nothing.
    struct EndInTheWait : testsupport::SkipWaitsClock {
        std::function<void()> atWait;
        void SleepUntil(qint64 deadline, const platform::WakeOn& wake) override
        {
            if (atWait)
                std::exchange(atWait, nullptr)();
            SkipWaitsClock::SleepUntil(deadline, wake);
        }
    } clock;
    bool ended = false;
    clock.atWait = [&] {
        holder.End();
        ended = true;
    };
    ScopedClock useClock(clock);
    SerialPortControl port;
    port.SetCommPort(kPort);
    EXPECT_EQ(ErrorOf([&] { port.SetPortOpen(true); }), 0) << SerialPortControl::OpenFailure(kPort).toStdString();
    EXPECT_TRUE(ended) << "the open did not wait for the lock";
    EXPECT_TRUE(port.PortOpen());
    EXPECT_TRUE(SerialPortControl::OpenFailure(kPort).isEmpty());
}

// A lock file whose process has ended (a lock another user's program left
// where this user may not remove it) is told as such, with the file and its
// owner; a live holder, or one of another machine, is told as the holder.
TEST(SerialPortLockFailure, ALockOfAProcessThatEndedNamesTheFileAndItsOwner)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    pid_t dead = -1;
    {
        char* const argv[] = {const_cast<char*>("true"), nullptr};
        ASSERT_EQ(::posix_spawnp(&dead, "true", nullptr, nullptr, argv, environ), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(dead, &status, 0), dead);
    }
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QString lockFile = dir.filePath(QStringLiteral("LCK..ttyS9"));
    auto write = [&](const QByteArray& bytes) {
        QFile file(lockFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    write(QByteArray::number(dead) + "\nvantor\n" + host + "\n");
    QString failure = SerialPortControl::LockFailure(lockFile);
    EXPECT_TRUE(failure.contains(QStringLiteral("was left by process %1 (vantor), which has ended").arg(dead)))
        << failure.toStdString();
    EXPECT_TRUE(failure.contains(lockFile)) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("belongs to the user ") + QFileInfo(lockFile).owner()))
        << failure.toStdString();
    EXPECT_FALSE(failure.contains("locked by")) << failure.toStdString();

    write(QByteArray::number(::getpid()) + "\nvantor\n" + host + "\n");
    failure = SerialPortControl::LockFailure(lockFile);
    EXPECT_EQ(failure, QStringLiteral("the device is locked by process %1 (vantor) through %2").arg(::getpid()).arg(lockFile));

    write(QByteArray::number(dead) + "\nvantor\nanother-machine.example\n");
    failure = SerialPortControl::LockFailure(lockFile);
    EXPECT_EQ(failure, QStringLiteral("the device is locked by process %1 (vantor) through %2").arg(dead).arg(lockFile));

    EXPECT_EQ(SerialPortControl::LockFailure(dir.filePath(QStringLiteral("none"))), QString());
}

// A device that is not there is refused before its name is locked: a
// pseudo-terminal that has gone leaves its name to the next one, whose
// program must not meet a lock of ours in it.
TEST_F(SerialPortControlTest, AnOpenOfADeviceThatIsNotThereLocksNothing)
{
    const QString gone = QStringLiteral("/dev/pts/987654");
    ASSERT_FALSE(QFileInfo::exists(gone));
    ASSERT_TRUE(platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM8"), gone,
                                               QStringLiteral("SERIAL.INI")));
    const QString lockFolder = QFileInfo(LockFileFor(gone)).path();
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(lockFolder).constData(), IN_CREATE), 0);
    SerialPortControl port;
    port.SetCommPort(8);
    EXPECT_EQ(ErrorOf([&] { port.SetPortOpen(true); }), 8002);
    EXPECT_TRUE(SerialPortControl::OpenFailure(8).contains(gone)) << SerialPortControl::OpenFailure(8).toStdString();
    EXPECT_TRUE(SerialPortControl::OpenFailure(8).contains(QStringLiteral("No such file or directory")));
    QStringList created;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0)
                created << QString::fromLocal8Bit(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_FALSE(created.contains(QFileInfo(LockFileFor(gone)).fileName())) << created.join(' ').toStdString();
}

// The shipped SERIAL.INI lands in an empty settings directory at the first
// start, explains the map to whoever opens it, and maps no port.
TEST(SerialIniDefault, InstalledOnFirstStartAndMapsNothing)
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("VANTOR_HOME");
    qputenv("VANTOR_HOME", home.path().toUtf8());
    platform::profile::InstallDefaultFiles();
    QFile installed(home.path() + QStringLiteral("/SERIAL.INI"));
    const bool opened = installed.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(installed.readAll());
    const QStringList keys = platform::profile::KeyNames(QStringLiteral("PORTS"), QStringLiteral("SERIAL.INI"));
    QStringList devices;
    for (int port = 1; port <= 3; ++port)
        devices << SerialPortControl::DevicePath(port);
    qputenv("VANTOR_HOME", savedHome);

    ASSERT_TRUE(opened);
    EXPECT_TRUE(text.contains(QStringLiteral("[PORTS]")));
    EXPECT_TRUE(text.contains(QStringLiteral("COM<n>")));
    EXPECT_TRUE(text.contains(QStringLiteral("/dev/ttyS<n-1>")));
    EXPECT_TRUE(text.contains(QStringLiteral(";COM1=/dev/ttyUSB0")));
    EXPECT_TRUE(keys.isEmpty()) << keys.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(devices, QStringList({"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"}));
}

// How an event that asks a box of its own is served while a box taker's
// code runs.
enum class ServedBy { TheSerialWait, DoEvents, TheEventLoopAlone };

struct ServedBoxCase {
    const char* name;
    ServedBy by;
    bool operatorAnswers; // else the box taker keeps the box
};

void PrintTo(const ServedBoxCase& c, std::ostream* out)
{
    *out << c.name;
}

class BoxOfAServedEvent : public SerialFixture, public ::testing::WithParamInterface<ServedBoxCase> {};

// A box taker's code (an instrument's errors logged, not shown) waits on
// its port serving the window's events. An event served there (a click, a
// client's call, a stop) asks its own question: the operator answers it,
// as when DoEvents serves it. The taker keeps the boxes of its own code
// alone, which code run straight from the event loop is part of.
TEST_P(BoxOfAServedEvent, IsAnsweredByTheOperatorOnlyWhenServedWithin)
{
    const ServedBoxCase& c = GetParam();
    SerialPortControl port;
    port.SetCommPort(kPort);
    port.SetPortOpen(true);
    ui::TestResponder& responder = ui::TestResponder::Instance();
    responder.Clear();
    if (c.operatorAnswers)
        responder.QueueMsgBoxResult(ui::vbYes);
    QStringList taken;
    const ui::BoxTaker taker([&taken](const QString& title, const QString& prompt) {
        taken.append(title + QStringLiteral(": ") + prompt);
        return true;
    });
    int result = 0;
    QMetaObject::invokeMethod(
        qApp, [&result] { result = ui::MsgBox(QStringLiteral("Go on?"), ui::vbYesNo, QStringLiteral("Event")); },
        Qt::QueuedConnection);
    switch (c.by) {
    case ServedBy::TheSerialWait:
        port.WaitForInputServingEvents(platform::CurrentClock().NowMilliseconds() + 5000);
        break;
    case ServedBy::DoEvents:
        ui::DoEvents();
        break;
    case ServedBy::TheEventLoopAlone:
        QCoreApplication::processEvents();
        break;
    }
    if (c.operatorAnswers) {
        EXPECT_EQ(result, ui::vbYes);
        EXPECT_EQ(taken, QStringList());
        ASSERT_EQ(responder.Shown().size(), 1);
        EXPECT_EQ(responder.Shown()[0].prompt, QStringLiteral("Go on?"));
    } else {
        EXPECT_EQ(result, ui::vbNo);
        EXPECT_EQ(taken, QStringList{QStringLiteral("Event: Go on?")});
        EXPECT_TRUE(responder.Shown().isEmpty());
    }
    EXPECT_EQ(responder.Pending(), 0);
    responder.Clear();
}

INSTANTIATE_TEST_SUITE_P(ServedWaits, BoxOfAServedEvent,
                         ::testing::Values(ServedBoxCase{"InTheSerialWait", ServedBy::TheSerialWait, true},
                                           ServedBoxCase{"ByDoEvents", ServedBy::DoEvents, true},
                                           ServedBoxCase{"StraightFromTheEventLoop", ServedBy::TheEventLoopAlone,
                                                         false}),
                         [](const ::testing::TestParamInfo<ServedBoxCase>& info) { return std::string(info.param.name); });

} // namespace
