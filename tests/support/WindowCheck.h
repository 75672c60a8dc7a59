#pragma once

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// Two controls of a window that the window's design lays one over the other
// on purpose, with the reason. Names are object names; either may be a
// wildcard pattern ("Frame_*").
struct AllowedOverlap {
    const char* window;
    const char* first;
    const char* second;
    const char* reason;
};

// A control that the window's design places (partly) outside its parent on
// purpose, with the reason.
struct AllowedOutside {
    const char* window;
    const char* control;
    const char* reason;
};

// What a user would find wrong in a shown window, one line per fault:
// - a visible label, button, check box, option button or frame caption
//   whose text is wider or taller than the control (QFontMetrics against
//   the control's own room);
// - a visible control that lies (partly) outside its parent, where it is cut
//   off or cannot be scrolled to;
// - two visible controls that hold text lying one over the other (for a
//   label, where its text is drawn), unless the table allows the pair.
// Controls inside Qt's own compound widgets (a combo's list, a spin box's
// editor, a scroll bar) are the toolkit's and not looked at.
QStringList CheckWindow(QWidget* window, const QList<AllowedOverlap>& allowed = {},
                        const QList<AllowedOutside>& outside = {});

// Writes the window as the screen shows it to <build>/window-check/<name>.png
// and returns the path (empty when it could not be written).
QString SaveWindowPicture(QWidget* window, const QString& name);

// One word of a printed page as a PDF reader finds it: its box in points
// from the page's top left corner.
struct PrintedWord {
    QRectF box;
    QString text;
};

struct PrintedPage {
    QSizeF size; // points
    QList<PrintedWord> words;
};

// The pages of a PDF file with their words, as pdftotext -bbox reads them;
// nothing, with the reason, when the file cannot be read.
QList<PrintedPage> ReadPdfPages(const QString& pdf, QString* error = nullptr);

// What a printout must hold besides texts that keep apart.
struct PrintoutExpectation {
    // Every text the printout drew: each word on the page is one of their
    // words (two texts drawn without a gap read as one word that none is).
    QStringList drawn;
    // The page's margins in points: every word lies inside them, and the
    // left and right ones are equal, and the top and bottom ones.
    QMarginsF margins;
    // The headings of a parameter table, in their order along one line, and
    // how many such heading lines the printout holds.
    QStringList columns;
    int tables = 0;
    // Texts printed centred between the page's edges, in one line or more.
    QStringList titles;
    // A pattern for the first word of a line that begins a block that is
    // kept on one page where it can be (empty: no blocks); and the first
    // words of the lines after the last block that are no part of it.
    QString blockStart;
    QStringList blockEnds;
    // Texts the printout shows whole and in this order, blanks and line
    // breaks aside.
    QStringList shown;
    // Whether each page ends with "Page" and its number (else no page has a
    // page footer).
    bool numbered = true;
    // Whether the lines that begin with one of blockEnds (a report's footer
    // rows and signature) are one block: on one page, the page where the
    // last block ends.
    bool closingWithLastBlock = false;
};

// What a reader would find wrong in a printout, one line per fault:
// - two words whose boxes lie one over the other;
// - a word outside the page's margins, or margins unequal left and right or
//   top and bottom;
// - a word that none of the drawn texts holds: texts run into one another;
// - a table heading line that does not read the columns in order, or a
//   number of them other than expected;
// - a page whose last line is not "Page" and the page's own number, or
//   whose number stands at another height than the first page's (a
//   printout that is not numbered: a page that ends with a page number);
// - footer rows and signature split over pages, or alone on a page away
//   from the last block;
// - a title not printed, or a line of it off the page's centre by more
//   than a few points;
// - a block cut by a page's end though it would have fit on the page where
//   it goes on (the first block of the first page, which stays under the
//   printout's heading: though it would have fit on the rest of that page),
//   or a block that begins a page though it would have fit on the rest of
//   the page before;
// - a text not shown whole, or out of its order.
QStringList CheckPrintout(const QList<PrintedPage>& pages, const PrintoutExpectation& expected);

// Writes each page of the PDF as a picture (60 dots to the inch) under the
// running test's look folder, named <name>-<page>.png; returns the files.
QStringList SavePrintoutPictures(const QString& pdf, const QString& name);

} // namespace testsupport
