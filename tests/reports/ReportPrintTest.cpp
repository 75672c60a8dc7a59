#include "ReportTestSupport.h"

#include "vantor/reports/PrintTestDocument.h"
#include "vantor/reports/ResultsLog.h"

using namespace reporttest;
using platform::printer::CapturePrinter;

namespace {

const QString kGoldenText = QStringLiteral(VANTOR_TEST_FIXTURES "/reports/golden/two_tests.txt");

class ReportPrint : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        printer_ = std::make_shared<CapturePrinter>();
        printer_->SetFonts({QStringLiteral("Arial"), QStringLiteral("Times New Roman")});
        // Tall pages: only the printout's own breaks start a page.
        printer_->SetPageSize(11000, 60000);
        platform::printer::SetSystemPrinter(printer_);
    }
    QStringList AllText(int page) const
    {
        QStringList texts;
        for (const auto& t : printer_->Texts())
            if (t.page == page)
                texts << t.text;
        return texts;
    }
    int Pages() const
    {
        int pages = 0;
        for (const auto& t : printer_->Texts())
            pages = qMax(pages, t.page);
        return pages;
    }
    std::shared_ptr<CapturePrinter> printer_;
};

TEST_F(ReportPrint, ReportToATextFileMatchesTheGoldenText)
{
    MakeTwoTestReport();
    const QString path = InHome(QStringLiteral("report.txt"));
    CurrentReport->PrintInfo(path);
    const QByteArray text = ReadAll(path);
    if (qEnvironmentVariableIsSet("VANTOR_WRITE_GOLDEN"))
        WriteAll(kGoldenText, text);
    EXPECT_EQ(QString::fromUtf8(text), QString::fromUtf8(ReadAll(kGoldenText)));
    EXPECT_TRUE(printer_->Texts().isEmpty());
    EXPECT_EQ(printer_->DocumentsEnded(), 0);
    // The date line: the label from column 1, the time label at 19, the
    // company label at 34; header values from column 22. A text that
    // reaches the next label's column is kept apart from it by a blank.
    const QStringList lines = QString::fromUtf8(text).split(QStringLiteral("\r\n"));
    const QString dateLine = lines.filter(QStringLiteral("Date :")).value(0);
    EXPECT_TRUE(dateLine.startsWith(QStringLiteral("Date : 12-12-2026 Time : 20:15:06 Company :")))
        << dateLine.toStdString();
    EXPECT_EQ(dateLine.indexOf(QStringLiteral("Time :")), 18);

    CurrentReport->SetRepDate(QStringLiteral("14 Dec 2026"));
    CurrentReport->SetRepTime(QStringLiteral("9:05"));
    CurrentReport->PrintInfo(path);
    const QString longDate =
        QString::fromUtf8(ReadAll(path)).split(QStringLiteral("\r\n")).filter(QStringLiteral("Date :")).value(0);
    EXPECT_TRUE(longDate.startsWith(QStringLiteral("Date : 14 Dec 2026 Time : 9:05"))) << longDate.toStdString();
    EXPECT_EQ(longDate.indexOf(QStringLiteral("Company :")), 33);
}

// A test's block begins a new page only where it does not fit on the rest
// of the page: on a tall page three tests share it; on a page that the
// first two fill, the third begins the next page, which begins with two
// empty lines, and each page carries its own number.
TEST_F(ReportPrint, ATestBeginsANewPageOnlyWhereItDoesNotFit)
{
    MakeTwoTestReport();
    AddFinishedTest(Fixture(QStringLiteral("model/fixtures/dips.PLS")), QStringLiteral("THIRD"),
                    QStringLiteral("Pass"), QString());
    PrintTestDocument(1);
    EXPECT_EQ(printer_->PagesStarted(), 0);
    EXPECT_TRUE(AllText(1).join(QString()).contains(QStringLiteral("THIRD")));
    const auto& tall = printer_->Texts();
    const auto third = std::find_if(tall.begin(), tall.end(), [](const auto& t) { return t.text.startsWith("(3)"); });
    ASSERT_NE(third, tall.end());
    const double thirdAt = third->y;

    // The third block no longer fits below the second.
    printer_->Clear();
    printer_->SetPageSize(11000, thirdAt + 3000);
    PrintTestDocument(1);
    EXPECT_EQ(printer_->DocumentsEnded(), 1);
    EXPECT_EQ(printer_->PagesStarted(), 1);
    EXPECT_EQ(Pages(), 2);
    const QStringList first = AllText(1);
    const QStringList second = AllText(2);
    EXPECT_TRUE(first.contains(QStringLiteral("VANTOR Test Report :")));
    EXPECT_TRUE(first.join(QString()).contains(QStringLiteral("/bench/tests/PM.PLS")));
    EXPECT_FALSE(first.join(QString()).contains(QStringLiteral("THIRD")));
    EXPECT_TRUE(second.join(QString()).contains(QStringLiteral("THIRD")));
    EXPECT_TRUE(first.contains(QStringLiteral("Page 1")));
    EXPECT_FALSE(second.contains(QStringLiteral("Page 1")));
    EXPECT_TRUE(second.contains(QStringLiteral("Page 2")));
    EXPECT_TRUE(second.join(QString()).contains(QStringLiteral("Signed :  ______________________________")));
    // The new page begins with two empty lines.
    const auto& texts = printer_->Texts();
    const auto firstOnPage2 = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.page == 2; });
    ASSERT_NE(firstOnPage2, texts.end());
    EXPECT_EQ(firstOnPage2->line, 2);
    // The title in the title font, the font chosen once.
    EXPECT_EQ(texts.first().font.name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(texts.first().font.size, 13);
    EXPECT_TRUE(texts.first().font.underline);
}

// A one-test report on pages of three heights: where all of it fits, one
// page; where the footers and the signature do not fit under the test, the
// test's comments go with them to the next page; where the test itself does
// not fit under the heading, it still begins there (a page of the heading
// alone helps no reader) and goes on over the page's end. The footers and
// the signature never stand alone.
TEST_F(ReportPrint, AOneTestReportKeepsItsFootersWithItsTest)
{
    AddFinishedTest(Fixture(QStringLiteral("model/fixtures/dips.PLS")), QStringLiteral("/bench/tests/DIPS.PLS"),
                    QStringLiteral("Pass"), QStringLiteral("0000:12:30"));
    const auto pageOf = [&](const QString& start) {
        for (const auto& t : printer_->Texts())
            if (t.text.startsWith(start))
                return t.page;
        return 0;
    };
    const auto yOf = [&](const QString& start) {
        for (const auto& t : printer_->Texts())
            if (t.text.startsWith(start))
                return t.y;
        return -1.0;
    };
    PrintTestDocument(1);
    ASSERT_EQ(Pages(), 1);
    const double comments = yOf(QStringLiteral("Comments:"));
    const double signedBottom = yOf(QStringLiteral("Signed")) + 11 * 24;
    ASSERT_GT(comments, 0.0);
    // The room the page's number keeps at the foot: 30 twips and four lines
    // of its 10-point type.
    const double foot = 30 + 4 * 10 * 24;
    const struct {
        const char* page;
        double height;
        int pages;
        int commentsPage;
    } cases[] = {
        {"all of it fits", signedBottom + foot, 1, 1},
        {"the footers do not fit under the test", signedBottom + foot - 300, 2, 2},
        {"the test does not fit under the heading", comments + foot - 500, 2, 2},
    };
    for (const auto& c : cases) {
        printer_->Clear();
        printer_->SetPageSize(11000, c.height);
        PrintTestDocument(1);
        EXPECT_EQ(Pages(), c.pages) << c.page;
        EXPECT_EQ(printer_->DocumentsEnded(), 1) << c.page;
        EXPECT_EQ(pageOf(QStringLiteral("VANTOR Test Report")), 1) << c.page;
        EXPECT_EQ(pageOf(QStringLiteral("(1)")), 1) << c.page;
        EXPECT_EQ(pageOf(QStringLiteral("Comments:")), c.commentsPage) << c.page;
        EXPECT_EQ(pageOf(QStringLiteral("Dips on the three phases")), c.commentsPage) << c.page;
        EXPECT_EQ(pageOf(QStringLiteral("Ambient Temperature")), c.pages) << c.page;
        EXPECT_EQ(pageOf(QStringLiteral("Signed")), c.pages) << c.page;
        for (int page = 1; page <= c.pages; ++page)
            EXPECT_TRUE(AllText(page).contains(QStringLiteral("Page %1").arg(page))) << c.page << " " << page;
    }
}

TEST_F(ReportPrint, TwoTestsNeedNoPageBreak)
{
    MakeTwoTestReport();
    PrintTestDocument(1);
    EXPECT_EQ(printer_->PagesStarted(), 0);
    EXPECT_TRUE(AllText(1).contains(QStringLiteral("Page 1")));
}

TEST_F(ReportPrint, HeaderSpacingFollowsTheLastValue)
{
    // A value is followed by one empty line; an empty value by none, but an
    // empty last value closes the block with one more: the same spacing.
    const QString path = InHome(QStringLiteral("h.txt"));
    CurrentReport->FlushAll();
    CurrentReport->AddHeaderParam(QStringLiteral("Only"));
    CurrentReport->ReportHeaders().Item(1)->SetValue(QStringLiteral("value"));
    CurrentReport->PrintInfo(path);
    const QStringList withValue = QString::fromUtf8(ReadAll(path)).split(QStringLiteral("\r\n"));
    CurrentReport->ReportHeaders().Item(1)->SetValue(QString());
    CurrentReport->PrintInfo(path);
    const QStringList withoutValue = QString::fromUtf8(ReadAll(path)).split(QStringLiteral("\r\n"));
    const int a = withValue.indexOf(withValue.filter(QStringLiteral("Only")).value(0));
    const int b = withoutValue.indexOf(withoutValue.filter(QStringLiteral("Only")).value(0));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const int signedA = withValue.indexOf(withValue.filter(QStringLiteral("Signed")).value(0));
    const int signedB = withoutValue.indexOf(withoutValue.filter(QStringLiteral("Signed")).value(0));
    EXPECT_EQ(signedA - a, 5);
    EXPECT_EQ(signedB - b, 5);
    EXPECT_TRUE(withValue.at(a + 1).trimmed().isEmpty());

    CurrentReport->FlushAll();
    CurrentReport->PrintInfo(path);
    const QStringList none = QString::fromUtf8(ReadAll(path)).split(QStringLiteral("\r\n"));
    const int company = none.indexOf(none.filter(QStringLiteral("Company :")).value(0));
    const int sign = none.indexOf(none.filter(QStringLiteral("Signed")).value(0));
    // No header and no footer: three empty lines after the date line (its
    // last field, the empty company, ends it), then two before the signature.
    EXPECT_EQ(sign - company, 6);
}

TEST_F(ReportPrint, TheFullTestReportFollowsOnANewPage)
{
    MakeTwoTestReport();
    SetSetting(QStringLiteral("GENERATE_FULL_TEST_REPORT"), QStringLiteral("yes"));
    WriteAll(InHome(QStringLiteral("log.RRR")), "3\r\n8;10;11\r\n[Time];Frequency;Status\r\n0.5;50;OK\r\n");
    ASSERT_TRUE(LoadResultsGrid(InHome(QStringLiteral("log.RRR"))));
    Report::View().grdFullReport->show();
    PrintTestDocument(1);
    EXPECT_EQ(printer_->PagesStarted(), 1);
    const QStringList second = AllText(2);
    EXPECT_TRUE(second.contains(QStringLiteral("Full Test Report")));
    EXPECT_TRUE(second.contains(QStringLiteral("[Time]")));
    EXPECT_TRUE(second.contains(QStringLiteral("0.5")));
    EXPECT_TRUE(second.contains(QStringLiteral("Page 2")));
    EXPECT_TRUE(AllText(1).contains(QStringLiteral("Page 1")));

    const QString path = InHome(QStringLiteral("full.txt"));
    CurrentReport->PrintInfo(path);
    const QString text = QString::fromUtf8(ReadAll(path));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n    [Time]  Frequency  Status\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n    0.5  50  OK\r\n")));

    // With the option off the page still breaks and holds only its footer.
    SetSetting(QStringLiteral("GENERATE_FULL_TEST_REPORT"), QStringLiteral("NO"));
    printer_->Clear();
    PrintTestDocument(1);
    EXPECT_EQ(AllText(2), (QStringList{QStringLiteral("Page 2")}));
}

// The report's picture box never holds a picture: nothing of it is printed
// over the header lines.
TEST_F(ReportPrint, TheEmptyPictureBoxPrintsNothing)
{
    MakeTwoTestReport();
    PrintTestDocument(1);
    EXPECT_TRUE(printer_->Pictures().isEmpty());
    EXPECT_TRUE(AllText(1).contains(QStringLiteral("Test Equipment used:")));
}

} // namespace
