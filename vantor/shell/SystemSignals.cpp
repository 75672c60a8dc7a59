#include "vantor/shell/SystemSignals.h"

#include "common/VbError.h"
#include "platform/clock/Clock.h"
#include "platform/serial/LastResortLines.h"
#include "platform/serial/SystemClose.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/automation/RemotecontrolServer.h"
#include "vantor/base/Globals.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RecoveryFiles.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/WindowViews.h"
#include "vantor/shell/CloseDownSystem.h"
#include "vantor/shell/Main.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <semaphore.h>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array kClosingSignals = {SIGTERM, SIGHUP, SIGINT};

// What the close-down on a signal may take: stopping the run, keeping what
// is unsaved, putting the bench safe. Past it the bench is put safe and the
// program ends, whatever it still waits for.
constexpr int kCloseDownLimitMs = 10000;
// The program's thread cuts its close-down this much before the limit, so
// that the last resort (at the limit) only acts when that thread is held.
constexpr int kLastResortMarginMs = 2000;
// How often the close-down looks at the program's clock for its limit.
constexpr int kCloseDownLookMs = 100;

int signalPipe[2] = {-1, -1};
// The first signal gives the exit status; later ones only hurry the close.
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores without a lock");
bool closing = false;
QPointer<QTimer> closeDownLimit;
// The program's clock at the limit's cut; 0 without a close-down on a signal.
qint64 closeDownCutAt = 0;

// The last resort: woken by the first signal, it waits the limit in real
// time on a thread of its own and ends the program unless the close-down
// has. Everything it reads is atomic; it writes only to the devices.
sem_t lastResortWake;
std::atomic<bool> lastResortReady{false};
std::atomic<int> lastResortAfterMs{kCloseDownLimitMs};
std::atomic<bool> closeDownEnded{false};
// Bumped when the signals taken are dropped: a last resort already waiting
// belongs to a close-down that is no more.
std::atomic<unsigned> closeDownNumber{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free,
              "the last resort reads without a lock");

void LastResort()
{
    for (;;) {
        while (::sem_wait(&lastResortWake) != 0) {
        }
        const unsigned number = closeDownNumber.load();
        timespec until{};
        ::clock_gettime(CLOCK_MONOTONIC, &until);
        const int afterMs = lastResortAfterMs.load();
        until.tv_sec += afterMs / 1000;
        until.tv_nsec += static_cast<long>(afterMs % 1000) * 1'000'000L;
        if (until.tv_nsec >= 1'000'000'000L) {
            until.tv_sec += 1;
            until.tv_nsec -= 1'000'000'000L;
        }
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
        const int signal = firstSignal.load();
        if (signal == 0 || closeDownEnded.load() || closeDownNumber.load() != number)
            continue;
        platform::serial::WriteLastResortLines();
        LastResortEnd(128 + signal);
    }
}

// Only async-signal-safe calls here: every signal is handed to the event
// loop through the pipe, which never blocks (once it is full, what it holds
// is enough to act on).
void OnClosingSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    const bool first = firstSignal.compare_exchange_strong(none, signal);
    // A read that only drains replies due to resends ends at once.
    platform::serial::MarkSystemClose(true);
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &number, 1);
    if (first && lastResortReady.load())
        ::sem_post(&lastResortWake);
    errno = savedErrno;
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    default: return "a signal";
    }
}

// Signals taken and not yet acted on are dropped: the next one is a first.
void ForgetTheSignals()
{
    unsigned char numbers[64];
    while (::read(signalPipe[0], numbers, sizeof numbers) > 0) {
    }
    ForgetTheSignalCloseDown();
}

// A later signal, or the time limit: the waits and questions left are cut,
// never the safe state. The run is stopped, what no file holds is kept, the
// bench is put safe and its links closed, and the program ends.
void EndCloseDownNow()
{
    if (ProgramEnded)
        return;
    qWarning("Closing down now: the bench is put safe");
    ui::SetNoOneToAnswer(true);
    // The run has not returned to its press, and will not: its end is
    // recorded here, so that the report (or its recovery file) holds it and
    // the client that started it is told how it ended.
    SkipOnError([] { RecordRunCutShort(); });
    KeepChangedTest();
    KeepUnsavedReport();
    AnswerEndedStartCalls();
    SkipOnError([] { PutBenchSafe(); });
    EndAfterSignalCloseDown();
}

void StartCloseDown(int signal)
{
    closing = true;
    ClosingForTheSystem = true;
    qWarning("Closing down on %s", SignalName(signal));
    // No one answers from now on: a question open now is closed as its
    // Cancel closes it, and the close it belongs to goes on as the system's.
    ui::SetNoOneToAnswer(true);
    // The limit is read on the program's clock, as its waits are, so a
    // wait that the clock hurries cannot outlast it.
    const qint64 deadline = platform::CurrentClock().NowMilliseconds() + kCloseDownLimitMs - kLastResortMarginMs;
    closeDownCutAt = deadline;
    closeDownLimit = new QTimer(qApp);
    QObject::connect(closeDownLimit.data(), &QTimer::timeout, [deadline] {
        if (platform::CurrentClock().NowMilliseconds() < deadline)
            return;
        closeDownLimit->stop();
        EndCloseDownNow();
    });
    closeDownLimit->start(kCloseDownLookMs);
    // A close under way (its question just closed, or waiting for the run
    // it stopped) finishes by itself, asking nothing more.
    if (CloseUnderWay())
        return;
    // The window's close asks nothing now; a running test is stopped and the
    // close comes back once the run has returned. The close-down ends the
    // program.
    if (Pulse1)
        Pulse1->close();
    else
        EndAfterSignalCloseDown();
}

void CloseOnSignal()
{
    unsigned char numbers[64];
    qsizetype taken = 0;
    for (ssize_t got = 0; (got = ::read(signalPipe[0], numbers, sizeof numbers)) > 0;)
        taken += got;
    if (taken == 0 || ProgramEnded)
        return;
    if (!closing) {
        StartCloseDown(firstSignal.load());
        if (taken == 1)
            return;
    }
    EndCloseDownNow();
}

} // namespace

void CloseDownOnSystemSignals()
{
    if (signalPipe[0] >= 0) {
        ForgetTheSignals();
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return; // the signals keep their default action: the program ends at once
    // The one thread besides the program's: it only waits, and at the end
    // writes to the devices and ends the program.
    if (::sem_init(&lastResortWake, 0, 0) == 0) {
        std::thread(LastResort).detach();
        lastResortReady = true;
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { CloseOnSignal(); });

    struct sigaction action = {};
    action.sa_handler = OnClosingSignal;
    sigemptyset(&action.sa_mask);
    // A call the signal interrupts goes on: the program's waits and the
    // serial links are not written to expect EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : kClosingSignals)
        ::sigaction(signal, &action, nullptr);
}

void ForgetTheSignalCloseDown()
{
    closing = false;
    ClosingForTheSystem = false;
    ++closeDownNumber;
    closeDownEnded = false;
    firstSignal = 0;
    platform::serial::MarkSystemClose(false);
    delete closeDownLimit.data();
    closeDownCutAt = 0;
}

void (*LastResortEnd)(int exitCode) = [](int exitCode) { ::_exit(exitCode); };

void SetLastResortAfterMs(int milliseconds)
{
    lastResortAfterMs = milliseconds;
}

qint64 SignalCloseDownCutAt()
{
    return closing ? closeDownCutAt : 0;
}

void EndAfterSignalCloseDown()
{
    const int signal = firstSignal.load();
    if (signal == 0)
        return;
    closeDownEnded = true;
    // The close-down is over: its time limit has nothing left to cut.
    delete closeDownLimit.data();
    EndProgram(128 + signal);
}
