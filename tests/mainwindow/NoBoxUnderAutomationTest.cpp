#include "OnTheBenchAtItsWaits.h"

#include "common/VbError.h"
#include "platform/printer/Printer.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/ReportFile.h"

#include <QDBusPendingCall>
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

} // namespace
