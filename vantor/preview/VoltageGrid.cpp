/*
 * Draws a preview of pulse trains on one shared graph picture: a voltage grid, bars scaled to the
 * selected test type's maximum voltage, and dimension labels. The routines pass state through that
 * picture (current point, pen and colours), so the order of calls matters. The 2D grid clears the
 * picture and therefore has to come before any series. A series sets the baseline point, each bar
 * moves it on, and the labels come last because they change the colour, the font and the point.
 */
#include "vantor/preview/VoltageGrid.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/preview/PicPulseGraph.h"
#include "vantor/preview/PreviewReads.h"

#include <cmath>

using numtext::ToLong;
using numtext::Val;
using namespace preview;

namespace {

const QRgb Silver = qRgb(192, 192, 192);

// The rows of a grid for the maximum voltage: one per thousand volts, and two more.
qint32 GridRows(double maxVoltage)
{
    return ToLong(std::floor(maxVoltage / 1000)) + 2;
}

QString GridLabel(qint32 value, const QString& polarity)
{
    if (IsNegativePolarity(polarity))
        return numtext::Format(-value, QStringLiteral(" #####"));
    return QStringLiteral("  ") + QString::number(value);
}

} // namespace

void DrawAmplitudeGrid2D(const QString& Polarity)
{
    PicPulseGraph& g = *PulseGraphPicture();
    double M = 0;
    try {
        M = SelectedTypeMaxVoltage();
    } catch (const VbError&) {
        // Without a maximum voltage there is no grid, but the previous
        // drawing must not stay behind as if it were this test's.
        g.Cls();
        throw;
    }
    const qint32 R = GridRows(M);
    g.Cls();
    g.SetForeColor(Silver);
    g.SetDrawWidth(1);
    // At a width of 5900 a column is 500 twips: the vertical lines stand at 600 to 5600 and the
    // labels start at 100.
    const qint32 C = ToLong((g.ScaleWidth() - 400) / 11);
    const qint32 H = ToLong(Divide(g.ScaleHeight() - 140, R));
    const qint32 L = C + 100;
    const qint32 Rt = C * 11 + 100;
    for (qint32 i = 1; i <= 11; ++i) {
        g.Line(C * i + 100, H, C * i + 100, R * H);
        if (i == 1 || i == 4 || i == 7 || i == 10)
            g.Line(C * i + 100, H, C * i + 100, R * H);
    }
    const qint32 S = M <= 8000 ? 1000 : 2000;
    for (qint32 i = 1; i <= R; ++i) {
        g.Line(L, H * i, Rt, H * i);
        g.Line(L, H * i, Rt, H * i);
        g.SetCurrentX(C - 400);
        g.SetCurrentY(H * i - 75);
        g.SetForeColor(Silver);
        // The bottom row is zero and values grow upwards: 5500 V gives 7 rows, labelled 6000 down
        // to 0.
        g.Print(GridLabel((R - i) * S, Polarity));
    }
}

void DrawAmplitudeGrid3D(const QString&)
{
    PicPulseGraph& g = *PulseGraphPicture();
    g.SetForeColor(Silver);
    g.SetDrawWidth(1);
    g.SetDrawStyle(ui::PictureBox::Solid);
    // The pen mode is still set on return, so later drawing on the picture inherits it unless it
    // sets its own.
    g.SetDrawMode(ui::PictureBox::NotMergePen);
    const qint32 C = ToLong((g.ScaleWidth() - 400) / 11);
    const qint32 H = ToLong((g.ScaleHeight() - 100) / 6);
    const qint32 L = C + 300;
    const qint32 Rt = C * 11 + 100;
    const qint32 B = H * 6;
    const qint32 T = H + 250;
    // Floor lines running from the foot of the back wall to the front edge, 1160 twips left over
    // 560 down.
    for (qint32 i = 1; i <= 10; ++i)
        g.Line(C * i + 560, B - 560, C * i - 600, B);
    for (qint32 i = 1; i <= 10; ++i)
        g.Line(C * i + 560, B - 560, C * i + 560, T - 450);
    for (int half = 0; half <= 6; ++half) {
        const double f = half * 0.5;
        g.Line(C + 560, T - 450 + f * H, C * 10 + 560, T - 450 + f * H);
    }
    // Each cross line lies 110 lower and 220 further left than the one before, which roughly
    // follows the slant of the floor lines.
    for (qint32 i = 1; i <= 6; ++i) {
        const qint32 y = B - 650 + 110 * i;
        g.Line(L - 220 * i + 400, y, Rt - 220 * i + 150, y);
    }
}

void DrawPulseSeries(QString Kind, float Amplitude, float, const QString& Polarity, int ColourIndex, bool Filled,
                     float Offset)
{
    PicPulseGraph& g = *PulseGraphPicture();
    g.SetDrawStyle(ui::PictureBox::Solid);
    const qint32 C = ToLong((g.ScaleWidth() - 400) / 11);
    const qint32 H = ToLong((g.ScaleHeight() - 160) / 6);
    const qint32 X0 = ToLong(C + 300 + Offset);
    const qint32 Yb = ToLong(H * 6 - Offset);
    const qint32 Yt = ToLong(H + 250 - Offset);
    g.SetCurrentX(X0);
    g.SetCurrentY(Yb - 180);
    // Twips per volt; Offset cancels out, so shifted series keep the same scale. With H = 600 and
    // a maximum of 5500 V this is 2750 / 5500 + 0.048 = 0.548, and a 1000 V bar is 548 twips high.
    const float VS = static_cast<float>(Divide(Yb - Yt, SelectedTypeMaxVoltage()) + 0.048);
    g.SetForeColor(ui::QBColor(ColourIndex));

    // A bar leaves the point at its top corner, so each call adds a 30 twip gap and returns to the
    // baseline. The magnitude is passed, so negative pulses also rise upwards.
    auto bar = [&] {
        DrawPulseBar(Kind, 0, 0, ToLong(std::fabs(Amplitude)), VS, 0, Filled);
        g.SetCurrentX(g.CurrentX() + 30);
        g.SetCurrentY(Yb - 180);
    };
    double firstMark = 0;
    double secondMark = 0;
    // Two pulse groups: firstMark is the end of the first, secondMark the start of the second, and
    // the labels below measure to them.
    for (int k = 1; k <= 2; ++k) {
        if (k == 2) {
            g.LineStep(g.CurrentX() - 500, 0);
            secondMark = g.CurrentX();
        }
        for (int b = 1; b <= 6; ++b)
            bar();
        // More than seven pulses: a dotted gap, then a few more bars.
        if (PanelRunValue(3) - 1 > 6) {
            g.SetDrawStyle(ui::PictureBox::Dot);
            const double x = g.CurrentX();
            const double y = g.CurrentY() - Amplitude * VS / 2;
            g.Line(x, y, x + 300, y);
            g.SetDrawStyle(ui::PictureBox::Solid);
            // Only Y is put back; X carries on from where the gap line left it.
            g.SetCurrentY(Yb - 180);
            for (int b = 1; b <= 4; ++b) {
                bar();
                // Tested after drawing, so at least one bar follows the gap however far right it
                // starts.
                if (g.CurrentX() > 4000)
                    break;
            }
        }
        if (k == 1)
            firstMark = g.CurrentX();
    }
    if (!Filled)
        return;

    const float P = Amplitude * VS;
    const QString sign = IsNegativePolarity(Polarity) ? QStringLiteral("-") : QStringLiteral("+");
    DrawGraphLabel(X0 - 100, Yb - 200, X0 - 100, ToLong(Yb - 200 - P), 0,
                   sign + numtext::SignedSingleText(Amplitude).trimmed() + QStringLiteral("V"), 1);
    const double pulses = PanelRunValue(3);
    // For a positive amplitude the bar tops lie at Yb - 180 - P, so this line runs 120 twips above
    // them and the next one 320.
    DrawGraphLabel(X0, ToLong(Yb - 300 - P), ToLong(firstMark), ToLong(Yb - 300 - P), 0,
                   QStringLiteral("#") + numtext::PlainText(pulses), 2);
    DrawGraphLabel(X0, ToLong(Yb - 500 - P), ToLong(secondMark), ToLong(Yb - 500 - P), 0,
                   numtext::PlainText(PanelRunValue(5)) + QStringLiteral("ms"), 2);
    const double period = PanelRunValue(4);
    // A zero value would be a divisor here, so the label is left out.
    if (period != 0)
        DrawGraphLabel(X0, Yb, ToLong(firstMark), Yb, 0,
                       numtext::Format(pulses / (1000 * period), QStringLiteral("#.#####0ms")), 2);
}

// Takes the width from parameter 4, read from the source that Kind selects in any letter case. An
// unknown Kind leaves the width at 0, which still draws a bar 5 twips wide.
void DrawPulseBar(const QString& Kind, float, float, qint32 Amplitude, float VScale, float, bool Filled)
{
    PicPulseGraph& g = *PulseGraphPicture();
    const QString kind = Kind.toUpper();
    double width = 0;
    if (kind == QLatin1String("INITIAL")) {
        width = Val(FirstEntry(ParameterAt(4)).InitialValueText());
    } else if (kind == QLatin1String("FINAL")) {
        const CVariation& entry = FirstEntry(PanelParameter(4));
        width = Val(entry.Mode() > 0 ? entry.FinalValue() : entry.RunValue());
    } else if (kind == QLatin1String("CURRENT")) {
        width = PanelRunValue(4);
    }
    const qint32 W = ToLong(width);
    const double x = g.CurrentX();
    const double y = g.CurrentY();
    // A width value of 100 gives 5 + 9 = 14 twips. Y grows downwards, so the height is subtracted.
    g.Box(x, y, x + 5 + W * 0.09, y - Amplitude * VScale, Filled);
}

// The arrow strokes have fixed directions, so callers pass the lower end first for a vertical line
// and the left end first for a horizontal one.
void DrawGraphLabel(qint32 X1, qint32 Y1, qint32 X2, qint32 Y2, float, const QString& Text, int Orientation)
{
    PicPulseGraph& g = *PulseGraphPicture();
    g.SetForeColor(ui::QBColor(15));
    g.Line(X1, Y1, X2, Y2);
    if (Orientation == 1)
        g.Line(X2, Y2, X2 + 50, Y2 + 50);
    else
        g.Line(X2, Y1, X2 - 50, Y1 - 50);
    g.Line(X2, Y2, X2 - 50, Y2 + 50);
    g.Line(X1, Y1, X1 + 50, Y1 - 50);
    if (Orientation == 1)
        g.Line(X1, Y1, X1 - 50, Y1 - 50);
    else
        g.Line(X1, Y2, X1 + 50, Y2 + 50);
    g.SetFontName(QStringLiteral("TIMES NEW ROMAN"));
    g.SetFontSize(7);
    if (Orientation == 1) {
        // Moves the text left by 85 twips per character to end near the line: five characters
        // start 425 twips before it.
        g.SetCurrentX(X1 - 85.0 * Text.size());
        g.SetCurrentY((Y1 + Y2) / 2.0 - 35);
    } else {
        g.SetCurrentX((X1 + X2) / 2.0 - 35);
        g.SetCurrentY(Y1 - 180);
    }
    g.Print(Text);
}
