// The File menu's test-file commands: New, Open, Save and Save As, and the
// window's members that read and write a test file.
#include "vantor/mainwindow/TestFiles.h"

#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "platform/serial/ServedWaits.h"
#include "vantor/model/WorkTurn.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "platform/ui/ShownName.h"
#include "vantor/config/MembersByName.h"
#include "vantor/config/SystemControls.h"
#include "vantor/editor/NewTestInfo.h"
#include "vantor/engines/CTavo_ACSource_Dash11_Engine.h"
#include "vantor/engines/CreateEngineForPulse.h"
#include "vantor/engines/EngineDrivers.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/links/BoxesOfPayment.h"
#include "vantor/links/LinkLedger.h"
#include "vantor/links/LinksAsFound.h"
#include "vantor/links/OwedLines.h"
#include "vantor/editor/EditorHooks.h"
#include "vantor/editor/CoilFields.h"
#include "vantor/editor/EditorValidation.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/RefreshNewFileInformation.h"
#include "vantor/editor/ValueLimits.h"
#include "vantor/mainwindow/KeyInItsTurn.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/WindowViews.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CoilDatabase.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/DcTestType.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/model/TestFile.h"
#include "vantor/model/UpgradePowerMagneticsTestFile.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/reports/Report.h"
#include "vantor/reports/ReportView.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/mainwindow/UserAccess.h"

#include <QAction>
#include <QComboBox>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <optional>

bool SavePromptCancelled = false;
int SelectedTypeEntry = 0;
QString OpenedFileName;

namespace {

// Disables the main window for the length of a command; it is enabled again
// on every way out.
class WindowDisabled {
public:
    WindowDisabled() { SetEnabled(false); }
    ~WindowDisabled() { SetEnabled(true); }
    WindowDisabled(const WindowDisabled&) = delete;
    WindowDisabled& operator=(const WindowDisabled&) = delete;
    static void SetEnabled(bool enabled)
    {
        if (Pulse1)
            Pulse1->setEnabled(enabled);
    }
};

// The hourglass for the length of a step.
class Hourglass {
public:
    Hourglass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QGuiApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

// A wait of the window on an instrument: the hourglass, and on the status
// line what it waits for, until the wait returns.
class InstrumentWait {
public:
    explicit InstrumentWait(const QString& what) { UpdateStatusMessage(what); }
    ~InstrumentWait() { UpdateStatusMessage(QString()); }
    InstrumentWait(const InstrumentWait&) = delete;
    InstrumentWait& operator=(const InstrumentWait&) = delete;

private:
    Hourglass hourglass_;
};

bool CommandLineHasDde()
{
    return CommandLine.toUpper().contains(QLatin1String("/DDE"));
}

bool ReportViewCurrent()
{
    return Pulse1 && Pulse1->Report && Pulse1->Report->isVisibleTo(Pulse1->picHoldAll);
}

QAction* NewPulseEntry(int index)
{
    return Pulse1 ? NewPulseElement(Pulse1, index) : nullptr;
}

void SetNewPulseCheck(int index, bool checked)
{
    if (QAction* entry = NewPulseEntry(index)) {
        entry->setCheckable(true);
        entry->setChecked(checked);
    } else {
        throw VbError(340);
    }
}

// Above zero while the program itself selects an entry of the type list:
// the Click it runs is part of the work that selects it.
int typeChosenByCode = 0;

// Selecting another entry by code runs the list's Click.
void SelectPulseListEntry(int position)
{
    if (!Pulse1)
        throw VbError(91);
    QComboBox* list = Pulse1->cmbPulseList;
    if (position < 0 || position >= list->count())
        throw VbError(380);
    ++typeChosenByCode;
    const auto chosen = qScopeGuard([] { --typeChosenByCode; });
    list->setCurrentIndex(position);
}

// The operator's choice in the type list is a key that starts work: made
// while other work waits on an instrument, it makes its test once that
// work has returned. Until then the list shows the type of the test there
// is.
void TypeListChoice(int index)
{
    if (typeChosenByCode > 0) {
        mnuNewPulse_Click(index);
        return;
    }
    const WorkTurn::When when = WorkTurn::WhenWorkStarts(WorkTurn::Asker::KeyOrCall);
    if ((when == WorkTurn::When::InItsTurn || when == WorkTurn::When::Never) && Pulse1 && SelectedTypeEntry >= 1) {
        const QSignalBlocker quiet(Pulse1->cmbPulseList);
        Pulse1->cmbPulseList->setCurrentIndex(SelectedTypeEntry - 1);
    }
    KeyInItsTurn(QStringLiteral("Test type list"), KeyStarts::OtherWork, [index] { mnuNewPulse_Click(index); });
}

// A New that made no test leaves the type before chosen: in the list, and
// checked in the menu (whose entry `index`, from 1, checks itself when
// chosen).
void StayWithTheTypeBefore(int index)
{
    if (index != SelectedTypeEntry)
        SkipOnError([&] { SetNewPulseCheck(index, false); });
    if (SelectedTypeEntry < 1)
        return;
    SkipOnError([] { SetNewPulseCheck(SelectedTypeEntry, true); });
    SkipOnError([] { SelectPulseListEntry(SelectedTypeEntry - 1); });
}

bool StillChanged(bool reportView)
{
    return reportView ? ReportHoldsUnsaved() : TestChanged;
}

// True while the Open command reads a file after the operator answered its
// save question: the New that choosing the file's type runs inside it asks
// nothing more.
bool openQuestionAnswered = false;

// The question New and Open ask before they replace the current test (or
// report). False when the command is to end: the operator cancelled, or
// the save he asked for wrote nothing.
bool SaveQuestionLetsGoOn(bool reportView)
{
    if (QuietSaveQuestions() || !StillChanged(reportView))
        return true;
    if (!reportView && openQuestionAnswered)
        return true;
    const QString prompt = reportView ? kReportChangedQuestion
                                      : QStringLiteral("The current file has changed.\rDo you want to save the current changes?");
    switch (AskToSave(prompt, reportView)) {
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Saved:
        SavePromptCancelled = false;
        return true;
    case SaveAnswer::Stay:
        break;
    }
    SavePromptCancelled = true;
    return false;
}

void ShowInvalidTestMessage()
{
    ShowTestSetupWarning(8, QString());
}

// Writes the current test into the file; the model shows a failure. True
// when the file was written.
bool WriteTestTo(const QString& fileName)
{
    bool written = false;
    SkipOnError([&] { written = SaveTestFile(fileName); });
    return written;
}

// Whether the test may be saved: the save right, then the whole test valid
// (a refusal is explained).
bool TestMayBeSaved()
{
    if (!CheckSaveRights())
        return false;
    bool valid = false;
    SkipOnError([&] { valid = ValidateAllInformation(); });
    if (!valid) {
        SkipOnError(ShowInvalidTestMessage);
        return false;
    }
    return true;
}

// Save As in the test-editor view. True when a file was written.
bool SaveTestAs()
{
    if (!TestMayBeSaved())
        return false;
    QString chosen;
    try {
        chosen = SetupTestFileDialog(QStringLiteral("Save Test"), 2, QStringLiteral("*.PLS"));
    } catch (const VbError&) {
        return false; // Cancel, or the dialog failed
    }
    if (chosen.isEmpty())
        return false;
    // The name keeps its case; only the test for the extension ignores it.
    if (!chosen.toUpper().contains(QLatin1String(".PLS")))
        chosen += QStringLiteral(".PLS");
    // The file records the name it is saved under; a save that wrote
    // nothing leaves the test its old name.
    const QString previousName = CurrentTest->TestName();
    CurrentTest->SetTestName(chosen);
    if (!WriteTestTo(chosen)) {
        CurrentTest->SetTestName(previousName);
        return false;
    }
    SkipOnError([&] { SetMainCaption(CurrentTest->TestName()); });
    TestChanged = false;
    return true;
}

// The keys LoadFile looks at before it reads the test.
QString FileKey(const platform::profile::ProfileDocument& file, int n, const QString& section, const QString& key)
{
    return file.Value(QStringLiteral("Test%1 ").arg(n) + section, key);
}

void ShowNotValid(const QString& fileName, const QString& reason = QString())
{
    QString prompt = QStringLiteral("The file ") + ui::ShownName(fileName) + QStringLiteral(" is not a valid Vantor file");
    if (!reason.isEmpty())
        prompt += QStringLiteral("\r") + reason;
    ui::MsgBox(prompt, ui::vbOKOnly, QString(), ui::FullNames({fileName}));
}

bool PhaseStatesRefused(const platform::profile::ProfileDocument& file)
{
    const QString upper = QStringLiteral("PHASE SELECTION");
    const QString mixed = QStringLiteral("Phase Selection");
    const QString typeUpper = FileKey(file, 1, upper, QStringLiteral("Parameter Type"));
    const QString typeMixed = FileKey(file, 1, mixed, QStringLiteral("Parameter Type"));
    if (!typeUpper.contains(QLatin1String("STATE")) && !typeMixed.contains(QLatin1String("STATE")))
        return false;
    QString states = FileKey(file, 1, upper, QStringLiteral("STATE_Number Of States"));
    if (states.isEmpty())
        states = FileKey(file, 1, mixed, QStringLiteral("STATE_Number Of States"));
    if (states.trimmed().toDouble() <= 1)
        return false;
    QString sourceType;
    SkipOnError([&] {
        if (Communications && Communications->mACSource())
            sourceType = GetMember(Communications->mACSource().get(), QStringLiteral("SourceType")).toString();
    });
    return sourceType.toUpper().contains(QLatin1String("SINGLE"));
}

// The list entry of the file's test type (0 up). Nothing when the file
// names no type, -1 when the system lists no such type.
std::optional<int> TypeEntryOfFile(const platform::profile::ProfileDocument& file, int n, QString& pulseType)
{
    pulseType = FileKey(file, n, QStringLiteral("Test Information"), QStringLiteral("Pulse Type"));
    if (pulseType.isEmpty()) {
        ui::MsgBox(QStringLiteral("An Application error has occurred"), ui::vbOKOnly);
        return std::nullopt;
    }
    // The type is matched whole: "AC VOLTAGE DIPS" is not the standard-step
    // type whose name holds it, and a type left out is not another's.
    const QString wanted = pulseType.trimmed();
    const int count = SystemCount();
    for (int i = 1; i <= count; ++i) {
        QObject* type = SystemItem(i);
        if (GetMember(type, QStringLiteral("IDNumber")).toInt() < 10)
            continue;
        if (GetMember(type, QStringLiteral("PulseDescription")).toString().trimmed().compare(wanted, Qt::CaseInsensitive))
            continue;
        QComboBox* list = Pulse1->cmbPulseList;
        for (int entry = 0; entry < list->count(); ++entry)
            if (list->itemData(entry).toInt() == i)
                return entry;
    }
    return -1;
}

// Whether the test type of the list entry (0 up) has a coil.
bool TypeTakesCoil(int entry)
{
    if (entry < 0)
        return false;
    QObject* type = SystemItem(Pulse1->cmbPulseList->itemData(entry).toInt());
    return GetMember(type, QStringLiteral("NumberOfSpecials")).toInt() > 0;
}

// What the last run's stop lines left owed to the source, and to the switch
// when `switchToo`, goes out before `before` sends them a line, as a run's
// start pays it: a link that the loss closed is opened again, and whether
// the instrument is back is asked as a run asks. No line reaches an
// instrument before the lines that stop it. A link that a run's error
// closed is opened for them too, and its instrument asked. Why one of them
// still owes lines after that, or what it left unanswered; empty when none
// did. `who` names the payer in the log;
// the boxes of the instruments' errors the payment met go to `boxes`.
QString OwedPaidBefore(bool switchToo, const char* who, const QString& before, QStringList& boxes)
{
    const std::shared_ptr<CCommunications> holder = Communications;
    if (!holder)
        return QString();
    for (const auto& [driver, sent] :
         {std::pair{holder->mACSource(), true}, std::pair{holder->mAcSwitch(), switchToo}}) {
        LinkLedger* ledger = owedlines::LedgerOf(driver.get());
        if (!sent || !ledger || !ledger->Owes())
            continue;
        const owedlines::BoxesOfPayment kept;
        bool paid = false;
        {
            const InstrumentWait wait(QStringLiteral("Waiting for the %1: the lines that stop its last run (%2) are "
                                                     "sent again.")
                                          .arg(ledger->Instrument(), ledger->OwedLinesAsSent()));
            paid = owedlines::Pay(driver.get(), *ledger, who, owedlines::ClosedLink::OpenAgain, 0,
                                  owedlines::BackAsked::AsARunAsks);
        }
        boxes << kept.Texts();
        if (!paid)
            return owedlines::OwedUnanswered(*ledger, before);
    }
    // A link that a run's error closed is opened for the work, its
    // instrument asked as a run's first query would ask it.
    for (const auto& [driver, sent] :
         {std::pair{holder->mACSource(), true}, std::pair{holder->mAcSwitch(), switchToo}})
        if (LinkLedger* ledger = owedlines::LedgerOf(driver.get()); sent && ledger)
            if (const QString silence = owedlines::OpenForWork(driver.get(), *ledger, who, before); !silence.isEmpty())
                return silence;
    return QString();
}

// The owed lines of the instruments that the type of the list entry (0 up)
// sets up (the source, and the switch when the type measures the mains) go
// out before the type's first line. Why the type cannot be chosen when one
// of them still owes lines after that; empty when none does.
QString OwedBeforeTheChoice(int entry, QStringList& boxes)
{
    if (!Pulse1 || entry < 0)
        return QString();
    QObject* type = SystemItem(Pulse1->cmbPulseList->itemData(entry).toInt());
    const bool asksSwitch = TypeMeasuresMains(qint16(GetMember(type, QStringLiteral("IDNumber")).toInt()));
    return OwedPaidBefore(asksSwitch, "Test type", QStringLiteral("the test type was chosen"), boxes);
}

// Whether the test being left may set the switch and the source as its
// exiting conditions say: once both have been sent what they owe. A DC
// test's choice does not wait for a lost switch: while one of them still
// owes, neither is sent an exiting condition, and the log says why.
bool ExitingConditionsMayGo()
{
    if (!CurrentTest || !CurrentTest->IsGenParam(QStringLiteral("EXITING CONDITIONS")))
        return false;
    QStringList boxes;
    const QString owed =
        OwedPaidBefore(true, "Exiting conditions", QStringLiteral("the exiting conditions were set"), boxes);
    if (!owed.isEmpty())
        qWarning("%s", qUtf8Printable(QStringLiteral("Exiting conditions not set: %1").arg(owed)));
    return owed.isEmpty();
}

// The coil database as choosing the file's type (list entry `entry`) loads
// it, and the coil a file without one takes: that of the test it replaces,
// which is the database's first for a new test of a type with a coil.
void PrepareCoilOfFile(CTestInfo& test, int entry)
{
    const bool typeStays = entry == Pulse1->cmbPulseList->currentIndex();
    const bool takesCoil = TypeTakesCoil(entry);
    if (takesCoil && !typeStays)
        LoadCoils();
    if (test.SpecialObject)
        return;
    if (typeStays && CurrentTest)
        test.SpecialObject = CurrentTest->SpecialObject;
    else if (takesCoil && CoilList && CoilList->Count() > 0)
        test.SpecialObject = CoilList->Item(1);
}

// Why the test read from the file cannot be loaded as it was set: a value
// the bench cannot reach, or, for a client, a coil the database does not
// hold as the file has it. Empty when it can.
QString ValueBeyondTheBench(const CTestInfo& test, bool takesCoil, LoadFor loadFor)
{
    if (const QString voltage = VoltageBeyondTheSource(test); !voltage.isEmpty())
        return voltage;
    if (loadFor != LoadFor::Client || !takesCoil)
        return QString();
    if (const QString coil = CoilOutsideDatabase(test); !coil.isEmpty())
        return coil;
    return FieldBeyondReachOf(test);
}

bool TestRunning()
{
    return RunGoingOn();
}

// What choosing a file's type replaces: the test, its timing and the entry
// of its type.
struct TypeChoice {
    std::shared_ptr<CTestInfo> test;
    std::shared_ptr<CTime> timing;
    int entry = -1;
    int selectedTypeEntry = 0;
    bool changed = false;
};

TypeChoice ChoiceNow()
{
    return {CurrentTest, TestTiming, Pulse1 ? Pulse1->cmbPulseList->currentIndex() : -1, SelectedTypeEntry,
            TestChanged};
}

// A choice of type that an instrument did not answer set nothing up: the
// test and type before it come back, and their type's set-up lines go out
// again, as the test's load sent them.
void PutBack(const TypeChoice& before)
{
    if (!Pulse1)
        return;
    if (before.entry != Pulse1->cmbPulseList->currentIndex()) {
        const QSignalBlocker quiet(Pulse1->cmbPulseList);
        Pulse1->cmbPulseList->setCurrentIndex(before.entry);
    }
    if (SelectedTypeEntry >= 1)
        SkipOnError([] { SetNewPulseCheck(SelectedTypeEntry, false); });
    SelectedTypeEntry = before.selectedTypeEntry;
    if (SelectedTypeEntry >= 1)
        SkipOnError([] { SetNewPulseCheck(SelectedTypeEntry, true); });
    SkipOnError([] { NewTestInfo(Pulse1->cmbPulseList->currentData().toInt()); });
    SkipOnError([] { CreateEngineForPulse(); });
    CurrentTest = before.test;
    TestTiming = before.timing;
    SkipOnError([] { RefreshNewFileInformation(); });
    TestChanged = before.changed;
}

// What a load that changed nothing says: why, then what was kept.
QString NotLoaded(const QString& fileName, const QString& why)
{
    return QStringLiteral("The test file %1 was not loaded: %2 The test loaded before is kept.")
        .arg(ui::ShownName(fileName), why);
}

// A client's load whose type an instrument did not answer, or that an
// instrument owing a stopped run's lines kept from choosing its type, is
// answered as failed: the instrument's own error first (`boxesNotShown`:
// those a payment of owed lines logged), then what it meant for the load.
// (After a silence the operator's load goes on; the next run is refused
// with it.)
[[noreturn]] void RefuseUnchosenType(const QString& fileName, const QString& silence,
                                     const QStringList& boxesNotShown = {})
{
    QStringList said;
    if (const ui::CallWithoutOperator* call = ui::CallWithoutOperator::Innermost())
        said = call->NotShown();
    said << boxesNotShown << NotLoaded(fileName, silence);
    throw VbError(5, said.join(QLatin1Char('\n')));
}

// Whether the last operator's load changed the test from the file's: a coil
// or coil factor taken from the coil database, a FIELD value lowered to
// the coil's reach.
bool changedOnLoad = false;

} // namespace

const QString kReportChangedQuestion =
    QStringLiteral("The current report has changed.\rDo you want to save the current changes?");

bool QuietSaveQuestions()
{
    return CommandLineHasDde() || RemoteControlActive;
}

SaveAnswer AskToSave(const QString& prompt, bool report)
{
    const int answer = ui::MsgBox(prompt, ui::vbYesNoCancel | ui::vbQuestion,
                                  report ? QStringLiteral("Report Editor") : QStringLiteral("Test Editor"));
    if (answer == ui::vbNo)
        return SaveAnswer::Discard;
    if (answer != ui::vbYes)
        return SaveAnswer::Stay;
    bool written = false;
    if (report) {
        SkipOnError([&] { written = SaveReport(); });
    } else {
        mnuSave_Click();
        written = !TestChanged;
    }
    return written ? SaveAnswer::Saved : SaveAnswer::Stay;
}

namespace {

int newCommandDepth = 0;

// The editor and the report view reach the test files through their hooks.
const bool hooksSet = [] {
    EditorHooks().NewPulse = [](int index) { TypeListChoice(index); };
    EditorHooks().NewCommandRunning = [] { return NewCommandRunning(); };
    ReportHooks().SaveTestFile = [] { mnuSave_Click(); };
    return true;
}();

} // namespace

bool NewCommandRunning()
{
    return newCommandDepth > 0;
}

void mnuNewPulse_Click(int index)
{
    ++newCommandDepth;
    const auto leave = qScopeGuard([] { --newCommandDepth; });
    WindowDisabled disabled;
    if (!SaveQuestionLetsGoOn(false)) {
        StayWithTheTypeBefore(index);
        return;
    }
    // Nothing of the choice reaches an instrument that still owes the lines
    // stopping its last run: the choice waits for them, or changes nothing.
    QStringList paymentBoxes;
    if (const QString owed = OwedBeforeTheChoice(index - 1, paymentBoxes); !owed.isEmpty()) {
        const QString type = Pulse1 ? Pulse1->cmbPulseList->itemText(index - 1) : QString();
        // The list shows the test there is while the box says why.
        StayWithTheTypeBefore(index);
        ui::MsgBox(QStringLiteral("No new test of the type %1 was made: %2 The test before is kept.")
                       .arg(type, owed),
                   ui::vbOKOnly | ui::vbExclamation, QStringLiteral("New Test"));
        return;
    }
    // The questions of a payment are no set-up line of the type chosen.
    const bool exitingConditionsGo = ExitingConditionsMayGo();
    enginedrivers::ForgetSilencesBeforeTheChoice();
    if (exitingConditionsGo)
        SkipOnError([] { SetACSwitchExitingConditions(); });
    SavePromptCancelled = false;
    if (SelectedTypeEntry >= 1)
        SkipOnError([] { SetNewPulseCheck(SelectedTypeEntry, false); });
    SkipOnError([&] { SetNewPulseCheck(index, true); });
    SelectedTypeEntry = index;
    TestChanged = false;
    SkipOnError([&] { SelectPulseListEntry(index - 1); });
    WindowDisabled::SetEnabled(false);
    {
        Hourglass hourglass;
        SkipOnError([] { NewTestInfo(Pulse1->cmbPulseList->currentData().toInt()); });
        SkipOnError([] { CreateEngineForPulse(); });
        const int selected = Pulse1 ? Pulse1->cmbPulseList->currentIndex() + 1 : 0;
        if (SelectedTypeEntry >= 1)
            SkipOnError([] { SetNewPulseCheck(SelectedTypeEntry, false); });
        SkipOnError([&] { SetNewPulseCheck(selected, true); });
        SelectedTypeEntry = selected;
        SkipOnError([] { RefreshNewFileInformation(); });
    }
    WindowDisabled::SetEnabled(true);
    SkipOnError([] { ApplyUserRights(); });
    SkipOnError([] {
        if (!CurrentTest || !CurrentTest->PulseType().toUpper().contains(QLatin1String("VOLTAGE DIPS (STANDARD STEP)")))
            return;
        if (auto* options = Pulse1->findChild<QLabel*>(QStringLiteral("lblOptions_1")))
            options->setText(QStringLiteral("Available Voltages (%)"));
        if (auto* selected = Pulse1->findChild<QLabel*>(QStringLiteral("lblSelectedStates_1")))
            selected->setText(QStringLiteral("Select Voltages (%)"));
    });
    TestChanged = false;
}

void mnuOpen_Click()
{
    {
        WindowDisabled disabled;
        if (ReportViewCurrent()) {
            if (!SaveQuestionLetsGoOn(true))
                return;
            SkipOnError([] { OpenReport(); });
            ReportChanged = false;
        } else {
            if (!SaveQuestionLetsGoOn(false))
                return;
            openQuestionAnswered = true;
            const auto answered = qScopeGuard([] { openQuestionAnswered = false; });
            if (ExitingConditionsMayGo())
                SkipOnError([] { SetACSwitchExitingConditions(); });
            SavePromptCancelled = false;
            QString chosen;
            try {
                chosen = SetupTestFileDialog(QStringLiteral("Load Test"), 1, QStringLiteral("*.PLS"));
            } catch (const VbError&) {
                chosen.clear(); // Cancel, or the dialog failed
            }
            if (!chosen.isEmpty()) {
                Hourglass hourglass;
                bool loaded = false;
                SkipOnError([&] { loaded = LoadFile(chosen); });
                // A cancelled save question of the nested New leaves the
                // changed test as it was, still changed.
                if (loaded && !SavePromptCancelled) {
                    SkipOnError([] { RefreshNewFileInformation(); });
                    SkipOnError([] {
                        if (MainsPeriod() < 0.02 && CurrentTest->IsMultiParam(QStringLiteral("TEVENT")))
                            CurrentTest->Item(QStringLiteral("TEVENT"))
                                ->Item(QStringLiteral("TEVENT"))
                                ->SetMaxValue(QStringLiteral("301"));
                    });
                    // A coil taken from the database, or a value lowered to
                    // the coil's reach, is no longer the file's.
                    TestChanged = changedOnLoad;
                }
            }
        }
    }
    if (CurrentTest)
        OpenedFileName = CurrentTest->TestName();
}

void mnuSave_Click()
{
    if (ReportViewCurrent()) {
        // A save that comes through automation, or just after the rights
        // were withdrawn, is refused like the disabled entry, and says so.
        if (!CheckSaveRights()) {
            ui::MsgBox(QStringLiteral("The report was not saved: the user logged on has no right to save."),
                       ui::vbExclamation | ui::vbOKOnly, QStringLiteral("Save Report"));
            return;
        }
        SkipOnError([] { SaveReport(); });
        return;
    }
    SaveTest();
}

bool SaveTest()
{
    if (!TestMayBeSaved())
        return false;
    if (!CurrentTest)
        return false;
    if (CurrentTest->TestName().toUpper().contains(QLatin1String("UNTITLED"))) {
        WindowDisabled disabled;
        return SaveTestAs();
    }
    if (!WriteTestTo(CurrentTest->TestName()))
        return false;
    TestChanged = false;
    return true;
}

void mnuSaveAs_Click()
{
    WindowDisabled disabled;
    if (ReportViewCurrent()) {
        if (CheckSaveRights())
            SkipOnError([] { SaveReportAs(); });
        return;
    }
    SaveTestAs();
}

void Save(QString& fileName)
{
    WriteTestTo(fileName);
}

bool LoadFile(QString& fileName, LoadFor loadFor)
{
    changedOnLoad = false;
    if (TestRunning()) {
        ui::MsgBox(QStringLiteral("A test is running.\rThe file ") + ui::ShownName(fileName) +
                       QStringLiteral(" can be loaded when the test has ended."),
                   ui::vbOKOnly | ui::vbInformation, QStringLiteral("Loading File Error"), ui::FullNames({fileName}));
        return false;
    }
    // Only a save question cancelled during this load keeps the file out.
    SavePromptCancelled = false;
    platform::serial::ServedWaits::EndWaitsUnderWay();
    // Whoever asked for the load, work a call or a key starts while its
    // queries wait starts after it.
    const WorkTurn turn;
    LinksAsFound links;

    platform::profile::ProfileDocument file;
    QString refusal;
    if (!file.Load(fileName, &refusal) && !refusal.isEmpty()) {
        ShowNotValid(fileName, QStringLiteral("The file cannot be read: %1.").arg(refusal));
        return false;
    }
    if (!FileKey(file, 1, QStringLiteral("Test Information"), QStringLiteral("Version"))
             .contains(QLatin1String("Vantor"))) {
        ShowNotValid(fileName);
        return false;
    }
    if (PhaseStatesRefused(file)) {
        ui::MsgBox(QStringLiteral("This file contains three phase information.\rThe Power Source connected is single "
                                  "phase.\rUnable to load the file."),
                   ui::vbOKOnly | ui::vbInformation, QStringLiteral("Loading File Error"));
        return false;
    }
    // The file is read once: the upgrade brings the document read up to
    // date with the file it writes, and the test comes from that document.
    if (!UpgradePowerMagneticsTestFile(fileName, file))
        return false;

    // The whole file is read before anything of the window changes: a file
    // that cannot be read leaves test, type, editor and engine as they are.
    auto test = std::make_shared<CTestInfo>();
    auto timing = std::make_shared<CTime>();
    QString error;
    if (!ReadTestFile(file, *test, *timing, &error)) {
        ShowNotValid(fileName, error);
        return false;
    }

    QString pulseType;
    const std::optional<int> entry = TypeEntryOfFile(file, 1, pulseType);
    // A type the system does not offer is refused whatever the links'
    // state: with a link closed the test would run as the selected type.
    if (entry.value_or(-1) < 0) {
        ui::MsgBox(QStringLiteral("This file uses the Test type (") + ui::ShownName(pulseType) +
                       QStringLiteral(")\rThis Test is not available.\rUnable to load the file."),
                   ui::vbOKOnly | ui::vbInformation, QStringLiteral("Test Generator"), ui::FullNames({pulseType}));
        return false;
    }
    // Every check is made before the type is chosen: choosing it makes a new
    // test and sets the instruments up for it, so a refused file would
    // leave neither the test nor the set-up as they were.
    const bool takesCoil = TypeTakesCoil(*entry);
    PrepareCoilOfFile(*test, *entry);
    if (const QString beyond = ValueBeyondTheBench(*test, takesCoil, loadFor); !beyond.isEmpty()) {
        ui::MsgBox(QStringLiteral("The test file %1 cannot be loaded as it was set:\r%2")
                       .arg(ui::ShownName(fileName), beyond),
                   ui::vbOKOnly | ui::vbInformation, QStringLiteral("Loading File Error"), ui::FullNames({fileName}));
        return false;
    }
    QStringList paymentBoxes;
    if (const QString owed = OwedBeforeTheChoice(*entry, paymentBoxes); !owed.isEmpty()) {
        if (loadFor == LoadFor::Client)
            RefuseUnchosenType(fileName, owed, paymentBoxes);
        ui::MsgBox(NotLoaded(fileName, owed), ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Loading File Error"),
                   ui::FullNames({fileName}));
        return false;
    }
    // The operator is told what the test now holds instead.
    if (takesCoil && FitCoilToDatabase(*test))
        changedOnLoad = true;
    if (const QString beyond = takesCoil ? FieldBeyondReachOf(*test) : QString(); !beyond.isEmpty()) {
        const QString reach = LowerFieldIntoReachOf(*test);
        ui::MsgBox(QStringLiteral("The test file %1:\r%2\rThe values beyond the coil's reach are lowered; the test "
                                  "has changed.\rThe test now holds FIELD %3 for them, the nearest the coil reaches.")
                       .arg(ui::ShownName(fileName), beyond, reach),
                   ui::vbOKOnly | ui::vbInformation, QStringLiteral("Test Generator"), ui::FullNames({fileName}));
        changedOnLoad = true;
    }
    const TypeChoice before = ChoiceNow();
    const int setUps = enginedrivers::SetUpsKept();
    SelectPulseListEntry(*entry);
    if (loadFor == LoadFor::Client && enginedrivers::SetUpsKept() != setUps
        && !enginedrivers::SilenceOfLastSetUp().isEmpty()) {
        const QString silence = enginedrivers::SilenceOfLastSetUp();
        PutBack(before);
        RefuseUnchosenType(fileName, silence);
    }
    if (!SavePromptCancelled) {
        // A file without a coil keeps the coil of the test it replaces.
        if (!test->SpecialObject && CurrentTest)
            test->SpecialObject = CurrentTest->SpecialObject;
        test->SetTestName(fileName);
        // Choosing the file's type measured the mains anew.
        test->FollowMeasuredMains();
        const std::optional<QString> unusedFrequency = PutDcFrequency(*test);
        CurrentTest = test;
        TestTiming = timing;
        if (unusedFrequency)
            ui::MsgBox(QStringLiteral("The test file %1 is a test of the DC type \"%2\": its FREQUENCY \"%3\" was not "
                                      "used.\rThe test runs on DC, at 0 Hz.")
                           .arg(ui::ShownName(fileName), test->PulseType(), *unusedFrequency),
                       ui::vbOKOnly | ui::vbInformation, QStringLiteral("Test Generator"), ui::FullNames({fileName}));
    }
    links.Keep();
    return true;
}

bool DoesFilecontainVoltageVariations()
{
    if (!CurrentTest || !Pulse1)
        return false;
    const bool internal = Pulse1->cmbPulseList->currentText().toUpper().contains(QLatin1String("PQT INTERN"));
    for (int i = 1; i <= CurrentTest->Count(); ++i)
        if (internal && CurrentTest->Item(i)->VariationID().toUpper().contains(QLatin1String("VARIATION")))
            return true;
    return false;
}

bool DoesFilecontainCoupler()
{
    if (!CurrentTest)
        return false;
    for (int i = 1; i <= CurrentTest->Count(); ++i)
        if (CurrentTest->Item(i)->VariationID().toUpper().contains(QLatin1String("COUPLER")))
            return true;
    return false;
}
