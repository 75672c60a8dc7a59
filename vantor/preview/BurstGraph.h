#pragma once

#include <QString>
#include <QtGlobal>

// Pairs of waveforms side by side: the current level on the left and, when
// panel 1 ramps, the top level on the right. Twips of the graph picture's
// inner area; drawn over what is there. Errors end the routine where they
// occur.

// Two damped sine bursts (the "CIRD" and "HUPA" families).
void DrawDampedBurstGraph(float Current, float Top, const QString& Polarity);
// One burst of 12 cycles from the current point, decaying by 3 % a segment.
void DrawDampedBurst(qint32 Amplitude, float Scale, float = 0);
// Two pulse outlines on the voltage grid; nothing without a maximum voltage.
void DrawPulseOutlineGraph(float Current, float Top, const QString& Polarity);
// One outline from the current point, in relative steps.
void DrawPulseOutline(float StepWidth, float StepHeight, qint32 Amplitude, float Scale, qint32 Direction);
