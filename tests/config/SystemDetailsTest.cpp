/*
 * Drives the System Details window from code and reads back its labels, grids, pictures and
 * printout. The fixture fills the system model first; the tests then set the link flag or the
 * coupler before they build a window, and build a new window to see a later change. Printing goes
 * through a replaceable system printer, which here records, writes a PDF or fails. Message boxes
 * are answered from a queue that must be filled before the call that shows one.
 */
#include "ConfigFixture.h"
#include "platform/printer/Printer.h"
#include "vantor/config/CCDNCoupler.h"
#include "vantor/config/SystemControls.h"
#include "vantor/config/SystemModels.h"
#include "vantor/config/frmSystemDetails.h"
#include "vantor/forms/Pulse1.h"

#include <QTemporaryDir>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include "tests/support/LookPath.h"

namespace {

using configtest::ConfigTest;
using platform::printer::CapturePrinter;

// A cell that was never filled has no item, and item() then returns null; this gives empty text
// for it. A check against "" therefore cannot tell a missing item from a blank one.
QString Cell(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// The starting system holds a base item and one test type, and no coupler. Tests either add to
// this or flush it when the base item would get in the way.
class SystemDetails : public ConfigTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, because the lines below use system_, which this class does
        // not create itself.
        ConfigTest::SetUp();
        LoadPulse1();
        system_->SetSystemType("System Live");
        system_->AddInstrument("Base", "BASE", "1")->SetPulseDescription("Base item");
        auto dips = system_->AddInstrument("Dips", "DIPS1", "10");
        dips->SetPulseDescription("AC VOLTAGE DIPS");
        dips->SetVersion("1.00");
        printer_ = std::make_shared<CapturePrinter>();
        platform::printer::SetSystemPrinter(printer_);
    }
    void TearDown() override
    {
        // Clears what the tests set outside this class. Without it a coupler or an open link from
        // one test could show up in the next. The PDF and failing printers, which some tests
        // install over the recording one, are dropped here too.
        platform::printer::SetSystemPrinter(nullptr);
        CommunicationsOpen = false;
        CDNCoupler.reset();
        ConfigTest::TearDown();
    }
    // A coupler is described in two places: the system carries the YES flag and a CDN instrument,
    // while CDNCoupler holds the name, version, type and couplings. Call this before building the
    // window. The couplings appear below the grid heading in the order added, L1-PE on row 1 and
    // N-PE on row 2.
    void PresentCoupler()
    {
        system_->SetCouplerExists("YES");
        system_->AddInstrument("CDN", "CDN", "003");
        CDNCoupler = std::make_shared<CCDNCoupler>();
        CDNCoupler->SetCouplerName("CDN VAK");
        CDNCoupler->SetVersion("2.1");
        CDNCoupler->SetCouplerType("EXT");
        CDNCoupler->AddCoupling("L1-PE", "1");
        CDNCoupler->AddCoupling("N-PE", "2");
    }
    QStringList PrintedLines() const { return printer_->RenderLines(); }
    // Shared with the system printer, so a test can read the recording after the window has
    // printed.
    std::shared_ptr<CapturePrinter> printer_;
};

TEST_F(SystemDetails, LinksClosed)
{
    frmSystemDetails window;
    EXPECT_EQ(window.windowTitle(), "System Details");
    EXPECT_EQ(window.size(), QSize(636, 459));
    EXPECT_EQ(window.lblSystemType->text(), "System Live");
    EXPECT_EQ(window.lblCommState->text(), "InActive");
    EXPECT_EQ(ImagePicture(window.picCommunications), 2227);
    // The window is never shown in this test, so isVisible() would be false for each child.
    // isVisibleTo asks instead whether the child would appear if the window were shown.
    EXPECT_FALSE(window.grdSysHistory->isVisibleTo(&window));
    EXPECT_TRUE(window.lblNoSysHistory->isVisibleTo(&window));
    EXPECT_EQ(window.lblNoSysHistory->text(), "      System History   Details Unavailable with this System Type");
    EXPECT_EQ(window.lblSerialNumber->text(), "Serial Number");
    EXPECT_EQ(window.lblFirmware->text(), "Firmware Version");
    EXPECT_EQ(window.lblVersion->text(), "6.00");
    // The list starts at the first test type, wherever it stands.
    EXPECT_EQ(Cell(window.grdSysdetails, 0, 0), "Pulse Description");
    EXPECT_EQ(Cell(window.grdSysdetails, 1, 0), "AC VOLTAGE DIPS");
    EXPECT_EQ(Cell(window.grdSysdetails, 1, 1), "1.00");
    // Three rows are the heading, the one test type and one further row. The base item, though
    // added first, takes none.
    EXPECT_EQ(window.grdSysdetails->rowCount(), 3);
    // No coupler.
    EXPECT_TRUE(window.lblNoCoupler->isVisibleTo(&window));
    EXPECT_FALSE(window.grdCouplerDetails->isVisibleTo(&window));
    EXPECT_FALSE(window.pnlCouplerName->isVisibleTo(&window));
    EXPECT_FALSE(window.imgCoupler->isVisibleTo(&window));
    EXPECT_TRUE(window.imgCDNHolder->isVisibleTo(&window));
    for (int i = 0; i <= 5; ++i)
        EXPECT_FALSE(window.imgSlot[i]->isVisibleTo(&window));
    // The image is there for a person to look at; no check compares it.
    window.grab().save(testsupport::LookPath(QStringLiteral("frmSystemDetails.png")));
}

TEST_F(SystemDetails, LinksOpenAndReplies)
{
    // Has to be set before the window is built, since the checks read the label, picture and
    // history grid straight after construction.
    CommunicationsOpen = true;
    frmSystemDetails window;
    EXPECT_EQ(window.lblCommState->text(), "Active");
    EXPECT_EQ(ImagePicture(window.picCommunications), 2226);
    EXPECT_TRUE(window.grdSysHistory->isVisibleTo(&window));
    EXPECT_FALSE(window.lblNoSysHistory->isVisibleTo(&window));
    // Row 0 is the heading, the ranges start on row 1, "Total" is on row 11 and one more row
    // follows it. The value column stays blank until FillHistoryValues runs.
    EXPECT_EQ(window.grdSysHistory->rowCount(), 13);
    EXPECT_EQ(Cell(window.grdSysHistory, 0, 0), "Pulse Range(kV)");
    EXPECT_EQ(Cell(window.grdSysHistory, 0, 1), "Executed");
    EXPECT_EQ(Cell(window.grdSysHistory, 1, 0), "0-1 ");
    EXPECT_EQ(Cell(window.grdSysHistory, 11, 0), "Total");
    EXPECT_EQ(Cell(window.grdSysHistory, 1, 1), "");
    EXPECT_EQ(ColumnWidthTwips(window.grdSysHistory, 0), 1560);
    EXPECT_EQ(ColumnWidthTwips(window.grdSysHistory, 1), 840);

    // The reply is split at commas: the third field is the serial number and the fourth the
    // firmware version.
    window.ShowIdentity("Harlund,KYV Rask,SN42,FW3.1");
    EXPECT_EQ(window.lblSerialNumber->text(), "Serial Number    :   SN42");
    EXPECT_EQ(window.lblFirmware->text(), "Firmware Version :   FW3.1");
    frmSystemDetails other;
    // A reply of two fields has no serial number, so the label keeps its plain caption. This needs
    // a second window, because the first already shows SN42.
    other.ShowIdentity("Harlund,KYV Rask");
    EXPECT_EQ(other.lblSerialNumber->text(), "Serial Number");

    // Each field gives its leading number and goes one row further down, from row 1. In " 12abc"
    // the space is skipped and reading stops at the "a", which leaves 12.
    window.FillHistoryValues(" 12abc,7");
    EXPECT_EQ(Cell(window.grdSysHistory, 1, 1), "12");
    EXPECT_EQ(Cell(window.grdSysHistory, 2, 1), "7");
    // Fifteen values meet twelve rows below the heading: the twelfth lands on row 12, and 13, 14
    // and 15 are dropped without the grid growing.
    window.FillHistoryValues("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
    EXPECT_EQ(Cell(window.grdSysHistory, 12, 1), "12");
    EXPECT_EQ(window.grdSysHistory->rowCount(), 13);
}

TEST_F(SystemDetails, FirstItemIsListedToo)
{
    // With the base item gone, the test type stands at position 1. A search that took the first
    // item to be the base and began at the second would miss it.
    system_->Flush();
    auto first = system_->AddInstrument("A", "A", "10");
    first->SetPulseDescription("FIRST TYPE");
    first->SetVersion("3.0");
    frmSystemDetails window;
    EXPECT_EQ(Cell(window.grdSysdetails, 1, 0), "FIRST TYPE");
    EXPECT_EQ(Cell(window.grdSysdetails, 1, 1), "3.0");
    EXPECT_EQ(window.grdSysdetails->rowCount(), 3);
}

// A list longer than the grid opens at its heading, shown.
TEST_F(SystemDetails, ALongListOpensAtItsHeading)
{
    // Twelve more types, numbered 20 to 31, join the one from SetUp, which makes the list longer
    // than the grid can show.
    for (int i = 0; i < 12; ++i)
        system_->AddInstrument(QStringLiteral("T%1").arg(i), QStringLiteral("T%1").arg(i), QString::number(20 + i))
            ->SetPulseDescription(QStringLiteral("TYPE %1").arg(i));
    frmSystemDetails window;
    window.show();
    // Layout and scrolling settle only once events have run, so the positions are read after this.
    QApplication::processEvents();
    EXPECT_GT(window.grdSysdetails->rowCount(), 10);
    // rowAt(0) gives the row at the top pixel of the viewport, so 0 means the heading is in view
    // there.
    EXPECT_EQ(window.grdSysdetails->rowAt(0), 0);
    EXPECT_EQ(window.grdSysdetails->verticalScrollBar()->value(), 0);
}

TEST_F(SystemDetails, TestTypeGridWidths)
{
    system_->Flush();
    system_->AddInstrument("Base", "BASE", "1");
    frmSystemDetails only;
    // With just the base item there is no test type to list, and 120 twips remain. The same 120
    // comes on top of the columns below: 3120 + 840 + 120 = 4080.
    EXPECT_EQ(WidthTwips(only.grdSysdetails), 120);

    system_->Flush();
    system_->AddInstrument("Base", "BASE", "1");
    auto a = system_->AddInstrument("A", "A", "10");
    a->SetPulseDescription(QString(20, 'a'));
    a->SetVersion("1.00");
    auto b = system_->AddInstrument("B", "B", "11");
    b->SetPulseDescription(QString(25, 'b'));
    b->SetVersion("2.00");
    frmSystemDetails window;
    EXPECT_EQ(ColumnWidthTwips(window.grdSysdetails, 0), 3120);
    EXPECT_EQ(ColumnWidthTwips(window.grdSysdetails, 1), 840);
    EXPECT_EQ(WidthTwips(window.grdSysdetails), 4080);

    // The text grows by 15 letters, yet the grid grows by just 285 twips, from 4080 to 4365. At
    // the 3120 twips taken by 25 letters above, 15 more would need about 1870, so the width is
    // held back for long texts.
    b->SetPulseDescription(QString(40, 'b'));
    frmSystemDetails wide;
    EXPECT_EQ(WidthTwips(wide.grdSysdetails), 4365);
}

TEST_F(SystemDetails, CouplerPresent)
{
    PresentCoupler();
    frmSystemDetails window;
    EXPECT_FALSE(window.lblNoCoupler->isVisibleTo(&window));
    EXPECT_TRUE(window.grdCouplerDetails->isVisibleTo(&window));
    EXPECT_EQ(window.pnlCouplerName->text(), "Name : CDN VAK");
    EXPECT_EQ(window.pnlCouplerVersion->text(), "Version : 2.1");
    EXPECT_EQ(window.pnlCouplertype->text(), "Type : EXT");
    EXPECT_EQ(Cell(window.grdCouplerDetails, 0, 0), "Coupler Description");
    EXPECT_EQ(Cell(window.grdCouplerDetails, 1, 0), "L1-PE");
    EXPECT_EQ(Cell(window.grdCouplerDetails, 2, 0), "N-PE");
    EXPECT_TRUE(window.imgCoupler->isVisibleTo(&window));
    // The coupler is named "CDN VAK" with a space while the model's tag has none, so the window
    // has to match the two despite the space.
    EXPECT_EQ(ImagePicture(window.imgCoupler), ModelByTag("CDNVAK")->code);
    window.grab().save(testsupport::LookPath(QStringLiteral("frmSystemDetails-coupler.png")));
}

TEST_F(SystemDetails, Printout)
{
    frmSystemDetails window;
    window.cmdPrint->click();
    // The click returns after the document has ended, so the recording is complete here. The
    // ASSERT checks stop the test before texts[0] could be read from an empty list.
    ASSERT_EQ(printer_->DocumentsEnded(), 1);
    const QList<platform::printer::PrintedText>& texts = printer_->Texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts[0].text, "KYV Rask System Details ");
    // Tab 28 leaves 27 full columns before the text, so x is 27 × 110 = 2970.
    EXPECT_EQ(texts[0].x, 27 * 110.0); // tab 28 in 11-point columns
    EXPECT_TRUE(texts[0].font.bold);
    EXPECT_TRUE(texts[0].font.underline);
    EXPECT_EQ(texts[0].font.size, 13);
    QStringList all;
    for (const auto& t : texts)
        all << t.text;
    const QStringList headings = {"Instrument Details", "Software Details", "General Details", "System History",
                                  "System Details", "Coupler Details"};
    // Checks the order of the headings. Starting at -1 lets a heading at index 0 pass, while a
    // missing one makes indexOf return -1, which is not greater than -1 or any later index.
    int last = -1;
    for (const QString& heading : headings) {
        // indexOf compares whole entries, so the title line, which also contains "System Details",
        // is not taken for the heading of that name.
        const int at = all.indexOf(heading);
        EXPECT_GT(at, last) << heading.toStdString();
        last = at;
    }
    EXPECT_TRUE(all.contains("System Type    System Live         Communications : Inactive"));
    EXPECT_TRUE(all.contains("System History details not available"));
    EXPECT_TRUE(all.contains("No Coupler present in the System"));
    EXPECT_TRUE(all.contains("Pelmar    6.00"));
    EXPECT_TRUE(all.contains("AC VOLTAGE DIPS"));
    EXPECT_TRUE(printer_->Pictures().isEmpty());

    // With the pictures ticked the system and coupler pictures follow.
    PresentCoupler();
    frmSystemDetails withCoupler;
    withCoupler.chkPrintBitmaps->setChecked(true);
    // Drops the first document's recording, so the two pictures counted below belong to the second
    // print alone.
    printer_->Clear();
    withCoupler.cmdPrint->click();
    ASSERT_EQ(printer_->Pictures().size(), 2);
    EXPECT_EQ(printer_->Pictures()[0].rect.topLeft(), QPoint(2800, 2100));
    EXPECT_EQ(printer_->Pictures()[1].rect.topLeft(), QPoint(2900, 4000));
    EXPECT_EQ(printer_->Pictures()[0].picture.pixelColor(5, 5), QColor(Qt::white));
    // The printed picture has a white ground, but the box in the window must be grey once printing
    // is over.
    EXPECT_EQ(withCoupler.Picture2->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
}

TEST_F(SystemDetails, PrintoutToPdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("systemdetails.pdf"));
    auto pdf = std::make_shared<platform::printer::PagePrinter>();
    pdf->SetPdfFile(path);
    // Takes the place of the recording printer from SetUp, so this test can judge just the file
    // and not the printed texts.
    platform::printer::SetSystemPrinter(pdf);
    frmSystemDetails window;
    window.chkPrintBitmaps->setChecked(true);
    window.cmdPrint->click();
    QFile file(path);
    ASSERT_TRUE(file.exists());
    EXPECT_GT(file.size(), 1000);
    file.remove();
}

// Raises its error as the document begins, so a print run fails before it has put out any text.
class FailingPrinter : public CapturePrinter {
protected:
    void BeginDocument() override { throw VbError(482, "Printer error"); }
};

TEST_F(SystemDetails, NoPrinterIsReportedAndTheWindowStays)
{
    platform::printer::SetSystemPrinter(std::make_shared<FailingPrinter>());
    frmSystemDetails window;
    window.show();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    // The window has to catch the error within its own click handling, because Qt does not support
    // exceptions leaving a slot.
    window.cmdPrint->click();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown()[0].prompt.contains("Printer error"));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SystemDetails, ListBarItem)
{
    // An empty system has nothing to show, so the call answers with a message box and opens no
    // window.
    system_->Flush();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ShowSystemDetails();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown()[0].prompt.contains("System Details")) << Shown()[0].prompt.toStdString();
    EXPECT_EQ(OpenSystemDetails(), nullptr);

    system_->AddInstrument("A", "A", "10");
    bool wasOpen = false;
    // The timer is set before the call because a modal window holds ShowSystemDetails until it
    // closes. The callback runs in the event loop of that wait, notes the window's state and
    // closes it; without the click the test would never go on.
    QTimer::singleShot(0, [&] {
        frmSystemDetails* window = OpenSystemDetails();
        wasOpen = window && window->isModal() && window->isVisible();
        if (window)
            window->cmdClose->click();
    });
    ShowSystemDetails();
    EXPECT_TRUE(wasOpen);
    EXPECT_EQ(OpenSystemDetails(), nullptr);
    // Still the one message from the empty system: the second call opened the window without a
    // box.
    EXPECT_EQ(Shown().size(), 1);
}

} // namespace
