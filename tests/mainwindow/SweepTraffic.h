#pragma once

#include "sim/SimInstrument.h"
#include "tests/support/FastClock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <limits>
#include <sys/stat.h>

// What the sweeps of every shipped type share: the clock their runs go on,
// the traffic of a run as the simulated instruments received it, and where
// in it the stop lines begin.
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
        if (wake.kind() == platform::WakeOn::Kind::Readable && unanswered && unanswered(wake.fd())) {
            const qint64 now = NowMilliseconds();
            if (deadline > now)
                Skip(deadline - now);
            return;
        }
        SkipWaitsClock::SleepUntil(deadline, wake);
        // A wait that serves the window's events while the engine waits its
        // time (a settling time, a warm-up) ends at its deadline once the
        // events are served: nothing on the bench is waited for there. A wait
        // without an end (a client's start waiting for the window's timer to
        // take it) moves on a second at a time: skipped to its "deadline",
        // the clock would run past the largest reading and wrap.
        if (wake.kind() == platform::WakeOn::Kind::Events) {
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

} // namespace sweeptest
