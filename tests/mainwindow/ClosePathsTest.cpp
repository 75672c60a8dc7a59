#include "OnShown.h"
#include "ProgramOnTheBench.h"
#include "SmallTestOnTheBench.h"
#include "SweepTraffic.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FullDisk.h"
#include "tests/support/LoggedMessages.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/frmProgress.h"
#include "vantor/base/Texts.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/TestFile.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/reports/Report.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/sequencebar/Comment.h"
#include "vantor/sequencebar/SequenceBar.h"
#include "vantor/shell/SystemSignals.h"
#include "tests/support/RunPhases.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <optional>
#include <ostream>
#include <csignal>
#include <functional>
#include <unistd.h>

namespace {

enum class ClosePath { Window, StopAndExit, Quit, Signal };
// What the close finds unsaved: nothing, a run's results in the report, a
// description typed, a value typed into an opened report, or that value
// while no file can be written.
enum class Unsaved { Nothing, Report, Description, ReportEdit, ReportEditNoRoom };

struct CloseCase {
    ClosePath path;
    Unsaved unsaved;
    const char* name;
};

void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.name;
}

using benchtest::OnShown;

const QString kDescription = QStringLiteral("Typed through the comment button");
const QString kTestQuestion = QStringLiteral("Test has changed. Do you wish to save the changes?");
const QString kReportQuestion = QStringLiteral(
    "The current report holds test results that have not been saved.\rDo you want to save the current report?");

// The program on the simulated bench closed each way it can be closed,
// with nothing unsaved, with a report whose results are in no file, or with
// a description typed through the comment button: what was unsaved is saved
// after the question, or, where no one is asked, kept in a recovery file.
class ClosePaths : public benchtest::ProgramOnTheBench, public ::testing::WithParamInterface<CloseCase> {
protected:
    void TearDown() override
    {
        ClosingForTheSystem = false;
        ui::SetNoOneToAnswer(false);
        client_.reset();
        ResetRemoteControlQuit();
        ProgramOnTheBench::TearDown();
    }

    // The operator types the description in the comment window and clicks OK.
    static void TypeDescription()
    {
        QTimer::singleShot(0, [] {
            auto* window = qobject_cast<Comment*>(QApplication::activeModalWidget());
            ASSERT_TRUE(window);
            window->TxtComment->setPlainText(kDescription);
            window->CmdOk->click();
        });
        P1Comment_Click();
        ASSERT_EQ(CurrentTest->Description(), kDescription);
    }
    // A run's result in the report, as a run with the report asked for
    // leaves it.
    static void ResultInTheReport()
    {
        CurrentReport->AddTestToReport();
        CopyTestIntoReport(*CurrentReport->TestSeq().Item(CurrentReport->Count()), *CurrentTest);
        CurrentReport->TestSeq().Item(CurrentReport->Count())->SetStatus(QStringLiteral("PASS"));
        ASSERT_TRUE(CurrentReport->HasUnsavedResults());
    }

    QString Home(const QString& name) const { return QDir(home_.path()).filePath(name); }
    QStringList Recovered(const char* pattern) const
    {
        QStringList paths;
        for (const QString& name : QDir(home_.path()).entryList({QString::fromLatin1(pattern)}, QDir::Files))
            paths << Home(name);
        return paths;
    }
    static QString DescriptionIn(const QString& path)
    {
        CTestInfo test;
        CTime timing;
        EXPECT_TRUE(ReadTestFile(path, test, timing)) << path.toStdString();
        return test.Description();
    }
    static int ResultsIn(const QString& path)
    {
        CReportInfo report;
        report.LoadIni(path);
        return report.Count();
    }

    // A step-by-step run paused after its first step; the close comes from
    // inside it, as the operator's does.
    void CloseDuringAPausedRun(const std::function<void()>& close)
    {
        // Short steps: the switch runs a step's events in real time.
        benchtest::MakeSmallTest();
        TestTiming->SetTestDuration(2);
        bool closed = false;
        QTimer hand;
        QObject::connect(&hand, &QTimer::timeout, [&] {
            if (CurrentRunPhase() != RunPhase::Paused || closed)
                return;
            closed = true;
            hand.stop();
            close();
        });
        hand.start(5);
        cmdStepPulse_Click();
        ASSERT_TRUE(closed) << "the run did not pause after its first step";
    }

    // The program closed by the path, `justBefore` done right before the
    // close: the window's close (in a paused run for "Stop it and exit"),
    // the client's Quit, or the system's signal, whose end is awaited.
    void Close(ClosePath path, const std::function<void()>& justBefore = [] {})
    {
        switch (path) {
        case ClosePath::Window:
            justBefore();
            Pulse1->close();
            break;
        case ClosePath::StopAndExit:
            CloseDuringAPausedRun([&] {
                justBefore();
                Pulse1->close();
            });
            break;
        case ClosePath::Quit:
            justBefore();
            client_ = std::make_unique<Remotecontrol>();
            client_->Quit();
            break;
        case ClosePath::Signal:
            justBefore();
            CloseDownOnSystemSignals();
            ::kill(::getpid(), SIGTERM);
            EXPECT_TRUE(QTest::qWaitFor([this] { return endedWith >= 0; }, 20000));
            break;
        }
    }

    // The questions asked, in order (the file dialogs of the saves left out).
    static QStringList MessagesShown()
    {
        QStringList shown;
        for (const ui::DialogRecord& record : ui::TestResponder::Instance().Shown())
            if (record.kind == QLatin1String("MsgBox"))
                shown << record.prompt;
        return shown;
    }

    std::unique_ptr<Remotecontrol> client_;
};

TEST_P(ClosePaths, NothingIsLost)
{
    const CloseCase c = GetParam();
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    if (c.unsaved == Unsaved::Description)
        TypeDescription();
    if (c.unsaved == Unsaved::Report && c.path != ClosePath::StopAndExit)
        ResultInTheReport();
    EXPECT_EQ(TestChanged, c.unsaved == Unsaved::Description);
    const QString savedTest = Home(QStringLiteral("SAVED.PLS"));
    const QString savedReport = Home(QStringLiteral("SAVED.rpf"));
    const qsizetype switchFrom = acSwitch.Received().size();

    const bool asks = c.path == ClosePath::Window || c.path == ClosePath::StopAndExit;
    QStringList asked;
    if (c.path == ClosePath::StopAndExit) {
        asked << "A test is running. Stop it and exit?" << LoadResString(461);
        responder.QueueMsgBoxResult(ui::vbYes);
        // The report of the stopped run is asked for only in the report
        // row; the others decline it.
        responder.QueueMsgBoxResult(c.unsaved == Unsaved::Report ? ui::vbYes : ui::vbNo);
    }
    if (asks && c.unsaved == Unsaved::Description) {
        asked << kTestQuestion;
        responder.QueueMsgBoxResult(ui::vbYes);
        responder.QueueFileName(savedTest);
    } else if (asks && c.unsaved == Unsaved::Report) {
        asked << kReportQuestion;
        responder.QueueMsgBoxResult(ui::vbYes);
        responder.QueueFileName(savedReport);
    }
    Close(c.path);
    if (c.path == ClosePath::Signal) {
        EXPECT_EQ(endedWith, 128 + SIGTERM);
    }

    // The program closed (a run stopped by the close returns first), with
    // the bench put safe.
    EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return acSwitch.Received().mid(switchFrom).contains(":OUTPUT:POWER ACSOURCE"); },
                                5000));
    EXPECT_EQ(MessagesShown().join(QLatin1Char('|')).toStdString(), asked.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(responder.Pending(), 0);

    const QStringList recoveredTests = Recovered("Recovered test *.PLS");
    const QStringList recoveredReports = Recovered("Recovered report *.rpf");
    if (c.unsaved == Unsaved::Description) {
        const QString kept = asks ? savedTest : recoveredTests.value(0);
        // A multi-line text reads back with its line end.
        EXPECT_EQ(DescriptionIn(kept).trimmed().toStdString(), kDescription.toStdString());
    }
    if (c.unsaved == Unsaved::Report) {
        const QString kept = asks ? savedReport : recoveredReports.value(0);
        EXPECT_EQ(ResultsIn(kept), 1) << kept.toStdString();
    }
    // A recovery file only where no one was asked, and only for what was
    // unsaved.
    EXPECT_EQ(recoveredTests.size(), !asks && c.unsaved == Unsaved::Description ? 1 : 0);
    EXPECT_EQ(recoveredReports.size(), !asks && c.unsaved == Unsaved::Report ? 1 : 0);
}

const CloseCase kCloseCases[] = {
    {ClosePath::Window, Unsaved::Nothing, "WindowNothing"},
    {ClosePath::Window, Unsaved::Report, "WindowReport"},
    {ClosePath::Window, Unsaved::Description, "WindowDescription"},
    {ClosePath::StopAndExit, Unsaved::Nothing, "StopAndExitNothing"},
    {ClosePath::StopAndExit, Unsaved::Report, "StopAndExitReport"},
    {ClosePath::StopAndExit, Unsaved::Description, "StopAndExitDescription"},
    {ClosePath::Quit, Unsaved::Nothing, "QuitNothing"},
    {ClosePath::Quit, Unsaved::Report, "QuitReport"},
    {ClosePath::Quit, Unsaved::Description, "QuitDescription"},
    {ClosePath::Signal, Unsaved::Nothing, "SignalNothing"},
    {ClosePath::Signal, Unsaved::Report, "SignalReport"},
    {ClosePath::Signal, Unsaved::Description, "SignalDescription"},
};

INSTANTIATE_TEST_SUITE_P(Closing, ClosePaths, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// A saved report opened in the report view, and a value typed into its
// Equipment Tested row, or nothing typed; each way the program closes. The
// window's close asks about the edit as File, Open does and saves it on Yes;
// a close that asks no one (Quit, the signal) keeps it in a recovery file.
// Where no file can be written (every write past 64 bytes fails, as on a
// full disk), the window and Quit leave the program open with the edit,
// Quit saying why; the signal's close ends the program all the same. The
// opened file changes only by the save the operator asked for.
class ReportEditsOnClose : public ClosePaths {
protected:
    static void TypeIntoEquipmentTested(const QString& text)
    {
        Report& view = *Pulse1->Report;
        for (int i : view.RepHeader.LoadedIndices()) {
            if (view.RepHeader(i)->text().trimmed() != QLatin1String("Equipment Tested"))
                continue;
            view.RepHeaderText(i)->setFocus();
            QTest::keyClicks(view.RepHeaderText(i), text);
            return;
        }
        FAIL() << "no Equipment Tested row in the report view";
    }
    static QString EquipmentTestedIn(const QString& path)
    {
        CReportInfo report;
        report.LoadIni(path);
        for (const auto& header : report.ReportHeaders())
            if (header->Name().trimmed() == QLatin1String("Equipment Tested"))
                return header->Value();
        return QStringLiteral("<no Equipment Tested row>");
    }
};

TEST_P(ReportEditsOnClose, AreAskedAboutOrKept)
{
    const CloseCase c = GetParam();
    auto& responder = ui::TestResponder::Instance();
    const QString opened = Home(QStringLiteral("EUT.rpf"));
    ResultInTheReport();
    ASSERT_TRUE(WriteReportFile(opened));
    ShowReportView();
    responder.QueueFileName(opened);
    mnuOpen_Click();
    ASSERT_EQ(CurrentReport->ReportName(), opened);
    const QByteArray before = testsupport::ReadBytes(opened);
    ASSERT_EQ(EquipmentTestedIn(opened).toStdString(), "");
    responder.Clear();

    const bool edited = c.unsaved != Unsaved::Nothing;
    if (edited)
        TypeIntoEquipmentTested(QStringLiteral("EUT 60"));
    const bool noRoom = c.unsaved == Unsaved::ReportEditNoRoom;
    QStringList asked;
    if (c.path == ClosePath::Window && edited) {
        asked << QStringLiteral("The current report has changed.\rDo you want to save the current changes?");
        responder.QueueMsgBoxResult(ui::vbYes);
        if (noRoom)
            responder.QueueMsgBoxResult(ui::vbOK); // the failed save's box
    }
    QString quitError;
    {
        std::optional<testsupport::FullDisk> full;
        if (noRoom) {
            ASSERT_TRUE(full.emplace().InForce());
        }
        try {
            Close(c.path);
        } catch (const VbError& error) {
            quitError = error.Description();
        }
    }

    const bool closes = !noRoom || c.path == ClosePath::Signal;
    if (closes) {
        EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 10000));
    } else {
        EXPECT_TRUE(Pulse1 && Pulse1->isVisible());
    }
    QStringList shown = MessagesShown();
    // The failed save's own box says what could not be written.
    if (c.path == ClosePath::Window && noRoom) {
        EXPECT_EQ(shown.size(), 2) << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown.value(1).startsWith(LoadResString(466))) << shown.value(1).toStdString();
        EXPECT_TRUE(shown.value(1).contains(QStringLiteral("EUT.rpf"))) << shown.value(1).toStdString();
        shown = shown.mid(0, 1);
    }
    EXPECT_EQ(shown.join(QLatin1Char('|')).toStdString(), asked.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(responder.Pending(), 0);
    if (c.path == ClosePath::Quit && noRoom) {
        EXPECT_TRUE(quitError.startsWith(QStringLiteral("The program was not closed: The changed report")))
            << quitError.toStdString();
    } else {
        EXPECT_TRUE(quitError.isEmpty()) << quitError.toStdString();
    }

    // The opened file holds the edit only where the operator's Yes saved it.
    if (c.path == ClosePath::Window && c.unsaved == Unsaved::ReportEdit) {
        EXPECT_EQ(EquipmentTestedIn(opened).toStdString(), "EUT 60");
    } else {
        EXPECT_EQ(testsupport::ReadBytes(opened), before);
    }
    const QStringList recovered = Recovered("Recovered report *.rpf");
    const bool kept = edited && !noRoom && c.path != ClosePath::Window;
    ASSERT_EQ(recovered.size(), kept ? 1 : 0) << recovered.join(QLatin1Char(' ')).toStdString();
    if (kept) {
        EXPECT_EQ(EquipmentTestedIn(recovered.value(0)).toStdString(), "EUT 60");
    }
    // A program left open still holds the edit.
    if (!closes) {
        EXPECT_TRUE(ReportChanged);
    }
}

const CloseCase kReportEditCases[] = {
    {ClosePath::Window, Unsaved::Nothing, "WindowUnchanged"},
    {ClosePath::Window, Unsaved::ReportEdit, "WindowChanged"},
    {ClosePath::Window, Unsaved::ReportEditNoRoom, "WindowChangedNoRoom"},
    {ClosePath::Quit, Unsaved::Nothing, "QuitUnchanged"},
    {ClosePath::Quit, Unsaved::ReportEdit, "QuitChanged"},
    {ClosePath::Quit, Unsaved::ReportEditNoRoom, "QuitChangedNoRoom"},
    {ClosePath::Signal, Unsaved::Nothing, "SignalUnchanged"},
    {ClosePath::Signal, Unsaved::ReportEdit, "SignalChanged"},
    {ClosePath::Signal, Unsaved::ReportEditNoRoom, "SignalChangedNoRoom"},
};

INSTANTIATE_TEST_SUITE_P(Closing, ReportEditsOnClose, ::testing::ValuesIn(kReportEditCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The switch stops answering as the close puts the bench safe, from the
// first safe line on: whichever way the program is closed, both safe lines
// reach the switch's link, in order, and the links are closed.
class ClosingWithASilentSwitch : public ClosePaths {};

TEST_P(ClosingWithASilentSwitch, BothSafeLinesReachTheSwitch)
{
    const ClosePath path = GetParam().path;
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    const auto closing = std::make_shared<std::atomic<bool>>(false);
    acSwitch.SetLineLog([this, closing](bool sent, const QByteArray& line) {
        if (!sent && *closing && line == ":PHASE:ENABLE ALLPH")
            acSwitch.SetSilent(true);
    });
    qsizetype switchFrom = acSwitch.Received().size();
    const auto closeFromHere = [&] {
        switchFrom = acSwitch.Received().size();
        *closing = true;
    };
    if (path == ClosePath::StopAndExit) {
        responder.QueueMsgBoxResult(ui::vbYes); // stop it and exit
        responder.QueueMsgBoxResult(ui::vbNo);  // no report
    }
    Close(path, closeFromHere);
    EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return acSwitch.Received().mid(switchFrom).contains(":OUTPUT:POWER ACSOURCE"); },
                                5000));
    acSwitch.SetLineLog({});
    QList<QByteArray> safeLines;
    for (const QByteArray& line : acSwitch.Received().mid(switchFrom))
        if (line == ":PHASE:ENABLE ALLPH" || line == ":OUTPUT:POWER ACSOURCE")
            safeLines << line;
    // The switch never answers after them: they stay owed, and the
    // close-down may write them again, each time in their order.
    ASSERT_GE(safeLines.size(), 2) << acSwitch.Received().mid(switchFrom).join(' ').toStdString();
    for (qsizetype i = 0; i < safeLines.size(); ++i)
        EXPECT_EQ(safeLines.at(i), i % 2 == 0 ? QByteArray(":PHASE:ENABLE ALLPH") : QByteArray(":OUTPUT:POWER ACSOURCE"))
            << acSwitch.Received().mid(switchFrom).join(' ').toStdString();
    EXPECT_EQ(safeLines.size() % 2, 0) << acSwitch.Received().mid(switchFrom).join(' ').toStdString();
    EXPECT_FALSE(Communications);
}

const CloseCase kSilentSwitchCases[] = {
    {ClosePath::Window, Unsaved::Nothing, "Window"},
    {ClosePath::StopAndExit, Unsaved::Nothing, "StopAndExit"},
    {ClosePath::Quit, Unsaved::Nothing, "Quit"},
    {ClosePath::Signal, Unsaved::Nothing, "Signal"},
};

INSTANTIATE_TEST_SUITE_P(Closing, ClosingWithASilentSwitch, ::testing::ValuesIn(kSilentSwitchCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The switch stops answering during a run (its cable came loose): the
// run's error handling closes the switch's link and the run ends aborted.
// However the program is then closed, the close-down opens the link again
// and both safe lines go out on it within the close-down's limit, and the
// log says of each that it went out.
class ClosingAfterTheRunLostTheSwitch : public ClosePaths {
protected:
    ClosingAfterTheRunLostTheSwitch()
        : useSweepClock(clock)
    {
        SettleLinks(clock);
    }

    sweeptest::SweepClock clock;
    testsupport::ScopedClock useSweepClock;
};

QStringList* closeDownLog = nullptr;

void KeepCloseDownLines(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (closeDownLog && text.startsWith(QLatin1String("Close-down:")))
        *closeDownLog << text;
}

TEST_P(ClosingAfterTheRunLostTheSwitch, TheCloseDownOpensTheLinkAgainForTheSafeLines)
{
    const ClosePath path = GetParam().path;
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    // Answers that would take the switch's whole read timeout are not
    // waited for in real time: the switch will never give them.
    const auto silent = std::make_shared<std::atomic<bool>>(false);
    const dev_t switchDevice = sweeptest::DeviceOf(switchLink.SlavePath());
    clock.unanswered = [silent, switchDevice](int fd) { return *silent && sweeptest::DeviceOf(fd) == switchDevice; };
    acSwitch.SetLineLog([this, silent](bool sent, const QByteArray& line) {
        if (!sent && line == ":INIT") {
            acSwitch.SetSilent(true);
            *silent = true;
        }
    });
    // What the lost switch shows in the run (the link's error, the abort,
    // the report's question) is answered as Escape would.
    responder.SetUnexpectedHandler([](const ui::DialogRecord&) {});
    cmdGOButton_Click();
    acSwitch.SetLineLog({});
    responder.SetUnexpectedHandler([](const ui::DialogRecord& record) {
        ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.prompt.toStdString() << "\"";
    });
    ASSERT_EQ(CurrentTest->Status().toStdString(), "ABORTED") << AbortedRunReason().toStdString();
    ASSERT_TRUE(*silent) << "the run never started the switch";
    ASSERT_FALSE(automation::CallByName(Communications->mAcSwitch().get(), QStringLiteral("InstrumentFound"),
                                        automation::CallType::Get)
                     .toBool())
        << "the run left the switch's link open";
    responder.Clear();

    QStringList log;
    closeDownLog = &log;
    const QtMessageHandler previous = qInstallMessageHandler(KeepCloseDownLines);
    const qsizetype switchFrom = acSwitch.Received().size();
    Close(path);
    EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return acSwitch.Received().mid(switchFrom).contains(":OUTPUT:POWER ACSOURCE"); },
                                5000));
    qInstallMessageHandler(previous);
    closeDownLog = nullptr;
    QList<QByteArray> safeLines;
    for (const QByteArray& line : acSwitch.Received().mid(switchFrom))
        if (line == ":PHASE:ENABLE ALLPH" || line == ":OUTPUT:POWER ACSOURCE")
            safeLines << line;
    EXPECT_EQ(safeLines, (QList<QByteArray>{":PHASE:ENABLE ALLPH", ":OUTPUT:POWER ACSOURCE"}))
        << acSwitch.Received().mid(switchFrom).join(' ').toStdString();
    // The run's stop line was not confirmed by the lost switch: it goes
    // again before the safe lines (the switch, still silent, is asked first
    // whether it answers).
    QList<QByteArray> got;
    for (const QByteArray& line : acSwitch.Received().mid(switchFrom))
        if (line != ":SYST:ERR?")
            got << line;
    EXPECT_EQ(got.value(0).toStdString(), ":ABORT") << acSwitch.Received().mid(switchFrom).join(' ').toStdString();
    // The switch never answers again: nothing it was sent is confirmed.
    EXPECT_EQ(log.mid(0, 4).join(QLatin1Char('\n')).toStdString(),
              "Close-down: the AC switch's link was closed; opened again for the safe lines: open\n"
              "Close-down: the last run's stop lines sent again, not confirmed by the AC switch\n"
              "Close-down: safe line \":PHASE:ENABLE ALLPH\" written to the AC switch, not confirmed; owed\n"
              "Close-down: safe line \":OUTPUT:POWER ACSOURCE\" written to the AC switch, not confirmed; owed");
    EXPECT_TRUE(log.contains(QStringLiteral("Close-down: safe line \":SYST:LOC\" sent to the AC source")))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Communications);
    clock.unanswered = nullptr;
}

const CloseCase kLostSwitchCases[] = {
    {ClosePath::Window, Unsaved::Nothing, "Window"},
    {ClosePath::Quit, Unsaved::Nothing, "Quit"},
    {ClosePath::Signal, Unsaved::Nothing, "Signal"},
};

INSTANTIATE_TEST_SUITE_P(Closing, ClosingAfterTheRunLostTheSwitch, ::testing::ValuesIn(kLostSwitchCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The source loses what it is sent from its return to the front panel on,
// for the line and the question after it, or for good. The line is a safe
// line as the others: one the source lost goes again once it answers and
// puts it back to local; one it never answered is not told as sent.
enum class SourceLoss { TheLineAndItsQuestion, ForGood };

struct LocalCase {
    ClosePath path;
    SourceLoss loss;
    const char* name;
};

void PrintTo(const LocalCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClosingWithASourceLosingItsReturnToLocal : public benchtest::ProgramOnTheBench,
                                                 public ::testing::WithParamInterface<LocalCase> {
protected:
    ClosingWithASourceLosingItsReturnToLocal()
        : useSweepClock(clock)
    {
        SettleLinks(clock);
    }
    void TearDown() override
    {
        clock.unanswered = nullptr;
        ClosingForTheSystem = false;
        ui::SetNoOneToAnswer(false);
        client_.reset();
        ResetRemoteControlQuit();
        ProgramOnTheBench::TearDown();
    }

    sweeptest::SweepClock clock;
    testsupport::ScopedClock useSweepClock;
    std::unique_ptr<Remotecontrol> client_;
};

TEST_P(ClosingWithASourceLosingItsReturnToLocal, ItIsConfirmedOrNotToldAsSent)
{
    const LocalCase c = GetParam();
    ASSERT_TRUE(acSource.Remote()) << "the bench did not take the source under remote control";
    const auto silent = std::make_shared<std::atomic<bool>>(false);
    const dev_t sourceDevice = sweeptest::DeviceOf(sourceLink.SlavePath());
    clock.unanswered = [this, silent, sourceDevice](int fd) {
        return sweeptest::DeviceOf(fd) == sourceDevice && (*silent || acSource.LostAndSilent());
    };
    // The switch's last safe line comes just before the source's.
    acSwitch.SetLineLog([this, silent, c](bool sent, const QByteArray& line) {
        if (sent || line != ":OUTPUT:POWER ACSOURCE")
            return;
        if (c.loss == SourceLoss::ForGood) {
            acSource.SetSilent(true);
            *silent = true;
        } else {
            acSource.LoseMessages(1, 2);
        }
    });
    QStringList log;
    closeDownLog = &log;
    const QtMessageHandler previous = qInstallMessageHandler(KeepCloseDownLines);
    const qsizetype sourceFrom = acSource.Received().size();
    switch (c.path) {
    case ClosePath::Quit:
        client_ = std::make_unique<Remotecontrol>();
        client_->Quit();
        break;
    case ClosePath::Signal:
        CloseDownOnSystemSignals();
        ::kill(::getpid(), SIGTERM);
        EXPECT_TRUE(QTest::qWaitFor([this] { return endedWith >= 0; }, 20000));
        break;
    default:
        Pulse1->close();
        break;
    }
    EXPECT_TRUE(QTest::qWaitFor([] { return !Communications; }, 20000));
    qInstallMessageHandler(previous);
    closeDownLog = nullptr;
    acSwitch.SetLineLog({});
    EXPECT_TRUE(sourceLink.WaitForInputTaken(5000));
    const QList<QByteArray> received = acSource.Received().mid(sourceFrom);
    const std::string traffic = acSource.Received().join(QByteArray(" ")).toStdString() + " / " + received.join(' ').toStdString() + "\n" + log.join(QLatin1Char('\n')).toStdString();
    const auto logged = [&](const char* text) { return log.contains(QLatin1String(text)); };
    if (c.loss == SourceLoss::TheLineAndItsQuestion) {
        // Asked whether it is back, then the line again, confirmed by the
        // answer after it; the close says it once more.
        EXPECT_EQ(received, (QList<QByteArray>{":SYST:ERR?", ":SYST:LOC", ":SYST:ERR?", ":SYST:LOC"})) << traffic;
        EXPECT_FALSE(acSource.Remote()) << traffic;
        EXPECT_TRUE(logged("Close-down: the lines the AC source owed sent again, confirmed")) << traffic;
    } else {
        EXPECT_FALSE(logged("Close-down: safe line \":SYST:LOC\" sent to the AC source")) << traffic;
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& line) {
            return line.startsWith(QLatin1String("Close-down: safe line \":SYST:LOC\" not confirmed by the AC source"));
        })) << traffic;
        EXPECT_TRUE(logged("Close-down: not confirmed by the AC source, never sent again: Send(:SYST:LOC)")) << traffic;
    }
}

const LocalCase kLocalCases[] = {
    {ClosePath::Window, SourceLoss::TheLineAndItsQuestion, "Window_LostThenBack"},
    {ClosePath::Quit, SourceLoss::TheLineAndItsQuestion, "Quit_LostThenBack"},
    {ClosePath::Signal, SourceLoss::TheLineAndItsQuestion, "Signal_LostThenBack"},
    {ClosePath::Window, SourceLoss::ForGood, "Window_Silent"},
    {ClosePath::Signal, SourceLoss::ForGood, "Signal_Silent"},
};

INSTANTIATE_TEST_SUITE_P(Closing, ClosingWithASourceLosingItsReturnToLocal, ::testing::ValuesIn(kLocalCases),
                         [](const ::testing::TestParamInfo<LocalCase>& info) { return std::string(info.param.name); });

// The switch is not live in the options: its link is never opened. The
// close-down owes it nothing and waits for nothing: each safe line is told
// as not sent on a closed link, nothing reaches the switch, and no line is
// owed or tried again.
class ClosingWithTheSwitchNotLive : public ClosePaths {
protected:
    void PrepareBench() override
    {
        ASSERT_TRUE(platform::profile::WriteString(QStringLiteral("OPTIONS"), QStringLiteral("AC_SWITCH_MODE"),
                                                   QStringLiteral("NON-LIVE"), SettingsFileName));
    }
    bool LinksOpenAfterStartUp() const override { return false; }
};

TEST_P(ClosingWithTheSwitchNotLive, OwesItNothing)
{
    const ClosePath path = GetParam().path;
    ASSERT_FALSE(automation::CallByName(Communications->mAcSwitch().get(), QStringLiteral("InstrumentFound"),
                                        automation::CallType::Get)
                     .toBool())
        << "the switch's link was opened";
    ui::TestResponder::Instance().Clear();
    const qsizetype switchFrom = acSwitch.Received().size();
    const testsupport::LoggedMessages log;
    Close(path);
    EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 20000));
    EXPECT_TRUE(switchLink.WaitForInputTaken(5000));
    EXPECT_EQ(acSwitch.Received().mid(switchFrom).join(' ').toStdString(), "");
    const QStringList closeDown = log.Messages().filter(QRegularExpression(QStringLiteral("^Close-down: .*AC switch")));
    EXPECT_EQ(closeDown.join(QLatin1Char('\n')).toStdString(),
              "Close-down: safe line \":PHASE:ENABLE ALLPH\" not sent: the AC switch's link is closed\n"
              "Close-down: safe line \":OUTPUT:POWER ACSOURCE\" not sent: the AC switch's link is closed");
    EXPECT_FALSE(Communications);
}

INSTANTIATE_TEST_SUITE_P(Closing, ClosingWithTheSwitchNotLive, ::testing::ValuesIn(kLostSwitchCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// A signal comes while the operator has paused the run in the delay
// between its steps, and the run does not return once it is stopped: it
// waits on, serving window events, as a run held by what it waits for.
// Until the program's clock has passed the close-down's limit nothing is
// cut; past it, the wait and any question are cut, yet both safe
// lines reach the switch, the links are closed, and the program ends with
// the signal's status.
TEST_F(ClosePaths, PastTheCloseDownLimitTheSafeLinesStillGoOutAndTheLinksClose)
{
    constexpr qint64 kLimitMs = 10000;
    // Short steps: the switch runs a step's events in real time.
    benchtest::MakeSmallTest();
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    struct HandlerBack {
        ~HandlerBack() { SetPauseTestHandler([] { PauseTest(); }); }
    } handlerBack;
    bool held = false;
    int endedBeforeTheLimit = -2;
    int endedAtTheLimit = -2;
    QList<QByteArray> switchAtTheEnd;
    bool switchLinkOpen = true;
    bool sourceLinkOpen = true;
    qsizetype switchFrom = 0;
    const auto found = [](const std::shared_ptr<QObject>& driver) {
        return driver && automation::CallByName(driver.get(), QStringLiteral("InstrumentFound"),
                                                automation::CallType::Get)
                             .toBool();
    };
    SetPauseTestHandler([&] {
        if (held)
            return;
        held = true;
        switchFrom = acSwitch.Received().size();
        const QList<QTimer*> timersBefore = qApp->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        CloseDownOnSystemSignals();
        ::kill(::getpid(), SIGTERM);
        // The close-down looks at its limit on the program's clock from a
        // timer it starts on the signal: the test counts its looks (its own
        // count comes after the close-down's look). Once the close-down has
        // looked with the clock short of the limit, nothing is cut yet; the
        // clock is then moved past the limit, and the next look cuts.
        QPointer<QTimer> limit;
        int looks = 0;
        int looksAtTheLimit = -1;
        QElapsedTimer deadline;
        deadline.start();
        while (!deadline.hasExpired(20000)) {
            platform::SleepUntil(platform::CurrentClock().NowMilliseconds() + 20, platform::WakeOn::Events());
            if (!limit) {
                for (QTimer* timer : qApp->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
                    if (!timersBefore.contains(timer) && timer->isActive())
                        limit = timer;
                if (limit)
                    QObject::connect(limit, &QTimer::timeout, [&looks] { ++looks; });
            }
            if (looksAtTheLimit < 0 && looks > 0) {
                endedBeforeTheLimit = endedWith;
                skipping.Skip(kLimitMs);
                looksAtTheLimit = looks;
            }
            if (endedWith >= 0 || (looksAtTheLimit >= 0 && looks > looksAtTheLimit))
                break;
        }
        endedAtTheLimit = endedWith;
        // The simulated switch reads its link on a thread of its own: what
        // the close-down wrote is in it once the link has handed it over.
        EXPECT_TRUE(switchLink.WaitForInputTaken(5000));
        switchAtTheEnd = acSwitch.Received().mid(switchFrom);
        if (Communications) {
            switchLinkOpen = found(Communications->mAcSwitch());
            sourceLinkOpen = found(Communications->mACSource());
        }
    });
    // Pause, pressed as the operator would once the delay window shows.
    const OnShown pauseInTheDelay([](QObject* shown) {
        if (CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
            return false;
        QTimer::singleShot(0, [] { cmdPauseButton_Click(); });
        return true;
    });
    cmdGOButton_Click();
    ASSERT_TRUE(held) << "the run was not paused in the delay between its steps";
    EXPECT_EQ(endedBeforeTheLimit, -1) << "the close-down was cut before its limit";
    EXPECT_EQ(endedAtTheLimit, 128 + SIGTERM) << "the close-down went on past its limit";
    EXPECT_TRUE(ui::NoOneToAnswer());
    QList<QByteArray> safeLines;
    for (const QByteArray& line : switchAtTheEnd)
        if (line == ":PHASE:ENABLE ALLPH" || line == ":OUTPUT:POWER ACSOURCE")
            safeLines << line;
    EXPECT_EQ(safeLines, (QList<QByteArray>{":PHASE:ENABLE ALLPH", ":OUTPUT:POWER ACSOURCE"}));
    EXPECT_FALSE(switchLinkOpen);
    EXPECT_FALSE(sourceLinkOpen);
}

// A client's Quit when the settings folder takes no more (every write past
// 64 bytes fails, as on a full disk): the recovery file cannot be written,
// so the program stays open with what it holds, and the client is told
// where and why.
TEST_F(ClosePaths, AQuitThatCannotKeepWhatIsUnsavedKeepsTheProgramOpenAndSaysWhy)
{
    for (const Unsaved unsaved : {Unsaved::Report, Unsaved::Description}) {
        SCOPED_TRACE(unsaved == Unsaved::Report ? "report" : "description");
        if (unsaved == Unsaved::Report)
            ResultInTheReport();
        else
            TypeDescription();
        client_ = std::make_unique<Remotecontrol>();
        QString error;
        {
            const testsupport::FullDisk full;
            ASSERT_TRUE(full.InForce());
            try {
                client_->Quit();
            } catch (const VbError& e) {
                error = e.Description();
            }
        }

        const QString what = unsaved == Unsaved::Report ? QStringLiteral("report with unsaved results")
                                                        : QStringLiteral("changed test");
        EXPECT_TRUE(error.startsWith(QStringLiteral("The program was not closed: The %1").arg(what)))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral(" could not be kept in %1/Recovered ").arg(home_.path())))
            << error.toStdString();
        EXPECT_FALSE(error.endsWith(QLatin1String(": "))) << error.toStdString();
        EXPECT_TRUE(Pulse1 && Pulse1->isVisible());
        EXPECT_TRUE(Communications);
        EXPECT_FALSE(RemoteControlQuitCalled());
        if (unsaved == Unsaved::Report)
            EXPECT_TRUE(CurrentReport->HasUnsavedResults());
        else
            EXPECT_TRUE(TestChanged);
        EXPECT_TRUE(Recovered("Recovered *").isEmpty());
        CurrentReport->MarkSaved();
        TestChanged = false;
        client_.reset();
    }
}

// A signal while the window's thread is held (a layout of megabytes, a call
// that does not return) and serves no event: the last resort, on a thread
// of its own, sends both safe lines to the switch and ends the program with
// the signal's status at its limit. Once the thread comes back, its own
// close-down runs as before.
TEST_F(ClosePaths, ASignalWhileTheWindowsThreadIsHeldStillPutsTheBenchSafeAndEnds)
{
    static std::atomic<int> endedByTheLastResort{-1};
    endedByTheLastResort = -1;
    struct Restore {
        ~Restore()
        {
            LastResortEnd = saved;
            SetLastResortAfterMs(10000);
        }
        void (*saved)(int) = LastResortEnd;
    } restore;
    LastResortEnd = [](int exitCode) { endedByTheLastResort = exitCode; };
    SetLastResortAfterMs(1500);
    const qsizetype switchFrom = acSwitch.Received().size();
    CloseDownOnSystemSignals();
    ::kill(::getpid(), SIGTERM);
    QElapsedTimer held;
    held.start();
    while (endedByTheLastResort.load() < 0 && !held.hasExpired(10000))
        QThread::msleep(10);
    EXPECT_EQ(endedByTheLastResort.load(), 128 + SIGTERM);
    EXPECT_EQ(endedWith, -1) << "the window's thread took the signal while it was held";
    // The simulated switch reads its link on a thread of its own.
    QElapsedTimer arriving;
    arriving.start();
    while (!acSwitch.Received().mid(switchFrom).contains(":OUTPUT:POWER ACSOURCE") && !arriving.hasExpired(5000))
        QThread::msleep(10);
    EXPECT_EQ(acSwitch.Received().mid(switchFrom),
              (QList<QByteArray>{":PHASE:ENABLE ALLPH", ":OUTPUT:POWER ACSOURCE"}));
    EXPECT_TRUE(QTest::qWaitFor([this] { return endedWith >= 0; }, 20000));
    EXPECT_EQ(endedWith, 128 + SIGTERM);
}

// Cancel in the question about the report's results keeps the program open
// with the report as it was; after "Stop it and exit" too, where the report
// of the stopped run was asked for.
TEST_F(ClosePaths, CancellingTheReportQuestionKeepsTheProgramOpen)
{
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    responder.QueueMsgBoxResult(ui::vbYes); // stop it and exit
    responder.QueueMsgBoxResult(ui::vbYes); // the report, please
    responder.QueueMsgBoxResult(ui::vbCancel);
    CloseDuringAPausedRun([] { Pulse1->close(); });
    // The close comes back once the stopped run has returned.
    EXPECT_TRUE(QTest::qWaitFor([] { return MessagesShown().size() == 3; }, 10000));
    EXPECT_EQ(MessagesShown().join(QLatin1Char('|')).toStdString(),
              QStringList({QStringLiteral("A test is running. Stop it and exit?"), LoadResString(461), kReportQuestion})
                  .join(QLatin1Char('|'))
                  .toStdString());
    EXPECT_TRUE(Pulse1 && Pulse1->isVisible());
    EXPECT_TRUE(Communications);
    ASSERT_TRUE(CurrentReport);
    EXPECT_EQ(CurrentReport->Count(), 1);
    EXPECT_TRUE(CurrentReport->HasUnsavedResults());
    EXPECT_FALSE(Pulse1->Report->isHidden());
    EXPECT_TRUE(QDir(home_.path()).entryList({QStringLiteral("Recovered*")}).isEmpty());
    CurrentReport->MarkSaved();
}

} // namespace
