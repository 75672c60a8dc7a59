// ACSRC: output, voltage, frequency, ranges, current, phases and the members
// that only run the driver's checks.
#include "driverlib/acsource/ACSRC.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/acsource/ACSRCTexts.h"

#include <cmath>
#include <utility>

namespace {

// Turns the driver's calls for output, voltage, current, frequency, range and phase into command
// lines for the source, most of them followed by Check and LinkCheck. Current limit, phase
// selection and range are also read back, because a lost line leaves the old setting in force. A
// range change spans two calls: ChangeRange notes the range, its pair line and the line count, and
// the next ReadRange uses up that note and may send the range once more. Members that raise the
// read timeout put kNormalTimeout back at their end.
constexpr int kNormalTimeout = 3000;
constexpr int kLongTimeout = 5000;
constexpr int kRangeSettling = 4000;
// The lines a range member's error check sends after the range line.
constexpr int kErrorCheckLines = 1;
constexpr int kPhaseSettling = 500;
constexpr int kOutputSettling = 20;
// The finest current limit (A) a source keeps: a limit read back within it
// is the one set.
constexpr double kCurrentResolution = 0.005;

// The models whose range pairs are fixed, so they get no pair line.
bool HasFixedRangePairs(const QString& model)
{
    // The match is case-sensitive and on any part of the model field, so "KYVULVI-4500" counts as
    // well. An empty model name matches nothing and therefore gets the pair line.
    return model.contains(QLatin1String("KYVULVI-45")) || model.contains(QLatin1String("KYVULVI-90"))
        || model.contains(QLatin1String("KYVULVI-135"));
}

} // namespace

QString ACSRC::SendChecked(const QString& line)
{
    // The reply is kept before the checks run, since the error check sends a line of its own.
    const QString reply = SendLine(line);
    Check();
    LinkCheck();
    return reply;
}

bool ACSRC::IsThreePhase() const
{
    // SourceType_ is the second field of the model's SOURCES.INI entry. Without an entry it is
    // empty, the source counts as not three-phase, and SelectPhase sends nothing.
    return SourceType_.toUpper().contains(QLatin1String("THREE"));
}

// ---------------------------------------------------------------- output

QVariant ACSRC::Off(int, int)
{
    SendChecked(QStringLiteral(":OUTP 0"));
    emit ReflectOutputState(0);
    return QVariant();
}

QVariant ACSRC::ON_(int, int)
{
    // One try: the callers expect exactly one switch-on line per call.
    SendLine(QStringLiteral(":OUTP 1;*WAI"));
    // ":OUTP 1" brings no state back, so the settling time passes before the checks and the output
    // query follow.
    Wait(kOutputSettling);
    Check();
    LinkCheck();
    IsOutputOn();
    emit ReflectOutputState(1);
    return QVariant();
}

int ACSRC::IsOutputOn()
{
    const QString reply = SendLine(QStringLiteral(":OUTP?"));
    // The state is rounded half to even before it becomes an integer: "1" gives 1, while 0.5 would
    // give 0.
    const int state = numtext::ToInteger(numtext::RoundHalfEven(numtext::Val(reply)));
    Check();
    LinkCheck();
    return state;
}

// ---------------------------------------------------------------- voltage

void ACSRC::Voltage(int, int, const QVariant& value)
{
    // The value is converted before the timeout is raised, so a value that fails here leaves
    // timeout and source as they were.
    const QString text = acsrc::VoltageText(acsrc::NumberValue(value));
    SetReadTimeout(kLongTimeout);
    SendChecked(QStringLiteral(":SOUR:VOLT ") + text);
    SetReadTimeout(kNormalTimeout);
}

void ACSRC::SetPhaseVoltage(int nValue, int nPhase)
{
    SetReadTimeout(kLongTimeout);
    // The voltage line names no phase, so the phase has to be selected first. Phase 4 couples all
    // phases, and the voltage then goes to each of them.
    SelectPhase(nPhase);
    SendChecked(QStringLiteral(":SOUR:VOLT ") + acsrc::VoltageText(nValue));
    SetReadTimeout(kNormalTimeout);
}

QVariant ACSRC::Voltage(int, int)
{
    return SendChecked(QStringLiteral(":MEAS:VOLT?"));
}

// ---------------------------------------------------------------- current

double ACSRC::Current(int, int nPhase)
{
    // The longer or shorter measuring timeout also covers the phase selection and the mode query,
    // not just the measurement.
    SetReadTimeout(MeasureCurrentTimeout());
    SelectPhase(nPhase);
    // The mode picks the query: a reply containing "DC" leads to ":MEAS:CURR:DC?", any other
    // reply, an empty one included, to ":MEAS:CURR?".
    const QString mode = SendLine(QStringLiteral(":MODE?"));
    const QString reply = SendLine(mode.contains(QLatin1String("DC")) ? QStringLiteral(":MEAS:CURR:DC?;*WAI")
                                                                        : QStringLiteral(":MEAS:CURR?;*WAI"));
    const double amperes = numtext::Val(reply);
    LinkCheck();
    SetReadTimeout(kNormalTimeout);
    return amperes;
}

QVariant ACSRC::limit(int, int)
{
    // Gives the measured current as the raw reply text; unlike Current, it selects no phase and
    // does not ask for the mode.
    return SendChecked(QStringLiteral(":MEAS:CURR?"));
}

void ACSRC::limit(int, int, const QVariant& value)
{
    SendChecked(QStringLiteral(":CURR ") + acsrc::BlankSigned(value));
}

void ACSRC::SetCurrentLimit(double dCurrentLimit)
{
    const double limit = acsrc::FiniteNumber(dCurrentLimit);
    const QString line = QStringLiteral("SOUR:CURR ") + numtext::SignedText(limit);
    SetReadTimeout(kLongTimeout);
    // A source keeps the limit it had (another range's) when the line is
    // lost on its way: the limit is read back.
    SendReadBack(
        line,
        [&] {
            SendLine(line);
            Wait(kOutputSettling);
            Check();
        },
        QStringLiteral("SOUR:CURR?"),
        [limit](const QString& read) {
            // For a limit of 10 A the tolerance is 0.005 + 0.00001, so 10.004 is accepted and
            // 10.01 is not. A reply that is not a number never matches, even for a limit of 0.
            return numtext::IsNumeric(read.trimmed())
                && std::abs(numtext::Val(read) - limit) <= kCurrentResolution + 1e-6 * std::abs(limit);
        });
    LinkCheck();
}

void ACSRC::SetCurrentProtectionState(const QString& sState)
{
    // The text goes into the command line unchanged, so it is checked before anything is sent.
    acsrc::CheckCommandText(sState, QStringLiteral("sState"));
    SendChecked(QStringLiteral("CURR:PROT:STAT ") + sState);
}

void ACSRC::SetCurrentProtectionDelay(float fDelayTime)
{
    // Called for its check alone. A NaN would fail both comparisons below and reach the command
    // line as text.
    acsrc::FiniteNumber(fDelayTime);
    QString text;
    // The delay is held between 0.1 and 5: 0.05 is sent as 0.1, and 7 as 5.
    if (fDelayTime < 0.1f)
        text = QStringLiteral("0.1");
    else if (fDelayTime > 5.0f)
        text = QStringLiteral("5");
    else
        text = numtext::SignedSingleText(fDelayTime);
    SendChecked(QStringLiteral("CURR:PROT:DELAY ") + text);
}

QString ACSRC::GetCurrentProtectionState()
{
    return SendChecked(QStringLiteral("CURR:PROT:STAT?")).trimmed();
}

QString ACSRC::GetCurrentProtectionDelay()
{
    return SendChecked(QStringLiteral("CURR:PROT:DELAY?")).trimmed();
}

// ---------------------------------------------------------------- frequency and mode

QVariant ACSRC::Frequency(const QVariant& vNewValue)
{
    const double hertz = acsrc::NumberValue(vNewValue);
    // Zero selects DC and sends no frequency. For 60, a source in DC mode first gets ":MODE AC"
    // and then the ":FREQ" line; one already in AC gets only the ":FREQ" line.
    if (hertz == 0) {
        SendLine(QStringLiteral(":MODE DC"));
    } else {
        const QString mode = SendChecked(QStringLiteral(":MODE?"));
        if (mode.contains(QLatin1String("DC")))
            SendChecked(QStringLiteral(":MODE AC"));
        SendLine(QStringLiteral(":FREQ ") + acsrc::BlankSigned(vNewValue));
    }
    Check();
    LinkCheck();
    return QVariant();
}

QVariant ACSRC::Mode(const QString& sMode)
{
    acsrc::CheckCommandText(sMode, QStringLiteral("sMode"));
    SendChecked(QStringLiteral(":MODE ") + sMode);
    return QVariant();
}

QString ACSRC::GetACDCMode()
{
    return SendChecked(QStringLiteral(":MODE?"));
}

void ACSRC::MainSync(bool bOn)
{
    // Sent without Check or LinkCheck, unlike the other setting members here.
    SendLine(bOn ? QStringLiteral("FREQ:MODE SENS") : QStringLiteral("FREQ:MODE FIX"));
}

QVariant ACSRC::GetFrequency()
{
    const double hertz = numtext::Val(SendLine(QStringLiteral(":MEAS:FREQ?")));
    Check();
    LinkCheck();
    return hertz;
}

// ---------------------------------------------------------------- ranges

QString ACSRC::PairLineFor(const QString& range) const
{
    // The pair follows from digits found anywhere in the range text: "270" gives 135/270, and
    // whatever lacks both 135 and 270, such as "300", gives 150/300.
    if (range.contains(QLatin1String("135")) || range.contains(QLatin1String("270")))
        return QStringLiteral("VOLT:RANG:PAIR 135/270");
    return QStringLiteral("VOLT:RANG:PAIR 150/300");
}

void ACSRC::ChangeRange(const QString& range, const QString& pairLine)
{
    // Cleared first, so the early return below leaves no older range for ReadRange to judge.
    rangeSent_.clear();
    const QString present = SendLine(QStringLiteral("VOLT:RANG?"));
    // Compared as text: "150" is found in "150.0". Then nothing is sent, there is no settling
    // wait, and maxVoltage_ stays as it is.
    if (present.contains(range))
        return;
    SendRange(range, pairLine);
    rangeSent_ = range;
    pairSent_ = pairLine;
    // Taken after the range line has gone out, so ReadRange can tell how many lines came in
    // between.
    rangeSentAt_ = LinesSent();
}

void ACSRC::SendRange(const QString& range, const QString& pairLine)
{
    if (!HasFixedRangePairs(Instrumentname_))
        SendLine(pairLine);
    SendLine(QStringLiteral("VOLT:RANG ") + range);
    // Holds the range asked for, not one read back; GetVRange later replaces it with the value the
    // source reports.
    maxVoltage_ = static_cast<float>(numtext::Val(range));
    Wait(kRangeSettling);
}

QString ACSRC::ReadRange()
{
    const auto shows = [](const QString& read, const QString& range) {
        // Numbers are compared by value, so "150.0" shows "150". A reply that is not a number
        // counts as showing the range, which keeps it from causing a resend.
        return !numtext::IsNumeric(read.trimmed()) || numtext::Val(read) == numtext::Val(range);
    };
    // Only the read that follows the range line and its error check judges
    // it: a run stopped or refused in between leaves nothing for a later
    // run's read to judge.
    const QString sent = std::exchange(rangeSent_, QString());
    // With the range noted at line count 20, a count of 21 (the error check alone) still lets this
    // read judge it; at 22 the read is only passed on.
    const bool justSet = !sent.isEmpty() && LinesSent() - rangeSentAt_ <= kErrorCheckLines;
    QString read = SendLine(QStringLiteral("VOLT:RANG?"));
    // An unanswered query is the error check's to tell, and a refused line
    // was told as such.
    if (!justSet || shows(read, sent) || !RefusedCommand().isEmpty())
        return read;
    // The resend is not noted in rangeSent_, so a range goes out at most twice; a second mismatch
    // is recorded through NoteUnseen.
    SendRange(sent, pairSent_);
    read = SendLine(QStringLiteral("VOLT:RANG?"));
    if (!shows(read, sent))
        NoteUnseen(QStringLiteral("VOLT:RANG ") + sent,
                   QStringLiteral("sent twice; \"VOLT:RANG?\" read back \"%1\" after it").arg(read));
    return read;
}

QVariant ACSRC::SetVRange(const QString& sVoltageRange)
{
    acsrc::CheckNumberText(sVoltageRange, QStringLiteral("sVoltageRange"));
    ChangeRange(sVoltageRange, PairLineFor(sVoltageRange));
    Check();
    LinkCheck();
    return QVariant();
}

QVariant ACSRC::RangeDuringMagTest(const QString& range, const QString& pairLine)
{
    // The output is off while the range changes. Both switchings happen even if the range is
    // already present, and the output ends switched on whatever it was before.
    Off(1, 1);
    ChangeRange(range, pairLine);
    Check();
    ON_(1, 1);
    LinkCheck();
    return QVariant();
}

QVariant ACSRC::SetVRangeDuringMagTest(const QString& sVoltageRange)
{
    acsrc::CheckNumberText(sVoltageRange, QStringLiteral("sVoltageRange"));
    return RangeDuringMagTest(sVoltageRange, PairLineFor(sVoltageRange));
}

QVariant ACSRC::SetVRangeDuringMagTest_DC(const QString& sVoltageRange)
{
    acsrc::CheckNumberText(sVoltageRange, QStringLiteral("sVoltageRange"));
    return RangeDuringMagTest(sVoltageRange, QStringLiteral("VOLT:RANG:PAIR 200/400"));
}

QVariant ACSRC::GetVRange()
{
    // The read comes before Check: an error check ahead of it would use up the one line ReadRange
    // allows after a range change.
    const double range = numtext::Val(ReadRange());
    maxVoltage_ = static_cast<float>(range);
    Check();
    LinkCheck();
    return range;
}

// ---------------------------------------------------------------- phases

QVariant ACSRC::SelectPhase(int nValue)
{
    if (!IsThreePhase())
        return QVariant();
    // 4 stands for all phases coupled. Any other number uncouples them first and then selects that
    // one phase.
    if (nValue == 4) {
        SendLine(QStringLiteral("INST:COUP ALL"));
        Wait(kPhaseSettling);
        Check();
    } else {
        SendLine(QStringLiteral("INST:COUP?"));
        SendLine(QStringLiteral("INST:COUP NONE"));
        Wait(kPhaseSettling);
        Check();
        SelectOnePhase(nValue, numtext::SignedText(nValue));
    }
    LinkCheck();
    return QVariant();
}

void ACSRC::SelectOnePhase(int phase, const QString& text)
{
    ReadBackSetting(QStringLiteral("INST:NSEL ") + text, 0, QStringLiteral("INST:SEL?"), [phase](const QString& read) {
        // A reply that is not a number, such as a phase name, counts as a mismatch.
        return numtext::IsNumeric(read.trimmed()) && numtext::Val(read) == phase;
    });
}

QVariant ACSRC::oldSelectPhase(const QString& sValue)
{
    if (!IsThreePhase())
        return QVariant();
    const QString upper = sValue.toUpper();
    // "ALL" has to be tested before the single letters, because it contains an A.
    if (upper.contains(QLatin1String("ALL"))) {
        SendLine(QStringLiteral("INST:COUP ALL"));
        Wait(kPhaseSettling);
        Check();
    } else {
        SendLine(QStringLiteral("INST:COUP NONE"));
        Wait(kPhaseSettling);
        Check();
        QString phase = QStringLiteral("1");
        // The letters are searched anywhere in the text, A first, so "B" gives 2, but a text
        // holding both A and B gives 1. With none of the three, phase 1 stays.
        if (upper.contains(QLatin1Char('A')))
            phase = QStringLiteral("1");
        else if (upper.contains(QLatin1Char('B')))
            phase = QStringLiteral("2");
        else if (upper.contains(QLatin1Char('C')))
            phase = QStringLiteral("3");
        SelectOnePhase(phase.toInt(), phase);
    }
    LinkCheck();
    return QVariant();
}

void ACSRC::SetPhaseAngle(int nValue, int nPhase)
{
    // The angle line names no phase either, so it applies to what is selected here.
    SelectPhase(nPhase);
    SendChecked(QStringLiteral(":PHAS ") + QString::number(nValue));
}

// ---------------------------------------------------------------- the rest

QVariant ACSRC::ACSetTimeout(qint32 lTimeout)
{
    QVariantList args{LinkIndex(), lTimeout, VISAInstrumentName()};
    StoreResult(CallTransport(QStringLiteral("SetTimeout"), args));
    LinkCheck();
    return QVariant();
}

QVariant ACSRC::Reset()
{
    // A range sent before the reset must no longer be expected, or a later ReadRange could send it
    // again.
    rangeSent_.clear();
    SendChecked(QStringLiteral("*RST"));
    return QVariant();
}

void ACSRC::StopTest(int)
{
    // A list stopped is no list the source must be seen running.
    listLengthMs_ = 0;
    // Cleared before ABORT goes out: TransientProgress would otherwise take the IDLE that follows
    // for a list that ended too soon.
    listSeenBusy_ = false;
    SendChecked(QStringLiteral("ABORT"));
}

QVariant ACSRC::status()
{
    Check();
    return QVariant();
}

void ACSRC::status(const QVariant&)
{
    Check();
}

QVariant ACSRC::Phases()
{
    // Sends no command of its own and returns an empty value; Power and Range share this body.
    Check();
    LinkCheck();
    return QVariant();
}

QVariant ACSRC::Power()
{
    return Phases();
}

QVariant ACSRC::Range()
{
    return Phases();
}

QVariant ACSRC::DelayStart()
{
    LinkCheck();
    return QVariant();
}

QVariant ACSRC::DropOut()
{
    return DelayStart();
}

QVariant ACSRC::Identify()
{
    return DelayStart();
}

QVariant ACSRC::count()
{
    return QVariant();
}
