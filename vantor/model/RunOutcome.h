#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

class CTestInfo;

// Who stopped a run before its end.
enum class RunStopOrigin { Operator, Client, Close, Quit, Signal };

// What ended a run.
enum class RunEnding {
    None,              // no end yet: the run is under way, or none has run
    Passed,            // every step ran and every command was accepted
    EutFailed,         // the EUT failed (the operator's answer, the instrument's EUT check)
    Stopped,           // stopped before its last step; RunOutcome::stoppedBy says by whom
    ContinuousStopped, // the operator's or the client's Stop ended a continuous test
    InstrumentFault,   // an instrument refused or failed, asked to stop the run, or its link was lost
    Refused,           // refused before its first command (validation, values, a closed link)
};

// Where the run stands. The program's RunState word holds it (0 stopped,
// 1 running, 3 finished, 4 paused); only the Mark functions below write that
// word, and it is read only as the phase (CurrentRunPhase and the queries
// beside it). A stopped run whose press has not returned is in the questions
// of its end (the stop's, an error box's).
enum class RunPhase {
    None,           // no run: none began, or a start was refused
    UnderWay,       // running
    Paused,         // paused, or a step-by-step run waiting after a step
    InItsQuestions, // stopped, its end still being handled by its press
    Ended,          // its end handled: the report entry made, the window back to editing
};

// The one record of the run under way, or of the last run: who stopped it,
// how it ended and why. The test's status and comment, the window's
// verdict, the report entry, TestStatus, the links' gate and every start
// call's answer are derived from it.
struct RunOutcome {
    RunEnding end = RunEnding::None;
    // Who stopped the run; set once, by the stop, before its stop lines go
    // out: the links' gate reads it. It stays when the EUT's failure takes
    // the stop's place as the end.
    std::optional<RunStopOrigin> stoppedBy;
    // What happened, as the comment of the report entry and the answer to
    // the start call say it; empty for a pass.
    QString reason;
    // The report's status text: "PASS", "FAIL", "ABORTED", or an
    // instrument's own status text that begins with one of these.
    QString status;
    // The test's comment before a stop added its note.
    QString commentsBefore;
    // The test a client's refused start was for (end Refused): it reads as
    // not run, with the refusal as its status for the client.
    std::weak_ptr<CTestInfo> refusedTest;
    // The end the command checks under way found (an instrument's refusal,
    // a query left unanswered, a lost link) before it is recorded as the
    // run's: every later check raises it again, and the run's gate refuses
    // further lines with it. The first found stands until the checks begin
    // again.
    QString endFound;
    // The notes the record holds on one subject each (an instrument's stop
    // lines), by subject, as the record says them now: a later note on the
    // same subject takes the place of the one before.
    QHash<QString, QString> notesAbout;

    bool Passed() const { return end == RunEnding::None || end == RunEnding::Passed || end == RunEnding::ContinuousStopped; }
    bool Aborted() const { return !Passed() && end != RunEnding::EutFailed; }
};

// A new run begins: no end yet, no one has stopped it, the test's status
// "PASS" as every run starts.
void BeginRunOutcome();

// Records how the run ended; the one writer of the record's end, of the
// test's status and, for an end that is no pass, of its comment (a stop
// adds its note to the operator's comment; another end replaces it with
// its reason). The window is told through its hook. `status` replaces the
// status text an instrument gives its own. A run in its press keeps the
// first end recorded, except the EUT's failure, which the operator reports
// after a stop and which takes the stop's place; outside a press (an
// instrument's error while no run of the window is under way) the end
// recorded last stands, as the test's status. Whether it was recorded.
bool EndRun(RunEnding end, const QString& reason = QString(), const QString& status = QString());

// Records the end the command checks found; the first stands.
void RecordEndFound(const QString& reason);
// The command checks begin: nothing found yet.
void ForgetEndFound();

// Records who stops the run under way; the first stop stands.
void RecordWhoStoppedTheRun(RunStopOrigin origin);
// A start claims the run: the stop of the run before is not its own.
void ForgetWhoStoppedTheRun();

// A client's start was refused before it began a run: the test reads as
// one not yet run and the run as stopped, so that neither the status nor
// the state of an earlier run reads as the outcome of the request; the
// record's end is the refusal, and TestStatus gives it.
void RecordRefusedStart(const QString& refusal);
// The refusal of the client's start that `test` reads as, while it reads
// as not run since; empty otherwise.
QString RefusalOfStart(const CTestInfo& test);

// Adds what the end of the run left undone (a line the bench did not get)
// to the recorded end: its reason, and the test's comment. Said once.
void AddToRunRecord(const QString& note);

// The record's note on `about` (an instrument's stop lines): the first is
// added as AddToRunRecord adds a note; a later one takes the place of the
// one before, wherever the record says it (the reason, the test's comment,
// the run's report entry once made), or is added when that was taken out.
void RecordRunNote(const QString& about, const QString& note);
// The same, only where the record of the run under way, or of the last
// run, holds a note on `about`: no note is added, nor one changed once a
// new run has begun.
void ReviseRunNote(const QString& about, const QString& note);

const RunOutcome& CurrentRunOutcome();

// Whether the run under way has ended or been stopped, whatever still runs
// of it: once this holds, nothing more of the run may go to an instrument
// but the stop lines and the close-down's safe lines.
bool RunStopped();

// The run's phase, and the functions that move it on.
RunPhase CurrentRunPhase();
// Running or paused: the engine's loop goes on.
bool RunGoingOn();
// Stopped, as the state checks read it: no run, or one whose end is being
// handled. A run that has ended and been handled is not.
bool RunMarkedStopped();
void MarkRunUnderWay();
void MarkRunPaused();
// The run no longer goes on: its end is being handled (or nothing of it
// began).
void MarkRunStopped();
// The run's end has been handled.
void MarkRunFinished();

// While one lives, a press of the window (GO, a single step, step by step)
// has its run: under way, or in the questions of its end. One press may be
// served inside another's run (a refused start, a stop).
class RunPress {
public:
    RunPress();
    ~RunPress();
    RunPress(const RunPress&) = delete;
    RunPress& operator=(const RunPress&) = delete;
};

// Whether a press's run has not yet returned: under way, or in the questions
// and boxes of its end.
bool RunInItsPress();

// A start that passed the guard holds the one run while its checks go on
// (a RunClaim of the window's run control counts here, from its claim until
// it lets go). The checks serve the window's events (the validation shows
// each step's values), and a start served meanwhile, a client's call or a
// click, must find the run taken: it is refused, not run inside the checks
// of the start that came first, nor after it.
void ClaimRunStart();
void LetRunStartGo();

// Whether a test is running or paused, a start has passed the guard and
// not yet returned (its checks still going on), or a press's run has not
// yet returned (its stop or failure still being answered).
bool RunUnderWay();
