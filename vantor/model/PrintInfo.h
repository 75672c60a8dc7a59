#pragma once

#include "vantor/base/PrintHelpers.h"

#include <QtGlobal>

class CTestInfo;
class CMultiVariations;
class CVariation;
class CGenParam;
class CTime;

// The printed block of a test and its parts. Each prints on the printer
// object, or into the open text file when nFileNum is above 0, and passes
// both on unchanged. The block starts where the caller left the position
// and ends with its line ended; it chooses no font name and starts no page.

// The test's block: the full form (bFullReport) for reports, numbered
// nTestNum; the short form for the set-up printout.
void PrintInfo(const CTestInfo& test, PrinterObject* printerObject, qint16 nFileNum, qint16 nTestNum,
               bool bFullReport);
// The same block in its two parts, for a printout that keeps the comments
// with what follows them: the heading, the parameters and the coil; then
// "Comments:" with the notes, the block's line ended.
void PrintTestBlockUpToComments(const CTestInfo& test, PrinterObject* printerObject, qint16 nFileNum,
                                qint16 nTestNum, bool bFullReport);
void PrintTestComments(const CTestInfo& test, PrinterObject* printerObject, qint16 nFileNum, bool bFullReport);
// One row of the parameter table; the operation (or a state list's names)
// stands at column nOperationTab.
void PrintInfo(const CMultiVariations& parameter, PrinterObject* printerObject, qint16 nFileNum,
               bool bFullReport, int nOperationTab = 25);
// The row of a NUMERIC parameter.
void PrintInfo(const CVariation& variation, PrinterObject* printerObject, qint16 nFileNum, bool bFullReport,
               int nOperationTab = 25);
// One general parameter's line; the value stands at column nTab + 7.
void PrintInfo(const CGenParam& parameter, PrinterObject* printerObject, qint16 nFileNum, qint16 nTab,
               bool bUnits);
// The delay and warm-up lines.
void PrintInfo(const CTime& timing, PrinterObject* printerObject, qint16 nFileNum);
