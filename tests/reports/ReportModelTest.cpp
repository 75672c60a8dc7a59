/*
 * Checks the report that the global CurrentReport points to: its default parameters, what flushing
 * and re-initialising remove, how parameters are keyed, and how finished tests are stored in it.
 * Each case starts from the report that the fixture's SetUp makes through InitReportInfo, so no
 * case relies on another having run first. The collections are read through Item(), which counts
 * from 1 and, for parameters, also takes a name.
 */
#include "ReportTestSupport.h"

#include "vantor/model/CCoil.h"
#include "vantor/reports/ResultsLog.h"

using namespace reporttest;

namespace {

// Collects the names in collection order, so that one comparison with a literal list checks the
// names, their order and their number together.
QStringList Names(const CReportInfo::Params& params)
{
    QStringList names;
    for (const auto& p : params)
        names << p->Name();
    return names;
}

class ReportModel : public ReportTest {};

TEST_F(ReportModel, StartsWithTheDefaultParametersAndNoTest)
{
    EXPECT_EQ(CurrentReport->Count(), 0);
    EXPECT_EQ(CurrentReport->ReportName(), QStringLiteral("Untitled"));
    EXPECT_EQ(Names(CurrentReport->ReportHeaders()),
              (QStringList{"Equipment Tested ", "Serial Number", "Test Equipment used", "Test Procedure Used"}));
    EXPECT_EQ(Names(CurrentReport->ReportFooters()),
              (QStringList{"Ambient Temperature", "Humidity", "Pressure", "Tested by", "Title"}));
    const QList<int> widths{800, 800, 800, 3800, 3800};
    // Item() counts from 1 but the list from 0, hence k - 1: footer 4, "Tested by", is compared
    // with widths[3], which is 3800.
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(CurrentReport->ReportFooters().Item(k)->Width(), widths[k - 1]);
        EXPECT_TRUE(CurrentReport->ReportFooters().Item(k)->Value().isEmpty());
    }
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(CurrentReport->ReportHeaders().Item(k)->Width(), 0);
        EXPECT_TRUE(CurrentReport->ReportHeaders().Item(k)->Value().isEmpty());
    }
}

TEST_F(ReportModel, InitDeletesTheTemporaryResultsLogInTheSettingsDirectory)
{
    WriteAll(InHome(QStringLiteral("TTTT.RRR")), "1\r\n10\r\nA\r\n");
    // Ties the file written by hand above to the path the program uses, and shows that this path
    // lies in the test's own directory.
    EXPECT_EQ(TemporaryResultsLogPath(), InHome(QStringLiteral("TTTT.RRR")));
    InitReportInfo();
    EXPECT_FALSE(QFile::exists(InHome(QStringLiteral("TTTT.RRR"))));
    InitReportInfo(); // a missing file is no error
    EXPECT_EQ(CurrentReport->ReportHeaders().Count(), 4);
}

TEST_F(ReportModel, FlushKeepsParameterValuesFlushAllRemovesThem)
{
    for (int i = 0; i < 3; ++i)
        CurrentReport->AddTestToReport();
    CurrentReport->SetRepDate(QStringLiteral("d"));
    CurrentReport->SetRepTime(QStringLiteral("t"));
    CurrentReport->SetCompanyName(QStringLiteral("c"));
    CurrentReport->SetRepTitle(QStringLiteral("title"));
    CurrentReport->SetReportName(QStringLiteral("/x/R.rpf"));
    // Header 2 is "Serial Number". Its value is set before Flush to show that it outlives the
    // report's own fields, which are emptied.
    CurrentReport->ReportHeaders().Item(2)->SetValue(QStringLiteral("SN 7"));
    CurrentReport->Flush();
    EXPECT_EQ(CurrentReport->Count(), 0);
    EXPECT_TRUE(CurrentReport->RepDate().isEmpty());
    EXPECT_TRUE(CurrentReport->RepTime().isEmpty());
    EXPECT_TRUE(CurrentReport->CompanyName().isEmpty());
    EXPECT_TRUE(CurrentReport->RepTitle().isEmpty());
    EXPECT_EQ(CurrentReport->ReportName(), QStringLiteral("Untitled"));
    EXPECT_EQ(CurrentReport->ReportHeaders().Item(2)->Value(), QStringLiteral("SN 7"));

    // Here the parameters themselves go, not just their values, so both collections end up empty.
    CurrentReport->FlushAll();
    EXPECT_EQ(CurrentReport->ReportHeaders().Count(), 0);
    EXPECT_EQ(CurrentReport->ReportFooters().Count(), 0);
    EXPECT_EQ(CurrentReport->ReportName(), QStringLiteral("Untitled"));
}

TEST_F(ReportModel, TestsAreDistinctAndNeedNoUniqueNames)
{
    CurrentReport->AddTestToReport();
    CurrentReport->AddTestToReport();
    ASSERT_EQ(CurrentReport->Count(), 2);
    // Compares the items by identity: two untouched tests have equal names, as the next check
    // shows, yet must be separate objects.
    EXPECT_NE(CurrentReport->TestSeq().Item(1), CurrentReport->TestSeq().Item(2));
    EXPECT_EQ(CurrentReport->TestSeq().Item(1)->TestName(), CurrentReport->TestSeq().Item(2)->TestName());
}

TEST_F(ReportModel, DuplicateParameterNamesAreRefusedInAnyCase)
{
    for (const QString& name : {QStringLiteral("Serial Number"), QStringLiteral("SERIAL number")}) {
        // The error is caught by hand because its number is checked too. ADD_FAILURE is reached
        // only when nothing was thrown, and it lets the loop go on to the second spelling.
        try {
            CurrentReport->AddHeaderParam(name);
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number(), 457);
        }
    }
    EXPECT_EQ(CurrentReport->ReportHeaders().Count(), 4);
    EXPECT_THROW(CurrentReport->AddFooterParam(QStringLiteral("humidity"), 10), VbError);
    // The count is still 5, so the refused name left no entry behind.
    EXPECT_EQ(CurrentReport->ReportFooters().Count(), 5);
}

TEST_F(ReportModel, RenamedParameterKeepsItsKey)
{
    CurrentReport->ReportHeaders().Item(2)->SetName(QStringLiteral("Batch"));
    // The key stays the name given when the parameter was added, and lookup ignores case: "serial
    // number" still finds the parameter now called "Batch", while "Batch" is no key.
    EXPECT_EQ(CurrentReport->ReportHeaders().Item(QStringLiteral("serial number"))->Name(), QStringLiteral("Batch"));
    EXPECT_FALSE(CurrentReport->ReportHeaders().Contains(QStringLiteral("Batch")));
}

TEST_F(ReportModel, EquipTestedKeepsNothing)
{
    CurrentReport->SetEquipTested(QStringLiteral("Drive"));
    // Header 1 is "Equipment Tested ", the parameter whose name matches the setter, and it stays
    // empty.
    EXPECT_TRUE(CurrentReport->ReportHeaders().Item(1)->Value().isEmpty());
    EXPECT_TRUE(CurrentReport->RepTitle().isEmpty());
    EXPECT_EQ(CurrentReport->Count(), 0);
}

TEST_F(ReportModel, ANewReportAfterInitDropsTestsAndValues)
{
    CurrentReport->AddTestToReport();
    CurrentReport->ReportHeaders().Item(1)->SetValue(QStringLiteral("x"));
    // The pointer is kept so that the reports before and after the call can be compared by
    // identity rather than by content.
    const auto old = CurrentReport;
    InitReportInfo();
    EXPECT_NE(CurrentReport, old);
    EXPECT_EQ(CurrentReport->Count(), 0);
    EXPECT_TRUE(CurrentReport->ReportHeaders().Item(1)->Value().isEmpty());
}

TEST_F(ReportModel, ATestEnteringTheReportTakesItsOwnCoil)
{
    CTestInfo finished;
    finished.SpecialObject = std::make_shared<CCoil>();
    finished.SpecialObject->SetCoilName(QStringLiteral("Loop 1m"));
    CurrentReport->AddTestToReport();
    CopyTestIntoReport(*CurrentReport->TestSeq().Item(1), finished);
    // Renames the source's coil after the copy. If the report shared that object, its coil would
    // now read "edited later" as well.
    finished.SpecialObject->SetCoilName(QStringLiteral("edited later"));
    EXPECT_EQ(CurrentReport->TestSeq().Item(1)->SpecialObject->CoilName(), QStringLiteral("Loop 1m"));
}

TEST_F(ReportModel, CountIsNotLimitedTo16Bits)
{
    // 33000 lies above 32767, the largest signed 16-bit value; a counter of that size would wrap
    // to 33000 - 65536 = -32536.
    for (int i = 0; i < 33000; ++i)
        CurrentReport->AddTestToReport();
    EXPECT_EQ(CurrentReport->Count(), 33000);
}

} // namespace
