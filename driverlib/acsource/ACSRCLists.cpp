// ACSRC: the source's own list sequencer (voltage dips and variations).
#include "driverlib/acsource/ACSRC.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/acsource/ACSRCTexts.h"

#include <cmath>
#include <utility>

namespace {

constexpr int kListSettling = 500;
constexpr int kStartSettling = 2000;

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

QString ACSRC::TransientProgress()
{
    const QString reply = SendLine(QStringLiteral("TRIG:STAT?"));
    Check();
    LinkCheck();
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
    lines << ListLines{
        {QStringLiteral("LIST:DWELL ") + sTEvent + comma + sTInterval, kListSettling},
        {QStringLiteral("LIST:VOLT:SLEW MAX,MAX"), kListSettling},
        // The angle keeps its own sign position: " 90" gives "TRIG:SYNC:PHASE 90".
        {QStringLiteral("TRIG:SYNC:PHASE") + sPhaseAngle, 0},
        {QStringLiteral("LIST:COUNT ") + sNumEvents, kStartSettling},
        {QStringLiteral("LIST:STEP AUTO"), 0},
        {QStringLiteral("INIT:IMM"), kStartSettling},
    };
    SendLine(QStringLiteral("*CLS"));
    SendListLines(lines);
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
    lines << ListLines{
        {QStringLiteral("LIST:DWELL ") + QStringList{T1, T2, T3, T4, T5, T6}.join(comma), kListSettling},
        {QStringLiteral("LIST:VOLT:SLEW MAX,MAX,") + s1 + QStringLiteral(",MAX,") + s2 + QStringLiteral(",MAX"),
         kListSettling},
        {QStringLiteral("LIST:VOLT:SLEW?"), 0},
        {QStringLiteral("LIST:COUNT ") + sNumCounts, kStartSettling},
        {QStringLiteral("INIT:IMM"), kStartSettling},
    };
    SendLine(QStringLiteral("*CLS"));
    SendListLines(lines);
    LinkCheck();
    return QVariant();
}
