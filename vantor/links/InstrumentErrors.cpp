/*
 * Turns errors of instruments, sequences, test setups and coils into boxes for the operator and
 * into the end of the run. CheckInstrumentError asks the instrument for its error,
 * ClassifyInstrumentError sorts the reply by its leading number, and the handlers for -200 and
 * -310 act on its text. Those handlers may send lines of their own and check them in the same way,
 * so a further error can be handled before the first handler returns. The reconfiguration and the
 * failing of a test are reached through LinkHooks.
 */
#include "vantor/links/InstrumentErrors.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/links/MeasureEutFrequency.h"
#include "vantor/model/SelectedPulseId.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/LinkHooks.h"
#include "vantor/links/RunStopGate.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"

#include <QStringList>
#include <functional>
#include <initializer_list>

using namespace numtext;

using ui::MsgBox;

// The object is made on the first call, so whoever sets a hook finds it constructed whatever the
// order of start-up. A hook may still be unset: test it before calling it, as the code below does.
InstrumentLinkHooks& LinkHooks()
{
    static InstrumentLinkHooks hooks;
    return hooks;
}

namespace {

const QString CR = QStringLiteral("\r");
const QString LF = QStringLiteral("\n");

QString T(int number)
{
    return LoadResString(number);
}

// Lines joined by CR, with a CR after the last.
QString Lines(const QStringList& lines)
{
    return lines.join(CR) + CR;
}

// An instrument's error ends the run aborted, with the status text the
// error gives it; a run that has its end keeps it.
void EndRunWithStatus(const QString& status, const QString& reason)
{
    // EndRun answers false when the run already has its end. The result text is then left alone,
    // so a second error cannot write over the one that ended the run.
    if (EndRun(RunEnding::InstrumentFault, reason, status))
        PulseResultText = status;
}

void ShowEutOff()
{
    ShowEUTPowerState(0);
}

// The reconfiguration asked for by device errors 206 and 208: the main
// window is hidden while the system is configured anew, and shown again
// afterwards so the operator can go on.
void RerunConfiguration()
{
    QPointer<Pulse1Form> window = Pulse1;
    const bool wasVisible = window && window->isVisible();
    if (window)
        window->hide();
    if (LinkHooks().ReconfigureSystem)
        LinkHooks().ReconfigureSystem();
    // Pulse1 is read again here, since the configuration may have replaced or closed the window.
    // Once ApplicationLoaded is set the window is shown even if it was hidden before; until then a
    // window that was hidden stays hidden.
    if (Pulse1 && (wasVisible || ApplicationLoaded))
        Pulse1->show();
}

QString SelectedChannelCommand()
{
    // With pulse 3 selected this gives ":INST:NSEL 3", which selects the instrument's channel by
    // number.
    return QStringLiteral(":INST:NSEL ") + PlainText(Val(ValueText(SelectedPulseId())));
}

} // namespace

// Codes 1 to 3 show their box and then mark the run stopped; any other code returns before both.
// `text` goes into the prompt twice for codes 1 and 3 and is not used for code 2.
void ShowSequenceError(int code, const QString& text)
{
    QString prompt;
    switch (code) {
    case 1:
        prompt = T(181) + T(182) + text + T(183) + T(184) + text;
        break;
    case 2:
        prompt = T(187) + T(188) + T(189);
        break;
    case 3:
        prompt = T(190) + text + QStringLiteral(" ") + T(191) + text + T(192);
        break;
    default:
        return;
    }
    MsgBox(prompt, ui::vbOKOnly + ui::vbCritical, T(180));
    MarkRunStopped();
}

// Code 2 alone hands the operator's choice (Retry or Cancel) back to the caller; the others return
// 0, as does an unknown code, which shows nothing. Codes 1 and 6 also mark the run stopped, after
// their box has closed.
int ShowCommsMessage(int code, const QString& text)
{
    const QString title = T(135);
    switch (code) {
    case 1:
        MsgBox(T(136) + T(137) + T(138), ui::vbRetryCancel + ui::vbExclamation, title);
        MarkRunStopped();
        return 0;
    case 2:
        return MsgBox(T(141) + T(142) + T(143), ui::vbRetryCancel + ui::vbQuestion, title);
    case 3:
        MsgBox(T(144) + T(145) + T(146) + text + T(147) + T(148) + text + T(149), ui::vbOKOnly + ui::vbExclamation,
               title);
        return 0;
    case 4:
        MsgBox(T(154) + T(155) + text + QStringLiteral(".") + CR + LF + T(156) + text + CR,
               ui::vbOKOnly + ui::vbInformation, title);
        return 0;
    case 5:
        MsgBox(T(158) + T(159) + T(160) + text + CR, ui::vbOKOnly + ui::vbInformation, title);
        return 0;
    case 6:
        MsgBox(QStringLiteral("Comms Operational Error") + CR + CR +
                   QStringLiteral("Communications cannot be opened while in non-live mode.") + CR +
                   QStringLiteral("Live mode can be selected in System Setup.") + CR,
               ui::vbOKOnly + ui::vbInformation, title);
        MarkRunStopped();
        return 0;
    case 10:
        MsgBox(T(151) + T(152), ui::vbOKOnly + ui::vbInformation, title);
        return 0;
    default:
        return 0;
    }
}

// Returns the button pressed, or 0 without a box for an unknown code. Code 2 is the one that
// offers Yes and No, so its answer is the one that tells a caller something; the run is marked
// stopped whichever is chosen.
QVariant ShowTestSetupWarning(int code, const QString& text)
{
    const QString invalidSetup = T(171) + CR + CR + T(172) + CR + text + CR;
    QString prompt;
    // Codes 3, 4, 5, 8 and 9 keep this style; the others set their own.
    int style = ui::vbOKOnly + ui::vbCritical;
    switch (code) {
    case 1:
    case 6:
    case 7:
        prompt = invalidSetup;
        style = ui::vbOKOnly + ui::vbInformation;
        break;
    case 2:
        prompt = invalidSetup;
        style = ui::vbYesNo + ui::vbInformation;
        break;
    case 3:
        prompt = T(174) + CR + CR + T(175) + CR + text + QStringLiteral("Please increase the Test duration to be equal") +
                 CR + QStringLiteral("or greater than the Rep Rate or Step Duration") + CR;
        break;
    case 4:
        prompt = QStringLiteral("RepRate must be greater than T1+ T2 + T3") + CR + QStringLiteral(" ") + CR + text + CR;
        break;
    case 5:
        prompt = QStringLiteral("The test will stop within 1 Minute") + CR + QStringLiteral(" ") + CR +
                 QStringLiteral("Please press Pause or run") + CR + QStringLiteral("to resume the test");
        break;
    case 8:
        prompt = QStringLiteral("An invalid data entry exists.") + CR + QStringLiteral("The file will not be saved.") +
                 CR + QStringLiteral("Please change the invalid data") + CR +
                 QStringLiteral("and retry saving the test.");
        break;
    case 9:
        prompt = invalidSetup;
        break;
    default:
        return 0;
    }
    const int answer = MsgBox(prompt, style, T(170));
    // Code 5 announces a stop that is still to come and that the operator can avert with Pause or
    // run, so the run must not be marked stopped here.
    if (code != 5)
        MarkRunStopped();
    return answer;
}

// For codes 1 to 5 the order is: source off, box, end of the run with `comment` as its reason, run
// marked stopped. An unknown code still switches the source off, but shows no box and leaves the
// run as it is. What the four texts mean depends on the code, and code 1 uses none of them.
QVariant ShowPowerMagneticsError(int code, const QString& first, const QString& second, const QString& third,
                                 const QString& fourth)
{
    // The source goes off for every code, before anything is shown. With no
    // driver there is no output to switch off.
    if (const std::shared_ptr<CCommunications> holder = Communications) {
        // The error's own line: it goes out whatever ended the run before.
        const runstopgate::StopLinesPass off;
        // `holder` and `source` are copies kept for the length of the call: events raised by Off
        // may replace Communications, and the driver must outlive that. The pass above must be a
        // named object, since a temporary would end before the line goes out.
        if (const std::shared_ptr<QObject> source = holder->mACSource())
            automation::CallByName(source.get(), QStringLiteral("Off"), automation::CallType::Method, {1, 1});
    }

    QString heading;
    QString firstLine;
    QStringList details;
    QString comment;
    // `heading` opens the box and `comment` becomes the reason of the run's end. They are the same
    // text except for code 4.
    switch (code) {
    case 1:
        heading = comment = QStringLiteral("No Current Reading");
        firstLine = QStringLiteral("No Current reading available from the source");
        details = {QStringLiteral("Please check for the following:"), QStringLiteral("  1. The source is turned on "),
                   QStringLiteral("  2. The Coil is connected ")};
        break;
    case 2:
        // For this code `first` is the current required, `second` the highest available, `third`
        // the calculated voltage and `fourth` the name of the range. They are joined as they come,
        // so units have to be part of the caller's text.
        heading = comment = QStringLiteral("Hardware not capable of producing desired Current");
        firstLine = QStringLiteral("Your hardware configuration is incapable") + CR +
                    QStringLiteral("of producing the desired current.");
        details = {QStringLiteral("The current you require is ") + first,
                   QStringLiteral("The software calculates that the Voltage must be approx") + third,
                   QStringLiteral("The max current available in the ") + fourth + QStringLiteral(" range is ") + second};
        break;
    case 3:
        heading = comment = QStringLiteral("Voltage Setting too large");
        firstLine = QStringLiteral("The Voltage the test requires is too large for you current hardware.");
        details = {QStringLiteral("The Voltage the test requires is ") + first,
                   QStringLiteral("Unable to continue the test") + second};
        break;
    case 4:
        heading = QStringLiteral("Incorrect Voltage Calculation");
        comment = QStringLiteral("Negative Voltage calculation");
        firstLine = QStringLiteral("The regression test has performed an erroneous calculation ");
        details = {QStringLiteral("Please try and perform the test again") + first,
                   QStringLiteral("Please contact your local support office if problem persists") + second};
        break;
    case 5:
        heading = comment = QStringLiteral("Coil Voltage Variation error");
        firstLine = QStringLiteral("The Coil Voltage has varied by 20%");
        details = {QStringLiteral("Please check the following") + first,
                   QStringLiteral("1. Check connection to the coil"),
                   QStringLiteral("2. Check circuit breakers have not tripped."),
                   QStringLiteral("3. Check that the transmit buffer is set to one "),
                   QStringLiteral("Refer to manual for point 3."),
                   QString(),
                   QStringLiteral("Please try and perform the test again."),
                   QStringLiteral("Please contact your local support office if problem persists.")};
        break;
    default:
        return QVariant();
    }
    // The box reads heading, an empty line, the first line, then one line for each detail. The
    // empty string among the details of code 5 gives another empty line before its closing advice.
    MsgBox(heading + CR + CR + firstLine + CR + Lines(details), ui::vbOKOnly + ui::vbInformation,
           QStringLiteral("Power Magnetics Error"));
    EndRun(RunEnding::InstrumentFault, comment);
    MarkRunStopped();
    return QVariant();
}

// For code 1 `first` is the coil that was not found and `second` the one taken instead; for code 2
// they are the saved and the present coil factor; for codes 3 and 4 `first` names the missing
// field. An unknown code returns 0 without a box.
QVariant ShowCoilError(int code, const QString& first, const QString& second)
{
    QString prompt;
    bool stopsRun = true;
    switch (code) {
    case 1:
        prompt = QStringLiteral("Coil Error No 1: Unable to find Coil") + CR + CR +
                 QStringLiteral("Unable to find the coil '") + first + QStringLiteral("' used in this test file.") + CR +
                 QStringLiteral("The software will default to the first coil in the list.") + CR;
        // The name of the replacement coil is optional: an empty `second` leaves the sentence out.
        if (!second.isEmpty())
            prompt += QStringLiteral("The test now holds the coil '") + second + QStringLiteral("'.") + CR;
        break;
    case 2:
        prompt = QStringLiteral("Coil Information No 2 : Coil factor changed") + CR + CR +
                 QStringLiteral("The coil factor has changed for this coil") + CR +
                 QStringLiteral("The coil factor when this test was saved was ") + first + CR +
                 QStringLiteral("The coil factor is now ") + second + CR + CR;
        // A changed factor is only reported, so the run goes on.
        stopsRun = false;
        break;
    case 3:
    case 4:
        prompt = QStringLiteral("Coil Error No 3: Insufficient Coil Details") + CR + CR + QStringLiteral("The ") +
                 first + QStringLiteral(" has not been specified.") + CR +
                 QStringLiteral("This is a required field.  Please enter the data");
        break;
    default:
        return 0;
    }
    const int answer = MsgBox(prompt, ui::vbOKOnly + ui::vbInformation, T(180));
    if (stopsRun)
        MarkRunStopped();
    return answer;
}

// The question is sent whatever `echo` is, and in SCPI reading an error takes it off the
// instrument's queue. With `echo` false the reply is dropped without a reaction. An invalid
// QVariant means that nothing was classified, which differs from the 0 that
// ClassifyInstrumentError gives.
QVariant CheckInstrumentError(bool echo)
{
    const QString reply = QueryInstrument(QStringLiteral(":SYST:ERR?"), 0, true);
    if (echo && !reply.isEmpty()) {
        // Only there to fill the reference parameter; its value is not looked at afterwards.
        bool classifyEcho = false;
        return ClassifyInstrumentError(reply, classifyEcho);
    }
    return QVariant();
}

// Returns the class of the error, after its handler has run for -200 and -310. A number without a
// case, such as -113, gives 0 just as "no error" does, so 0 does not prove that the instrument
// reported none. `echo` is set to false for number 0 and left as it was for all others.
int ClassifyInstrumentError(const QString& reply, bool& echo)
{
    // Four characters hold the sign and three digits: a reply that starts with "-310," gives
    // "-310" and so the device-error case. The rest of the text is left to the handlers.
    const int number = ToInteger(Val(reply.left(4)));
    switch (number) {
    case 0:
        echo = false;
        return 0;
    case -100:
        return -100;
    case -200:
        HandleExecutionError(reply);
        return -200;
    case -300:
    // Callers see -360 as -300; neither shows a box or touches the run.
    case -360:
        return -300;
    case -310:
        HandleDeviceError(reply);
        return -310;
    default:
        return 0;
    }
}

// Looks for two known texts in the reply, in any letter case; other execution errors pass without
// a box and without ending the run. The return value is an invalid QVariant in every case.
QVariant HandleExecutionError(const QString& reply)
{
    const QString upper = reply.toUpper();
    if (upper.contains(QLatin1String("INIT NOT EXECUTED"))) {
        // The EUT's frequency decides whose fault it is: a reading of 0 ends the run as a failure
        // of the EUT, any other value as an instrument fault with the ABORTED status.
        if (MeasureEutFrequency() != 0)
            EndRunWithStatus(QStringLiteral("ABORTED : Init Not Executed"), QStringLiteral("Init Not Executed"));
        else
            EndRun(RunEnding::EutFailed);
    } else if (upper.contains(QLatin1String("DEVICE NOT IN STOP MODE"))) {
        MsgBox(QStringLiteral("Error : DEVICE NOT IN STOP MODE") + CR + CR +
                   QStringLiteral("This error may be caused by the Instrument") + CR +
                   QStringLiteral(" being executed in standby mode") + CR +
                   QStringLiteral("The software shall attempt to switch on the Instrument") + CR +
                   QStringLiteral(" Please run the test again. "),
               ui::vbOKOnly + ui::vbCritical, QStringLiteral("Execution Error"));
        // The end is recorded before the recovery lines go out. An error that one of them brings
        // up then finds the run already ended and cannot replace this status.
        EndRunWithStatus(QStringLiteral("ABORTED : Device not in stop mode"), QStringLiteral("Device not in stop mode"));
        MarkRunStopped();
        // The lines that switch the instrument on are the error's own: the
        // run's end does not hold them back.
        const runstopgate::StopLinesPass recovery;
        // The pass above lives to the end of this block, so it covers each command and the error
        // query after it. The order counts: POWER is selected, then switched on, and only then is
        // the selected pulse's channel chosen again.
        for (const QString& command :
             {QStringLiteral(":INST:SEL POWER"), QStringLiteral(":INST:STAT ON"), SelectedChannelCommand()}) {
            QueryInstrument(command, 0, false);
            CheckInstrumentError(true);
        }
    }
    return QVariant();
}

namespace {

// What a device-error row does after its box.
enum class DeviceErrorEnd {
    Status,             // status and pulse result, run stopped
    StatusEutOff,       // the same, and the EUT display off
    StatusQueryEut,     // the same, then the EUT supply asked for
    FailTest,           // run stopped, the test marked failed (no status here)
    Reconfigure,        // run stopped, system configured anew, then status
    ReconfigureEutOff,  // the same, and the EUT display off
};

struct DeviceErrorRow {
    // Kept as text because they are searched for as substrings: the number 6 in place of "006"
    // would also be found in a reply with "206".
    QStringList numbers;
    // Called when the box is about to show. The table is built once, so a ready-made text would
    // keep the test state of the first error for all later ones.
    std::function<QString()> prompt;
    // Number of the text that serves as both the status and the reason of the run's end.
    int statusText; // 0: none
    int style;
    DeviceErrorEnd end;
};

// Nothing is put between the texts, so line breaks have to be part of the texts themselves.
QString Texts(std::initializer_list<int> numbers)
{
    QString text;
    for (int number : numbers)
        text += T(number);
    return text;
}

// The rows in the order they are searched: the first one any of whose
// numbers occurs in the reply applies.
const QList<DeviceErrorRow>& DeviceErrorRows()
{
    const int stop = ui::vbOKOnly + ui::vbCritical;
    const int stopQuestion = ui::vbYesNo + ui::vbCritical;
    // The configuration questions depend on whether a test is running; the
    // box still has only the OK button and the configuration always follows.
    const auto question = [](const QString& running, const QString& idle) {
        return ReadTestState() == 1 ? running : idle;
    };
    // Static, so the pointer that HandleDeviceError keeps into the list stays good while a box is
    // open. Order matters when a reply holds several numbers: one with both 106 and 208 gets the
    // row of 106, and no reconfiguration takes place. The lambdas capture no locals by reference,
    // which would be gone after the first call.
    static const QList<DeviceErrorRow> rows = {
        {{"006"}, [] { return Texts({201, 202, 203}); }, 205, stop, DeviceErrorEnd::StatusEutOff},
        {{"106"}, [] { return Texts({207, 208, 210}); }, 212, stop, DeviceErrorEnd::Status},
        {{"115"}, [] { return Texts({214, 215, 216}); }, 0, stop, DeviceErrorEnd::FailTest},
        {{"200"}, [] { return Texts({217, 218, 216}); }, 219, stopQuestion, DeviceErrorEnd::StatusEutOff},
        {{"206"}, [question] { return Texts({220, 221}) + question(T(222), T(223)); }, 224, stop,
         DeviceErrorEnd::ReconfigureEutOff},
        {{"207"}, [] { return Texts({225, 226, 227}); }, 229, stopQuestion, DeviceErrorEnd::Status},
        {{"208"},
         [question] {
             return Texts({230, 231}) +
                    question(QStringLiteral("Shall I end the current test and rerun the Autoconfiguration"),
                             QStringLiteral("Shall I rerun the Autoconfiguration"));
         },
         232, stop, DeviceErrorEnd::Reconfigure},
        {{"209"}, [] { return Texts({233, 234, 235}); }, 236, stop, DeviceErrorEnd::StatusEutOff},
        {{"103", "104", "105", "107", "108", "125", "127", "128"}, [] { return Texts({237, 238, 239}); }, 240, stop,
         DeviceErrorEnd::Status},
        {{"201", "202", "203", "204", "205"}, [] { return Texts({241, 242, 243}); }, 244, stop,
         DeviceErrorEnd::Status},
        {{"210"}, [] { return Texts({245, 246, 247}); }, 248, stop, DeviceErrorEnd::Status},
        {{"211"}, [] { return Texts({249, 250, 251}); }, 252, stop, DeviceErrorEnd::StatusQueryEut},
        {{"122"}, [] { return Texts({484, 485, 486}); }, 487, stop, DeviceErrorEnd::Status},
        {{"212"}, [] { return Texts({484, 485}) + QStringLiteral("Rep Rate - TEvent > 1") + CR + T(486); }, 487, stop,
         DeviceErrorEnd::Status},
    };
    return rows;
}

} // namespace

// Finds the row for the reply, shows its box, then carries out the row's end. A reply without a
// known number is ignored: no box, and the run goes on.
void HandleDeviceError(const QString& reply)
{
    const DeviceErrorRow* row = nullptr;
    for (const DeviceErrorRow& candidate : DeviceErrorRows()) {
        // The whole reply is searched, its wording included, so a number counts wherever it
        // stands.
        for (const QString& number : candidate.numbers)
            if (reply.contains(number))
                row = &candidate;
        if (row)
            break;
    }
    if (!row)
        return;

    // With /DDE on the command line, in any letter case, the row of 115 skips its box but still
    // fails the test. The other rows show theirs regardless.
    const bool silentEutFailure = row->end == DeviceErrorEnd::FailTest &&
                                  CommandLine.toUpper().contains(QLatin1String("/DDE"));
    if (!silentEutFailure)
        MsgBox(row->prompt(), row->style, T(200));

    switch (row->end) {
    case DeviceErrorEnd::FailTest:
        MarkRunStopped();
        // This row has no status text, so it returns without EndRunWithStatus. The run is marked
        // stopped even when there is no main window or no hook.
        if (Pulse1 && LinkHooks().FailTest)
            LinkHooks().FailTest();
        return;
    case DeviceErrorEnd::Reconfigure:
    case DeviceErrorEnd::ReconfigureEutOff:
        MarkRunStopped();
        RerunConfiguration();
        // The run was marked stopped before the configuration started but gets its end only now.
        // If it was given one in the meantime, that one stays and this status is not written.
        EndRunWithStatus(T(row->statusText), T(row->statusText));
        if (row->end == DeviceErrorEnd::ReconfigureEutOff)
            ShowEutOff();
        return;
    case DeviceErrorEnd::Status:
    case DeviceErrorEnd::StatusEutOff:
    case DeviceErrorEnd::StatusQueryEut:
        EndRunWithStatus(T(row->statusText), T(row->statusText));
        MarkRunStopped();
        if (row->end == DeviceErrorEnd::StatusEutOff)
            ShowEutOff();
        else if (row->end == DeviceErrorEnd::StatusQueryEut) {
            // A question the error asks: the run's end does not hold it back.
            const runstopgate::StopLinesPass question;
            // The pass above has to live until this returns, since several lines go out in there.
            QueryEUTPowerStatus();
        }
        return;
    }
}

// Selects EUTP, asks for its state, shows it, and selects the pulse's channel again. Each step has
// its own SkipOnError, so one that fails does not keep the next from being tried. The error checks
// in between may bring up boxes of their own.
QVariant QueryEUTPowerStatus()
{
    SkipOnError([] { QueryInstrument(QStringLiteral(":INST:SEL EUTP"), 0, false); });
    SkipOnError([] { CheckInstrumentError(true); });
    QString reply;
    SkipOnError([&] { reply = QueryInstrument(QStringLiteral(":INST:STAT?"), 0, true); });
    SkipOnError([] { CheckInstrumentError(true); });
    // Without a reply the state is unknown, and the display keeps what it shows.
    if (reply.isEmpty())
        return QVariant();
    SkipOnError([&] {
        // Only 0 and 1 change the display; a reply such as 2 leaves it as it is.
        const double state = Val(reply);
        if (state == 0)
            ShowEUTPowerState(0);
        else if (state == 1)
            ShowEUTPowerState(1);
    });
    // The first step moved the instrument's selection to EUTP. This moves it back, so that later
    // lines address the selected pulse's channel.
    SkipOnError([] { QueryInstrument(SelectedChannelCommand(), 0, false); });
    SkipOnError([] { CheckInstrumentError(true); });
    return QVariant();
}
