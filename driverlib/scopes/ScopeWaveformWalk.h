#pragma once

#include "driverlib/scopes/ScopeFieldWalk.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

// The waveform replies of the oscilloscopes, walked field by field. The
// client's value array is a QStringList whose index 0 stays empty; values go
// to indexes 1 to n as received.

// What the Tektronix preamble gives.
struct TektronixPreamble {
    QString format;         // the second field, keyword included
    double yScale = 0;      // volts per division
    qint32 count = 0;       // point count
    double xIncrement = 0;
    double yOffset = 0;
};

using ScaleReader = double (*)(QString&);
// Called after each value stored, with the index the next value would take.
using AfterValue = std::function<void(qint32 next)>;

// The array re-dimensioned to indexes 0 to n, all empty (0 to 0 for n < 1).
void RedimensionValues(QStringList& values, qint32 n);

// The leading number of a field as a whole point count, halves to even.
qint32 PointCount(const QString& field);

// The preamble up to the X increment: the format field, the scale part of
// the waveform identifier (read by `scale`), the point count (after which
// the array is re-dimensioned) and the X increment.
void WalkPreambleHead(ScopeFieldWalk& walk, ScaleReader scale, TektronixPreamble& preamble, QStringList& values);
// The newer layout after the X increment: the vertical offset after "YOFF",
// then up to the values after "CURVE".
void WalkNewerLayoutTail(ScopeFieldWalk& walk, TektronixPreamble& preamble);
// The older layout after the X increment: six ";" fields and one blank-ended
// field.
void WalkOlderLayoutTail(ScopeFieldWalk& walk);

// Comma-separated values into indexes 1 to n while the reply lasts.
void TakeCommaValues(ScopeFieldWalk& walk, QStringList& values, qint32 n, const AfterValue& after);
// Blank-separated LeCroy values: the first field is skipped; a value whose
// leading number is above 0 is followed by one field that is dropped.
void TakeLeCroyValues(ScopeFieldWalk& walk, QStringList& values, qint32 n, const AfterValue& after);
