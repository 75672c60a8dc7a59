/*
 * Log lines are made by FormatLogLine and shown by LogTheCommands, which creates the one log
 * window on demand and adds to its list. The tests follow that list through numbering, overflow,
 * clearing, closing, printing and resizing. The window is shared by the whole process, so the
 * fixture closes it before and after each test, and a test fetches it through Existing() only
 * after a line has been logged.
 */
#include "SerialTestSupport.h"

#include "platform/printer/Printer.h"

#include <QPushButton>
#include <QTest>

using namespace transporttest;

namespace {

class TXRXLogTest : public ::testing::Test {
protected:
    void SetUp() override { CloseLogWindow(); }
    void TearDown() override { CloseLogWindow(); }
};

TEST_F(TXRXLogTest, LineFormat)
{
    const QString six(6, QLatin1Char(' '));
    const QString ten(10, QLatin1Char(' '));
    struct Case {
        double number;
        QString word, text, resource, label, direction, expected;
    };
    // The label takes the place of the resource name, which shows only when the label is empty. A
    // direction that is not known ("anything") is written like OUT, and the text goes in
    // unchanged, with its line feed.
    const Case cases[] = {
        {3, "IEEE", "VOLT?\n", "GPIB0::5::INSTR", "AC Source", "OUT",
         "[3]" + ten + "TX >>" + six + "IEEE" + six + "AC Source" + six + "VOLT?\n"},
        {0, "RS232", "230", "ASRL1::INSTR", "AC Switch", "IN",
         "[0]" + ten + " RX <<" + six + "RS232" + six + "AC Switch" + six + "230"},
        {12, "RS232", "", "ASRL2::INSTR", "", "RETRY",
         "[12]" + ten + " RETRY " + six + "RS232" + six + "ASRL2::INSTR" + six},
        {32000, "IEEE", "X", "GPIB0::1::INSTR", "", "anything",
         "[32000]" + ten + "TX >>" + six + "IEEE" + six + "GPIB0::1::INSTR" + six + "X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLogLine(c.number, c.word, c.text, c.resource, c.label, c.direction), c.expected);
}

TEST_F(TXRXLogTest, LoggingOffShowsNoWindow)
{
    LogTheCommands(false, "RS232", "X", "ASRL1::INSTR", "", "OUT");
    EXPECT_EQ(frmTXRXLog::Existing(), nullptr);
}

TEST_F(TXRXLogTest, FirstLineCreatesAndShowsTheWindowAndLinesCountOnAcrossTransports)
{
    LogTheCommands(true, "RS232", "A", "ASRL1::INSTR", "AC Source", "OUT");
    LogTheCommands(true, "IEEE", "B", "GPIB0::5::INSTR", "Scope", "IN");
    frmTXRXLog* window = frmTXRXLog::Existing();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Communications Log"));
    const QStringList lines = window->Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[0] ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[1] ")));
    EXPECT_EQ(window->lstTXRX()->currentRow(), 1); // the newest line is selected
}

TEST_F(TXRXLogTest, ListIsEmptiedWhenItHoldsMoreThan32000Lines)
{
    // One logged line and 31,999 fillers make exactly 32,000 rows. The fillers go straight into
    // the list because only the row count matters here.
    LogTheCommands(true, "RS232", "first", "ASRL1::INSTR", "", "OUT");
    QListWidget* list = frmTXRXLog::Existing()->lstTXRX();
    QStringList filler;
    for (int i = 1; i < 32000; ++i)
        filler << QStringLiteral("line %1").arg(i);
    list->addItems(filler);
    ASSERT_EQ(list->count(), 32000);
    // The count is tested before the line is added, and 32,000 is not more than 32,000, so this
    // line stays and takes number 32000. The next call finds 32,001 rows, empties the list and
    // starts again at [0].
    LogTheCommands(true, "RS232", "still kept", "ASRL1::INSTR", "", "OUT");
    EXPECT_EQ(list->count(), 32001);
    EXPECT_TRUE(list->item(32000)->text().startsWith(QStringLiteral("[32000]")));
    LogTheCommands(true, "RS232", "after the cap", "ASRL1::INSTR", "", "OUT");
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("[0]")));
    EXPECT_TRUE(list->item(0)->text().endsWith(QStringLiteral("after the cap")));
}

TEST_F(TXRXLogTest, ClearEmptiesAndClosingDiscardsTheLines)
{
    LogTheCommands(true, "RS232", "A", "ASRL1::INSTR", "", "OUT");
    LogTheCommands(true, "RS232", "B", "ASRL1::INSTR", "", "OUT");
    frmTXRXLog* window = frmTXRXLog::Existing();
    // The button is found by its Qt object name, so renaming it makes findChild return null.
    QTest::mouseClick(window->findChild<QPushButton*>("cmdClear"), Qt::LeftButton);
    EXPECT_EQ(window->lstTXRX()->count(), 0);
    LogTheCommands(true, "RS232", "C", "ASRL1::INSTR", "", "OUT");
    EXPECT_TRUE(window->Lines().first().startsWith(QStringLiteral("[0]")));
    window->close();
    // Existing() has to forget the window as soon as close() returns, since no event loop runs in
    // between. From here on `window` must not be used.
    EXPECT_EQ(frmTXRXLog::Existing(), nullptr);
    LogTheCommands(true, "RS232", "D", "ASRL1::INSTR", "", "OUT");
    ASSERT_NE(frmTXRXLog::Existing(), nullptr);
    EXPECT_EQ(frmTXRXLog::Existing()->Lines().size(), 1);
    EXPECT_TRUE(frmTXRXLog::Existing()->Lines().first().endsWith(QStringLiteral("D")));
}

TEST_F(TXRXLogTest, PrintPrintsEveryLineFromTheFirst)
{
    // The test keeps its own share of the capture so that it can read the texts after the click
    // has printed them.
    auto capture = std::make_shared<platform::printer::CapturePrinter>();
    platform::printer::SetSystemPrinter(capture);
    for (const char* text : {"one", "two", "three"})
        LogTheCommands(true, "RS232", text, "ASRL1::INSTR", "", "OUT");
    frmTXRXLog* window = frmTXRXLog::Existing();
    QTest::mouseClick(window->findChild<QPushButton*>("cmdPrint"), Qt::LeftButton);
    QStringList printed;
    for (const auto& text : capture->Texts())
        printed << text.text;
    EXPECT_EQ(printed, window->Lines());
    EXPECT_EQ(printed.size(), 3);
    EXPECT_EQ(capture->DocumentsEnded(), 1);
    // The system printer is set for the whole process, so the capture is taken out before later
    // tests run.
    platform::printer::SetSystemPrinter(nullptr);
}

TEST_F(TXRXLogTest, ResizeFitsTheListToTheWindow)
{
    LogTheCommands(true, "RS232", "A", "ASRL1::INSTR", "", "OUT");
    frmTXRXLog* window = frmTXRXLog::Existing();
    QListWidget* list = window->lstTXRX();
    // Divisions are in whole numbers: 570 / 15 is 38, 200 / 15 is 13 and 1000 / 15 is 66. At 600
    // by 400 the list is thus 587 wide and 334 high.
    EXPECT_EQ(list->y(), 570 / 15);
    window->resize(600, 400);
    EXPECT_EQ(list->width(), 600 - 200 / 15);
    EXPECT_EQ(list->height(), 400 - 1000 / 15);
    // The width still follows, to 87, but 50 - 66 would be negative, so the height stays at 334.
    window->resize(100, 50); // too small for the list's height: kept
    EXPECT_EQ(list->width(), 100 - 200 / 15);
    EXPECT_EQ(list->height(), 400 - 1000 / 15);
}

} // namespace
