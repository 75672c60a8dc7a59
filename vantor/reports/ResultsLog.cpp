#include "vantor/reports/ResultsLog.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/printer/PrintFile.h"
#include "platform/profile/Profile.h"
#include "vantor/reports/Report.h"
#include "vantor/base/Globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kTwipsPerCharacter = 120;
// Widths above this do not fit the grid's 16-bit column width.
constexpr int kMaxWidthCharacters = 32767 / kTwipsPerCharacter;

GridControl& Grid() { return *Report::View().grdFullReport; }

// A log's lines, each read whole: a comma is part of its row.
QStringList ReadLines(QFile& file)
{
    const QByteArray bytes = file.readAll();
    QString text = QString::fromUtf8(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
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
int ColumnCount(const QStringList& lines, qint64 fileSize)
{
    const double count = lines.isEmpty() ? 0 : numtext::RoundHalfEven(numtext::Val(lines.at(0)));
    return count > 0 && count <= static_cast<double>(fileSize) ? static_cast<int>(count) : 0;
}

} // namespace

void FillFullReportRow(const QString& line, int n)
{
    GridControl& grid = Grid();
    QString rest = line;
    int position = 0;
    for (int k = 1; k <= n; ++k) {
        grid.SetCol(k - 1);
        grid.SetText(TakeField(rest, position));
    }
}

bool LoadResultsGrid(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.isFile())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = ReadLines(file);
    const qint64 fileSize = file.size();
    file.close();

    GridControl& grid = Grid();
    const int n = ColumnCount(lines, fileSize);
    QString widths = lines.value(1);
    QString titles = lines.value(2);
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
    const int rows = qMax(0, static_cast<int>(lines.size()) - 3);
    grid.SetRows(rows + 2);
    for (int r = 1; r <= rows; ++r) {
        grid.SetRow(r);
        FillFullReportRow(lines.at(r + 2), n);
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
        WriteText(number, QString::number(cols));
        WriteLineEnd(number);
        WriteText(number, widths.join(QLatin1Char(';')));
        WriteLineEnd(number);
        WriteText(number, titles.join(QLatin1Char(';')));
        WriteLineEnd(number);
        QString line;
        for (int r = 1; r <= grid.Rows() - 2; ++r) {
            line.clear();
            for (int c = 0; c < cols; ++c) {
                line += grid.TextAt(r, c);
                line += QLatin1Char(';');
            }
            WriteText(number, line);
            WriteLineEnd(number);
        }
    } catch (...) {
        DiscardFile(number);
        throw;
    }
    return CloseFile(number, error);
}

bool LoadFullReportLog(const QString& reportFile)
{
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
    return LoadResultsGrid(QFileInfo(log).isRelative() ? QFileInfo(reportFile).dir().filePath(log) : log);
}
