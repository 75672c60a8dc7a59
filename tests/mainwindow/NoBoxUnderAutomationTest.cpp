#include "OnTheBenchAtItsWaits.h"

#include "common/VbError.h"
#include "platform/printer/Printer.h"
#include "platform/wordproc/WordDocument.h"
#include "tests/support/FullDisk.h"
#include "tests/support/LoggedMessages.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/base/Globals.h"
#include "vantor/model/CTime.h"

#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace {

// No one sits at the window for a client: what its call cannot do is its
// answer, at once and with the reason, never a box that waits for OK.
class NoBoxUnderAutomation : public remotetest::OnTheBenchAtItsWaits {
protected:
    void TearDown() override
    {
        if (CurrentReport)
            CurrentReport->MarkSaved();
        OnTheBenchAtItsWaits::TearDown();
    }
};

// The report the client asked for cannot be written (a FIFO at its name):
// TestRun says so with the reason, and the report keeps the run's results.
TEST_F(NoBoxUnderAutomation, AReportThatCannotBeSavedIsTheAnswerOfTestRun)
{
    ASSERT_EQ(::mkfifo(qPrintable(HomeFile(QStringLiteral("fifo.rpf"))), 0600), 0);
    remotetest::Client client(QStringLiteral("client"));
    ASSERT_EQ(client.Set(QStringLiteral("ReportSaveAfterTest"), true).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(client.Set(QStringLiteral("ReportName"), QStringLiteral("fifo.rpf")).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    QDBusPendingCall run = client.AsyncCall(QStringLiteral("TestRun"));
    ASSERT_TRUE(Until([&] { return run.isFinished(); }, 120000));
    ASSERT_TRUE(run.isError());
    const QString answer = run.error().message();
    EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test ran, but its report could not be saved as ")))
        << answer.toStdString();
    EXPECT_TRUE(answer.contains(QLatin1String("FIFO"))) << answer.toStdString();
    EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
    ASSERT_TRUE(CurrentReport);
    EXPECT_EQ(CurrentReport->Count(), 1);
    EXPECT_TRUE(CurrentReport->HasUnsavedResults());
}

// A name no path can be (ten megabytes) is refused at once by every call
// that loads or prints a file, and no box shows it.
TEST_F(NoBoxUnderAutomation, ANameNoPathCanBeIsRefusedAtOnce)
{
    remotetest::Client client(QStringLiteral("client"));
    const QString huge(10 * 1024 * 1024, QLatin1Char('a'));
    for (const char* member : {"TestLoadFile", "TestLoadReport", "TestPrintReport", "TestPrintTestSetup"}) {
        const QDBusMessage reply = client.Call(QString::fromLatin1(member), {huge});
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << member;
        EXPECT_TRUE(reply.errorMessage().startsWith(QLatin1String("Error 5: The file name ")))
            << member << ": " << reply.errorMessage().left(300).toStdString();
        EXPECT_LT(reply.errorMessage().size(), 1000) << member;
    }
    EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.left(300).toStdString();
}

// A printer that is not there: no document can be begun.
class NoPrinter : public platform::printer::CapturePrinter {
protected:
    void BeginDocument() override { throw VbError(482, QStringLiteral("Printer error")); }
};

// Without a printer a print call does not answer true: the report's print
// answers the printer's error, as the set-up's does.
TEST_F(NoBoxUnderAutomation, WithoutAPrinterEachPrintCallAnswersThePrintersError)
{
    ASSERT_TRUE(CurrentReport);
    ASSERT_TRUE(WriteReportFile(HomeFile(QStringLiteral("kept.rpf"))));
    remotetest::Client client(QStringLiteral("client"));
    platform::printer::SetSystemPrinter(std::make_shared<NoPrinter>());
    const struct {
        const char* member;
        const char* file;
    } calls[] = {{"TestPrintTestSetup", "ACDIPS_REMOTE.PLS"}, {"TestPrintReport", "kept.rpf"}};
    for (const auto& call : calls) {
        const QDBusMessage reply = client.Call(QString::fromLatin1(call.member), {QString::fromLatin1(call.file)});
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << call.member;
        EXPECT_EQ(reply.errorMessage(), "Error 482: Printer error") << call.member;
    }
    platform::printer::SetSystemPrinter(nullptr);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
}

// Every box a client's call can meet on its path, one call each: no box
// shows, the call answers the error with what the box would have said, and
// the program serves the next call. Each call comes from a client of its
// own, which reads the run state afterwards.
TEST_F(NoBoxUnderAutomation, EachBoxOfAClientsCallIsItsErrorAnswer)
{
    ASSERT_TRUE(CurrentReport);
    auto printer = std::make_shared<platform::printer::CapturePrinter>();
    platform::printer::SetSystemPrinter(printer);
    // A report of another program: no version of this one.
    {
        QFile bad(HomeFile(QStringLiteral("bad.rpf")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("[Report]\nTitle=Another program's\n");
    }
    std::optional<testsupport::FullDisk> full;
    QStringList opened;
    const auto noDocumentOpener = [&opened](const QString& path) {
        opened << path;
        return false;
    };
    // A test whose duration gives no step: the validation refuses its run.
    const auto refusedSettings = [](remotetest::Client& client) {
        ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
        TestTiming->SetTestDuration(0);
    };
    const struct {
        const char* box;
        const char* member;
        const char* argument; // nullptr: the call takes none
        std::function<void(remotetest::Client&)> prepare;
        const char* answer;   // the error answer begins with it
        const char* alsoSays; // and holds this (nullptr: nothing more)
    } cases[] = {
        {"report not there", "TestLoadReport", "gone.rpf", nullptr, "Error 5: No File Found: File  ",
         "gone.rpf  Not Found !! \n     Loading cannot continue"},
        {"report not there", "TestPrintReport", "gone.rpf", nullptr, "Error 5: No File Found: File  ",
         "gone.rpf  Not Found !! \n     Loading cannot continue"},
        {"report of another program", "TestPrintReport", "bad.rpf", nullptr, "Error 5: Pelmar Report: ", "bad.rpf"},
        {"test file not there", "TestLoadFile", "gone.PLS", nullptr, "Error 53: The test file gone.PLS was not found.",
         nullptr},
        {"test file not there", "TestPrintTestSetup", "gone.PLS", nullptr,
         "Error 53: The test file gone.PLS was not found.", nullptr},
        {"test file of another program", "TestPrintTestSetup", "FOREIGN.PLS", nullptr,
         "Error 5: The file ", "FOREIGN.PLS is not a valid Vantor file"},
        {"no program opens the report document", "TestRun", nullptr,
         [&](remotetest::Client& client) {
             wordproc::SetDocumentOpener(noDocumentOpener);
             ASSERT_EQ(client.Set(QStringLiteral("ReportPrintAfterTest"), true).type(), QDBusMessage::ReplyMessage);
             ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
         },
         "Error 5: View Report in Word: The report document was written to", "No program on this computer"},
        {"the report document cannot be written", "TestRun", nullptr,
         [&](remotetest::Client& client) {
             wordproc::SetDocumentOpener(noDocumentOpener);
             ASSERT_EQ(client.Set(QStringLiteral("ReportPrintAfterTest"), true).type(), QDBusMessage::ReplyMessage);
             ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
             ASSERT_TRUE(full.emplace().InForce());
         },
         "Error 5: Reporting Error: The report document could not be saved as", nullptr},
        {"the test's settings refused", "TestSingle", nullptr, refusedSettings,
         "Error 5: The test was not started: its settings did not pass the validation.\nTest Sequnce Error: Message 3 : "
         "Zero Step Setup",
         nullptr},
        {"the test's settings refused", "TestStepByStep", nullptr, refusedSettings,
         "Error 5: The test was not started: its settings did not pass the validation.\nTest Sequnce Error: Message 3 : "
         "Zero Step Setup",
         nullptr},
    };
    for (const auto& c : cases) {
        const std::string where = std::string(c.member) + ", " + c.box;
        ui::TestResponder::Instance().Clear();
        printer->Clear();
        opened.clear();
        remotetest::Client client(QStringLiteral("client"));
        if (c.prepare) {
            c.prepare(client);
            if (HasFatalFailure())
                break;
        }
        QDBusPendingCall call = c.argument ? client.AsyncCall(QString::fromLatin1(c.member), {QString::fromLatin1(c.argument)})
                                           : client.AsyncCall(QString::fromLatin1(c.member));
        const bool answered = Until([&] { return call.isFinished(); }, 120000);
        full.reset();
        wordproc::SetDocumentOpener(nullptr);
        ASSERT_TRUE(answered) << where;
        EXPECT_TRUE(Shown().isEmpty()) << where << ": a box showed: " << Shown().value(0).title.toStdString() << ": "
                                       << Shown().value(0).prompt.toStdString();
        const QString answer = call.isError() ? call.error().message() : QStringLiteral("success");
        EXPECT_TRUE(answer.startsWith(QLatin1String(c.answer))) << where << ": " << answer.toStdString();
        if (c.alsoSays) {
            EXPECT_TRUE(answer.contains(QLatin1String(c.alsoSays))) << where << ": " << answer.toStdString();
        }
        EXPECT_EQ(printer->DocumentsEnded(), 0) << where;
        if (CurrentReport)
            CurrentReport->MarkSaved();
        // The program serves the next call.
        const QDBusMessage state = client.GetMessage(QStringLiteral("TestState"));
        EXPECT_EQ(state.type(), QDBusMessage::ReplyMessage) << where << ": " << state.errorMessage().toStdString();
    }
    platform::printer::SetSystemPrinter(nullptr);
}

// The one box a client's call still shows: the program's refusal of a
// report that is there. The call answers false once it is closed, and the
// log says that the box was shown, not that the call answered with it.
TEST_F(NoBoxUnderAutomation, TheRefusalOfAReportThatIsThereIsShownAndAnswersFalse)
{
    {
        QFile bad(HomeFile(QStringLiteral("bad.rpf")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("[Report]\nTitle=Another program's\n");
    }
    remotetest::Client client(QStringLiteral("client"));
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    const testsupport::LoggedMessages log;
    EXPECT_FALSE(client.Result(QStringLiteral("TestLoadReport"), {QStringLiteral("bad.rpf")}).toBool());
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown()[0].prompt.contains(QLatin1String("bad.rpf"))) << Shown()[0].prompt.toStdString();
    const QStringList boxLines = log.Messages().filter(QStringLiteral("MsgBox "));
    ASSERT_EQ(boxLines.size(), 1) << boxLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(boxLines[0].startsWith(
        QLatin1String("MsgBox shown to the operator, the call answers once it has closed: Pelmar Report: ")))
        << boxLines[0].toStdString();
    EXPECT_TRUE(boxLines[0].contains(QLatin1String("bad.rpf"))) << boxLines[0].toStdString();
}

// A print call that no printer took leaves the printer as it found it: the
// operator's File, Print of the test set-up to a PDF file afterwards writes
// the file, with no box.
TEST_F(NoBoxUnderAutomation, AfterAPrintCallNoPrinterTookTheOperatorPrintsToAPdfFile)
{
    auto printer = std::make_shared<platform::printer::PagePrinter>();
    // Qt's device without a printer: a PDF file with no name.
    printer->Device().setOutputFormat(QPrinter::PdfFormat);
    printer->Device().setOutputFileName(QString());
    platform::printer::SetSystemPrinter(printer);
    {
        remotetest::Client client(QStringLiteral("client"));
        const QDBusMessage reply =
            client.Call(QStringLiteral("TestPrintTestSetup"), {QStringLiteral("ACDIPS_REMOTE.PLS")});
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorMessage(), "Error 482: Printer error");
    }
    // The client has gone: the operator's print asks for the printer.
    ASSERT_TRUE(Until([] { return !RemoteControlObjectExists(); }));
    const QString pdf = HomeFile(QStringLiteral("Setup.pdf"));
    ui::TestResponder::Instance().QueuePrinterSetup(true, 1, false, pdf);
    mnuPrint_Click(0);
    platform::printer::SetSystemPrinter(nullptr);
    EXPECT_TRUE(Shown().size() == 1 && Shown()[0].kind == QLatin1String("PrinterSetup"))
        << Shown().last().title.toStdString() << ": " << Shown().last().prompt.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
}

} // namespace
