/*
 * Reads a waveform from channel 1 with inspect queries and splits the answers into values and
 * scale numbers. QuickGetWaveform asks for the point count, then hands it to ReadValues, which
 * GetFileWaveform also uses with a count of 0. ReadValues fetches the values text and passes it to
 * ProcessTheData, which cuts the values off it and then queries gain and interval. ProcessFileData
 * takes the same split but asks for the timebase. The values reply and the scale reply are
 * separate texts, so the rest of the first survives the later queries.
 */
#include "driverlib/scopes/CLeCroy.h"

#include "platform/profile/IniRoutines.h"
#include "common/RegularFile.h"
#include "common/VbError.h"
#include "driverlib/scopes/AnsiCodePage.h"
#include "driverlib/scopes/ScopeScaleText.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr qint32 kReadTimeout = 3000;
// The longer time covers the count and values queries; ReadValues sets kReadTimeout again before
// the short scale queries.
constexpr qint32 kValuesTimeout = 30000;

const QString kCountQuery = QStringLiteral("C1:INSPECT? 'WAVE_ARRAY_COUNT'");
const QString kValuesQuery = QStringLiteral("C1:INSPECT? 'SIMPLE'");
const QString kGainQuery = QStringLiteral("C1:INSPECT? 'FIXED_VERT_GAIN'");
const QString kIntervalQuery = QStringLiteral("C1:INSPECT? 'HORIZ_INTERVAL'");
const QString kTimebaseQuery = QStringLiteral("C1:INSP? 'TIMEBASE'");

// The text after the first ":" of an inspect reply, up to the next ":" or
// the end; the reply keeps what the split left of it.
QString SecondColonField(QString& reply)
{
    qint16 position = 0;
    const QString colon = QStringLiteral(":");
    // This first field is the name in front of the colon and is dropped; both calls work on the
    // same position and text.
    GetParameter(reply, position, colon);
    return GetParameter(reply, position, colon);
}

// A client's relative file name lies in the settings directory.
QString ClientPath(const QString& name)
{
    if (QFileInfo(name).isAbsolute())
        return name;
    return QDir(platform::profile::SettingsDirectory()).filePath(name);
}

// A saved waveform of some million points, a few bytes each.
constexpr qint64 kMaxItemFileBytes = 64 * 1024 * 1024;

// The items of a text file as a sequential read takes them: fields up to
// the next comma or line end, blanks around them dropped, a quoted item
// without its quotes. A missing file is error 53.
QStringList ReadFileItems(const QString& name)
{
    QByteArray bytes;
    // An empty name and any check result other than Regular end in the same error 53.
    if (name.isEmpty() || regularfile::ReadFile(ClientPath(name), kMaxItemFileBytes, bytes) != regularfile::Check::Regular)
        throw VbError(53);
    // Latin-1 gives one character per byte, so no byte sequence can fail to decode.
    const QString text = QString::fromLatin1(bytes);
    QStringList items;
    qsizetype i = 0;
    const qsizetype size = text.size();
    auto isEnd = [&](qsizetype at) {
        return at >= size || text.at(at) == QLatin1Char(',') || text.at(at) == QLatin1Char('\r')
            || text.at(at) == QLatin1Char('\n');
    };
    // Each pass takes one item and one delimiter. The text a, "b,c",d with a line end gives a,
    // then b,c and then d. Two commas in a row give an empty item between them, while a delimiter
    // at the very end adds none.
    while (i < size) {
        while (i < size && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
            ++i;
        if (i >= size)
            break;
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
            // A quote that is never closed takes everything up to the end of the text, commas and
            // line ends included.
            item = text.mid(i + 1, (close < 0 ? size : close) - i - 1);
            i = close < 0 ? size : close + 1;
            // Text between the closing quote and the next delimiter is skipped, so it does not
            // become an item of its own.
            while (!isEnd(i))
                ++i;
        } else {
            const qsizetype start = i;
            while (!isEnd(i))
                ++i;
            item = text.mid(start, i - start).trimmed();
        }
        items.append(item);
        // One delimiter; CR LF counts as one line end.
        if (i < size && text.at(i) == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        ++i;
    }
    return items;
}

} // namespace

CLeCroy::CLeCroy(QObject* parent)
    : ScopeDriver(Maker::LeCroy, parent)
{
}

QString CLeCroy::NAME(qint16 nValue, bool bEcho)
{
    Q_UNUSED(nValue);
    return ScopeMember([&] { return CheckedIdentity(bEcho); });
}

QVariant CLeCroy::QuickGetWaveform(const QString& sChannel, const QString& sDatatype, const QString& sWidth,
                                   const QString& sStart, QString& sStop, QStringList& sReturnData,
                                   double& fXdivisor, double& fYdivisor, QString& sFormat, double& dYOffset)
{
    return ScopeMember([&] {
        // The texts are refused before the first exchange, although none of them goes into a
        // command here.
        RefuseUnsafeText({sChannel, sDatatype, sWidth, sStart, sStop});
        SetReadTimeout(kValuesTimeout);
        QString reply;
        // With headers off the reply starts at the parameter name, so its first colon is the one
        // SecondColonField splits at.
        ExchangeInto(QStringLiteral("CHDR OFF"), reply);
        ExchangeInto(kCountQuery, reply);
        // The count is needed before the values: it is the expected length of that exchange and
        // later the size of the array.
        const qint32 n = PointCount(SecondColonField(reply));
        sStop = QString::number(n);
        return ReadValues(reply, n, sReturnData, fXdivisor, fYdivisor, sFormat, dYOffset);
    });
}

QVariant CLeCroy::GetFileWaveform(const QString& sfilename, const QString& sStart, QString& sStop,
                                  QStringList& sReturnData, double& fXdivisor, double& fYdivisor, QString& sFormat,
                                  double& dYOffset)
{
    Q_UNUSED(sfilename);
    Q_UNUSED(sStart);
    return ScopeMember([&] {
        // The values query is still sent, with an expected length of 0, and the gain and interval
        // are still read.
        const qint32 n = 0;
        sStop = QStringLiteral("0");
        QString reply;
        return ReadValues(reply, n, sReturnData, fXdivisor, fYdivisor, sFormat, dYOffset);
    });
}

QVariant CLeCroy::ReadValues(QString& reply, qint32 n, QStringList& sReturnData, double& fXdivisor,
                             double& fYdivisor, QString& sFormat, double& dYOffset)
{
    // The transport error is checked before the reply is split, and the short timeout is back
    // before ProcessTheData sends its own queries.
    ExchangeLengthInto(kValuesQuery, reply, n);
    CheckTheVisaError(false, false, QString());
    SetReadTimeout(kReadTimeout);
    ProcessTheData(reply, n, sReturnData, fXdivisor, fYdivisor, sFormat, dYOffset);
    // Taken after the split, so it holds only what the walk left in the reply.
    const QVariant result(reply);
    CheckAfterCommand();
    return result;
}

QString CLeCroy::Translate(QString InText, const QString& xlatTable)
{
    // The result starts as blanks, and a character whose code lies past the end of the table stays
    // a blank. The table is indexed from 0: with a table of 66 characters "A" (65) takes the last
    // one and "B" (66) becomes a blank.
    QString result(InText.size(), QLatin1Char(' '));
    for (qsizetype p = 0; p < InText.size(); ++p) {
        const int code = AnsiCode(InText.at(p));
        if (xlatTable.size() >= code + 1)
            result[p] = xlatTable.at(code);
    }
    return result;
}

QVariant CLeCroy::GetVoltsPerDivValue(QString& sValue)
{
    return QVariant(LeCroyVoltsPerDiv(sValue));
}

void CLeCroy::OLDProcessTheData(QString& sReturn, QStringList& sValues, double& fXdivisor, double& fYdivisor)
{
    ScopeMember([&] { WalkOlderLayout(sReturn, sValues, fXdivisor, fYdivisor, &LeCroyVoltsPerDiv); });
}

void CLeCroy::SplitValuesAndGain(QString& sReturn, qint32 n, QStringList& sValues, double& fYdivisor,
                                 QString& scaleReply)
{
    ScopeFieldWalk walk(sReturn);
    TakeLeCroyValues(walk, sValues, n, [this](qint32) { LetWindowEventsRun(); });
    LetWindowEventsRun();
    // The rest is stored before the gain is asked for; the gain answers go into scaleReply and
    // leave sReturn alone.
    sReturn = walk.Rest();
    // Asked twice; the second answer counts.
    ExchangeInto(kGainQuery, scaleReply);
    fYdivisor = InspectScale(kGainQuery, scaleReply);
}

double CLeCroy::InspectScale(const QString& query, QString& scaleReply)
{
    ExchangeInto(query, scaleReply);
    // This cuts scaleReply down, which does no harm because the next exchange replaces it.
    QString field = SecondColonField(scaleReply);
    return LeCroyVoltsPerDiv(field);
}

void CLeCroy::ProcessTheData(QString& sReturn, qint32 lNumberofPoints, QStringList& sValues, double& fXdivisor,
                             double& fYdivisor, QString& sDataformat, double& dYOffset)
{
    Q_UNUSED(sDataformat);
    ScopeMember([&] {
        // The array gets its size before the split, which then fills it with the same count.
        RedimensionValues(sValues, lNumberofPoints);
        QString scaleReply;
        SplitValuesAndGain(sReturn, lNumberofPoints, sValues, fYdivisor, scaleReply);
        fXdivisor = InspectScale(kIntervalQuery, scaleReply);
        // No query supplies an offset, so the output is set to 0 instead of keeping the caller's
        // value.
        dYOffset = 0;
    });
}

void CLeCroy::ProcessFileData(const QString& sfilename, QString& sReturn, qint32 lNumberofPoints,
                              QStringList& sValues, double& fXdivisor, double& fYdivisor, QString& sDataformat)
{
    Q_UNUSED(sDataformat);
    ScopeMember([&] {
        const QStringList items = ReadFileItems(sfilename);
        // The first two items are a header; the rest are read, then
        // dropped with the array re-dimensioned below.
        if (items.size() < 2)
            throw VbError(62);
        RedimensionValues(sValues, lNumberofPoints);
        QString scaleReply;
        SplitValuesAndGain(sReturn, lNumberofPoints, sValues, fYdivisor, scaleReply);
        // The only scale query that differs from ProcessTheData, which asks for the horizontal
        // interval.
        fXdivisor = InspectScale(kTimebaseQuery, scaleReply);
    });
}
