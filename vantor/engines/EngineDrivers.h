#pragma once

#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/RunStopGate.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>

class CEngine;

// The engines' calls of the two driver objects that Communications holds,
// by member name. Each call reads Communications anew and keeps its own
// reference to the driver for the length of the call (a reconfiguration
// that runs nested inside the call must not destroy it). No driver: error 91.
namespace enginedrivers {

std::shared_ptr<QObject> Source();
std::shared_ptr<QObject> Switch();

// SetSourceNominalOutput within a run: a stop ends it as it ends CallSource.
bool SetSourceNominalOutputOfRun();
QVariant CallSource(const QString& member, const QVariantList& args = {});
QVariant SourceProperty(const QString& name);
QVariant CallSwitch(const QString& member, const QVariantList& args = {});

// The source's rating (its MaxCurrent text) as a number.
double SourceRating();

// The first closed link among those a run of the engine needs, by the name
// the operator knows it ("AC switch", "AC source"); empty when all are open.
// The engines the AC switch times need the switch, and the source where the
// settings have it live; every other engine needs the source, which runs its
// test. A driver that cannot tell counts as open.
QString ClosedLinkOfRun(const CEngine& engine);

// The first closed link of ClosedLinkOfRun as a refusal of the run says it
// ("the AC source link is closed."), followed by the query the instrument
// left unanswered at start-up or when a test type was chosen, and when:
// a driver gives its link up after it, and the operator or client is told
// which query went unanswered, not only that the link is closed. The
// silence is kept while the link stays closed, whatever type is chosen
// meanwhile. Empty when
// every link the run needs is open.
QString ClosedLinkRefusal(const CEngine& engine);
// What the instrument ("AC source", "AC switch") left unanswered when work
// that needed its closed link opened it again and asked it, as a refusal
// names it; it takes the place of the silence kept before.
void KeepSilenceOfWork(const QString& instrument, const QString& silence);

// While one lives (an engine's run, a single step), a command an
// instrument refuses ends the engine's call at once, with error 5 naming the
// instrument, the command and the instrument's reply; so does a link that
// closes during a call. The first one made clears what the instruments
// refused before it, which does not count; what was refused of the type's
// set-up (KeepSetUpRefusals) does count: the first one made refuses the run
// with it (RunRefusal), before anything is sent. The one refusal let pass: an
// undefined header from a three-phase source during a power-magnetics test,
// which the source's stop request answers by selecting phase 1.
class CommandChecks {
public:
    explicit CommandChecks(bool undefinedHeaderOfSourcePasses = false);
    ~CommandChecks();
    // The same check for what reached the instruments by other ways than
    // CallSource and CallSwitch (the nominal output of the links, the stop
    // request's phase selection).
    void Finish() const;
    CommandChecks(const CommandChecks&) = delete;
    CommandChecks& operator=(const CommandChecks&) = delete;

private:
    bool passedBefore_ = false;
};

// The first refusal an instrument made of a line sent under the checks under
// way, as the run's end says it, before any check has raised it; empty when
// none. The run's links refuse its further lines from the instrument's answer
// on, also the rest of the driver call that sent the refused line.
QString RefusalOfRun();

// The end of the checks under way when the link of `instrument` ("AC
// source", "AC switch") is lost: what the instruments refused or left
// unanswered, else the closed link. Empty when no checks are under way.
QString EndOfLinkLost(const QString& instrument);

// What the instruments refused of the lines sent when a test type was
// chosen (the source's synchronisation, mode and limit), or left unanswered
// of its queries (the source's range, the mains frequency): kept, replacing
// what was kept before, until the type's lines are sent again. A run
// started meanwhile is refused before its first command, with the
// instrument's reply or the query it did not answer: it would run on a
// source that is not set as the type needs (a dips test unsynchronised, no
// current limit).
void KeepSetUpRefusals();
// How many times the type's set-up has been kept so far, and the query an
// instrument left unanswered in the last one, as a run's refusal says it
// (empty when each answered): a choice of type that met a silence did not
// set the instruments up.
int SetUpsKept();
QString SilenceOfLastSetUp();
// A choice of type begins: a query the instruments left unanswered before
// it (a run's, the question for owed lines) is not its silence. Until the
// start-up is over, the identity asked as the links opened is the start-up
// type's.
void ForgetSilencesBeforeTheChoice();

// A new run begins: the links its error handling closes are opened again
// for its first stop lines, once.
void ForgetStopLinesOfLastRun();

// Whether a line of the stop lines under way did not reach the instrument
// ("AC source", "AC switch"): its link was closed, or the line failed.
bool StopLinesLost(const QString& instrument);

// Whether the last run's stop lines did not all reach an instrument, and
// none sent since did.
bool StopLinesOwed();

// How long from its request a stop's caller waits at most for the stop
// lines' confirmations, read-backs and resends: short of the one read a
// stop line's question reads, so that the caller hears within it that the
// run is stopped, whatever the instruments answer.
int StopAnsweredWithinMs();

// While one lives, the calls send the stop lines whatever the instruments
// answer: a refused line must not keep the next one from going out. They
// pass a stopped run's gate. The first stop lines of a run open again the
// links its error handling closed; the log says, when the last one ends,
// whether each instrument got its stop lines. The outermost one writes
// every line awaiting no reply; its end asks each instrument for the answer
// that confirms them, unless ConfirmStopLinesWritten did.
class StopLines {
public:
    StopLines();
    ~StopLines();
    StopLines(const StopLines&) = delete;
    StopLines& operator=(const StopLines&) = delete;

private:
    runstopgate::StopLinesPass pass_;
    std::optional<NoReplyAwaited> noReplyAwaited_;
};

// The stop lines under way are all written: each instrument is asked for
// the answer after them, and the source's output is read back. Nothing when
// no stop writes its lines (one that the close-down confirms among them).
void ConfirmStopLinesWritten();

} // namespace enginedrivers
