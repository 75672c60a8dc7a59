/*
 * Prints the test set-up or the report, choosing the printer or a text file by one convention: a
 * file number above 0 means the file, 0 the printer object. PrintTestSetup writes the content for
 * both targets and raises an error when no test is loaded. Its callers own the document around it,
 * ending the print job or closing or discarding the file, also when an error comes up.
 */
#include "vantor/reports/PrintTestDocument.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/printer/PrintFile.h"
#include "platform/printer/Printer.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/PrintInfo.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/base/Globals.h"


QString ChoosePrintoutFont()
{
    if (PrinterFontExists(QStringLiteral("Times New Roman")))
        return QStringLiteral("Times New Roman");
    if (PrinterFontExists(QStringLiteral("Ms San Serif")))
        return QStringLiteral("MS SAN SERIF");
    return QStringLiteral("Arial");
}

void PrintTitle(PrinterObject* printerObject, qint16 nFileNum, const QString& title)
{
    // An empty title takes this branch on the printer too. The tab centres on 80 columns with
    // halves going to the even number: 20 characters give 30, 23 characters give 28.5 and so 28.
    if (nFileNum > 0 || title.isEmpty()) {
        const int tab = static_cast<int>(numtext::RoundHalfEven((80.0 - title.size()) / 2));
        PrintField(printerObject, nFileNum, title, tab, true, true, 13, true);
        return;
    }
    PrintCentredField(printerObject, title, 13, true, true);
}

void PrintTestSetup(PrinterObject* printerObject, qint16 nFileNum)
{
    // Checked before the first output, so a missing test or timing leaves no partly printed title.
    if (!CurrentTest || !TestTiming)
        throw VbError(91, QStringLiteral("Object variable or With block variable not set"));
    const QString title = ProductName + QStringLiteral(" Test Setup  ") + CurrentTest->TestName();
    PrintTitle(printerObject, nFileNum, title);
    PrintNewLine(printerObject, nFileNum);
    PrintNewLine(printerObject, nFileNum);
    PrintInfo(*CurrentTest, printerObject, nFileNum, 1, false);
    PrintInfo(*TestTiming, printerObject, nFileNum);
}

void PrintTestDocument(qint16 kind)
{
    if (kind == 1) {
        // The report does its own printing; no font is chosen and no document ended here for kind
        // 1.
        if (!CurrentReport)
            throw VbError(91);
        CurrentReport->PrintInfo(QString());
        return;
    }
    if (kind != 0)
        return;
    auto& printer = platform::printer::SystemPrinter();
    try {
        printer.SetFontName(ChoosePrintoutFont());
        // The set-up is a sheet of its own: no page footer, and the report's
        // page counter stays as it was.
        NumberPagesOnBreaks(false);
        PrintTestSetup(&printer, 0);
    } catch (...) {
        // What was printed still goes out as a finished job; the printer is
        // not left holding an open document.
        SkipOnError([&] { printer.EndDoc(); });
        // Passes the original exception on once the job has been dealt with.
        throw;
    }
    printer.EndDoc();
}

bool PrintTestSetupToFile(const QString& path, QString* error)
{
    const int number = platform::printer::FreeFile();
    platform::printer::OpenForOutput(number, path);
    try {
        // The null printer object goes together with a file number, which sends the output to the
        // file.
        PrintTestSetup(nullptr, static_cast<qint16>(number));
    } catch (const VbError& e) {
        // Nothing half-written: the file is not created.
        platform::printer::DiscardFile(number);
        // The error's own description is preferred; an empty one is replaced by the text for its
        // number.
        if (error)
            *error = e.Description().isEmpty() ? VbErrorText(e.Number()) : e.Description();
        return false;
    } catch (...) {
        platform::printer::DiscardFile(number);
        throw;
    }
    // Closing can fail as well, so its result and reason become those of this function.
    return platform::printer::CloseFile(number, error);
}
