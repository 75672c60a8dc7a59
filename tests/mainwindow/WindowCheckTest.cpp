#include "ProgramOnTheBench.h"
#include "SweepTraffic.h"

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

// The test-type list offers the shipped types, each once: the main window's
// check below shows each of them.
TEST_F(WindowCheck, TheTypeListOffersTheShippedTypes)
{
    QStringList offered;
    for (int entry = 0; entry < Pulse1->cmbPulseList->count(); ++entry)
        offered << Pulse1->cmbPulseList->itemText(entry);
    QStringList shipped;
    for (const char* type : sweeptest::kShippedTypes)
        shipped << QString::fromLatin1(type);
    EXPECT_EQ(offered, shipped);
}

// The main window with the editor of one shipped test type, page by page.
class MainWindowCheck : public WindowCheck, public ::testing::WithParamInterface<const char*> {};

TEST_P(MainWindowCheck, EveryPageOfTheTypesEditor)
{
    QStringList findings;
    QComboBox* types = Pulse1->cmbPulseList;
    const int entry = types->findText(QString::fromLatin1(GetParam()));
    ASSERT_GE(entry, 0) << GetParam();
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
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(ShippedTypes, MainWindowCheck, ::testing::ValuesIn(sweeptest::kShippedTypes),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return sweeptest::TypeTestName(info.param);
                         });

// The main window's report view.
TEST_F(WindowCheck, MainWindowReport)
{
    ShowReportView();
    const QStringList findings = Check(Pulse1.data(), QStringLiteral("Pulse1-report"));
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

// Draws pages in 11-point Arial with the page printer into a PDF file and
// returns the texts drawn.
QStringList PrintPdf(const QString& pdf, const std::function<void(platform::printer::Printer&)>& draw)
{
    testsupport::RecordingPagePrinter printer;
    printer.SetPdfFile(pdf);
    printer.SetFontName(QStringLiteral("Arial"));
    printer.SetFontSize(11);
    draw(printer);
    printer.EndDoc();
    return printer.Drawn();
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
        testsupport::PrintoutExpectation expected;
        expected.drawn = PrintPdf(pdf, draw);
        expected.margins = platform::printer::PagePrinter().PageMargins();
        expected.columns = {"PARAMETER", "OPERATION", "UNITS"};
        expected.tables = 1;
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

// The printout check's page rules, on a document with each fault once: a
// title off the centre, a block cut by a page's end though it is short, a
// block that begins a page though the page before had room, a note not
// printed and margins unequal left and right; and on a sound document,
// nothing.
TEST(PrintoutCheckItself, FindsTitlesBlocksAndTextsOutOfPlace)
{
    QTemporaryDir folder;
    const auto print = [&](const QString& name, const QMarginsF& margins,
                           const std::function<void(platform::printer::Printer&)>& draw) {
        const QString pdf = folder.filePath(name);
        testsupport::PrintoutExpectation expected;
        expected.drawn = PrintPdf(pdf, draw);
        expected.margins = margins;
        expected.titles = {QStringLiteral("Bench report")};
        expected.blockStart = QStringLiteral("^\\(\\d+\\)$");
        expected.blockEnds = {QStringLiteral("Signed")};
        expected.shown = {QStringLiteral("every note is printed")};
        return testsupport::CheckPrintout(testsupport::ReadPdfPages(pdf), expected);
    };
    const auto foot = [](platform::printer::Printer& printer, int page) {
        printer.SetCurrentY(printer.ScaleHeight() - printer.TextHeight(QStringLiteral("W")));
        printer.Print(QStringLiteral("Page %1").arg(page));
    };
    const auto centred = [](platform::printer::Printer& printer, const QString& text) {
        printer.SetCurrentX((printer.ScaleWidth() - printer.TextWidth(text)) / 2);
        printer.Print(text);
    };
    platform::printer::PagePrinter page;
    const QMarginsF margins = page.PageMargins();

    const QStringList faults = print(QStringLiteral("faults.pdf"), margins - QMarginsF(0, 0, 6, 0),
                                     [&](platform::printer::Printer& printer) {
        printer.Print(QStringLiteral("Bench report"));
        printer.Print(QStringLiteral("(1) TEST first"));
        printer.Print(QStringLiteral("row one"));
        printer.SetCurrentY(printer.ScaleHeight() - 4 * printer.TextHeight(QStringLiteral("W")));
        printer.Print(QStringLiteral("(2) TEST second"));
        printer.Print(QStringLiteral("row two"));
        foot(printer, 1);
        printer.NewPage();
        printer.Print(QStringLiteral("row three"));
        foot(printer, 2);
        printer.NewPage();
        printer.Print(QStringLiteral("(3) TEST third"));
        printer.Print(QStringLiteral("row four"));
        printer.Print(QStringLiteral("Signed :"));
        foot(printer, 3);
    });
    const QStringList expected = {"title off the centre: page 1 \"Bench report\"",
                                  "block cut by the end of page 1 though it fits on a page: \"(2) TEST second\"",
                                  "block begins page 3 though it fits on page 2: \"(3) TEST third\"",
                                  "not shown whole: \"every note is printed\"",
                                  "the page's left and right margins differ"};
    for (const QString& fault : expected)
        EXPECT_FALSE(faults.filter(fault).isEmpty()) << fault.toStdString() << "\n" << faults.join('\n').toStdString();
    EXPECT_EQ(faults.size(), expected.size()) << faults.join('\n').toStdString();

    // The third block is too long for the rest of the first page: it begins
    // the second.
    const QStringList sound = print(QStringLiteral("sound.pdf"), margins, [&](platform::printer::Printer& printer) {
        const double line = printer.TextHeight(QStringLiteral("W"));
        centred(printer, QStringLiteral("Bench report"));
        printer.Print(QStringLiteral("(1) TEST first"));
        printer.Print(QStringLiteral("every note is"));
        printer.Print(QStringLiteral("printed"));
        printer.EndLine();
        printer.Print(QStringLiteral("(2) TEST second"));
        while (printer.CurrentY() + line <= printer.ScaleHeight() - 5 * line)
            printer.Print(QStringLiteral("row"));
        foot(printer, 1);
        printer.NewPage();
        printer.Print(QStringLiteral("(3) TEST third"));
        for (int row = 0; row < 6; ++row)
            printer.Print(QStringLiteral("row"));
        printer.Print(QStringLiteral("Signed :"));
        foot(printer, 2);
    });
    EXPECT_TRUE(sound.isEmpty()) << sound.join('\n').toStdString();
}

// The printout check's rules for a report's end, each fault on a document
// of its own: footer rows and signature alone on a page, split over pages,
// and the first block cut under the heading though it fits there; and on a
// sound document (the first block too long for the rest of its page goes
// on over it, and its end shares the next page with the closing), nothing.
TEST(PrintoutCheckItself, FindsFootersAndSignatureAwayFromTheLastBlock)
{
    QTemporaryDir folder;
    testsupport::PrintoutExpectation expected;
    expected.margins = platform::printer::PagePrinter().PageMargins();
    expected.blockStart = QStringLiteral("^\\(\\d+\\)$");
    expected.blockEnds = {QStringLiteral("Humidity:"), QStringLiteral("Signed")};
    expected.closingWithLastBlock = true;
    const auto foot = [](platform::printer::Printer& printer, int page) {
        printer.SetCurrentY(printer.ScaleHeight() - printer.TextHeight(QStringLiteral("W")));
        printer.Print(QStringLiteral("Page %1").arg(page));
    };
    // Rows from the position down to the last line above the page's foot.
    const auto rowsToTheFoot = [](platform::printer::Printer& printer) {
        const double line = printer.TextHeight(QStringLiteral("W"));
        while (printer.CurrentY() + line <= printer.ScaleHeight() - 3 * line)
            printer.Print(QStringLiteral("row"));
    };
    // Each document: the block's heading, one row or rows down to the foot
    // of page 1, the lines after them on page 1, and the lines of page 2.
    const QString row = QStringLiteral("row");
    const QString humidity = QStringLiteral("Humidity: 45");
    const QString signature = QStringLiteral("Signed :");
    const struct {
        const char* name;
        bool rowsToTheFoot;
        QStringList endOfPage1;
        QStringList page2;
        const char* finding; // nullptr: a sound document
    } cases[] = {
        {"alone.pdf", false, {}, {humidity, signature},
         "footer rows and signature alone on page 2, away from the last block on page 1"},
        {"split.pdf", true, {humidity}, {signature}, "footer rows and signature split over pages 1, 2"},
        {"cut.pdf", false, {}, {row, humidity, signature}, "block cut by the end of page 1 though it fits on it"},
        {"sound.pdf", true, {}, {row, humidity, signature}, nullptr},
    };
    for (const auto& c : cases) {
        const QString pdf = folder.filePath(QString::fromLatin1(c.name));
        expected.drawn = PrintPdf(pdf, [&](platform::printer::Printer& printer) {
            printer.Print(QStringLiteral("(1) TEST first"));
            if (c.rowsToTheFoot)
                rowsToTheFoot(printer);
            else
                printer.Print(row);
            for (const QString& line : c.endOfPage1)
                printer.Print(line);
            foot(printer, 1);
            printer.NewPage();
            for (const QString& line : c.page2)
                printer.Print(line);
            foot(printer, 2);
        });
        const QStringList findings = testsupport::CheckPrintout(testsupport::ReadPdfPages(pdf), expected);
        if (!c.finding) {
            EXPECT_TRUE(findings.isEmpty()) << c.name << "\n" << findings.join('\n').toStdString();
            continue;
        }
        EXPECT_EQ(findings.size(), 1) << c.name << "\n" << findings.join('\n').toStdString();
        EXPECT_FALSE(findings.filter(QString::fromLatin1(c.finding)).isEmpty())
            << c.name << ": " << c.finding << "\n" << findings.join('\n').toStdString();
    }
}

} // namespace
