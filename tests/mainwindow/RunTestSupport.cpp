/*
 * Gives tests a live main window driven by a scripted engine. The fixture first fills the
 * program's globals with a sample test, timing, report and options, then builds the form on them
 * and installs the engine. Teardown deletes the window before releasing those globals. State words
 * and queued dialog answers are shared by the whole process, so both ends reset them. The lookups
 * reach the form's widgets by object name.
 */
#include "RunTestSupport.h"

#include "vantor/editor/SequenceFrames.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/RunOutcome.h"

namespace runtest {

std::shared_ptr<CTestInfo> MakeTest()
{
    auto test = std::make_shared<CTestInfo>();
    test->AddMultiParam("VOLTAGE", "NUMERIC", "VOLTAGE", 1, "0", "1000", "100", "0", "25", "1", "100", "V");
    test->AddMultiParam("PHASE", "STATE", "L1", 0, "", "", "", "", "", "", "", "");
    test->Item("PHASE")->Add("L2", 0, "", "", "", "", "", "", "", "", false);
    test->Item("PHASE")->Add("L3", 0, "", "", "", "", "", "", "", "", false);
    // States count from 1 in the order added, so 2 selects L2.
    test->Item("PHASE")->SetCurrentStateIndex(2);
    test->AddMultiParam("FREQUENCY", "NUMERIC", "FREQUENCY", 0, "0", "100", "50", "50", "0", "0", "50", "Hz");
    auto coil = std::make_shared<CCoil>();
    coil->SetCoilName(QStringLiteral("Helmholtz 1"));
    test->SpecialObject = coil;
    test->SetTestName(QStringLiteral("Dips"));
    return test;
}

namespace {

// The run-state words and the flags that decide the end of a test, as the
// program starts.
void ResetStateWords()
{
    MarkRunStopped();
    RunMode = 0;
    TestFailed = false;
    CommandLine.clear();
    RemoteControlActive = false;
    SequencerTestRunning = false;
    SequencerTestDone = false;
    BeginRunOutcome();
}

} // namespace

void RunFixture::SetUp()
{
    ui::TestResponder::Instance().Clear();
    ResetStateWords();
    CurrentTest = MakeTest();
    TestTiming = std::make_shared<CTime>();
    // A continuous test: its time settings always give steps.
    TestTiming->SetTestDurationMode(4);
    TestRunTime = std::make_shared<CRunTime>();
    CurrentReport = std::make_shared<CReportInfo>();
    SetupParameters = std::make_shared<CSetupParameters>();
    Option(QStringLiteral("REPORT_PROMPT_AFTER_TEST"), QStringLiteral("NO"));
    Option(QStringLiteral("BEEP_AFTER_TEST"), QStringLiteral("NO"));
    Option(QStringLiteral("PRESS_KEYBOARD_TO_STOP"), QStringLiteral("NO"));
    // The fixture owns the form and deletes it in TearDown; Pulse1 refers to the same object.
    window_ = new Pulse1Form();
    Pulse1 = window_;
    // The sequence bar of the test, as the editor builder makes it.
    LoadSequenceFrames();
    window_->ShowTestEditorView();
    engine_ = std::make_shared<ScriptedEngine>();
    // engine_ shares ownership, so a test can script the engine and read its calls through it.
    ActiveEngine = engine_;
}

void RunFixture::TearDown()
{
    // An answer still queued means a dialog the test expected never opened. This must come before
    // the Clear below, which would hide it.
    EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0) << "answers left unused";
    delete window_;
    ActiveEngine.reset();
    CurrentTest.reset();
    TestTiming.reset();
    TestRunTime.reset();
    CurrentReport.reset();
    SetupParameters.reset();
    ResetStateWords();
    // The log is a file on disk, so left in place it would make ResultsLogExists true in the next
    // test.
    QFile::remove(TemporaryResultsLogPath());
    ui::TestResponder::Instance().Clear();
}

void RunFixture::NotContinuous()
{
    // Replaces the mode 4 chosen in SetUp, which must have run first because it creates
    // TestTiming.
    TestTiming->SetTestDurationMode(3);
    TestTiming->SetTestDuration(1);
}

void RunFixture::Option(const QString& name, const QString& value)
{
    // A test can therefore override an option SetUp already stored, without adding a second entry.
    if (SetupParameters->SetupParameters().Contains(name))
        SetupParameters->Item(name)->SetValue(value);
    else
        SetupParameters->Add(name, value, QStringLiteral("OPTIONS"));
}

QWidget* RunFixture::Control(const char* name) const
{
    return Control(QString::fromLatin1(name));
}

QWidget* RunFixture::Control(const QString& name) const
{
    return window_->findChild<QWidget*>(name);
}

QPushButton* RunFixture::Button(const char* name) const
{
    return window_->findChild<QPushButton*>(QString::fromLatin1(name));
}

ui::WindowTimer* RunFixture::Timer(const char* name) const
{
    return window_->findChild<ui::WindowTimer*>(QString::fromLatin1(name));
}

int RunFixture::Picture(const char* name) const
{
    QWidget* control = Control(name);
    // -1 means no such control; a control lacking the property reads 0.
    return control ? control->property("Picture").toInt() : -1;
}

int RunFixture::Flood() const
{
    auto* bar = window_->findChild<QProgressBar*>(QStringLiteral("percentBar"));
    // A bar that was reset, with minimum 0, also reads -1.
    return bar ? bar->value() : -1;
}

QString RunFixture::Caption(const char* name) const
{
    auto* label = window_->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

void RunFixture::WriteResultsLog()
{
    QFile log(TemporaryResultsLogPath());
    // A failed assertion leaves only this function; the calling test goes on.
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("1,PASS\r\n");
}

} // namespace runtest
