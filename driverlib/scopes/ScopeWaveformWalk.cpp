/*
 * Picks the preamble figures and the sample values out of a waveform reply. The functions share
 * one walk and each starts where the one before stopped, so the head comes first, then a layout
 * tail, then the values.
 */
#include "driverlib/scopes/ScopeWaveformWalk.h"

#include "common/NumberText.h"
#include "common/VbError.h"

namespace {

const QString kSemicolon = QStringLiteral(";");
const QString kComma = QStringLiteral(",");
const QString kBlank = QStringLiteral(" ");

// Past this a re-dimension is refused as the platform refuses an array it
// cannot hold, instead of taking the process down.
constexpr qint32 kMaxPoints = 100000000;

void SkipFields(ScopeFieldWalk& walk, const QString& delimiter, int count)
{
    for (int i = 0; i < count; ++i)
        walk.Skip(delimiter);
}

} // namespace

void RedimensionValues(QStringList& values, qint32 n)
{
    if (n > kMaxPoints)
        throw VbError(7);
    // One entry more than n, so that index n itself can be written.
    values = QStringList(qMax<qint32>(n, 0) + 1, QString());
}

qint32 PointCount(const QString& field)
{
    return numtext::ToLong(numtext::Val(field));
}

void WalkPreambleHead(ScopeFieldWalk& walk, ScaleReader scale, TektronixPreamble& preamble, QStringList& values)
{
    walk.Skip(kSemicolon);
    preamble.format = walk.Next(kSemicolon);
    SkipFields(walk, kSemicolon, 3);
    SkipFields(walk, kComma, 2);
    QString scaleText = walk.Next(kComma);
    preamble.yScale = scale(scaleText);
    walk.Skip(kComma);
    preamble.count = PointCount(walk.Next(kComma));
    RedimensionValues(values, preamble.count);
    SkipFields(walk, kSemicolon, 4);
    walk.Skip(kBlank);
    preamble.xIncrement = numtext::Val(walk.Next(kSemicolon));
}

void WalkNewerLayoutTail(ScopeFieldWalk& walk, TektronixPreamble& preamble)
{
    // Only the "Y" is dropped with the field, so the next skip, up to the blank, removes "OFF".
    walk.Skip(QStringLiteral("YOFF"));
    walk.Skip(kBlank);
    preamble.yOffset = numtext::Val(walk.Next(kSemicolon));
    walk.Skip(QStringLiteral("CURVE"));
    walk.Skip(kBlank);
}

void WalkOlderLayoutTail(ScopeFieldWalk& walk)
{
    SkipFields(walk, kSemicolon, 6);
    walk.Skip(kBlank);
}

void TakeCommaValues(ScopeFieldWalk& walk, QStringList& values, qint32 n, const AfterValue& after)
{
    // The array needs at least n + 1 entries. A reply ending in a comma, such as "a,b,", stores
    // one more empty value when n allows it.
    for (qint32 i = 1; !walk.IsEmpty() && i <= n; ++i) {
        values[i] = walk.Next(kComma);
        after(i + 1);
    }
}

void TakeLeCroyValues(ScopeFieldWalk& walk, QStringList& values, qint32 n, const AfterValue& after)
{
    walk.Skip(kBlank);
    for (qint32 i = 1; !walk.IsEmpty() && i <= n; ++i) {
        values[i] = walk.Next(kBlank);
        // With n = 3, "H 5 x 0 7" stores 5, 0 and 7: "x" goes because 5 is above 0.
        if (numtext::Val(values.at(i)) > 0)
            walk.Skip(kBlank);
        after(i + 1);
    }
}
