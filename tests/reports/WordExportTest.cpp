/*
 * Exports the current report to a Word document and checks the result through its bookmarks,
 * tables, progress captions and file. A test builds a report, calls CreateWordReport and reads the
 * active document back as lists of cell texts. The fixture puts recorders in place of the document
 * opener and the progress observer, so the paths and captions of an export can be compared
 * afterwards. These hooks, the forced creation failure and the data folder variable outlive a
 * single test and have to be undone after it.
 */
#include "WordTestSupport.h"

#include "vantor/model/MainWindowHooks.h"
#include "vantor/reports/ResultsLog.h"

#include <QDate>
#include <QFile>
#include <sys/stat.h>

using namespace reporttest;

namespace {

// The recorders capture this fixture, so they must not stay installed once it is destroyed.
class WordExport : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // Records the path and reports success, so the export carries on as if the document had
        // been opened.
        wordproc::SetDocumentOpener([this](const QString& path) {
            opened_ << path;
            return true;
        });
        // Caption and bar arrive in the same call, so entry i of one list belongs to entry i of
        // the other.
        WordReportProgressObserver = [this](const QString& caption, int bar) {
            captions_ << caption;
            bars_ << bar;
        };
    }
    // GoogleTest runs this even when an ASSERT ends a test early, which is why the failure switch
    // and the variable are reset here and not just in the tests that set them. The base class is
    // torn down last, in reverse order of SetUp.
    void TearDown() override
    {
        wordproc::SetDocumentOpener(nullptr);
        wordproc::Application::SetCreationFails(false);
        WordReportProgressObserver = nullptr;
        qunsetenv("VANTOR_DATA_DIR");
        ReportTest::TearDown();
    }
    // The active document is the one from the latest export. Call this only after an export that
    // produced a document, since neither pointer is checked.
    wordproc::Document& Exported() { return *WordApplication->ActiveDocument(); }
    QStringList opened_;
    QStringList captions_;
    QList<int> bars_;
};

TEST_F(WordExport, BookmarksGetTheHeaderTexts)
{
    MakeTwoTestReport();
    CreateWordReport();
    wordproc::Document& d = Exported();
    EXPECT_EQ(d.BookmarkText(QStringLiteral("TITLE")), QStringLiteral("Vantor Test Report"));
    EXPECT_EQ(d.BookmarkText(QStringLiteral("DATE")), QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")));
    // The time of day cannot be known beforehand, so it is enough that the bookmark was filled.
    EXPECT_FALSE(d.BookmarkText(QStringLiteral("TIME")).isEmpty());
    EXPECT_EQ(d.BookmarkText(QStringLiteral("COMPANYNAME")), QStringLiteral("Bench Ltd"));
    EXPECT_EQ(d.BookmarkText(QStringLiteral("EQUIPMENTTESTED")), QStringLiteral("Equipment Tested  :"));
    EXPECT_EQ(d.BookmarkText(QStringLiteral("EQUIPMENTTESTEDVALUE")), QStringLiteral("Drive unit"));
    EXPECT_EQ(d.BookmarkText(QStringLiteral("SERIALNUMBER")), QStringLiteral("Serial Number :"));
    EXPECT_EQ(d.BookmarkText(QStringLiteral("SERIALNUMBERValue")), QStringLiteral("SN 1234"));
    EXPECT_EQ(d.BookmarkText(QStringLiteral("TESTPROCEDUREUSED")), QStringLiteral("Test Procedure Used :"));
    EXPECT_EQ(d.ViewType(), 3);
    EXPECT_TRUE(WordApplication->Visible());
}

TEST_F(WordExport, EachTestGetsItsTablesThenGeneralConditionsAndResults)
{
    MakeTwoTestReport();
    // The loader takes a path, so the lambda writes the log and hands back where it lies.
    ASSERT_TRUE(LoadResultsGrid([&] {
        WriteAll(InHome(QStringLiteral("l.RRR")), "3\r\n8;10;11\r\n[Time];Frequency;Status\r\n0.5;50;OK\r\n1.0;50;OK\r\n");
        return InHome(QStringLiteral("l.RRR"));
    }()));
    FullReportAvailable = true;
    CreateWordReport();
    // Each table is a list of rows and each row a list of cell texts. The indexes below follow the
    // order of the document: 0 is the template's table, 1 to 4 are test 1, 5 to 9 are test 2, 10
    // is General Conditions and 11 the results.
    const auto tables = Tables(Exported());
    // Template, test 1 (identity, varied, general, comments), test 2 (the
    // same and a coil), General Conditions, Results Logged.
    ASSERT_EQ(tables.size(), 1 + 4 + 5 + 2);
    const auto& identity = tables.at(1);
    ASSERT_EQ(identity.size(), 5);
    EXPECT_EQ(identity.at(0), (QStringList{"Test Number  1"}));
    EXPECT_EQ(identity.at(1), (QStringList{"Test Name", "/bench/tests/DIPS.PLS"}));
    EXPECT_EQ(identity.at(4), (QStringList{"Time Elapsed", "0000:12:30"}));

    const auto& varied = tables.at(2);
    // The column heads and two varied parameters. Rows of one table may differ in length: the ramp
    // has six cells, while the state list has three because its middle cells are merged.
    ASSERT_EQ(varied.size(), 3);
    EXPECT_EQ(varied.at(0), (QStringList{"Parameter", "Operation", "From", "To", "Step Size", "Fail Value"}));
    // A passed ramp: its fail value reads "N/A", as the view and the
    // printout say it, without units.
    EXPECT_EQ(varied.at(1), (QStringList{"TEVENT", "Linear", "10 Periods", "50 Periods", "20 Periods", "N/A"}));
    // The state list: one merged cell for the states.
    EXPECT_EQ(varied.at(2), (QStringList{"PHASE SELECTION", "PHASE A, PHASE B, PHASE C", "N/A"}));

    EXPECT_EQ(tables.at(3).at(0), (QStringList{"Parameter", "Value"}));
    EXPECT_EQ(tables.at(4).at(0), (QStringList{"Comments"}));
    EXPECT_EQ(tables.at(4).at(1).at(0),
              QStringLiteral("Dips on the three phases\rsecond line of the description\rBench 2\r"));

    EXPECT_EQ(tables.at(5).at(0), (QStringList{"Test Number  2"}));
    // Static ramps: "---" under To and Step Size; the failed test's fail
    // value with its units.
    EXPECT_EQ(tables.at(6).at(1), (QStringList{"FIELD STRENGTH", "Static", "30 A/m", "---", "---", "42 A/m"}));
    // The coil table stands at 8, after test 2's identity, varied and general tables.
    const auto& coil = tables.at(8);
    ASSERT_EQ(coil.size(), 5);
    EXPECT_EQ(coil.at(0), (QStringList{"Coil Details"}));
    EXPECT_EQ(coil.at(1), (QStringList{"Coil Name", "Loop 1m"}));
    EXPECT_EQ(coil.at(4), (QStringList{"Switch Setting", "2"}));

    const auto& general = tables.at(10);
    ASSERT_EQ(general.size(), 4);
    EXPECT_EQ(general.at(0), (QStringList{"General Conditions"}));
    // Humidity and pressure were not given; their labels are still exported, each with an empty
    // cell beside it.
    EXPECT_EQ(general.at(1), (QStringList{"Ambient Temperature :", "21", "Humidity :", "", "Pressure :", ""}));
    EXPECT_EQ(general.at(2), (QStringList{"Tested by :", "A. Tester"}));
    EXPECT_EQ(general.at(3), (QStringList{"Signature", ""}));

    const auto& results = tables.at(11);
    // The heading, the column titles and two data rows. The grid also holds an empty last row,
    // which is not exported.
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(results.at(0), (QStringList{"Results Logged"}));
    EXPECT_EQ(results.at(1), (QStringList{"[Time]", "Frequency", "Status"}));
    EXPECT_EQ(results.at(3), (QStringList{"1.0", "50", "OK"}));
}

// The results grid keeps the rows of the last results loaded into it; a
// report that holds none of its own exports no table of them.
TEST_F(WordExport, AReportWithoutResultsAfterOneWithThemHasNoResultsTable)
{
    MakeTwoTestReport();
    ASSERT_TRUE(LoadResultsGrid([&] {
        WriteAll(InHome(QStringLiteral("l.RRR")), "2\r\n8;10\r\n[Time];Status\r\n0.5;OK\r\n");
        return InHome(QStringLiteral("l.RRR"));
    }()));
    FullReportAvailable = true;
    CreateWordReport();
    EXPECT_EQ(Tables(Exported()).last().at(0), (QStringList{"Results Logged"}));

    // Empties the report before it is filled again, so the second export does not carry the first
    // one's tests.
    InitReportInfo();
    MakeTwoTestReport();
    FullReportAvailable = false;
    // Without rows left over in the grid the rest would prove nothing: the results table must be
    // missing because the flag is off, not because there is nothing to show.
    ASSERT_GT(Report::View().grdFullReport->Rows(), 1);
    CreateWordReport();
    const auto tables = Tables(Exported());
    EXPECT_EQ(tables.last().at(0), (QStringList{"General Conditions"}));
    for (const auto& table : tables)
        EXPECT_NE(table.at(0), (QStringList{"Results Logged"}));
}

// Every header row is exported: the template's four bookmarked rows, then
// the others in the same layout in the same table; values stand apart from
// their units.
TEST_F(WordExport, EveryHeaderRowAndValuesApartFromTheirUnits)
{
    MakeTwoTestReport();
    // The report starts with four headers, so the added ones are numbers 5 to 8. Item counts from
    // 1, which is why header k is found at row k - 1 below.
    for (int k = 5; k <= 8; ++k) {
        CurrentReport->AddHeaderParam(QStringLiteral("Extra %1").arg(k));
        CurrentReport->ReportHeaders().Item(k)->SetValue(QStringLiteral("value %1").arg(k));
    }
    CreateWordReport();
    const auto tables = Tables(Exported());
    const auto& header = tables.at(0);
    ASSERT_EQ(header.size(), 8);
    EXPECT_EQ(header.at(3), (QStringList{"Test Procedure Used :", ""}));
    for (int k = 5; k <= 8; ++k)
        EXPECT_EQ(header.at(k - 1),
                  (QStringList{QStringLiteral("Extra %1 :").arg(k), QStringLiteral("value %1").arg(k)}));
    // TablesItem counts from 1, so this is the same table as tables.at(0). The last added row must
    // have the cell widths of the template's fourth row, or the columns would not line up.
    const auto& rows = Exported().TablesItem(1).Data().rows;
    EXPECT_EQ(rows.at(7).cells.at(0).width, rows.at(3).cells.at(0).width);
    EXPECT_EQ(rows.at(7).cells.at(1).width, rows.at(3).cells.at(1).width);

    // The dips test's general parameters: a value with units, and one
    // without.
    QStringList general;
    for (const auto& row : tables.at(3))
        general << row.join(QLatin1Char('|'));
    // The space before a unit appears only where there is one: "50 Hz", but plain "DIP".
    EXPECT_EQ(general, (QStringList{"Parameter|Value", "INTERRUPTION TYPE|DIP", "FREQUENCY|50 Hz"}));
}

TEST_F(WordExport, ProgressLinesAndAThirdTestsNumber)
{
    for (int i = 0; i < 3; ++i)
        AddFinishedTest(Fixture(QStringLiteral("model/fixtures/dips.PLS")), QStringLiteral("T"), QStringLiteral("Pass"),
                        QString());
    CreateWordReport();
    // Eight captions, matched one to one by the eight bar values. The bar counts finished tests:
    // writing test 2 shows 1, and its completion shows 2. The opening and closing captions belong
    // to no test and carry -1.
    EXPECT_EQ(captions_, (QStringList{"Preparing the Report", "Writing Report  1 of  3", "Report  1 of  3 is complete",
                                      "Writing Report  2 of  3", "Report  2 of  3 is complete",
                                      "Writing Report  3 of  3", "Report  3 of  3 is complete", "The Report is ready"}));
    EXPECT_EQ(bars_, (QList<int>{-1, 0, 1, 1, 2, 2, 3, -1}));
    bool found = false;
    // Looks through the whole document, so the check does not depend on how many tables the first
    // two tests produce.
    for (const auto& table : Tables(Exported()))
        found = found || table.at(0) == QStringList{QStringLiteral("Test Number  3")};
    EXPECT_TRUE(found);
}

TEST_F(WordExport, AnEmptyReportStillGetsItsHeaderAndGeneralConditions)
{
    // Leaves the title row alone in the grid. With no tests either, what remains is the template's
    // header table and General Conditions.
    Report::View().grdFullReport->SetRows(1);
    CreateWordReport();
    const auto tables = Tables(Exported());
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables.at(1).at(0), (QStringList{"General Conditions"}));
    EXPECT_EQ(captions_.last(), QStringLiteral("The Report is ready"));
}

TEST_F(WordExport, WordMissingIsKind1AndTheTemplateMissingKind2)
{
    MakeTwoTestReport();
    wordproc::Application::SetCreationFails(true);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    // Drops an application that may already be there, so that the export has to create one and
    // meets the forced failure.
    WordApplication.reset();
    CreateWordReport();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("Reporting Error"));
    EXPECT_EQ(Shown().at(0).buttons, 64);
    EXPECT_EQ(Shown().at(0).prompt, QStringLiteral("Word Reporting Error\r\rUnable to find Word.\rPlease install Word "
                                                   "if you want to export your report.\r"));
    // Shown as lines: each lone CR breaks one.
    EXPECT_EQ(ui::MessageLines(Shown().at(0).prompt).split(QLatin1Char('\n')),
              (QStringList{"Word Reporting Error", "", "Unable to find Word.",
                           "Please install Word if you want to export your report.", ""}));
    EXPECT_TRUE(opened_.isEmpty());

    wordproc::Application::SetCreationFails(false);
    // Points the data folder at a path this test does not create, so Word starts but no template
    // is found there.
    qputenv("VANTOR_DATA_DIR", InHome(QStringLiteral("nodata")).toUtf8());
    // Forgets the first prompt, so that the count of one below refers to the second failure alone.
    ui::TestResponder::Instance().Clear();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    CreateWordReport();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).prompt,
              QStringLiteral("  If cannot find the template please re-install the software.\r  If problem persists "
                             "please contact your local support office. \r"));
    // Word itself came up this time and stays visible, although no document was made or opened.
    EXPECT_TRUE(WordApplication->Visible());
    EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(WordExport, ATemplateWithoutCompanyNameOrTablesStillExports)
{
    MakeTwoTestReport();
    const QString data = InHome(QStringLiteral("data"));
    // Taking out the start tag is enough to make the bookmark unknown. The export must pass over
    // it and still fill the bookmarks that remain.
    MakeTemplateVariant(data, [](QByteArray& xml) {
        xml = WithoutElement(xml, QStringLiteral("<w:bookmarkStart w:id=\"3\" w:name=\"COMPANYNAME\"/>"));
    });
    qputenv("VANTOR_DATA_DIR", data.toUtf8());
    CreateWordReport();
    EXPECT_FALSE(Exported().HasBookmark(QStringLiteral("COMPANYNAME")));
    EXPECT_EQ(Exported().BookmarkText(QStringLiteral("TESTPROCEDUREUSED")), QStringLiteral("Test Procedure Used :"));
    EXPECT_EQ(captions_.last(), QStringLiteral("The Report is ready"));

    // The pattern is greedy and (?s) lets the dot match line breaks, so it removes everything from
    // the first table's start to the last table's end. The variant goes to the same folder, so the
    // variable set above still holds.
    MakeTemplateVariant(data, [](QByteArray& xml) { xml = WithoutElement(xml, QStringLiteral("(?s)<w:tbl>.*</w:tbl>")); });
    captions_.clear();
    CreateWordReport();
    const auto& body = Exported().Body();
    ASSERT_TRUE(body.first().table);
    // With the template's table gone, the first test's identity table moves up to index 0.
    EXPECT_EQ(Tables(Exported()).first().at(0), (QStringList{"Test Number  1"}));
    EXPECT_EQ(Exported().BookmarkText(QStringLiteral("TITLE")), QStringLiteral("Vantor Test Report"));
}

TEST_F(WordExport, EveryExportIsANewDocumentBesideTheSavedReport)
{
    MakeTwoTestReport();
    CreateWordReport();
    CreateWordReport();
    ASSERT_EQ(opened_.size(), 2);
    // A report without a name of its own gets the default one. The second export finds that name
    // taken and adds a number instead of overwriting the first.
    EXPECT_EQ(opened_.at(0), InHome(QStringLiteral("Vantor Report.docx")));
    EXPECT_EQ(opened_.at(1), InHome(QStringLiteral("Vantor Report (2).docx")));
    EXPECT_GE(WordApplication->DocumentsCount(), 2);

    QDir(Home()).mkpath(QStringLiteral("reports"));
    // A saved report lends the document its folder and base name; only the extension changes.
    CurrentReport->SetReportName(InHome(QStringLiteral("reports/REP1.rpf")));
    CreateWordReport();
    EXPECT_EQ(opened_.at(2), InHome(QStringLiteral("reports/REP1.docx")));
    // A folder that does not take files: the settings directory.
    CurrentReport->SetReportName(InHome(QStringLiteral("gone/REP2.rpf")));
    // The folder "gone" was never created. The document keeps the report's base name and moves to
    // the fallback folder.
    CreateWordReport();
    EXPECT_EQ(opened_.at(3), InHome(QStringLiteral("REP2.docx")));
    // Checked after the last export, so this also shows that later exports left the earlier
    // documents in place.
    for (const QString& path : opened_)
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
}

} // namespace

namespace {

// The export says where the document went, and the document has the mode
// the user's umask gives new files.
TEST_F(WordExport, TheExportSaysWhereAndTheFileHasTheUsersMode)
{
    QStringList said;
    // The hook holds a reference to the local list, so it has to be cleared before the test ends.
    ModelHooks().ShowStatusText = [&said](const QString& text) { said << text; };
    // Fixes the mask, so the expected mode does not depend on who runs the test: 0666 without the
    // bits of 022 is 0644. The mask applies to the whole process and is put back before the first
    // ASSERT could leave the test.
    const mode_t saved = ::umask(022);
    MakeTwoTestReport();
    CreateWordReport();
    ::umask(saved);
    ModelHooks().ShowStatusText = nullptr;
    ASSERT_EQ(opened_.size(), 1);
    ASSERT_EQ(said.size(), 1);
    // The wording of the status text is left open; it just has to contain the path that was
    // opened.
    EXPECT_TRUE(said[0].contains(opened_[0])) << said[0].toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(opened_[0]).constData(), &info), 0);
    // st_mode also carries the file type, so the mask keeps the permission bits alone.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

} // namespace
