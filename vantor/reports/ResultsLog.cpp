#include "vantor/reports/ResultsLog.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/RegularFile.h"
#include "common/VbError.h"
#include "platform/printer/PrintFile.h"
#include "platform/profile/Profile.h"
#include "vantor/reports/Report.h"
#include "vantor/base/Globals.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include <limits>

namespace {

constexpr int kTwipsPerCharacter = 120;
// The field routine counts positions in 16 bits: a field longer than this,
// with another after it, cannot be taken.
constexpr qsizetype kMaxFieldLength = std::numeric_limits<qint16>::max() - 1;
// Widths above this do not fit the grid's 16-bit column width.
constexpr int kMaxWidthCharacters = 32767 / kTwipsPerCharacter;

GridControl& Grid() { return *Report::View().grdFullReport; }

// A log's lines are read whole (a comma is part of its row): the bytes
// split at line feeds, a carriage return before one dropped. The count is
// that of the pieces, less an empty last one.
qsizetype CountLines(QByteArrayView bytes)
{
    const qsizetype feeds = std::count(bytes.begin(), bytes.end(), '\n');
    qsizetype lastStart = bytes.size();
    while (lastStart > 0 && bytes.at(lastStart - 1) != '\n')
        --lastStart;
    const QByteArrayView last = bytes.sliced(lastStart);
    return feeds + 1 - (last.isEmpty() || last == "\r" ? 1 : 0);
}

// The next line of rest, which loses it and its line feed.
QByteArrayView TakeLine(QByteArrayView& rest)
{
    const auto feed = std::find(rest.begin(), rest.end(), '\n');
    QByteArrayView line = rest.first(feed - rest.begin());
    rest = feed == rest.end() ? QByteArrayView() : rest.sliced(feed - rest.begin() + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// A line after the first as text, in buffer, which the next line reuses. A
// byte-order mark counts only at the start of the file, so here it is kept
// as a character.
QStringView DecodeLine(QStringDecoder& decoder, QString& buffer, QByteArrayView bytes)
{
    buffer.resize(decoder.requiredSpace(bytes.size()));
    const QChar* end = decoder.appendToBuffer(buffer.data(), bytes);
    return QStringView(buffer.constData(), end - buffer.constData());
}

// The next ";" field of rest, which loses it and its delimiter, as the
// field routine walks a line; a line's end gives null fields.
QStringView TakeViewField(QStringView& rest)
{
    if (rest.isEmpty())
        return {};
    const qsizetype found = rest.indexOf(QLatin1Char(';'));
    if (found < 0) {
        const QStringView field = rest;
        rest = {};
        return field;
    }
    // Beyond the field routine's 16-bit positions.
    if (found + 1 > std::numeric_limits<qint16>::max())
        throw VbError(6);
    const QStringView field = rest.left(found);
    rest = rest.mid(found + 1);
    return field;
}

// The number of the first line after the count that holds a field the field
// routine cannot take; 0 when there is none. A field has at least as many
// bytes as characters, so only one of more bytes is decoded to count.
qsizetype LineWithOverlongField(QByteArrayView bytes)
{
    qsizetype line = 1;
    qsizetype fieldStart = bytes.size();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\n') {
            ++line;
            fieldStart = i + 1;
        } else if (c == ';' && line > 1) {
            const QByteArrayView field = bytes.sliced(fieldStart, i - fieldStart);
            if (field.size() > kMaxFieldLength && QString::fromUtf8(field).size() > kMaxFieldLength)
                return line;
            fieldStart = i + 1;
        }
    }
    return 0;
}

void FillRow(GridControl& grid, int row, QStringView line, int n)
{
    QStringView rest = line;
    for (int k = 1; k <= n; ++k)
        grid.SetTextAt(row, k - 1, TakeViewField(rest));
}

QString TakeField(QString& rest, int& position)
{
    return NextField(rest, position, QStringLiteral(";"));
}

int ColumnWidth(const QString& field)
{
    const double width = numtext::RoundHalfEven(numtext::Val(field));
    if (!(width > 0))
        return 10;
    // Too wide for the grid either way; kept within an int.
    return width > kMaxWidthCharacters ? kMaxWidthCharacters + 1 : static_cast<int>(width);
}

// The count of line 1. A log the program writes spends at least a byte per
// column, so a count beyond the file's size is a damaged header: that step
// is skipped (a count of billions would ask for a grid no machine holds).
int ColumnCount(const QString& firstLine, qint64 fileSize)
{
    const double count = numtext::RoundHalfEven(numtext::Val(firstLine));
    return count > 0 && count <= static_cast<double>(fileSize) ? static_cast<int>(count) : 0;
}

} // namespace

void FillFullReportRow(const QString& line, int n)
{
    GridControl& grid = Grid();
    FillRow(grid, grid.Row(), line, n);
    if (n > 0)
        grid.SetCol(n - 1);
}

bool LoadResultsGrid(const QString& fileName, QString* fault)
{
    if (fault)
        fault->clear();
    QByteArray bytes;
    if (regularfile::ReadFile(fileName, kMaxResultsLogBytes, bytes, fault) != regularfile::Check::Regular)
        return false;
    if (const qsizetype line = LineWithOverlongField(bytes)) {
        if (fault)
            *fault = QStringLiteral("line %1 holds a field longer than %2 characters").arg(line).arg(kMaxFieldLength);
        return false;
    }
    const qint64 fileSize = bytes.size();
    QByteArrayView rest(bytes);
    const qsizetype lineCount = CountLines(rest);

    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString buffer;
    const QString firstLine = lineCount > 0 ? QString::fromUtf8(TakeLine(rest)) : QString();
    QString widths = lineCount > 1 ? DecodeLine(decoder, buffer, TakeLine(rest)).toString() : QString();
    QString titles = lineCount > 2 ? DecodeLine(decoder, buffer, TakeLine(rest)).toString() : QString();

    GridControl& grid = Grid();
    const int n = lineCount > 0 ? ColumnCount(firstLine, fileSize) : 0;
    grid.SetRows(2);
    if (n > 0)
        grid.SetCols(n);
    int wp = 0;
    int tp = 0;
    for (int k = 1; k <= n; ++k) {
        const QString title = TakeField(titles, tp);
        const int width = ColumnWidth(TakeField(widths, wp));
        if (width <= kMaxWidthCharacters)
            grid.SetColWidth(k - 1, width * kTwipsPerCharacter);
        grid.SetTextAt(0, k - 1, title);
    }
    const int rows = qMax(0, static_cast<int>(lineCount) - 3);
    grid.SetRows(rows + 2);
    for (int r = 1; r <= rows; ++r)
        FillRow(grid, r, DecodeLine(decoder, buffer, TakeLine(rest)), n);
    // The current cell ends where filling row by row leaves it.
    if (rows > 0) {
        grid.SetRow(rows);
        if (n > 0)
            grid.SetCol(n - 1);
    }
    return true;
}

QString ResultsLogStoredName(const QString& reportFile)
{
    const QFileInfo info(reportFile);
    QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const QString folder = reportFile.contains(QLatin1Char('/')) ? info.path() + QLatin1Char('/') : QString();
    return folder + name + QLatin1Char('.');
}

bool SaveFullReportLog(const QString& reportFile, QString* error)
{
    using namespace platform::printer;
    const QString path = ResultsLogStoredName(reportFile) + QStringLiteral("RPL");
    const int number = FreeFile();
    OpenForOutput(number, path);
    try {
        // The header lines come from the table itself, so the log reads back
        // whatever test type is selected when the report is saved.
        const GridControl& grid = Grid();
        const int cols = grid.Cols();
        QStringList widths;
        QStringList titles;
        for (int c = 0; c < cols; ++c) {
            widths << QString::number(qRound(grid.ColWidth(c) / double(kTwipsPerCharacter)));
            titles << (grid.Rows() > 0 ? grid.TextAt(0, c) : QString());
        }
        // A log the report could not read back would lose its results.
        qint64 bytes = 0;
        const auto writeLine = [&](const QString& line) {
            bytes += line.toUtf8().size() + 2;
            if (bytes > kMaxResultsLogBytes)
                return false;
            WriteText(number, line);
            WriteLineEnd(number);
            return true;
        };
        bool within = writeLine(QString::number(cols)) && writeLine(widths.join(QLatin1Char(';'))) &&
                      writeLine(titles.join(QLatin1Char(';')));
        QString line;
        for (int r = 1; within && r <= grid.Rows() - 2; ++r) {
            line.clear();
            for (int c = 0; c < cols; ++c) {
                line += grid.TextAt(r, c);
                line += QLatin1Char(';');
            }
            within = writeLine(line);
        }
        if (!within) {
            DiscardFile(number);
            if (error)
                *error = QStringLiteral("the results log %1 would be larger than the %2 a report reads back")
                             .arg(path, regularfile::SizeText(kMaxResultsLogBytes));
            return false;
        }
    } catch (...) {
        DiscardFile(number);
        throw;
    }
    return CloseFile(number, error);
}

bool LoadFullReportLog(const QString& reportFile, QString* fault)
{
    if (fault)
        fault->clear();
    const QString stored = ReadIniString(reportFile, QStringLiteral("Logged Results"), QStringLiteral("FULL REPORT NAME"));
    if (stored.isEmpty())
        return false;
    const QString log = stored + QStringLiteral("RPL");
    // Only the log beside the report is read: a name pointing elsewhere is
    // not followed.
    const QString reportFolder = QFileInfo(reportFile).absoluteDir().absolutePath();
    const QString logFolder = QFileInfo(QFileInfo(log).isRelative() ? QFileInfo(reportFile).dir().filePath(log) : log)
                                  .absoluteDir()
                                  .absolutePath();
    if (QDir::cleanPath(reportFolder) != QDir::cleanPath(logFolder))
        return false;
    const QString logPath = QFileInfo(log).isRelative() ? QFileInfo(reportFile).dir().filePath(log) : log;
    QString why;
    const bool loaded = LoadResultsGrid(logPath, &why);
    if (fault && !why.isEmpty())
        *fault = QStringLiteral("The results log %1 cannot be read: %2.").arg(logPath, why);
    return loaded;
}
