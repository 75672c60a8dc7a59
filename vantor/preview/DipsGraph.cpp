/*
 * Draws a level axis and, over it, a mains sine whose middle section is dipped or interrupted.
 * DrawLevelAxis must run first: through SetupGraphLayout it clears the picture and fills
 * GraphLayout, which the waveform routines read without computing it themselves. DrawDipsWaveform
 * then chains three sine sections, each starting at the picture's current point where the last one
 * stopped, and hands the phase angle on from one to the next. Most steps run under SkipOnError, so
 * a value that can't be read costs its own step and the drawing goes on with a default.
 */
#include "vantor/preview/DipsGraph.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/preview/PicPulseGraph.h"
#include "vantor/preview/PreviewReads.h"

#include <array>
#include <cmath>

using numtext::ToLong;
using numtext::Val;
using namespace preview;

// Holds zeros apart from the margins until the first SetupGraphLayout.
GraphLayoutValues GraphLayout;

namespace {

const QRgb Silver = qRgb(192, 192, 192);
const QRgb White = qRgb(255, 255, 255);
const QRgb Yellow = qRgb(255, 255, 0);
constexpr qint32 AxisRows = 7;
constexpr double Pi = 3.14159265358979;

// The label of level row i (1 to 7) for the test type; false for none.
bool LevelLabel(int i, QString& label)
{
    static const std::array<const char*, 7> percent120 = {"120", "70", "40", "0", "-40", "-70", "-120"};
    static const std::array<const char*, 7> percent100 = {"100", "70", "40", "0", "-40", "-70", "-100"};
    const QString T = TestType();
    const auto row = static_cast<std::size_t>(i - 1);
    // Tested first because "AC VOLTAGE DIPS (PHASE TO PHASE)" would also match the dips branch
    // below.
    if (T.contains(QLatin1String("PHASE TO PHASE")) || T.contains(QLatin1String("CIRD")) ||
        T.contains(QLatin1String("HUPA")))
        return false;
    if (T.contains(QLatin1String("INTERRUPTION"))) {
        label = QLatin1String(percent120[row]);
    } else if (T.contains(QLatin1String("AC VOLTAGE DIPS"))) {
        const CVariation& voltage = OwnEntry(QStringLiteral("VOLTAGE"));
        if (voltage.Units().contains(QLatin1Char('V'))) {
            const double maximum = Val(voltage.MaxValue());
            // Seven rows span twice the maximum in six equal steps. With a maximum of 230 V, row 1
            // gives 230, row 2 gives 153, row 4 gives 0 and row 7 gives -230.
            label = QString::number(ToLong(maximum - (i - 1) * 2 * maximum / 6));
        } else {
            label = QLatin1String(percent120[row]);
        }
    } else {
        label = QLatin1String(percent100[row]);
    }
    return true;
}

QString ValueRead(const CVariation& entry, bool useRunValues)
{
    return useRunValues ? entry.RunValue() : entry.CurrValue();
}

// A time variation's value in mains periods.
float Periods(const QString& identifier, bool useRunValues)
{
    const double value = Val(ValueRead(FirstEntry(Parameter(identifier)), useRunValues));
    return static_cast<float>(ConvertTimeToPeriods(identifier, numtext::SignedText(value)));
}

// The end of a section that starts at `start` and lasts `periods`, at most
// two mains periods long.
qint32 SectionEnd(qint32 start, float periods)
{
    // 5 periods from 90 degrees are cut to 720 and end at 810; half a period ends at 270.
    if (periods * 360 > 720)
        return start + 720;
    return ToLong(periods * 360 + static_cast<double>(start));
}

} // namespace

void SetupGraphLayout(qint32 rows)
{
    PicPulseGraph& g = *PulseGraphPicture();
    g.Cls();
    g.SetFontName(QStringLiteral("TIMES NEW ROMAN"));
    g.SetFontSize(8);
    g.SetFontBold(false);
    g.SetForeColor(Silver);
    g.SetDrawWidth(1);
    GraphLayoutValues& l = GraphLayout;
    l.ColumnWidth = ToLong((g.ScaleWidth() - 2 * l.MarginX) / 11);
    // Zero rows raise error 11 here, after the column width is already written; the fields below
    // then keep their earlier values.
    l.RowHeight = ToLong(Divide(g.ScaleHeight() - 2 * l.MarginY, rows));
    l.PlotLeft = l.ColumnWidth + 100;
    l.PlotRight = l.ColumnWidth * 11 + 100;
    l.PlotTop = l.RowHeight;
    l.PlotBottom = l.RowHeight * rows;
    l.PlotHeight = l.PlotBottom - l.PlotTop;
    l.PlotWidth = l.PlotRight - l.PlotLeft;
    // With 7 rows this falls exactly on row 4, where DrawLevelAxis draws the zero line. Rows of
    // 230 twips give a top of 230, a bottom of 1610 and a middle of 920, which is 4 * 230.
    l.MidLevelY = static_cast<float>(l.PlotHeight / 2.0 + l.PlotTop);
}

void DrawLevelAxis(const QString&)
{
    PicPulseGraph& g = *PulseGraphPicture();
    // A reference, so the values SetupGraphLayout writes on the next line are the ones used below.
    const GraphLayoutValues& l = GraphLayout;
    SkipOnError([&] { SetupGraphLayout(AxisRows); });
    SkipOnError([&] { g.Line(l.PlotLeft, l.PlotTop, l.PlotLeft, l.PlotBottom); });
    SkipOnError([&] { g.Line(l.PlotLeft, l.PlotTop, l.PlotLeft, l.PlotBottom); });
    for (qint32 i = 1; i <= AxisRows; ++i) {
        const qint32 y = i * l.RowHeight;
        // Row 4 of 7 gets a line across the whole plot; the other rows get a 30-twip tick.
        if (i == AxisRows / 2 + 1)
            SkipOnError([&] { g.Line(l.PlotLeft, y, l.PlotRight, y); });
        else
            SkipOnError([&] { g.Line(l.PlotLeft, y, l.PlotLeft + 30, y); });
        g.SetCurrentX(l.PlotLeft - 640);
        g.SetCurrentY(y - 100);
        g.SetForeColor(Silver);
        SkipOnError([&] {
            QString label;
            // Types without labels still get their ticks and zero line.
            if (LevelLabel(i, label))
                g.Print(QStringLiteral("  ") + label);
        });
    }
}

void DrawDipsWaveform(bool UseRunValues)
{
    PicPulseGraph& g = *PulseGraphPicture();
    const GraphLayoutValues& l = GraphLayout;
    g.SetForeColor(White);
    QString units;
    SkipOnError([&] {
        units = Test().IsMultiParam(QStringLiteral("VOLTAGE")) ? OwnEntry(QStringLiteral("VOLTAGE")).Units()
                                                               : QStringLiteral(" %");
    });
    SkipOnError([&] { PrintGraphUnits(units); });
    // PrintGraphUnits moves the current point, so it is set back to the plot's left edge on the
    // zero level before the first section.
    g.SetCurrentX(l.PlotLeft);
    g.SetCurrentY(l.MidLevelY);
    qint32 A = 0;
    float TI = 0;
    SkipOnError([&] { TI = Periods(QStringLiteral("TINTERVAL"), UseRunValues); });
    qint32 AN = 0;
    SkipOnError([&] { AN = ToLong(Val(ValueRead(OwnEntry(QStringLiteral("ANGLE")), UseRunValues))); });
    g.SetForeColor(White);
    // The lead-in runs two whole periods plus the event angle, so it stops at the phase where the
    // dip starts. An angle of 90 draws 0 to 810, and the dip goes on from 90, the same phase.
    SkipOnError([&] { DrawSineSection(A, A + 720 + AN, 100, 10); });
    // A comes back as the dip's end angle and is where the recovered sine starts. If the dip fails
    // before its end is known, A stays 0 and the recovery starts at phase 0.
    SkipOnError([&] { DrawDipSection(UseRunValues, AN, A); });
    g.SetForeColor(White);
    SkipOnError([&] { DrawSineSection(A, SectionEnd(A, TI), 100, 10); });
}

void DrawSineSection(qint32 StartAngle, qint32 EndAngle, qint32 Level, float StepAngle)
{
    PicPulseGraph& g = *PulseGraphPicture();
    const GraphLayoutValues& l = GraphLayout;
    qint32 YS = 0;
    // Twips per percent, with half the plot height standing for 120 %. A height of 1440 gives 6,
    // so a level of 100 swings 600 twips. On failure it stays 0 and the section is a flat line.
    SkipOnError([&] { YS = ToLong(l.PlotHeight / 2.0 / 120); });
    const qint32 step = ToLong(StepAngle);
    if (step <= 0)
        throw VbError(5); // the section would never end
    auto segmentTo = [&](qint64 angle) {
        // Multiplied in 64 bits so that a product beyond the 32-bit range is noticed and raised as
        // error 6 instead of wrapping.
        const qint64 amplitude = static_cast<qint64>(YS) * Level;
        if (amplitude != static_cast<qint32>(amplitude))
            throw VbError(6);
        // Y grows downwards, so the sine is subtracted. Every segment is 18 twips wide whatever
        // the step angle.
        g.LineTo(g.CurrentX() + 18, l.MidLevelY - std::sin(angle * Pi / 180) * static_cast<double>(amplitude));
    };
    // A section longer than six cycles shows its first cycle solid, one
    // cycle and the remainder dotted, and its last cycle solid again.
    bool dottedDone = false;
    // Both ends are included: 0 to 720 in steps of 10 makes 73 segments. The 64-bit counter can't
    // overflow when EndAngle is close to the 32-bit limit.
    for (qint64 a = StartAngle; a <= EndAngle; a += step) {
        // For 0 to 3600 in steps of 10, angles 0 to 360 are solid, 360 to 730 dotted, then a jumps
        // to 3240 and the loop goes on solid from 3250 to 3600. dottedDone keeps the branch from
        // being taken again after the jump.
        if (EndAngle > 2160 && a > 360 && !dottedDone) {
            g.SetDrawStyle(ui::PictureBox::Dot);
            const qint64 last = a + EndAngle % 360 + 360;
            for (qint64 b = ToLong(a - StepAngle); b <= last; b += step)
                SkipOnError([&] { segmentTo(b); });
            a = static_cast<qint64>(EndAngle) - 360 - StartAngle;
            dottedDone = true;
        } else {
            g.SetDrawStyle(ui::PictureBox::Solid);
            SkipOnError([&] { segmentTo(a); });
        }
    }
}

void DrawDipSection(bool UseRunValues, qint32 StartAngle, qint32& EndAngle)
{
    PicPulseGraph& g = *PulseGraphPicture();
    g.SetForeColor(Yellow);
    // Interruptions keep level 0, a flat line for the length of the event.
    qint32 L = 0;
    if (!TestType().contains(QLatin1String("INTERRUPTION"))) {
        const CMultiVariations& MV = PanelParameter(1);
        if (MV.VariationType() == QLatin1String("NUMERIC")) {
            const CVariation& entry = FirstEntry(MV);
            const double V = Val(ValueRead(entry, UseRunValues));
            if (OwnEntry(QStringLiteral("VOLTAGE")).Units().contains(QLatin1Char('%')))
                L = ToLong(V);
            else
                L = ToLong(Divide(V, Val(entry.MaxValue())) * 120);
        } else {
            const int index = UseRunValues ? MV.RunStateIndex() : MV.CurrentStateIndex();
            const auto state = MV.Item(index);
            if (!state)
                throw VbError(91);
            L = ToLong(Val(state->Name()));
        }
    }
    const float TE = Periods(QStringLiteral("TEVENT"), UseRunValues);
    // Written before drawing, so the caller can carry on from the right angle even if the drawing
    // itself fails.
    EndAngle = SectionEnd(StartAngle, TE);
    DrawSineSection(StartAngle, EndAngle, L, 10);
}

void PrintGraphUnits(const QString& Units)
{
    PicPulseGraph& g = *PulseGraphPicture();
    g.SetForeColor(White);
    g.SetCurrentX(GraphLayout.PlotLeft - 240);
    g.SetCurrentY(GraphLayout.PlotTop - 100);
    g.Print(Units);
}
