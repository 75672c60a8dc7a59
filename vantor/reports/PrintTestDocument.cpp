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

#include <algorithm>
#include <cmath>

QString ChoosePrintoutFont()
{
    if (PrinterFontExists(QStringLiteral("Times New Roman")))
        return QStringLiteral("Times New Roman");
    if (PrinterFontExists(QStringLiteral("Ms San Serif")))
        return QStringLiteral("MS SAN SERIF");
    return QStringLiteral("Arial");
}

int TitleTab(PrinterObject* printerObject, qint16 nFileNum, const QString& title)
{
    const int tab = static_cast<int>(numtext::RoundHalfEven((80.0 - title.size()) / 2));
    if (nFileNum > 0 || !printerObject)
        return tab;
    PrinterObject& printer = *printerObject;
    const double width = FieldTextWidth(printer, title, 13, true);
    if (TabX(printer, tab) + width <= printer.ScaleWidth())
        return tab;
    const double x = std::max(0.0, (printer.ScaleWidth() - width) / 2);
    return 1 + static_cast<int>(std::floor(x / TabX(printer, 2)));
}

void PrintTestSetup(PrinterObject* printerObject, qint16 nFileNum)
{
    if (!CurrentTest || !TestTiming)
        throw VbError(91, QStringLiteral("Object variable or With block variable not set"));
    const QString title = ProductName + QStringLiteral(" Test Setup  ") + CurrentTest->TestName();
    PrintField(printerObject, nFileNum, title, TitleTab(printerObject, nFileNum, title), true, true, 13, true);
    PrintNewLine(printerObject, nFileNum);
    PrintNewLine(printerObject, nFileNum);
    PrintInfo(*CurrentTest, printerObject, nFileNum, 1, false);
    PrintInfo(*TestTiming, printerObject, nFileNum);
}

void PrintTestDocument(qint16 kind)
{
    if (kind == 1) {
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
        // Every page of the set-up is numbered, as a report's are.
        PrintPageNumber = 1;
        NumberPagesOnBreaks(true);
        PrintTestSetup(&printer, 0);
        PrintPageFooter();
    } catch (...) {
        // What was printed still goes out as a finished job; the printer is
        // not left holding an open document.
        NumberPagesOnBreaks(false);
        SkipOnError([&] { printer.EndDoc(); });
        throw;
    }
    NumberPagesOnBreaks(false);
    printer.EndDoc();
}

bool PrintTestSetupToFile(const QString& path, QString* error)
{
    const int number = platform::printer::FreeFile();
    platform::printer::OpenForOutput(number, path);
    try {
        PrintTestSetup(nullptr, static_cast<qint16>(number));
    } catch (const VbError& e) {
        // Nothing half-written: the file is not created.
        platform::printer::DiscardFile(number);
        if (error)
            *error = e.Description().isEmpty() ? VbErrorText(e.Number()) : e.Description();
        return false;
    } catch (...) {
        platform::printer::DiscardFile(number);
        throw;
    }
    return platform::printer::CloseFile(number, error);
}
