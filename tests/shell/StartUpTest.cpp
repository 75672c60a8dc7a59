/*
 * Runs the program's start-up inside the test process, each time on a settings directory of its
 * own, and checks what the user would see and what is left behind once it ends. The fixtures build
 * on one another: StartUp adds the splash and lock checks, OnTheSimulatedBench adds a simulated
 * switch and source whose received lines can be read back, and two parameterised fixtures add
 * folder faults and signals. A typical test writes settings or environment variables, queues the
 * answers to expected boxes, calls Main(), then looks at the global objects, Shown() and the
 * bench's lines. Settings, queued answers and environment must be in place before Main(), and
 * process-wide state has to be put back afterwards.
 */
#include "ShellFixture.h"
#include "tests/mainwindow/SmallTestOnTheBench.h"
#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "tests/support/SimulatedBench.h"
#include "vantor/config/ReconfigureSystem.h"
#include "vantor/config/configureTavo.h"
#include "vantor/config/SystemControls.h"
#include "vantor/model/CRunTime.h"
#include "vantor/links/CCommunications.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/Report.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/mainwindow/UserAccess.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest/QTest>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include "tests/support/LookPath.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/shell/SystemSignals.h"

#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <unistd.h>
#include "tests/support/FileBytes.h"
#include "tests/support/RunPhases.h"

#include <cerrno>
#include <functional>
#include <iostream>
#include <vector>
#include <ostream>

namespace {

// Main in process, on a settings directory of its own.
class StartUp : public shelltest::MainInProcess {
protected:
    static bool TopLevelSplash()
    {
        // The list includes hidden windows, so a splash that was merely hidden still counts; it
        // must be gone altogether.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("frmSplash"))
                return true;
        return false;
    }
    QString LockPath() const { return QDir(home_.path()).filePath(QStringLiteral(".vantor.lock")); }
    bool LockIsFree() const
    {
        QLockFile lock(LockPath());
        // Zero turns off expiry by age, so a lock held for a long time is not taken for an
        // abandoned one. When the attempt succeeds, the local object releases the lock again on
        // return, and the check leaves nothing held.
        lock.setStaleLockTime(0);
        return lock.tryLock(0);
    }
};

// The switch and the source of the simulated bench on pseudo-terminals,
// mapped to the ports the default settings name (switch 2, source 1).
class OnTheSimulatedBench : public StartUp, protected testsupport::SimulatedBench {
protected:
    void SetUp() override
    {
        StartUp::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test calls Main() with
        // the ports unmapped.
        ASSERT_TRUE(MapBenchPorts());
    }
    // Lines sent after the start-up, in order.
    static QList<QByteArray> After(const sim::SimInstrument& instrument, qsizetype from)
    {
        // A count of received lines taken before an action is the index of the first line after
        // it: with 12 lines received, mid(12) starts at the thirteenth. With nothing new the list
        // is empty.
        return instrument.Received().mid(from);
    }

};

TEST_F(OnTheSimulatedBench, StartsShowsTheSystemAndClosesDownSafely)
{
    // The results log of an earlier run, in the settings directory.
    const QString resultsLog = QDir(home_.path()).filePath(QStringLiteral("TTTT.RRR"));
    // The file has content, so the check after Main() proves that start-up removes an existing log
    // and not just that none was made.
    ASSERT_TRUE(platform::profile::ReplaceFileAtomically(resultsLog, "3\r\n"));
    EXPECT_EQ(Main(), 0);
    EXPECT_FALSE(QFile::exists(resultsLog));
    EXPECT_TRUE(ApplicationLoaded);
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_FALSE(TopLevelSplash());
    // Fatal, because the checks below dereference the window.
    ASSERT_TRUE(Pulse1);
    EXPECT_TRUE(Pulse1->isVisible());
    // The list's first entry made a new, untitled test.
    EXPECT_EQ(Pulse1->windowTitle(), "Vantor  < Untitled > ");
    EXPECT_EQ(Pulse1->Panel(2)->Text(), "Vantor Ver 6.00");
    EXPECT_EQ(SetupConfigPanel(Pulse1)->text(), "System Live");
    EXPECT_EQ(Pulse1->PanSetupComm->text(), "Active");
    EXPECT_EQ(Pulse1->cmbPulseList->count(), 9);
    EXPECT_EQ(Pulse1->cmbPulseList->itemText(0), "AC VOLTAGE DIPS");
    EXPECT_EQ(Pulse1->cmbPulseList->currentIndex(), 0);
    // The test-editor view is current.
    EXPECT_TRUE(Pulse1->picPulse->isVisible());
    EXPECT_FALSE(Pulse1->pnlMainInfo->isVisible());
    EXPECT_FALSE(Pulse1->Report->isVisible());
    Pulse1->grab().save(testsupport::LookPath(QStringLiteral("Pulse1.png")));
    EXPECT_EQ(VersionNumber, "6.00");
    EXPECT_EQ(LanguageOffset, 16);
    EXPECT_TRUE(CurrentTest);
    EXPECT_TRUE(CurrentReport);
    EXPECT_TRUE(TestRunTime);
    // Making the untitled test must not count as a change. Otherwise the close below would ask
    // about saving, and the last check of Shown() would fail.
    EXPECT_FALSE(TestChanged);
    // Default files copied, the system key stored, the options loaded.
    EXPECT_TRUE(QFile::exists(QDir(home_.path()).filePath(QStringLiteral("CONFTAVO.INI"))));
    EXPECT_TRUE(QFile::exists(QDir(home_.path()).filePath(QStringLiteral("SOURCES.INI"))));
    EXPECT_EQ(Setting("System_Configuration", "System"), "SOURCE_AND_AC SWITCH 3");
    EXPECT_EQ(SetupParameters->Count(), 26);
    // The lock is held by this same process, yet a second QLockFile object is refused as well, so
    // the check works without another process.
    EXPECT_FALSE(LockIsFree());

    // Taken just before the close, so that lines with the same text sent during start-up cannot
    // satisfy the checks below.
    const qsizetype switchFrom = acSwitch.Received().size();
    const qsizetype sourceFrom = acSource.Received().size();
    ASSERT_TRUE(Pulse1->close());
    // Lines that want no reply may still be on their way through the
    // pseudo-terminal.
    EXPECT_TRUE(QTest::qWaitFor([&] { return After(acSource, sourceFrom).contains(":SYST:LOC"); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return After(acSwitch, switchFrom).contains(":OUTPUT:POWER ACSOURCE"); }, 5000));
    const QList<QByteArray> switchLines = After(acSwitch, switchFrom);
    const qsizetype phases = switchLines.indexOf(":PHASE:ENABLE ALLPH");
    const qsizetype output = switchLines.indexOf(":OUTPUT:POWER ACSOURCE");
    // indexOf() gives -1 for a missing line, and a power line at index 4 would pass as "after" -1.
    // The phases line must therefore be found before the order means anything.
    ASSERT_GE(phases, 0);
    EXPECT_GT(output, phases);
    EXPECT_TRUE(After(acSource, sourceFrom).contains(":SYST:LOC"));
    EXPECT_FALSE(CommunicationsOpen);
    EXPECT_FALSE(Communications);
    EXPECT_FALSE(CurrentTest);
    EXPECT_FALSE(CurrentReport);
    EXPECT_FALSE(TestTiming);
    EXPECT_FALSE(SetupParameters);
    EXPECT_FALSE(TestRunTime);
    // The window object outlives its close and is only hidden, while the test, the report and the
    // communications are released.
    EXPECT_FALSE(Pulse1->isVisible());
    EXPECT_TRUE(LockIsFree());
    EXPECT_TRUE(Shown().isEmpty());
}

// The program before, in this process, ended in the middle of things: in a
// paused run, with no one at its window (a signal's close-down), driven by
// a client, its report changed. The program started again starts afresh:
// the close of its window with a changed test asks the operator only
// whether to save the test (no run to stop, no report), and No closes it.
TEST_F(OnTheSimulatedBench, StartedAgainAfterAProgramThatEndedInARunItStartsAfresh)
{
    // The guard also runs when an ASSERT leaves the test early, so these global flags do not leak
    // into the next test.
    const auto leftBehind = qScopeGuard([] {
        ui::SetNoOneToAnswer(false);
        RemoteControlActive = false;
        ReportChanged = false;
    });
    MarkRunPaused();
    ui::SetNoOneToAnswer(true);
    RemoteControlActive = true;
    ReportChanged = true;
    ASSERT_EQ(Main(), 0);
    ASSERT_TRUE(Pulse1 && Pulse1->isVisible());
    // Set after Main(), so the change belongs to the newly started program and not to the state
    // left behind above.
    TestChanged = true;
    // Just one answer is queued, for the save question. A further question about a run or a report
    // would make Shown() longer than one.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo);
    Pulse1->close();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].prompt.toStdString(), "Test has changed. Do you wish to save the changes?");
    EXPECT_FALSE(Pulse1->isVisible());
}

// Start-up succeeds with rights 7; the rights then drop to 0 while a run is marked as under way.
// ApplyUserRights() alone has to bring the program down, since the window is never closed here.
TEST_F(OnTheSimulatedBench, NoRightsDuringARunPutsTheBenchSafeAndEnds)
{
    WriteSettings("[GENERAL]\r\nUAM=TRUE\r\n");
    const QByteArray savedPath = qgetenv("VANTOR_SERVER_PATH");
    qputenv("VANTOR_SERVER_PATH", QByteArray(VANTOR_UAM_SERVER_DIR) + ':' + savedPath);
    qputenv("VANTOR_TEST_UAM_RIGHTS", "7");
    EXPECT_EQ(Main(), 0);
    ASSERT_TRUE(ApplicationLoaded);

    MarkRunUnderWay();
    qputenv("VANTOR_TEST_UAM_RIGHTS", "0");
    // The old server is released before the new one is created; a plain assignment would create
    // the second while the first was still alive. The new value is already in the environment, so
    // the server in place for ApplyUserRights() was made after the change to 0.
    UserAccessServer.reset();
    UserAccessServer = automation::CreateObject(QStringLiteral("Dorvam32.uamserver"));
    const qsizetype switchFrom = acSwitch.Received().size();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ApplyUserRights();
    EXPECT_TRUE(ProgramEnded);
    EXPECT_TRUE(RunMarkedStopped());
    EXPECT_TRUE(QTest::qWaitFor([&] { return After(acSwitch, switchFrom).contains(":OUTPUT:POWER ACSOURCE"); }, 5000));
    const QList<QByteArray> switchLines = After(acSwitch, switchFrom);
    EXPECT_GE(switchLines.indexOf(":PHASE:ENABLE ALLPH"), 0);
    // The phases line has been found by the check above, so this compares two real positions or
    // fails when the power line is missing.
    EXPECT_GT(switchLines.indexOf(":OUTPUT:POWER ACSOURCE"), switchLines.indexOf(":PHASE:ENABLE ALLPH"));
    EXPECT_FALSE(CommunicationsOpen);
    EXPECT_TRUE(LockIsFree());
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown()[0].prompt.startsWith("Error No 1 : No Rights Assigned"));

    UserAccessServer.reset();
    qunsetenv("VANTOR_TEST_UAM_RIGHTS");
    qputenv("VANTOR_SERVER_PATH", savedPath);
}

TEST_F(StartUp, WithoutTheBenchTheDemoSystemIsShown)
{
    // Both ports point to device paths that do not exist, so opening them fails and start-up has
    // to settle on the DEMO system by itself.
    ASSERT_TRUE(platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM1"),
                                               QStringLiteral("/nonexistent/vantor-port-1"),
                                               QStringLiteral("SERIAL.INI")));
    ASSERT_TRUE(platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM2"),
                                               QStringLiteral("/nonexistent/vantor-port-2"),
                                               QStringLiteral("SERIAL.INI")));
    // The drivers report the ports they cannot open.
    auto& responder = ui::TestResponder::Instance();
    int driverMessages = 0;
    // The boxes are counted instead of failing the test, as their exact number does not matter,
    // only that there is at least one. The handler refers to a local variable, so it must not stay
    // in use after this test returns.
    responder.SetUnexpectedHandler([&](const ui::DialogRecord&) { ++driverMessages; });
    EXPECT_EQ(Main(), 0);
    FailOnUnexpectedBoxes();
    EXPECT_GT(driverMessages, 0);
    EXPECT_TRUE(ApplicationLoaded);
    EXPECT_EQ(Setting("System_Configuration", "System"), "DEMO");
    EXPECT_EQ(SetupConfigPanel(Pulse1)->text(), "Non Live");
    EXPECT_TRUE(Pulse1->isVisible());
    Pulse1->close();
    responder.Clear();
}

TEST_F(StartUp, AServerThatCannotBeCreatedEndsWithTheErrorReport)
{
    // The hook throws in the middle of configuration, so Main() has to turn the exception into one
    // box and status 1, and still undo what start-up had already done: splash, lock and cursor.
    ConfigureSystemHook = [] { throw VbError(429, QStringLiteral("ActiveX component can't create object")); };
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_EQ(Main(), 1);
    EXPECT_FALSE(ApplicationLoaded);
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].prompt, "Run-time error '429':\r\rActiveX component can't create object");
    EXPECT_FALSE(TopLevelSplash());
    // Either outcome is accepted: no window was made, or one exists but is not shown.
    EXPECT_FALSE(Pulse1 && Pulse1->isVisible());
    EXPECT_TRUE(LockIsFree());
    // Null means that no override cursor is left in force, so a busy cursor set during start-up
    // does not survive the error path.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(StartUp, ASecondInstanceEndsBeforeTheSettingsAreRead)
{
    // Held by the test itself, which is enough to have Main() refused. The lock file's name starts
    // with a dot, and the listing below does not ask for hidden entries, so it stays empty
    // although this file exists.
    QLockFile first(LockPath());
    ASSERT_TRUE(first.tryLock(0));
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_EQ(Main(), 0);
    EXPECT_FALSE(ApplicationLoaded);
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].prompt, "Vantor is already running");
    EXPECT_EQ(Shown()[0].buttons, ui::vbOKOnly);
    // Nothing was read, copied or written.
    EXPECT_EQ(QDir(home_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(SetupParameters);
    EXPECT_FALSE(Pulse1);
}

// A settings folder the program cannot use: what is wrong with it.
struct FolderFault {
    // The test body compares this with "read-only" and "full" to know which faults may be
    // simulated, so those two names must change in both places.
    const char* name;
    // Makes the folder (or the name) and returns VANTOR_HOME's bytes; sets
    // `simulated` to the system error to stand in for the fault when the
    // machine lets the test mount no file system.
    std::function<QByteArray(const QString& base, int& simulated)> make;
    const char* says; // what the message says is wrong
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case;
// without it the parameter would appear as raw bytes.
void PrintTo(const FolderFault& c, std::ostream* out)
{
    *out << c.name;
}

// Mounts a small tmpfs at `at` with the options given; false where the
// machine does not allow it (no rights, no mount program).
bool MountTmpfs(const QString& at, const QString& options)
{
    if (!QDir().mkpath(at))
        return false;
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                                          QStringLiteral("tmpfs"), at});
    // False when mount cannot be started, takes longer than ten seconds, crashes or returns a
    // non-zero status. The folder made above remains in each of these cases.
    return mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
}

void Unmount(const QString& at)
{
    QProcess umount;
    umount.start(QStringLiteral("umount"), {at});
    umount.waitForFinished(10000);
}

class SettingsFolderFaults : public StartUp, public ::testing::WithParamInterface<FolderFault> {
protected:
    // Runs after a failed assertion too. The mount points lie inside the settings directory, so
    // they are unmounted before the base class tears down.
    void TearDown() override
    {
        platform::profile::SimulateSettingsWriteError(0);
        for (const QString& at : mounted_)
            Unmount(at);
        StartUp::TearDown();
    }
    // Holds only folders that were really mounted; a simulated fault adds nothing here.
    std::vector<QString> mounted_;
};

// The program says what is wrong with the folder, names it and ends with a
// failure status: never "Vantor is already running" and 0, and nothing of
// the program is read or shown.
TEST_P(SettingsFolderFaults, AreNamedAndEndTheProgramWithAFailure)
{
    const FolderFault& fault = GetParam();
    int simulated = 0;
    const QByteArray folder = fault.make(home_.path(), simulated);
    // Only the two faults that need a mount may be simulated; the others must be real on every
    // machine. Zero after make() means that the mount succeeded and has to be undone in
    // TearDown().
    if (QByteArray(fault.name) != "read-only" && QByteArray(fault.name) != "full")
        ASSERT_EQ(simulated, 0);
    else if (simulated == 0)
        mounted_.push_back(QFile::decodeName(folder));
    else
        std::cout << fault.name << ": no mount allowed here, the write failure is simulated\n";
    // If mounting the read-only folder was refused, this passes EROFS and the same message is
    // still expected. With 0, the real folder has to cause the failure.
    platform::profile::SimulateSettingsWriteError(simulated);
    qputenv("VANTOR_HOME", folder);
    // Taken after make(), so the faulty folder itself is part of the listing. Hidden entries are
    // included, so a stray lock file would show up as a difference.
    const QStringList before = QDir(home_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_EQ(Main(), 1);
    EXPECT_FALSE(ApplicationLoaded);
    EXPECT_FALSE(Pulse1);
    ASSERT_EQ(Shown().size(), 1);
    const QString prompt = Shown()[0].prompt;
    EXPECT_NE(prompt, "Vantor is already running");
    EXPECT_TRUE(prompt.contains(QString::fromLatin1(fault.says))) << prompt.toStdString();
    // Bytes that do not survive decoding and encoding cannot be shown as a folder name. In a UTF-8
    // locale \xff\xfe decodes to replacement characters, which encode to other bytes, so the
    // message has to name the variable instead.
    if (QFile::encodeName(QFile::decodeName(folder)) == folder)
        EXPECT_TRUE(prompt.contains(QFile::decodeName(folder))) << prompt.toStdString();
    else
        EXPECT_TRUE(prompt.contains(QStringLiteral("VANTOR_HOME"))) << prompt.toStdString();
    // No other folder was made in its place.
    EXPECT_EQ(QDir(home_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

const FolderFault kFolderFaults[] = {
    {"under a file",
     [](const QString& base, int&) {
         // The parent of the returned path is a regular file, so no folder can ever be made there.
         testsupport::WriteBytes(base + QStringLiteral("/plain"), "a file");
         return QFile::encodeName(base + QStringLiteral("/plain/vantor"));
     },
     "cannot be created: Not a directory"},
    {"read-only",
     [](const QString& base, int& simulated) {
         const QString at = base + QStringLiteral("/read-only");
         // A refused mount still leaves an ordinary, writable folder behind, so the write error
         // has to be simulated.
         if (!MountTmpfs(at, QStringLiteral("ro,size=64k")))
             simulated = EROFS;
         return QFile::encodeName(at);
     },
     "cannot be written: Read-only file system"},
    {"full",
     [](const QString& base, int& simulated) {
         const QString at = base + QStringLiteral("/full");
         if (MountTmpfs(at, QStringLiteral("size=16k"))) {
             // Filled to the last block.
             QFile filler(at + QStringLiteral("/filler"));
             // flush() hands each block to the file system, where a lack of space shows; write()
             // alone may only fill a buffer. 16 KiB holds at most four blocks of 4096 bytes, so
             // the loop ends by the fifth.
             if (filler.open(QIODevice::WriteOnly))
                 while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
                 }
         } else {
             QDir().mkpath(at);
             simulated = ENOSPC;
         }
         return QFile::encodeName(at);
     },
     "There is no space left in the settings folder"},
    {"a name that is not UTF-8",
     [](const QString& base, int&) { return QFile::encodeName(base) + "/vantor-\xff\xfe"; },
     "is not valid in the system's encoding"},
};

INSTANTIATE_TEST_SUITE_P(StartUp, SettingsFolderFaults, ::testing::ValuesIn(kFolderFaults),
                         [](const ::testing::TestParamInfo<FolderFault>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             // GoogleTest allows only letters, digits and underscores in these
                             // names: "under a file" becomes "underafile". Names must still differ
                             // once stripped.
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QString());
                             return name.toStdString();
                         });

TEST_F(StartUp, UserAccessManagerMissingIsReportedOnceAndTheWindowShows)
{
    // Both instruments are set to NON_LIVE, so this test needs no bench and the only box expected
    // is the one about the access manager.
    WriteSettings("[GENERAL]\r\nUAM=TRUE\r\n[OPTIONS]\r\nAC_SWITCH_MODE=NON_LIVE\r\nAC_SOURCE_MODE=NON_LIVE\r\n");
    qputenv("VANTOR_TEST_UAM_ABSENT", "1");
    // The flag outlives a single start-up. A report made by an earlier test would suppress the box
    // expected here, so it is cleared before the test and again at its end.
    UamMissingReported = false;
    UserAccessServer.reset();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_EQ(Main(), 0);
    qunsetenv("VANTOR_TEST_UAM_ABSENT");
    EXPECT_TRUE(ApplicationLoaded);
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].title, "User Access Manager");
    // A second attempt must stay silent: the count remains at one, and no answer is queued for
    // another box.
    ApplyUserRights();
    EXPECT_EQ(Shown().size(), 1);
    UamMissingReported = false;
}

} // namespace

namespace {

TEST_F(StartUp, RightsAppliedAtStartUpHoldOnTheShownWindow)
{
    WriteSettings("[GENERAL]\r\nUAM=TRUE\r\n[OPTIONS]\r\nAC_SWITCH_MODE=NON_LIVE\r\nAC_SOURCE_MODE=NON_LIVE\r\n");
    const QByteArray savedPath = qgetenv("VANTOR_SERVER_PATH");
    qputenv("VANTOR_SERVER_PATH", QByteArray(VANTOR_UAM_SERVER_DIR) + ':' + savedPath);
    qputenv("VANTOR_TEST_UAM_RIGHTS", "6");
    // Drops a server left by an earlier test, which would have been created before these rights
    // were set.
    UserAccessServer.reset();
    EXPECT_EQ(Main(), 0);
    ASSERT_TRUE(ApplicationLoaded);
    // Rights 6 lock the editing controls but leave saving and GO usable. Checking after Main()
    // shows that displaying the window did not enable them again.
    EXPECT_FALSE(Pulse1->Tab1->isEnabled());
    EXPECT_FALSE(Pulse1->txtDuration->isEnabled());
    EXPECT_TRUE(Pulse1->mnuSave->isEnabled());
    EXPECT_TRUE(Pulse1->cmdGOButton->isEnabled());
    EXPECT_TRUE(Shown().isEmpty());
    UserAccessServer.reset();
    qunsetenv("VANTOR_TEST_UAM_RIGHTS");
    qputenv("VANTOR_SERVER_PATH", savedPath);
}

} // namespace

namespace {

// Main() is never called, so the close has to cope with a window and a current test but no
// configured system.
TEST_F(StartUp, AWindowClosedBeforeAnyConfigurationReleasesWhatThereIs)
{
    Pulse1Form* form = TouchPulse1();
    form->show();
    EXPECT_TRUE(CurrentTest);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(CurrentTest);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Shown().isEmpty());
}

} // namespace

namespace {

// A signal, or several, while the close asks the operator a question: the
// box goes, the close goes on as the system's (nothing more is asked, the
// run is stopped, the changed test and the unsaved results are kept in
// recovery files) and the switch is left safe; the program ends with the
// status of the first signal.
enum class CloseQuestion { TestChanged, UnsavedResults, TestRunning };

struct SignalsInAQuestion {
    CloseQuestion question;
    // The order matters: the first number decides the expected exit status.
    std::vector<int> numbers;
    // With 0 all signals are sent in one go; otherwise each later one follows after this many
    // milliseconds.
    int gapMs;
    // Not owned: the text must outlive the parameter, which is why SignalsInEachQuestion() keeps
    // its strings in a static vector.
    const char* name;
};

void PrintTo(const SignalsInAQuestion& c, std::ostream* out)
{
    *out << c.name;
}

class SignalsDuringACloseQuestion : public OnTheSimulatedBench,
                                    public ::testing::WithParamInterface<SignalsInAQuestion> {
protected:
    void TearDown() override
    {
        // The test body removes the responder to get a real box, so it is put back first. Clearing
        // the flags and marking the report saved leaves nothing for a later close to ask about.
        ui::TestResponder::Instance().Install();
        ClosingForTheSystem = false;
        ui::SetNoOneToAnswer(false);
        if (CurrentReport)
            CurrentReport->MarkSaved();
        TestChanged = false;
        OnTheSimulatedBench::TearDown();
    }
    QStringList Recovered(const char* pattern) const
    {
        return QDir(home_.path()).entryList({QString::fromLatin1(pattern)}, QDir::Files);
    }
};

TEST_P(SignalsDuringACloseQuestion, FinishTheCloseAsTheSystemsAndLeaveTheSwitchSafe)
{
    const SignalsInAQuestion c = GetParam();
    ASSERT_EQ(Main(), 0);
    ASSERT_TRUE(ApplicationLoaded);
    // The signals are sent to this very process, so they must be handled before the first is sent;
    // the default action would end the whole test run.
    CloseDownOnSystemSignals();
    QString expected;
    switch (c.question) {
    case CloseQuestion::TestChanged:
        TestChanged = true;
        expected = QStringLiteral("Test has changed. Do you wish to save the changes?");
        break;
    case CloseQuestion::UnsavedResults:
        CurrentReport->AddTestToReport();
        CopyTestIntoReport(*CurrentReport->TestSeq().Item(1), *CurrentTest);
        expected = QStringLiteral("The current report holds test results that have not been saved.\n"
                                  "Do you want to save the current report?");
        break;
    case CloseQuestion::TestRunning:
        // Short steps: the switch runs a step's events in real time.
        benchtest::MakeSmallTest();
        TestTiming->SetTestDuration(2);
        expected = QStringLiteral("A test is running. Stop it and exit?");
        break;
    }
    qsizetype switchFrom = acSwitch.Received().size();
    // The operator is asked in a real box; the system's signals come while
    // it is open.
    ui::TestResponder::Instance().Uninstall();
    QString asked;
    std::size_t sent = 0;
    bool closing = false;
    // The call that opens the box does not return until the box is gone, so the test cannot act
    // after it. This timer keeps firing in the box's own event loop and does the work from there.
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        // A running test needs two stages: wait until the step has paused, ask for the close, and
        // only on later ticks look for the box.
        if (c.question == CloseQuestion::TestRunning && !closing) {
            if (CurrentRunPhase() != RunPhase::Paused)
                return;
            closing = true;
            // Posted as a separate event. Called directly, close() would keep this handler waiting
            // inside the box, and a timer does not fire again while its handler is running, so the
            // box would never be found.
            QTimer::singleShot(0, Pulse1.data(), [] { Pulse1->close(); });
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before anything is sent, so the box is dealt with once and the signals go out
        // once.
        hand.stop();
        asked = box->text();
        // Counted again now, so lines the run sent before the question cannot pass for those of
        // the close.
        switchFrom = acSwitch.Received().size();
        // The lambda receives itself as an argument because it cannot name itself. With three
        // signals 10 ms apart it sends number 0, schedules number 1 and returns; after number 2
        // none is left and no timer is set. The timer keeps a copy of the lambda, but c and sent
        // are references, so the test must wait for the last signal.
        const auto sendFrom = [&c, &sent](std::size_t n, const auto& self) -> void {
            for (; n < c.numbers.size(); ++n) {
                ::kill(::getpid(), c.numbers[n]);
                ++sent;
                if (c.gapMs > 0 && n + 1 < c.numbers.size()) {
                    QTimer::singleShot(c.gapMs, [n, self] { self(n + 1, self); });
                    return;
                }
            }
        };
        sendFrom(0, sendFrom);
    });
    // Started before the calls below, which may block until the box has gone.
    hand.start(5);
    if (c.question == CloseQuestion::TestRunning)
        cmdStepPulse_Click();
    else
        Pulse1->close();
    // Both conditions are needed: three signals 500 ms apart take about a second, and the program
    // may have ended before the last is sent.
    EXPECT_TRUE(QTest::qWaitFor([&] { return endedWith >= 0 && sent == c.numbers.size(); }, 20000));
    // The signals after the end change nothing. A signal the program sends
    // itself is in its pipe when kill() returns (the handler runs on the
    // sending thread), so the events served here are the last it causes.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, expected);
    // SIGTERM followed by SIGINT must give 128 + 15 = 143, not the 130 of the later signal.
    EXPECT_EQ(endedWith, 128 + c.numbers.front());
    EXPECT_TRUE(QTest::qWaitFor([&] { return After(acSwitch, switchFrom).contains(":OUTPUT:POWER ACSOURCE"); }, 5000));
    const QList<QByteArray> lines = After(acSwitch, switchFrom);
    EXPECT_GT(lines.indexOf(":OUTPUT:POWER ACSOURCE"), lines.indexOf(":PHASE:ENABLE ALLPH"));
    EXPECT_GE(lines.indexOf(":PHASE:ENABLE ALLPH"), 0);
    if (c.question == CloseQuestion::TestRunning) {
        // Presence is checked first, since a missing line's index of -1 would pass as "before".
        // The running sequence must be aborted before the phases are enabled.
        EXPECT_GE(lines.indexOf(":ABORT"), 0);
        EXPECT_LT(lines.indexOf(":ABORT"), lines.indexOf(":PHASE:ENABLE ALLPH"));
    }
    // Only the changed test leaves a recovered test; the other two questions leave a recovered
    // report instead.
    EXPECT_EQ(Recovered("Recovered test *.PLS").size(), c.question == CloseQuestion::TestChanged ? 1 : 0);
    // The stopped run's entry is a result that no file holds, too.
    EXPECT_EQ(Recovered("Recovered report *.rpf").size(), c.question == CloseQuestion::TestChanged ? 0 : 1);
    EXPECT_FALSE(CommunicationsOpen);
    EXPECT_TRUE(LockIsFree());
}

// Combines three questions with six bursts into 18 cases.
std::vector<SignalsInAQuestion> SignalsInEachQuestion()
{
    const struct {
        CloseQuestion question;
        const char* name;
    } questions[] = {{CloseQuestion::TestChanged, "TestChanged"},
                     {CloseQuestion::UnsavedResults, "UnsavedResults"},
                     {CloseQuestion::TestRunning, "TestRunning"}};
    const struct {
        std::vector<int> numbers;
        int gapMs;
        const char* name;
    } bursts[] = {{{SIGTERM, SIGINT}, 0, "TwoAtOnce"},          {{SIGINT, SIGHUP, SIGTERM}, 0, "ThreeAtOnce"},
                  {{SIGHUP, SIGTERM}, 10, "TwoTenMsApart"},     {{SIGTERM, SIGINT, SIGHUP}, 10, "ThreeTenMsApart"},
                  {{SIGINT, SIGTERM}, 500, "TwoHalfASecondApart"}, {{SIGTERM, SIGHUP, SIGINT}, 500, "ThreeHalfASecondApart"}};
    // Static, because the parameters hold bare pointers to these characters and are used long
    // after this function has returned.
    static std::vector<std::string> names;
    std::vector<SignalsInAQuestion> cases;
    for (const auto& q : questions)
        for (const auto& b : bursts) {
            names.push_back(std::string(q.name) + b.name);
            cases.push_back({q.question, b.numbers, b.gapMs, nullptr});
        }
    // Pointers are taken only once the vector is complete. A push_back may move the strings, and
    // short ones store their characters inside the object, so pointers taken earlier would dangle.
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i].name = names[i].c_str();
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalsDuringACloseQuestion, ::testing::ValuesIn(SignalsInEachQuestion()),
                         [](const ::testing::TestParamInfo<SignalsInAQuestion>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
