// ACSRC: the source's own list sequencer (voltage dips and variations).
#include "driverlib/acsource/ACSRC.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/acsource/ACSRCTexts.h"
#include "platform/clock/Clock.h"

#include <cmath>
#include <utility>

namespace {

constexpr int kListSettling = 500;
constexpr int kStartSettling = 2000;
// A list start the source was not seen running goes out this often in all.
constexpr int kListStarts = 2;
// The finest dwell time (s) a source keeps: a dwell read back within it is
// the one set.
constexpr double kDwellResolution = 0.0005;

qint64 Now() { return platform::CurrentClock().NowMilliseconds(); }

// The list's own length (ms): its dwell times, run `count` times.
qint64 ListLength(const QStringList& dwells, const QString& count)
{
    double seconds = 0;
    for (const QString& dwell : dwells)
        seconds += numtext::ToDouble(dwell);
    const double total = seconds * numtext::ToDouble(count) * 1000;
    return std::isfinite(total) && total > 0 ? static_cast<qint64>(std::llround(total)) : 0;
}

// Whether the slew list the source read back holds the rates sent, item by
// item: numbers as numbers, MAX as the word or as the number the source
// keeps for it.
bool SameSlewList(const QString& sent, const QString& read)
{
    const QStringList set = sent.split(QLatin1Char(','));
    const QStringList got = read.split(QLatin1Char(','));
    if (set.size() != got.size())
        return false;
    for (qsizetype i = 0; i < set.size(); ++i) {
        const QString want = set.at(i).trimmed();
        const QString have = got.at(i).trimmed();
        if (want.compare(QLatin1String("MAX"), Qt::CaseInsensitive) == 0) {
            if (have.compare(QLatin1String("MAX"), Qt::CaseInsensitive) != 0 && !numtext::IsNumeric(have))
                return false;
            continue;
        }
        if (!numtext::IsNumeric(have))
            return false;
        const double a = numtext::ToDouble(want);
        const double b = numtext::ToDouble(have);
        if (std::abs(a - b) > 1e-6 * std::max({1.0, std::abs(a), std::abs(b)}))
            return false;
    }
    return true;
}

// Whether the list read back holds the numbers sent, item by item, each
// within `resolution`.
bool SameNumbers(const QString& sent, const QString& read, double resolution)
{
    const QStringList set = sent.split(QLatin1Char(','));
    const QStringList got = read.trimmed().split(QLatin1Char(','));
    if (set.size() != got.size())
        return false;
    for (qsizetype i = 0; i < set.size(); ++i) {
        if (!numtext::IsNumeric(got.at(i).trimmed()))
            return false;
        const double a = numtext::ToDouble(set.at(i));
        const double b = numtext::ToDouble(got.at(i));
        if (std::abs(a - b) > resolution + 1e-9 * std::max({1.0, std::abs(a), std::abs(b)}))
            return false;
    }
    return true;
}

bool IsRunningState(const QString& state)
{
    const QString upper = state.toUpper();
    return upper.contains(QLatin1String("BUSY")) || upper.contains(QLatin1String("ARM"));
}

void CheckNumbers(std::initializer_list<std::pair<const QString*, const char*>> values)
{
    for (const auto& [text, name] : values)
        acsrc::CheckNumberText(*text, QString::fromLatin1(name));
}

// The rate (V/s) of a ramp from one level to another in `seconds`; a ramp
// that cannot be computed fails the call before anything is sent.
QString SlewText(const QString& from, const QString& to, const QString& seconds)
{
    const double time = numtext::ToDouble(seconds);
    if (time == 0)
        throw VbError(11, QStringLiteral("AC Source: a ramp time of 0 gives no slew rate"));
    const double rate = std::abs((numtext::ToDouble(from) - numtext::ToDouble(to)) / time);
    if (!std::isfinite(rate))
        throw VbError(6, QStringLiteral("AC Source: the slew rate is out of range"));
    return numtext::PlainText(rate);
}

// A frequency of 0 is a DC output (the rule of Frequency): it has no
// frequency to list, so the list lines that set one are left out.
bool IsDirectCurrent(const QString& frequency)
{
    return numtext::ToDouble(frequency) == 0;
}

} // namespace

void ACSRC::SendListLines(const ListLines& lines)
{
    for (const auto& [line, settling] : lines) {
        SendLine(line);
        if (settling > 0)
            Wait(settling);
        Check();
    }
}

void ACSRC::ReadBackSetting(const QString& setting, int settling, const QString& query,
                            const std::function<bool(const QString&)>& matches)
{
    SendReadBack(setting, [&] { SendListLines({{setting, settling}}); }, query, matches);
}

void ACSRC::StartList(qint64 lengthMs)
{
    listLengthMs_ = lengthMs;
    // A write the source lost leaves it idle while it answers what follows:
    // only the state it shows tells that it runs the list, and a list shorter
    // than the settling has ended before any later question. What it refused,
    // or a question it left unanswered, ends the run by itself.
    QString state;
    for (int starts = 1;; ++starts) {
        listSeenBusy_ = false;
        listStartedAt_ = Now();
        SendListLines({{QStringLiteral("INIT:IMM"), 0}});
        const qint64 askedAt = Now();
        state = SendLine(QStringLiteral("TRIG:STAT?"));
        LinkCheck();
        if (ListSeenRunning(state, askedAt) || !InstrumentFound() || !RefusedCommand().isEmpty()
            || VisaErrorCode() != 0)
            break;
        if (starts == kListStarts) {
            NoteUnseen(QStringLiteral("INIT:IMM"),
                       QStringLiteral("sent twice; \"TRIG:STAT?\" read \"%1\" %2 s after it, before the list's "
                                      "%3 s could have run")
                           .arg(state.trimmed(), numtext::PlainText((askedAt - listStartedAt_) / 1000.0),
                                numtext::PlainText(listLengthMs_ / 1000.0)));
            return;
        }
    }
    listSeenBusy_ = IsRunningState(state);
    lastRunningAskedAt_ = listStartedAt_;
    Wait(kStartSettling);
}

bool ACSRC::ListSeenRunning(const QString& state, qint64 askedAt) const
{
    if (IsRunningState(state))
        return true;
    // Ended, it must have had the time to run before it was asked.
    return state.toUpper().contains(QLatin1String("IDLE")) && !EndedTooSoon(askedAt - listStartedAt_, listLengthMs_);
}

QString ACSRC::TransientProgress()
{
    const qint64 askedAt = Now();
    const QString reply = SendLine(QStringLiteral("TRIG:STAT?"));
    // The callers ask again while the list runs: the error queue is read
    // with the answer that ends their poll.
    const bool running = IsRunningState(reply);
    if (!running)
        Check();
    LinkCheck();
    if (running) {
        lastRunningAskedAt_ = askedAt;
        return reply;
    }
    // A list seen running that ends sooner or later than its own length did
    // not run as it was set: a setting of it (its count, its dwells) was lost
    // on its way while the source answered what followed.
    if (listSeenBusy_ && reply.toUpper().contains(QLatin1String("IDLE"))) {
        listSeenBusy_ = false;
        const qint64 now = Now();
        const qint64 ran = now - listStartedAt_;
        const QString length = numtext::PlainText(listLengthMs_ / 1000.0);
        if (EndedTooSoon(ran, listLengthMs_))
            NoteUnseen(QStringLiteral("INIT:IMM"),
                       QStringLiteral("the list ended %1 s after it, before its %2 s could have run")
                           .arg(numtext::PlainText(ran / 1000.0), length));
        else if (EndedTooLate(ran, now - lastRunningAskedAt_, listLengthMs_))
            NoteUnseen(QStringLiteral("INIT:IMM"),
                       QStringLiteral("the list still ran %1 s after it, past its %2 s")
                           .arg(numtext::PlainText((lastRunningAskedAt_ - listStartedAt_) / 1000.0), length));
    }
    return reply;
}

QVariant ACSRC::VoltageDips(const QString& Unom, const QString& sVoltage, const QString& sTInterval,
                            const QString& sTEvent, const QString& sNumEvents, const QString& sFrequency,
                            const QString& sPhaseAngle)
{
    CheckNumbers({{&Unom, "Unom"},
                  {&sVoltage, "sVoltage"},
                  {&sTInterval, "sTInterval"},
                  {&sTEvent, "sTEvent"},
                  {&sNumEvents, "sNumEvents"},
                  {&sFrequency, "sFrequency"},
                  {&sPhaseAngle, "sPhaseAngle"}});
    const QString comma = QStringLiteral(",");
    const bool dc = IsDirectCurrent(sFrequency);
    ListLines lines{
        {QStringLiteral(":SOUR:VOLT ") + Unom, 0},
        {QStringLiteral("TRIG:SYNC:SOURCE PHASE"), 0},
        {QStringLiteral("TRIG:COUN ALL"), 0},
        {QStringLiteral("VOLT:MODE LIST"), 0},
    };
    if (!dc)
        lines << std::pair{QStringLiteral("FREQ:MODE LIST"), 0};
    lines << std::pair{QStringLiteral("LIST:VOLT ") + sVoltage + comma + Unom, 0};
    if (!dc)
        lines << std::pair{QStringLiteral("LIST:FREQ ") + sFrequency + comma + sFrequency, kListSettling};
    SendLine(QStringLiteral("*CLS"));
    SendListLines(lines);
    // The dwells and the count make the list's length: each is read back, as
    // a source may hold those of an earlier list.
    const QStringList dwells{sTEvent, sTInterval};
    ReadBackSetting(QStringLiteral("LIST:DWELL ") + dwells.join(comma), kListSettling, QStringLiteral("LIST:DWELL?"),
                    [&](const QString& read) { return SameNumbers(dwells.join(comma), read, kDwellResolution); });
    if (!UnseenKept())
        SendListLines({
            {QStringLiteral("LIST:VOLT:SLEW MAX,MAX"), kListSettling},
            // The angle keeps its own sign position: " 90" gives "TRIG:SYNC:PHASE 90".
            {QStringLiteral("TRIG:SYNC:PHASE") + sPhaseAngle, 0},
        });
    if (!UnseenKept())
        ReadBackSetting(QStringLiteral("LIST:COUNT ") + sNumEvents, kStartSettling, QStringLiteral("LIST:COUNT?"),
                        [&](const QString& read) { return SameNumbers(sNumEvents, read, 0); });
    if (!UnseenKept()) {
        SendListLines({{QStringLiteral("LIST:STEP AUTO"), 0}});
        StartList(ListLength(dwells, sNumEvents));
    }
    LinkCheck();
    return QVariant();
}

QVariant ACSRC::VoltageVariations(const QString& V1, const QString& V2, const QString& V3, const QString& T1,
                                  const QString& T2, const QString& T3, const QString& T4, const QString& T5,
                                  const QString& T6, const QString& sNumCounts, const QString& sFrequency)
{
    CheckNumbers({{&V1, "V1"},
                  {&V2, "V2"},
                  {&V3, "V3"},
                  {&T1, "T1"},
                  {&T2, "T2"},
                  {&T3, "T3"},
                  {&T4, "T4"},
                  {&T5, "T5"},
                  {&T6, "T6"},
                  {&sNumCounts, "sNumCounts"},
                  {&sFrequency, "sFrequency"}});
    // Both ramps are computed before the first line, so a variation the
    // source cannot run leaves it as it was.
    const QString s1 = SlewText(V1, V2, T3);
    const QString s2 = SlewText(V2, V3, T5);
    const QString comma = QStringLiteral(",");

    const bool dc = IsDirectCurrent(sFrequency);
    ListLines lines{{QStringLiteral("VOLT:MODE LIST"), dc ? kListSettling : 0}};
    if (!dc)
        lines << std::pair{QStringLiteral("FREQ:MODE LIST"), kListSettling};
    lines << ListLines{
        {QStringLiteral("VOLT:SLEW:MODE LIST"), kListSettling},
        {QStringLiteral("LIST:VOLT ") + QStringList{V1, V1, V2, V2, V3, V3}.join(comma), 0},
    };
    if (!dc)
        lines << std::pair{QStringLiteral("LIST:FREQ ") + sFrequency, kListSettling};
    const QStringList dwells{T1, T2, T3, T4, T5, T6};
    const QString slews = QStringLiteral("MAX,MAX,") + s1 + QStringLiteral(",MAX,") + s2 + QStringLiteral(",MAX");
    SendLine(QStringLiteral("*CLS"));
    SendListLines(lines);
    // A list the source does not hold as sent is not started: its dwells,
    // ramps and count are read back, as a source may hold an earlier list's.
    ReadBackSetting(QStringLiteral("LIST:DWELL ") + dwells.join(comma), kListSettling, QStringLiteral("LIST:DWELL?"),
                    [&](const QString& read) { return SameNumbers(dwells.join(comma), read, kDwellResolution); });
    if (!UnseenKept())
        ReadBackSetting(QStringLiteral("LIST:VOLT:SLEW ") + slews, kListSettling, QStringLiteral("LIST:VOLT:SLEW?"),
                        [&](const QString& read) { return SameSlewList(slews, read); });
    if (!UnseenKept())
        ReadBackSetting(QStringLiteral("LIST:COUNT ") + sNumCounts, kStartSettling, QStringLiteral("LIST:COUNT?"),
                        [&](const QString& read) { return SameNumbers(sNumCounts, read, 0); });
    if (!UnseenKept())
        StartList(ListLength(dwells, sNumCounts));
    LinkCheck();
    return QVariant();
}
