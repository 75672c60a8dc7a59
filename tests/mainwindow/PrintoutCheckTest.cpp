#include "ProgramOnTheBench.h"

#include "platform/printer/Printer.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/RecordingPagePrinter.h"
#include "tests/support/WindowCheck.h"
#include "vantor/editor/NewTestInfo.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/Pulse1ReportView.h"

#include <QDir>
#include <tuple>
#include <QTest>
#include <QLineEdit>
#include <QComboBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <memory>

// The printouts as the print dialog's PDF choice prints them, read back by a
// PDF reader, on A4 and Letter. The test runs once with the fonts of a bare
// install (DejaVu alone) and once with fonts of Arial's widths (URW or
// Liberation): each run's fontconfig file names the set (tests/CMakeLists.txt).
namespace {

// The font set the run sees: the name of its fontconfig file ("dejavu",
// "arial-metric"), or "system".
QString FontSet()
{
    const QString file = qEnvironmentVariable("FONTCONFIG_FILE");
    return file.isEmpty() ? QStringLiteral("system") : QFileInfo(file).completeBaseName();
}

// The families fontconfig gives for "Arial" in each font set.
const QStringList kDejaVu = {"DejaVu Sans"};
const QStringList kArialMetric = {"Nimbus Sans", "Liberation Sans", "Arimo"};

const QStringList kSetupColumns = {"PARAMETER", "OPERATION", "FROM", "TO", "STEP SIZE", "UNITS"};
const QStringList kReportColumns = {"PARAMETER", "OPERATION", "FROM", "TO", "STEP SIZE", "FAIL VALUE", "UNITS"};

class PrintoutCheck : public benchtest::ProgramOnTheBench, public ::testing::WithParamInterface<QPageSize::PageSizeId> {
protected:
    // The report's runs move by their waits alone: they end at once.
    PrintoutCheck()
        : useEventWaits_(clock_)
    {
        SkipReplyDelays(clock_);
    }
    void SetUp() override
    {
        ProgramOnTheBench::SetUp();
        printer_ = std::make_shared<testsupport::RecordingPagePrinter>();
        printer_->Device().setPageSize(QPageSize(GetParam()));
        platform::printer::SetSystemPrinter(printer_);
    }
    void TearDown() override
    {
        platform::printer::SetSystemPrinter(nullptr);
        ProgramOnTheBench::TearDown();
    }

    // The font set this run was started with, proved by the family the
    // printer's font resolves to.
    static void ExpectFontSet()
    {
        const QString set = FontSet();
        // A family held twice (two kinds of file) reads "Family [foundry]".
        const QString arial = QFontInfo(QFont(QStringLiteral("Arial"))).family().section(QStringLiteral(" ["), 0, 0);
        if (set == QLatin1String("dejavu")) {
            EXPECT_TRUE(kDejaVu.contains(arial)) << arial.toStdString();
        } else if (set == QLatin1String("arial-metric")) {
            EXPECT_TRUE(kArialMetric.contains(arial))
                << "\"Arial\" gives " << arial.toStdString() << ": tools/setup.sh installs fonts-urw-base35";
        }
    }

    QString PageName() const { return GetParam() == QPageSize::A4 ? QStringLiteral("a4") : QStringLiteral("letter"); }

    // Prints the view's document through File, Print into a PDF file, keeps
    // pictures of its pages and returns what the check found, each line
    // prefixed with the name.
    QStringList PrintAndCheck(const QString& name, testsupport::PrintoutExpectation expected)
    {
        const QString shown = QStringLiteral("%1-%2-%3")
                                  .arg(name, PageName(), FontSet());
        printer_->ClearDrawn();
        const QString pdf = folder_.filePath(shown + QStringLiteral(".pdf"));
        ui::TestResponder::Instance().QueuePrinterSetup(true, 1, false, pdf);
        mnuPrint_Click(0);
        testsupport::SavePrintoutPictures(pdf, shown);
        QString error;
        const QList<testsupport::PrintedPage> pages = testsupport::ReadPdfPages(pdf, &error);
        if (pages.isEmpty())
            return {shown + QStringLiteral(": ") + error};
        QStringList findings;
        // The sheet is the one chosen.
        const QSizeF sheet = QPageSize(GetParam()).size(QPageSize::Point);
        if (std::abs(pages.first().size.width() - sheet.width()) > 1 ||
            std::abs(pages.first().size.height() - sheet.height()) > 1)
            findings << QStringLiteral("%1: printed on a sheet of %2 x %3 points").arg(shown).arg(pages.first().size.width()).arg(pages.first().size.height());
        pages_ = pages.size();
        expected.drawn = printer_->Drawn();
        expected.margins = printer_->PageMargins();
        for (const QString& finding : testsupport::CheckPrintout(pages, expected))
            findings << shown + QStringLiteral(": ") + finding;
        return findings;
    }

    // A test as an operator names and describes it: saved under a long name
    // in the settings directory, with a description of several paragraphs.
    static void NameAndDescribe(const QString& type)
    {
        CurrentTest->SetTestName(QDir(platform::profile::SettingsDirectory())
                                     .filePath(QStringLiteral("Drive unit DU-400 on the three-phase supply, ") + type +
                                               QStringLiteral(".PLS")));
        CurrentTest->SetDescription(kDescription);
    }

    // Short runs of the test in the editor: one cycle, no delay between
    // steps, one event at half-second intervals, which are no whole number
    // of mains periods: each run leaves a note on it.
    static void ShortRuns()
    {
        TestTiming->SetTestDuration(1);
        TestTiming->SetStepDelay(0);
        CurrentTest->Item(QStringLiteral("TINTERVAL"))->Item(1)->SetInitialValue(QStringLiteral("0.5"));
        CurrentTest->Item(QStringLiteral("Number of Events"))->Item(1)->SetInitialValue(QStringLiteral("1"));
        NameAndDescribe(CurrentTest->PulseType());
    }

    // Runs the test in the editor `runs` times, each described in its own
    // words, with the report shown after each; `extraBoxes` answers each
    // run's own questions before the report's.
    static void Run(int runs, int extraBoxes = 0)
    {
        auto& responder = ui::TestResponder::Instance();
        for (int run = 1; run <= runs; ++run) {
            CurrentTest->SetDescription(kDescription + QStringLiteral("\r\nRun %1 of the day.").arg(run));
            responder.Clear();
            for (int k = 0; k < extraBoxes; ++k)
                responder.QueueMsgBoxResult(ui::vbOK);
            responder.QueueMsgBoxResult(ui::vbYes); // the report, please
            cmdGOButton_Click();
            ASSERT_EQ(responder.Pending(), 0);
            ASSERT_EQ(CurrentReport->Count(), run);
        }
        ShowReportView();
    }

    // Prints the report shown and checks it: each test's block stays on one
    // page where it fits, the footer rows and the signature stay together
    // with the last test where they fit, and every note the report holds is
    // printed, in the report's order.
    QStringList PrintReport(const QString& name)
    {
        testsupport::PrintoutExpectation expected;
        expected.columns = kReportColumns;
        expected.tables = CurrentReport->Count();
        expected.titles = {CurrentReport->RepTitle()};
        expected.blockStart = QStringLiteral("^\\(\\d+\\)$");
        expected.blockEnds = {QStringLiteral("Signed")};
        for (const auto& footer : CurrentReport->ReportFooters())
            expected.blockEnds << (footer->Name() + QLatin1Char(':')).split(QLatin1Char(' ')).first();
        expected.closingWithLastBlock = true;
        for (const auto& test : CurrentReport->TestSeq())
            for (const QString& note : {test->Description(), test->COMMENTS()})
                if (!note.isEmpty())
                    expected.shown << note;
        QStringList findings = PrintAndCheck(name, expected);
        // The page numbers have the look of the first page's.
        const auto& drawn = printer_->DrawnFonts();
        for (qsizetype k = 0; k < drawn.size(); ++k)
            if (printer_->Drawn()[k].startsWith(QLatin1String("Page ")) &&
                (drawn[k].bold || drawn[k].underline || drawn[k].size != 10.0))
                findings << QStringLiteral("\"%1\" printed %2%3 in %4 pt")
                                .arg(printer_->Drawn()[k])
                                .arg(drawn[k].bold ? QStringLiteral("bold ") : QString())
                                .arg(drawn[k].underline ? QStringLiteral("underlined ") : QString())
                                .arg(drawn[k].size);
        ReportChanged = false;
        return findings;
    }

    static inline const QString kDescription = QStringLiteral(
        "Supply immunity of the drive unit at its rated load, run after the firmware update of the week.\r\nThe "
        "unit counts as failed when it trips, resets or loses its speed setting; a short flicker of the display "
        "is allowed by the product standard and is not a failure.\r\nOperator: bench two, second shift.");

    QTemporaryDir folder_;
    std::shared_ptr<testsupport::RecordingPagePrinter> printer_;
    testsupport::SkipEventWaitsClock clock_;
    testsupport::ScopedClock useEventWaits_;
    // The pages of the last printout read back.
    qsizetype pages_ = 0;
};

// The set-up of every shipped type, from the editor's view.
TEST_P(PrintoutCheck, EveryShippedTypesSetup)
{
    ExpectFontSet();
    QStringList findings;
    QComboBox* types = Pulse1->cmbPulseList;
    ASSERT_GT(types->count(), 0);
    Pulse1->ShowTestEditorView();
    for (int entry = 0; entry < types->count(); ++entry) {
        TestChanged = false;
        types->setCurrentIndex(entry);
        NewTestInfo(types->currentData().toInt());
        TestChanged = false;
        NameAndDescribe(types->currentText());
        testsupport::PrintoutExpectation expected;
        expected.columns = kSetupColumns;
        expected.tables = 1;
        expected.titles = {QStringLiteral("Vantor Test Setup  ") + CurrentTest->TestName()};
        expected.shown = {kDescription};
        expected.numbered = false;
        findings << PrintAndCheck(QStringLiteral("setup-%1").arg(entry + 1), expected);
    }
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}


// Reports of one and of three runs of a dips test, each run described in
// its own words and with the note the run left.
TEST_P(PrintoutCheck, ReportsOfOneAndOfThreeRunsWithComments)
{
    ExpectFontSet();
    ShortRuns();
    Run(1);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(CurrentReport->TestSeq().Item(1)->Status(), "PASS");
    QStringList findings = PrintReport(QStringLiteral("report-1"));

    CurrentReport->Flush();
    Run(3);
    if (HasFatalFailure())
        return;
    // The notes of the tests the report has not shown are kept apart from
    // their descriptions.
    ASSERT_FALSE(CurrentReport->TestSeq().Item(2)->COMMENTS().isEmpty());
    ASSERT_FALSE(CurrentReport->TestSeq().Item(3)->COMMENTS().isEmpty());
    findings << PrintReport(QStringLiteral("report-3"));
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}

// The report of a power-magnetics run: its coil's rows come on top of the
// test's.
TEST_P(PrintoutCheck, AReportOfAPowerMagneticsRun)
{
    ExpectFontSet();
    SelectType(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    if (HasFatalFailure())
        return;
    // One pass of one step of a second.
    for (const auto& [box, list, unit] : {std::tuple{"txtDuration", "cmbTestDurationMode", "Count"},
                                          std::tuple{"txtStepDuration", "cmbStepDurationMode", "s"}}) {
        auto* modes = Pulse1->findChild<QComboBox*>(QString::fromLatin1(list));
        auto* field = Pulse1->findChild<QLineEdit*>(QString::fromLatin1(box));
        ASSERT_TRUE(modes && field) << box;
        ASSERT_GE(modes->findText(QString::fromLatin1(unit)), 0) << list;
        modes->setCurrentIndex(modes->findText(QString::fromLatin1(unit)));
        field->clear();
        QTest::keyClicks(field, QStringLiteral("1"));
        ASSERT_EQ(field->text(), QStringLiteral("1")) << box;
    }
    TestTiming->SetStepDelay(0);
    NameAndDescribe(CurrentTest->PulseType());
    Run(1, 1); // the coil's switch position is set
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(CurrentReport->TestSeq().Item(1)->SpecialObject);
    const QStringList findings = PrintReport(QStringLiteral("report-pm"));
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}

// A one-run report as a lab fills it in, of every shipped type: the header
// and footer rows filled, a test saved under a short name, described in a
// line and with a note of its run. Where the page holds all of it, it takes
// one page; where it does not (the rows of the layout in a font of tall
// lines), the test stays under the report's heading and its comments go to
// a second page with the footer rows and the signature, which never stand
// alone. The pages' numbers stand alike.
TEST_P(PrintoutCheck, ATypicalOneRunReportOfEveryShippedTypeKeepsItsFootersWithItsTest)
{
    ExpectFontSet();
    const QStringList headers = {"Drive unit DU-400", "SN 20-1187", "Vantor bench 2", "Lab procedure LP-11 rev. C"};
    const QStringList footers = {"21", "45", "1013", "A. Tester", "Test engineer"};
    auto& report = *CurrentReport;
    ASSERT_EQ(report.ReportHeaders().Count(), headers.size());
    ASSERT_EQ(report.ReportFooters().Count(), footers.size());
    QStringList findings;
    QComboBox* types = Pulse1->cmbPulseList;
    ASSERT_GT(types->count(), 0);
    for (int entry = 0; entry < types->count(); ++entry) {
        const QString type = types->itemText(entry);
        Pulse1->ShowTestEditorView();
        SelectType(type);
        if (HasFatalFailure())
            return;
        report.Flush();
        for (int k = 1; k <= headers.size(); ++k)
            report.ReportHeaders().Item(k)->SetValue(headers[k - 1]);
        for (int k = 1; k <= footers.size(); ++k)
            report.ReportFooters().Item(k)->SetValue(footers[k - 1]);
        CurrentTest->SetTestName(
            QDir(platform::profile::SettingsDirectory()).filePath(QStringLiteral("DU400 %1.PLS").arg(entry + 1)));
        CurrentTest->SetDescription(QStringLiteral("Drive unit DU-400 at its rated load, after the firmware update."));
        CurrentTest->SetCOMMENTS(QStringLiteral("The unit kept its speed setting throughout."));
        QString status = QStringLiteral("PASS");
        AddResultToReport(status);
        TestChanged = false;
        ShowReportView();
        const QString name = QStringLiteral("typical-%1").arg(entry + 1);
        findings << PrintReport(name);
        if (pages_ > 2)
            findings << QStringLiteral("%1 (%2): printed on %3 pages").arg(name, type).arg(pages_);
    }
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Page, PrintoutCheck, ::testing::Values(QPageSize::A4, QPageSize::Letter),
                         [](const ::testing::TestParamInfo<QPageSize::PageSizeId>& info) {
                             return info.param == QPageSize::A4 ? std::string("A4") : std::string("Letter");
                         });

} // namespace
