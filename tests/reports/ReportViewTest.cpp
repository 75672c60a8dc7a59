/*
 * Tests of the report page: the current report is filled with finished tests, the page is shown,
 * and the widgets' places, texts and colours are compared with the report. Data also runs the
 * other way, as edits made in the widgets must land in the report and survive saving and opening.
 * The tests share program-wide state, namely CurrentReport, ReportChanged, FullReportAvailable,
 * ReportRowCounts and the one main window, so the order is to set up the report and flags, show
 * the page, then check. Places are in twips, 15 to a pixel, and rows, tests and their collections
 * count from 1, while the test scroll bar counts from 0.
 */
#include "ReportTestSupport.h"

#include "platform/wordproc/WordDocument.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/reports/MWord.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/reports/ResultsLog.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include "tests/support/LookPath.h"

using namespace reporttest;

namespace {

Report& View() { return *LoadPulse1()->Report; }

// Gives the place in twips, not rounded to the pixel. A header row's 1780 is no multiple of 15, so
// a value worked back from pixels could not match it exactly.
double Top(QWidget* w) { return Report::TopOf(w); }

QColor TextColour(QWidget* w) { return w->palette().color(QPalette::WindowText); }

// Two numeric parameters, one state list, two general parameters and a coil.
void AddRowsTest()
{
    AddFinishedTest(Fixture(QStringLiteral("model/fixtures/powermagnetics.PLS")), QStringLiteral("/bench/PM.PLS"),
                    QStringLiteral("FAIL"), QStringLiteral("0000:00:05"));
    // Item counts from 1, so Item(Count()) is the test that was just appended.
    CTestInfo& t = *CurrentReport->TestSeq().Item(CurrentReport->Count());
    // The first state makes the list and the next two join it through the returned pointer. The
    // three share one row on the page, shown as "A, B, C".
    auto states = t.AddMultiParam(QStringLiteral("PHASE"), QStringLiteral("STATE"), QStringLiteral("A"), 0, "0", "0",
                                  "0", "0", "0", "0", "0", QString());
    states->Add(QStringLiteral("B"), 0, "0", "0", "0", "0", "0", "0", "0", QString(), false);
    states->Add(QStringLiteral("C"), 0, "0", "0", "0", "0", "0", "0", "0", QString(), false);
    states->VarCollection.Item(1)->SetFailValue(QStringLiteral("B"));
    // The fixture brings one general parameter of its own, so UNOM becomes the second and its 230
    // is expected in GenParamValue(2).
    t.AddGenParam(QStringLiteral("UNOM"), QStringLiteral("V"));
    t.GenParamItem(QStringLiteral("UNOM"))->SetValue(QStringLiteral("230"));
    // One real fail value and one "N/A" on the two numeric parameters, so that both colours of the
    // fail column appear in a single test block.
    t.MultiCollection.Item(1)->VarCollection.Item(1)->SetFailValue(QStringLiteral("42"));
    t.MultiCollection.Item(2)->VarCollection.Item(1)->SetFailValue(QStringLiteral("N/A"));
}

// Gives each test the loaded window and hides the results grid, and afterwards takes away the
// hooks that a test may have set.
class ReportViewTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        LoadPulse1();
        ReportRowCountsReset();
        View().grdFullReport->hide();
    }
    void TearDown() override
    {
        // The hooks may hold lambdas that refer to local variables of the test that set them. They
        // have to go before another test shows a report, or the call would reach variables that no
        // longer exist.
        ReportAutomationObject = nullptr;
        wordproc::SetDocumentOpener(nullptr);
        ReportTest::TearDown();
    }
    static void ReportRowCountsReset() {}
};

TEST_F(ReportViewTest, HeaderAndFooterRowsAndTheSignatureLine)
{
    ShowReportPage();
    Report& v = View();
    // Header rows are 400 twips apart, so row i has its label at 1380 + 400 * (i - 1). The text
    // box starts 30 twips higher, which puts the first box at 1350.
    const double headerTops[] = {1380, 1780, 2180, 2580};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(Top(v.RepHeader(i)), headerTops[i - 1]) << i;
        EXPECT_EQ(Top(v.RepHeaderText(i)), headerTops[i - 1] - 30) << i;
        EXPECT_FALSE(v.RepHeader(i)->isHidden());
    }
    EXPECT_EQ(v.RepHeader(1)->text(), QStringLiteral("Equipment Tested "));
    // Footer rows are 420 twips apart, and the signature takes the next step after the last of
    // them: 11550 + 5 * 420 = 13650.
    const double footerTops[] = {11550, 11970, 12390, 12810, 13230};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(Top(v.RepFooter(i)), footerTops[i - 1]) << i;
    EXPECT_EQ(v.RepFooterText(4)->width() * 15, 3795); // 3800 twips at whole pixels
    EXPECT_EQ(Top(v.SignedLabel), 13650);
    EXPECT_EQ(Top(v.Signed), 13650);
    EXPECT_EQ(ReportRowCounts.HeaderRows, 4);
    EXPECT_EQ(ReportRowCounts.FooterRows, 5);

    CurrentReport->FlushAll();
    ShowReportPage();
    // Without footer rows the signature does not move up to the first footer's place at 11550 but
    // stays one step of 420 below it.
    EXPECT_EQ(Top(v.SignedLabel), 11970);
    // Rows that the report no longer has lose their widgets, so code that addresses a row by
    // number must expect that it may not exist.
    EXPECT_FALSE(v.RepHeader.Exists(1));
    EXPECT_FALSE(v.RepFooter.Exists(1));
}

TEST_F(ReportViewTest, AnEmptyReportHidesTheTestBlockAndClearsTheFullReport)
{
    // Set beforehand so that the false expected below can come only from showing the empty report.
    FullReportAvailable = true;
    CurrentReport->SetRepTitle(QStringLiteral("Title"));
    ShowReportPage();
    Report& v = View();
    EXPECT_TRUE(v.Pulse1Frame->isHidden());
    EXPECT_TRUE(v.vsbTestScroll->isHidden());
    EXPECT_FALSE(FullReportAvailable);
    EXPECT_EQ(v.Header->text(), QStringLiteral("Title"));
}

TEST_F(ReportViewTest, TestBlockRowsLieAtTheirPlaces)
{
    AddRowsTest();
    ShowReportPage();
    Report& v = View();
    EXPECT_EQ(ReportRowCounts.ParamRows, 2);
    EXPECT_EQ(ReportRowCounts.StateParamRows, 1);
    EXPECT_EQ(ReportRowCounts.GenParamRows, 2);
    // Rows within a group are 320 twips apart, and each group starts where the one before it ended
    // plus a gap. After two parameters the states start at 1515 + 2 * 320 + 60 = 2215, and after
    // one state row the general parameters start at 2215 + 320 + 150 = 2685.
    EXPECT_EQ(Top(v.Param(1)), 1515);
    EXPECT_EQ(Top(v.Units(2)), 1835);
    EXPECT_EQ(Top(v.StateParam(1)), 2215);
    EXPECT_EQ(Top(v.GenParam(1)), 2685);
    EXPECT_EQ(Top(v.GenParamValue(2)), 3005);
    // The coil's rows follow the two general parameters after a gap of 400: 2685 + 2 * 320 + 400 =
    // 3725, then every 320 twips. A change to the row counts in AddRowsTest moves these numbers.
    const double special[] = {3725, 4045, 4365, 4685};
    const QString intro[] = {"Coil Name", "Description", "Coil Factor", "Switch Setting"};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(Top(v.lblSpecialIntro(i)), special[i - 1]);
        EXPECT_EQ(v.lblSpecialIntro(i)->text(), intro[i - 1]);
    }
    EXPECT_EQ(v.lblSpecialDescription(1)->text(), QStringLiteral("Loop 1m"));
    EXPECT_EQ(v.StateParamValue(1)->text(), QStringLiteral("A, B, C"));
    EXPECT_EQ(v.Param(1)->text(), QStringLiteral("FIELD STRENGTH"));
    EXPECT_EQ(v.from(1)->text(), QStringLiteral("30"));
    EXPECT_EQ(v.GenParamValue(2)->text(), QStringLiteral("230"));
    EXPECT_EQ(v.TestName->text(), QStringLiteral("/bench/PM.PLS"));
    EXPECT_EQ(v.Status->text(), QStringLiteral("FAIL"));
    // Fail values: "N/A" blue, anything else red.
    EXPECT_EQ(v.Final(1)->text(), QStringLiteral("42"));
    EXPECT_EQ(TextColour(v.Final(1)), QColor(255, 0, 0));
    EXPECT_EQ(TextColour(v.Final(2)), QColor(0, 0, 255));
    EXPECT_EQ(TextColour(v.StateFailValue(1)), QColor(255, 0, 0));
}

TEST_F(ReportViewTest, ThePassedTestShowsNABlueAndFewerRowsReplaceMore)
{
    AddRowsTest();
    AddFinishedTest(Fixture(QStringLiteral("model/fixtures/dips.PLS")), QStringLiteral("/bench/DIPS.PLS"),
                    QStringLiteral("Pass"), QStringLiteral("0000:12:30"));
    ShowReportPage();
    Report& v = View();
    ASSERT_FALSE(v.vsbTestScroll->isHidden());
    // The scroll bar's value is the test's number less one, so two tests give a maximum of 1, and
    // value 1 shows the second test.
    EXPECT_EQ(v.vsbTestScroll->maximum(), 1);
    v.vsbTestScroll->setValue(1);
    EXPECT_EQ(ReportRowCounts.ParamRows, 1);
    // The first test filled two parameter rows and the coil rows. The second has one parameter and
    // no coil, so the surplus widgets must be gone and not left over with the old texts.
    EXPECT_FALSE(v.Param.Exists(2));
    EXPECT_FALSE(v.lblSpecialIntro.Exists(1));
    EXPECT_EQ(v.Final(1)->text(), QStringLiteral("N/A"));
    EXPECT_EQ(TextColour(v.Final(1)), QColor(0, 0, 255));
    EXPECT_EQ(TextColour(v.StateFailValue(1)), QColor(0, 0, 255));
    // With one parameter row the states move up by one row: 1515 + 320 + 60, against 2215 for the
    // test with two parameters.
    EXPECT_EQ(Top(v.StateParam(1)), 1515 + 380);
    EXPECT_EQ(v.TestName->text(), QStringLiteral("/bench/DIPS.PLS"));
}

TEST_F(ReportViewTest, ThreeTestsGiveAScrollRangeOfTwo)
{
    for (int i = 0; i < 3; ++i)
        AddFinishedTest(Fixture(QStringLiteral("model/fixtures/dips.PLS")), QStringLiteral("T%1").arg(i + 1),
                        QStringLiteral("Pass"), QString());
    ShowReportPage();
    Report& v = View();
    EXPECT_EQ(v.vsbTestScroll->minimum(), 0);
    EXPECT_EQ(v.vsbTestScroll->maximum(), 2);
    // Moves off the first test, so that the return to value 0 below is seen to be the work of
    // RefreshTestScrollBar.
    v.vsbTestScroll->setValue(2);
    EXPECT_EQ(v.TestName->text(), QStringLiteral("T3"));
    // Rebuilding the scroll bar goes back to the first test and also fills the block with it, so
    // the bar and the block agree.
    RefreshTestScrollBar();
    EXPECT_EQ(v.vsbTestScroll->value(), 0);
    EXPECT_EQ(v.TestName->text(), QStringLiteral("T1"));
    // A number outside the report shows an empty block.
    ShowReportTest(7);
    EXPECT_TRUE(v.TestName->text().isEmpty());
    // The row counts go down to zero together with the texts, since they describe the block as it
    // is shown now.
    EXPECT_EQ(ReportRowCounts.ParamRows, 0);
}

TEST_F(ReportViewTest, CommentsAreFoldedIntoTheDescriptionAndNeverLost)
{
    AddFinishedTest(Fixture(QStringLiteral("model/fixtures/dips.PLS")), QStringLiteral("T1"), QStringLiteral("Pass"),
                    QString());
    AddFinishedTest(Fixture(QStringLiteral("model/fixtures/dips.PLS")), QStringLiteral("T2"), QStringLiteral("Pass"),
                    QString());
    // Both tests get the same text, so the box holds the same words before and after the scroll.
    // The second description must still receive its comments, which would fail if the folding
    // waited for the box's text to change.
    for (int i = 1; i <= 2; ++i) {
        CurrentReport->TestSeq().Item(i)->SetDescription(QString());
        CurrentReport->TestSeq().Item(i)->SetCOMMENTS(QStringLiteral("same comment"));
    }
    ShowReportPage();
    Report& v = View();
    EXPECT_EQ(v.ReportComment->Text(), QStringLiteral("same comment"));
    EXPECT_EQ(CurrentReport->TestSeq().Item(1)->Description(), QStringLiteral("same comment"));
    // Folding moves the comments, it does not copy them. If they stayed behind, the next show
    // would append them to the description a second time.
    EXPECT_TRUE(CurrentReport->TestSeq().Item(1)->COMMENTS().isEmpty());
    // The box already shows that text: the second test keeps its comments.
    v.vsbTestScroll->setValue(1);
    EXPECT_EQ(CurrentReport->TestSeq().Item(2)->Description(), QStringLiteral("same comment"));

    CurrentReport->TestSeq().Item(1)->SetDescription(QStringLiteral("D"));
    CurrentReport->TestSeq().Item(1)->SetCOMMENTS(QStringLiteral("C"));
    // The bar stood at 1, so going to 0 is a real change and fills the block again, which is what
    // folds the new comments in. A description that is not empty is joined to them by one line
    // break.
    v.vsbTestScroll->setValue(0);
    EXPECT_EQ(v.ReportComment->Text(), QStringLiteral("D\r\nC"));
    EXPECT_EQ(CurrentReport->TestSeq().Item(1)->Description(), QStringLiteral("D\r\nC"));
    EXPECT_TRUE(CurrentReport->TestSeq().Item(1)->COMMENTS().isEmpty());
}

// A description with lines longer than the box lays out at once is shown
// in pieces, each a paragraph the box lays out only when it is in view; the
// box is read-only then, and the description stays whole, unchanged and
// not marked changed. A description of short lines is shown as it is.
TEST_F(ReportViewTest, ALongDescriptionIsShownInPiecesAndKeptWhole)
{
    constexpr int kPiece = MultiLineTextBox::kLaidOutLine;
    // The cases lie on both sides of the limit: a line of exactly kPiece characters stays whole
    // and editable, while one character more puts the box into pieces. The long line before short
    // ones ends in a line break, which must not be lost either.
    const struct {
        QString description;
        bool inPieces;
        const char* name;
    } cases[] = {
        {QStringLiteral("short line\r\nanother"), false, "ShortLines"},
        {QString(kPiece, QLatin1Char('a')), false, "OneLineAtTheLimit"},
        {QString(kPiece + 1, QLatin1Char('b')), true, "OneLineJustOver"},
        {QString(5 * kPiece + 17, QLatin1Char('c')) + QStringLiteral("\r\nend\r\n"), true, "LongLineThenShort"},
        {QStringLiteral("start\r\n") + QString(3 * kPiece, QLatin1Char('d')), true, "ShortLineThenLong"},
    };
    AddFinishedTest(Fixture(QStringLiteral("model/fixtures/dips.PLS")), QStringLiteral("T1"), QStringLiteral("Pass"),
                    QString());
    Report& v = View();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentReport->TestSeq().Item(1)->SetDescription(c.description);
        // Comments left here would be folded into the description, and the comparison with
        // c.description would then fail for a reason that has nothing to do with pieces.
        CurrentReport->TestSeq().Item(1)->SetCOMMENTS(QString());
        // Cleared after the description is set and just before the show, so that the check below
        // covers the show alone.
        ReportChanged = false;
        ShowReportPage();
        // Text() must give back the description with its own line breaks, without the extra
        // paragraph ends that the pieces bring into the document.
        EXPECT_EQ(v.ReportComment->Text(), c.description);
        EXPECT_EQ(CurrentReport->TestSeq().Item(1)->Description(), c.description);
        EXPECT_FALSE(ReportChanged);
        EXPECT_EQ(v.ReportComment->isReadOnly(), c.inPieces);
        // What the box lays out: no paragraph longer than a piece, and the
        // pieces together are the description's text.
        const QTextDocument* shown = v.ReportComment->document();
        QString joined;
        for (QTextBlock block = shown->begin(); block.isValid(); block = block.next()) {
            // QTextBlock::length() counts the paragraph separator as well, hence the one taken off
            // before the comparison.
            EXPECT_LE(block.length() - 1, kPiece);
            joined += block.text();
        }
        // A block's text holds no separator, so neither the description's line breaks nor the ends
        // of the pieces are in the joined text. The line breaks are taken out here to compare like
        // with like.
        QString text = c.description;
        text.remove(QStringLiteral("\r\n"));
        EXPECT_EQ(joined, text);
    }
}

// A test shown again (scrolled away and back, the page filled anew, the
// report saved and opened) keeps its notes as they were: the description
// and its run's comments once, with nothing added at each show.
TEST_F(ReportViewTest, ShowingATestAgainLeavesItsNotesAsTheyWere)
{
    // Two tests are needed so that the scroll bar has somewhere to go and back from.
    for (const char* name : {"T1", "T2"})
        AddFinishedTest(Fixture(QStringLiteral("model/fixtures/dips.PLS")), QString::fromLatin1(name),
                        QStringLiteral("Pass"), QString());
    CTestInfo& first = *CurrentReport->TestSeq().Item(1);
    CTestInfo& second = *CurrentReport->TestSeq().Item(2);
    first.SetDescription(QStringLiteral("Drive unit, mains input"));
    first.SetCOMMENTS(QStringLiteral("Stopped once by the operator"));
    second.SetDescription(QStringLiteral("Second unit"));
    second.SetCOMMENTS(QString());
    const QString firstNotes = QStringLiteral("Drive unit, mains input\r\nStopped once by the operator");
    Report& v = View();
    // The first show folds the comments into the description. The scroll away, the scroll back and
    // the second show must then find nothing more to add.
    ShowReportPage();
    v.vsbTestScroll->setValue(1);
    v.vsbTestScroll->setValue(0);
    ShowReportPage();
    EXPECT_EQ(first.Description(), firstNotes);
    EXPECT_EQ(v.ReportComment->Text(), firstNotes);
    v.vsbTestScroll->setValue(1);
    EXPECT_EQ(second.Description(), QStringLiteral("Second unit"));
    EXPECT_EQ(v.ReportComment->Text(), QStringLiteral("Second unit"));
    // Folding the comments is not an edit by the operator, so showing a report must not mark it as
    // changed.
    EXPECT_FALSE(ReportChanged);

    // What is saved holds the notes once. Read back, shown again and saved
    // again, round after round, the file holds no more than the round before.
    const QString path = InHome(QStringLiteral("shown twice.rpf"));
    ASSERT_TRUE(WriteReportFile(path));
    // Reads the file anew at each call. The split is at the line feed, so each entry keeps its
    // carriage return. A line break inside a description is written as the visible characters
    // \n\r, which keeps the whole description on one line of the file.
    const auto descriptions = [&] {
        QList<QByteArray> lines;
        for (const QByteArray& line : ReadAll(path).split('\n'))
            if (line.startsWith("Description="))
                lines << line;
        return lines;
    };
    EXPECT_EQ(descriptions(), (QList<QByteArray>{"Description=Drive unit, mains input\\n\\rStopped once by the operator\r",
                                                "Description=Second unit\r"}));
    // The file after each later round is compared with the file after the first. The text read
    // back only has to begin with the notes, so what matters is that nothing grows from one round
    // to the next.
    QList<QList<QByteArray>> rounds;
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(LoadReportFile(path));
        v.vsbTestScroll->setValue(1);
        v.vsbTestScroll->setValue(0);
        ShowReportPage();
        EXPECT_TRUE(CurrentReport->TestSeq().Item(1)->Description().startsWith(firstNotes));
        ASSERT_TRUE(WriteReportFile(path));
        rounds << descriptions();
    }
    EXPECT_EQ(rounds.at(1), rounds.at(0));
    EXPECT_EQ(rounds.at(2), rounds.at(0));
}

TEST_F(ReportViewTest, EditsGoBackIntoTheReportByPosition)
{
    AddRowsTest();
    ShowReportPage();
    Report& v = View();
    // Cleared after the page is filled, so that the flag checked below can come only from the
    // edit.
    ReportChanged = false;
    // A row's widget is tied to the report's entry with the same number, and each change of text
    // is stored at once, with no separate step to take the edits over.
    v.RepHeaderText(2)->setText(QStringLiteral("SN 99"));
    EXPECT_EQ(CurrentReport->ReportHeaders().Item(2)->Value(), QStringLiteral("SN 99"));
    EXPECT_TRUE(ReportChanged);
    v.RepFooterText(3)->setText(QStringLiteral("1013"));
    EXPECT_EQ(CurrentReport->ReportFooters().Item(3)->Value(), QStringLiteral("1013"));
    v.Header->setText(QStringLiteral("My report"));
    EXPECT_EQ(CurrentReport->RepTitle(), QStringLiteral("My report"));
    v.Status->setText(QStringLiteral("Pass after all"));
    EXPECT_EQ(CurrentReport->TestSeq().Item(1)->Status(), QStringLiteral("Pass after all"));
    v.ReportComment->SetText(QStringLiteral("line 1\r\nline 2"));
    EXPECT_EQ(CurrentReport->TestSeq().Item(1)->Description(), QStringLiteral("line 1\r\nline 2"));

    ReportChanged = false;
    // The company's caption reaches the report like the other fields but leaves the changed flag
    // alone.
    v.Company->SetCaption(QStringLiteral("Other Ltd"));
    EXPECT_EQ(CurrentReport->CompanyName(), QStringLiteral("Other Ltd"));
    EXPECT_FALSE(ReportChanged);

    // With no test nothing is stored and the flag stays.
    CurrentReport->Flush();
    // The report has to be shown again after its tests are removed, so that the typed status meets
    // a page without a test.
    ShowReportPage();
    ReportChanged = false;
    v.Status->setText(QStringLiteral("typed"));
    EXPECT_FALSE(ReportChanged);
}

TEST_F(ReportViewTest, TypingIsLimitedButAStoredValueIsShownWhole)
{
    // Longer than the 50 characters that typing allows, so a limit applied to stored values would
    // show as a cut text.
    const QString longValue(80, QLatin1Char('x'));
    CurrentReport->ReportHeaders().Item(1)->SetValue(longValue);
    ShowReportPage();
    Report& v = View();
    EXPECT_EQ(v.RepHeaderText(1)->text(), longValue);
    EXPECT_EQ(CurrentReport->ReportHeaders().Item(1)->Value(), longValue);
    v.RepHeaderText(2)->setFocus();
    // Of the 60 characters typed the first 50 are taken. The keys go through the widget as an
    // operator's would, because setting the text from code is not held to the limit.
    QTest::keyClicks(v.RepHeaderText(2), QString(60, QLatin1Char('y')));
    EXPECT_EQ(CurrentReport->ReportHeaders().Item(2)->Value(), QString(50, QLatin1Char('y')));
}

// The page has at least its design's lines and reaches past its last shown
// control (the footer and the signature line), and the scroll bar scrolls
// to the page's end.
void ExpectWholePage(const Report& v, int lines, double h)
{
    // h is the height of one text line in twips and lines is the design's page length, so both
    // sides of the comparison are in twips.
    EXPECT_GE(v.Page->height() * 15.0, lines * h);
    // Looks for the lowest edge of the shown controls in pixels. Direct children are enough, as
    // their geometry is in the page's own coordinates. QRect::bottom() is the last pixel inside,
    // hence the + 1. isVisibleTo also works while the window itself is not on screen.
    int bottom = 0;
    for (const QWidget* control : v.Page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control->isVisibleTo(v.Page))
            bottom = std::max(bottom, control->geometry().bottom() + 1);
    EXPECT_GE(v.Page->height(), bottom);
    // The scroll bar counts in text lines, so its maximum plus the lines in view must reach the
    // page's end, give or take one line. With h = 240 and a view 480 pixels high, 480 * 15 / 240 =
    // 30 lines are in view.
    EXPECT_GE((v.VertScroll->maximum() + std::round(v.height() * 15.0 / h)) * h, v.Page->height() * 15.0 - h);
}

// A report of the most header rows the file can count opens with widgets
// for the rows near the part of the page in view only; the others are made
// where the operator scrolls to, at their places, and take edits as before.
// What the file holds is what is saved again.
TEST_F(ReportViewTest, ManyHeaderRowsOpenWithTheRowsInViewOnly)
{
    constexpr int kRows = 32767;
    // The rows that a new report starts with keep their names and values, and the loop adds the
    // rest, so row 5 is the first with a text from here.
    for (int i = CurrentReport->ReportHeaders().Count() + 1; i <= kRows; ++i) {
        CurrentReport->AddHeaderParam(QStringLiteral("Header %1").arg(i));
        CurrentReport->ReportHeaders().Item(i)->SetValue(QStringLiteral("value %1").arg(i));
    }
    const QString path = InHome(QStringLiteral("many.rpf"));
    ASSERT_TRUE(WriteReportFile(path));
    // Starts from a new report, so that the rows found later can only have come from the file.
    CurrentReport = std::make_shared<CReportInfo>();
    InitReportInfo();

    Pulse1Form* window = LoadPulse1();
    window->resize(14040 / 15, 8115 / 15);
    ShowReportView();
    window->show();
    Report& v = View();
    const auto widgets = [&] { return v.Page->findChildren<QWidget*>().size(); };
    // Counted with the short report on the page. The checks below look at the growth, so the
    // page's fixed controls do not matter.
    const qsizetype before = widgets();
    ASSERT_TRUE(LoadReportFile(path));
    ReportChanged = false; // as the open command leaves it
    // The report as read, saved before the operator does anything.
    ASSERT_TRUE(WriteReportFile(path));
    const QByteArray written = ReadAll(path);
    EXPECT_EQ(ReportRowCounts.HeaderRows, kRows);
    // With a label and a text box for each row the page would gain more than 65000 widgets. The
    // bound of 400 leaves room for the rows near the view and the test block.
    EXPECT_LT(widgets() - before, 400);
    EXPECT_EQ(v.RepHeaderText(5)->text(), QStringLiteral("value 5"));

    // Scrolled to the last row: the test block and the footers follow it.
    v.VertScroll->setValue(static_cast<int>((1350 + 400.0 * (kRows - 1)) / TextHeightT()) - 5);
    QApplication::processEvents();
    ASSERT_TRUE(v.RepHeaderText.Exists(kRows));
    // Rows far from the view give their widgets up again, which keeps the count below the bound
    // wherever the operator scrolls to.
    EXPECT_FALSE(v.RepHeaderText.Exists(1));
    EXPECT_LT(widgets() - before, 400);
    TextBox* last = v.RepHeaderText(kRows);
    EXPECT_EQ(last->text(), QStringLiteral("value %1").arg(kRows));
    EXPECT_EQ(v.RepHeader(kRows)->text(), QStringLiteral("Header %1").arg(kRows));
    EXPECT_EQ(Top(last), 1350 + 400.0 * (kRows - 1));
    // Taken in the view's coordinates, to check that the row is wholly inside the visible part and
    // not just somewhere on the page.
    const int shownAt = last->mapTo(&v, QPoint(0, 0)).y();
    EXPECT_GE(shownAt, 0);
    EXPECT_LE(shownAt + last->height(), v.height());
    window->grab().save(testsupport::LookPath(QStringLiteral("report_last_header_row.png")));
    // Making and filling widgets during the scroll must not pass for an edit.
    EXPECT_FALSE(ReportChanged);

    last->setText(QStringLiteral("edited"));
    EXPECT_EQ(CurrentReport->ReportHeaders().Item(kRows)->Value(), QStringLiteral("edited"));
    EXPECT_TRUE(ReportChanged);
    // The last row leaves the view here and its widget may go with it, so the pointer in last is
    // not used from here on. Row 1 is made again and must take its text from the report.
    v.VertScroll->setValue(0);
    EXPECT_EQ(v.RepHeaderText(1)->text(), CurrentReport->ReportHeaders().Item(1)->Value());
    ASSERT_TRUE(WriteReportFile(path));
    // The whole file is compared with the one saved right after reading, with a single value
    // replaced. This also shows that the rows that never had a widget are saved unharmed.
    QByteArray expected = written;
    expected.replace(QByteArray("Value#32767=value 32767"), QByteArray("Value#32767=edited"));
    EXPECT_EQ(ReadAll(path), expected);
    window->hide();
}

// The page's row widgets and blocks that are shown, for checking that no
// two of them lie over each other.
QList<QWidget*> ShownPageParts(const Report& v)
{
    // Takes direct children only. A control inside a frame lies over that frame by nature and
    // would be reported as an overlap.
    QList<QWidget*> parts;
    for (QWidget* control : v.Page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control->isVisibleTo(v.Page))
            parts << control;
    return parts;
}

void ExpectNoOverlap(const Report& v)
{
    // Compares each pair once. QRect::intersects needs a shared pixel, so parts that merely touch
    // are accepted.
    const QList<QWidget*> parts = ShownPageParts(v);
    for (qsizetype i = 0; i < parts.size(); ++i)
        for (qsizetype j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                << parts[i]->objectName().toStdString() << " over " << parts[j]->objectName().toStdString();
}

// Header rows beyond the five the design has room for push the test block,
// its scroll bar, the footer rows and the signature down, by as much as the
// rows need; with five the design's places stay. Nothing shown overlaps, at
// the top of the page, where the last header row is, and at the page's end,
// which the scroll bar reaches.
TEST_F(ReportViewTest, MoreHeaderRowsPushTheTestBlockAndFootersDown)
{
    // One run of the loop: the number of header rows, and the file name for pictures of the
    // window, or null where none are taken.
    struct Case {
        int rows;
        const char* look;
    };
    // Five rows come again after sixty, in the same window, to show that the blocks pushed down
    // return to the design's places.
    const Case cases[] = {{5, nullptr}, {6, "report_header_rows_6.png"}, {60, "report_header_rows_60.png"}, {5, nullptr}};
    Pulse1Form* window = LoadPulse1();
    window->resize(14040 / 15, 8115 / 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        CurrentReport = std::make_shared<CReportInfo>();
        InitReportInfo();
        // Two tests are needed here, as the test scroll bar must be visible to be checked along
        // with the block.
        MakeTwoTestReport();
        for (int i = CurrentReport->ReportHeaders().Count() + 1; i <= c.rows; ++i)
            CurrentReport->AddHeaderParam(QStringLiteral("Header %1").arg(i));
        ASSERT_EQ(CurrentReport->ReportHeaders().Count(), c.rows);
        ShowReportView();
        window->show();
        QApplication::processEvents();
        Report& v = View();
        ASSERT_FALSE(v.Pulse1Frame->isHidden());
        ASSERT_FALSE(v.vsbTestScroll->isHidden());
        const int footers = CurrentReport->ReportFooters().Count();
        ExpectNoOverlap(v);
        if (c.look)
            window->grab().save(testsupport::LookPath(QString::fromLatin1(c.look)));

        // Where the last header row meets the test block.
        const double h = TextHeightT();
        // The same reckoning as for the last of many rows, held to the bar's maximum because the
        // page may end before the wanted place.
        v.VertScroll->setValue(std::min(v.VertScroll->maximum(),
                                        static_cast<int>((1350 + 400.0 * (c.rows - 1)) / h) - 5));
        QApplication::processEvents();
        ASSERT_TRUE(v.RepHeaderText.Exists(c.rows));
        TextBox* last = v.RepHeaderText(c.rows);
        const double blockTop = Top(v.Pulse1Frame);
        // Each row beyond the fifth adds 400 twips: 3465 + 400 = 3865 for 6 rows and 3465 + 55 *
        // 400 = 25465 for 60.
        EXPECT_EQ(blockTop, c.rows <= 5 ? 3465 : 3465 + 400.0 * (c.rows - 5));
        EXPECT_EQ(Top(v.vsbTestScroll), blockTop);
        // A row's text box is 285 twips high. With five rows the last one starts at 1350 + 4 * 400
        // = 2950 and ends at 3235, which leaves 230 up to the block at 3465.
        EXPECT_EQ(blockTop - (Top(last) + 285), 230); // the fifth row's gap in the design
        // Checked in pixels as well, since rounding from twips could still make the two touch.
        EXPECT_LT(last->geometry().bottom(), v.Pulse1Frame->geometry().top());
        ExpectNoOverlap(v);
        if (c.rows > 5 && c.look)
            window->grab().save(testsupport::LookPath(QString::fromLatin1(c.look).replace(".png", "_block.png")));

        // The page's end: the last footer row and the signature under the block.
        v.VertScroll->setValue(v.VertScroll->maximum());
        QApplication::processEvents();
        ASSERT_TRUE(v.RepFooter.Exists(1)); // the footers are near the end
        // The footers move by the same 400 twips a row as the test block, so the distance between
        // the two stays as designed.
        EXPECT_EQ(Top(v.RepFooter(1)), c.rows <= 5 ? 11550 : 11550 + 400.0 * (c.rows - 5));
        EXPECT_GE(Top(v.RepFooter(1)), blockTop + v.Pulse1Frame->height() * 15.0);
        EXPECT_GE(v.RepFooterText(1)->geometry().top(), v.Pulse1Frame->geometry().bottom());
        ASSERT_TRUE(v.RepFooter.Exists(footers));
        EXPECT_GT(v.SignedLabel->geometry().top(), v.RepFooterText(footers)->geometry().bottom());
        // The signature keeps its place one footer step after the last footer row, counted from
        // wherever the first footer has moved to.
        EXPECT_EQ(Top(v.SignedLabel), Top(v.RepFooter(1)) + 420.0 * footers);
        // The signature's lower edge in the view's coordinates. Together with its upper edge it
        // shows that the end of the scroll range brings the signature wholly into view.
        const int signatureEnd = v.Signed->mapTo(&v, QPoint(0, v.Signed->height())).y();
        EXPECT_GE(v.Signed->mapTo(&v, QPoint(0, 0)).y(), 0);
        EXPECT_LE(signatureEnd, v.height());
        ExpectNoOverlap(v);
        ExpectWholePage(v, 59, std::round(h));
        if (c.rows > 5 && c.look)
            window->grab().save(testsupport::LookPath(QString::fromLatin1(c.look).replace(".png", "_end.png")));
    }
    window->hide();
}

// A value longer than a line edit holds by default (32767 characters) is
// shown and saved whole.
TEST_F(ReportViewTest, AStoredValueLongerThanALineEditsDefaultIsShownAndSavedWhole)
{
    const QString longValue(40000, QLatin1Char('v'));
    CurrentReport->ReportHeaders().Item(1)->SetValue(longValue);
    ShowReportPage();
    EXPECT_EQ(View().RepHeaderText(1)->text(), longValue);
    const QString path = InHome(QStringLiteral("long.rpf"));
    ASSERT_TRUE(WriteReportFile(path));
    // With the key before it and the line end after it, the match fails if the value is cut short
    // or anything is added.
    EXPECT_TRUE(ReadAll(path).contains("Value#1=" + longValue.toLatin1() + "\r\n"));
}

TEST_F(ReportViewTest, ShowReportViewWithAndWithoutTheFullTestReport)
{
    AddRowsTest();
    Pulse1Form* window = LoadPulse1();
    window->resize(14040 / 15, 8115 / 15);
    // Given in small letters here and in capitals in other tests, as the setting must work either
    // way.
    SetSetting(QStringLiteral("GENERATE_FULL_TEST_REPORT"), QStringLiteral("yes"));
    ShowReportView();
    Report& v = View();
    const double h = QFontMetrics(window->font()).height() * 15.0;
    EXPECT_FALSE(FullReportAvailable); // TTTT.RRR is missing
    EXPECT_TRUE(v.grdFullReport->isHidden());
    ExpectWholePage(v, 59, h);
    EXPECT_FALSE(v.isHidden());
    EXPECT_TRUE(window->picPulse->isHidden());
    EXPECT_TRUE(window->pnlMainInfo->isHidden());
    EXPECT_EQ(window->pnlEditor->text(), QStringLiteral("Report Editor"));
    EXPECT_FALSE(FileMenuItem(QStringLiteral("mnuNew"))->isEnabled());
    EXPECT_EQ(FileMenuItem(QStringLiteral("mnuPrint_1"))->text(), QStringLiteral("&View Report in Word"));
    EXPECT_FALSE(window->mnuReport->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vantor  < Untitled > "));

    // Now the log exists, and the setting is still on. Both are needed before the grid of results
    // is shown.
    WriteAll(TemporaryResultsLogPath(), "3\r\n8;10;11\r\n[Time];Frequency;Status\r\n0.5;50;OK\r\n");
    ShowReportView();
    EXPECT_TRUE(FullReportAvailable);
    EXPECT_FALSE(v.grdFullReport->isHidden());
    EXPECT_FALSE(v.lblFullTestReport->isHidden());
    // With the grid on it the page needs at least 80 lines, against 59 without.
    ExpectWholePage(v, 80, h);
    EXPECT_EQ(v.lblFullTestReport->text(), QStringLiteral("Full Test Report"));

    // The log file is still there, so it is the setting alone that takes the full report away
    // again.
    SetSetting(QStringLiteral("GENERATE_FULL_TEST_REPORT"), QStringLiteral("NO"));
    ShowReportView();
    EXPECT_FALSE(FullReportAvailable);
    EXPECT_TRUE(v.grdFullReport->isHidden());
}

TEST_F(ReportViewTest, ResizeFollowsTheAreaAndLeavesAHiddenViewAlone)
{
    Report& v = View();
    Pulse1Form* window = LoadPulse1();
    v.hide();
    const QRect before = v.geometry();
    window->picHoldAll->resize(500, 300);
    ResizeReportView();
    EXPECT_EQ(v.geometry(), before);

    ShowReportView();
    window->picHoldAll->resize(500, 300); // narrow: the horizontal bar shows
    ResizeReportView();
    // The view takes the area's whole width even when the page is wider.
    EXPECT_EQ(v.width(), 500);
    // The page does not shrink below 9165 twips, that is 611 pixels. This is more than the 500 of
    // the area, so the horizontal bar is needed.
    EXPECT_EQ(v.Page->width() * 15, 9165);
    EXPECT_FALSE(v.HorScroll->isHidden());
    window->picHoldAll->resize(800, 300); // wide enough: no horizontal bar
    ResizeReportView();
    EXPECT_TRUE(v.HorScroll->isHidden());
    // In a wide area the page fills what is left beside the vertical scroll bar, less 11 pixels.
    EXPECT_EQ(v.Page->width(), 800 - v.VertScroll->width() - 11);
    v.VertScroll->setValue(2);
    // The bar counts text lines: value 2 moves the page up by two line heights, turned from twips
    // into pixels.
    EXPECT_EQ(v.Page->y(), -Report::Pixels(2 * QFontMetrics(window->font()).height() * 15.0));
}

// A report opened from its file shows whole, with and without its results
// log: the page reaches the right edge of everything on it (title, time
// elapsed, the step size, fail value and units columns), as after a run.
TEST_F(ReportViewTest, AReportOpenedFromItsFileReachesItsLastControlsRightEdge)
{
    MakeTwoTestReport();
    Pulse1Form* window = LoadPulse1();
    window->resize(14040 / 15, 8115 / 15);
    for (const bool withLog : {false, true}) {
        SCOPED_TRACE(withLog ? "with its results log" : "without a results log");
        // Set back on each pass, so the state saved with the report does not depend on the pass
        // before.
        FullReportAvailable = false;
        if (withLog) {
            WriteAll(TemporaryResultsLogPath(), "3\r\n8;10;11\r\n[Time];Frequency;Status\r\n0.5;50;OK\r\n");
            // The grid has to hold the log's rows before the report is written, because the file
            // is expected to bring the results back when it is opened.
            ASSERT_TRUE(LoadResultsGrid(TemporaryResultsLogPath()));
            FullReportAvailable = true;
        }
        const QString path = InHome(withLog ? QStringLiteral("logged.rpf") : QStringLiteral("plain.rpf"));
        ASSERT_TRUE(WriteReportFile(path));

        // The operator's view before the open: an empty report.
        const std::shared_ptr<CReportInfo> written = CurrentReport;
        CurrentReport = std::make_shared<CReportInfo>();
        InitReportInfo();
        ShowReportView();
        window->show();
        QApplication::processEvents();
        ASSERT_TRUE(LoadReportFile(path));
        QApplication::processEvents();
        Report& v = View();
        EXPECT_EQ(FullReportAvailable, withLog);
        EXPECT_EQ(v.Header->text(), written->RepTitle().trimmed());
        // Finds the rightmost edge of the shown controls at every depth, hence the mapping into
        // the page's coordinates. The grid's own inner parts are passed over, as the grid scrolls
        // them itself. The names of controls that stick out are kept for the failure message.
        int right = 0;
        QStringList names;
        for (QWidget* control : v.Page->findChildren<QWidget*>()) {
            if (!control->isVisibleTo(v.Page) || v.grdFullReport->isAncestorOf(control))
                continue;
            const int edge = control->mapTo(v.Page, QPoint(control->width(), 0)).x();
            if (edge > v.Page->width())
                names << control->objectName();
            right = std::max(right, edge);
        }
        EXPECT_GE(v.Page->width(), right) << names.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(names.isEmpty()) << names.join(QLatin1Char(' ')).toStdString();
        window->grab().save(testsupport::LookPath(withLog ? QStringLiteral("opened_with_log.png")
                                                          : QStringLiteral("opened.png")));
        window->hide();
        CurrentReport = written;
    }
}

// A report opened from its file shows what the file holds, whichever test
// the operator moves to: its own name in the window's title, its company
// (none, when it was saved so), and a run's notes without an empty line
// before them.
TEST_F(ReportViewTest, AnOpenedReportShowsWhatItsFileHolds)
{
    // The settings name a company while the report is saved with none. A company filled in from
    // the settings on opening would therefore show up as "Today Ltd".
    WriteAll(InHome(QStringLiteral("VANTOR.INI")), "[GENERAL]\r\nCOMPANY_NAME=Today Ltd\r\n");
    for (const char* name : {"T1", "T2"})
        AddFinishedTest(Fixture(QStringLiteral("model/fixtures/dips.PLS")), QString::fromLatin1(name),
                        QStringLiteral("ABORTED"), QString());
    // With an empty description the comments are the whole of the notes, the case where a joining
    // line break would leave an empty line on top.
    for (int i = 1; i <= 2; ++i) {
        CurrentReport->TestSeq().Item(i)->SetDescription(QString());
        CurrentReport->TestSeq().Item(i)->SetCOMMENTS(QStringLiteral("Stopped after step 1 of 4."));
    }
    CurrentReport->SetCompanyName(QString());
    const QString path = InHome(QStringLiteral("REP1.rpf"));
    ASSERT_TRUE(WriteReportFile(path));

    InitReportInfo();
    Pulse1Form* window = LoadPulse1();
    ShowReportView();
    // The answer must be queued before OpenReport runs, as that is when the file name is asked
    // for.
    ui::TestResponder::Instance().QueueFileName(path);
    OpenReport();
    const QString title = QStringLiteral("Vantor  < %1 > ").arg(path);
    EXPECT_EQ(window->windowTitle(), title);
    Report& v = View();
    // The second pass checks the same things after ShowReportView has built the page once more.
    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown == 0 ? "opened" : "the view built again");
        EXPECT_EQ(v.Company->text(), QString());
        EXPECT_EQ(CurrentReport->CompanyName(), QString());
        // Goes to the second test first and then back to the first, so each pass really moves the
        // bar and fills both tests.
        for (int test = 1; test >= 0; --test) {
            v.vsbTestScroll->setValue(test);
            EXPECT_EQ(window->windowTitle(), title);
            EXPECT_TRUE(v.ReportComment->Text().startsWith(QStringLiteral("Stopped after step 1 of 4.")))
                << test << " " << v.ReportComment->Text().toStdString();
        }
        ShowReportView();
    }
}

// The column titles of the logged results stay in view as the rows scroll.
TEST_F(ReportViewTest, TheResultsColumnTitlesStayInView)
{
    AddRowsTest();
    QByteArray log = "2\r\n8;10\r\n[Time];Status\r\n";
    // Far more rows than fit in the grid, so scrolling to the bottom has to move the first ones
    // out of view.
    for (int row = 1; row <= 200; ++row)
        log += QByteArray::number(row) + ";OK\r\n";
    WriteAll(TemporaryResultsLogPath(), log);
    SetSetting(QStringLiteral("GENERATE_FULL_TEST_REPORT"), QStringLiteral("YES"));
    Pulse1Form* window = LoadPulse1();
    window->resize(14040 / 15, 8115 / 15);
    window->show();
    ShowReportView();
    QApplication::processEvents();
    GridControl& grid = *View().grdFullReport;
    ASSERT_FALSE(grid.isHidden());
    // Row 0 of the grid holds the titles as text, so the logged rows start at row 1.
    ASSERT_EQ(grid.TextAt(0, 0), QStringLiteral("[Time]"));
    grid.scrollToBottom();
    QApplication::processEvents();
    QHeaderView* header = grid.horizontalHeader();
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("[Time]"));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Status"));
    // The titles are not a row that scrolls away too.
    EXPECT_TRUE(grid.isRowHidden(0));
    // rowAt gives the row at the lowest visible pixel, or -1 if there is none. A number above 150
    // shows that the grid did scroll towards its 200th row.
    EXPECT_GT(grid.rowAt(grid.viewport()->height() - 1), 150);
    window->hide();
}

TEST_F(ReportViewTest, AutomationSavesTempRpfThenExports)
{
    AddRowsTest();
    QStringList opened;
    // Takes the place of the program that would open the exported document, and notes the paths it
    // is given.
    wordproc::SetDocumentOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    ReportAutomationRequest request;
    request.ReportSaveAfterTest = true;
    request.ReportPrintAfterTest = true;
    // The request is handed out anew whenever the report view asks for it. The lambda refers to
    // the local variable, so it must be replaced or cleared before the test's end, as TearDown
    // does.
    ReportAutomationObject = [&] { return std::optional<ReportAutomationRequest>(request); };
    ShowReportView();
    // The automatic save gives the report its file name, which the exported document and the
    // window's title then follow.
    EXPECT_EQ(CurrentReport->ReportName(), QStringLiteral("temp.rpf"));
    EXPECT_TRUE(QFileInfo(InHome(QStringLiteral("temp.rpf"))).isFile());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0), InHome(QStringLiteral("temp.docx")));
    EXPECT_EQ(LoadPulse1()->windowTitle(), QStringLiteral("Vantor  < temp.rpf > "));

    // Without an automation object neither happens.
    ReportAutomationObject = [] { return std::optional<ReportAutomationRequest>(); };
    // The first show left the name temp.rpf behind. It is set back so that an unwanted save would
    // be noticed.
    CurrentReport->SetReportName(QStringLiteral("Untitled"));
    ShowReportView();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(CurrentReport->ReportName(), QStringLiteral("Untitled"));
}

TEST_F(ReportViewTest, RendersAsATidyPage)
{
    MakeTwoTestReport();
    WriteAll(TemporaryResultsLogPath(), "3\r\n8;10;11\r\n[Time];Frequency;Status\r\n0.5;50;OK\r\n1.0;50;OK\r\n");
    SetSetting(QStringLiteral("GENERATE_FULL_TEST_REPORT"), QStringLiteral("YES"));
    Pulse1Form* window = LoadPulse1();
    window->resize(14040 / 15, 8115 / 15);
    ShowReportView();
    window->show();
    QApplication::processEvents();
    // Shown, the view follows its area by itself.
    window->picHoldAll->resize(700, 420);
    QApplication::processEvents();
    EXPECT_EQ(View().size(), QSize(700, 420));
    // Grabs the page widget itself, so the picture covers the whole page and not just the part in
    // view.
    const QImage page = View().Page->grab().toImage();
    EXPECT_FALSE(page.isNull());
    page.save(testsupport::LookPath(QStringLiteral("report_page.png")));
    window->grab().save(testsupport::LookPath(QStringLiteral("report_view.png")));
    window->hide();
}

} // namespace
