#include "vantor/base/PrintHelpers.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/printer/PrintFile.h"
#include "platform/printer/Printer.h"

#include <cmath>
#include <limits>

qint16 PrintPageNumber = 0;

namespace {

using platform::printer::Printer;
using platform::printer::SystemPrinter;

constexpr int kMargin = 1000;

Printer& Target(PrinterObject* out)
{
    if (!out)
        throw VbError(91, QStringLiteral("Object variable or With block variable not set"));
    return *out;
}

int RoundToInt(double value) { return static_cast<int>(numtext::RoundHalfEven(value)); }

// A result that leaves the 16-bit range cannot be computed: the alignment
// helpers then answer 0.
int Checked16(double value)
{
    const double rounded = numtext::RoundHalfEven(value);
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<qint16>::min() ||
        rounded > std::numeric_limits<qint16>::max())
        throw VbError(6, QStringLiteral("Overflow"));
    return static_cast<int>(rounded);
}

template <typename Compute>
int ZeroOnError(Compute&& compute)
{
    try {
        return compute();
    } catch (const VbError&) {
        return 0;
    }
}

// The widest line the printouts lay out: the units column (97) of a report's
// parameter table, with room for a unit of eight characters.
constexpr double kColumnsAcross = 105.0;
constexpr double kEpsilon = 1e-6;

// A character column is the average character of the current font, but
// never so wide that the page cannot hold the widest line: fonts that are
// wider than the layout was drawn for would push its right-hand columns
// off the page.
double ColumnWidth(const Printer& printer)
{
    return std::min(printer.AverageCharWidth(), printer.ScaleWidth() / kColumnsAcross);
}

double ColumnX(const Printer& printer, int column) { return (std::max(column, 1) - 1) * ColumnWidth(printer); }

// Moves to a character column of the object's current font. A column left
// of the position is reached on the next line. Where the line's last text,
// begun left of the column, runs over it or ends closer to it than a blank
// (a font wider than the layout was drawn for), the move goes one blank past
// that text instead: the fields keep their line and never run together.
void TabOnObject(Printer& printer, int column)
{
    const double x = ColumnX(printer, column);
    const double blank = printer.TextWidth(QStringLiteral(" "));
    const double lastEnd = printer.LastTextEnd();
    if (lastEnd >= 0.0 && x > printer.LastTextStart() + kEpsilon && x < lastEnd + blank - kEpsilon &&
        printer.CurrentX() <= lastEnd + kEpsilon) {
        printer.SetCurrentX(lastEnd + blank);
        return;
    }
    if (x < printer.CurrentX() - kEpsilon)
        printer.EndLine();
    printer.SetCurrentX(x);
}

bool BreaksAfter(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(',') ||
           c == QLatin1Char('-');
}

// How much of the text fits into `room` twips in the current font: cut
// after a blank, a path separator, a comma or a hyphen where one fits, else
// after the last character that fits (0 when none does).
qsizetype FittingLength(const Printer& printer, const QString& text, double room)
{
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (printer.TextWidth(text.left(middle)) <= room + kEpsilon)
            low = middle;
        else
            high = middle - 1;
    }
    for (qsizetype cut = low; cut > 0; --cut)
        if (BreaksAfter(text[cut - 1]))
            return cut;
    return low;
}

// Prints a field's text from the current position. What would cross the
// right edge of the page goes on at `home` on the next lines.
void PrintWithinPage(Printer& printer, QString text, double home)
{
    while (!text.isEmpty()) {
        const double room = printer.ScaleWidth() - printer.CurrentX();
        if (printer.TextWidth(text) <= room + kEpsilon) {
            printer.Print(text, true);
            return;
        }
        qsizetype cut = FittingLength(printer, text, room);
        // Not even a character fits a whole line: it goes out all the same.
        if (cut == 0 && printer.CurrentX() <= home + kEpsilon)
            cut = 1;
        if (cut > 0)
            printer.Print(text.left(cut), true);
        text = text.mid(cut);
        while (text.startsWith(QLatin1Char(' ')))
            text.remove(0, 1);
        if (text.isEmpty())
            return;
        printer.EndLine();
        printer.SetCurrentX(home);
    }
}

// The text cut into lines that each fit the page's width in the current
// font, cut as a field is.
QStringList LinesWithinPage(const Printer& printer, QString text)
{
    QStringList lines;
    while (!text.isEmpty()) {
        qsizetype cut = printer.TextWidth(text) <= printer.ScaleWidth() + kEpsilon
                            ? text.size()
                            : FittingLength(printer, text, printer.ScaleWidth());
        if (cut == 0)
            cut = 1;
        lines << text.left(cut);
        text = text.mid(cut);
        while (text.startsWith(QLatin1Char(' ')))
            text.remove(0, 1);
    }
    return lines;
}

// Where a field that follows the line's text goes on when it is cut: under
// its own start while a third of the page is left there, else under the
// line's first text.
double ContinuationX(const Printer& printer)
{
    const double start = printer.CurrentX();
    if (printer.ScaleWidth() - start >= printer.ScaleWidth() / 3 || printer.LineTextStart() < 0.0)
        return start;
    return printer.LineTextStart();
}

// Measures in another size and weight, leaving the object's font as it was.
template <typename Measure>
auto MeasuredIn(Printer& printer, double size, bool bold, Measure&& measure)
{
    const double oldSize = printer.FontSize();
    const bool oldBold = printer.FontBold();
    printer.SetFontSize(size);
    printer.SetFontBold(bold);
    const auto result = measure();
    printer.SetFontSize(oldSize);
    printer.SetFontBold(oldBold);
    return result;
}

} // namespace

int FileColumnOfTab(int tab)
{
    return RoundToInt(tab >= 7 ? (tab - 6) / 1.5 : tab / 1.5);
}

void PrintField(PrinterObject* out, qint16 fileNum, const QString& text, int tab, bool newLine,
                bool bold, int size, bool underline)
{
    const bool toFile = fileNum > 0;
    if (text.isEmpty()) {
        if (tab == 0) {
            PrintNewLine(out, fileNum);
        } else if (toFile) {
            platform::printer::TabToColumn(fileNum, tab);
        } else {
            TabOnObject(Target(out), tab);
        }
        return;
    }
    if (toFile) {
        if (tab != 0)
            platform::printer::TabToColumn(fileNum, FileColumnOfTab(tab));
        platform::printer::WriteText(fileNum, text);
        if (newLine)
            platform::printer::WriteLineEnd(fileNum);
        return;
    }
    Printer& printer = Target(out);
    printer.SetFontSize(11);
    printer.SetFontUnderline(underline);
    printer.SetFontBold(true);
    if (tab != 0)
        TabOnObject(printer, tab);
    const double home = tab != 0 ? printer.CurrentX() : ContinuationX(printer);
    printer.SetFontSize(size);
    printer.SetFontBold(bold);
    PrintWithinPage(printer, text, home);
    if (newLine)
        printer.EndLine();
}

void PrintCentredField(PrinterObject* out, const QString& text, int size, bool bold, bool underline)
{
    Printer& printer = Target(out);
    printer.SetFontSize(size);
    printer.SetFontBold(bold);
    printer.SetFontUnderline(underline);
    for (const QString& line : LinesWithinPage(printer, text)) {
        // A cut line ends in the blank it was cut after, which takes no room.
        const double width = printer.TextWidth(line.trimmed());
        printer.SetCurrentX(std::max(0.0, (printer.ScaleWidth() - width) / 2));
        printer.Print(line.trimmed());
    }
}

double TabX(PrinterObject& out, int tab)
{
    return MeasuredIn(out, 11, true, [&] { return ColumnX(out, tab); });
}

double FieldTextWidth(PrinterObject& out, const QString& text, int size, bool bold)
{
    return MeasuredIn(out, size, bold, [&] { return out.TextWidth(text); });
}

QStringList WrapTextForField(PrinterObject* out, qint16 fileNum, const QString& text, int width, int tab)
{
    QStringList lines = WrapWhole(text, width);
    if (fileNum > 0 || lines.isEmpty())
        return lines;
    Printer& printer = Target(out);
    const double room = printer.ScaleWidth() - TabX(printer, tab);
    auto fits = [&] {
        for (const QString& line : lines)
            if (FieldTextWidth(printer, line, 11, false) > room + kEpsilon)
                return false;
        return true;
    };
    // The narrowest wrap still leaves a readable line; anything longer that
    // stays goes on on the next line at the field's column.
    constexpr int kNarrowest = 20;
    while (!fits() && width > kNarrowest) {
        width = std::max(kNarrowest, width * 9 / 10);
        lines = WrapWhole(text, width);
    }
    return lines;
}

namespace {

// Where a line of more than `width` characters is broken: after the last
// blank or hyphen that leaves a line of at most `width` characters with
// text on it (a hyphen that begins a word is a sign, not a break), else
// after `width` characters.
qsizetype BreakOf(const QString& line, int width)
{
    for (qsizetype cut = width; cut > 0; --cut) {
        const bool atBlank = line[cut] == QLatin1Char(' ');
        const bool afterHyphen = line[cut - 1] == QLatin1Char('-') && cut >= 2 && line[cut - 2] != QLatin1Char(' ');
        if ((atBlank || afterHyphen) && !line.left(cut).trimmed().isEmpty())
            return cut;
    }
    return width;
}

} // namespace

QStringList WrapWhole(const QString& text, int width)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    width = std::max(width, 1);
    QString paragraphs = text;
    paragraphs.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (QString rest : paragraphs.split(QLatin1Char('\n'))) {
        const qsizetype first = lines.size();
        while (rest.size() > width) {
            const qsizetype cut = BreakOf(rest, width);
            lines << rest.left(cut);
            rest = rest.mid(cut);
            // The blanks at a break go with it.
            while (rest.startsWith(QLatin1Char(' ')))
                rest.remove(0, 1);
        }
        // An empty line as typed stays; blanks left after a break do not.
        if (!rest.isEmpty() || lines.size() == first)
            lines << rest;
    }
    return lines;
}

void PrintNewLine(PrinterObject* out, qint16 fileNum)
{
    if (fileNum > 0)
        platform::printer::WriteLineEnd(fileNum);
    else
        Target(out).EndLine();
}

void PrintTable(PrinterObject* out, qint16 fileNum, const QList<int>& widths, int xOffset,
                const QList<QStringList>& cells, const QString& boldCellList, const QString& alignKind)
{
    const auto [boldRows, boldColumns] = ParseBoldCellList(boldCellList);
    const bool toFile = fileNum > 0;
    // The table's start x; a text file has no x, and nothing of the table
    // reaches the printer then.
    int startX = 0;
    if (!toFile) {
        Printer& printer = Target(out);
        int tableWidth = 0;
        for (int width : widths)
            tableWidth += width;
        if (alignKind == QLatin1String("Left"))
            printer.SetCurrentX(LeftAlignX(QString(), 0, 0));
        else if (alignKind == QLatin1String("StartCentre"))
            printer.SetCurrentX(printer.ScaleWidth() / 2);
        else if (alignKind == QLatin1String("Centre"))
            printer.SetCurrentX(CentreAlignX(QString(), 0, tableWidth));
        else if (alignKind == QLatin1String("Right"))
            printer.SetCurrentX(RightAlignX(QString(), 0, tableWidth));
        startX = RoundToInt(printer.CurrentX());
    }

    for (qsizetype row = 0; row < cells.size(); ++row) {
        const bool boldRow = IsInList(static_cast<int>(row), boldRows);
        if (!toFile)
            Target(out).SetFontBold(boldRow);
        int runningX = startX;
        const QStringList& rowCells = cells[row];
        for (qsizetype column = 0; column < rowCells.size(); ++column) {
            if (toFile) {
                platform::printer::WriteText(fileNum, QStringLiteral("  ") + rowCells[column]);
                continue;
            }
            Printer& printer = Target(out);
            printer.SetCurrentX(runningX + xOffset);
            if (!boldRow)
                printer.SetFontBold(IsInList(static_cast<int>(column), boldColumns));
            printer.Print(rowCells[column], true);
            if (column != 0) {
                if (column - 1 >= widths.size())
                    throw VbError(9, QStringLiteral("Subscript out of range"));
                runningX += widths[column - 1];
            }
        }
        PrintNewLine(out, fileNum);
        if (!toFile)
            NewPageIfNeeded(0);
    }
}

int WrapText(const QString& text, int width, QStringList& lines, std::optional<int> first,
             std::optional<int> last, bool lineFeedSwitch)
{
    const int lowest = first.value_or(0);
    const int highest = last.value_or(static_cast<int>(lines.size()) - 1);
    const qint64 room = static_cast<qint64>(highest) - lowest;
    if (text.isEmpty() || width < 1 || room < 1)
        return -1;
    width = std::min(width, 2048);
    const qint64 count = std::min<qint64>({text.size(), 2048, static_cast<qint64>(width) * room});

    QString chars = text.left(count) + QLatin1Char('\r');
    QString line;
    QString word;
    bool leadingBlank = false;
    int stored = 0;

    auto store = [&](const QString& value) {
        const qsizetype at = static_cast<qsizetype>(lowest) + stored;
        if (at < 0 || at >= lines.size())
            throw VbError(9, QStringLiteral("Subscript out of range"));
        lines[at] = value;
        ++stored;
        return stored >= room;
    };
    auto fits = [&] { return line.size() + word.size() + 1 <= width; };
    auto join = [&] {
        line = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        word.clear();
    };
    // The word joins the line where it fits; otherwise the line goes out and
    // the word begins the next one. True once the lines are full.
    auto joinOrBreak = [&] {
        if (fits()) {
            join();
            return false;
        }
        if (store(line))
            return true;
        line = word;
        word.clear();
        return false;
    };
    const QChar cr(13);
    const QChar lf(10);

    try {
        for (qsizetype i = 0; i < chars.size(); ++i) {
            const QChar c = chars[i];
            if (!word.isEmpty() && word.size() == width - 1) {
                // The word cannot grow further: it goes out as a line of its
                // own. The character that reached it is not lost: a blank or
                // line break has separated, anything else begins the next word.
                if (i + 1 < chars.size() && (chars[i + 1] == cr || chars[i + 1] == lf))
                    chars[i + 1] = QLatin1Char(' ');
                if (!line.isEmpty() && store(line))
                    return stored;
                if (store(word))
                    return stored;
                line.clear();
                word.clear();
                if (c == QLatin1Char(' ') || c == cr || c == lf)
                    continue;
            }
            if (c == QLatin1Char(' ')) {
                if (line.isEmpty() && word.isEmpty()) {
                    if (leadingBlank) {
                        line = QStringLiteral(" ");
                        leadingBlank = false;
                    } else {
                        leadingBlank = true;
                    }
                } else if (joinOrBreak()) {
                    return stored;
                }
            } else if (c == cr || (c == lf && !lineFeedSwitch)) {
                if (fits()) {
                    join();
                    if (store(line))
                        return stored;
                } else {
                    if (store(line) || store(word))
                        return stored;
                }
                line.clear();
                word.clear();
            } else if (c == lf) {
                continue;
            } else if (c == QLatin1Char('-')) {
                word += c;
                if (joinOrBreak())
                    return stored;
            } else {
                word += c;
            }
        }
    } catch (const VbError&) {
        return -1;
    }
    return stored;
}

int LeftAlignX(const QString&, int offset, int)
{
    return ZeroOnError([&] { return Checked16(static_cast<double>(offset) + kMargin); });
}

int RightAlignX(const QString& text, int offset, int width)
{
    return ZeroOnError([&] {
        Printer& printer = SystemPrinter();
        if (width != 0)
            return Checked16(printer.ScaleWidth() - (offset + kMargin + width));
        return Checked16(printer.ScaleWidth() - (printer.TextWidth(text) + offset + kMargin));
    });
}

int CentreAlignX(const QString& text, int offset, int width)
{
    return ZeroOnError([&] {
        Printer& printer = SystemPrinter();
        const double half = width != 0 ? (static_cast<double>(width) + offset) / 2
                                       : (printer.TextWidth(text) + offset) / 2;
        const int x = Checked16(printer.ScaleWidth() / 2 - half);
        return x < 0 ? kMargin : x;
    });
}

int LinesLeftOnPage()
{
    Printer& printer = SystemPrinter();
    const int lineHeight = RoundToInt(printer.TextHeight(QStringLiteral("W")));
    if (lineHeight == 0)
        throw VbError(11, QStringLiteral("Division by zero"));
    return static_cast<int>(std::trunc((printer.ScaleHeight() - 30 - printer.CurrentY()) / lineHeight)) - 3;
}

void PrinterBoldOn()
{
    SkipOnError([] { SystemPrinter().SetFontBold(true); });
}

void PrinterBoldOff()
{
    SkipOnError([] { SystemPrinter().SetFontBold(false); });
}

void PrintCentred(const QString& text)
{
    Printer& printer = SystemPrinter();
    const QString trimmed = text.trimmed();
    printer.SetCurrentX(printer.ScaleWidth() / 2 - printer.TextWidth(trimmed) / 2);
    printer.Print(trimmed);
}

void PrintBlanks(int count)
{
    Printer& printer = SystemPrinter();
    for (int i = 0; i < count; ++i)
        printer.Print(QStringLiteral(" "));
}

void NewPageIfNeeded(int lineReserve)
{
    if (LinesLeftOnPage() > lineReserve)
        return;
    Printer& printer = SystemPrinter();
    printer.EndLine();
    PrintCentred(QStringLiteral("Page ") + QString::number(PrintPageNumber));
    printer.NewPage();
    ++PrintPageNumber;
    PrintBlanks(3);
    printer.SetCurrentX(0);
}

void PrintPageFooter()
{
    Printer& printer = SystemPrinter();
    const int size = RoundToInt(printer.FontSize());
    const bool bold = printer.FontBold();
    const bool underline = printer.FontUnderline();
    // The footer has its own look, whatever the page's last text had.
    printer.SetFontSize(10);
    printer.SetFontBold(false);
    printer.SetFontUnderline(false);
    printer.PrintAsFoot([&] {
        // Every page's number stands on the same line: the lowest that the
        // lines left on the page can reach, wherever the page's text ended
        // (lines of other sizes end between the footer's lines).
        const int line = RoundToInt(printer.TextHeight(QStringLiteral("W")));
        printer.EndLine();
        printer.SetCurrentY(printer.ScaleHeight() - 30 - 3 * line);
        PrintCentred(QStringLiteral("Page ") + QString::number(PrintPageNumber));
    });
    printer.SetFontSize(size);
    printer.SetFontBold(bold);
    printer.SetFontUnderline(underline);
    ++PrintPageNumber;
}

void NumberPagesOnBreaks(bool on)
{
    Printer& printer = SystemPrinter();
    if (!on) {
        printer.SetPageFoot(0, {});
        return;
    }
    // The room the footer takes at the foot of a page (LinesLeftOnPage in the
    // footer's size): 30 twips and the three lines below it, and its own.
    const double line = MeasuredIn(printer, 10, false, [&] { return RoundToInt(printer.TextHeight(QStringLiteral("W"))); });
    printer.SetPageFoot(30 + 4 * line, [] { PrintPageFooter(); });
}

bool PrinterFontExists(const QString& fontName)
{
    try {
        return SystemPrinter().Fonts().contains(fontName, Qt::CaseSensitive);
    } catch (const VbError&) {
        return true;
    }
}

std::pair<QList<int>, QList<int>> ParseBoldCellList(const QString& boldCellList)
{
    QList<int> rows;
    QList<int> columns;
    const QStringList items = boldCellList.split(QLatin1Char(','));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString item = items[i].trimmed();
        if (item.isEmpty())
            break;
        if (item == QLatin1String("0"))
            continue;
        SkipOnError([&] { (i % 2 == 0 ? rows : columns).append(numtext::ToInteger(item)); });
    }
    return {rows, columns};
}

bool IsInList(int value, const QList<int>& list) { return list.contains(value); }
