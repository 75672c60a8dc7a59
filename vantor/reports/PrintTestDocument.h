#pragma once

#include "vantor/base/PrintHelpers.h"

#include <QString>
#include <QtGlobal>

// Prints a document on the system printer: kind 0 the set-up of the current
// test (CurrentTest with TestTiming), kind 1 the report (CurrentReport); any
// other kind prints nothing. The print job is ended on every path; an error
// still reaches the caller.
void PrintTestDocument(qint16 kind);

// The set-up printout of the current test: title, the test's short block
// and its timing lines, on the printer object or into the open text file.
// Starts and ends no document.
void PrintTestSetup(PrinterObject* printerObject, qint16 nFileNum);

// Writes the set-up printout of the current test into a text file (created
// anew, replaced whole). Returns false with the reason when it failed.
bool PrintTestSetupToFile(const QString& path, QString* error = nullptr);

// A printout's title, 13-point bold and underlined, and the line ended: in a
// text file centred on 80 columns; on the object centred on the page as
// measured, in as many lines as it needs.
void PrintTitle(PrinterObject* printerObject, qint16 nFileNum, const QString& title);

// The font of a printout: "Times New Roman" when the printer offers it,
// else "MS SAN SERIF" when it offers "Ms San Serif", else "Arial".
QString ChoosePrintoutFont();
