#include "vantor/model/PrintInfo.h"

#include "vantor/model/CCoil.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Texts.h"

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

void ColumnHeadings(PrinterObject* out, qint16 file, bool full)
{
    Field(out, file, LoadResString(82), 7, false, true);
    Field(out, file, LoadResString(83), 25, false, true);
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

} // namespace

void PrintInfo(const CTestInfo& test, PrinterObject* out, qint16 file, qint16 testNumber, bool full)
{
    if (full)
        FullHeading(test, out, file, testNumber);
    else
        ShortHeading(test, out, file);
    PrintNewLine(out, file);

    ColumnHeadings(out, file, full);
    PrintNewLine(out, file);

    for (int i = 1; i <= test.MultiCollection.Count(); ++i) {
        PrintInfo(*test.MultiCollection.Item(i), out, file, full);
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

    Field(out, file, LoadResString(90) + QStringLiteral(":"), 7, true, true);
    Field(out, file, QString(), 7, false, false);
    // Each line is placed at column 7 without ending its line: the next one,
    // placed after text that has passed column 7, starts a new line.
    QStringList lines(51);
    const int count = WrapTextForField(out, file, TestNotes(test), 100, lines, 7);
    for (int i = 0; i <= count && count >= 0; ++i)
        Field(out, file, lines[i], 7, false, false);
    PrintNewLine(out, file);
}

void PrintInfo(const CMultiVariations& parameter, PrinterObject* out, qint16 file, bool full)
{
    if (parameter.VariationType() == QLatin1String("NUMERIC")) {
        PrintInfo(*parameter.Item(1), out, file, full);
    } else if (parameter.VariationType() == QLatin1String("STATE")) {
        QStringList names;
        for (int i = 1; i <= parameter.VarCollection.Count(); ++i)
            names.append(parameter.VarCollection.Item(i)->Name());
        Field(out, file, parameter.VariationID(), 7, false, true);
        Field(out, file, names.join(QStringLiteral(", ")), 25, false, false);
        if (full)
            Field(out, file, parameter.Item(1)->FailValue(), 77, true, true);
    }
}

void PrintInfo(const CVariation& variation, PrinterObject* out, qint16 file, bool full)
{
    const bool isStatic = variation.Mode() == 0;
    Field(out, file, variation.Name(), 7, false, true);
    Field(out, file, variation.Operation(), 25, false, false);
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
