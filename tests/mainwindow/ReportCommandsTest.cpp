// The File menu's report commands in the report view: what Open asks before
// it replaces the report, and the folders the report and printout dialogs
// open in.
#include "TestFileFixture.h"

#include "platform/profile/Profile.h"
#include "platform/ui/RememberedFolder.h"
#include "tests/support/LookPath.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/InitReportInfo.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/reports/Report.h"
#include "vantor/reports/ReportFile.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace {

using testfiletest::FileTest;

class ReportCommands : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        ReportChanged = false;
        ReportFolder().Forget();
        ui::PrintoutFolder().Forget();
        Pulse1->resize(14040 / 15, 8115 / 15);
        Pulse1->show();
    }
    void TearDown() override
    {
        ReportChanged = false;
        Pulse1->hide();
        FileTest::TearDown();
    }
    // A fresh report, shown in the report view.
    static void ShowFreshReport()
    {
        InitReportInfo();
        ShowReportView();
        QApplication::processEvents();
        ui::TestResponder::Instance().Clear();
    }
    static QStringList ShownKinds()
    {
        QStringList kinds;
        for (const ui::DialogRecord& record : Shown())
            kinds << record.kind;
        return kinds;
    }
};

// Open asks to save only a report that holds something no file holds: the
// operator's edits or a run's results. Showing a report is no edit.
TEST_F(ReportCommands, OpenAsksOnlyAboutAReportWithSomethingUnsaved)
{
    const QString saved = Path(QStringLiteral("saved.rpf"));
    const struct {
        const char* report;
        std::function<void()> make;
        bool asks;
    } cases[] = {
        {"an empty report nobody edited", [] {}, false},
        {"a run's results", [] {
             CurrentReport->AddTestToReport();
             CurrentReport->TestSeq().Item(1)->CopyInfo(*CurrentTest);
             CurrentReport->TestSeq().Item(1)->SetStatus(QStringLiteral("PASS"));
             ShowReportView();
         }, true},
        {"a title typed", [] {
             Pulse1->Report->Header->setFocus();
             QTest::keyClicks(Pulse1->Report->Header, QStringLiteral(" of the drive"));
         }, true},
        {"a run's results saved", [&] {
             CurrentReport->AddTestToReport();
             CurrentReport->TestSeq().Item(1)->CopyInfo(*CurrentTest);
             ShowReportView();
             ASSERT_TRUE(WriteReportFile(saved));
             ShowReportView();
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        ShowFreshReport();
        c.make();
        QApplication::processEvents();
        ui::TestResponder::Instance().Clear();
        if (c.asks)
            Answer(ui::vbCancel);
        else
            Choose(QString());
        mnuOpen_Click();
        if (c.asks) {
            EXPECT_EQ(ShownKinds(), QStringList{QStringLiteral("MsgBox")});
            EXPECT_EQ(Shown().value(0).prompt,
                      QStringLiteral("The current report has changed.\rDo you want to save the current changes?"));
        } else {
            EXPECT_EQ(ShownKinds(), QStringList{QStringLiteral("OpenFile")});
        }
        Pulse1->grab().save(testsupport::LookPath(QString::fromLatin1(c.report).replace(' ', '_') + ".png"));
    }
}

// The report dialogs open in the reports' folder and the printouts' dialogs
// in the printouts' folder: printing to a PDF file moves no report dialog,
// and opening a report moves no printout dialog.
TEST_F(ReportCommands, ReportAndPrintoutDialogsKeepTheirOwnFolders)
{
    QDir(dir_.path()).mkpath(QStringLiteral("pdf"));
    QDir(dir_.path()).mkpath(QStringLiteral("reports"));
    const QString pdfFolder = Path(QStringLiteral("pdf"));
    const QString reportFolder = Path(QStringLiteral("reports"));
    const QString settings = platform::profile::SettingsDirectory();
    ShowFreshReport();
    const QString report = QDir(reportFolder).filePath(QStringLiteral("bench.rpf"));
    ASSERT_TRUE(WriteReportFile(report));
    auto& responder = ui::TestResponder::Instance();

    // Print to a PDF file, then to a text file: the text file's dialog
    // opens where the PDF went.
    responder.Clear();
    responder.QueuePrinterSetup(true, 1, true, QDir(pdfFolder).filePath(QStringLiteral("report.pdf")));
    Choose(QString());
    mnuPrint_Click(0);
    ASSERT_EQ(ShownKinds(), (QStringList{QStringLiteral("PrinterSetup"), QStringLiteral("SaveFile")}));
    EXPECT_EQ(Shown().at(1).title, QStringLiteral("Print Report to File"));
    EXPECT_EQ(Shown().at(1).fileName, QDir(pdfFolder).filePath(QStringLiteral("*.txt")));

    // Open Report still opens in the settings directory.
    responder.Clear();
    Choose(report);
    mnuOpen_Click();
    ASSERT_EQ(ShownKinds(), QStringList{QStringLiteral("OpenFile")});
    EXPECT_EQ(Shown().at(0).fileName, QDir(settings).filePath(QStringLiteral("*.rpf")));
    EXPECT_EQ(CurrentReport->ReportName(), report);

    // Save Report As then opens where the report came from; the printouts
    // keep their folder.
    responder.Clear();
    Choose(QString());
    mnuSaveAs_Click();
    responder.QueuePrinterSetup(true, 1, true, QString());
    Choose(QString());
    mnuPrint_Click(0);
    ASSERT_EQ(ShownKinds(),
              (QStringList{QStringLiteral("SaveFile"), QStringLiteral("PrinterSetup"), QStringLiteral("SaveFile")}));
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("Save Report"));
    EXPECT_EQ(Shown().at(0).fileName, QDir(reportFolder).filePath(QStringLiteral("*.rpf")));
    EXPECT_EQ(Shown().at(2).fileName, QDir(pdfFolder).filePath(QStringLiteral("*.txt")));
    Pulse1->grab().save(testsupport::LookPath(QStringLiteral("report_opened.png")));
}

} // namespace
