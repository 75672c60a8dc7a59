#include "vantor/engines/CTavo_PowerMagnetics_Engine.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/RegularFile.h"
#include "common/VbError.h"
#include "platform/printer/PrintFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/base/CSetupParameter.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/model/RunRefusal.h"
#include "vantor/model/FieldReach.h"
#include "vantor/model/MainWindowHooks.h"
#include "vantor/engines/CreateEngineForPulse.h"
#include "vantor/engines/EngineDrivers.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/StepWaits.h"
#include "vantor/model/TemporaryResultsLog.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/links/JudgedLines.h"
#include "vantor/links/LinkLedger.h"
#include "vantor/links/LinksLostInRun.h"
#include "vantor/links/OwedLines.h"
#include "vantor/links/RunStopGate.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/model/RequiredGlobals.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/OptionRules.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <cmath>
#include <exception>

using enginedrivers::CallSource;
using numtext::Format;

namespace {

const QString kCR = QStringLiteral("\r");

void Yield() { ui::DoEvents(); }

// The abort check: both polls are made; stopped at the first or finished at
// the second ends the member.
bool RunCheckFails()
{
    const qint16 first = CheckTestState();
    const qint16 second = CheckTestState();
    return first == 0 || second == 3;
}

CTestInfo& Test() { return RequiredTest(); }

CTime& Timing() { return RequiredTiming(); }

CRunTime& RunTime()
{
    if (!TestRunTime)
        TestRunTime = std::make_shared<CRunTime>();
    return *TestRunTime;
}

// True when the option is set; a missing option is not.
bool OptionSet(const char* name)
{
    return IsOptionSet(OptionValue(QString::fromLatin1(name)));
}

// A whole percent of [GENERAL] of COILS.INI, or the default when the key is
// missing, 0 or not a number.
qint16 CoilsPercent(const char* key, qint16 fallback)
{
    const QString text = ReadIniString(CoilsFileName, QStringLiteral("GENERAL"), QString::fromLatin1(key));
    const qint16 value = numtext::ToInteger(numtext::Val(text));
    return value == 0 ? fallback : value;
}

std::shared_ptr<CVariation> Variation(const char* id)
{
    const QString key = QString::fromLatin1(id);
    auto entry = Test().Item(key)->Item(key);
    if (!entry)
        throw VbError(5);
    return entry;
}

QString RunValueOf(const char* id) { return Variation(id)->RunValue(); }

double Tolerance() { return numtext::ToDouble(Test().GenParamItem(QStringLiteral("TOLERANCE"))->Value()); }

// Capacity of a range: the rating's current at that voltage, whole amperes.
double Capacity(double range) { return std::floor(enginedrivers::SourceRating() * 1000 / range); }

void Caption(const QString& control, const QString& text) { enginewindow::SetCaption(control, text); }

// The loop sizes of a run: passes, events per pass and repeats per event,
// as the run computes them (before any conversion).
struct LoopSizes {
    double N = 0;
    double R = 0;
    double events = 0;
    double passes = 0;
    double repeats = 1;
};

LoopSizes Sizes()
{
    LoopSizes s;
    const CTime& t = Timing();
    s.N = Test().lNumberofEvents();
    if (t.TestDurationMode() == 3) {
        s.events = s.N;
        s.passes = t.TestDuration();
    } else {
        s.R = CalculateTestRepetitions();
        s.events = s.R <= s.N ? s.R : s.N;
        s.passes = s.N == 0 ? 0 : std::abs(std::floor(-s.R / s.N));
    }
    s.repeats = t.StepDurationMode() == 3 ? t.StepDuration() : 1;
    if (t.TestDurationMode() == 4) {
        s.events = s.N;
        s.passes = 30000;
    }
    return s;
}

// The steps a run of the test has, as its loop counts them; 0 for a
// continuous test, which has no last step.
qint32 StepsOfRun()
{
    if (Timing().TestDurationMode() == 4)
        return 0;
    const LoopSizes s = Sizes();
    return PlannedSteps(numtext::ToLong(s.events), numtext::ToInteger(s.passes), numtext::ToInteger(s.repeats), s.R,
                        s.N);
}

void Refuse(const QString& reason)
{
    throw RunRefusal(QStringLiteral("The power magnetics test cannot run: ") + reason);
}

bool ThreePhaseSource()
{
    return enginedrivers::SourceProperty(QStringLiteral("SourceType")).toString().toUpper().contains(
        QLatin1String("THREE"));
}

// The source's protection state, as it answers ("0", "1") or as it is set
// ("OFF", "ON").
bool ProtectionStateOn(const QString& state)
{
    const QString word = state.trimmed().toUpper();
    return word == QLatin1String("ON") || (numtext::IsNumeric(word) && numtext::Val(word) != 0);
}

// The delay as the source answers it holds its last digit: what was set
// reads back as it was set, to that digit.
bool SameDelay(const QString& read, const QString& set)
{
    return numtext::IsNumeric(read) && std::abs(numtext::Val(read) - numtext::Val(set)) < 0.005;
}

// A protection as the log says it: "OFF, 0.1 s".
QString ProtectionText(const QString& state, const QString& delay)
{
    const QString onOff = ProtectionStateOn(state) ? QStringLiteral("ON") : QStringLiteral("OFF");
    if (!numtext::IsNumeric(delay))
        return onOff;
    return onOff + QStringLiteral(", ") + QString::number(numtext::Val(delay)) + QStringLiteral(" s");
}

// The lines that put the protection back to `state` and `delay` (a delay
// that is no number stays as the run left it).
QList<LinkLedger::Line> PutBackLines(const QString& state, const QString& delay)
{
    QList<LinkLedger::Line> lines;
    if (numtext::IsNumeric(delay))
        lines.append({QStringLiteral("SetCurrentProtectionDelay"), {static_cast<float>(numtext::Val(delay))}});
    lines.append({QStringLiteral("SetCurrentProtectionState"),
                  {ProtectionStateOn(state) ? QStringLiteral("ON") : QStringLiteral("OFF")}});
    return lines;
}

const bool registered = RegisterEngineClass(QStringLiteral("CTavo_PowerMagnetics_Engine"),
                                            [] { return std::make_shared<CTavo_PowerMagnetics_Engine>(); });

} // namespace

// ---------------------------------------------------------------- checks

void CTavo_PowerMagnetics_Engine::RefuseUnrunnableTest() const
{
    CTestInfo& test = Test();
    const std::shared_ptr<CCoil> coil = test.SpecialObject;
    if (!coil || coil->CoilName().isEmpty())
        Refuse(QStringLiteral("the test has no coil."));
    if (!numtext::IsNumeric(coil->CoilFactor()) || numtext::Val(coil->CoilFactor()) <= 0)
        Refuse(QStringLiteral("the coil factor \"%1\" of the coil \"%2\" is not a number above 0.")
                   .arg(coil->CoilFactor(), coil->CoilName()));
    for (const char* id : {"FIELD", "FREQUENCY"}) {
        bool held = false;
        SkipOnError([&] { held = test.IsMultiParam(QString::fromLatin1(id)) && Variation(id); });
        if (!held)
            Refuse(QStringLiteral("the test has no %1 variation.").arg(QString::fromLatin1(id)));
    }
    // The values the steps read over the run: each step's, the one each
    // pass starts from and both ends of a ramp.
    auto runValues = [&](const char* id) {
        const auto variation = Variation(id);
        QStringList values{variation->CurrValue(), variation->RunValue()};
        if (variation->Mode() != 0)
            values << variation->InitialValueText() << variation->FinalValue();
        return values;
    };
    for (const QString& value : runValues("FIELD"))
        if (!numtext::IsNumeric(value) || numtext::Val(value) <= 0)
            Refuse(QStringLiteral("a FIELD value of %1 is not above 0.").arg(value.trimmed()));
    // A value beyond the coil's reach would run as another test.
    std::optional<double> sourceMaxCurrent;
    SkipOnError([&] {
        const QString text = enginedrivers::SourceProperty(QStringLiteral("MaxCurrent")).toString();
        if (numtext::IsNumeric(text))
            sourceMaxCurrent = numtext::ToDouble(text);
    });
    // The type as the editor chose it (the list's text), as its limits were fitted.
    const QString type = ModelHooks().SelectedTestTypeText ? ModelHooks().SelectedTestTypeText() : test.PulseType();
    const bool continuous = type.toUpper().contains(QLatin1String("CONTINUOUS"));
    if (const QString beyond = FieldBeyondReach(test, continuous, sourceMaxCurrent); !beyond.isEmpty())
        Refuse(beyond);
    for (const QString& value : runValues("FREQUENCY"))
        if (!numtext::IsNumeric(value) || numtext::Val(value) < 0)
            Refuse(QStringLiteral("a FREQUENCY value of \"%1\" is not a frequency.").arg(value.trimmed()));
    if (const QString closed = enginedrivers::ClosedLinkRefusal(*this); !closed.isEmpty())
        Refuse(closed);
    if (!test.IsGenParam(QStringLiteral("TOLERANCE"))
        || !numtext::IsNumeric(test.GenParamItem(QStringLiteral("TOLERANCE"))->Value()))
        Refuse(QStringLiteral("the TOLERANCE is not a number."));
    const LoopSizes s = Sizes();
    if (s.passes > 32767 || s.repeats > 32767 || s.events > 2147483647.0)
        Refuse(QStringLiteral("the test has more than 32,767 passes or repeats."));
}

// ---------------------------------------------------------------- the run

QVariant CTavo_PowerMagnetics_Engine::Run()
{
    RefuseUnrunnableTest();
    // Counted before the first line, so that a stop anywhere in the run
    // tells how far of its steps it came.
    RunTime().SetStepsPlanned(StepsOfRun());
    const enginedrivers::CommandChecks checks(ThreePhaseSource());
    runUnderWay_ = true;
    const auto runEnds = qScopeGuard([this] { runUnderWay_ = false; });
    ProtectionPutBack putBack(*this);
    // The run is under way before its first line: a stop during the
    // source's set-up stops it there.
    CEngine::Run();
    InitializeSequence();
    bool bTimeTaken = false;
    RunTime().SetUnexecutedPulses(0);
    Yield();
    headerWritten_ = false;
    Yield();

    const LoopSizes s = Sizes();
    const double N = s.N;
    const double R = s.R;
    qint32 events = numtext::ToLong(s.events);
    const qint16 passes = numtext::ToInteger(s.passes);
    Yield();
    const qint16 repeats = numtext::ToInteger(s.repeats);
    Yield();
    runStartTime_ = TimerSeconds();

    for (qint16 pass = 1; pass <= passes; ++pass) {
        for (qint32 event = 1; event <= events; ++event) {
            for (qint16 repeat = 1; repeat <= repeats; ++repeat) {
                Yield();
                RunTime().SetNewPulseStartTime(TimerSeconds());
                qint32 lPulseCount = numtext::ToLong((pass - 1) * N + event);
                ExecuteSingleStep(0, lPulseCount, bTimeTaken, repeat);
                Yield();
                Caption(QStringLiteral("lblInfo_2"), QString());
                Caption(QStringLiteral("lblInfo_3"), QString());
                enginewindow::SetVisible(QStringLiteral("lblInfo_3"), false);
                if (TestFailed) {
                    RunTime().SetUnexecutedPulses(
                        numtext::ToLong(static_cast<double>(Timing().StepDuration()) * event - lPulseCount));
                    TestFailed = false;
                }
                Yield();
                if (RunCheckFails())
                    return {};
                Yield();
                if (RunMode == 2)
                    Pause();
            }
        }
        Test().ResetRunValues();
        for (int i = 1; i <= Test().Count(); ++i)
            enginewindow::ShowRunValues(i);
        enginewindow::DrawPulseGraph(0);
        enginewindow::DrawPulseGraph(RunTime().CurrentRunPulseNumber());
        events = EventsAfterPass(pass, events, R, N);
    }
    // Under the run's checks: a source that refuses to take its protection
    // back has not ended the run as it should.
    putBack.Done();
    checks.Finish();
    return {};
}

QVariant CTavo_PowerMagnetics_Engine::InterpretVariationstoCommands(QString, QString) { return {}; }

QVariant CTavo_PowerMagnetics_Engine::Validate() { return {}; }

QVariant CTavo_PowerMagnetics_Engine::StopTest()
{
    const enginedrivers::StopLines stopping;
    CallSource(QStringLiteral("Voltage"), {1, 1, 0});
    CallSource(QStringLiteral("Off"), {1, 1});
    RestoreProtection("Stop lines");
    return {};
}

CTavo_PowerMagnetics_Engine::ProtectionPutBack::ProtectionPutBack(CTavo_PowerMagnetics_Engine& engine)
    : engine_(engine)
{
}

CTavo_PowerMagnetics_Engine::ProtectionPutBack::~ProtectionPutBack()
{
    // Left early without an error, the run has ended (stopped, or an end it
    // recorded of itself): the protection goes back as the stop lines go out,
    // past the ended run's gate.
    if (!done_ && std::uncaught_exceptions() == 0 && !engine_.protectionPutBack_) {
        const enginedrivers::StopLines putBack;
        SkipOnError([this] { engine_.RestoreProtection("Stop lines"); });
    }
}

void CTavo_PowerMagnetics_Engine::ProtectionPutBack::Done()
{
    done_ = true;
    engine_.RestoreProtection("Run's end");
}

std::optional<CTavo_PowerMagnetics_Engine::Protection> CTavo_PowerMagnetics_Engine::owedProtection_;

void CTavo_PowerMagnetics_Engine::RestoreProtection(const char* who)
{
    const std::optional<Protection> found = foundProtection_;
    if (!found)
        return;
    owedProtection_ = found;
    for (const LinkLedger::Line& line : PutBackLines(found->state, found->delay))
        CallSource(line.member, line.args);
    // The stop's lines are all out: what the source confirms of them decides
    // whether its protection is read back.
    enginedrivers::ConfirmStopLinesWritten();
    // From here the source's ledger has them: confirmed, awaiting their
    // confirmation (the program ends) or owed.
    protectionPutBack_ = true;
    if (!enginedrivers::StopLinesLost(QStringLiteral("AC source"))) {
        ReadBackProtection(who);
        return;
    }
    AddToRunRecord(QStringLiteral("The AC source's current protection was not put back as found (state %1, delay %2 s): "
                                  "the next power-magnetics run puts it back.")
                       .arg(found->state, found->delay));
}

bool CTavo_PowerMagnetics_Engine::ReadBackProtection(const char* who, qint64 until)
{
    if (!owedProtection_)
        return true;
    // The ledger lives as long as the bench, which an event served inside a
    // read may release.
    const std::shared_ptr<CCommunications> bench = Communications;
    const std::shared_ptr<QObject> source = bench ? bench->mACSource() : nullptr;
    LinkLedger* ledger = source ? owedlines::LedgerOf(source.get()) : nullptr;
    // Lines still awaiting their answer (the program ends) are read back
    // once the close-down has it.
    if (!ledger || ledger->HasPending() || ledger->Owes() || !lostlinks::LinkOpen(source.get()))
        return false;
    // An instrument's error here comes after the run's lines: it is the
    // run's record's, never a box.
    const owedlines::InstrumentBoxesLogged boxes(owedlines::BoxesInto::LogAndRunRecord);
    const Protection found = *owedProtection_;
    const QList<LinkLedger::Line> lines = PutBackLines(found.state, found.delay);
    QStringList reads;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString state = judgedlines::ReadBack(source.get(), QStringLiteral("GetCurrentProtectionState"), until);
        const QString delay = state.isEmpty()
            ? QString()
            : judgedlines::ReadBack(source.get(), QStringLiteral("GetCurrentProtectionDelay"), until);
        // A stop served inside the read puts the protection back with its
        // own lines, and reads it back after them.
        if (!runstopgate::LineRefusal().isEmpty())
            return false;
        if (delay.isEmpty()) {
            reads << QStringLiteral("no answer");
            break;
        }
        reads << ProtectionText(state, delay);
        if (ProtectionStateOn(state) == ProtectionStateOn(found.state)
            && (!numtext::IsNumeric(found.delay) || SameDelay(delay, found.delay))) {
            qWarning("%s: the AC source's current protection read back as found (%s)", who,
                     qPrintable(reads.join(QStringLiteral("; then "))));
            owedProtection_.reset();
            return true;
        }
        if (attempt == 1)
            break;
        const owedlines::ErrorQueriesOfDriver checked(source.get(), owedlines::ErrorQueries::On);
        for (const LinkLedger::Line& line : lines)
            if (!ledger->Owes())
                judgedlines::SendJudged(source.get(), *ledger, line.member, line.args, until);
        if (ledger->Owes())
            break;
    }
    if (!ledger->Owes())
        for (const LinkLedger::Line& line : lines)
            ledger->Owe(line.member, line.args);
    const QString text = QStringLiteral("The AC source's current protection read back %1 after it was put back to %2; "
                                        "the lines that put it back go out again once it answers.")
                             .arg(reads.join(QStringLiteral("; then ")), ProtectionText(found.state, found.delay));
    qWarning("%s: %s", who, qPrintable(text));
    AddToRunRecord(text);
    owedlines::RetryWhileOwed();
    return false;
}

void CTavo_PowerMagnetics_Engine::ForgetProtectionFound() { owedProtection_.reset(); }

QVariant CTavo_PowerMagnetics_Engine::InitializeSequence()
{
    // A single step sets the source up outside the run's checks: the
    // three-phase source's undefined header passes here too.
    const enginedrivers::CommandChecks checks(ThreePhaseSource());
    // Until this run has read the protection it has changed none: a stop
    // before then puts nothing back, least of all what an earlier run found.
    foundProtection_.reset();
    PromptSwitchPosition();
    // The run turns the protection on for its steps; whatever ends it puts
    // back what it found.
    const Protection read{CallSource(QStringLiteral("GetCurrentProtectionState")).toString(),
                          CallSource(QStringLiteral("GetCurrentProtectionDelay")).toString()};
    // What the source holds now is an earlier run's own when that run could
    // not put the protection back.
    foundProtection_ = owedProtection_.value_or(read);
    protectionPutBack_ = false;
    CallSource(QStringLiteral("SetCurrentProtectionDelay"), {0.2f});
    CallSource(QStringLiteral("SetCurrentProtectionState"), {QStringLiteral("ON")});
    CallSource(QStringLiteral("SelectPhase"), {1});
    return {};
}

void CTavo_PowerMagnetics_Engine::PromptSwitchPosition()
{
    if (!OptionSet("PROMPT_SWITCH_POSITION"))
        return;
    const std::shared_ptr<CCoil> coil = Test().SpecialObject;
    if (!coil)
        throw VbError(91);
    if (coil->SwitchSetting().isEmpty())
        return;
    const QString prompt = QStringLiteral("Switch Position") + kCR + kCR + QStringLiteral("Please select Switch Position ")
                           + coil->SwitchSetting();
    const QString title = QStringLiteral("Power Magnetics");
    // A client's run has no one at the bench to set the switch: the bench is
    // as the client set it up, and the run goes on. The prompt only tells,
    // so it is no failure of the run: the log keeps it.
    if (ui::WhoAnswers(ui::Asked::Notice, title, prompt) != ui::Answerer::Operator)
        return;
    ui::MsgBox(prompt, ui::vbOKOnly | ui::vbExclamation, title);
}

QString CTavo_PowerMagnetics_Engine::ClassifyCurrent(double current, double lower, double upper)
{
    if (current < lower)
        return QStringLiteral("Undershoot");
    if (current > upper)
        return QStringLiteral("Overshoot");
    return QStringLiteral("OK");
}

// ---------------------------------------------------------------- one step

QVariant CTavo_PowerMagnetics_Engine::ExecuteSingleStep(qint32 lFirstPulse, qint32& lPulseCount, bool& bTimeTaken,
                                                        qint16)
{
    RefuseUnrunnableTest();
    const enginedrivers::CommandChecks checks(ThreePhaseSource());
    // A single step is a run of its own: its end puts back the protection
    // its set-up turned on. The steps of a run leave that to the run's end.
    std::optional<ProtectionPutBack> putBack;
    if (!runUnderWay_)
        putBack.emplace(*this);
    Yield();
    enginewindow::SetVisible(QStringLiteral("lblInfo_3"), false);
    CallSource(QStringLiteral("Frequency"), {RunValueOf("FREQUENCY")});
    CallSource(QStringLiteral("CheckForInstrumentError"), {true});
    Yield();
    if (RunCheckFails())
        return {};
    CRunTime& r = RunTime();
    r.SetNewPulseStartTime(TimerSeconds());
    const qint32 stepSeconds = numtext::ToLong(static_cast<double>(StepDurationSeconds()));
    r.SetStartSetupTime(TimerSeconds());
    r.SetCurrentRunPulseNumber(lPulseCount - lFirstPulse + r.UnexecutedPulses());
    Caption(QStringLiteral("pnlPulsesExecuted"), QString::number(r.CurrentRunPulseNumber()));
    Yield();

    const float f = CoilsPercent("VOLTAGE_DEVIATION", 20) / 100.0f;
    const double It = CoilCurrentFromField(QStringLiteral("RUN"));
    const double tolerance = Tolerance();
    const double lower = (100 - tolerance) * It / 100;
    const double upper = (100 + tolerance) * It / 100;
    if (!SetCurrentlimit(5))
        EndAtSkippedStep(It);
    ShowTargetCoilCurrent(QStringLiteral("RUN"));
    if (RunCheckFails())
        return {};
    r.SetPulseSetupTime(TimerSeconds() - r.StartSetupTime());
    Caption(QStringLiteral("lblInfo_2"), QStringLiteral("Performing Regression test"));
    double V = PerformRegressionTest(It);
    SetVoltageRangetoCurrent(It, V);
    if (RunCheckFails())
        return {};
    if (!SetCurrentlimit(It))
        EndAtSkippedStep(It);
    V = V / 100 * CoilsPercent("ADJUSTMENT_FACTOR", 97);
    CallSource(QStringLiteral("ON_"), {1, 1});
    Caption(QStringLiteral("lblInfo_2"), QStringLiteral("Setting the Desired Voltage"));
    const double T0 = TimerSeconds();
    double Im = SetVoltageAndMeasureCurrent(V);
    Row(TimerSeconds() - runStartTime_, "#####0.####", It, Im, V, ClassifyCurrent(Im, lower, upper));
    if (Im == 0) {
        Im = SetVoltageAndMeasureCurrent(V);
        if (Im == 0) {
            CallSource(QStringLiteral("Off"), {1, 1});
            if (CommunicationsOpen) {
                ShowPowerMagneticsError(1);
                return {};
            }
        }
    }

    if (Regulate(T0, stepSeconds, It, lower, upper, f, V) == Outcome::Return)
        return {};

    // Closing block.
    Im = CallSource(QStringLiteral("Current"), {1, 1}).toDouble();
    const double elapsed = TimerSeconds() - runStartTime_;
    CallSource(QStringLiteral("Off"), {1, 1});
    Row(elapsed, "#####0.#####", It, Im, V, ClassifyCurrent(Im, lower, upper));
    Test().PulseIncrement();
    for (int i = 1; i <= Test().Count(); ++i)
        enginewindow::ShowRunValues(i);
    Caption(QStringLiteral("pnlPulsesExecuted"), QString::number(r.CurrentRunPulseNumber()));
    if (!bTimeTaken) {
        r.SetSinglePulseTime(TimerSeconds() - r.StartSetupTime());
        r.SetSpecialTimeDelay(1);
        r.CalcRunTime();
        bTimeTaken = true;
    }
    // The step's current has been held: a stop from here on comes after it.
    r.CountStepDone();
    if (Timing().StepDelay() > 0)
        WaitStepDelay();
    if (putBack)
        putBack->Done();
    return {};
}

// Holds the current in its band until the step's end time: T0 plus the step
// seconds. Time checks between the instrument operations leave for the
// closing block as soon as the end time has come; a failed run check ends
// the step without it.
CTavo_PowerMagnetics_Engine::Outcome CTavo_PowerMagnetics_Engine::Regulate(double T0, qint32 stepSeconds,
                                                                           double It, double lower, double upper,
                                                                           float f, double& V)
{
    Yield();
    const double loopStart = TimerSeconds();
    double clock = loopStart;
    const double endTime = loopStart + stepSeconds - (loopStart - T0);
    const auto timeUp = [&] {
        clock = TimerSeconds();
        return clock >= endTime;
    };
    enginewindow::SetVisible(QStringLiteral("lblInfo_3"), false);
    double elapsed = 0;
    while (clock < endTime) {
        Yield();
        if (RunCheckFails())
            return Outcome::Return;
        if (timeUp())
            return Outcome::Closing;
        double Im = CallSource(QStringLiteral("Current"), {1, 1}).toDouble();
        elapsed = TimerSeconds() - runStartTime_;
        if (RunCheckFails())
            return Outcome::Return;
        if (timeUp())
            return Outcome::Closing;
        if (Im > 0) {
            if (Im < lower || Im > upper) {
                const double Vprev = V;
                if (timeUp())
                    return Outcome::Closing;
                const double d = (It - Im) / It;
                V = V / (1 - d);
                if (timeUp())
                    return Outcome::Closing;
                if (!((1 - f) * Vprev < V && V < (1 + f) * Vprev))
                    ShowPowerMagneticsError(5);
                if (timeUp())
                    return Outcome::Closing;
                Yield();
                QString classification = ClassifyCurrent(Im, lower, upper);
                if (timeUp())
                    return Outcome::Closing;
                Row(elapsed, "#####0.#####", It, Im, Vprev, classification);
                if (timeUp())
                    return Outcome::Closing;
                Im = SetVoltageAndMeasureCurrent(V);
                elapsed = TimerSeconds() - runStartTime_;
                Yield();
                WaitMilliseconds(2);
                classification = ClassifyCurrent(Im, lower, upper);
                if (timeUp())
                    return Outcome::Closing;
                Row(elapsed, "#####0.#####", It, Im, V, classification);
                if (timeUp())
                    return Outcome::Closing;
                Yield();
            }
            // Display.
            Im = CallSource(QStringLiteral("Current"), {1, 1}).toDouble();
            if (timeUp())
                return Outcome::Closing;
            if (EngineWindowHooks().SetKnobValue)
                EngineWindowHooks().SetKnobValue(Im);
            Caption(QStringLiteral("pnlCurrent"), numtext::PlainText(Im) + QStringLiteral(" A"));
            if (timeUp())
                return Outcome::Closing;
            Yield();
            Caption(QStringLiteral("lblInfo_2"), QStringLiteral("Executing test"));
            if (timeUp())
                return Outcome::Closing;
            enginewindow::SetVisible(QStringLiteral("lblInfo_3"), true);
            Caption(QStringLiteral("lblInfo_3"),
                    QStringLiteral("Measured Current during test  :    ") + kCR + numtext::PlainText(Im));
        }
        Yield();
        if (timeUp())
            return Outcome::Closing;
        if (RunCheckFails())
            return Outcome::Return;
        clock = TimerSeconds();
    }
    return Outcome::Closing;
}

// ---------------------------------------------------------------- results log

QStringList CTavo_PowerMagnetics_Engine::ResultsLogHeader()
{
    const int columns = (CurrentTest ? CurrentTest->Count() : 0) + 5;
    return {numtext::SignedText(columns) + QStringLiteral(" "), QStringLiteral("8;10;11;11;11;11;10"),
            QStringLiteral("[Time];Frequency;Target Field;Target Current;Actual Current;Actual Voltage;Status")};
}

QVariant CTavo_PowerMagnetics_Engine::LogTheResultsHeader(qint16 FileNumber)
{
    for (const QString& line : ResultsLogHeader()) {
        platform::printer::WriteText(FileNumber, line);
        platform::printer::WriteLineEnd(FileNumber);
    }
    return {};
}

QVariant CTavo_PowerMagnetics_Engine::LogResultsToTempFile(const QString& sTime, const QString& sFrequency,
                                                           const QString& sTargetField, const QString& sTargetCurrent,
                                                           const QString& sActualCurrent,
                                                           const QString& sActualVoltage, const QString& sFaulttype)
{
    if (!OptionSet("GENERATE_FULL_TEST_REPORT"))
        return {};
    // Appended and closed row by row, so a crash loses at most this row. A
    // row that cannot be logged ends the run: its report would lack results
    // without a word. Opening a FIFO for writing would wait for a reader; a
    // device or folder of that name is no log either.
    const QString path = TemporaryResultsLogPath();
    QString notAFile;
    if (!regularfile::MayWriteFile(path, &notAFile))
        throw VbError(75, QStringLiteral("The results log %1 cannot be written: %2.")
                              .arg(QDir::toNativeSeparators(path), notAFile));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw VbError(75, QStringLiteral("The results log %1 cannot be written: %2.").arg(path, file.errorString()));
    QByteArray text;
    if (!headerWritten_) {
        for (const QString& line : ResultsLogHeader())
            text += line.toUtf8() + "\r\n";
    }
    text += QStringList{sTime, sFrequency, sTargetField, sTargetCurrent, sActualCurrent, sActualVoltage, sFaulttype}
                .join(QLatin1Char(';'))
                .toUtf8() +
            "\r\n";
    if (file.size() + text.size() > kMaxResultsLogBytes)
        throw VbError(75, QStringLiteral("The results log %1 is full: a report reads at most %2 of it.")
                              .arg(path, regularfile::SizeText(kMaxResultsLogBytes)));
    if (file.write(text) != text.size() || !file.flush())
        throw VbError(75, QStringLiteral("The results log %1 cannot be written: %2.").arg(path, file.errorString()));
    headerWritten_ = true;
    return {};
}

void CTavo_PowerMagnetics_Engine::Row(double elapsed, const char* timePattern, double It, double current,
                                      double voltage, const QString& classification)
{
    QString frequency, field;
    SkipOnError([&] { frequency = RunValueOf("FREQUENCY"); });
    SkipOnError([&] { field = RunValueOf("FIELD"); });
    LogResultsToTempFile(Format(elapsed, QString::fromLatin1(timePattern)), frequency, field,
                         Format(It, QStringLiteral("######.#####")), Format(current, QStringLiteral("######.####")),
                         Format(voltage, QStringLiteral("#####.####")), classification);
}

// A step that the current limit refused was not applied: its row names the
// reason, and the run ends there with it, for a test with a step left out
// has not passed.
void CTavo_PowerMagnetics_Engine::EndAtSkippedStep(double It)
{
    QString frequency, field;
    SkipOnError([&] { frequency = RunValueOf("FREQUENCY"); });
    SkipOnError([&] { field = RunValueOf("FIELD"); });
    LogResultsToTempFile(Format(TimerSeconds() - runStartTime_, QStringLiteral("#####0.#####")), frequency, field,
                         Format(It, QStringLiteral("######.#####")), QString(), QString(), limitNote_);
    throw VbError(5, QStringLiteral("Step %1 was not applied: %2 (%3 A from the AC source).")
                         .arg(QString::number(RunTime().CurrentRunPulseNumber()), limitNote_, numtext::PlainText(It)));
}

// ---------------------------------------------------------------- source set-up

double CTavo_PowerMagnetics_Engine::SetVoltageAndMeasureCurrent(double voltage)
{
    CallSource(QStringLiteral("Voltage"), {1, 1, voltage});
    return CallSource(QStringLiteral("Current"), {1, 1}).toDouble();
}

double CTavo_PowerMagnetics_Engine::ApplyTestVoltage(double voltage)
{
    WaitMilliseconds(400);
    CallSource(QStringLiteral("Voltage"), {1, 1, voltage});
    WaitMilliseconds(800);
    double current = CallSource(QStringLiteral("Current"), {1, 1}).toDouble();
    if (current == 0)
        current = CallSource(QStringLiteral("Current"), {1, 1}).toDouble();
    return current;
}

double CTavo_PowerMagnetics_Engine::InterpolateVoltageForCurrent(double I1, double I2, double V1, double V2,
                                                                 double wanted)
{
    const double m = (I1 - I2) / (V1 - V2);
    if (m == 0)
        return 0;
    const double c = I1 - m * V1;
    return (wanted - c) / m;
}

double CTavo_PowerMagnetics_Engine::PerformRegressionTest(double dCurrent)
{
    CallSource(QStringLiteral("Voltage"), {1, 1, 0});
    CallSource(QStringLiteral("ON_"), {1, 1});
    const double V1 = dCurrent < 10 ? 1 : 2;
    const double V2 = dCurrent < 10 ? 2 : 4;
    const double I1 = ApplyTestVoltage(V1);
    Yield();
    if (RunCheckFails())
        return 0;
    const double I2 = ApplyTestVoltage(V2);
    if (RunCheckFails())
        return 0;
    double voltage = 0;
    if (I1 - I2 == 0) {
        if (CommunicationsOpen)
            ShowPowerMagneticsError(1);
    } else {
        voltage = InterpolateVoltageForCurrent(I1, I2, V1, V2, dCurrent);
    }
    if (RunCheckFails())
        return 0;
    if (voltage < 0)
        ShowPowerMagneticsError(4);
    if (RunCheckFails())
        return 0;
    return voltage;
}

namespace {

bool CanGiveCurrent(double dCurrent, float fVoltage, qint16 (*selectRange)(float))
{
    const qint16 range = selectRange(fVoltage);
    if (range == -1)
        return false;
    const float capacity = static_cast<float>(Capacity(range));
    if (capacity <= 0)
        return false;
    if (static_cast<float>(dCurrent) > capacity) {
        ShowPowerMagneticsError(2, numtext::PlainText(dCurrent), numtext::PlainSingleText(capacity),
                                numtext::PlainSingleText(fVoltage), QString::number(range));
        return false;
    }
    return true;
}

} // namespace

bool CTavo_PowerMagnetics_Engine::DetermineHardwareCanGiveCurrent(double dCurrent, float fVoltage)
{
    return CanGiveCurrent(dCurrent, fVoltage, &SelectMagneticsVoltageRange);
}

bool CTavo_PowerMagnetics_Engine::DetermineHardwareCanGiveCurrent_DC(double dCurrent, float fVoltage)
{
    return CanGiveCurrent(dCurrent, fVoltage, &SelectMagneticsVoltageRangeDC);
}

bool CTavo_PowerMagnetics_Engine::SetVoltageRangetoCurrent(double dCurrent, double dVoltageSetting)
{
    // The reply is compared without the line end a transport leaves on it.
    const bool dc = CallSource(QStringLiteral("GetACDCMode")).toString().trimmed() == QLatin1String("DC");
    const QList<int> ranges = dc ? QList<int>{400, 200} : QList<int>{300, 270, 150, 135};
    const float current = static_cast<float>(dCurrent);
    // From the highest range voltage down; a current equal to a range's
    // capacity gets that range, as the capacity checks accept it.
    QString range;
    float lowestCapacity = 0;
    for (int candidate : ranges) {
        lowestCapacity = static_cast<float>(Capacity(candidate));
        if (current <= lowestCapacity) {
            range = QString::number(candidate);
            break;
        }
    }
    if (range.isEmpty() && CommunicationsOpen) {
        CallSource(QStringLiteral("Off"), {1, 1});
        ShowPowerMagneticsError(2, numtext::PlainText(dCurrent), numtext::PlainSingleText(lowestCapacity),
                                numtext::PlainText(dVoltageSetting), QString::number(ranges.last()));
        return false;
    }
    const float voltage = static_cast<float>(dVoltageSetting);
    const bool can = dc ? DetermineHardwareCanGiveCurrent_DC(dCurrent, voltage)
                        : DetermineHardwareCanGiveCurrent(dCurrent, voltage);
    if (!can)
        return false;
    CallSource(dc ? QStringLiteral("SetVRangeDuringMagTest_DC") : QStringLiteral("SetVRangeDuringMagTest"), {range});
    return true;
}

bool CTavo_PowerMagnetics_Engine::SetCurrentlimit(double dCurrent)
{
    const double limit = dCurrent <= 5 ? 7 : std::floor(dCurrent + dCurrent / 100 * 30);
    const double range = CallSource(QStringLiteral("GetVRange")).toDouble();
    if (range == 0) {
        limitNote_ = QStringLiteral("The AC source reports no voltage range");
        return !CommunicationsOpen;
    }
    const double capacity = Capacity(range);
    if (limit >= capacity && capacity > dCurrent) {
        CallSource(QStringLiteral("SetCurrentLimit"), {capacity});
        limitNote_ = QStringLiteral("Operating close to the maximum current limit for that range");
        Caption(QStringLiteral("lblInfo_4"), limitNote_);
        return true;
    }
    if (limit >= capacity) {
        limitNote_ = QStringLiteral("Cannot achieve the desired current");
        Caption(QStringLiteral("lblInfo_4"), limitNote_);
        return false;
    }
    CallSource(QStringLiteral("SetCurrentLimit"), {limit});
    limitNote_.clear();
    Caption(QStringLiteral("lblInfo_4"), QString());
    return true;
}
