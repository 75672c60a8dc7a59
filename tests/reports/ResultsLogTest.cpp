/*
 * Loads semicolon-separated results logs into the report view's grid, throws the temporary log
 * away, and saves and reloads the log that belongs to a report. A test writes a small log as raw
 * bytes, hands its path to the loader and reads the grid back cell by cell. The grid belongs to
 * the shared report view and keeps its state from one load to the next within a test, and several
 * tests use that: they load known titles first, then check that a refused or damaged log leaves
 * them standing.
 */
#include "ReportTestSupport.h"

#include "tests/support/LoggedMessages.h"

#include "vantor/model/TemporaryResultsLog.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/reports/ResultsLog.h"
#include "vantor/reports/ReportView.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <sys/stat.h>

using namespace reporttest;

namespace {

GridControl& Grid() { return *Report::View().grdFullReport; }

// Reads as many cells as the grid has columns at the moment, so comparing the whole list checks
// the column count along with the texts.
QStringList RowTexts(int row)
{
    QStringList texts;
    for (int c = 0; c < Grid().Cols(); ++c)
        texts << Grid().TextAt(row, c);
    return texts;
}

class ResultsLog : public ReportTest {
protected:
    // Uses the same log.txt each time and returns its path, so the call can stand directly inside
    // LoadResultsGrid. A test that loads twice has to finish the first load before it writes the
    // second log.
    QString Log(const QByteArray& content)
    {
        const QString path = InHome(QStringLiteral("log.txt"));
        WriteAll(path, content);
        return path;
    }
};

TEST_F(ResultsLog, LoadsTitlesWidthsAndRowsWithAnEmptyLastRow)
{
    // The blanks around the count are accepted, and the semicolon that ends the data row opens no
    // fourth field. The three rows are the titles, the one data row and an empty last row.
    ASSERT_TRUE(LoadResultsGrid(Log(" 3 \r\n8;10;11\r\nA;B;C\r\n1;2;3;\r\n")));
    EXPECT_EQ(Grid().Rows(), 3);
    EXPECT_EQ(Grid().Cols(), 3);
    // A width in the file counts characters, and the grid takes 120 units for each: 8 gives 960,
    // 10 gives 1200 and 11 gives 1320.
    EXPECT_EQ(Grid().ColWidth(0), 960);
    EXPECT_EQ(Grid().ColWidth(1), 1200);
    EXPECT_EQ(Grid().ColWidth(2), 1320);
    EXPECT_EQ(RowTexts(0), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(RowTexts(1), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(RowTexts(2), (QStringList{"", "", ""}));
}

// One set of data rows to put under a fixed three-column header. The expected lists cover the data
// rows alone, without the title row above them or the empty row below.
struct RowCase {
    const char* name;
    QByteArray rows;
    QList<QStringList> expected;
};

TEST_F(ResultsLog, RowFieldsAreSplitAtSemicolonsOnly)
{
    // With three columns, a short row is filled up with empty cells and fields past the third are
    // dropped. Commas, quotes and blanks are ordinary text.
    const RowCase cases[] = {
        {"short row", "1\r\n", {{"1", "", ""}}},
        {"long row", "1;2;3;4;5\r\n", {{"1", "2", "3"}}},
        {"trailing semicolon", "1;2;3;\r\n", {{"1", "2", "3"}}},
        {"comma stays in its row", "1,5;2;x,y\r\n", {{"1,5", "2", "x,y"}}},
        {"quotes and blanks kept", " \"a\";b ;c\r\n", {{" \"a\"", "b ", "c"}}},
        {"two rows, LF only", "1;2;3\n4;5;6\n", {{"1", "2", "3"}, {"4", "5", "6"}}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LoadResultsGrid(Log("3\r\n8;10;11\r\nA;B;C\r\n" + c.rows)));
        // Two rows come on top of the data: the titles and the empty last row, so the case with
        // two data rows gives 4. A wrong count stops here, before the loop reads rows that may not
        // exist.
        ASSERT_EQ(Grid().Rows(), c.expected.size() + 2);
        // Data row r stands at grid row r + 1, since row 0 holds the titles.
        for (int r = 0; r < c.expected.size(); ++r)
            EXPECT_EQ(RowTexts(r + 1), c.expected.at(r));
    }
}

TEST_F(ResultsLog, BadWidthsGiveTenCharacters)
{
    // Four ways to have no usable width: zero, a negative number, text, and no entry at all for
    // the fourth column. Each falls back to ten characters, 10 * 120 = 1200.
    ASSERT_TRUE(LoadResultsGrid(Log("4\r\n0;-5;abc\r\nA;B;C;D\r\n")));
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(Grid().ColWidth(c), 1200) << c;
}

TEST_F(ResultsLog, ABadColumnCountSetsNoColumnButStillAddsRows)
{
    // Gives the grid a known column count, so that the check below shows the load left it alone.
    Grid().SetCols(2);
    ASSERT_TRUE(LoadResultsGrid(Log("x\r\n8;10\r\nA;B\r\n1;2\r\n3;4\r\n")));
    EXPECT_EQ(Grid().Cols(), 2);
    // The titles' row, two data rows and the empty last row. The rows are added, but their texts
    // are not stored, although the grid has two columns that could take them.
    EXPECT_EQ(Grid().Rows(), 4);
    EXPECT_EQ(Grid().TextAt(0, 0), QString());
    EXPECT_EQ(Grid().TextAt(1, 0), QString());
}

TEST_F(ResultsLog, OnlyTheCountLineGivesEmptyTitledColumns)
{
    // The lines for widths and titles are missing altogether. The load still succeeds, with
    // ten-character columns, a blank title row and the empty last row.
    ASSERT_TRUE(LoadResultsGrid(Log("2\r\n")));
    EXPECT_EQ(Grid().Cols(), 2);
    EXPECT_EQ(Grid().Rows(), 2);
    EXPECT_EQ(Grid().ColWidth(0), 1200);
    EXPECT_EQ(RowTexts(0), (QStringList{"", ""}));
}

TEST_F(ResultsLog, ADamagedCountSkipsTheHeaderStep)
{
    // The largest 32-bit signed integer, a number too big for 64 bits, and one near the top of a
    // double's range: none may reach the grid as a column count.
    for (const char* count : {"2147483647", "99999999999999999999", "1e308"}) {
        // Puts A and B in place first. The damaged log has the titles C and D, so finding A and B
        // afterwards proves that its header was passed over, while its data row still counts:
        // titles, one row and the empty last row make 3.
        ASSERT_TRUE(LoadResultsGrid(Log("2\r\n8;10\r\nA;B\r\n")));
        ASSERT_TRUE(LoadResultsGrid(Log(QByteArray(count) + "\r\n8;10\r\nC;D\r\n1;2\r\n"))) << count;
        EXPECT_EQ(Grid().Cols(), 2) << count;
        EXPECT_EQ(RowTexts(0), (QStringList{"A", "B"})) << count;
        EXPECT_EQ(Grid().Rows(), 3) << count;
    }
}

TEST_F(ResultsLog, ColumnsAddedOrRemovedKeepEachRowsTextsAndTheViewShowsThem)
{
    ASSERT_TRUE(LoadResultsGrid(Log("3\r\n8;10;11\r\nA;B;C\r\n1;2;3\r\n4;5;6\r\n")));
    Grid().SetCols(2);
    EXPECT_EQ(RowTexts(1), (QStringList{"1", "2"}));
    EXPECT_EQ(RowTexts(2), (QStringList{"4", "5"}));
    // Widening again brings empty cells, not the texts cut off before: the 6 that stood in the
    // third column is gone.
    Grid().SetCols(4);
    EXPECT_EQ(RowTexts(2), (QStringList{"4", "5", "", ""}));
    // Reads through the Qt model as well, because the view draws from it and must agree with
    // TextAt after the columns have changed.
    const QAbstractItemModel& shown = *Grid().model();
    ASSERT_EQ(shown.rowCount(), 4);
    ASSERT_EQ(shown.columnCount(), 4);
    EXPECT_EQ(shown.data(shown.index(0, 1)).toString(), QStringLiteral("B"));
    EXPECT_EQ(shown.data(shown.index(2, 1)).toString(), QStringLiteral("5"));
    // Clear empties the texts, the titles included, but keeps the size of the grid.
    Grid().Clear();
    EXPECT_EQ(RowTexts(0), (QStringList{"", "", "", ""}));
    EXPECT_EQ(Grid().Rows(), 4);
}

TEST_F(ResultsLog, MissingFilesFoldersAndFifosAreNotOpened)
{
    // A marker in the grid: after each refused path it must still be there, so a refusal has to
    // come before the grid is touched.
    ASSERT_TRUE(LoadResultsGrid(Log("1\r\n5\r\nKEEP\r\n")));
    const QString fifo = InHome(QStringLiteral("pipe"));
    // Opening a FIFO for reading waits until a writer comes, so a loader that opened it would hang
    // the test. Mode 0600 lets the owner read it, so permissions are not what stops the load.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {InHome(QStringLiteral("none.RRR")), Home(), fifo, QString()}) {
        EXPECT_FALSE(LoadResultsGrid(path)) << path.toStdString();
        EXPECT_EQ(Grid().TextAt(0, 0), QStringLiteral("KEEP"));
    }
}

// What may stand at the temporary results log when a run or a report
// throws it away: only a file (or the link to one) goes, never what the
// link names, and a folder, FIFO or device is left as it stands, the log
// saying so.
TEST_F(ResultsLog, ThrowingTheRunsLogAwayRemovesOnlyAFile)
{
    const QString log = TemporaryResultsLogPath();
    const QString target = InHome(QStringLiteral("elsewhere"));
    // An ASSERT inside a lambda returns from that lambda alone, which must therefore return void;
    // the test itself goes on.
    const auto fifo = [](const QString& at) { ASSERT_EQ(mkfifo(QFile::encodeName(at).constData(), 0600), 0); };
    const auto link = [&log](const QString& to) { ASSERT_TRUE(QFile::link(to, log)); };
    // The kind of entry at `path` itself (a link is not followed).
    const auto kind = [](const QString& path) -> QString {
        struct stat entry {};
        // lstat looks at the entry itself, where stat would report what a link points to and hide
        // the link.
        if (lstat(QFile::encodeName(path).constData(), &entry) != 0)
            return QStringLiteral("nothing");
        if (S_ISLNK(entry.st_mode))
            return QStringLiteral("link");
        if (S_ISFIFO(entry.st_mode))
            return QStringLiteral("FIFO");
        if (S_ISDIR(entry.st_mode))
            return QStringLiteral("folder");
        return S_ISREG(entry.st_mode) ? QStringLiteral("file") : QStringLiteral("other");
    };
    // Each case sets up its own entry through put, then names what must be left at both paths. A
    // link to a FIFO stays, and so does the FIFO; a link to a file goes, and the file stays.
    const struct {
        const char* name;
        std::function<void()> put;
        const char* left;       // what stands at the log's path afterwards
        const char* targetLeft; // what stands at the link's target afterwards
    } cases[] = {
        {"a file", [&] { WriteAll(log, "1\r\n5\r\nOLD\r\n"); }, "nothing", "nothing"},
        {"nothing", [] {}, "nothing", "nothing"},
        {"a FIFO", [&] { fifo(log); }, "FIFO", "nothing"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(log)); WriteAll(log + QStringLiteral("/inside"), "kept"); },
         "folder", "nothing"},
        {"a link to a FIFO", [&] { fifo(target); link(target); }, "link", "FIFO"},
        {"a link to a file", [&] { WriteAll(target, "kept"); link(target); }, "nothing", "file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.put();
        testsupport::LoggedMessages logged;
        KillTemporaryResultsLog();
        // What is left standing was refused, and the log says where and why.
        const bool refused = QLatin1String(c.left) != QLatin1String("nothing");
        const QString refusal = QStringLiteral("The results log %1 is left as it is: ").arg(log);
        const QStringList messages = logged.Messages();
        // Stops the test on a wrong count, since constFirst below needs a list that is not empty.
        ASSERT_EQ(messages.size(), refused ? 1 : 0) << messages.join(QLatin1Char('|')).toStdString();
        if (refused) {
            EXPECT_TRUE(messages.constFirst().startsWith(refusal)) << messages.constFirst().toStdString();
            EXPECT_GT(messages.constFirst().size(), refusal.size()) << "no reason given";
        }
        EXPECT_EQ(kind(log), QString::fromLatin1(c.left));
        EXPECT_EQ(kind(target), QString::fromLatin1(c.targetLeft));
        if (kind(log) == QLatin1String("folder")) {
            EXPECT_EQ(ReadAll(log + QStringLiteral("/inside")), QByteArray("kept"));
        }
        if (kind(target) == QLatin1String("file")) {
            EXPECT_EQ(ReadAll(target), QByteArray("kept"));
        }
        // Clears both paths for the next case, because mkfifo and link fail on a name that is
        // taken. The folder holds a file and needs the recursive removal; QFile::remove on a link
        // takes the link alone.
        if (kind(log) == QLatin1String("folder"))
            QDir(log).removeRecursively();
        else
            QFile::remove(log);
        QFile::remove(target);
    }
}

TEST_F(ResultsLog, TheReportsLogLiesBesideItUnderItsOwnName)
{
    // The name is cut after the last dot of the file name, and the dot is kept; a dot in a
    // folder's name does not count. Without an extension a dot is added. The log's RPL ending then
    // follows it.
    EXPECT_EQ(ResultsLogStoredName(QStringLiteral("/data/REP1.rpf")), QStringLiteral("/data/REP1."));
    EXPECT_EQ(ResultsLogStoredName(QStringLiteral("/da.ta/REP1")), QStringLiteral("/da.ta/REP1."));
    EXPECT_EQ(ResultsLogStoredName(QStringLiteral("/data/a.b.rpf")), QStringLiteral("/data/a.b."));
}

TEST_F(ResultsLog, SavedLogHasTheTablesHeaderThenEveryRowButTheLast)
{
    // The log does not come back byte for byte: the count loses its blanks and each data row gains
    // a closing semicolon, while the title line gets none. The grid's empty last row is left out,
    // or each load and save would add one.
    ASSERT_TRUE(LoadResultsGrid(Log(" 3 \r\n8;10;11\r\n[Time];Frequency;Status\r\n0.5;50;OK\r\n1.0;50;OK\r\n")));
    QDir(Home()).mkpath(QStringLiteral("d.ir"));
    const QString report = InHome(QStringLiteral("d.ir/REP1.rpf"));
    ASSERT_TRUE(SaveFullReportLog(report));
    EXPECT_EQ(ReadAll(InHome(QStringLiteral("d.ir/REP1.RPL"))),
              QByteArray("3\r\n8;10;11\r\n[Time];Frequency;Status\r\n0.5;50;OK;\r\n1.0;50;OK;\r\n"));
}

// A run's log the report cannot read (over its limit, or no file) is not
// dropped without a word: the report says which log and why.
TEST_F(ResultsLog, ARunsLogTheReportCannotReadIsNamed)
{
    SetSetting(QStringLiteral("GENERATE_FULL_TEST_REPORT"), QStringLiteral("YES"));
    const QString log = TemporaryResultsLogPath();
    // No log of a run: nothing to say.
    QFile::remove(log);
    BuildReportView();
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_FALSE(FullReportAvailable);

    const struct {
        const char* name;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"over the limit",
         [&] {
             // A well-formed header, stretched to one byte past the limit, so size is the sole
             // ground for refusing it. The file closes when the lambda ends, before the report is
             // built.
             QFile file(log);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("7 \r\n8;10;11;11;11;11;10\r\n[Time];Frequency;Target Field;Target Current;Actual "
                        "Current;Actual Voltage;Status\r\n");
             ASSERT_TRUE(file.resize(kMaxResultsLogBytes + 1));
         },
         "it is larger than"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(log)); }, "it is a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before left either a file or a folder; one of the two calls removes it and the
        // other fails without effect.
        QFile::remove(log);
        QDir().rmdir(log);
        c.make();
        // Drops the prompts of the round before, so that the count of one below belongs to this
        // build, and queues the answer to its message box.
        ui::TestResponder::Instance().Clear();
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        BuildReportView();
        ASSERT_EQ(Shown().size(), 1);
        const QString prompt = Shown().first().prompt;
        EXPECT_TRUE(prompt.startsWith(QStringLiteral("The report shows no full test report: the results log ") + log +
                                      QStringLiteral(" cannot be read: ")))
            << prompt.toStdString();
        EXPECT_TRUE(prompt.contains(QLatin1String(c.why))) << prompt.toStdString();
        EXPECT_FALSE(FullReportAvailable);
        EXPECT_TRUE(Grid().isHidden());
    }
    QDir().rmdir(log);
}

// A report's log is never written larger than the report reads back: the
// save fails naming the log, and leaves no log.
TEST_F(ResultsLog, AReportLogOverTheLimitIsNotWritten)
{
    ASSERT_TRUE(LoadResultsGrid(Log("2\r\n8;10\r\n[Time];Status\r\n0.5;OK\r\n")));
    // This one cell holds as many characters as the limit has bytes, so the header and separators
    // push the log over it.
    Grid().SetTextAt(1, 1, QString(kMaxResultsLogBytes, QLatin1Char('x')));
    const QString report = InHome(QStringLiteral("BIG.rpf"));
    QString error;
    EXPECT_FALSE(SaveFullReportLog(report, &error));
    EXPECT_EQ(error, QStringLiteral("the results log %1 would be larger than the 32 MB a report reads back")
                         .arg(InHome(QStringLiteral("BIG.RPL"))));
    EXPECT_FALSE(QFile::exists(InHome(QStringLiteral("BIG.RPL"))));
    // Within the limit it is written.
    Grid().SetTextAt(1, 1, QStringLiteral("OK"));
    EXPECT_TRUE(SaveFullReportLog(report, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(InHome(QStringLiteral("BIG.RPL"))));
}

TEST_F(ResultsLog, AReportLoadsItsOwnLogOnly)
{
    ASSERT_TRUE(LoadResultsGrid(Log("3\r\n8;10;11\r\n[Time];Frequency;Status\r\n0.5;50;OK\r\n")));
    const QString report = InHome(QStringLiteral("REP1.rpf"));
    FullReportAvailable = true;
    ASSERT_TRUE(WriteReportFile(report));
    // Spoils the loaded row, so the texts checked after the load must have come from the file.
    Grid().SetRows(2);
    Grid().SetTextAt(1, 0, QString());
    ASSERT_TRUE(LoadReportFile(report));
    EXPECT_TRUE(FullReportAvailable);
    EXPECT_FALSE(Grid().isHidden());
    EXPECT_EQ(RowTexts(1), (QStringList{"0.5", "50", "OK"}));

    // A stored name that points elsewhere is not followed.
    QDir(Home()).mkpath(QStringLiteral("elsewhere"));
    // The copy makes the other path a real, readable log. The refusal below is then due to where
    // the name points, not to a missing file; the report itself still loads, but without results
    // and with the grid hidden.
    QFile::copy(InHome(QStringLiteral("REP1.RPL")), InHome(QStringLiteral("elsewhere/REP1.RPL")));
    platform::profile::WriteString(QStringLiteral("Logged Results"), QStringLiteral("FULL REPORT NAME"),
                                   InHome(QStringLiteral("elsewhere/REP1.")), report);
    EXPECT_FALSE(LoadFullReportLog(report));
    ASSERT_TRUE(LoadReportFile(report));
    EXPECT_FALSE(FullReportAvailable);
    EXPECT_TRUE(Grid().isHidden());

    // No entry: no log, and a later save writes none.
    platform::profile::DeleteKey(QStringLiteral("Logged Results"), QStringLiteral("FULL REPORT NAME"), report);
    EXPECT_FALSE(LoadFullReportLog(report));
}

} // namespace
