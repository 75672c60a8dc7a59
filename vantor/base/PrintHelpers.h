#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace platform::printer {
class Printer;
}

// The printing layer every printout goes through. A call names its target
// by an output object and a file number: a file number above 0 is a text
// file opened under that number (platform/printer/PrintFile.h) and the
// object is not drawn on; 0 or less prints on the object. Positions and
// widths are in twips, tabs are character columns counted from 1.

using PrinterObject = platform::printer::Printer;

// The number the next page footer prints.
extern qint16 PrintPageNumber;

// One field: the text at a tab column (0: where the position stands), in a
// size, bold or not, underlined or not, then the line ended when asked.
// On the object the move to the tab is made in the 11-point bold variant
// of the current font, so fields of any size line up in one column grid;
// a column is never so wide that column 105 would leave the page. A column
// that the line's text has passed, or comes closer to than a blank, is
// reached on the next line, and a text that would cross the right edge of
// the page goes on on the next lines at its column. An empty text with a
// tab only moves there; an empty text without a tab ends the line.
void PrintField(PrinterObject* out, qint16 fileNum, const QString& text, int tab, bool newLine,
                bool bold, int size, bool underline);

// On the object: the text in a size and weight, each line centred between
// the page's edges; a text wider than the page is cut into lines that fit
// (as a field is). The line is ended after it.
void PrintCentredField(PrinterObject* out, const QString& text, int size, bool bold, bool underline);

// On the object: the x of a tab column in the fields' grid, and the width
// of a text in a field's size and weight (the object's font stays as it is).
double TabX(PrinterObject& out, int tab);
double FieldTextWidth(PrinterObject& out, const QString& text, int size, bool bold);

// A printed comment or description in lines of at most `width` characters
// (WrapWhole) for fields at a tab column; on the object narrower where a
// line of that width, in the 11-point regular type, would cross the right
// edge of the page.
QStringList WrapTextForField(PrinterObject* out, qint16 fileNum, const QString& text, int width, int tab);

// The whole text in lines of at most `width` characters (at least one): a
// line end as typed (CR LF, CR or LF) ends a line; a longer line is broken
// at its last blank that fits, which goes, or after its last hyphen that
// fits, and a word longer than a line is cut. Nothing is added, and nothing
// but the blanks at the breaks is left out. An empty text gives no line.
QStringList WrapWhole(const QString& text, int width);

// Ends the line in the file (file number above 0) or on the object.
void PrintNewLine(PrinterObject* out, qint16 fileNum);

// The text file column a field tab stands for: tab 7 is column 1.
int FileColumnOfTab(int tab);

// A table of texts. cells[row][column]; row 0 and column 0 are left empty
// by callers. widths[k] is the width of column k + 1. The bold-cell list
// names bold rows and columns ("1,1": row 1 and column 1); the alignment
// kind is "Left", "StartCentre", "Centre", "Right" or anything else (the
// table starts at the current x).
void PrintTable(PrinterObject* out, qint16 fileNum, const QList<int>& widths, int xOffset,
                const QList<QStringList>& cells, const QString& boldCellList, const QString& alignKind);

// Cuts a text into lines of at most `width` characters, stored from index
// `first` (default 0) while the index stays below `last` (default the last
// index of the array). Returns the number of lines stored, or -1 for an
// empty text, a width below 1, room for no line, or any error (lines stored
// before an error stay). With the line-feed switch on, a CR LF pair breaks
// the line once; off, each of CR and LF breaks it.
int WrapText(const QString& text, int width, QStringList& lines, std::optional<int> first = std::nullopt,
             std::optional<int> last = std::nullopt, bool lineFeedSwitch = true);

// Page helpers on the system printer; 1000 twips is the margin on either side.
int LeftAlignX(const QString& text, int offset, int width);
int RightAlignX(const QString& text, int offset, int width);
int CentreAlignX(const QString& text, int offset, int width);
int LinesLeftOnPage();
void PrinterBoldOn();
void PrinterBoldOff();
void PrintCentred(const QString& text);
void NewPageIfNeeded(int lineReserve);
void PrintPageFooter();
// While on, a page that the system printer starts by itself, on a line that
// reaches the footer's room, first gets its page footer.
void NumberPagesOnBreaks(bool on);
void PrintBlanks(int count);
bool PrinterFontExists(const QString& fontName);

// Bold rows (odd items) and bold columns (even items) of a bold-cell list.
std::pair<QList<int>, QList<int>> ParseBoldCellList(const QString& boldCellList);
bool IsInList(int value, const QList<int>& list);
