#include "ProgramOnTheBench.h"

#include "driverlib/transport/FrmDownLoad.h"
#include "driverlib/transport/frmCommsControl.h"
#include "driverlib/transport/frmProgress.h"
#include "driverlib/transport/frmTXRXLog.h"
#include "platform/printer/Printer.h"
#include "platform/profile/Profile.h"
#include "tests/support/RecordingPagePrinter.h"
#include "tests/support/SimulatedBench.h"
#include "tests/support/WindowCheck.h"
#include "vantor/config/configureTavo.h"
#include "vantor/config/frmSystemDetails.h"
#include "vantor/editor/NewTestInfo.h"
#include "vantor/engines/frmCoilsManager.h"
#include "vantor/links/frmComm_Setup.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/automation/frmSequencer.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/sequencebar/Comment.h"
#include "vantor/mainwindow/SupportForm.h"
#include "vantor/base/frmProgress.h"
#include "vantor/shell/frmSplash.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/shell/frmSystemSetup.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/reports/CReportInfo.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QtTest/QTest>
#include <functional>
#include <memory>

namespace {

using testsupport::AllowedOverlap;

// The overlaps the windows' designs mean.
const QList<AllowedOverlap> kAllowed = {
    {"Pulse1", "lblGeneral_*", "*General_*",
     "a general parameter's caption ends 15 twips inside the field beside it in the design"},
    {"Pulse1", "lblCurrent", "*",
     "the pulse-information frame lies under the editor's tab control, which the layout raises over it"},
};

// The controls the designs place outside their parents on purpose.
const QList<testsupport::AllowedOutside> kOutside = {
    {"Pulse1", "Page", "the report page is larger than its view and moves under the view's own scroll bars"},
    {"Pulse1", "lblLabel8", "the design starts the report's closing line 90 twips left of the page; its text is centred"},
    {"Pulse1", "imgSplitBitmap", "the preview's split picture runs past the graph's top and bottom; the graph clips it"},
    {"frmComm_Setup", "lbl*", "the test area lies right of the dialog's first width and comes into view when the "
                              "communications test widens the dialog"},
    {"SupportForm", "Imgworld_*", "the globe's animation frames are kept beside the window, out of view"},
    {"Pulse1", "picGenOptions1", "the empty, borderless holder of the hidden 2D/3D options reaches past the "
                                 "general page's holder"},
};

// The program on the simulated bench; each window is shown at its design
// size and at one and a half times that size.
class WindowCheck : public benchtest::ProgramOnTheBench {
protected:
    explicit WindowCheck(int pace = 0)
        : ProgramOnTheBench(pace)
    {
    }
    // Shows the window at both sizes, writes its pictures and returns what
    // the check found, each line prefixed with the window's name and size.
    static QStringList Check(QWidget* window, const QString& name)
    {
        QStringList findings;
        const QSize design = window->size();
        for (const double scale : {1.0, 1.5}) {
            const QString shown = QStringLiteral("%1@%2").arg(name).arg(scale);
            window->resize(QSize(qRound(design.width() * scale), qRound(design.height() * scale)));
            window->show();
            QApplication::processEvents();
            testsupport::SaveWindowPicture(window, shown);
            for (const QString& finding : testsupport::CheckWindow(window, kAllowed, kOutside))
                findings << shown + QStringLiteral(": ") + finding;
        }
        window->resize(design);
        return findings;
    }
    template <typename Form>
    static QStringList CheckForm(const QString& name)
    {
        std::unique_ptr<Form> form = std::make_unique<Form>();
        const QStringList findings = Check(form.get(), name);
        form->hide();
        return findings;
    }
};

// The check itself: a label cut short, a control outside its parent and
// two labels on each other are found; a label with room is not.
TEST_F(WindowCheck, FindsACutLabelAStrayControlAndAnOverlap)
{
    QWidget window;
    window.setObjectName(QStringLiteral("CheckedWindow"));
    window.resize(300, 200);
    auto* fits = new QLabel(QStringLiteral("Delay Between Steps"), &window);
    fits->setObjectName(QStringLiteral("lblFits"));
    fits->setGeometry(10, 10, 200, 20);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(testsupport::CheckWindow(&window).isEmpty()) << testsupport::CheckWindow(&window).join('\n').toStdString();

    fits->resize(fits->fontMetrics().horizontalAdvance(fits->text()) - 6, 20);
    QStringList findings = testsupport::CheckWindow(&window);
    ASSERT_EQ(findings.size(), 1);
    EXPECT_TRUE(findings[0].startsWith("text does not fit: lblFits")) << findings[0].toStdString();

    fits->resize(200, 20);
    auto* stray = new QLabel(QStringLiteral("x"), &window);
    stray->setObjectName(QStringLiteral("lblStray"));
    stray->setGeometry(290, 10, 30, 20);
    stray->show();
    findings = testsupport::CheckWindow(&window);
    ASSERT_EQ(findings.size(), 1);
    EXPECT_TRUE(findings[0].startsWith("outside its parent: lblStray")) << findings[0].toStdString();

    stray->setGeometry(60, 15, 30, 20);
    findings = testsupport::CheckWindow(&window);
    ASSERT_EQ(findings.size(), 1);
    EXPECT_TRUE(findings[0].startsWith("overlap: lblFits")) << findings[0].toStdString();
    EXPECT_TRUE(testsupport::CheckWindow(&window, {{"CheckedWindow", "lblStray", "lblFits", "test"}}).isEmpty());
}

// The main window: the editor of every shipped test type, page by page,
// and the report view.
TEST_F(WindowCheck, MainWindowEveryTypeEveryPageAndTheReport)
{
    QStringList findings;
    QComboBox* types = Pulse1->cmbPulseList;
    ASSERT_GT(types->count(), 0);
    for (int entry = 0; entry < types->count(); ++entry) {
        TestChanged = false;
        types->setCurrentIndex(entry);
        NewTestInfo(types->currentData().toInt());
        TestChanged = false;
        QTabWidget* pages = Pulse1->Tab1;
        ASSERT_NE(pages, nullptr);
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            findings << Check(Pulse1.data(), QStringLiteral("Pulse1-%1-%2").arg(types->currentText(), pages->tabText(page)));
        }
    }
    ShowReportView();
    findings << Check(Pulse1.data(), QStringLiteral("Pulse1-report"));
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}

TEST_F(WindowCheck, EveryOtherForm)
{
    // The forms are looked at, not used: with the links counted closed none
    // of them talks to the instruments.
    CommunicationsOpen = false;
    QStringList findings;
    findings << CheckForm<frmSystemDetails>(QStringLiteral("frmSystemDetails"));
    findings << CheckForm<frmCoilsManager>(QStringLiteral("frmCoilsManager"));
    findings << CheckForm<frmComm_Setup>(QStringLiteral("frmComm_Setup"));
    findings << CheckForm<frmSystemSetup>(QStringLiteral("frmSystemSetup"));
    findings << CheckForm<SupportForm>(QStringLiteral("SupportForm"));
    findings << CheckForm<Comment>(QStringLiteral("Comment"));
    findings << CheckForm<frmSplash>(QStringLiteral("frmSplash"));
    findings << CheckForm<frmProgress>(QStringLiteral("frmProgress"));
    // Without the sequencer control installed, the window says so once.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    findings << CheckForm<frmSequencer>(QStringLiteral("frmSequencer"));
    QApplication::processEvents();
    findings << CheckForm<frmTXRXLog>(QStringLiteral("frmTXRXLog"));
    findings << CheckForm<trelix32::FrmDownLoad>(QStringLiteral("FrmDownLoad"));
    findings << CheckForm<trelix32::frmProgress>(QStringLiteral("frmProgress-driver"));
    findings << Check(&frmCommsControl::Instance(), QStringLiteral("frmCommsControl"));
    frmCommsControl::Instance().hide();
    CommunicationsOpen = true;
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}

// The printout check itself, on a page drawn with each fault once: two
// texts over each other, two run into one, one past the right margin, a
// table heading line without its last column and a foot with another page's
// number; and on a sound page, nothing.
TEST(PrintoutCheckItself, FindsEachFaultOnAPage)
{
    QTemporaryDir folder;
    const auto print = [&](const QString& name, const std::function<void(platform::printer::Printer&)>& draw) {
        const QString pdf = folder.filePath(name);
        testsupport::RecordingPagePrinter printer;
        printer.SetPdfFile(pdf);
        printer.SetFontName(QStringLiteral("Arial"));
        printer.SetFontSize(11);
        draw(printer);
        printer.EndDoc();
        const testsupport::PrintoutExpectation expected{printer.Drawn(), 10, {"PARAMETER", "OPERATION", "UNITS"}, 1};
        return testsupport::CheckPrintout(testsupport::ReadPdfPages(pdf), expected);
    };
    const QStringList faults = print(QStringLiteral("faults.pdf"), [](platform::printer::Printer& printer) {
        printer.Print(QStringLiteral("PARAMETER OPERATION"));
        printer.Print(QStringLiteral("PHASE"), true);
        printer.Print(QStringLiteral("SELECTION"));
        printer.Print(QStringLiteral("Date :"), true);
        printer.SetCurrentX(200);
        printer.Print(QStringLiteral("12-12-2026"));
        printer.SetCurrentX(printer.ScaleWidth() - 300);
        printer.Print(QStringLiteral("stray"));
        printer.Print(QStringLiteral("Page 2"));
    });
    const QStringList expected = {"table headings on page 1 read \"PARAMETER OPERATION\"",
                                  "texts run together: page 1 \"PHASESELECTION\"",
                                  "overlap: page 1 \"Date\"",
                                  "outside the page's margins: page 1 \"stray\"",
                                  "page 1 ends with \"Page 2\""};
    for (const QString& fault : expected)
        EXPECT_FALSE(faults.filter(fault).isEmpty()) << fault.toStdString() << "\n" << faults.join('\n').toStdString();
    // Nothing else: the overlap is found once from each word the value lies on.
    for (const QString& fault : faults)
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&](const QString& e) { return fault.contains(e); }) ||
                    fault.startsWith(QLatin1String("overlap: page 1 \"12-12-2026\"")))
            << fault.toStdString();

    const QStringList sound = print(QStringLiteral("sound.pdf"), [](platform::printer::Printer& printer) {
        printer.Print(QStringLiteral("PARAMETER"), true);
        printer.SetCurrentX(2000);
        printer.Print(QStringLiteral("OPERATION"), true);
        printer.SetCurrentX(4000);
        printer.Print(QStringLiteral("UNITS"));
        printer.Print(QStringLiteral("Date : "), true);
        printer.Print(QStringLiteral("12-12-2026"));
        printer.Print(QStringLiteral("Page 1"));
    });
    EXPECT_TRUE(sound.isEmpty()) << sound.join('\n').toStdString();
}

// The printouts as the print dialog's PDF choice prints them, read back by
// a PDF reader.
class PrintoutCheck : public WindowCheck {
protected:
    // The bench's time runs twenty times faster than real time: the report's
    // runs end soon.
    PrintoutCheck()
        : WindowCheck(20)
    {
    }
    void SetUp() override
    {
        WindowCheck::SetUp();
        printer_ = std::make_shared<testsupport::RecordingPagePrinter>();
        platform::printer::SetSystemPrinter(printer_);
    }
    void TearDown() override
    {
        platform::printer::SetSystemPrinter(nullptr);
        WindowCheck::TearDown();
    }
    // Prints the view's document through File, Print into a PDF file, keeps
    // pictures of its pages and returns what the check found, each line
    // prefixed with the name.
    QStringList PrintAndCheck(const QString& name, const QStringList& columns, int tables)
    {
        printer_->ClearDrawn();
        const QString pdf = folder_.filePath(name + QStringLiteral(".pdf"));
        ui::TestResponder::Instance().QueuePrinterSetup(true, 1, false, pdf);
        mnuPrint_Click(0);
        testsupport::SavePrintoutPictures(pdf, name);
        QString error;
        const QList<testsupport::PrintedPage> pages = testsupport::ReadPdfPages(pdf, &error);
        if (pages.isEmpty())
            return {name + QStringLiteral(": ") + error};
        const QMarginsF margins = printer_->Device().pageLayout().margins(QPageLayout::Point);
        const testsupport::PrintoutExpectation expected{
            printer_->Drawn(), std::min({margins.left(), margins.top(), margins.right(), margins.bottom()}), columns,
            tables};
        QStringList findings;
        for (const QString& finding : testsupport::CheckPrintout(pages, expected))
            findings << name + QStringLiteral(": ") + finding;
        return findings;
    }
    // A test as an operator names and describes it: saved under a long name
    // in the settings directory, with a description of several paragraphs.
    static void NameAndDescribe(const QString& type)
    {
        CurrentTest->SetTestName(QDir(platform::profile::SettingsDirectory())
                                     .filePath(QStringLiteral("Drive unit DU-400 on the three-phase supply, ") + type +
                                               QStringLiteral(".PLS")));
        CurrentTest->SetDescription(
            QStringLiteral("Supply immunity of the drive unit at its rated load, run after the firmware update of "
                           "the week.\r\nThe unit counts as failed when it trips, resets or loses its speed "
                           "setting; a short flicker of the display is allowed by the product standard and is not "
                           "a failure.\r\nOperator: bench two, second shift."));
    }

    QTemporaryDir folder_;
    std::shared_ptr<testsupport::RecordingPagePrinter> printer_;
};

const QStringList kSetupColumns = {"PARAMETER", "OPERATION", "FROM", "TO", "STEP SIZE", "UNITS"};
const QStringList kReportColumns = {"PARAMETER", "OPERATION", "FROM", "TO", "STEP SIZE", "FAIL VALUE", "UNITS"};

// The set-up of every shipped type, from the editor's view.
TEST_F(PrintoutCheck, EveryShippedTypesSetup)
{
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
        findings << PrintAndCheck(QStringLiteral("setup-%1").arg(entry + 1), kSetupColumns, 1);
    }
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}

// A report of three runs with their results: two tests to a page, so the
// report fills two pages.
TEST_F(PrintoutCheck, AReportWithResults)
{
    // Short runs: one cycle, no delay between steps, one event at
    // half-second intervals.
    TestTiming->SetTestDuration(1);
    TestTiming->SetStepDelay(0);
    CurrentTest->Item(QStringLiteral("TINTERVAL"))->Item(1)->SetInitialValue(QStringLiteral("0.5"));
    CurrentTest->Item(QStringLiteral("Number of Events"))->Item(1)->SetInitialValue(QStringLiteral("1"));
    NameAndDescribe(CurrentTest->PulseType());
    auto& responder = ui::TestResponder::Instance();
    for (int run = 1; run <= 3; ++run) {
        responder.Clear();
        responder.QueueMsgBoxResult(ui::vbYes); // the report, please
        cmdGOButton_Click();
        ASSERT_EQ(responder.Pending(), 0);
        ASSERT_EQ(CurrentReport->Count(), run);
    }
    ASSERT_EQ(CurrentReport->TestSeq().Item(1)->Status(), "PASS");
    ShowReportView();
    const QStringList findings = PrintAndCheck(QStringLiteral("report"), kReportColumns, 3);
    ReportChanged = false;
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}

} // namespace
