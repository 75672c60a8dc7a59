#pragma once

#include <QString>
#include <optional>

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

// The one record of how the run under way, or the last run, ended. The
// test's status and comment, the window's verdict, the report entry,
// TestStatus and every start call's answer are derived from it.
struct RunOutcome {
    RunEnding end = RunEnding::None;
    std::optional<RunStopOrigin> stoppedBy;
    // What happened, as the comment of the report entry and the answer to
    // the start call say it; empty for a pass.
    QString reason;
    // The report's status text: "PASS", "FAIL", "ABORTED", or an
    // instrument's own status text that begins with one of these.
    QString status;
    // The test's comment before a stop added its note.
    QString commentsBefore;

    bool Passed() const { return end == RunEnding::None || end == RunEnding::Passed || end == RunEnding::ContinuousStopped; }
    bool Aborted() const { return !Passed() && end != RunEnding::EutFailed; }
};

// A new run begins: no end yet, the test's status "PASS" as every run starts.
void BeginRunOutcome();

// Records how the run ended; the one writer of the record, of the test's
// status and, for an end that is no pass, of its comment (a stop adds its
// note to the operator's comment; another end replaces it with its
// reason). The window is told through its hook. `status` replaces the
// status text an instrument gives its own. Its callers record an end only
// where none stands yet, except the EUT's failure, which the operator
// reports after a stop and which takes the stop's place.
bool EndRun(RunEnding end, const QString& reason = QString(), std::optional<RunStopOrigin> by = std::nullopt,
            const QString& status = QString());

// Adds what the end of the run left undone (a line the bench did not get)
// to the recorded end: its reason, and the test's comment. Said once.
void AddToRunRecord(const QString& note);

const RunOutcome& CurrentRunOutcome();

// Whether the run under way has ended or been stopped, whatever still runs
// of it: once this holds, nothing more of the run may go to an instrument
// but the stop lines and the close-down's safe lines.
bool RunStopped();
