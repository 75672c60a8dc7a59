#include "vantor/reports/CReportInfo.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/printer/PrintFile.h"
#include "platform/printer/Printer.h"
#include "vantor/model/PrintInfo.h"
#include "vantor/reports/PrintTestDocument.h"
#include "vantor/reports/Report.h"
#include "vantor/reports/ReportView.h"
#include "vantor/base/Globals.h"
#include "vantor/base/Texts.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

bool GridShown() { return !Report::View().grdFullReport->isHidden(); }

// The header or footer block: each parameter's line, then one more line end
// when the last value is empty (or there is none), then one.
void PrintParams(PrinterObject* out, qint16 file, const CReportInfo::Params& params, bool units)
{
    for (const auto& p : params) {
        SkipOnError([&] { PrintInfo(*p, out, file, 32, units); });
        SkipOnError([&] { PrintNewLine(out, file); });
    }
    if (params.Count() == 0 || params.Item(params.Count())->Value().isEmpty())
        SkipOnError([&] { PrintNewLine(out, file); });
    SkipOnError([&] { PrintNewLine(out, file); });
}

// Starts a new page for a block that does not fit on the rest of the page
// but fits on a new one; a block longer than a page starts where it is and
// goes on over the page's end. The page left gets its footer, the new page
// begins with two empty lines.
bool FitsOnANewPage(platform::printer::Printer& printer, const std::function<void()>& block)
{
    return printer.FitsOnPage([&] {
        printer.SetCurrentX(0);
        printer.SetCurrentY(0);
        printer.EndLine();
        printer.EndLine();
        block();
    });
}

void StartNewPage(platform::printer::Printer& printer)
{
    SkipOnError([] { PrintPageFooter(); });
    SkipOnError([&] { printer.NewPage(); });
    SkipOnError([&] { printer.EndLine(); });
    SkipOnError([&] { printer.EndLine(); });
}

void KeepOnOnePage(platform::printer::Printer& printer, const std::function<void()>& block)
{
    if (!printer.FitsOnPage(block) && FitsOnANewPage(printer, block))
        StartNewPage(printer);
}

} // namespace

void CReportInfo::PrintInfo(const QString& fileName) const
{
    using namespace platform::printer;
    Printer& printer = SystemPrinter();
    Printer* out = &printer;
    const bool toFile = !fileName.isEmpty();
    qint16 file = 0;
    PrintPageNumber = 1;
    if (toFile) {
        if (!SkipOnError([&] {
                file = static_cast<qint16>(FreeFile());
                OpenForOutput(file, fileName);
            }))
            file = 0;
        if (file == 0)
            return; // nothing can be written, and nothing goes to the printer
    }
    SkipOnError([&] { printer.SetFontName(ChoosePrintoutFont()); });
    // Every page the report fills is numbered, also where the printer goes
    // on to the next page by itself. Without a printer nothing is printed,
    // and the caller is told.
    if (!toFile) {
        printer.StartDoc();
        SkipOnError([] { NumberPagesOnBreaks(true); });
    }
    SkipOnError([&] { PrintTitle(out, file, repTitle_); });
    // The report's picture box never holds a picture: its copy would be an
    // empty grey box across the header lines, so nothing is printed for it.
    SkipOnError([&] { PrintNewLine(out, file); });
    SkipOnError([&] {
        PrintField(out, file, LoadResString(76) + QLatin1Char(' '), 7, false, true, 11, false);
        PrintField(out, file, repDate_, 0, false, false, 11, false);
        PrintField(out, file, LoadResString(77) + QLatin1Char(' '), 34, false, true, 11, false);
        PrintField(out, file, repTime_, 0, false, false, 11, false);
        PrintField(out, file, LoadResString(78) + QLatin1Char(' '), 57, false, true, 11, false);
        PrintField(out, file, companyName_, 0, true, false, 11, false);
    });
    SkipOnError([&] { PrintNewLine(out, file); });
    PrintParams(out, file, headers_, false);

    // The footer parameters and the signature line: one block.
    const auto closing = [&] {
        PrintParams(out, file, footers_, true);
        SkipOnError([&] {
            PrintField(out, file, LoadResString(91) + QStringLiteral("  ______________________________"), 7, false,
                       true, 11, false);
        });
    };
    const auto closingEnded = [&] {
        closing();
        PrintNewLine(out, file);
    };
    const qint32 count = Count();
    for (qint32 i = 1; i <= count; ++i) {
        const CTestInfo& test = *testSeq_.Item(i);
        const auto upToComments = [&] {
            PrintTestBlockUpToComments(test, out, file, static_cast<qint16>(i), true);
        };
        const auto comments = [&] { PrintTestComments(test, out, file, true); };
        const auto block = [&] {
            upToComments();
            comments();
        };
        const auto gap = [&] {
            PrintNewLine(out, file);
            PrintNewLine(out, file);
        };
        const bool last = i == count;
        // The first test stays under the report's heading even where it
        // would fit better on a page of its own: moved, it would leave a
        // page that holds the heading alone. A later one starts a new page
        // where it does not fit on the rest of this one and does on a new
        // one; the last takes the footers and the signature with it.
        if (!toFile && i > 1) {
            SkipOnError([&] {
                const auto withClosing = [&] {
                    block();
                    gap();
                    closingEnded();
                };
                if (last && !printer.FitsOnPage(withClosing) && FitsOnANewPage(printer, withClosing))
                    StartNewPage(printer);
                else
                    KeepOnOnePage(printer, block);
            });
        }
        // A test whose printing fails is cut short; the next one follows.
        if (SkipOnError(upToComments)) {
            // The footers and the signature never stand alone on a page:
            // where they do not fit under the last test, its comments go to
            // the next page with them.
            if (!toFile && last) {
                SkipOnError([&] {
                    const auto tail = [&] { comments(); gap(); closingEnded(); };
                    if (!printer.FitsOnPage(tail) && FitsOnANewPage(printer, tail))
                        StartNewPage(printer);
                });
            }
            SkipOnError(comments);
        }
        SkipOnError([&] { PrintNewLine(out, file); });
        SkipOnError([&] { PrintNewLine(out, file); });
        // The text file keeps the spacing of two tests to a page.
        if (toFile && i % 2 == 0 && i != count) {
            SkipOnError([&] { PrintNewLine(out, file); });
            SkipOnError([&] { PrintNewLine(out, file); });
        }
    }
    if (!toFile)
        SkipOnError([&] { KeepOnOnePage(printer, closingEnded); });
    closing();
    for (int k = 0; k < 4; ++k)
        SkipOnError([&] { PrintNewLine(out, file); });
    const bool gridShown = GridShown();
    if (!toFile) {
        SkipOnError([] { PrintPageFooter(); });
        if (gridShown)
            SkipOnError([&] { printer.NewPage(); });
    }
    if (SettingSaysYes(QStringLiteral("GENERATE_FULL_TEST_REPORT")) && gridShown)
        SkipOnError([&] { PrintFullTestReport(out, file); });
    if (toFile) {
        CloseFile(file);
        return;
    }
    if (gridShown)
        SkipOnError([] { PrintPageFooter(); });
    SkipOnError([] { NumberPagesOnBreaks(false); });
    // The job is ended whatever failed before; a job that could not be
    // put out (a PDF file not written) is the printout's failure.
    printer.EndDoc();
}

void CReportInfo::PrintFullTestReport(PrinterObject* printerObject, qint16 nFileNum) const
{
    printerObject->SetFontBold(true);
    printerObject->SetFontSize(12);
    PrintField(printerObject, nFileNum, LoadResString(92), 7, true, true, 12, false);
    printerObject->SetFontBold(false);
    printerObject->SetFontSize(9.6);
    GridControl& grid = *Report::View().grdFullReport;
    const int rows = grid.Rows();
    const int cols = grid.Cols();
    QList<QStringList> cells(rows + 1, QStringList(cols + 1));
    QList<int> widths(cols + 3, 0);
    for (int r = 0; r < rows; ++r) {
        grid.SetRow(r);
        for (int c = 0; c < cols; ++c) {
            grid.SetCol(c);
            cells[r + 1][c + 1] = grid.Text();
            widths[c] = grid.ColWidth(c) + 100;
        }
    }
    // On paper a column is at least as wide as its widest text in bold type
    // and a blank: a font wider than the screen's would otherwise run the
    // titles of neighbouring columns together.
    if (nFileNum <= 0) {
        printerObject->SetFontBold(true);
        const double gap = printerObject->TextWidth(QStringLiteral("  "));
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r)
                widths[c] = std::max(widths[c], static_cast<int>(std::ceil(printerObject->TextWidth(cells[r + 1][c + 1]) + gap)));
        printerObject->SetFontBold(false);
    }
    PrintTable(printerObject, nFileNum, widths, 700, cells, QStringLiteral("1,1"), QString());
}
