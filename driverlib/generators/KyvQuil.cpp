/*
 * Turns each call into one or two text command lines for the generator and sends them through
 * DriverSkeleton's ExchangeLine. Line builds a command from a fixed prefix and checked caller
 * text, Command sends it and runs the checks, and EmptyResult, SettingWhenGiven and SelectOrQuery
 * add the different rules for empty arguments and results. The members above them mostly supply
 * just the prefix and the order of the fields. Values travel as text, without conversion or range
 * checks here. Guard wraps the exchanges, either in the member itself or in the helper it calls.
 */
#include "driverlib/generators/KyvQuil.h"

#include "common/NumberText.h"
#include "common/VbError.h"

namespace {

// These values are all that the constructor hands to DriverSkeleton to set this driver apart; they
// are filled in before the base is built, so they cannot depend on the object.
DriverSkeleton::Traits QuilTraits()
{
    DriverSkeleton::Traits traits;
    traits.label = QStringLiteral("KYVQUIL");
    traits.serialControl = 2;
    traits.serialTransport = QStringLiteral("CRS232");
    traits.applySerialSettings = true;
    traits.tagOnEveryLink = false;
    traits.modelTokens = QStringList{QStringLiteral("KYVQUIL"), QStringLiteral("PEXA"), QStringLiteral("CTR"),
                                     QStringLiteral("QOX")};
    traits.expectedInstrument = QStringLiteral("KYVPEXA");
    traits.commsTestTokens = QStringList{QStringLiteral("QUIL"), QStringLiteral("QOX")};
    return traits;
}

} // namespace

KyvQuil::KyvQuil(QObject* parent)
    : DriverSkeleton(QuilTraits(), parent)
{
}

QString KyvQuil::WriteOnly() const
{
    // Serves as the READ function of RiseTime and Polarity, which have setters only. Reading
    // either one throws 438, Visual Basic's "Object doesn't support this property or method",
    // instead of returning an invented value.
    throw VbError(438);
}

// ---------------------------------------------------------------- helpers

QString KyvQuil::Line(const QString& prefix, std::initializer_list<QString> arguments)
{
    // Checks the arguments only, not the prefix, so prefixes should stay literals. It runs before
    // the text is joined, and therefore before the line can be sent.
    RefuseUnsafeText(arguments);
    QStringList parts(arguments.begin(), arguments.end());
    // Empty arguments keep their place: ":LIST:PHAS " with "0" and "90" gives ":LIST:PHAS 0,90",
    // and with "0" and an empty text ":LIST:PHAS 0,".
    return prefix + parts.join(QLatin1Char(','));
}

QString KyvQuil::Command(const QString& command)
{
    // The reply is kept in a local before the checks run, so the caller gets the answer to its own
    // command. There is no Guard here; callers bring their own.
    const QString reply = ExchangeLine(command);
    CheckAfterCommand();
    return reply;
}

QVariant KyvQuil::EmptyResult(const QString& line, const QString& firstLine)
{
    return Guard([&] {
        // The first line goes out without checks of its own; the single check after the second
        // line covers both.
        if (!firstLine.isEmpty())
            ExchangeLine(firstLine);
        Command(line);
        // An invalid QVariant, unlike the valid one holding an empty string that SettingWhenGiven,
        // LEDFlash and LEDOn return after sending.
        return QVariant();
    });
}

QVariant KyvQuil::SettingWhenGiven(const QString& prefix, const QString& sString)
{
    return Guard([&] {
        QVariant result;
        // Only a truly empty text counts as not given; a single blank is still sent.
        if (!sString.isEmpty()) {
            ExchangeLine(Line(prefix, {sString}));
            result = QVariant(QString());
        }
        // Runs even when nothing was sent, so a call with an empty argument still reports a
        // pending error. Its result is then the invalid QVariant.
        CheckAfterCommand();
        return result;
    });
}

QVariant KyvQuil::SelectOrQuery(const QString& prefix, const QString& sString)
{
    // With ":INST:SEL", an empty argument sends ":INST:SEL?" and "2" sends ":INST:SEL 2". The
    // prefix must come without a trailing blank, since the question mark has to follow it
    // directly.
    const QString line = sString.isEmpty() ? prefix + QStringLiteral("?")
                                           : Line(prefix + QStringLiteral(" "), {sString});
    const QString reply = ExchangeLine(line);
    CheckAfterCommand();
    // Only a query hands its reply back; whatever answers a setting is dropped.
    return QVariant(sString.isEmpty() ? reply : QString());
}

// ---------------------------------------------------------------- raw exchange and identity

QVariant KyvQuil::Send(const QString& sCommand)
{
    return Send(sCommand, true);
}

QVariant KyvQuil::Send(const QString& sCommand, bool bErrorcheck)
{
    return Guard([&] {
        const QString reply = ExchangeLine(sCommand);
        // Stored after the exchange, so the earlier setting is still in force while the command
        // goes out, and an exchange that throws leaves it unchanged.
        setAutoCheckForErrors(bErrorcheck);
        DriverSkeleton::CheckForInstrumentError(bErrorcheck);
        DriverSkeleton::CheckTheVisaError(false, false, QString());
        return QVariant(reply);
    });
}

QString KyvQuil::NAME(int)
{
    return Guard([&] {
        const QString reply = ExchangeLine(QStringLiteral("*IDN?"));
        DriverSkeleton::CheckTheVisaError(false, false, QString());
        // An empty reply is not passed to Extractinfo, so there is nothing to take apart when the
        // instrument stays silent.
        if (!reply.isEmpty())
            Extractinfo(reply);
        // Takes no argument and so works on what the object holds, which is why it follows
        // Extractinfo. Its result is not used: the reply is returned even from an unexpected
        // instrument.
        DriverSkeleton::CheckForTheCorrectInstrument();
        DriverSkeleton::CheckTheVisaError(false, false, QString());
        return reply;
    });
}

QString KyvQuil::Reset()
{
    return Guard([&] {
        ExchangeLine(QStringLiteral("*RST"));
        // Only the link is checked after *RST, with no error query as in Command, and the reply is
        // dropped.
        DriverSkeleton::CheckTheVisaError(false, false, QString());
        return QString();
    });
}

// ---------------------------------------------------------------- queries

QString KyvQuil::InstrumentIdentify()
{
    return Guard([&] { return Command(QStringLiteral(":INST:IDEN?")); });
}

QString KyvQuil::SystemStatus()
{
    return Guard([&] { return Command(QStringLiteral("STAT?")); });
}

QVariant KyvQuil::Configuration()
{
    return Guard([&] { return QVariant(Command(QStringLiteral(":INST:CONF?"))); });
}

QVariant KyvQuil::SystemConfiguration()
{
    return Guard([&] {
        // Selects 001 before the catalogue query. The selection is not put back, so later commands
        // find 001 selected.
        ExchangeLine(QStringLiteral(":INST:NSEL 001"));
        const QString reply = ExchangeLine(QStringLiteral(":INST:CAT:FULL?"));
        // The entry is read and dropped: this query reports nothing.
        DriverSkeleton::CheckForInstrumentError(false);
        DriverSkeleton::CheckTheVisaError(false, false, QString());
        return QVariant(reply);
    });
}

QVariant KyvQuil::WaveformID()
{
    return Guard([&] { return QVariant(Command(QStringLiteral(":MEM:TABL:WFMID?"))); });
}

QString KyvQuil::RepetitionRate()
{
    // Reading the RepetitionRate property runs this query each time; no value is cached here.
    // CurrentLimtFullScale works the same way.
    return Guard([&] { return Command(QStringLiteral(":TRIG:TIM:INT?")); });
}

QString KyvQuil::CurrentLimtFullScale()
{
    return Guard([&] { return Command(QStringLiteral(":SOUR:CURR:LIM:FULL?")); });
}

// ---------------------------------------------------------------- selection

QVariant KyvQuil::SelectInstrument(const QString& sString)
{
    return Guard([&] { return SelectOrQuery(QStringLiteral(":INST:SEL"), sString); });
}

QVariant KyvQuil::SelectInstrumentNumberRun(const QString& sString)
{
    return Guard([&] { return SelectOrQuery(QStringLiteral(":INST:NSEL"), sString); });
}

QVariant KyvQuil::SelectInstrumentNumber(const QString& sString)
{
    return Guard([&] {
        // SelectOrQuery would refuse bad text too, but only after the catalogue query had gone
        // out. Checking here keeps the rule that nothing is sent.
        RefuseUnsafeText({sString});
        // The catalogue reply is dropped. This extra line is the only difference from
        // SelectInstrumentNumberRun.
        ExchangeLine(QStringLiteral(":INST:CAT:FULL?"));
        return SelectOrQuery(QStringLiteral(":INST:NSEL"), sString);
    });
}

// ---------------------------------------------------------------- LEDs, modes, relays

QVariant KyvQuil::LEDFlash(const QString& sString)
{
    return Guard([&] {
        Command(Line(QStringLiteral(":CONT:LED:FLASH "), {sString}));
        return QVariant(QString());
    });
}

QVariant KyvQuil::LEDOn(const QString& sString)
{
    return Guard([&] {
        Command(Line(QStringLiteral(":CONT:LED:IMM "), {sString}));
        return QVariant(QString());
    });
}

QVariant KyvQuil::SelectInstrumentMode(const QString& sString)
{
    // No Guard is needed here, as SettingWhenGiven has its own; the same goes for the other
    // setters built on it.
    return SettingWhenGiven(QStringLiteral(":CONF:MODE:TEST "), sString);
}

QVariant KyvQuil::SetBypassCapacitor(const QString& sString)
{
    return SettingWhenGiven(QStringLiteral(":CONF:REL:CSWCAP "), sString);
}

QVariant KyvQuil::SetAudioTransformer(const QString& sString)
{
    return SettingWhenGiven(QStringLiteral(":CONF:REL:CSWAT "), sString);
}

QVariant KyvQuil::SetDCCalibration(const QString& sString)
{
    return SettingWhenGiven(QStringLiteral(":CONF:REL:CSWCAL "), sString);
}

QVariant KyvQuil::SelectPulseType(const QString& sString)
{
    return SettingWhenGiven(QStringLiteral(":CONF:MODE:PULS "), sString);
}

// ---------------------------------------------------------------- run control

void KyvQuil::Start()
{
    Start(QString());
}

void KyvQuil::Start(const QString& sMode)
{
    Guard([&] {
        // The mode only chooses between two fixed lines and is never sent, so it needs no check.
        // The match is case-sensitive: "CONTINUOUS" gives ":INIT:CONT", "cont" gives ":INIT".
        Command(sMode.contains(QLatin1String("CONT")) ? QStringLiteral(":INIT:CONT") : QStringLiteral(":INIT"));
    });
}

void KyvQuil::MultiStart()
{
    MultiStart(QString());
}

void KyvQuil::MultiStart(const QString& sMode)
{
    Guard([&] {
        Command(sMode.contains(QLatin1String("CONT")) ? QStringLiteral(":INIT:ALL:CONT")
                                                      : QStringLiteral(":INIT:ALL"));
    });
}

void KyvQuil::MultiStop()
{
    Guard([&] { Command(QStringLiteral(":ABORT:ALL")); });
}

void KyvQuil::StopTest()
{
    StopTest(QString());
}

void KyvQuil::StopTest(const QString& sCommand)
{
    // The prefix has no trailing blank, so the argument must bring its own separator: ":ALL" gives
    // ":ABORT:ALL", while "ALL" would give ":ABORTALL". An empty argument sends plain ":ABORT".
    Guard([&] { Command(Line(QStringLiteral(":ABORT"), {sCommand})); });
}

QVariant KyvQuil::Pause()
{
    return Pause(QString());
}

QVariant KyvQuil::Pause(const QString& sCommand)
{
    return Guard([&] {
        // As in StopTest, the argument is joined on directly and has to start with its own
        // separator.
        Command(Line(QStringLiteral(":PAUSE"), {sCommand}));
        return QVariant();
    });
}

QVariant KyvQuil::ProgramExecute()
{
    return Guard([&] {
        Command(QStringLiteral(":PROG:EXEC"));
        return QVariant();
    });
}

QVariant KyvQuil::DeleteSegments(const QString& sCommand)
{
    return Guard([&] {
        // Trimming comes before Line's check, so a trailing CR LF is removed rather than refused;
        // one inside the text still fails.
        const QString trimmed = sCommand.trimmed();
        // Any text containing "ALL" in any case takes the first form: " all " becomes
        // ":PROG:DELETE:all", and "3" becomes ":PROG:DELETE:SEL 3".
        const QString prefix = sCommand.toUpper().contains(QLatin1String("ALL")) ? QStringLiteral(":PROG:DELETE:")
                                                                                 : QStringLiteral(":PROG:DELETE:SEL ");
        Command(Line(prefix, {trimmed}));
        return QVariant();
    });
}

// ---------------------------------------------------------------- timing and pulses

void KyvQuil::TestDuration(const QString& sNewValue)
{
    Guard([&] {
        // -1 means leave the duration alone: nothing is sent and no check runs. The comparison is
        // numeric, so "-1.0" counts as well as "-1".
        if (numtext::Val(sNewValue) == -1.0)
            return;
        Command(Line(QStringLiteral(":LIST:REP:DWELL "), {sNewValue}));
    });
}

void KyvQuil::setRiseTime(const QString& value)
{
    Guard([&] { Command(Line(QStringLiteral(":PULS:TRAN "), {value})); });
}

void KyvQuil::setPolarity(const QString& value)
{
    Guard([&] { Command(Line(QStringLiteral(":LIST:PULS:POL "), {value})); });
}

QVariant KyvQuil::NoOfEvents(const QString& sValue)
{
    return EmptyResult(Line(QStringLiteral(":LIST:PULS:COUN "), {sValue}));
}

QVariant KyvQuil::DutyCycle(const QString& sValue)
{
    return EmptyResult(Line(QStringLiteral(":LIST:PULS:DCYC "), {sValue}));
}

QVariant KyvQuil::WaveDuration(const QString& sValue)
{
    return EmptyResult(Line(QStringLiteral(":LIST:REP:COUNT "), {sValue}));
}

// ---------------------------------------------------------------- segments

QVariant KyvQuil::SegmentMode(const QString& sNewValue)
{
    return EmptyResult(Line(QStringLiteral(":LIST:MODE "), {sNewValue}));
}

QVariant KyvQuil::SegmentType(const QString& sNewValue)
{
    return EmptyResult(Line(QStringLiteral(":LIST:FUNC "), {sNewValue}));
}

QVariant KyvQuil::SegmentVoltage(const QString& sInitialValue, const QString& sFinalValue, const QString& sMode)
{
    // The shorter overloads fill the missing offsets with empty texts, so the choice of line
    // format is made in one place, the six-argument form.
    return SegmentVoltage(sInitialValue, sFinalValue, sMode, QString(), QString(), QString());
}

QVariant KyvQuil::SegmentVoltage(const QString& sInitialValue, const QString& sFinalValue, const QString& sMode,
                                 const QString& sOffsetInitial)
{
    return SegmentVoltage(sInitialValue, sFinalValue, sMode, sOffsetInitial, QString(), QString());
}

QVariant KyvQuil::SegmentVoltage(const QString& sInitialValue, const QString& sFinalValue, const QString& sMode,
                                 const QString& sOffsetInitial, const QString& sOffsetFinal)
{
    return SegmentVoltage(sInitialValue, sFinalValue, sMode, sOffsetInitial, sOffsetFinal, QString());
}

QVariant KyvQuil::SegmentVoltage(const QString& sInitialValue, const QString& sFinalValue, const QString& sMode,
                                 const QString& sOffsetInitial, const QString& sOffsetFinal,
                                 const QString& sOffsetMode)
{
    const QString prefix = QStringLiteral(":LIST:VOLT ");
    return EmptyResult(
        sOffsetInitial.isEmpty()
            ? Line(prefix, {sInitialValue, sFinalValue, sMode})
            : Line(prefix, {sInitialValue, sFinalValue, sMode, sOffsetInitial, sOffsetFinal, sOffsetMode}));
}

QVariant KyvQuil::SegmentSweepTime(const QString& sValue)
{
    return EmptyResult(Line(QStringLiteral(":LIST:SWE:TIME "), {sValue}));
}

QVariant KyvQuil::SegmentCycle(const QString& sValue)
{
    return EmptyResult(Line(QStringLiteral(":LIST:DWEL:CYCL "), {sValue}));
}

QVariant KyvQuil::SegmentFrequency(const QString& sInitialValue, const QString& sFinalValue, const QString& sMode)
{
    // Three fields go out whatever is given; an empty mode leaves a trailing comma, as in
    // ":LIST:FREQ 50,60,".
    return EmptyResult(Line(QStringLiteral(":LIST:FREQ "), {sInitialValue, sFinalValue, sMode}));
}

QVariant KyvQuil::SegmentDuration(const QString& sValue)
{
    return EmptyResult(Line(QStringLiteral(":LIST:DWEL:DUR "), {sValue}));
}

QVariant KyvQuil::SegmentRectification(const QString& sValue)
{
    // Not the same command as setPolarity, which sends ":LIST:PULS:POL ".
    return EmptyResult(Line(QStringLiteral(":LIST:POL "), {sValue}));
}

QVariant KyvQuil::SegmentPhase(const QString& sStartValue, const QString& sStopValue)
{
    return EmptyResult(Line(QStringLiteral(":LIST:PHAS "), {sStartValue, sStopValue}));
}

QVariant KyvQuil::SegmentDutyCycle(const QString& sValue)
{
    return EmptyResult(Line(QStringLiteral(":LIST:PULS:DCYCLE "), {sValue}));
}

// ---------------------------------------------------------------- ramps

QVariant KyvQuil::DIPS_Voltage(const QString& sBatteryVoltage, const QString& sInitialVoltage,
                               const QString& sFinalVoltage, const QString& sStepVoltage)
{
    // The same command as SegmentVoltage, but with four fields. They carry no labels, so number
    // and order alone tell the values apart and must not be changed.
    return EmptyResult(
        Line(QStringLiteral(":LIST:VOLT "), {sBatteryVoltage, sInitialVoltage, sFinalVoltage, sStepVoltage}));
}

QVariant KyvQuil::CI250A_Voltage(const QString& sAuxillaryVoltage, const QString& sInitialOffsetVoltage,
                                 const QString& sFinaloffsetVoltage, const QString& sStepOffsetVoltage,
                                 const QString& sInitialVoltage, const QString& sFinalVoltage,
                                 const QString& sStepVoltage)
{
    // Seven fields: the auxiliary voltage, then initial, final and step for the offset, then the
    // same three for the voltage.
    return EmptyResult(Line(QStringLiteral(":LIST:VOLT "),
                                             {sAuxillaryVoltage, sInitialOffsetVoltage, sFinaloffsetVoltage,
                                              sStepOffsetVoltage, sInitialVoltage, sFinalVoltage, sStepVoltage}));
}

QVariant KyvQuil::CI260_Voltage(const QString& sInitialVoltage, const QString& sFinalVoltage)
{
    return EmptyResult(Line(QStringLiteral(":LIST:VOLT "), {sInitialVoltage, sFinalVoltage}));
}

QVariant KyvQuil::DIPS_PulseWidth(const QString& sInitialValue, const QString& sFinalValue,
                                  const QString& sStepValue)
{
    // Three fields for a ramp, where CI260_PulseWidth sends the same command with a single width.
    return EmptyResult(Line(QStringLiteral(":LIST:PULS:WIDT "), {sInitialValue, sFinalValue, sStepValue}));
}

QVariant KyvQuil::CI260_PulseWidth(const QString& sInitialValue)
{
    return EmptyResult(Line(QStringLiteral(":LIST:PULS:WIDT "), {sInitialValue}));
}

QVariant KyvQuil::DIPS_PulseInterval(const QString& sInitialValue, const QString& sFinalValue,
                                     const QString& sStepValue)
{
    return EmptyResult(Line(QStringLiteral(":LIST:PULS:PER "), {sInitialValue, sFinalValue, sStepValue}));
}

// ---------------------------------------------------------------- levels and limits

void KyvQuil::SetMainBatteryVoltage(const QString& sValue)
{
    Guard([&] { Command(Line(QStringLiteral(":OUTP:VOLT:LEV:IMM "), {sValue})); });
}

void KyvQuil::SetBatteryVoltage(const QString& sValue)
{
    Guard([&] { Command(Line(QStringLiteral(":SOUR:VOLT:LEV "), {sValue})); });
}

void KyvQuil::SetBatteryCurrentLimit(const QString& sValue)
{
    Guard([&] { Command(Line(QStringLiteral(":SOUR:CURR:LIM "), {sValue})); });
}

void KyvQuil::SetOutputCurrentLimit(const QString& sValue)
{
    // The leading colon is missing here and in EndTestVoltage. In SCPI it is optional at the start
    // of a message, and Line's refusal of ";" in the argument keeps each command alone in its
    // message.
    Guard([&] { Command(Line(QStringLiteral("OUTP:CURR:LIM "), {sValue})); });
}

void KyvQuil::InitialVoltage(const QString& sValue)
{
    Guard([&] { Command(Line(QStringLiteral(":OUTPUT:VOLT:LEV:IMM "), {sValue})); });
}

void KyvQuil::EndTestVoltage(const QString& sValue)
{
    Guard([&] { Command(Line(QStringLiteral("OUTPUT:VOLT:LEV:END "), {sValue})); });
}

// ---------------------------------------------------------------- output type and auxiliary signals

QVariant KyvQuil::MultiArbMode(const QString& sValue)
{
    return EmptyResult(Line(QStringLiteral(":OUTP:TYPE:EXTT "), {sValue}));
}

QVariant KyvQuil::AuxillarySignals(const QString& sValue)
{
    return EmptyResult(Line(QStringLiteral(":SYST:SET "), {sValue}));
}

QVariant KyvQuil::AuxillaryModulationSignal(const QString& sValue)
{
    // Built before EmptyResult is called, so a refused argument also stops the ":INST:NSEL 001"
    // line from being sent.
    const QString line = Line(QStringLiteral(":OUTP:TYPE:DAC "), {sValue});
    return EmptyResult(line, QStringLiteral(":INST:NSEL 001"));
}

QVariant KyvQuil::AuxillaryDistortionSignal(const QString& sValue)
{
    const QString line = Line(QStringLiteral(":OUTP:TYPE:EXTM "), {sValue});
    // Selects 001 first, then sends the setting; the selection stays at 001 afterwards.
    return EmptyResult(line, QStringLiteral(":INST:NSEL 001"));
}
