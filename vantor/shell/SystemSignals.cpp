#include "vantor/shell/SystemSignals.h"

#include "vantor/base/Globals.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/shell/Main.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array kClosingSignals = {SIGTERM, SIGHUP, SIGINT};

int signalPipe[2] = {-1, -1};
std::atomic<int> signalsCaught{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler counts without a lock");
int endingSignal = 0;

// Only async-signal-safe calls here: the first signal is handed to the event
// loop, a second one ends the process without waiting for the close-down.
void OnClosingSignal(int signal)
{
    if (signalsCaught.fetch_add(1) > 0)
        ::_exit(128 + signal);
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &number, 1);
    errno = savedErrno;
}

void CloseOnSignal(QSocketNotifier* notifier)
{
    unsigned char number = 0;
    if (::read(signalPipe[0], &number, 1) != 1)
        return;
    notifier->setEnabled(false);
    endingSignal = number;
    ClosingForTheSystem = true;
    // The window's close asks nothing now; a running test is stopped and the
    // close comes back once the run has returned. The close-down ends the
    // program.
    if (Pulse1)
        Pulse1->close();
    else
        EndAfterSignalCloseDown();
}

} // namespace

void CloseDownOnSystemSignals()
{
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return; // the signals keep their default action: the program ends at once
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] { CloseOnSignal(notifier); });

    struct sigaction action = {};
    action.sa_handler = OnClosingSignal;
    sigemptyset(&action.sa_mask);
    // A call the signal interrupts goes on: the program's waits and the
    // serial links are not written to expect EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : kClosingSignals)
        ::sigaction(signal, &action, nullptr);
}

void EndAfterSignalCloseDown()
{
    if (endingSignal != 0)
        EndProgram(128 + endingSignal);
}
