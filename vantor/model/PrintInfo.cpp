#include "vantor/model/PrintInfo.h"

#include "vantor/model/CCoil.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Texts.h"

#include <algorithm>

namespace {

constexpr int kSize = 11;
const QString kTwoBlanks = QStringLiteral("  ");
const QString kNotUsed = QStringLiteral("- - -");

// A regular or bold field in the block's 11-point type.
void Field(PrinterObject* out, qint16 file, const QString& text, int tab, bool newLine, bool bold)
{
    PrintField(out, file, text, tab, newLine, bold, kSize, false);
}

void FullHeading(const CTestInfo& test, PrinterObject* out, qint16 file, qint16 testNumber)
{
    Field(out, file, QStringLiteral("(%1) ").arg(testNumber) + LoadResString(79) + kTwoBlanks, 7, false, true);
    Field(out, file, test.TestName(), 0, false, false);
    Field(out, file, QStringLiteral(" ") + test.Status(), 0, false, true);
    Field(out, file, LoadResString(81) + kTwoBlanks, 57, false, true);
    Field(out, file, test.PulseType(), 0, false, true);
    // The heading has passed column 57, so this starts the next line there.
    Field(out, file, LoadResString(80) + kTwoBlanks, 57, false, true);
    Field(out, file, test.TimeElapsed(), 0, true, false);
}

void ShortHeading(const CTestInfo& test, PrinterObject* out, qint16 file)
{
    PrintField(out, file, LoadResString(79).toUpper() + kTwoBlanks, 14, false, true, 13, true);
    PrintField(out, file, test.TestName(), 0, true, true, 13, true);
    PrintNewLine(out, file);
    Field(out, file, LoadResString(81) + kTwoBlanks, 7, false, true);
    Field(out, file, test.PulseType(), 0, false, true);
    PrintNewLine(out, file);
}

void ColumnHeadings(PrinterObject* out, qint16 file, bool full, int operationTab)
{
    Field(out, file, LoadResString(82), 7, false, true);
    Field(out, file, LoadResString(83), operationTab, false, true);
    Field(out, file, LoadResString(84), 42, false, true);
    Field(out, file, LoadResString(85), 52, false, true);
    Field(out, file, LoadResString(86), 62, false, true);
    if (full) {
        Field(out, file, LoadResString(87), 77, false, true);
        Field(out, file, LoadResString(88), 97, true, true);
    } else {
        Field(out, file, LoadResString(88), 77, true, true);
    }
}

void TimeLine(PrinterObject* out, qint16 file, const QString& caption, qint32 value, int mode)
{
    Field(out, file, caption + QStringLiteral(" : "), 7, false, true);
    Field(out, file, QString::number(value) + kTwoBlanks, 32, false, false);
    Field(out, file, CTime::TimeModeName(mode), 0, true, false);
    PrintNewLine(out, file);
}

constexpr int kOperationTab = 25;
constexpr int kFromTab = 42;

// The column of the operations: 25, or on the page further right where the
// widest name of the parameter column (in its bold type) and a blank need
// more room, so that every row's operation stands in one column under its
// heading. A text file keeps its fixed columns.
int OperationTab(const CTestInfo& test, PrinterObject* out, qint16 file)
{
    if (file > 0 || !out)
        return kOperationTab;
    double widest = FieldTextWidth(*out, LoadResString(82), kSize, true);
    for (const auto& m : test.MultiCollection) {
        const bool numeric = m->VariationType() == QLatin1String("NUMERIC");
        if (numeric && m->Count() < 1)
            continue;
        widest = std::max(widest, FieldTextWidth(*out, numeric ? m->Item(1)->Name() : m->VariationID(), kSize, true));
    }
    const double needed = TabX(*out, 7) + widest + FieldTextWidth(*out, QStringLiteral(" "), kSize, true);
    int tab = kOperationTab;
    while (tab < kFromTab - 8 && TabX(*out, tab) < needed)
        ++tab;
    return tab;
}

} // namespace

void PrintInfo(const CTestInfo& test, PrinterObject* out, qint16 file, qint16 testNumber, bool full)
{
    PrintTestBlockUpToComments(test, out, file, testNumber, full);
    PrintTestComments(test, out, file, full);
}

void PrintTestBlockUpToComments(const CTestInfo& test, PrinterObject* out, qint16 file, qint16 testNumber, bool full)
{
    if (full)
        FullHeading(test, out, file, testNumber);
    else
        ShortHeading(test, out, file);
    PrintNewLine(out, file);

    const int operationTab = OperationTab(test, out, file);
    ColumnHeadings(out, file, full, operationTab);
    PrintNewLine(out, file);

    for (int i = 1; i <= test.MultiCollection.Count(); ++i) {
        PrintInfo(*test.MultiCollection.Item(i), out, file, full, operationTab);
        PrintNewLine(out, file);
    }
    PrintNewLine(out, file);
    PrintNewLine(out, file);

    for (int i = 1; i <= test.GenCollection.Count(); ++i) {
        PrintInfo(*test.GenCollection.Item(i), out, file, 25, true);
        PrintNewLine(out, file);
    }
    PrintNewLine(out, file);
    PrintNewLine(out, file);

    if (test.SpecialObject)
        test.SpecialObject->PrintInfo(out, file, 25);
    PrintNewLine(out, file);
}

void PrintTestComments(const CTestInfo& test, PrinterObject* out, qint16 file, bool full)
{
    Field(out, file, LoadResString(90) + QStringLiteral(":"), 7, true, true);
    Field(out, file, QString(), 7, false, false);
    // Each line is placed at column 7 without ending its line: the next one,
    // placed after text that has passed column 7, starts a new line.
    // A report's test has the notes of its run; a set-up has no run yet and
    // prints its description alone. Every line of it is printed, however
    // many pages they take.
    const QStringList lines = WrapTextForField(out, file, full ? TestNotes(test) : test.Description(), 100, 7);
    for (const QString& line : lines)
        Field(out, file, line, 7, false, false);
    if (!lines.isEmpty())
        Field(out, file, QString(), 7, false, false);
    PrintNewLine(out, file);
}

void PrintInfo(const CMultiVariations& parameter, PrinterObject* out, qint16 file, bool full, int operationTab)
{
    if (parameter.VariationType() == QLatin1String("NUMERIC")) {
        PrintInfo(*parameter.Item(1), out, file, full, operationTab);
    } else if (parameter.VariationType() == QLatin1String("STATE")) {
        QStringList names;
        for (int i = 1; i <= parameter.VarCollection.Count(); ++i)
            names.append(parameter.VarCollection.Item(i)->Name());
        Field(out, file, parameter.VariationID(), 7, false, true);
        // The short form has no fail value: the names end the row, which is
        // then followed by an empty line as every other row is.
        Field(out, file, names.join(QStringLiteral(", ")), operationTab, !full, false);
        if (full)
            Field(out, file, parameter.Item(1)->FailValue(), 77, true, true);
    }
}

void PrintInfo(const CVariation& variation, PrinterObject* out, qint16 file, bool full, int operationTab)
{
    const bool isStatic = variation.Mode() == 0;
    Field(out, file, variation.Name(), 7, false, true);
    Field(out, file, variation.Operation(), operationTab, false, false);
    Field(out, file, variation.InitialValueText(), 42, false, false);
    Field(out, file, isStatic ? kNotUsed : variation.FinalValue(), 52, false, false);
    Field(out, file, isStatic ? kNotUsed : variation.StepValue(), 64, false, false);
    if (full)
        Field(out, file, variation.FailValue(), 77, false, true);
    Field(out, file, variation.Units(), full ? 97 : 77, true, false);
}

void PrintInfo(const CGenParam& parameter, PrinterObject* out, qint16 file, qint16 nTab, bool bUnits)
{
    Field(out, file, parameter.Name() + QStringLiteral(":"), 7, false, true);
    Field(out, file, parameter.Value(), nTab + 7, !bUnits, false);
    if (bUnits)
        Field(out, file, QStringLiteral(" ") + parameter.Units(), 0, true, false);
}

void PrintInfo(const CTime& timing, PrinterObject* out, qint16 file)
{
    TimeLine(out, file, LoadResString(49), timing.StepDelay(), timing.StepDelayMode());
    TimeLine(out, file, QStringLiteral("Initial Warmup"), timing.InitialWarmup(), timing.InitialWarmupMode());
}
