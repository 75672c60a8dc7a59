#pragma once

#include <QtGlobal>

// Redraws the test preview of CurrentTest in the graph picture.
//
// UseRunValues: true draws the values of the step being run (run values and
// run state indexes), false the values being edited. Position: the number of
// the step run, or 0 to work it out from the test's timing. FullRedraw is
// set to true. Reserved is not read.
//
// Nothing is drawn for a power-magnetics type, nor while
// PreviewRedrawEnabled is false (except the stored picture of the
// phase-to-phase type). Each step runs with errors ignored; nothing is
// reported to the caller, and the test is not changed.
//
// The main window calls it on its 2D/3D options, editor changes, refreshes
// and at the start and end of a run; the engines after each step:
//     DrawPulseGraph(true, true, 0, false);
//     DrawPulseGraph(true, true, the number of the step run, false);
void DrawPulseGraph(bool Reserved, bool UseRunValues, qint32 Position, bool& FullRedraw);
// The same for a caller that does not keep FullRedraw.
void DrawPulseGraph(bool Reserved, bool UseRunValues, qint32 Position, bool&& FullRedraw);
