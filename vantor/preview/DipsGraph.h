#pragma once

#include <QString>
#include <QtGlobal>

// The mains sine with its dipped or interrupted section on a level axis, in
// twips of the graph picture's inner area. Levels are percent of the
// nominal voltage; angles are degrees of the mains phase, 18 twips to a
// drawn segment.

// The layout of the level-axis graph, written by SetupGraphLayout and read
// by every routine here.
struct GraphLayoutValues {
    qint32 MarginX = 100;
    qint32 MarginY = 80;
    qint32 ColumnWidth = 0;
    qint32 RowHeight = 0;
    qint32 PlotLeft = 0;
    qint32 PlotRight = 0;
    qint32 PlotTop = 0;
    qint32 PlotBottom = 0;
    qint32 PlotHeight = 0;
    qint32 PlotWidth = 0;
    float MidLevelY = 0; // the zero level of the sine
};
extern GraphLayoutValues GraphLayout;

// Clears the picture, sets font and pen, and lays the graph out in rows.
void SetupGraphLayout(qint32 rows);
// The axis, its ticks, the zero line and the level labels of the test type.
void DrawLevelAxis(const QString& Polarity);
// The unit text and the sine before, during and after the event.
void DrawDipsWaveform(bool UseRunValues);
// One section of sine at Level percent, from the current point.
void DrawSineSection(qint32 StartAngle, qint32 EndAngle, qint32 Level, float StepAngle);
// The dipped section from StartAngle; its end angle is returned in EndAngle.
void DrawDipSection(bool UseRunValues, qint32 StartAngle, qint32& EndAngle);
void PrintGraphUnits(const QString& Units);
