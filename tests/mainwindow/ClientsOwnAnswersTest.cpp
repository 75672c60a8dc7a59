#include "ClientsAtTheirWaits.h"
#include "OnShown.h"

#include "common/VbError.h"
#include "platform/printer/Printer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FullDisk.h"
#include "tests/support/LoggedMessages.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/sequencebar/Comment.h"
#include "vantor/sequencebar/SequenceBar.h"

#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>
#include <optional>

namespace {

using remotetest::Client;

// Two or three clients of the program at once, on the simulated bench: what
// one client's call writes, answers and leaves in the log is its own.
class ClientsOwnAnswers : public remotetest::ClientsAtTheirWaits {
protected:
    void TearDown() override
    {
        platform::printer::SetSystemPrinter(nullptr);
        if (CurrentReport)
            CurrentReport->MarkSaved();
        ClientsAtTheirWaits::TearDown();
    }

    // The operator opens the Test Description window; `act` runs in it once
    // it shows. How many times the test had to close it (still open five
    // seconds after it showed).
    static int InTheDescriptionWindow(const std::function<void(Comment&)>& act)
    {
        int closedByTheTest = 0;
        const benchtest::OnShown onWindow([&](QObject* shown) {
            auto* window = qobject_cast<Comment*>(shown);
            if (!window)
                return false;
            QMetaObject::invokeMethod(window, [&act, window] { act(*window); }, Qt::QueuedConnection);
            benchtest::CloseIfStillOpen(window, closedByTheTest);
            return true;
        });
        P1Comment_Click();
        return closedByTheTest;
    }

    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(HomeFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
};

// Client B asks for its report after its runs as RB.rpf. Client A, whose
// object is the older, runs a test of its own and saves nothing, then loads
// or prints a report that is not there or is not the program's: each call
// is answered as before, and no file is written by it: B's file holds B's
// run byte for byte, and A's run stays in the report, in no file yet.
TEST_F(ClientsOwnAnswers, ALoadOrPrintWritesNoReportOfAnotherClient)
{
    auto printer = std::make_shared<platform::printer::CapturePrinter>();
    platform::printer::SetSystemPrinter(printer);
    WriteFile(QStringLiteral("bad.rpf"), "[Report]\nTitle=Another program's\n");
    Client a(QStringLiteral("a"));
    Client b(QStringLiteral("b"));
    ASSERT_TRUE(a.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    Set(b, "ReportSaveAfterTest", true);
    Set(b, "ReportName", QStringLiteral("RB.rpf"));
    ASSERT_EQ(Run(b), "success");
    const QString rb = HomeFile(QStringLiteral("RB.rpf"));
    const QByteArray bsRun = testsupport::ReadBytes(rb);
    ASSERT_TRUE(bsRun.contains("TestCount=1")) << bsRun.left(300).toStdString();
    ASSERT_EQ(Run(a), "success");
    ASSERT_TRUE(CurrentReport && CurrentReport->HasUnsavedResults());
    const QStringList files = QDir(home_.path()).entryList(QDir::Files, QDir::Name);

    const struct {
        const char* member;
        const char* file;
        bool refusalShown; // the load's own refusal of a file that is there
        const char* answer; // the answer begins with it
    } cases[] = {
        {"TestLoadReport", "gone.rpf", false, "Error 5: No File Found: File  "},
        {"TestPrintReport", "gone.rpf", false, "Error 5: No File Found: File  "},
        {"TestLoadReport", "bad.rpf", true, "false"},
        {"TestPrintReport", "bad.rpf", false, "Error 5: Pelmar Report: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.file);
        ui::TestResponder::Instance().Clear();
        if (c.refusalShown)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        const QString answer = AnswerOf(a.Call(QString::fromLatin1(c.member), {QString::fromLatin1(c.file)}));
        EXPECT_TRUE(answer.startsWith(QLatin1String(c.answer))) << answer.toStdString();
        EXPECT_EQ(Shown().size(), c.refusalShown ? 1 : 0);
        EXPECT_TRUE(testsupport::ReadBytes(rb) == bsRun)
            << "B's report was written over; it begins now:\n" << testsupport::ReadBytes(rb).left(300).toStdString();
        EXPECT_EQ(QDir(home_.path()).entryList(QDir::Files, QDir::Name), files);
        EXPECT_TRUE(CurrentReport && CurrentReport->HasUnsavedResults());
        EXPECT_EQ(printer->DocumentsEnded(), 0);
    }
}

// A run whose report, asked for by a client, cannot be saved (every write
// past 64 bytes fails, as in a full folder), under the client's name or the
// default temp.rpf, stopped by another client or run to its end: the log
// says the report was not saved, the run's answer says each failure that
// happened, the stop and the save, and the log has the answer too; the
// older report there keeps its bytes. The operator's run, which no call
// answers, has the failed save in the log.
TEST_F(ClientsOwnAnswers, EachFailureOfAClientsRunIsItsAnswerAndLogged)
{
    const struct {
        const char* name;
        const char* reportName; // nullptr: none given, temp.rpf
        bool stopped;
        bool operatorsRun; // GO pressed; the client only asked for the save
    } cases[] = {
        {"named report, stopped", "R.rpf", true, false},
        {"temp.rpf, stopped", nullptr, true, false},
        {"temp.rpf, run to its end", nullptr, false, false},
        {"named report, the operator's run", "R.rpf", false, true},
    };
    const QByteArray older("[Report]\r\nVersion=Vantor Ver 6.00\r\nTitle=older\r\nTestCount=0\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString report = HomeFile(QString::fromLatin1(c.reportName ? c.reportName : "temp.rpf"));
        WriteFile(QFileInfo(report).fileName(), older);
        Client runner(QStringLiteral("runner"));
        Client stopper(QStringLiteral("stopper"));
        Set(runner, "ReportSaveAfterTest", true);
        if (c.reportName)
            Set(runner, "ReportName", QString::fromLatin1(c.reportName));
        ASSERT_TRUE(runner.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
        QString stopAnswer;
        if (c.stopped)
            InTheRun([&] { stopAnswer = AnswerOf(stopper.Call(QStringLiteral("TestStop"))); });
        const testsupport::LoggedMessages log;
        QString answer;
        {
            const testsupport::FullDisk full;
            ASSERT_TRUE(full.InForce());
            if (c.operatorsRun)
                cmdGOButton_Click();
            else
                answer = Run(runner);
        }
        clock.look = nullptr;
        const QString unsaved = QStringLiteral("its report could not be saved as %1 (").arg(report);
        const QStringList notSaved = log.Messages().filter(QStringLiteral("The report could not be saved as %1 (").arg(report));
        EXPECT_EQ(notSaved.size(), 1) << log.Messages().join(QLatin1Char('\n')).toStdString();
        if (c.operatorsRun) {
            EXPECT_EQ(CurrentTest->Status(), "PASS");
        } else if (c.stopped) {
            EXPECT_EQ(stopAnswer, "success");
            EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test was aborted: Stopped after step ")))
                << answer.toStdString();
            EXPECT_TRUE(answer.contains(QLatin1Char('\n') + QStringLiteral("Its report could not be saved as %1 (").arg(report)))
                << answer.toStdString();
        } else {
            EXPECT_TRUE(answer.startsWith(QStringLiteral("Error 5: The test ran, but ") + unsaved)) << answer.toStdString();
        }
        if (!c.operatorsRun) {
            EXPECT_TRUE(log.Messages().contains(QStringLiteral("TestRun answered: ") + answer))
                << log.Messages().filter(QStringLiteral("answered")).join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_TRUE(testsupport::ReadBytes(report) == older);
        EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
        if (CurrentReport)
            CurrentReport->MarkSaved();
    }
}

// While client A's run is under way, client C changes the test (its comment)
// or loads or prints a test or a report: each is refused with error 5, says what can
// be done once the run has ended, and is logged. The run's record, saved as
// A asked, keeps A's comment; C's comment is taken once the run has ended.
TEST_F(ClientsOwnAnswers, AChangeOfTheTestDuringAClientsRunIsRefusedAndLogged)
{
    Client a(QStringLiteral("a"));
    Client c(QStringLiteral("c"));
    Set(a, "ReportSaveAfterTest", true);
    Set(a, "ReportName", QStringLiteral("RA.rpf"));
    ASSERT_TRUE(a.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    Set(a, "TestComment", QStringLiteral("Comment of client A"));
    const struct {
        const char* what;
        std::function<QDBusMessage()> call;
        const char* member; // as the log names it
        const char* answer;
    } cases[] = {
        {"comment", [&] { return c.Set(QStringLiteral("TestComment"), QStringLiteral("Comment of client C")); },
         "Set TestComment", "Error 5: A test is running: the comment can be set when the test has ended."},
        {"test load", [&] { return c.Call(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}); },
         "TestLoadFile", "Error 5: A test is running: the file DIPS_REMOTE.PLS can be loaded when the test has ended."},
        {"report load", [&] { return c.Call(QStringLiteral("TestLoadReport"), {QStringLiteral("RA.rpf")}); },
         "TestLoadReport", "Error 5: A test is running: the file RA.rpf can be loaded when the test has ended."},
        {"test printout",
         [&] { return c.Call(QStringLiteral("TestPrintTestSetup"), {QStringLiteral("DIPS_REMOTE.PLS")}); },
         "TestPrintTestSetup",
         "Error 5: A test is running: the file DIPS_REMOTE.PLS can be printed when the test has ended."},
        {"report printout", [&] { return c.Call(QStringLiteral("TestPrintReport"), {QStringLiteral("RA.rpf")}); },
         "TestPrintReport", "Error 5: A test is running: the file RA.rpf can be printed when the test has ended."},
    };
    const testsupport::LoggedMessages log;
    QStringList answers;
    InTheRun([&] {
        for (const auto& change : cases)
            answers << AnswerOf(change.call());
    });
    ASSERT_EQ(Run(a), "success");
    clock.look = nullptr;
    ASSERT_EQ(answers.size(), int(std::size(cases))) << "the run never came to its first event";
    for (int i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(answers[i], QString::fromLatin1(cases[i].answer));
        EXPECT_TRUE(log.Messages().contains(QStringLiteral("%1 answered: %2").arg(cases[i].member, cases[i].answer)))
            << log.Messages().filter(QStringLiteral("answered")).join(QLatin1Char('\n')).toStdString();
    }
    const QByteArray record = testsupport::ReadBytes(HomeFile(QStringLiteral("RA.rpf")));
    EXPECT_TRUE(record.contains("Comment of client A")) << record.toStdString();
    EXPECT_FALSE(record.contains("Comment of client C")) << record.toStdString();
    EXPECT_EQ(a.Get(QStringLiteral("TestStatus")).toString(), "PASS");
    // Once the run has ended the comment is C's to set.
    Set(c, "TestComment", QStringLiteral("Comment of client C"));
    EXPECT_EQ(a.Get(QStringLiteral("TestComment")).toString(), "Comment of client C");
    EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
}

// While client A's run is under way, client C sets a value or a name of
// the report's header or footer: each is refused with error 5 and says
// what can be done once the run has ended. The run's record, saved as A
// asked, holds none of them; once the run has ended each is C's to set.
TEST_F(ClientsOwnAnswers, AHeaderOrFooterSetDuringAClientsRunIsRefusedAndKeptOutOfItsRecord)
{
    Client a(QStringLiteral("a"));
    Client c(QStringLiteral("c"));
    Set(a, "ReportSaveAfterTest", true);
    Set(a, "ReportName", QStringLiteral("RA.rpf"));
    ASSERT_TRUE(a.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    const struct {
        const char* setter;
        const char* getter;
        const char* text;
        const char* answer;
    } cases[] = {
        {"ReportHeaderParameterValue", "ReportHeaderParameterValue", "Header value of client C",
         "Error 5: A test is running: the report's header can be set when the test has ended."},
        {"ReportHeaderParamererName", "ReportHeaderParameterName", "Header name of client C",
         "Error 5: A test is running: the report's header can be set when the test has ended."},
        {"ReportFooterParameterValue", "ReportFooterParameterValue", "Footer value of client C",
         "Error 5: A test is running: the report's footer can be set when the test has ended."},
        {"ReportFooterParamererName", "ReportFooterParameterName", "Footer name of client C",
         "Error 5: A test is running: the report's footer can be set when the test has ended."},
    };
    const auto setFirst = [&](const auto& change) {
        return AnswerOf(c.Call(QString::fromLatin1(change.setter),
                               {QVariant::fromValue<qint16>(1), QString::fromLatin1(change.text)}));
    };
    QStringList answers;
    InTheRun([&] {
        for (const auto& change : cases)
            answers << setFirst(change);
    });
    ASSERT_EQ(Run(a), "success");
    clock.look = nullptr;
    ASSERT_EQ(answers.size(), int(std::size(cases))) << "the run never came to its first event";
    const QByteArray record = testsupport::ReadBytes(HomeFile(QStringLiteral("RA.rpf")));
    ASSERT_TRUE(record.contains("TestCount=1")) << record.left(300).toStdString();
    for (int i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(cases[i].setter);
        EXPECT_EQ(answers[i], QString::fromLatin1(cases[i].answer));
        EXPECT_FALSE(record.contains(cases[i].text)) << record.toStdString();
    }
    // Once the run has ended each is C's to set.
    for (const auto& change : cases) {
        SCOPED_TRACE(change.setter);
        EXPECT_EQ(setFirst(change), "success");
        EXPECT_EQ(a.Result(QString::fromLatin1(change.getter), {QVariant::fromValue<qint16>(1)}).toString(),
                  change.text);
    }
    EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
}

// The operator opens the Test Description window and types; meanwhile
// client B loads a test, prints a test's set-up or sets the comment: each
// is refused with error 5 and says what can be done once the window has
// closed. The operator's OK writes the description into the test the
// window was opened on, and after the window has closed B's load works
// and brings the file's own description.
TEST_F(ClientsOwnAnswers, AChangeOfTheTestWhileAWindowEditsItIsRefused)
{
    auto printer = std::make_shared<platform::printer::CapturePrinter>();
    platform::printer::SetSystemPrinter(printer);
    Client b(QStringLiteral("b"));
    ASSERT_TRUE(b.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    const QString openedOn = CurrentTest->TestName();
    const QString commentBefore = CurrentTest->COMMENTS();
    const QString typed = QStringLiteral("Typed by the operator");
    const struct {
        const char* what;
        std::function<QDBusMessage()> call;
        const char* answer;
    } cases[] = {
        {"test load", [&] { return b.Call(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}); },
         "Error 5: A window of the program edits the test: the file DIPS_REMOTE.PLS can be loaded when it has "
         "closed."},
        {"set-up printout",
         [&] { return b.Call(QStringLiteral("TestPrintTestSetup"), {QStringLiteral("DIPS_REMOTE.PLS")}); },
         "Error 5: A window of the program edits the test: the file DIPS_REMOTE.PLS can be printed when it has "
         "closed."},
        {"comment", [&] { return b.Set(QStringLiteral("TestComment"), QStringLiteral("Comment of client B")); },
         "Error 5: A window of the program edits the test: the comment can be set when it has closed."},
    };
    QStringList answers;
    QString title;
    EXPECT_EQ(InTheDescriptionWindow([&](Comment& window) {
                  title = window.PanDialogTitle->text();
                  window.TxtComment->setPlainText(typed);
                  for (const auto& change : cases)
                      answers << AnswerOf(change.call());
                  window.CmdOk->click();
              }),
              0);
    ASSERT_EQ(title, "Test Description");
    ASSERT_EQ(answers.size(), int(std::size(cases)));
    for (int i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(answers[i], QString::fromLatin1(cases[i].answer));
    }
    EXPECT_EQ(printer->DocumentsEnded(), 0);
    EXPECT_EQ(CurrentTest->TestName(), openedOn);
    EXPECT_EQ(b.Get(QStringLiteral("TestDescription")).toString(), typed);
    EXPECT_EQ(b.Get(QStringLiteral("TestComment")).toString(), commentBefore);
    // Once the window has closed the test is B's to load.
    EXPECT_TRUE(b.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}).toBool());
    EXPECT_NE(CurrentTest->TestName(), openedOn);
    EXPECT_EQ(b.Get(QStringLiteral("TestDescription")).toString(), "Dips driven by automation\r\n");
    EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
}

// The operator opens the Test Description window and types; client B runs
// the test meanwhile (a run changes nothing of the test, so the window lets
// it start), and the operator presses OK during the run. The test takes the
// typed description, as the operator asked; B's saved record holds the test
// as its run started, with the file's description.
TEST_F(ClientsOwnAnswers, AWindowsEditDuringARunReachesTheTestNotTheRunsRecord)
{
    Client b(QStringLiteral("b"));
    ASSERT_TRUE(b.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    Set(b, "ReportSaveAfterTest", true);
    Set(b, "ReportName", QStringLiteral("RB.rpf"));
    QString answer;
    bool pressedInTheRun = false;
    EXPECT_EQ(InTheDescriptionWindow([&](Comment& window) {
                  window.TxtComment->setPlainText(QStringLiteral("OPERATOR-EDIT"));
                  InTheRun([&] {
                      pressedInTheRun = true;
                      window.CmdOk->click();
                  });
                  answer = Run(b);
                  clock.look = nullptr;
              }),
              0);
    ASSERT_TRUE(pressedInTheRun);
    EXPECT_EQ(answer, "success");
    EXPECT_EQ(b.Get(QStringLiteral("TestDescription")).toString(), "OPERATOR-EDIT");
    const QByteArray record = testsupport::ReadBytes(HomeFile(QStringLiteral("RB.rpf")));
    EXPECT_TRUE(record.contains("TestCount=1")) << record.toStdString();
    EXPECT_TRUE(record.contains("Description=Dips through the AC switch driven by automation"))
        << record.toStdString();
    EXPECT_FALSE(record.contains("OPERATOR-EDIT")) << record.toStdString();
    EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
}

// A printer that is not there: no document can be begun.
class NoPrinter : public platform::printer::CapturePrinter {
protected:
    void BeginDocument() override { throw VbError(482, QStringLiteral("Printer error")); }
};

// The errors a call answers without a box shown (a file that is not there,
// a printer that is not there): the log has each answer as the client got
// it.
TEST_F(ClientsOwnAnswers, AnErrorAnsweredWithoutABoxIsLogged)
{
    platform::printer::SetSystemPrinter(std::make_shared<NoPrinter>());
    Client client(QStringLiteral("client"));
    const struct {
        const char* member;
        const char* file;
        const char* answer; // the answer begins with it
    } cases[] = {
        {"TestLoadFile", "gone.PLS", "Error 53: The test file gone.PLS was not found."},
        {"TestPrintTestSetup", "ACDIPS_REMOTE.PLS", "Error 482: Printer error"},
        {"TestLoadReport", "gone.rpf", "Error 5: No File Found: File  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        const testsupport::LoggedMessages log;
        const QString answer = AnswerOf(client.Call(QString::fromLatin1(c.member), {QString::fromLatin1(c.file)}));
        EXPECT_TRUE(answer.startsWith(QLatin1String(c.answer))) << answer.toStdString();
        EXPECT_TRUE(log.Messages().contains(QStringLiteral("%1 answered: %2").arg(QLatin1String(c.member), answer)))
            << log.Messages().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
}

// While client A's run waits, client B pauses it and the operator opens the
// Comment window from the paused run; then B ends the run (TestStop) or the
// program (Quit). The window goes down by itself as its Cancel would: B's
// call and A's TestRun are answered, and no one had to close the window (a
// window still open seconds after the end came is closed by the test, and
// counted).
TEST_F(ClientsOwnAnswers, AnEndTakesDownAWindowTheOperatorOpenedInARunsWait)
{
    for (const char* end : {"TestStop", "Quit"}) {
        SCOPED_TRACE(end);
        Client runner(QStringLiteral("runner"));
        Client other(QStringLiteral("other"));
        ASSERT_TRUE(runner.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
        QString pauseAnswer;
        std::optional<QDBusPendingCall> endCall;
        bool windowShown = false;
        int closedByTheTest = 0;
        const benchtest::OnShown onWindow([&](QObject* shown) {
            auto* window = qobject_cast<Comment*>(shown);
            if (!window)
                return false;
            windowShown = true;
            QMetaObject::invokeMethod(
                window, [&, end] { endCall.emplace(other.AsyncCall(QString::fromLatin1(end))); }, Qt::QueuedConnection);
            benchtest::CloseIfStillOpen(window, closedByTheTest);
            return true;
        });
        InTheRun([&] {
            pauseAnswer = AnswerOf(other.Call(QStringLiteral("TestPause")));
            QMetaObject::invokeMethod(qApp, [] { P1Comment_Click(); }, Qt::QueuedConnection);
        });
        const QString answer = Run(runner);
        clock.look = nullptr;
        EXPECT_EQ(pauseAnswer, "success");
        ASSERT_TRUE(windowShown);
        ASSERT_TRUE(endCall.has_value());
        EXPECT_TRUE(Until([&] { return endCall->isFinished(); }));
        EXPECT_FALSE(endCall->isError()) << endCall->error().message().toStdString();
        EXPECT_EQ(closedByTheTest, 0);
        EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test was aborted: Stopped after step ")))
            << answer.toStdString();
        EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
        if (CurrentReport)
            CurrentReport->MarkSaved();
    }
    EXPECT_TRUE(!Pulse1 || !Pulse1->isVisible());
}

} // namespace
