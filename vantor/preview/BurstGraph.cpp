/*
 * Draws the preview waveforms: one for the current on the left and, when panel 1 ramps, a green
 * one for the top level on the right. Each graph function derives a grid from the picture's size,
 * then sets the pen position and colour before calling a drawing helper. The helpers start from
 * wherever the pen stands, so the position must be set before each call.
 */
#include "vantor/preview/BurstGraph.h"

#include "common/NumberText.h"
#include "vantor/preview/PicPulseGraph.h"
#include "vantor/preview/PreviewReads.h"

#include <cmath>

using numtext::ToLong;
using namespace preview;

namespace {

const QRgb Green = qRgb(0, 255, 0);

// The right-hand waveform is drawn only when panel 1 ramps.
bool SecondWaveform()
{
    return RampSelectorIndex(1) != 0;
}

} // namespace

void DrawDampedBurstGraph(float Current, float Top, const QString& Polarity)
{
    PicPulseGraph& g = *PulseGraphPicture();
    // The grid has 11 columns and 7 rows. At a scale width of 4800 a column is 400, so the first
    // burst starts at 500 and the second at 2900.
    const qint32 C = ToLong((g.ScaleWidth() - 400) / 11);
    const qint32 H = ToLong((g.ScaleHeight() - 300) / 7);
    const qint32 L = C + 100;
    const qint32 PH = 6 * H;
    // An amplitude of 5000 reaches about half of PH away from the middle line, which is the whole
    // room on one side.
    const float Scale = PH / 10000.0f;
    if (IsNegativePolarity(Polarity)) {
        Current = -Current;
        Top = -Top;
    }
    const double y = PH / 2.0 + H + 90;
    g.SetCurrentX(L);
    g.SetCurrentY(y);
    g.SetForeColor(ui::QBColor(14));
    DrawDampedBurst(ToLong(Current), Scale);
    if (SecondWaveform()) {
        g.SetForeColor(Green);
        g.SetCurrentX(C * 7 + 100);
        g.SetCurrentY(y);
        DrawDampedBurst(ToLong(Top), Scale);
    }
}

void DrawDampedBurst(qint32 Amplitude, float Scale, float)
{
    PicPulseGraph& g = *PulseGraphPicture();
    double X = g.CurrentX();
    const double Y0 = g.CurrentY();
    // Each cycle has 26 steps of a thirteenth of a half turn. The 312 steps together advance 2000
    // units, whatever the picture's width.
    const double DX = 1000.0 / (12 * 13);
    for (int cycle = 1; cycle <= 12; ++cycle) {
        for (int j = 1; j <= 26; ++j) {
            // Rounded half to even each time, so a small amplitude settles
            // (16 x 0.97 = 15.52 rounds back to 16) instead of dying away.
            Amplitude = ToLong(static_cast<float>(Amplitude) * 0.97f);
            X += DX;
            // The added 3.14 turns the sine by about half a period, so a positive amplitude swings
            // toward smaller y first and a negative one is its mirror image.
            const double S = std::sin(j * 3.1415927 / 13 + 3.14);
            g.LineTo(X, Amplitude * Scale * 0.99 * S + Y0);
        }
    }
}

void DrawPulseOutlineGraph(float Current, float Top, const QString& Polarity)
{
    PicPulseGraph& g = *PulseGraphPicture();
    // The rows follow the selected type's highest voltage: 4400 gives 4 + 2 = 6 rows.
    const qint32 R = ToLong(std::floor(SelectedTypeMaxVoltage() / 1000)) + 2;
    const qint32 C = ToLong((g.ScaleWidth() - 400) / 11);
    const qint32 H = ToLong(Divide(g.ScaleHeight() - 100, R));
    const qint32 L = C + 100;
    const qint32 Rt = C * 11 + 100;
    const qint32 B = R * H;
    const qint32 PH = B - H;
    const bool negative = IsNegativePolarity(Polarity);

    qint32 D = 1;
    if (negative) {
        Current = -Current;
        D = -1;
        g.SetCurrentX(L);
        g.SetCurrentY(H - 100);
    } else {
        g.SetCurrentX(L);
        g.SetCurrentY(B - 50);
    }
    const float Scale = static_cast<float>(Divide(PH, R * 950.0));
    g.SetForeColor(ui::QBColor(14));
    // The amplitude goes in as a magnitude; the polarity is carried by D and by the sign of the
    // step height.
    DrawPulseOutline(50, D * 25, ToLong(std::fabs(Current)), Scale, D);
    // A small level gets a tail that falls visibly below the outline.
    qint32 O = 0;
    if (std::fabs(Current) < 100)
        O = D * 150;
    // Subtracting the pen's x makes the tail end at the same column however wide the outline was.
    // For a current of 50 it drops 2 * (2.5 + 150) = 305 units, where the level alone would give
    // 5.
    g.LineStep(C * 5 + 100 - g.CurrentX(), 2 * (Current / 20.0 + O));

    if (!SecondWaveform())
        return;
    g.SetForeColor(Green);
    if (negative) {
        Top = -Top;
        D = -1;
        g.SetCurrentX(C * 7 + 100);
        g.SetCurrentY(H - 50);
    } else {
        D = 1;
        g.SetCurrentX(C * 7 + 100);
        g.SetCurrentY(B);
    }
    DrawPulseOutline(50, D * 25, ToLong(std::fabs(Top)), Scale, D);
    if (std::fabs(Top) < 100)
        O = D * 150;
    g.LineStep(Rt - g.CurrentX(), 2 * (Top / 20.0 + O));
}

// StepHeight already carries the polarity, so Direction is applied to the amplitude terms only.
// The foot rises in four growing steps, 5 step heights in total.
void DrawPulseOutline(float StepWidth, float StepHeight, qint32 Amplitude, float Scale, qint32 Direction)
{
    PicPulseGraph& g = *PulseGraphPicture();
    for (int i = 1; i <= 4; ++i)
        g.LineStep(StepWidth * 0.6, -StepHeight * i * 0.5);
    // A tall pulse stops its long edge 1000 short of the amplitude and rounds the top with steps
    // of 4, 3, 2 and 1 step heights. At 5000 the edge covers 4000 * Scale; at 3000 or less a
    // single line covers the whole amplitude.
    if (Amplitude > 3000) {
        g.LineStep(2 * StepWidth, (1000 * Scale - Amplitude * Scale) * Direction);
        for (int i = 1; i <= 4; ++i)
            g.LineStep(StepWidth, -StepHeight * (5 - i));
    } else {
        g.LineStep(2 * StepWidth, -Amplitude * Scale * Direction);
    }
    // A flat piece and one step back end the outline, and the pen stays there for the caller's
    // tail.
    g.LineStep(StepWidth, 0);
    g.LineStep(StepWidth, StepHeight);
}
