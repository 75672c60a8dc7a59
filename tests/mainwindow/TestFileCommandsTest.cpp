#include "TestFileFixture.h"

#include "platform/profile/Profile.h"
#include "vantor/config/SystemControls.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/TestFile.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/InitReportInfo.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/reports/ReportView.h"
#include "vantor/mainwindow/UserAccess.h"
#include "vantor/base/ShellRoutines.h"

#include <QDir>

#include <QAction>

namespace {

using testfiletest::FileTest;

QString FileText(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

QString TeventMax()
{
    return CurrentTest->Item(QStringLiteral("TEVENT"))->Item(QStringLiteral("TEVENT"))->MaxValue();
}

class OpenCommand : public FileTest {};

TEST_F(OpenCommand, ChosenFileIsLoadedAndRemembered)
{
    TestChanged = true;
    RemoteControlActive = true; // no save question
    const QString file = Copy(QStringLiteral("DIPS.PLS"), QStringLiteral("Mixed Case.PLS"));
    Choose(file);
    mnuOpen_Click();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].kind, "OpenFile");
    EXPECT_EQ(Shown()[0].title, "Load Test");
    EXPECT_EQ(Shown()[0].prompt, "Test Files (*.PLS)|*.PLS");
    EXPECT_EQ(CurrentTest->TestName(), file); // the case of the path is kept
    EXPECT_EQ(OpenedFileName, file);
    EXPECT_FALSE(TestChanged);
    EXPECT_TRUE(Pulse1->isEnabled());
}

// Mains below 50 Hz periods raise the TEVENT maximum after an Open, never
// after a load by automation or the sequencer (LoadFile alone).
TEST_F(OpenCommand, TeventMaximumFollowsTheMainsPeriodOnlyAfterOpen)
{
    struct Case {
        float mains;
        bool byOpen;
        const char* max;
    };
    for (const Case& c : {Case{50, true, "1000"}, Case{60, true, "301"}, Case{60, false, "1000"}}) {
        SCOPED_TRACE(c.mains);
        SCOPED_TRACE(c.byOpen);
        MainsFrequency = c.mains;
        QString file = Copy(QStringLiteral("DIPS.PLS"));
        if (c.byOpen) {
            Choose(file);
            mnuOpen_Click();
        } else {
            EXPECT_TRUE(LoadFile(file));
        }
        EXPECT_EQ(TeventMax(), QString::fromLatin1(c.max));
    }
}

TEST_F(OpenCommand, RefusedFileKeepsTestAndName)
{
    CurrentTest->SetTestName(Path(QStringLiteral("before.PLS")));
    const auto test = CurrentTest;
    TestChanged = false;
    const QString file = Copy(QStringLiteral("FOREIGN.PLS"));
    Choose(file);
    Answer(ui::vbOK);
    mnuOpen_Click();
    EXPECT_EQ(CurrentTest, test);
    EXPECT_EQ(CurrentTest->TestName(), Path(QStringLiteral("before.PLS")));
    EXPECT_EQ(OpenedFileName, Path(QStringLiteral("before.PLS")));
    EXPECT_TRUE(Pulse1->isEnabled());
}

TEST_F(OpenCommand, CancelledDialogChangesNothing)
{
    const auto test = CurrentTest;
    TestChanged = false;
    Choose(QString());
    mnuOpen_Click();
    EXPECT_EQ(CurrentTest, test);
    EXPECT_FALSE(TestChanged);
    EXPECT_EQ(OpenedFileName, CurrentTest->TestName());
}

// The save question: asked only for a changed test outside "/DDE" and
// automation; Cancel ends the command, No goes on to the file dialog.
TEST_F(OpenCommand, SaveQuestionTable)
{
    struct Case {
        const char* commandLine;
        bool remote;
        bool changed;
        int answer; // 0: not asked
        bool dialogShown;
    };
    const Case cases[] = {
        {"", false, true, ui::vbCancel, false}, {"", false, true, ui::vbNo, true},
        {"vantor /dde", false, true, 0, true},  {"", true, true, 0, true},
        {"", false, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.commandLine << c.remote << c.changed << c.answer);
        ui::TestResponder::Instance().Clear();
        CommandLine = QString::fromLatin1(c.commandLine);
        RemoteControlActive = c.remote;
        TestChanged = c.changed;
        SavePromptCancelled = false;
        if (c.answer)
            Answer(c.answer);
        if (c.dialogShown)
            Choose(QString());
        mnuOpen_Click();
        const auto shown = Shown();
        ASSERT_EQ(shown.size(), (c.answer ? 1 : 0) + (c.dialogShown ? 1 : 0));
        if (c.answer) {
            EXPECT_EQ(shown[0].prompt, "The current file has changed.\rDo you want to save the current changes?");
            EXPECT_EQ(shown[0].buttons, 35);
            EXPECT_EQ(shown[0].title, "Test Editor");
        }
        EXPECT_EQ(SavePromptCancelled, c.answer == ui::vbCancel);
        EXPECT_TRUE(TestChanged == c.changed); // the dialog was cancelled: nothing loaded
        EXPECT_TRUE(Pulse1->isEnabled());
    }
}

// Yes saves first; a save that wrote nothing counts as Cancel.
TEST_F(OpenCommand, YesWhoseSaveWroteNothingEndsTheCommand)
{
    TestChanged = true;
    Answer(ui::vbYes);
    Choose(QString()); // Save As of the untitled test cancelled
    mnuOpen_Click();
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_EQ(Shown()[1].title, "Save Test");
    EXPECT_TRUE(TestChanged);
    EXPECT_TRUE(SavePromptCancelled);
}

TEST_F(OpenCommand, YesThatSavedGoesOnToTheFile)
{
    TestChanged = true;
    const QString saved = Path(QStringLiteral("saved.PLS"));
    CurrentTest->SetTestName(saved);
    const QString file = Copy(QStringLiteral("DIPS.PLS"));
    Answer(ui::vbYes);
    Choose(file);
    mnuOpen_Click();
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(CurrentTest->TestName(), file);
    EXPECT_FALSE(TestChanged);
}

// No to the save question is the operator's answer for the whole Open:
// a file of another test type, whose type's New runs inside the Open, comes
// in without the question again.
TEST_F(OpenCommand, NoIsAskedOnceWhateverTheFilesType)
{
    for (const char* fixture : {"DIPS.PLS", "VARIATIONS.PLS"}) {
        SCOPED_TRACE(fixture);
        ui::TestResponder::Instance().Clear();
        TestChanged = true;
        const QString file = Copy(QString::fromLatin1(fixture));
        Answer(ui::vbNo);
        Choose(file);
        mnuOpen_Click();
        const auto shown = Shown();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[0].prompt, "The current file has changed.\rDo you want to save the current changes?");
        EXPECT_EQ(shown[1].kind, "OpenFile");
        EXPECT_EQ(CurrentTest->TestName(), file);
        EXPECT_FALSE(TestChanged);
        EXPECT_FALSE(SavePromptCancelled);
    }
    EXPECT_TRUE(CurrentTest->PulseType().toUpper().contains(QLatin1String("VARIATIONS")));
}

// The open and save dialogs start in the settings directory, where tests
// are kept, and then in the folder of the file last chosen in either.
TEST_F(OpenCommand, DialogsStartInTheSettingsDirectoryThenInTheLastFolderUsed)
{
    ForgetTestFileFolder();
    const QString file = Copy(QStringLiteral("DIPS.PLS"));
    Choose(file);
    mnuOpen_Click();
    ASSERT_EQ(CurrentTest->TestName(), file);
    Choose(QString()); // Save As cancelled
    mnuSaveAs_Click();
    Choose(QString());
    mnuOpen_Click();
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].fileName, QDir(platform::profile::SettingsDirectory()).filePath(QStringLiteral("*.PLS")));
    EXPECT_EQ(shown[1].kind, "SaveFile");
    EXPECT_EQ(shown[1].fileName, dir_.filePath(QStringLiteral("*.PLS")));
    EXPECT_EQ(shown[2].fileName, dir_.filePath(QStringLiteral("*.PLS")));
}

class SaveCommands : public FileTest {};

// The name typed in Save As keeps its case; ".PLS" is added unless the name
// holds ".pls" in any case, anywhere.
TEST_F(SaveCommands, SaveAsExtensionTable)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"test", "test.PLS"}, {"Lower.pls", "Lower.pls"}, {"A.PLS.OLD", "A.PLS.OLD"}, {"b.Pls", "b.Pls"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ui::TestResponder::Instance().Clear();
        TestChanged = true;
        Choose(Path(QString::fromLatin1(c.typed)));
        mnuSaveAs_Click();
        const QString stored = Path(QString::fromLatin1(c.stored));
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_EQ(Shown()[0].kind, "SaveFile");
        EXPECT_EQ(Shown()[0].title, "Save Test");
        EXPECT_TRUE(QFile::exists(stored));
        EXPECT_EQ(CurrentTest->TestName(), stored);
        EXPECT_EQ(Pulse1->windowTitle(), "Vantor  < " + stored + " > ");
        EXPECT_FALSE(TestChanged);
        EXPECT_TRUE(Pulse1->isEnabled());
        auto test = std::make_shared<CTestInfo>();
        auto timing = std::make_shared<CTime>();
        EXPECT_TRUE(ReadTestFile(stored, *test, *timing));
        EXPECT_EQ(test->PulseType(), "AC VOLTAGE DIPS");
        // The file records the name it was saved under.
        EXPECT_TRUE(FileText(stored).contains(QStringLiteral("Test File Name=") + stored)) << FileText(stored).left(200).toStdString();
    }

    // A Save As that wrote nothing leaves the test its name.
    ui::TestResponder::Instance().Clear();
    TestChanged = true;
    const QString before = CurrentTest->TestName();
    Choose(Path(QStringLiteral("no such folder/x.PLS")));
    Answer(ui::vbOK);
    mnuSaveAs_Click();
    EXPECT_EQ(CurrentTest->TestName(), before);
    EXPECT_TRUE(TestChanged);
}

TEST_F(SaveCommands, SaveAsCancelledKeepsTestChanged)
{
    TestChanged = true;
    const QString name = CurrentTest->TestName();
    Choose(QString());
    mnuSaveAs_Click();
    EXPECT_TRUE(TestChanged);
    EXPECT_EQ(CurrentTest->TestName(), name);
    EXPECT_TRUE(Pulse1->isEnabled());
}

// A name holding "UNTITLED" anywhere in its path is saved through Save As;
// cancelling there leaves the test changed.
TEST_F(SaveCommands, UntitledAnywhereInThePathAsksForAName)
{
    for (const char* name : {"Untitled", "untitled folder/a.PLS"}) {
        SCOPED_TRACE(name);
        ui::TestResponder::Instance().Clear();
        CurrentTest->SetTestName(Path(QString::fromLatin1(name)));
        TestChanged = true;
        Choose(QString());
        mnuSave_Click();
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_EQ(Shown()[0].title, "Save Test");
        EXPECT_TRUE(TestChanged);
    }
}

// The file holds exactly what the test writes: keys and sections of an
// earlier content are gone.
TEST_F(SaveCommands, SaveOverAFileRemovesStaleKeys)
{
    QString file = Copy(QStringLiteral("STALE.PLS"));
    ASSERT_TRUE(FileText(file).contains(QLatin1String("Operator Notes")));
    ASSERT_TRUE(LoadFile(file));
    TestChanged = true;
    mnuSave_Click();
    EXPECT_TRUE(Shown().isEmpty());
    const QString text = FileText(file);
    EXPECT_FALSE(text.contains(QLatin1String("Operator Notes")));
    EXPECT_FALSE(text.contains(QLatin1String("Old Section"), Qt::CaseInsensitive));
    EXPECT_TRUE(text.contains(QLatin1String("Dips of the fixture")));
    EXPECT_FALSE(TestChanged);
}

// A file that cannot be written is reported and the test stays changed.
TEST_F(SaveCommands, FailedWriteIsShownAndKeepsTestChanged)
{
    const QString file = Path(QStringLiteral("no such folder/x.PLS"));
    CurrentTest->SetTestName(file);
    TestChanged = true;
    Answer(ui::vbOK);
    mnuSave_Click();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown()[0].prompt.contains(file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(TestChanged);
}

// An invalid test is never written: Save and Save As stop at the check
// with the code-8 message, Save As before its dialog.
TEST_F(SaveCommands, InvalidTestIsNotWritten)
{
    const QString file = Path(QStringLiteral("invalid.PLS"));
    TestTiming->SetTestDuration(0); // no step in a counted test
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs);
        ui::TestResponder::Instance().Clear();
        CurrentTest->SetTestName(file);
        TestChanged = true;
        Answer(ui::vbOK); // the check's own message
        Answer(ui::vbOK);
        if (saveAs)
            mnuSaveAs_Click();
        else
            mnuSave_Click();
        ASSERT_EQ(Shown().size(), 2);
        EXPECT_EQ(Shown()[1].prompt, "An invalid data entry exists.\rThe file will not be saved.\rPlease change the "
                                     "invalid data\rand retry saving the test.");
        EXPECT_EQ(Shown()[1].title, "Test Sequnce Error");
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(TestChanged);
        EXPECT_TRUE(Pulse1->isEnabled());
    }
}

class NewCommand : public FileTest {};

TEST_F(NewCommand, MakesTheTestOfTheEntryAndMovesTheCheckMark)
{
    mnuNewPulse_Click(1);
    TestChanged = true;
    RemoteControlActive = true;
    const auto before = CurrentTest;
    mnuNewPulse_Click(3);
    EXPECT_EQ(SelectedTypeEntry, 3);
    EXPECT_EQ(Pulse1->cmbPulseList->currentIndex(), 2);
    EXPECT_NE(CurrentTest, before);
    EXPECT_EQ(CurrentTest->PulseType(), "AC VOLTAGE VARIATIONS");
    EXPECT_EQ(CurrentTest->TestName(), "Untitled");
    EXPECT_FALSE(TestChanged);
    EXPECT_FALSE(SavePromptCancelled);
    EXPECT_TRUE(Pulse1->isEnabled());
    for (int entry : NewPulseElements(Pulse1))
        EXPECT_EQ(NewPulseElement(Pulse1, entry)->isChecked(), entry == 3) << entry;
}

TEST_F(NewCommand, MenuEntryRunsTheCommand)
{
    NewPulseElement(Pulse1, 2)->trigger();
    EXPECT_EQ(SelectedTypeEntry, 2);
    EXPECT_EQ(CurrentTest->PulseType(), "POWER MAGNETICS CONTINUOUS");
}

// Cancel at the save question puts the list back on the type in use and
// keeps the changed test, whether the New came from the menu or from the
// operator's choice in the test-type list.
TEST_F(NewCommand, CancelKeepsTheTestAndTheListEntry)
{
    mnuNewPulse_Click(1);
    TestChanged = true;
    const auto test = CurrentTest;
    for (const bool fromList : {false, true}) {
        SCOPED_TRACE(fromList);
        ui::TestResponder::Instance().Clear();
        SavePromptCancelled = false;
        Answer(ui::vbCancel);
        if (fromList) {
            Pulse1->cmbPulseList->setCurrentIndex(2);
        } else {
            mnuNewPulse_Click(3);
        }
        EXPECT_EQ(Shown().size(), 1);
        EXPECT_EQ(CurrentTest, test);
        EXPECT_EQ(Pulse1->cmbPulseList->currentIndex(), 0);
        EXPECT_EQ(SelectedTypeEntry, 1);
        EXPECT_TRUE(SavePromptCancelled);
        EXPECT_TRUE(TestChanged);
        EXPECT_TRUE(Pulse1->isEnabled());
    }
}

} // namespace

namespace {

// With the user rights in use, a save without the save right writes
// nothing, whatever way the command came.
class SaveRights : public testfiletest::FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        savedPath_ = qgetenv("VANTOR_SERVER_PATH");
        qputenv("VANTOR_SERVER_PATH", QByteArray(VANTOR_UAM_SERVER_DIR) + ':' + savedPath_);
        qputenv("VANTOR_TEST_UAM_RIGHTS", "5"); // edit and run, no save
        WriteSettings("[GENERAL]\r\nUAM=TRUE\r\n");
        InitialiseUserAccessManager();
    }
    void TearDown() override
    {
        WriteSettings("[GENERAL]\r\nUAM=FALSE\r\n");
        UserAccessServer.reset();
        qunsetenv("VANTOR_TEST_UAM_RIGHTS");
        qputenv("VANTOR_SERVER_PATH", savedPath_);
        Pulse1->mnuSave->setEnabled(true);
        Pulse1->mnuSaveAs->setEnabled(true);
        FileTest::TearDown();
    }
    static void WriteSettings(const QByteArray& text)
    {
        ASSERT_TRUE(platform::profile::ReplaceFileAtomically(platform::profile::ResolvePath(SettingsFileName), text));
    }
    QByteArray savedPath_;
};

TEST_F(SaveRights, SaveAndSaveAsWriteNothingWithoutTheRight)
{
    ASSERT_TRUE(UserAccessServer);
    const QString file = Path(QStringLiteral("refused.PLS"));
    CurrentTest->SetTestName(file);
    TestChanged = true;
    mnuSave_Click();
    mnuSaveAs_Click();
    EXPECT_TRUE(Shown().isEmpty()); // not even the file dialog
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(TestChanged);
    EXPECT_TRUE(Pulse1->isEnabled());
}

// The save a client asks for after a test runs as the menu's Save: without
// the save right it writes nothing and says why.
TEST_F(SaveRights, AnAutomationSaveOfTheReportWritesNothingWithoutTheRight)
{
    ASSERT_TRUE(UserAccessServer);
    InitReportInfo();
    // The test's result, as the end of the test shows it.
    CurrentReport->AddTestToReport();
    const QString file = Path(QStringLiteral("client report.rpf"));
    const auto before = ReportAutomationObject;
    ReportAutomationObject = [file]() -> std::optional<ReportAutomationRequest> {
        ReportAutomationRequest request;
        request.ReportSaveAfterTest = true;
        request.ReportName = file;
        return request;
    };
    Answer(ui::vbOK);
    ShowReportView();
    ReportAutomationObject = before;
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].prompt, "The report was not saved: the user logged on has no right to save.");
    EXPECT_EQ(Shown()[0].title, "Save Report");
}

} // namespace

namespace {

// In the report view the same entries act on the report.
class ReportViewCommands : public testfiletest::FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        InitReportInfo();
        ShowReportView();
        ui::TestResponder::Instance().Clear();
    }
};

TEST_F(ReportViewCommands, OpenAsksAboutTheReportAndCancelKeepsIt)
{
    ReportChanged = true;
    TestChanged = true;
    Answer(ui::vbCancel);
    mnuOpen_Click();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].prompt, "The current report has changed.\rDo you want to save the current changes?");
    EXPECT_EQ(Shown()[0].title, "Report Editor");
    EXPECT_EQ(Shown()[0].buttons, 35);
    EXPECT_TRUE(ReportChanged);
    EXPECT_TRUE(Pulse1->isEnabled());
}

TEST_F(ReportViewCommands, OpenWithoutChangesAsksForAReportFile)
{
    ReportChanged = false;
    TestChanged = true; // the test's state is not asked about here
    Choose(QString());
    mnuOpen_Click();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].kind, "OpenFile");
    EXPECT_TRUE(Shown()[0].prompt.contains(QLatin1String("*.rpf")));
    EXPECT_FALSE(ReportChanged);
    EXPECT_TRUE(TestChanged);
}

TEST_F(ReportViewCommands, SaveOfAnUntitledReportAsksForAName)
{
    TestChanged = true;
    const QString file = Path(QStringLiteral("Bench Report.rpf"));
    Choose(file);
    mnuSave_Click();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].kind, "SaveFile");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(CurrentReport->ReportName(), file);
    EXPECT_TRUE(TestChanged);

    // Named now: Save writes without asking.
    ui::TestResponder::Instance().Clear();
    QFile::remove(file);
    mnuSave_Click();
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_TRUE(QFile::exists(file));
}

// File/Save of a named report that cannot be written: the operator is told
// why and the old file stays.
TEST_F(ReportViewCommands, AFailedSaveOfANamedReportSaysWhyAndKeepsTheOldFile)
{
    const QString file = Path(QStringLiteral("OLD.rpf"));
    const QByteArray old("[Report]\r\nVersion=Vantor Ver 6.00\r\nTitle=old\r\n");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(old);
    }
    // The results log beside it cannot be written: a folder holds its name.
    ASSERT_TRUE(QDir(Path(QString())).mkpath(QStringLiteral("OLD.RPL")));
    CurrentReport->SetReportName(file);
    CurrentReport->SetRepTitle(QStringLiteral("new title"));
    FullReportAvailable = true;
    Answer(ui::vbOK);
    mnuSave_Click();
    FullReportAvailable = false;
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown()[0].prompt.startsWith("Bad file name or path not found.\r\n Try Again."))
        << Shown()[0].prompt.toStdString();
    EXPECT_TRUE(Shown()[0].prompt.contains(file + "\r\n")) << Shown()[0].prompt.toStdString();
    EXPECT_EQ(Shown()[0].title, "New Sequence");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(CurrentReport->ReportName(), file);
}

// The close-down's save question saves the test whatever view is current.
TEST_F(ReportViewCommands, SaveTestSavesTheTestFromTheReportView)
{
    const QString file = Path(QStringLiteral("from report view.PLS"));
    CurrentTest->SetTestName(file);
    TestChanged = true;
    EXPECT_TRUE(SaveTest());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(TestChanged);
    EXPECT_EQ(CurrentReport->ReportName(), "Untitled");

    // Untitled: the name is asked for; a cancel writes nothing.
    CurrentTest->SetTestName(QStringLiteral("Untitled"));
    TestChanged = true;
    Choose(QString());
    EXPECT_FALSE(SaveTest());
    EXPECT_TRUE(TestChanged);
    EXPECT_TRUE(Pulse1->isEnabled());
}

class SmallMembers : public testfiletest::FileTest {};

TEST_F(SmallMembers, VoltageVariationsAndCouplerFollowTheParameterNames)
{
    EXPECT_FALSE(DoesFilecontainCoupler());
    EXPECT_FALSE(DoesFilecontainVoltageVariations());
    CurrentTest->AddMultiParam(QStringLiteral("Variation"), QStringLiteral("STATE"), QStringLiteral("0"), 0,
                               QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("%"));
    CurrentTest->AddMultiParam(QStringLiteral("Coupler path"), QStringLiteral("STATE"), QStringLiteral("L1"), 0,
                               QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), QString());
    EXPECT_TRUE(DoesFilecontainCoupler());
    // Voltage variations belong to the internal power-quality types only.
    EXPECT_FALSE(DoesFilecontainVoltageVariations());
    const int entry = Pulse1->cmbPulseList->currentIndex();
    const QString text = Pulse1->cmbPulseList->itemText(entry);
    Pulse1->cmbPulseList->setItemText(entry, QStringLiteral("Pqt Internal dips"));
    EXPECT_TRUE(DoesFilecontainVoltageVariations());
    Pulse1->cmbPulseList->setItemText(entry, text);
}

} // namespace
