#include "vantor/model/WorkTurn.h"

#include "platform/ui/ModalDialogs.h"
#include "vantor/base/Globals.h"
#include "vantor/model/RunOutcome.h"

#include <QCoreApplication>
#include <QTimer>
#include <deque>
#include <utility>
#include <vector>

namespace {

struct Queued {
    WorkTurn::Kind kind;
    std::function<void()> start;
    WorkTurn::Dropped dropped;
};

std::deque<Queued>& Waiting()
{
    static std::deque<Queued> queued;
    return queued;
}

// The turns held now, the innermost last: the modal windows open when
// each was taken.
std::vector<int>& Turns()
{
    static std::vector<int> turns;
    return turns;
}

// The close that waits for the work under way, and whether one does.
std::function<void()> closeAfterTheWork;
bool closeWaits = false;
bool nextPosted = false;
// The close-down has begun: it holds the turn, or has returned and the
// program ends.
bool programCloses = false;
// Why work is not started once the program closes.
const QString kProgramCloses = QStringLiteral("the program closes");

void StartNext();

// The next work starts from the event loop, not from the destructor of the
// turn before: what returned first unwinds to its caller.
void StartNextSoon()
{
    if (nextPosted || !QCoreApplication::instance())
        return;
    nextPosted = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        nextPosted = false;
        StartNext();
    });
}

void StartNext()
{
    if (!Turns().empty())
        return; // the turn's return starts it
    if (closeWaits) {
        closeWaits = false;
        // The close takes no turn of its own: it is what the work waited
        // for, and its close-down takes the turn itself.
        const std::function<void()> close = std::exchange(closeAfterTheWork, nullptr);
        if (close)
            close();
        return;
    }
    if (Waiting().empty())
        return;
    Queued next = std::move(Waiting().front());
    Waiting().pop_front();
    const WorkTurn turn;
    next.start();
}

void Drop(const QString& why, bool runsOnly)
{
    // A dropped work's caller, told, may queue other work: only what was
    // queued now is dropped.
    std::deque<Queued> dropped;
    std::deque<Queued> kept;
    for (Queued& queued : std::exchange(Waiting(), {}))
        (runsOnly && queued.kind != WorkTurn::Kind::Run ? kept : dropped).push_back(std::move(queued));
    Waiting() = std::move(kept);
    for (const Queued& queued : dropped)
        if (queued.dropped)
            queued.dropped(why);
}

} // namespace

WorkTurn::WorkTurn(Holder holder)
{
    Turns().push_back(ui::ModalDialogsOpen());
    if (holder == Holder::CloseDown) {
        programCloses = true;
        Drop(kProgramCloses, false);
    }
}

WorkTurn::~WorkTurn()
{
    Turns().pop_back();
    if (Turns().empty() && (closeWaits || !Waiting().empty()))
        StartNextSoon();
}

bool WorkTurn::Busy()
{
    return !Turns().empty() && ui::ModalDialogsOpen() <= Turns().back();
}

bool WorkTurn::MustWait()
{
    // A person's window over the work serves what comes at once.
    if (!Turns().empty() && ui::ModalDialogsOpen() > Turns().back())
        return false;
    return !Turns().empty() || closeWaits || !Waiting().empty();
}

WorkTurn::When WorkTurn::WhenWorkStarts(Asker asker)
{
    if (asker == Asker::Program) {
        // The program's own work waits for a run that goes on too: the run
        // pays what the instruments owe itself. The questions of its end
        // hold nothing once a person's box is open over them.
        if (ProgramCloses() || ClosingForTheSystem)
            return When::Never;
        if (RunGoingOn() || MustWait())
            return When::InItsTurn;
        return When::Now;
    }
    // Nothing waits for the close-down: the program ends with it.
    if (ProgramCloses())
        return When::Never;
    // While a run goes on, what it refuses stays refused at once.
    if (RunUnderWay())
        return When::BesideTheRun;
    return MustWait() ? When::InItsTurn : When::Now;
}

void WorkTurn::Start(Kind kind, std::function<void()> start, Dropped dropped)
{
    switch (WhenWorkStarts(Asker::KeyOrCall)) {
    case When::Never:
        if (dropped)
            dropped(kProgramCloses);
        return;
    case When::InItsTurn:
        Queue(kind, std::move(start), std::move(dropped));
        return;
    case When::Now:
    case When::BesideTheRun:
        break;
    }
    const WorkTurn turn;
    start();
}

void WorkTurn::Queue(Kind kind, std::function<void()> start, Dropped dropped)
{
    Waiting().push_back(Queued{kind, std::move(start), std::move(dropped)});
    if (Turns().empty())
        StartNextSoon();
}

void WorkTurn::DropQueued(const QString& why)
{
    Drop(why, false);
}

void WorkTurn::DropQueuedRuns(const QString& why)
{
    Drop(why, true);
}

void WorkTurn::CloseAfterTheWork(const QString& why, std::function<void()> close)
{
    closeWaits = true;
    closeAfterTheWork = std::move(close);
    Drop(why, false);
    if (Turns().empty())
        StartNextSoon();
}

bool WorkTurn::CloseWaits()
{
    return closeWaits;
}

bool WorkTurn::ProgramCloses()
{
    return closeWaits || programCloses;
}

void WorkTurn::ProgramStarts()
{
    programCloses = false;
}
