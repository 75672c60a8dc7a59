#include "LoadedContents.h"
#include "Variants.h"

#include "tests/reports/ReportTestSupport.h"
#include "vantor/reports/ResultsLog.h"

#include <iostream>

using namespace robustness;
using namespace reporttest;

namespace {

class ResultsLogRobustness : public ReportTest {};

// A damaged results log fills the grid as far as it goes, within the lines
// and fields the file holds, or leaves the grid as it was.
TEST_F(ResultsLogRobustness, DamagedResultsLogs)
{
    GridControl& grid = *Report::View().grdFullReport;
    const char* fixtures[] = {"reports/fixtures/TTTT.RRR"};
    const QString path = InHome(QStringLiteral("DAMAGED.RPL"));
    int variants = 0;
    quint32 seed = 2703;
    for (const char* fixture : fixtures) {
        const QByteArray good = ReadAll(Fixture(QString::fromLatin1(fixture)));
        ASSERT_FALSE(good.isEmpty()) << fixture;
        // A field of each line made longer than the grid's field routine
        // takes, and as long as it takes.
        QList<Variant> damaged = VariantsOf(good, seed++);
        const QList<QByteArray> lines = good.split('\n');
        for (int line = 1; line < lines.size(); ++line) {
            for (const int length : {32766, 32767, 40000}) {
                QList<QByteArray> changed = lines;
                changed[line].prepend(QByteArray(length, 'x') + ';');
                damaged.append({QStringLiteral("line %1 led by a field of %2").arg(line + 1).arg(length),
                                 Variant::Kind::Bytes, changed.join('\n')});
            }
        }
        for (const Variant& variant : damaged) {
            SCOPED_TRACE(std::string(fixture) + ": " + variant.name.toStdString());
            ++variants;
            Put(variant, path);
            ASSERT_TRUE(LoadResultsGrid(Fixture(QString::fromLatin1(fixture))));
            const QStringList before = Cells(grid);
            const int columnsBefore = grid.Cols();
            const qsizetype lines = variant.bytes.count('\n') + 1;
            const qsizetype longest = variant.bytes.size() + 1;
            if (LoadResultsGrid(path)) {
                EXPECT_LE(grid.Rows(), lines + 2);
                // A damaged count skips its step: the columns stay as they were.
                EXPECT_LE(grid.Cols(), qMax<qsizetype>(columnsBefore, longest));
            } else {
                EXPECT_EQ(Cells(grid), before);
            }
            EXPECT_TRUE(Unchanged(variant, path));
        }
    }
    std::cout << "results logs: " << variants << " variants\n";
}

} // namespace
