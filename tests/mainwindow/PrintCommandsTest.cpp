#include "TestFileFixture.h"

#include "platform/printer/Printer.h"
#include "platform/ui/Dialogs.h"
#include <QProcess>
#include "platform/wordproc/WordDocument.h"
#include "vantor/reports/MWord.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/InitReportInfo.h"
#include "vantor/reports/Pulse1ReportView.h"

namespace {

using testfiletest::FileTest;

class PrintCommand : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        printer_ = std::make_shared<platform::printer::CapturePrinter>();
        platform::printer::SetSystemPrinter(printer_);
        InitReportInfo();
        CurrentReport->SetRepTitle(QStringLiteral("Report of the print tests"));
    }
    void TearDown() override
    {
        platform::printer::SetSystemPrinter(nullptr);
        FileTest::TearDown();
    }
    // The first line each printed document begins with.
    QStringList DocumentTitles() const
    {
        QStringList titles;
        for (int document = 1; document <= printer_->DocumentsEnded(); ++document) {
            const QStringList lines = printer_->RenderLines(document, 1);
            titles << (lines.isEmpty() ? QString() : lines.first().trimmed());
        }
        return titles;
    }
    std::shared_ptr<platform::printer::CapturePrinter> printer_;
};

// The printout runs once per copy; a printer that reports no copies prints
// once. In the editor view the set-up is printed, print to file or not.
TEST_F(PrintCommand, CopiesOfTheTestSetup)
{
    const struct {
        int copies;
        bool toFile;
        int documents;
    } cases[] = {{0, false, 1}, {1, false, 1}, {3, false, 3}, {2, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copies);
        printer_->Clear();
        ui::TestResponder::Instance().Clear();
        ui::TestResponder::Instance().QueuePrinterSetup(true, c.copies, c.toFile);
        mnuPrint_Click(0);
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_EQ(Shown()[0].kind, "PrinterSetup");
        EXPECT_EQ(Shown()[0].title, "Printer Setup");
        EXPECT_EQ(printer_->DocumentsEnded(), c.documents);
        const QStringList titles = DocumentTitles();
        EXPECT_EQ(titles.size(), c.documents);
        for (const QString& title : titles)
            EXPECT_EQ(title, "Vantor Test Setup  Untitled");
    }
}

TEST_F(PrintCommand, CancelPrintsNothingInEitherView)
{
    ui::TestResponder::Instance().QueuePrinterSetup(false);
    mnuPrint_Click(0);
    ShowReportView();
    ui::TestResponder::Instance().QueuePrinterSetup(false);
    mnuPrint_Click(0);
    EXPECT_EQ(printer_->DocumentsEnded(), 0);
    EXPECT_TRUE(printer_->Texts().isEmpty());
    EXPECT_EQ(Shown().size(), 2);
}

TEST_F(PrintCommand, ReportCopiesGoToThePrinter)
{
    ShowReportView();
    ui::TestResponder::Instance().QueuePrinterSetup(true, 3, false);
    mnuPrint_Click(0);
    EXPECT_EQ(printer_->DocumentsEnded(), 3);
    for (const QString& title : DocumentTitles())
        EXPECT_EQ(title, "Report of the print tests");
}

// With the print-to-file box ticked the report goes as text into the file
// chosen, not to the printer.
TEST_F(PrintCommand, ReportToATextFile)
{
    ShowReportView();
    const QString file = Path(QStringLiteral("Report Copy.txt"));
    ui::TestResponder::Instance().QueuePrinterSetup(true, 2, true);
    Choose(file);
    mnuPrint_Click(0);
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_EQ(Shown()[1].kind, "SaveFile");
    EXPECT_EQ(Shown()[1].title, "Print Report to File");
    EXPECT_EQ(Shown()[1].prompt, "Report Text File (*.txt)|*.txt");
    EXPECT_EQ(printer_->DocumentsEnded(), 0);
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(text.readAll()).contains(QLatin1String("Report of the print tests")));
}

// A name typed without an extension gets the text file's; a name with one
// keeps it.
TEST_F(PrintCommand, ReportTextFileKeepsOrGetsItsExtension)
{
    ShowReportView();
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {{"Plain", "Plain.txt"}, {"Kept.txt", "Kept.txt"}, {"Notes.TXT", "Notes.TXT"}, {"Other.log", "Other.log"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ui::TestResponder::Instance().QueuePrinterSetup(true, 1, true);
        Choose(Path(QString::fromLatin1(c.typed)));
        mnuPrint_Click(0);
        QFile text(Path(QString::fromLatin1(c.written)));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(text.readAll()).contains(QLatin1String("Report of the print tests")));
    }
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Plain"))));
}

// The PDF choice of the printer dialog: the set-up and the report are drawn
// into the PDF file chosen, and a PDF reader finds their first line.
TEST_F(PrintCommand, SetupAndReportToAPdfFile)
{
    platform::printer::SetSystemPrinter(std::make_shared<platform::printer::PagePrinter>());
    const struct {
        bool report;
        const char* file;
        const char* header;
    } cases[] = {{false, "Setup.pdf", "Vantor Test Setup"}, {true, "Report.pdf", "Report of the print tests"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.report)
            ShowReportView();
        const QString pdf = Path(QString::fromLatin1(c.file));
        ui::TestResponder::Instance().QueuePrinterSetup(true, 1, false, pdf);
        mnuPrint_Click(0);
        ASSERT_TRUE(QFile::exists(pdf));
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(reader.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(reader.readAllStandardOutput()).contains(QLatin1String(c.header)));
    }
    platform::printer::SetSystemPrinter(nullptr);
}

// Under "/DDE" or an active automation object the report to file goes
// nowhere: no file dialog, nothing printed.
TEST_F(PrintCommand, ReportToFileGoesNowhereUnderAutomation)
{
    ShowReportView();
    for (const bool dde : {true, false}) {
        SCOPED_TRACE(dde);
        ui::TestResponder::Instance().Clear();
        CommandLine = dde ? QStringLiteral("VANTOR /DDE") : QString();
        RemoteControlActive = !dde;
        ui::TestResponder::Instance().QueuePrinterSetup(true, 1, true);
        mnuPrint_Click(0);
        EXPECT_EQ(Shown().size(), 1);
        EXPECT_EQ(printer_->DocumentsEnded(), 0);
    }
}

// Entry 1 exports the report to a word-processor document: no printer
// dialog, nothing printed.
TEST_F(PrintCommand, WordEntryExportsWithoutThePrinterDialog)
{
    QStringList opened;
    wordproc::SetDocumentOpener([&opened](const QString& path) {
        opened << path;
        return true;
    });
    ShowReportView();
    mnuPrint_Click(1);
    wordproc::SetDocumentOpener(nullptr);
    EXPECT_TRUE(Shown().isEmpty());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QLatin1String(".docx"))) << opened[0].toStdString();
    EXPECT_TRUE(QFile::exists(opened[0]));
    EXPECT_EQ(printer_->DocumentsEnded(), 0);
}

} // namespace
