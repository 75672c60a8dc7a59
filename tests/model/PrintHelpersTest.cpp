/*
 * Checks text wrapping, the printing of fields, tables and page footers, and the PDF printer.
 * PrintField and PrintTable write to a printer object or, when given a null one, to an open file
 * number, so results are read back either as file text or as the texts a capture printer recorded
 * with position, page and font. The alignment, footer and centring helpers take no printer and
 * work on the current system printer, which has to be in place first. PrintPageNumber is shared
 * state too: a footer prints it and raises it by one.
 */
#include "PrintTestSupport.h"

#include "common/VbError.h"
#include "tests/support/FullDisk.h"
#include "vantor/base/PrintHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <ostream>

using platform::printer::CapturePrinter;
using platform::printer::PrintedText;

namespace {

struct WrapCase {
    const char* name;
    QString text;
    int width;
    // The last element is kept free: 51 leaves room for 50 lines and 1 leaves room for none.
    int arraySize;
    // When true, a line feed right after a carriage return does not break the line again, so "a"
    // and "b" with both between them give two lines, not three.
    bool lineFeedSwitch;
    int expected;
    QStringList lines;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// WrapCase; without it a failing case would be shown as raw bytes.
void PrintTo(const WrapCase& c, std::ostream* out)
{
    *out << c.name << " (width " << c.width << ")";
}

class WrapTextCases : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTextCases, StoresTheExpectedLines)
{
    const WrapCase& c = GetParam();
    QStringList lines(c.arraySize);
    const int result = WrapText(c.text, c.width, lines, std::nullopt, std::nullopt, c.lineFeedSwitch);
    EXPECT_EQ(result, c.expected);
    for (int i = 0; i < c.lines.size(); ++i)
        EXPECT_EQ(lines.value(i), c.lines[i]) << "line " << i;
    // Nothing is stored beyond the lines counted.
    for (int i = std::max(result, 0); i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].isEmpty()) << "line " << i;
}

const QString CR = QStringLiteral("\r");
const QString LF = QStringLiteral("\n");

// Words are put back together with one blank and a hyphen ends a word, so "ab-cd" comes out as
// "ab- cd" although it would fit unchanged. A word longer than the line is cut one short of the
// width: "abcdefgh" at width 5 gives "abcd" and "efgh". With three elements "a b c" stores two
// lines and loses the "c". The names become part of the test names, so they must be unique and
// free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    PrintHelpers, WrapTextCases,
    ::testing::Values(
        WrapCase{"TwoWordsAtWidthFive", "abc def", 5, 51, true, 2, {"abc", "def"}},
        WrapCase{"WordsThatFitShareALine", "abc de", 10, 51, true, 1, {"abc de"}},
        WrapCase{"HyphenEndsAWord", "ab-cd", 10, 51, true, 1, {"ab- cd"}},
        WrapCase{"HyphenBeforeADigit", "x -5", 10, 51, true, 1, {"x - 5"}},
        WrapCase{"CrLfBreaksOnce", "a" + CR + LF + "b", 10, 51, true, 2, {"a", "b"}},
        WrapCase{"CrLfBreaksTwiceWithoutTheSwitch", "a" + CR + LF + "b", 10, 51, false, 3, {"a", "", "b"}},
        WrapCase{"TrailingCrLfStoresAnEmptyLine", "a" + CR + LF, 10, 51, true, 2, {"a", ""}},
        WrapCase{"OneLeadingBlankDropped", " abc", 10, 51, true, 1, {"abc"}},
        WrapCase{"TwoLeadingBlanksStay", "  abc", 10, 51, true, 1, {"  abc"}},
        WrapCase{"SwitchCarriesToTheNextLine", " a" + CR + " b", 10, 51, true, 2, {"a", "  b"}},
        WrapCase{"LongWordCutAtWidthLessOne", "abcdefgh", 5, 51, true, 2, {"abcd", "efgh"}},
        WrapCase{"LongWordAfterALine", "xy abcdefg", 5, 51, true, 3, {"xy", "abcd", "efg"}},
        WrapCase{"EmptyText", "", 10, 51, true, -1, {}},
        WrapCase{"WidthBelowOne", "abc", 0, 51, true, -1, {}},
        WrapCase{"RoomForNoLine", "abc", 10, 1, true, -1, {}},
        WrapCase{"LastElementNeverFilled", "a b c", 1 + 1, 3, true, 2, {"a", "b"}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// Eighty lines go in and "line49" is the last one kept; the result of 50 does not tell that thirty
// were lost.
TEST(PrintHelpers, WrapTextStoresAtMostFiftyLinesIntoZeroToFifty)
{
    QString text;
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("line%1\r\n").arg(i);
    QStringList lines(51);
    EXPECT_EQ(WrapText(text, 100, lines), 50);
    EXPECT_EQ(lines[49], QStringLiteral("line49"));
    EXPECT_TRUE(lines[50].isEmpty());
}

TEST(PrintHelpers, WrapTextWrapsAtMostWidthTimesLinesCharacters)
{
    // Width 4 and two lines: only the first 8 characters are read.
    QStringList lines(3);
    // The eight characters end with "ef", which would need a third line. It is dropped and the
    // result is 2, not -1, so running out of lines is not reported as a failure.
    EXPECT_EQ(WrapText(QStringLiteral("ab cd efgh"), 4, lines), 2);
    EXPECT_EQ(lines[0], QStringLiteral("ab"));
    EXPECT_EQ(lines[1], QStringLiteral("cd"));
}

// The bounds 1 to 5 promise more than the three elements hold. "aa" and "bb" land in elements 1
// and 2, "cc" would need element 3, and the call gives -1. After -1 the array may therefore be
// partly filled.
TEST(PrintHelpers, WrapTextIntoTooSmallArrayKeepsWhatItStored)
{
    QStringList lines(3);
    EXPECT_EQ(WrapText(QStringLiteral("aa bb cc"), 3, lines, 1, 5), -1);
    EXPECT_EQ(lines[1], QStringLiteral("aa"));
    EXPECT_EQ(lines[2], QStringLiteral("bb"));
}

// ---------------------------------------------------------------- fields

struct FileFieldCase {
    int tab;
    int column; // where the text lands, counted from 1
};

void PrintTo(const FileFieldCase& c, std::ostream* out)
{
    *out << "tab " << c.tab << " to column " << c.column;
}

class PrintFieldFileColumns : public ::testing::TestWithParam<FileFieldCase> {};

// A null printer with an open file number selects file output. Tab 25 lands in column 13, which
// means twelve blanks before the "X"; bold, size and underline leave no trace in the file.
TEST_P(PrintFieldFileColumns, TabMapsToFileColumn)
{
    const FileFieldCase c = GetParam();
    const QString text = PrintToText([&](qint16 file) {
        PrintField(nullptr, file, QStringLiteral("X"), c.tab, true, true, 13, true);
    });
    EXPECT_EQ(text, QString(c.column - 1, QLatin1Char(' ')) + QStringLiteral("X\r\n"));
}

// File columns are not a fixed fraction of the tab: 7 goes to column 1 although 6 goes to column
// 4. On an empty line, tabs of 0 and below start at column 1.
INSTANTIATE_TEST_SUITE_P(PrintHelpers, PrintFieldFileColumns,
                         ::testing::Values(FileFieldCase{7, 1}, FileFieldCase{6, 4}, FileFieldCase{25, 13},
                                           FileFieldCase{32, 17}, FileFieldCase{34, 19}, FileFieldCase{39, 22},
                                           FileFieldCase{57, 34}, FileFieldCase{62, 37}, FileFieldCase{77, 47},
                                           FileFieldCase{97, 61}, FileFieldCase{1, 1}, FileFieldCase{0, 1},
                                           FileFieldCase{-3, 1}));

// Tab 25 is file column 13, so seven blanks follow "Name:". A tab of 0 means straight after the
// last text. "next" belongs in column 1, behind the current position, and so starts a new line
// although no field asked for one.
TEST(PrintHelpers, FileFieldsFollowEachOtherAndWrapBackToTheirTab)
{
    const QString text = PrintToText([](qint16 file) {
        PrintField(nullptr, file, QStringLiteral("Name:"), 7, false, true, 11, false);
        PrintField(nullptr, file, QStringLiteral("value"), 25, false, false, 11, false);
        PrintField(nullptr, file, QStringLiteral("+more"), 0, false, false, 11, false);
        PrintField(nullptr, file, QStringLiteral("next"), 7, false, true, 11, false);
        PrintNewLine(nullptr, file);
    });
    EXPECT_EQ(text, QStringLiteral("Name:       value+more\r\nnext\r\n"));
}

// An empty text with tab 0 is a way to end a line: "b" lands on the second line with the new-line
// argument false throughout.
TEST(PrintHelpers, EmptyFieldWithoutTabEndsTheLineWhateverNewLineSays)
{
    const QString text = PrintToText([](qint16 file) {
        PrintField(nullptr, file, QStringLiteral("a"), 7, false, false, 11, false);
        PrintField(nullptr, file, QString(), 0, false, false, 11, false);
        PrintField(nullptr, file, QStringLiteral("b"), 7, false, false, 11, false);
    });
    EXPECT_EQ(text, QStringLiteral("a\r\nb"));
}

TEST(PrintHelpers, EmptyFieldWithTabOnlyMovesToTheTabItselfInAFile)
{
    const QString text = PrintToText([](qint16 file) {
        PrintField(nullptr, file, QString(), 7, true, false, 11, false);
        PrintField(nullptr, file, QStringLiteral("b"), 0, false, false, 11, false);
    });
    // Column 7 (not converted), and no line end although one was asked for.
    EXPECT_EQ(text, QStringLiteral("      b"));
}

TEST(PrintHelpers, FieldOnAFileNumberNotOpenRaisesAnError)
{
    try {
        PrintField(nullptr, 77, QStringLiteral("a"), 7, false, false, 11, false);
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), 52);
    }
}

// Columns are measured in one fixed character and not in the field's own font, so tab 25 is 24 *
// 110 = 2640 twips for the 13-point and the 10-point text alike. Measured in their own fonts, the
// two would not line up.
TEST(PrintHelpers, FieldsOfDifferentSizesAtOneTabStartAtTheSameX)
{
    ScopedCapturePrinter printer;
    PrintField(printer.get(), 0, QStringLiteral("big"), 25, true, false, 13, false);
    PrintField(printer.get(), 0, QStringLiteral("small"), 25, true, true, 10, false);
    printer->EndDoc();
    const auto& texts = printer->Texts();
    ASSERT_EQ(texts.size(), 2);
    // 24 columns of an 11-point bold character.
    EXPECT_DOUBLE_EQ(texts[0].x, 24 * 110.0);
    EXPECT_DOUBLE_EQ(texts[1].x, texts[0].x);
    EXPECT_GT(texts[1].y, texts[0].y);
    EXPECT_EQ(texts[0].font.size, 13.0);
    EXPECT_FALSE(texts[0].font.bold);
    EXPECT_EQ(texts[1].font.size, 10.0);
    EXPECT_TRUE(texts[1].font.bold);
}

TEST(PrintHelpers, ObjectFieldLeftOfThePositionStartsANewLine)
{
    ScopedCapturePrinter printer;
    PrintField(printer.get(), 0, QStringLiteral("a long text here"), 7, false, true, 11, true);
    PrintField(printer.get(), 0, QStringLiteral("b"), 7, false, false, 11, false);
    PrintField(printer.get(), 0, QString(), 0, false, false, 11, false);
    printer->EndDoc();
    const auto& texts = printer->Texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].line, 0);
    EXPECT_TRUE(texts[0].font.underline);
    EXPECT_EQ(texts[1].line, 1);
    EXPECT_DOUBLE_EQ(texts[1].x, 6 * 110.0);
    EXPECT_EQ(printer->RenderLines(), (QStringList{"      a long text here", "      b"}));
}

// Where the font is wider than the layout was drawn for, a text may reach
// the next field's column: the field then follows it one blank apart on the
// same line; a column at or left of where the last text began is still
// reached on the next line. (Capture printer: 110 twips to a character.)
TEST(PrintHelpers, ObjectFieldsNeverRunTogether)
{
    // Seventeen characters from column 7 end in column 23 and leave 24 free, so "b" gets its own
    // column 25. Eighteen end in column 24 and move "b" to 26, which is x = 25 * 110; twenty end
    // in 26 and move it to 28.
    const struct {
        const char* first; // at column 7
        int tab;           // of the second field, "b"
        int line;
        double x;
    } cases[] = {
        {"12345678901234567", 25, 0, 24 * 110.0},        // ends a column before: its own column
        {"123456789012345678", 25, 0, 25 * 110.0},       // ends at the column: one blank after it
        {"12345678901234567890", 25, 0, 27 * 110.0},     // runs over it: one blank after it
        {"1234", 7, 1, 6 * 110.0},                       // its own column again: the next line
        {"1234", 5, 1, 4 * 110.0},                       // left of it: the next line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ScopedCapturePrinter printer;
        PrintField(printer.get(), 0, QString::fromLatin1(c.first), 7, false, true, 11, false);
        PrintField(printer.get(), 0, QStringLiteral("b"), c.tab, false, false, 11, false);
        printer->EndDoc();
        const auto& texts = printer->Texts();
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[1].line, c.line);
        EXPECT_DOUBLE_EQ(texts[1].x, c.x);
    }
}

// A text that would cross the right edge of the page goes on at its column
// on the next line, cut after a blank or a path separator where one fits.
TEST(PrintHelpers, ObjectFieldsStayInsideThePage)
{
    ScopedCapturePrinter printer; // 105 columns of 110 twips
    const double width = printer->ScaleWidth();
    ASSERT_DOUBLE_EQ(width, 105 * 110.0);
    // Column 90 leaves room for 16 characters.
    PrintField(printer.get(), 0, QStringLiteral("name: /bench/tests/LONG.PLS"), 90, true, false, 11, false);
    PrintField(printer.get(), 0, QString(110, QLatin1Char('x')), 1, true, false, 11, false);
    printer->EndDoc();
    const QString indent(89, QLatin1Char(' '));
    // "name: /bench/" has 13 of the 16 characters that fit, and adding "tests/" would make 19, so
    // the cut comes after the second slash. The run of 110 letters offers no place to break and is
    // cut at the page's 105 columns, leaving 5.
    EXPECT_EQ(printer->RenderLines(), (QStringList{indent + "name: /bench/", indent + "tests/LONG.PLS",
                                                   QString(105, QLatin1Char('x')), QString(5, QLatin1Char('x'))}));
    for (const auto& t : printer->Texts())
        EXPECT_LE(t.x + t.text.size() * 110.0, width) << t.text.toStdString();

    // A page narrower than 105 average characters narrows the columns.
    ScopedCapturePrinter narrow;
    // A page of 5775 twips split into 105 columns gives 55 each, half of the usual 110, so tab 97
    // starts at 96 * 55 = 5280.
    narrow->SetPageSize(105 * 55.0, 15000);
    PrintField(narrow.get(), 0, QStringLiteral("U"), 97, true, true, 11, false);
    ASSERT_EQ(narrow->Texts().size(), 1);
    EXPECT_DOUBLE_EQ(narrow->Texts()[0].x, 96 * 55.0);
}

// While pages are numbered, a page the printer starts by itself gets its
// footer at its foot first, and nothing else is printed in the footer's room.
TEST(PrintHelpers, PagesStartedByThePrinterAreNumbered)
{
    ScopedCapturePrinter printer;
    printer->SetPageSize(11000, 20 * 264.0); // twenty 11-point lines
    PrintPageNumber = 1;
    // A break prints the footer of the page being left. The last page sees no break, so
    // PrintPageFooter is called for it before the numbering is switched off.
    NumberPagesOnBreaks(true);
    // The page is 5280 twips high and the footer keeps 990 of them, so at most sixteen lines of
    // 264 fit above it. Thirty lines need two pages, and the page number ends at 3.
    for (int i = 1; i <= 30; ++i)
        PrintField(printer.get(), 0, QStringLiteral("line %1").arg(i), 7, true, false, 11, false);
    PrintPageFooter();
    NumberPagesOnBreaks(false);
    printer->EndDoc();
    QStringList footers;
    double lowestText = 0;
    for (const auto& t : printer->Texts()) {
        if (t.text.startsWith(QLatin1String("Page ")))
            footers << QStringLiteral("%1:%2").arg(t.page).arg(t.text);
        else if (t.page == 1)
            lowestText = std::max(lowestText, t.y + 264.0);
    }
    EXPECT_EQ(footers, (QStringList{"1:Page 1", "2:Page 2"}));
    EXPECT_EQ(PrintPageNumber, 3);
    // The footer's room: 30 twips, three lines and its own, of 10 points.
    EXPECT_LE(lowestText, 20 * 264.0 - (30 + 4 * 240.0));
    EXPECT_EQ(printer->Texts().back().text, QStringLiteral("Page 2"));
}

// File number 0 means printer output, so it is the null printer that raises the error here.
TEST(PrintHelpers, ObjectFieldWithoutAnObjectIsError91)
{
    try {
        PrintField(nullptr, 0, QStringLiteral("a"), 7, false, false, 11, false);
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), 91);
    }
}

// ---------------------------------------------------------------- tables

struct BoldListCase {
    const char* list;
    QList<int> rows;
    QList<int> columns;
};

void PrintTo(const BoldListCase& c, std::ostream* out)
{
    *out << "\"" << c.list << "\"";
}

class BoldCellLists : public ::testing::TestWithParam<BoldListCase> {};

TEST_P(BoldCellLists, Parse)
{
    const auto [rows, columns] = ParseBoldCellList(QString::fromLatin1(GetParam().list));
    EXPECT_EQ(rows, GetParam().rows);
    EXPECT_EQ(columns, GetParam().columns);
}

// Numbers alternate between row and column, so "2,3,4" reads as rows 2 and 4 and column 3. A 0
// takes its turn but adds nothing, which lets "0,2" name a column alone. An empty or blank entry
// ends the list: in "1,,2" the 2 is not taken.
INSTANTIATE_TEST_SUITE_P(PrintHelpers, BoldCellLists,
                         ::testing::Values(BoldListCase{"1,1", {1}, {1}}, BoldListCase{"0,2", {}, {2}},
                                           BoldListCase{"1,,2", {1}, {}}, BoldListCase{" 2 , 3 ,4", {2, 4}, {3}},
                                           BoldListCase{"", {}, {}}, BoldListCase{"1, ,3", {1}, {}}));

QList<QStringList> SampleCells()
{
    return {{"", "", ""}, {"", "Name", "Value"}, {"", "A", "1"}, {"", "B", "2"}};
}

// Widths, offset and bold play no part in a file. The empty column 0 gets its two blanks as well,
// so "Name" stands after four, and the empty row 0 becomes a line of six.
TEST(PrintHelpers, TableIntoAFilePutsTwoBlanksBeforeEveryCell)
{
    const QString text = PrintToText([](qint16 file) {
        PrintTable(nullptr, file, {1000, 2000}, 700, SampleCells(), QStringLiteral("1,1"), QString());
    });
    EXPECT_EQ(text, QStringLiteral("      \r\n    Name  Value\r\n    A  1\r\n    B  2\r\n"));
}

TEST(PrintHelpers, TableOnThePrinterBoldsRowOneAndColumnOne)
{
    ScopedCapturePrinter printer;
    printer->SetCurrentX(300);
    PrintTable(printer.get(), 0, {1000, 2000}, 700, SampleCells(), QStringLiteral("1,1"), QString());
    printer->EndDoc();
    QList<PrintedText> texts;
    for (const PrintedText& t : printer->Texts())
        if (!t.text.isEmpty())
            texts.append(t);
    ASSERT_EQ(texts.size(), 6);
    // Row 1 bold throughout; other rows bold only in column 1.
    EXPECT_TRUE(texts[0].font.bold);
    EXPECT_TRUE(texts[1].font.bold);
    EXPECT_TRUE(texts[2].font.bold);
    EXPECT_FALSE(texts[3].font.bold);
    // Columns 0 and 1 start at the start x; column 2 one width later; the
    // offset on top; every row starts again at the start x.
    EXPECT_DOUBLE_EQ(texts[0].x, 300 + 700);
    EXPECT_DOUBLE_EQ(texts[1].x, 300 + 700 + 1000);
    EXPECT_DOUBLE_EQ(texts[4].x, 300 + 700);
    // The empty row 0 gives an empty line before the first row.
    EXPECT_EQ(texts[0].line, 1);
}

TEST(PrintHelpers, TableWithColumnListOnlyBoldsThatColumn)
{
    ScopedCapturePrinter printer;
    PrintTable(printer.get(), 0, {1000, 2000}, 0, SampleCells(), QStringLiteral("0,2"), QStringLiteral("Left"));
    printer->EndDoc();
    for (const PrintedText& t : printer->Texts()) {
        if (t.text.isEmpty())
            continue;
        EXPECT_EQ(t.font.bold, t.text == "Value" || t.text == "1" || t.text == "2") << t.text.toStdString();
    }
    EXPECT_DOUBLE_EQ(printer->Texts().at(2).x, 1000.0); // "Left": the 1000-twip margin
}

// A table makes its own page breaks: it prints the footer, raises the page number from 4 to 5 and
// goes on at the x it started from. PagesStarted leaves out the first page, so one break reads as
// 1.
TEST(PrintHelpers, TableRowsReachingThePageFootBreakThePageAndKeepTheirX)
{
    ScopedCapturePrinter printer;
    // Room for a handful of 10-point lines (240 twips each).
    printer->SetPageSize(11000, 2400);
    printer->SetFontSize(10);
    PrintPageNumber = 4;
    QList<QStringList> cells{{"", ""}};
    for (int i = 1; i <= 7; ++i)
        cells.append({"", QStringLiteral("row%1").arg(i)});
    printer->SetCurrentX(500);
    PrintTable(printer.get(), 0, {1000}, 0, cells, QString(), QString());
    printer->EndDoc();
    EXPECT_EQ(PrintPageNumber, 5);
    EXPECT_EQ(printer->PagesStarted(), 1);
    QStringList pageTwo;
    for (const PrintedText& t : printer->Texts()) {
        if (t.text.startsWith("row")) {
            EXPECT_DOUBLE_EQ(t.x, 500.0) << t.text.toStdString();
        }
        if (t.page == 1 && t.text == "Page 4") {
            EXPECT_DOUBLE_EQ(t.x, 5500 - 300.0);
        }
        if (t.page == 2)
            pageTwo.append(t.text);
    }
    // Three blank lines open the new page before the rows go on.
    ASSERT_GE(pageTwo.size(), 4);
    EXPECT_EQ(pageTwo.mid(0, 3), (QStringList{" ", " ", " "}));
}

// ---------------------------------------------------------- page helpers

TEST(PrintHelpers, AlignmentHelpers)
{
    ScopedCapturePrinter printer;
    printer->SetPageSize(11000, 15000);
    printer->SetFontSize(10);
    EXPECT_EQ(LeftAlignX(QStringLiteral("whatever"), 250, 99), 1250);
    // 31768 plus the margin of 1000 is 32768, one more than a signed 16-bit integer holds, and the
    // result falls back to 0.
    EXPECT_EQ(LeftAlignX(QString(), 31768, 0), 0);
    // Margin 1000, offset 100 and width 2000 come off the right edge. When the width is 0 the text
    // is measured instead: four characters of 100 twips make 400.
    EXPECT_EQ(RightAlignX(QString(), 100, 2000), 11000 - 3100);
    EXPECT_EQ(RightAlignX(QStringLiteral("abcd"), 0, 0), 11000 - 400 - 1000);
    // Half the width is taken from the middle of the page. A width of 20000 would start at 5500 -
    // 10000, left of the paper, so the margin of 1000 is used.
    EXPECT_EQ(CentreAlignX(QString(), 0, 3000), 5500 - 1500);
    EXPECT_EQ(CentreAlignX(QStringLiteral("abcd"), 0, 0), 5500 - 200);
    EXPECT_EQ(CentreAlignX(QString(), 0, 20000), 1000);
}

// (2460 - 30) / 240 gives 10 whole lines, and keeping three back leaves 7. With 480 twips to go, 2
// - 3 gives -1, so a caller must expect negative results and not test for 0 alone.
TEST(PrintHelpers, LinesLeftOnPageKeepsThreeLinesAndThirtyTwips)
{
    ScopedCapturePrinter printer;
    printer->SetPageSize(11000, 2430 + 30);
    printer->SetFontSize(10); // 240-twip lines
    EXPECT_EQ(LinesLeftOnPage(), 10 - 3);
    printer->SetCurrentY(2430 - 480);
    EXPECT_EQ(LinesLeftOnPage(), -1);
}

// The height of 2430 less 30 holds ten lines of 240, and the footer starts three lines above that
// foot, at 7 * 240. The font size comes back as a whole number, 12 for 12.4, and no new page is
// started.
TEST(PrintHelpers, PageFooterGoesToTheFootAndRestoresTheSize)
{
    ScopedCapturePrinter printer;
    printer->SetPageSize(11000, 2400 + 30);
    printer->SetFontSize(12.4);
    PrintPageNumber = 1;
    PrintPageFooter();
    printer->EndDoc();
    EXPECT_EQ(PrintPageNumber, 2);
    EXPECT_EQ(printer->FontSize(), 12.0);
    ASSERT_EQ(printer->Texts().size(), 1);
    const PrintedText& footer = printer->Texts().front();
    EXPECT_EQ(footer.text, QStringLiteral("Page 1"));
    EXPECT_EQ(footer.font.size, 10.0);
    EXPECT_DOUBLE_EQ(footer.y, 7 * 240.0);
    EXPECT_EQ(printer->PagesStarted(), 0);
}

TEST(PrintHelpers, PrintCentredTrimsAndCentres)
{
    ScopedCapturePrinter printer;
    printer->SetPageSize(10000, 15000);
    printer->SetFontSize(10);
    PrintCentred(QStringLiteral("  Title  "));
    printer->EndDoc();
    ASSERT_EQ(printer->Texts().size(), 1);
    EXPECT_EQ(printer->Texts()[0].text, QStringLiteral("Title"));
    EXPECT_DOUBLE_EQ(printer->Texts()[0].x, 5000 - 250);
}

TEST(PrintHelpers, PrinterFontExistsComparesLetterCase)
{
    ScopedCapturePrinter printer;
    printer->SetFonts({"Arial", "Times New Roman"});
    EXPECT_TRUE(PrinterFontExists(QStringLiteral("Times New Roman")));
    EXPECT_FALSE(PrinterFontExists(QStringLiteral("times new roman")));
    EXPECT_FALSE(PrinterFontExists(QStringLiteral("Ms San Serif")));
}

// ---------------------------------------------------------------- printer

TEST(PrintHelpers, PagePrinterWritesAPdfFileWhole)
{
    const QString path = QDir(platform::profile::SettingsDirectory()).filePath("setup.pdf");
    auto printer = std::make_shared<platform::printer::PagePrinter>();
    printer->SetPdfFile(path);
    platform::printer::SetSystemPrinter(printer);
    PrintField(printer.get(), 0, QStringLiteral("Vantor Test Setup"), 20, true, true, 13, true);
    EXPECT_FALSE(QFile::exists(path)); // not before the document ends
    printer->NewPage();
    PrintField(printer.get(), 0, QStringLiteral("second page"), 7, true, false, 11, false);
    printer->EndDoc();
    platform::printer::SetSystemPrinter(nullptr);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Searching for "/Type /Page" also finds "/Type /Pages", the node that groups the pages, so
    // those hits are taken off again.
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 2);
    EXPECT_FALSE(QFile::exists(path + ".part"));
}

// A printout that the device could not begin (no printer takes it: Qt's
// device without a printer prints to a PDF file that has no name) fails with
// the printer's error and leaves the printer as it found it: a printout to a
// PDF file chosen afterwards is written whole, as is the next one.
TEST(PrintHelpers, AFailedPrintoutLeavesThePrinterAsItFoundIt)
{
    platform::printer::PagePrinter printer;
    printer.Device().setOutputFormat(QPrinter::PdfFormat);
    printer.Device().setOutputFileName(QString());
    try {
        printer.StartDoc();
        ADD_FAILURE() << "a document was begun without a printer";
    } catch (const VbError& error) {
        EXPECT_EQ(error.Number(), 482);
    }
    EXPECT_FALSE(printer.DocumentOpen());
    // The same printer object serves both files, so the second also shows that ending a document
    // leaves it ready for another. Old files are removed first, since a leftover could pass the
    // check.
    for (const char* name : {"after.pdf", "next.pdf"}) {
        const QString path = QDir(platform::profile::SettingsDirectory()).filePath(QLatin1String(name));
        QFile::remove(path);
        printer.SetPdfFile(path);
        try {
            printer.Print(QStringLiteral("After the failed printout"));
            printer.EndDoc();
        } catch (const VbError& error) {
            ADD_FAILURE() << name << ": " << error.Description().toStdString();
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_TRUE(file.readAll().startsWith("%PDF")) << name;
    }
}

// A printout to a PDF file; the error that ended it, if any.
QString PrintToPdf(const QString& path)
{
    auto printer = std::make_shared<platform::printer::PagePrinter>();
    printer->SetPdfFile(path);
    platform::printer::SetSystemPrinter(printer);
    QString error;
    try {
        PrintField(printer.get(), 0, QStringLiteral("Vantor Test Setup"), 20, true, true, 13, true);
        printer->EndDoc();
    } catch (const VbError& e) {
        error = e.Description();
    }
    // Reached after a VbError too, because it is caught above; otherwise later tests would inherit
    // this printer.
    platform::printer::SetSystemPrinter(nullptr);
    return error;
}

// What stands at the target path before printing: a file, nothing, a symbolic link to another
// file, or a file together with a FIFO at the same name plus ".part".
enum class PdfTarget { Existing, New, Link, FifoAtPartName };

struct PdfCase {
    PdfTarget target;
    bool diskFull; // every write past 64 bytes fails, as on a full disk
    const char* name;
};

void PrintTo(const PdfCase& c, std::ostream* out)
{
    *out << c.name;
}

class PdfWriterCases : public ::testing::TestWithParam<PdfCase> {};

// The PDF writer as the other writers: a failed write (a full disk) keeps
// the file there before and says why; a FIFO at the name it once drew into
// is no obstacle; a symbolic link is written through.
TEST_P(PdfWriterCases, KeepsTheOldFileOrWritesTheNewOneWhole)
{
    const PdfCase c = GetParam();
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString path = dir.filePath("setup.pdf");
    const QString linked = dir.filePath("linked.pdf");
    const QByteArray old = "%PDF-1.4 the old printout %%EOF";
    QString written = path; // where the new PDF lands
    if (c.target == PdfTarget::Existing || c.target == PdfTarget::FifoAtPartName) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    if (c.target == PdfTarget::Link) {
        QFile file(linked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
        file.close();
        ASSERT_TRUE(QFile::link(linked, path));
        written = linked;
    }
    if (c.target == PdfTarget::FifoAtPartName) {
        // Opening a FIFO for writing normally waits until somebody reads it, so a writer that used
        // this name would hang and not merely fail.
        ASSERT_EQ(::mkfifo(qPrintable(path + ".part"), 0600), 0);
    }
    // QDir::System makes the listing include the FIFO. The folder is compared with this list after
    // printing.
    const QStringList before = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

    QString error;
    if (c.diskFull) {
        // Kept to this block so that the files are read back and compared after the write limit
        // has ended. InForce is checked because without the limit the case would prove nothing.
        const testsupport::FullDisk full;
        ASSERT_TRUE(full.InForce());
        error = PrintToPdf(path);
    } else {
        error = PrintToPdf(path);
    }

    QFile result(written);
    const QByteArray bytes = result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
    if (c.diskFull) {
        EXPECT_TRUE(error.contains(QLatin1String("was not written"))) << error.toStdString();
        // The message names the path the caller chose, also when that is a link to another file.
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    } else {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    if (c.diskFull && c.target == PdfTarget::New) {
        EXPECT_FALSE(QFile::exists(path));
    } else if (c.diskFull) {
        EXPECT_EQ(bytes, old);
    } else {
        // Both ends are looked at, because a printout cut short could still start with "%PDF" but
        // would lack the end mark.
        EXPECT_TRUE(bytes.startsWith("%PDF") && bytes.trimmed().endsWith("%%EOF") && bytes != old);
    }
    // Nothing left beside it; a link stays a link, a FIFO a FIFO.
    QStringList after = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    // The new file is the one expected difference, so it is taken out before the comparison.
    if (c.target == PdfTarget::New && !c.diskFull)
        after.removeAll(QStringLiteral("setup.pdf"));
    EXPECT_EQ(after, before);
    if (c.target == PdfTarget::Link) {
        EXPECT_TRUE(QFileInfo(path).isSymLink());
    }
    if (c.target == PdfTarget::FifoAtPartName) {
        struct stat status {};
        ASSERT_EQ(::lstat(qPrintable(path + ".part"), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
    }
}

INSTANTIATE_TEST_SUITE_P(PrintHelpers, PdfWriterCases,
                         ::testing::Values(PdfCase{PdfTarget::Existing, true, "ExistingOnAFullDisk"},
                                           PdfCase{PdfTarget::New, true, "NewOnAFullDisk"},
                                           PdfCase{PdfTarget::Link, true, "LinkOnAFullDisk"},
                                           PdfCase{PdfTarget::Existing, false, "Existing"},
                                           PdfCase{PdfTarget::New, false, "New"},
                                           PdfCase{PdfTarget::Link, false, "ThroughALink"},
                                           PdfCase{PdfTarget::FifoAtPartName, false, "FifoAtThePartName"}),
                         [](const ::testing::TestParamInfo<PdfCase>& info) { return std::string(info.param.name); });

// Four lines reach 960 of the 1000 twips and a fifth would end at 1200, so it goes to the top of
// page 2. A page break does not end the document, so one is counted at the end.
TEST(PrintHelpers, PrinterBreaksThePageBelowItsFoot)
{
    CapturePrinter printer;
    printer.SetPageSize(5000, 1000);
    printer.SetFontSize(10); // 240-twip lines: four fit
    for (int i = 1; i <= 5; ++i)
        printer.Print(QStringLiteral("line%1").arg(i));
    printer.EndDoc();
    ASSERT_EQ(printer.Texts().size(), 5);
    EXPECT_EQ(printer.Texts()[3].page, 1);
    EXPECT_EQ(printer.Texts()[4].page, 2);
    EXPECT_DOUBLE_EQ(printer.Texts()[4].y, 0.0);
    EXPECT_EQ(printer.DocumentsEnded(), 1);
}

} // namespace
