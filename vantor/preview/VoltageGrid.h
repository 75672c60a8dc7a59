#pragma once

#include <QString>
#include <QtGlobal>

// The voltage grids of the preview graph and the pulse-bar series drawn on
// them, in twips of the graph picture's inner area. M is the maximum voltage
// of the selected test type; without it the 2D grid only clears the picture
// and the series draws nothing. Errors end the routine where they occur.

// The flat grid with its voltage labels (negative labels for a "NEGATIVE"
// polarity).
void DrawAmplitudeGrid2D(const QString& Polarity);
// The perspective grid, drawn with the not-merge pen over what is there.
void DrawAmplitudeGrid3D(const QString& Polarity);
// One series of pulse bars in palette colour ColourIndex, shifted right and
// up by Offset; filled bars get their dimension labels.
void DrawPulseSeries(QString Kind, float Amplitude, float Reference, const QString& Polarity, int ColourIndex,
                     bool Filled, float Offset);
// One bar from the current point; the point ends at its far corner.
void DrawPulseBar(const QString& Kind, float, float, qint32 Amplitude, float VScale, float, bool Filled);
// A dimension line with arrow strokes and its text; Orientation 1 is
// vertical, anything else horizontal.
void DrawGraphLabel(qint32 X1, qint32 Y1, qint32 X2, qint32 Y2, float, const QString& Text, int Orientation);
