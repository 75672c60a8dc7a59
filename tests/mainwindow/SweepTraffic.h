#pragma once

#include "ProgramOnTheBench.h"
#include "SmallTestOnTheBench.h"

#include "sim/SimInstrument.h"
#include "tests/support/FastClock.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/CTime.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <sys/stat.h>

// What the sweeps of every shipped type share: the bench and the clock
// their runs go on, the small test they run, the traffic of a run as the
// simulated instruments received it, and where in it the stop lines begin.
namespace sweeptest {

// A readable wait on the link of an instrument that will never answer it
// (its fault struck and left the wait unanswered) ends at its deadline at
// once: the sweep's timeouts cost nothing, while every reply that does come
// keeps its whole read timeout in real time.
class SweepClock : public testsupport::SkipWaitsClock {
public:
    std::function<bool(int fd)> unanswered;

    void SleepUntil(qint64 deadline, const platform::WakeOn& wake) override
    {
        // Whether the instrument owes an answer is asked once it has taken
        // every line the program wrote: before, the faulted line may still
        // look like its last one.
        if (wake.kind() == platform::WakeOn::Kind::Readable && unanswered) {
            Settle();
            if (unanswered(wake.fd())) {
                const qint64 now = NowMilliseconds();
                if (deadline > now)
                    Skip(deadline - now);
                return;
            }
        }
        SkipWaitsClock::SleepUntil(deadline, wake);
        // A wait that serves the window's events while the engine waits its
        // time (a settling time, a warm-up) ends at its deadline once the
        // events are served: nothing on the bench is waited for there. A wait
        // without an end (a client's start waiting for the window's timer to
        // take it) moves on a second at a time: skipped to its "deadline",
        // the clock would run past the largest reading and wrap. What the
        // events served wrote (a stop's lines) reaches the instruments
        // before the clock moves on: the time they got it is the time it
        // was written, however long a busy machine keeps their threads.
        if (wake.kind() == platform::WakeOn::Kind::Events) {
            Settle();
            const qint64 now = NowMilliseconds();
            if (deadline > now)
                Skip(deadline == std::numeric_limits<qint64>::max() ? qMin<qint64>(deadline - now, 1000)
                                                                    : deadline - now);
        }
    }
};

// The device a descriptor or a path stands for.
inline dev_t DeviceOf(int fd)
{
    struct stat info {};
    return fd >= 0 && ::fstat(fd, &info) == 0 ? info.st_rdev : 0;
}

inline dev_t DeviceOf(const QString& path)
{
    struct stat info {};
    return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_rdev : 0;
}

inline bool IsErrorQuery(const QByteArray& line) { return line.trimmed().toUpper() == ":SYST:ERR?"; }

inline bool IsQuery(const QByteArray& line) { return line.contains('?') && !IsErrorQuery(line); }

// The last line an instrument got but the error queries that confirm the
// lines before them; empty when there is none.
inline QByteArray LastLineButErrorQueries(const QList<QByteArray>& lines)
{
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (!IsErrorQuery(*line))
            return *line;
    return QByteArray();
}

// The number (from 1) of the last query among an instrument's lines; 0
// when it was asked nothing.
inline int LastQueryLine(const QList<QByteArray>& lines)
{
    int last = 0;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (IsQuery(lines.at(i)))
            last = int(i) + 1;
    return last;
}

// One line a simulated instrument received.
struct Sent {
    QString instrument; // "AC switch" or "AC source"
    QByteArray line;
};

// The lines of one instrument, in the order it got them.
inline QList<QByteArray> LinesOf(const QList<Sent>& sent, const QString& instrument)
{
    QList<QByteArray> lines;
    for (const Sent& one : sent)
        if (one.instrument == instrument)
            lines << one.line;
    return lines;
}

// The transcript's lines as the instruments received them.
inline QList<Sent> TrafficOf(const sim::SimTranscript& transcript)
{
    QList<Sent> sent;
    for (const sim::SimTranscript::Line& line : transcript.Lines())
        sent << Sent{line.instrument, line.line};
    return sent;
}

// Where the stop lines begin in the traffic, in order (the driver's error
// queries between them aside); -1 when they are not in it.
inline qsizetype StopAt(const QList<QByteArray>& sent, const QList<QByteArray>& stopLines)
{
    for (qsizetype start = 0; start < sent.size() && !stopLines.isEmpty(); ++start) {
        qsizetype matched = 0;
        for (qsizetype i = start; i < sent.size() && matched < stopLines.size(); ++i) {
            if (IsErrorQuery(sent.at(i)))
                continue;
            if (sent.at(i) != stopLines.at(matched))
                break;
            ++matched;
        }
        if (matched == stopLines.size())
            return start;
    }
    return -1;
}

// The stop lines as the close sends them: awaiting no reply, it does not
// read the source's output back.
inline QList<QByteArray> WithoutReadBack(QList<QByteArray> stopLines)
{
    stopLines.removeAll(QByteArray(":OUTP?"));
    return stopLines;
}

// The lines as a failure shows them, one a line, each after its
// instrument's name.
inline std::string TrafficText(const QList<Sent>& sent)
{
    QString text;
    for (const Sent& one : sent)
        text += one.instrument + QStringLiteral(": ") + QString::fromLatin1(one.line) + QLatin1Char('\n');
    return text.toStdString();
}

// Every shipped type, as the test-type list names it.
inline const char* const kShippedTypes[] = {
    "AC VOLTAGE DIPS",
    "AC VOLTAGE DIPS (STANDARD STEP)",
    "AC VOLTAGE SHORT INTERRUPTIONS",
    "AC VOLTAGE DIPS (PHASE TO PHASE)",
    "DC VOLTAGE DIPS/SHORT INTERRUPTIONS",
    "AC VOLTAGE VARIATIONS",
    "DC VOLTAGE VARIATIONS",
    "POWER MAGNETICS CONTINUOUS",
    "POWER MAGNETICS BURST",
};

inline bool IsPowerMagnetics(const QString& type) { return type.startsWith(QLatin1String("POWER MAGNETICS")); }

// The instrument a type's run is timed by, whose loss loses the run.
inline QString DrivingInstrument(const QString& type)
{
    return type.startsWith(QLatin1String("AC VOLTAGE DIPS")) || type == QLatin1String("AC VOLTAGE SHORT INTERRUPTIONS")
        ? QStringLiteral("AC switch")
        : QStringLiteral("AC source");
}

// A line of the power-magnetics stop lines that puts the source's current
// protection back.
inline bool PutsProtectionBack(const QByteArray& line) { return line.startsWith("CURR:PROT:"); }

// One row of a table of the lines each shipped type sends at some point of
// its run.
struct TypeLines {
    const char* type;
    const QList<Sent>& lines;
};

// The lines the table writes down for `type`; a failure says that it has
// none of the `what` lines ("stop", "set-up") for it.
template <std::size_t N>
QList<Sent> LinesWrittenDownFor(const TypeLines (&table)[N], const QString& type, const char* what)
{
    for (const TypeLines& row : table)
        if (type == QLatin1String(row.type))
            return row.lines;
    ADD_FAILURE() << "no " << what << " lines written down for " << type.toStdString();
    return {};
}

// The stop lines of every shipped type as a sound bench gets them after a
// run, in their order (the error queries between them aside): the switch
// types abort the switch; the source's list types end its list and switch
// its output off; power magnetics takes the source to 0 V, switches it off
// and puts its current protection back as a fresh bench had it, once a run
// has read it (`protectionRead`: an engine that has read none has nothing
// to put back), and only then, every line written, reads the output and the
// protection back.
inline QList<Sent> StopLinesOf(const QString& type, bool protectionRead = true)
{
    const QString acSwitch = QStringLiteral("AC switch");
    const QString acSource = QStringLiteral("AC source");
    const QList<Sent> switchTypes{{acSwitch, ":ABORT"}};
    const QList<Sent> sourceListTypes{{acSource, "ABORT"}, {acSource, ":OUTP 0"}, {acSource, ":OUTP?"}};
    const QList<Sent> powerMagnetics{{acSource, ":SOUR:VOLT 0.0"},
                                     {acSource, ":OUTP 0"},
                                     {acSource, "CURR:PROT:DELAY  .1"},
                                     {acSource, "CURR:PROT:STAT OFF"},
                                     {acSource, ":OUTP?"},
                                     {acSource, "CURR:PROT:STAT?"},
                                     {acSource, "CURR:PROT:DELAY?"}};
    const TypeLines table[] = {
        {"AC VOLTAGE DIPS", switchTypes},
        {"AC VOLTAGE DIPS (STANDARD STEP)", switchTypes},
        {"AC VOLTAGE SHORT INTERRUPTIONS", switchTypes},
        {"AC VOLTAGE DIPS (PHASE TO PHASE)", switchTypes},
        {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", sourceListTypes},
        {"AC VOLTAGE VARIATIONS", sourceListTypes},
        {"DC VOLTAGE VARIATIONS", sourceListTypes},
        {"POWER MAGNETICS CONTINUOUS", powerMagnetics},
        {"POWER MAGNETICS BURST", powerMagnetics},
    };
    const QList<Sent> lines = LinesWrittenDownFor(table, type, "stop");
    if (!IsPowerMagnetics(type) || protectionRead)
        return lines;
    return {lines.at(0), lines.at(1), lines.at(4)};
}

// A type as a test's name reads it: "AC VOLTAGE DIPS (STANDARD STEP)" is
// "AcVoltageDipsStandardStep".
inline std::string TypeTestName(const char* type)
{
    std::string name;
    for (const QString& word : QString::fromLatin1(type).split(QRegularExpression(QStringLiteral("[^A-Za-z]+")),
                                                                Qt::SkipEmptyParts))
        name += (word.left(1).toUpper() + word.mid(1).toLower()).toStdString();
    return name;
}

// The program on the simulated bench as both sweeps run it: on the sweeps'
// clock, the source's lists and measurements taking no time (the engine's
// readiness poll sees a list running at its first query and ended at the
// next, the same on every run; a reply due later on the bench's clock would
// be waited for in real time), and the lines of both instruments in one
// transcript.
class SweepBench : public benchtest::ProgramOnTheBench {
protected:
    SweepBench()
        : useSweepClock(clock)
    {
        SettleLinks(clock);
    }

    void SetUp() override
    {
        ProgramOnTheBench::SetUp();
        if (HasFatalFailure())
            return;
        acSource.SetTimeScale(0);
        // A list that ends as it starts has taken its length on the program's clock.
        acSource.OnInstantListEnd([this](qint64 ms) { clock.Skip(ms); });
        acSource.SetMeasurementTime(0);
        acSwitch.SetTranscript(transcript, QStringLiteral("AC switch"));
        acSource.SetTranscript(transcript, QStringLiteral("AC source"));
    }

    // The type chosen, and its small test made.
    static void ChooseSmallTest(const QString& type)
    {
        SelectType(type);
        if (::testing::Test::HasFatalFailure())
            return;
        benchtest::MakeShortestTest(type);
    }

    sim::SimInstrument& Instrument(const QString& name)
    {
        return name == QLatin1String("AC switch") ? static_cast<sim::SimInstrument&>(acSwitch) : acSource;
    }

    // A read on the link of an instrument ("AC switch", "AC source") that
    // `leftUnanswered` names is waited out on the sweep clock at once (or on
    // `on`, a clock a test makes the one clock for a part of it).
    void WaitOutReadsOf(std::function<bool(const QString& instrument)> leftUnanswered)
    {
        WaitOutReadsOf(std::move(leftUnanswered), clock);
    }
    void WaitOutReadsOf(std::function<bool(const QString& instrument)> leftUnanswered, SweepClock& on)
    {
        const dev_t switchDevice = DeviceOf(switchLink.SlavePath());
        const dev_t sourceDevice = DeviceOf(sourceLink.SlavePath());
        on.unanswered = [leftUnanswered = std::move(leftUnanswered), switchDevice, sourceDevice](int fd) {
            const dev_t device = DeviceOf(fd);
            return (device == switchDevice && leftUnanswered(QStringLiteral("AC switch")))
                || (device == sourceDevice && leftUnanswered(QStringLiteral("AC source")));
        };
    }

    // The stop lines of the type chosen, as written down (StopLinesOf),
    // once the engine has sent them to the sound bench as written; an
    // engine that has run nothing yet has read no protection to put back.
    QList<Sent> StopLinesOnASoundBench(bool protectionRead = true)
    {
        transcript->Clear();
        ActiveEngine->StopTest();
        QList<Sent> lines;
        for (const Sent& one : TrafficOf(*transcript))
            if (!IsErrorQuery(one.line))
                lines << one;
        const QList<Sent> expected = StopLinesOf(CurrentTest->PulseType(), protectionRead);
        EXPECT_EQ(TrafficText(lines), TrafficText(expected)) << "the stop lines on a sound bench";
        return expected;
    }

    std::shared_ptr<sim::SimTranscript> transcript = std::make_shared<sim::SimTranscript>();
    SweepClock clock;
    testsupport::ScopedClock useSweepClock;
};

} // namespace sweeptest
