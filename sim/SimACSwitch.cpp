/*
 * Answers the command lines of a simulated AC switch and models its events as an end time on the
 * current clock. Respond splits a line into header and value for Handle, which changes the held
 * set-up or returns a reply. Lines Handle does not know go on to SimInstrument and, unanswered
 * there too, end as an error in the queue. StartEvents sets the end time and the continuous flag
 * that Busy, and through it "*OPC?", reads.
 */
#include "sim/SimACSwitch.h"

#include "common/NumberText.h"
#include "platform/clock/Clock.h"

#include <cmath>
#include <utility>

namespace sim {

namespace {
constexpr char kXon = 17;
constexpr char kXoff = 19;
} // namespace

SimACSwitch::SimACSwitch()
{
    // The driver ends lines with CR LF (a serial link delivers CR only) and
    // its error query with CR CR.
    SetSplitAtAnyOf("\r\n");
    SetReplyTerminator("\r\n");
}

// The mutex has to be recursive: Respond holds it while Handle calls Busy and StartEvents calls
// MainsPeriodSeconds, and both lock it again.
#define SIM_LOCKED std::lock_guard<std::recursive_mutex> lock(Mutex())

QString SimACSwitch::Output() const { SIM_LOCKED; return output_; }
QSet<QString> SimACSwitch::EnabledPhases() const { SIM_LOCKED; return enabled_; }
QString SimACSwitch::Mode() const { SIM_LOCKED; return mode_; }
QString SimACSwitch::Operation() const { SIM_LOCKED; return operation_; }
QString SimACSwitch::PowerSource() const { SIM_LOCKED; return powerSource_; }
QString SimACSwitch::StaticPower() const { SIM_LOCKED; return staticPower_; }
QString SimACSwitch::Trigger() const { SIM_LOCKED; return trigger_; }
double SimACSwitch::Interval() const { SIM_LOCKED; return interval_; }
// The count is held as a double, so a count of 2.7 reads as 2 here while the events run with 2.7.
int SimACSwitch::Count() const { SIM_LOCKED; return static_cast<int>(count_); }
int SimACSwitch::PhaseAngle() const { SIM_LOCKED; return static_cast<int>(phaseAngle_); }
double SimACSwitch::Duration() const { SIM_LOCKED; return duration_; }
int SimACSwitch::Starts() const { SIM_LOCKED; return starts_; }

bool SimACSwitch::Busy() const
{
    SIM_LOCKED;
    // Continuous events ignore the end time and run until ":ABORT" or a later successful ":INIT"
    // clears the flag. At busyUntil_ itself timed events are already over.
    return continuous_ || platform::CurrentClock().NowMilliseconds() < busyUntil_;
}

double SimACSwitch::MainsPeriodSeconds() const
{
    SIM_LOCKED;
    const double frequency = numtext::Val(QString::fromLatin1(frequency_));
    return 1.0 / (frequency > 0 ? frequency : 50.0);
}

void SimACSwitch::SetIdentity(const QByteArray& identity) { SIM_LOCKED; identity_ = identity; }
void SimACSwitch::SetFrequencyText(const QByteArray& text) { SIM_LOCKED; frequency_ = text; }
// The scale is read when events start, so a change leaves the end time of running events as it
// was.
void SimACSwitch::SetTimeScale(double scale) { SIM_LOCKED; timeScale_ = scale; }
void SimACSwitch::OnInstantEventsEnd(std::function<void(qint64)> ended)
{
    SIM_LOCKED;
    instantEventsEnd_ = std::move(ended);
}
void SimACSwitch::SetZeroCrossMissing(bool missing) { SIM_LOCKED; zeroCrossMissing_ = missing; }
void SimACSwitch::SetFlowCharactersInReplies(bool on) { SIM_LOCKED; flowCharacters_ = on; }

void SimACSwitch::ClearErrors()
{
    // Each query takes one error out of the base queue, which ends the loop. This needs the base
    // error query to stay ":SYST:ERR?"; a query that removes nothing would loop on.
    while (ErrorCount() > 0)
        SimInstrument::Respond(":SYST:ERR?");
}

QByteArray SimACSwitch::WithFlowCharacters(const QByteArray& reply) const
{
    if (!flowCharacters_ || reply.isEmpty())
        return reply;
    // With XOFF and XON for the two characters, "50.00" becomes XOFF, "5", XON, "0.00", XOFF.
    return QByteArray(1, kXoff) + reply.left(1) + QByteArray(1, kXon) + reply.mid(1) + QByteArray(1, kXoff);
}

// Matches without regard to case or outer blanks and stores the word as spelled in the list.
// Without a match the target keeps its value and -224 is queued, so callers may ignore the result.
bool SimACSwitch::Choose(const QByteArray& value, std::initializer_list<const char*> words, QString& target)
{
    const QByteArray upper = value.trimmed().toUpper();
    for (const char* word : words) {
        if (upper == word) {
            target = QString::fromLatin1(word);
            return true;
        }
    }
    PushError(-224, QStringLiteral("Illegal parameter value"));
    return false;
}

bool SimACSwitch::ReadNumber(const QByteArray& value, double& target)
{
    const QString text = QString::fromLatin1(value);
    if (!numtext::IsNumeric(text)) {
        PushError(-104, QStringLiteral("Data type error"));
        return false;
    }
    target = numtext::Val(text);
    return true;
}

void SimACSwitch::StartEvents(bool continuous)
{
    // Leaves before any state changes: a refused start is not counted, and events already running
    // go on.
    if (zeroCrossMissing_) {
        PushError(-200, QStringLiteral("Execution error; NO ZEROCROSS SIGNAL DETECTED"));
        return;
    }
    ++starts_;
    continuous_ = continuous;
    // Count 3 and interval 10 at 50 Hz and scale 1 give 30 x 0.02 s, so the events end 600 ms from
    // now. A negative product counts as 0, and part of a millisecond is rounded up.
    const double seconds = std::max(0.0, count_ * interval_) * MainsPeriodSeconds() * timeScale_;
    busyUntil_ = platform::CurrentClock().NowMilliseconds() + static_cast<qint64>(std::ceil(seconds * 1000));
    // At scale 0 the end time is now, so Busy is false at once for timed events; this flag alone
    // makes the first "*OPC?" see them running.
    instantEventsUnseen_ = timeScale_ == 0;
    instantEventsLengthMs_ = timeScale_ == 0 && !continuous
                                 ? static_cast<qint64>(std::ceil(std::max(0.0, count_ * interval_) * MainsPeriodSeconds() * 1000))
                                 : 0;
}

std::optional<QByteArray> SimACSwitch::Respond(const QByteArray& message)
{
    SIM_LOCKED;
    const QByteArray line = message.trimmed();
    // Taken before Handle so that the error reply can get its flow characters.
    if (line.toUpper() == ":SYST:ERR?") {
        const auto reply = SimInstrument::Respond(line);
        return reply ? std::optional<QByteArray>(WithFlowCharacters(*reply)) : reply;
    }
    const int blank = line.indexOf(' ');
    // ":TREP 10" gives header ":TREP" and value "10"; a line without a blank is all header.
    const QByteArray header = (blank < 0 ? line : line.left(blank)).toUpper();
    const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1).trimmed();
    bool known = true;
    auto reply = Handle(header, value, known);
    if (known)
        return reply;
    // Scripted replies and handlers of a test come next; what nobody knows
    // is an undefined header, as a real switch reports it.
    reply = SimInstrument::Respond(message);
    if (!reply && !line.isEmpty())
        PushError(-113, QStringLiteral("Undefined header"));
    return reply;
}

// The caller passes known as true, and just the last branch clears it. A known header with a bad
// value therefore queues its own error and not also "Undefined header".
std::optional<QByteArray> SimACSwitch::Handle(const QByteArray& header, const QByteArray& value, bool& known)
{
    if (header == "*IDN?")
        return identity_;
    if (header == "*CLS") {
        ClearErrors();
        return std::nullopt;
    }
    if (header == "*OPC?") {
        // The exchange uses the flag up, so the second "*OPC?" after a start at scale 0 gets past
        // it.
        if (std::exchange(instantEventsUnseen_, false) || Busy())
            return QByteArray("NOT FINISHED");
        // The length is zeroed as it is read, so the listener hears of each run once. It is called
        // before the reply is queued, and a clock it moves on already counts for the reply's time.
        if (const qint64 length = std::exchange(instantEventsLengthMs_, 0); length > 0 && instantEventsEnd_)
            instantEventsEnd_(length);
        return QByteArray("FINISHED");
    }
    if (header == ":MEASURE:FREQUENCY?")
        return WithFlowCharacters(frequency_);
    if (header == ":OUTPUT:POWER") {
        Choose(value, {"MAINS", "ALLOFF", "ACSOURCE"}, output_);
    } else if (header == ":PHASE:ENABLE" || header == ":PHASE:DISABLE") {
        QString phase;
        // Read into a local first: a wrong word leaves the enabled phases alone.
        if (Choose(value, {"PHA", "PHB", "PHC", "ALLPH"}, phase)) {
            const QSet<QString> phases = phase == QLatin1String("ALLPH")
                ? QSet<QString>{QStringLiteral("PHA"), QStringLiteral("PHB"), QStringLiteral("PHC")}
                : QSet<QString>{phase};
            if (header == ":PHASE:ENABLE")
                enabled_.unite(phases);
            else
                enabled_.subtract(phases);
        }
    } else if (header == ":MODE") {
        Choose(value, {"NORMAL", "INVERSE", "ALTERNATE"}, mode_);
    } else if (header == ":OPERATION") {
        Choose(value, {"INTERRUPTION", "DIPS", "INRUSH"}, operation_);
    } else if (header == ":POWER:SOURCE") {
        Choose(value, {"THREE", "SINGLE"}, powerSource_);
    } else if (header == ":STAICPWR") {
        Choose(value, {"MAINS", "ACSOURCE"}, staticPower_);
    } else if (header == ":TRIG") {
        Choose(value, {"ASYNC", "SYNC"}, trigger_);
    } else if (header == ":TREP") {
        ReadNumber(value, interval_);
    } else if (header == ":TEST:COUNT?") {
        return QByteArray::number(count_);
    } else if (header == ":TEST:COUNT") {
        ReadNumber(value, count_);
    } else if (header == ":TPHASE") {
        ReadNumber(value, phaseAngle_);
    } else if (header == ":TEVENT") {
        ReadNumber(value, duration_);
    } else if (header == ":INIT") {
        if (value.isEmpty() || value.toUpper() == "DEFAULT")
            StartEvents(false);
        else
            PushError(-224, QStringLiteral("Illegal parameter value"));
    } else if (header == ":INIT:CONT") {
        if (value.trimmed() == "1")
            StartEvents(true);
        else
            PushError(-224, QStringLiteral("Illegal parameter value"));
    } else if (header == ":ABORT") {
        // All four are cleared together, so the next "*OPC?" answers "FINISHED" and no length is
        // reported for the aborted events.
        continuous_ = false;
        busyUntil_ = 0;
        instantEventsUnseen_ = false;
        instantEventsLengthMs_ = 0;
    } else {
        known = false;
    }
    return std::nullopt;
}

} // namespace sim
