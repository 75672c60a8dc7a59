#include "driverlib/acsource/ACSwitch.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/transport/VisaTxRX.h"
#include "driverlib/transport/TransportErrors.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Dialogs.h"

#include <cmath>
#include <utility>

namespace {

const QString kLabel = QStringLiteral("AC Switch");

// A start the switch was not seen running goes out this often in all.
constexpr int kStarts = 2;
// The first question after a start comes this long after it, as the
// engines ask it.
constexpr int kFirstQuestionMs = 200;
// Mains periods are counted at these frequencies until the switch has
// reported its own: the higher of the two mains where events must have had
// the time to run, the lower where they must have ended, so that a switch
// that ran its events as set is never taken for one that did not.
constexpr double kHighestMainsHertz = 60;
constexpr double kLowestMainsHertz = 50;

qint64 Now() { return platform::CurrentClock().NowMilliseconds(); }

// The first keyword (in order) that the upper-cased text contains selects
// its line; no keyword, no line.
QString ChooseLine(const QString& text, std::initializer_list<std::pair<const char*, const char*>> table)
{
    const QString upper = text.toUpper();
    for (const auto& [keyword, line] : table) {
        if (upper.contains(QLatin1String(keyword)))
            return QString::fromLatin1(line);
    }
    return QString();
}

// The phase members: "A" only as the whole text, the others anywhere in it.
QString ChoosePhaseLine(const QString& text, const QString& command)
{
    const QString upper = text.toUpper();
    if (upper == QLatin1String("A"))
        return command + QStringLiteral(" PHA");
    if (upper.contains(QLatin1Char('B')))
        return command + QStringLiteral(" PHB");
    if (upper.contains(QLatin1Char('C')))
        return command + QStringLiteral(" PHC");
    if (upper.contains(QLatin1String("ALL")))
        return command + QStringLiteral(" ALLPH");
    return QString();
}

// A value that goes into a command as a number.
double NumberArgument(const QVariant& value)
{
    double number = 0;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        number = numtext::ToDouble(value.toString());
    } else {
        bool ok = false;
        number = value.toDouble(&ok);
        if (!ok)
            throw VbError(13);
    }
    if (!std::isfinite(number))
        throw VbError(5);
    return number;
}

qint16 IntegerArgument(const QVariant& value)
{
    return numtext::ToInteger(NumberArgument(value));
}

} // namespace

ACSwitch::ACSwitch(QObject* parent)
    : DriverFrame(Traits{kLabel, 2, {QStringLiteral("AC SWITCH"), QStringLiteral("SWITCH"),
                                     QStringLiteral("KYVNUBO")}},
                  false, false, parent)
{
}

QString ACSwitch::Terminator() const
{
    return QStringLiteral("\r\n");
}

// ---------------------------------------------------------------- frame

void ACSwitch::DoInitialise()
{
    // A switch found again may have been reset meanwhile.
    countShown_.reset();
    StoreResult(CallTransport(QStringLiteral("VisaInit")));
    linkIndex_ = 2;
    CheckTheVisaError(true, false, QString());
    setInstrumentFound(true);
    OpenLink(2);
    CheckTheVisaError(true, true, GetPortNumber(VISAInstrumentName()));
    setInstrumentFound(VisaErrorCode() == 0);
    // The switch's safe state, every phase enabled and the output on the AC
    // source, for the close-down's last resort: should the program's thread
    // be held past the close-down's limit, these lines still go out. A
    // transport that cannot keep them (GPIB) does without.
    QVariantList args{ChoosePhaseLine(QStringLiteral("ALL"), QStringLiteral(":PHASE:ENABLE")) + Terminator() +
                          QStringLiteral(":OUTPUT:POWER ACSOURCE") + Terminator(),
                      linkIndex_};
    CallTransport(QStringLiteral("VISASetLastResort"), args);
}

QVariant ACSwitch::DoCheckForInstrumentError(bool bEcho)
{
    Wait(2);
    QVariant result;
    if (AutoCheckForErrors()) {
        const QString checked = LastLineSent();
        const QString reply = AskErrorAfterLastLine(QStringLiteral(":SYST:ERR?\r\r"));
        NoteRefusal(checked, ExtractTheString(reply));
        if (bEcho && !reply.isEmpty())
            result = TranslateInstrumentErrorCode(reply);
    }
    CheckTheVisaError(false, false, QString());
    return result;
}

QVariant ACSwitch::DoCloseComms()
{
    QVariantList args{linkIndex_};
    const auto result = CallTransport(QStringLiteral("VISAInstrumentClose"), args);
    if (result)
        linkIndex_ = args.value(0);
    emit ReflectCommsState(2);
    setInstrumentFound(false);
    return result.value_or(QVariant());
}

void ACSwitch::ACSetTimeout(qint32 lTimeout)
{
    QVariantList args{linkIndex_, lTimeout, VISAInstrumentName()};
    StoreResult(CallTransport(QStringLiteral("SetTimeout"), args));
}

// ---------------------------------------------------------------- sending

QString ACSwitch::SendChecked(const QString& line)
{
    const QString reply = SendLine(line);
    CheckForInstrumentError(true);
    CheckTheVisaError(false, false, QString());
    return reply;
}

QString ACSwitch::SendChoice(const QString& line, int waitMs)
{
    QString reply;
    if (!line.isEmpty())
        reply = SendLine(line);
    if (waitMs > 0)
        Wait(waitMs);
    CheckForInstrumentError(true);
    CheckTheVisaError(false, false, QString());
    return reply;
}

// ---------------------------------------------------------------- keyword setters

void ACSwitch::SetOutputConds(int, const QString& sConditions)
{
    SendChoice(ChooseLine(sConditions, {{"MAINSON", ":OUTPUT:POWER MAINS"},
                                        {"NODUTPOWER", ":OUTPUT:POWER ALLOFF"},
                                        {"ACSOURCE", ":OUTPUT:POWER ACSOURCE"}}),
               2);
}

QVariant ACSwitch::SelectPhaseToDisable(int, const QString& sConditions)
{
    return SendChoice(ChoosePhaseLine(sConditions, QStringLiteral(":PHASE:DISABLE")), 0);
}

void ACSwitch::SelectPhaseToEnable(int, const QString& sConditions)
{
    SendChoice(ChoosePhaseLine(sConditions, QStringLiteral(":PHASE:ENABLE")), 0);
}

QVariant ACSwitch::SetMode(int, const QString& sMode)
{
    return SendChoice(ChooseLine(sMode, {{"NORMAL", ":MODE NORMAL"},
                                         {"INVERSE", ":MODE INVERSE"},
                                         {"ALTERNATE", ":MODE ALTERNATE"}}),
                      3);
}

void ACSwitch::SetOperation(int, const QString& sConditions)
{
    SendChoice(ChooseLine(sConditions, {{"INTERRUPTION", ":OPERATION INTERRUPTION"},
                                        {"DIP", ":OPERATION DIPS"},
                                        {"INRUSH", ":OPERATION INRUSH"}}),
               2);
}

void ACSwitch::SetPhase(int, const QString& sConditions)
{
    const bool three = sConditions.toUpper().contains(QLatin1String("THREE"));
    SendChoice(three ? QStringLiteral(":POWER:SOURCE THREE") : QStringLiteral(":POWER:SOURCE SINGLE"), 2);
}

void ACSwitch::SetStaticConds(int, const QString& sConditions)
{
    SendChoice(ChooseLine(sConditions, {{"MAINS", ":STAICPWR MAINS"}, {"ACSOURCE", ":STAICPWR ACSOURCE"}}), 2);
}

void ACSwitch::SetTrigger(int, const QString& sTriggerType)
{
    const QString line = ChooseLine(sTriggerType, {{"ASYNC", ":TRIG ASYNC"}, {"SYNC", ":TRIG SYNC"}});
    // The switch may take a while to arm a synchronised trigger: its error
    // query runs under a longer read timeout.
    SetReadTimeout(5000);
    if (!line.isEmpty())
        SendLine(line);
    CheckTheVisaError(false, false, QString());
    Wait(2);
    CheckForInstrumentError(true);
    CheckTheVisaError(false, false, QString());
    SetReadTimeout(3000);
    CheckTheVisaError(false, false, QString());
}

void ACSwitch::Start(int, const QString& sConditions)
{
    SendStart(ChooseLine(sConditions, {{"IMMEDIATE", ":INIT"},
                                       {"DEFAULT", ":INIT DEFAULT"},
                                       {"CONTINUOUS", ":INIT:CONT 1"}}));
}

void ACSwitch::SendStart(const QString& line)
{
    startLine_ = line;
    startedAt_ = Now();
    lastRunningAskedAt_ = startedAt_;
    eventsSeenBusy_ = false;
    if (!line.isEmpty())
        SendLine(line);
    CheckTheVisaError(false, false, QString());
    // A start the switch refuses (no zero crossing) runs no event.
    CheckForInstrumentError(true);
    CheckTheVisaError(false, false, QString());
}

double ACSwitch::EventsLengthMs(double unknownMainsHertz) const
{
    const double hertz = mainsHertz_ > 0 ? mainsHertz_ : unknownMainsHertz;
    return std::floor(count_ * intervalPeriods_ / hertz * 1000);
}

bool ACSwitch::EventsSeenRunning(const QString& reply) const
{
    if (reply.toUpper().contains(QLatin1String("NOT FINISHED")))
        return true;
    // Finished, the events must have had the time to run.
    return !reply.trimmed().isEmpty()
        && !(static_cast<double>(Now() - startedAt_) < EventsLengthMs(kHighestMainsHertz));
}

QVariant ACSwitch::StartProgress(int nValue)
{
    QVariant reply = IsSwitchComplete(nValue);
    // A write the switch lost leaves it idle while it answers what follows:
    // only what it shows tells that it runs the events. What it refused, or
    // a question it left unanswered, ends the run by itself.
    for (int starts = 1; !startLine_.isEmpty() && !EventsSeenRunning(reply.toString()); ++starts) {
        if (!InstrumentFound() || !RefusedCommand().isEmpty() || VisaErrorCode() != 0)
            break;
        if (starts == kStarts) {
            NoteUnseen(startLine_, QStringLiteral("sent twice; \"*OPC?\" read \"%1\" %2 s after it, before its "
                                                  "events could have run")
                                       .arg(reply.toString().trimmed(),
                                            numtext::PlainText((Now() - startedAt_) / 1000.0)));
            break;
        }
        SendStart(startLine_);
        Wait(kFirstQuestionMs);
        reply = IsSwitchComplete(nValue);
    }
    eventsSeenBusy_ = !startLine_.isEmpty() && reply.toString().toUpper().contains(QLatin1String("NOT FINISHED"));
    return reply;
}

// ---------------------------------------------------------------- value setters

void ACSwitch::SetInterval(int, const QVariant& dInterval)
{
    const double interval = NumberArgument(dInterval);
    SendChecked(QStringLiteral(":TREP ") + numtext::PlainText(interval));
    intervalPeriods_ = interval;
}

void ACSwitch::SetNumofCounts(int, const QVariant& nNumberofCounts)
{
    const qint16 count = IntegerArgument(nNumberofCounts);
    const QString line = QStringLiteral(":TEST:COUNT ") + QString::number(count);
    // A switch keeps the count it had when the line is lost on its way: a
    // count other than the one it showed it holds in this run is read back.
    if (countShown_ == count) {
        SendChoice(line, 2);
    } else {
        countShown_.reset();
        SendReadBack(line, [&] { SendChoice(line, 2); }, QStringLiteral(":TEST:COUNT?"), [&](const QString& read) {
            const bool shown = numtext::IsNumeric(read.trimmed()) && numtext::Val(read) == count;
            if (shown)
                countShown_ = count;
            return shown;
        });
    }
    count_ = count;
}

void ACSwitch::SetPhaseAngle(int, const QVariant& nPhaseAngle)
{
    const qint16 angle = IntegerArgument(nPhaseAngle);
    SendChoice(QStringLiteral(":TPHASE ") + numtext::SignedText(angle), 2);
}

void ACSwitch::SetDuration(int, const QVariant& dEvent)
{
    const double duration = NumberArgument(dEvent);
    SendChecked(QStringLiteral(":TEVENT ") + numtext::SignedText(duration));
}

// ---------------------------------------------------------------- queries and others

QVariant ACSwitch::IsSwitchComplete(int)
{
    // The callers ask again while the switch is busy: its error queue is
    // read once, with the answer that ends their poll.
    const qint64 askedAt = Now();
    const QString reply = SendLine(QStringLiteral("*OPC?"));
    const bool running = reply.toUpper().contains(QLatin1String("NOT FINISHED"));
    if (running)
        lastRunningAskedAt_ = askedAt;
    const bool finished = !reply.trimmed().isEmpty() && !running;
    // Events seen running that end sooner or later than their own length
    // did not run as set: a setting of them (their count, their interval)
    // was lost on its way while the switch answered what followed.
    if (finished && std::exchange(eventsSeenBusy_, false)) {
        const qint64 now = Now();
        const qint64 ran = now - startedAt_;
        const auto lengthMs = static_cast<qint64>(EventsLengthMs(kHighestMainsHertz));
        const auto longestMs = static_cast<qint64>(EventsLengthMs(kLowestMainsHertz));
        if (EndedTooSoon(ran, lengthMs))
            NoteUnseen(startLine_, QStringLiteral("its events ended %1 s after it, before their %2 s could have run")
                                       .arg(numtext::PlainText(ran / 1000.0), numtext::PlainText(lengthMs / 1000.0)));
        else if (EndedTooLate(ran, now - lastRunningAskedAt_, longestMs))
            NoteUnseen(startLine_, QStringLiteral("its events still ran %1 s after it, past their %2 s")
                                       .arg(numtext::PlainText((lastRunningAskedAt_ - startedAt_) / 1000.0),
                                            numtext::PlainText(longestMs / 1000.0)));
    }
    if (!reply.toUpper().contains(QLatin1String("NOT FINISHED")))
        CheckForInstrumentError(true);
    CheckTheVisaError(false, false, QString());
    return reply;
}

QVariant ACSwitch::GetFrequency()
{
    SetReadTimeout(5000);
    const QString reply = SendLine(QStringLiteral(":MEASURE:FREQUENCY?"));
    SetReadTimeout(3000);
    const QString frequency = ExtractTheString(reply);
    if (const double hertz = numtext::Val(frequency); hertz > 0 && std::isfinite(hertz))
        mainsHertz_ = hertz;
    CheckForInstrumentError(true);
    CheckTheVisaError(false, false, QString());
    return frequency;
}

void ACSwitch::StopTest(int)
{
    // Events stopped are no events the switch must be seen running.
    startLine_.clear();
    eventsSeenBusy_ = false;
    SendChecked(QStringLiteral(":ABORT"));
}

void ACSwitch::ForgetShownSettings()
{
    countShown_.reset();
}

void ACSwitch::Clear()
{
    SendChecked(QStringLiteral("*CLS"));
}

void ACSwitch::Reset()
{
}

// ---------------------------------------------------------------- identity

QVariant ACSwitch::NAME(int)
{
    if (!InstrumentFound())
        return QVariant();
    SendLine(QStringLiteral("*CLS"));
    const QString reply = SendLine(QStringLiteral("*IDN?"));
    CheckTheVisaError(false, false, QString());
    if (!reply.isEmpty())
        Extractinfo(reply);
    CheckForTheCorrectInstrument();
    CheckForInstrumentError(true);
    CheckTheVisaError(false, false, QString());
    return reply;
}

void ACSwitch::Extractinfo(const QString& reply)
{
    QString text = reply;
    int position = 0;
    auto next = [&] {
        QString field;
        SkipOnError([&] { field = GetParameter(text, position, QStringLiteral(",")); });
        return field;
    };
    Manufacturer_ = next();
    Instrumentname_ = next();
    InstrumentSerialNumber_ = next();
    HardwareVersion_ = next();
    FirmwareVersion_ = next().trimmed();
}

bool ACSwitch::CheckForTheCorrectInstrument()
{
    const QString model = Instrumentname_.toUpper();
    if (model.contains(QLatin1String("AC SWITCH")) || model.contains(QLatin1String("SWITCH")))
        return true;
    setInstrumentFound(false);
    if (!Instrumentname_.isEmpty()) {
        SkipOnError([&] { ErrCommunicationErrors(5, Instrumentname_, kLabel); });
        Instrumentname_.clear();
    }
    return false;
}

// ---------------------------------------------------------------- errors

int ACSwitch::TranslateInstrumentErrorCode(const QString& reply)
{
    const QString text = ExtractTheString(reply);
    const int code = static_cast<int>(numtext::Val(text.left(4)));
    switch (code) {
    case -100:
    case -300:
    case -310:
        return code;
    case -200:
        ErrTranslateExecutionErrors(text);
        return -200;
    case -360:
        return -300;
    default:
        return 0;
    }
}

void ACSwitch::ErrTranslateExecutionErrors(const QString& sError)
{
    if (!sError.toUpper().contains(QLatin1String("NO ZEROCROSS SIGNAL DETECTED")))
        return;
    ui::MsgBox(QStringLiteral("Error : No Zero Cross signal Detected.\r\r"
                              "Please check that the Mains input at the rear of the\r"
                              "AC Switch is connected and restart the software again.\r"),
               ui::vbCritical | ui::vbOKOnly, QStringLiteral("Execution Error"));
}
