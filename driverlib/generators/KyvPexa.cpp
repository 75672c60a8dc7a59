/*
 * Turns the driver's members into SCPI command lines for the generator and returns its replies as
 * unparsed text. Most members go through Query or Setting, which meet in Command: exchange the
 * line, then run CheckAfterCommand. Members that need a wait, a longer timeout, another transport
 * call or a different check spell out these steps themselves. The parameter, ramp and list members
 * first pick their command from a fixed table by words in the caller's parameter name. Link state,
 * timeout and the last VISA error live in DriverSkeleton and are shared by all members, so the
 * order of exchange and check matters.
 */
#include "driverlib/generators/KyvPexa.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/transport/VisaTxRX.h"
#include "driverlib/transport/TransportErrors.h"
#include "platform/ui/Dialogs.h"

#include <array>

namespace {

// Collects what sets this driver apart. The constructor hands the result to DriverSkeleton, so the
// values are in place before any member can run.
DriverSkeleton::Traits PexaTraits()
{
    DriverSkeleton::Traits traits;
    traits.label = QStringLiteral("KYVPEXA");
    traits.serialControl = 1;
    traits.serialTransport = QStringLiteral("CRS232Pexa");
    traits.applySerialSettings = false;
    traits.tagOnEveryLink = true;
    traits.modelTokens = QStringList{QStringLiteral("KYVPEXA"), QStringLiteral("PEXA")};
    traits.expectedInstrument = QStringLiteral("KYVPEXA");
    traits.errorQueryWait = 150;
    traits.linkCheckAfterErrorQuery = true;
    traits.focusBackOnLinkCheck = true;
    traits.commsTestTokens = QStringList{QStringLiteral("PEXA"), QStringLiteral("QOX")};
    return traits;
}

// The parameter mode and ramp nodes: which words of the parameter name
// choose the row (tried in order), then the mode, start, stop, step, dwell
// and delay texts.
struct ParameterRow {
    // The first word must be set, as it is used without a test; the second may be null.
    std::array<const char*, 2> words;
    // The value is appended directly, so each text ends in the space that separates command and
    // value.
    std::array<const char*, 6> nodes;
};

// The first matching row wins: a name such as "Repetition Frequency" takes the REPETITION row, and
// moving FREQUENCY above it would change the command sent. The node spellings differ from row to
// row, so they are kept in full and not put together from parts.
const ParameterRow kParameterRows[] = {
    {{"VOLTAGE", nullptr},
     {":VOLT:MODE ", ":RAMP:VOLT:START ", "RAMP:VOLT:STOP ", ":RAMP:VOLT:STEP ", ":RAMP:VOLT:DWEL ",
      ":RAMP:VOLT:DEL "}},
    {{"PULSEWIDTH", "PULSE WIDTH"},
     {":PULSE:PWIDTH:MODE ", ":RAMP:PWIDTH:START ", "RAMP:PWIDTH:STOP ", ":RAMP:PWIDTH:STEP ",
      ":RAMP:PWIDTH:DWEL ", ":RAMP:PWIDTH:DEL "}},
    {{"REPETITION", "REP RATE"},
     {":TRIG:TIM:MODE ", ":TRIG:RAMP:TIM:START ", ":TRIG:RAMP:TIM:STOP ", ":TRIG:RAMP:TIM:STEP ",
      ":TRIG:RAMP:TIM:DWELL ", ":TRIG:RAMP:TIM:DELAY "}},
    {{"FREQUENCY", nullptr},
     {":SOUR:PULS:PER:MODE ", ":SOUR:RAMP:PPERIOD:START ", ":SOUR:RAMP:PPERIOD:STOP ", ":SOUR:RAMP:PPERIOD:STEP ",
      ":SOUR:RAMP:PPER:DWEL ", ":SOUR:RAMP:PPER:DEL "}},
};

// These values index ParameterRow::nodes, so their order must stay that of the texts in each row.
enum ParameterColumn { kMode, kRampStart, kRampStop, kRampStep, kRampDwell, kRampDelay };

// One list command: a name containing `word` chooses the row, and a "?" in that name chooses
// `query` over `setting`.
struct ListRow {
    const char* word;
    const char* query;
    const char* setting;
};

const ListRow kListRows[] = {
    {"VOLT", ":LIST:VOLT?", ":LIST:VOLT "},
    {"DWELL", ":LIST:DWELL?", ":LIST:DWELL "},
    {"COUN", ":LIST:COUN?", ":LIST:COUN "},
};

// For the members that call Exchange with a transport method of their own and add the line end
// themselves.
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

KyvPexa::KyvPexa(QObject* parent)
    : DriverSkeleton(PexaTraits(), parent)
{
}

// Error 438 is Visual Basic's "Object doesn't support this property or method". A Q_PROPERTY needs
// a reader, so the write-only calibration properties name this one.
QString KyvPexa::WriteOnly() const
{
    throw VbError(438);
}

// ---------------------------------------------------------------- helpers

QString KyvPexa::Command(const QString& command)
{
    // The reply is kept first, because the check that follows can run an exchange of its own for
    // the error queue. There is no Guard here: the callers already run this inside theirs.
    const QString reply = ExchangeLine(command);
    CheckAfterCommand();
    return reply;
}

QString KyvPexa::Query(const QString& line)
{
    // The reply goes back as the generator sent it; no number is parsed and no unit removed.
    return Guard([&] { return Command(line); });
}

void KyvPexa::Setting(const QString& prefix, const QString& value)
{
    // Checked before Guard is entered and before anything is sent, because ";" separates commands
    // on a SCPI line and a line end would finish it early. With prefix ":VOLT " and value "1000"
    // the line is ":VOLT 1000".
    RefuseUnsafeText({value});
    Guard([&] { Command(prefix + value); });
}

void KyvPexa::ParameterLine(int column, const QString& sParameter, const QString& sValue)
{
    // Only the value is checked: the parameter name is compared with the table and never sent.
    RefuseUnsafeText({sValue});
    Guard([&] {
        const QString name = sParameter.toUpper();
        for (const ParameterRow& row : kParameterRows) {
            const bool match = name.contains(QLatin1String(row.words[0]))
                || (row.words[1] && name.contains(QLatin1String(row.words[1])));
            if (!match)
                continue;
            // Modes go out in capitals, while ramp values keep the caller's spelling.
            const QString value = column == kMode ? sValue.toUpper() : sValue;
            ExchangeLine(QLatin1String(row.nodes[static_cast<size_t>(column)]) + value);
            break;
        }
        // Reached without a match too: an unknown parameter name sends no setting and raises no
        // error of its own, but the check still runs.
        CheckAfterCommand();
    });
}

// ---------------------------------------------------------------- raw exchanges and identity

QVariant KyvPexa::Send(const QString& sCommand)
{
    return Guard([&] { return QVariant(Command(sCommand)); });
}

QVariant KyvPexa::Send488(const QString& sCommand)
{
    return Guard([&] {
        // The same steps as Command, but through the transport's VISASend488 method, with the line
        // end added here.
        const QString reply = Exchange(sCommand + kCrLf, QStringLiteral("VISASend488"));
        CheckAfterCommand();
        OpenLink(1);
        DriverSkeleton::CheckTheVisaError(true, true, GetPortNumber(VISAInstrumentName()));
        // Taken after the link is opened again, so the flag tells whether the new link works and
        // not whether the command did.
        setInstrumentFound(VisaErrorCode() == 0);
        return QVariant(reply);
    });
}

QString KyvPexa::NAME(int)
{
    return Guard([&] {
        // *CLS clears the status data of earlier commands, so that the checks below concern this
        // identification.
        ExchangeLine(QStringLiteral("*CLS"));
        const QString reply = ExchangeLine(QStringLiteral("*IDN?"));
        RaiseSetFocusBack();
        DriverSkeleton::CheckTheVisaError(false, true, QString());
        // An empty reply is not taken apart, but the instrument check below still runs.
        if (!reply.isEmpty())
            Extractinfo(reply);
        DriverSkeleton::CheckForTheCorrectInstrument();
        // The first entry is read and dropped unshown, the next translated.
        DriverSkeleton::CheckForInstrumentError(false);
        DriverSkeleton::CheckForInstrumentError(true);
        DriverSkeleton::CheckTheVisaError(false, false, QString());
        return reply;
    });
}

// ---------------------------------------------------------------- identity, status, selection

QString KyvPexa::InstrumentIdentify()
{
    return Query(QStringLiteral(":INST:IDEN?"));
}

QString KyvPexa::SystemStatus()
{
    return Guard([&] {
        // The wait for this reply may be far longer than for others. Afterwards the timeout is set
        // to a fixed 3000, as in LoadInstrumentDefinitions; the earlier value is not saved.
        SetTimeout(30000);
        const QString reply = ExchangeLine(QStringLiteral(":SYST:STAT?"));
        // The error query still runs under the long timeout.
        DriverSkeleton::CheckForInstrumentError(true);
        SetTimeout(3000);
        // CheckAfterCommand is not used here, so the link check is called separately, once the
        // short timeout is back.
        DriverSkeleton::CheckTheVisaError(false, false, QString());
        return reply;
    });
}

QVariant KyvPexa::SelectInstrument(const QString& sString)
{
    RefuseUnsafeText({sString});
    return Guard([&] {
        // An empty string asks for the current selection and returns the reply; any other text
        // selects that instrument and returns an empty string.
        if (sString.isEmpty())
            return QVariant(Command(QStringLiteral(":INST:SEL?")));
        Command(QStringLiteral(":INST:SEL ") + sString);
        return QVariant(QString());
    });
}

QVariant KyvPexa::LoadInstrumentDefinitions()
{
    return Guard([&] {
        SetTimeout(10000);
        const QString reply = ExchangeLine(QStringLiteral(":INST:LOAD?"));
        SetTimeout(3000);
        // Only the link is checked after loading; the error queue is not read here.
        DriverSkeleton::CheckTheVisaError(false, false, QString());
        return QVariant(reply);
    });
}

void KyvPexa::BatterySwitch(const QString& sState)
{
    Setting(QStringLiteral(":OUTP:OFFS "), sState);
}

void KyvPexa::BatterySwitchMode(const QString& sState)
{
    Setting(QStringLiteral(":OUTP:OFFS:OFFMODE "), sState);
}

void KyvPexa::BatterySwitchONDelay(const QString& sState)
{
    Setting(QStringLiteral(":OUTP:OFFS:OFFTIME "), sState);
}

QVariant KyvPexa::OLDTestCommunications(const QString& sVISATestInstrumentName, const QString& sTestBaudrate,
                                        const QString& sTestDatabits, const QString& sTestStopbits,
                                        const QString& sTestParity)
{
    // Accepts the token "PEXA" alone, while the traits behind the newer test also list "QOX".
    return OldTestCommunications(sVISATestInstrumentName, sTestBaudrate, sTestDatabits, sTestStopbits,
                                 sTestParity, QStringList{QStringLiteral("PEXA")});
}

// ---------------------------------------------------------------- parameter modes and ramps

void KyvPexa::ParameterMode(const QString& sParameter, const QString& sMode)
{
    // For example "Voltage" with "fixed" sends ":VOLT:MODE FIXED".
    ParameterLine(kMode, sParameter, sMode);
}

void KyvPexa::ParameterRampStart(const QString& sParameter, const QString& sMode)
{
    // For example "Rep Rate" with "10" sends ":TRIG:RAMP:TIM:START 10".
    ParameterLine(kRampStart, sParameter, sMode);
}

void KyvPexa::ParameterRampStop(const QString& sParameter, const QString& sMode)
{
    ParameterLine(kRampStop, sParameter, sMode);
}

void KyvPexa::ParameterRampStep(const QString& sParameter, const QString& sMode)
{
    ParameterLine(kRampStep, sParameter, sMode);
}

void KyvPexa::ParameterRampDwellTime(const QString& sParameter, const QString& sMode)
{
    // For example "Frequency" with "2" sends ":SOUR:RAMP:PPER:DWEL 2".
    ParameterLine(kRampDwell, sParameter, sMode);
}

void KyvPexa::ParameterRampDelayTime(const QString& sParameter, const QString& sMode)
{
    ParameterLine(kRampDelay, sParameter, sMode);
}

// ---------------------------------------------------------------- pulse settings

QString KyvPexa::Voltage()
{
    return Query(QStringLiteral(":VOLT?"));
}

void KyvPexa::setVoltage(const QString& value)
{
    // No range or unit is checked on this side; the generator's error queue is where a bad value
    // shows.
    Setting(QStringLiteral(":VOLT "), value);
}

QString KyvPexa::RiseTime()
{
    return Query(QStringLiteral(":PULSE:TRANS?"));
}

// The generator has no polarity query.
QString KyvPexa::Polarity()
{
    // Reading the property therefore does not give back what setPolarity sent.
    return QString();
}

QString KyvPexa::PulseWidth()
{
    return Query(QStringLiteral(":PULS:WIDTH?"));
}

QString KyvPexa::RepetitionRate()
{
    return Query(QStringLiteral(":TRIG:TIM:INT?"));
}

void KyvPexa::setRiseTime(const QString& value)
{
    Setting(QStringLiteral(":PULS:TRAN "), value);
}

void KyvPexa::setPolarity(const QString& value)
{
    // "Positive" and "negative" in any case become the generator's own words. Other text, such as
    // "INVERTED", passes unchanged and is still checked by Setting.
    const QString upper = value.toUpper();
    const QString sent = upper == QLatin1String("POSITIVE")   ? QStringLiteral("NORMAL")
                         : upper == QLatin1String("NEGATIVE") ? QStringLiteral("INVERTED")
                                                              : value;
    Setting(QStringLiteral(":SOURCE:PULSE:POLARITY "), sent);
}

void KyvPexa::setPulseWidth(const QString& value)
{
    Setting(QStringLiteral(":PULS:WIDTH "), value);
}

void KyvPexa::setRepetitionRate(const QString& value)
{
    Setting(QStringLiteral(":TRIG:TIM:INT "), value);
}

void KyvPexa::TestCount(const QString& sNewValue)
{
    // Comes before the -1 test, so text with a forbidden character fails even where it would read
    // as -1.
    RefuseUnsafeText({sNewValue});
    // A count of -1 means "leave it alone": nothing is sent and no check runs.
    if (numtext::Val(sNewValue) == -1.0)
        return;
    Setting(QStringLiteral(":TRIG:COUNT "), sNewValue);
}

void KyvPexa::OutputImpedance(const QString& sValue)
{
    Setting(QStringLiteral(":OUTP:IMP "), sValue);
}

// ---------------------------------------------------------------- run control

void KyvPexa::Start()
{
    // An empty mode holds no "CONT", so this sends the plain ":INIT".
    Start(QString());
}

void KyvPexa::Start(const QString& sMode)
{
    Guard([&] {
        // The comparison is case-sensitive: "CONTINUOUS" starts continuous running, "continuous"
        // sends ":INIT".
        Command(sMode.contains(QLatin1String("CONT")) ? QStringLiteral(":INIT:CONT 1") : QStringLiteral(":INIT"));
    });
}

void KyvPexa::StopTest()
{
    Guard([&] {
        // ExchangeLine and not Command, because the wait has to fall between the abort and the
        // error query.
        ExchangeLine(QStringLiteral(":ABORT"));
        DoWait(2000, false);
        CheckAfterCommand();
    });
}

void KyvPexa::PauseTest()
{
    Guard([&] {
        ExchangeLine(QStringLiteral(":PAUSE"));
        // As in StopTest, the generator gets time to act before it is asked for errors.
        DoWait(2000, false);
        CheckAfterCommand();
    });
}

void KyvPexa::BurstNumberofPulses(const QString& sValue)
{
    Setting(QStringLiteral(":SOUR:PULS:COUN "), sValue);
}

QString KyvPexa::BurstFrequency()
{
    // Asks for the pulse period and returns it as it comes, without turning it into a frequency.
    return Query(QStringLiteral(":PULSE:PERIOD?"));
}

void KyvPexa::setBurstFrequency(const QString& value)
{
    // The value goes to the period node unconverted, so the caller must pass what that node
    // expects.
    Setting(QStringLiteral(":SOUR:PULS:PER:INT "), value);
}

QString KyvPexa::CurrentLimtFullScale()
{
    return Query(QStringLiteral(":SOUR:CURR:LIM:FULL?"));
}

QString KyvPexa::CurrentLimtAmplitudeScale()
{
    return Query(QStringLiteral(":SOUR:CURR:LIM:AMPL?"));
}

void KyvPexa::setCurrentLimtFullScale(const QString& value)
{
    Setting(QStringLiteral(":SOUR:CURR:LIM:FULL "), value);
}

void KyvPexa::setCurrentLimtAmplitudeScale(const QString& value)
{
    Setting(QStringLiteral(":SOUR:CURR:LIM:AMPL "), value);
}

// ---------------------------------------------------------------- current limit, sense, clamp

QString KyvPexa::CurrLimMode()
{
    return Query(QStringLiteral(":CURR:LIM:MODE?"));
}

void KyvPexa::setCurrLimMode(const QString& value)
{
    Setting(QStringLiteral(":CURR:LIM:MODE "), value);
}

QString KyvPexa::ResYorn()
{
    return Query(QStringLiteral(":RES?"));
}

void KyvPexa::setResYorn(const QString& value)
{
    Setting(QStringLiteral(":RES "), value);
}

QString KyvPexa::CurrLim()
{
    return Query(QStringLiteral(":CURR:LIM?"));
}

void KyvPexa::setCurrLim(const QString& value)
{
    Setting(QStringLiteral(":CURR:LIM "), value);
}

QString KyvPexa::VoltSenseMode()
{
    return Query(QStringLiteral(":VOLT:SENS?"));
}

void KyvPexa::setVoltSenseMode(const QString& value)
{
    Setting(QStringLiteral(":VOLT:SENS "), value);
}

QString KyvPexa::List(const QString& sParam, const QString& sList)
{
    // Checked for queries as well, although the list is then not sent.
    RefuseUnsafeText({sList});
    return Guard([&] {
        const QString param = sParam.toUpper();
        QString reply;
        for (const ListRow& row : kListRows) {
            // Contained words are enough: "Count" finds COUN, and a name with several of the words
            // takes the earliest row.
            if (!param.contains(QLatin1String(row.word)))
                continue;
            // "volt?" sends ":LIST:VOLT?", while "volt" with "1,2,3" sends ":LIST:VOLT 1,2,3".
            reply = ExchangeLine(param.contains(QLatin1Char('?')) ? QString::fromLatin1(row.query)
                                                                  : QLatin1String(row.setting) + sList);
            break;
        }
        // A name without a matching word sends no list command and returns an empty reply, but is
        // checked all the same.
        CheckAfterCommand();
        return reply;
    });
}

QString KyvPexa::VoltWavSel()
{
    return Query(QStringLiteral(":SOUR:VOLT:WAV:SEL?"));
}

void KyvPexa::setVoltWavSel(const QString& value)
{
    Setting(QStringLiteral(":SOUR:VOLT:WAV:SEL "), value);
}

QString KyvPexa::VoltClampMode()
{
    return Query(QStringLiteral(":SOUR:VOLT:CLAMP:MODE?"));
}

// The value only chooses between the two fixed lines; it is never sent.
void KyvPexa::setVoltClampMode(const QString& value)
{
    Guard([&] {
        // The test has to be for NOCLAMP, since that word also contains CLAMP. All other text,
        // even an empty one, switches the clamp on.
        Command(value.toUpper().contains(QLatin1String("NOCLAMP")) ? QStringLiteral(":SOUR:VOLT:CLAMP:MODE NOCLAMP")
                                                                   : QStringLiteral(":SOUR:VOLT:CLAMP:MODE CLAMP"));
    });
}

QString KyvPexa::VoltClampLevel()
{
    return Query(QStringLiteral(":SOUR:VOLT:CLAMP:LEVEL:AMPL?"));
}

void KyvPexa::setVoltClampLevel(const QString& value)
{
    Setting(QStringLiteral(":SOUR:VOLT:CLAMP:LEVEL:AMPL "), value);
}

// ---------------------------------------------------------------- calibration

void KyvPexa::setCalibrateMode(const QString& value)
{
    // The three calibration values can only be set; reading their properties ends in WriteOnly.
    Setting(QStringLiteral(":CAL:MODE "), value);
}

void KyvPexa::setCalibrateState(const QString& value)
{
    Setting(QStringLiteral(":CAL:STAT "), value);
}

void KyvPexa::setCalibrateData(const QString& value)
{
    Setting(QStringLiteral(":CAL:DATA "), value);
}

// ---------------------------------------------------------------- pass-through and diagnose

QVariant KyvPexa::CommandSend(const QString& sNewValue, QString& sReturn)
{
    return Guard([&] {
        // Stored before the link check, so the caller has the reply even when that check fails.
        // The return value is an empty QVariant.
        sReturn = ExchangeLine(sNewValue);
        DriverSkeleton::CheckTheVisaError(false, false, QString());
        return QVariant();
    });
}

QVariant KyvPexa::DiagnoseSend(const QString& sNewValue, QString& sReturn, bool)
{
    return Guard([&] {
        // The bool parameter is unused: the caller decides whether to fetch further lines by
        // calling DiagnoseRead.
        sReturn = Exchange(sNewValue + kCrLf, QStringLiteral("DiagnoseVISASend"));
        DriverSkeleton::CheckTheVisaError(false, false, QString());
        return QVariant();
    });
}

QString KyvPexa::DiagnoseRead(double dTimeout)
{
    return Guard([&] {
        // The transport takes its arguments by position. The empty fourth entry is the slot from
        // which the line is read after the call, so the order must not change.
        QVariantList args{QVariant(static_cast<int>(LinkHandle())), VISAInstrumentName(), dTimeout, QVariant(),
                          VISAInstrumentName()};
        const auto result = CallTransport(QStringLiteral("VISARead"), args);
        // A call without a result stores an empty value, so that no error of an earlier call
        // remains for the check.
        setVisaError(result ? *result : QVariant());
        DriverSkeleton::CheckTheVisaError(false, false, QString());
        return args.value(3).toString();
    });
}

QVariant KyvPexa::DiagnoseEnd()
{
    return Guard([&] {
        // 17 is the ASCII code of XON. The result of the wait is not looked at, so this member
        // reports no timeout itself.
        QVariantList args{QVariant(static_cast<int>(LinkHandle())), 17};
        CallTransport(QStringLiteral("WaitForChar"), args);
        return QVariant();
    });
}

// ---------------------------------------------------------------- error translation

qint16 KyvPexa::TranslateInstrumentErrorCode(const QString& reply)
{
    const QString s = ExtractTheString(reply);
    // Four characters hold a sign and three digits, so text that starts with "-360" gives -360.
    const double code = numtext::Val(s.left(4));
    // The shared codes are tried first; only codes they do not cover reach the rule and the
    // message below.
    if (const auto known = KnownInstrumentErrorCode(code))
        return *known;
    if (code == -360)
        return -300;
    // For an unknown code the user sees the text first, and the stop is raised once the box has
    // returned. The 0 returned afterwards is therefore no sign that the generator reported no
    // error.
    ui::MsgBox(s, ui::vbOKOnly, QStringLiteral("Trelix32"));
    RaiseStopTheTest(s);
    return 0;
}
