// The report view as the operator meets it in the shown main window: the
// time of a run beside the company, and the word processor's document
// where no program opens it.
#include "ReportTestSupport.h"

#include "platform/wordproc/WordDocument.h"
#include "tests/support/LookPath.h"
#include "tests/support/WindowCheck.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/reports/MWord.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/reports/ResultsLog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QWheelEvent>
#include <algorithm>

using namespace reporttest;

namespace {

class ReportViewOnScreen : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        window_ = LoadPulse1();
        window_->resize(14040 / 15, 8115 / 15);
    }
    void TearDown() override
    {
        wordproc::SetDocumentOpener(nullptr);
        window_->hide();
        ReportTest::TearDown();
    }
    // The report view shown in the window, laid out as the operator sees it.
    Report& Shown()
    {
        ShowReportView();
        window_->show();
        QApplication::processEvents();
        return *window_->Report;
    }
    void Picture(const QString& name) { window_->grab().save(testsupport::LookPath(name)); }

    // The header rows whose boxes lie in the part of the page in view.
    static QList<int> HeaderRowsInView(Report& v)
    {
        const QRect view(0, 0, v.VertScroll->x(), v.height());
        QList<int> rows;
        for (int i : v.RepHeaderText.LoadedIndices()) {
            QWidget* box = v.RepHeaderText(i);
            if (box->isVisible() && view.intersects(QRect(box->mapTo(&v, QPoint(0, 0)), box->size())))
                rows << i;
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Scrolls the page with its bar until the control lies wholly in view.
    static void BringIntoView(Report& v, QWidget* control)
    {
        const QRect view(0, 0, v.VertScroll->x(), v.height());
        for (int value = v.VertScroll->minimum(); value <= v.VertScroll->maximum(); ++value) {
            v.VertScroll->setValue(value);
            if (view.contains(QRect(control->mapTo(&v, QPoint(0, 0)), control->size())))
                return;
        }
    }
    // The widget the mouse is over at the middle of the control, as the
    // window finds it.
    QWidget* UnderTheMouseOver(QWidget* control)
    {
        const QPoint middle = control->mapTo(window_, control->rect().center());
        return window_->childAt(middle);
    }
    // Turns the wheel over the widget under the mouse: notches away from the
    // operator (positive) scroll up, towards (negative) down.
    static void TurnWheel(QWidget* under, int notches)
    {
        const QPointF at = under->rect().center();
        QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &wheel);
        QApplication::processEvents();
    }

    Pulse1Form* window_ = nullptr;
};

// The time a run stamps on the report, with its zone, shows whole beside the
// date and before the company caption, which shows whole too.
TEST_F(ReportViewOnScreen, TheTimeOfARunShowsWholeBesideTheCompany)
{
    MakeTwoTestReport();
    CurrentReport->SetRepTime(QStringLiteral("17:16:28 UTC"));
    CurrentReport->SetRepDate(QStringLiteral("12/13/2026"));
    Report& v = Shown();
    Picture(QStringLiteral("time_and_company.png"));
    QLabel* const row[] = {v.DateLabel, v.ReportDate, v.TimeLabel, v.ReportTime, v.CompanyLabel, v.Company};
    for (QLabel* label : row) {
        SCOPED_TRACE(label->objectName().toStdString());
        const int textWidth = QFontMetrics(label->font()).horizontalAdvance(label->text());
        EXPECT_LE(textWidth, label->contentsRect().width()) << label->text().toStdString();
    }
    EXPECT_EQ(v.ReportTime->text(), QStringLiteral("17:16:28 UTC"));
    for (int i = 0; i + 1 < 6; ++i)
        EXPECT_LE(row[i]->geometry().right(), row[i + 1]->geometry().left())
            << row[i]->objectName().toStdString() << " runs into " << row[i + 1]->objectName().toStdString();
    const QStringList findings = testsupport::CheckWindow(v.Page);
    EXPECT_TRUE(findings.filter(QStringLiteral("ReportTime")).isEmpty()) << findings.join('\n').toStdString();
    EXPECT_TRUE(findings.filter(QStringLiteral("CompanyLabel")).isEmpty()) << findings.join('\n').toStdString();
}

// Where no program opens a .docx, View Report in Word says in the window
// where the document was written and that nothing opened it.
TEST_F(ReportViewOnScreen, AWordDocumentNothingOpensIsNamedInTheWindow)
{
    MakeTwoTestReport();
    Shown();
    QStringList tried;
    wordproc::SetDocumentOpener([&](const QString& path) {
        tried << path;
        return false;
    });
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    CreateWordReport();
    ASSERT_EQ(tried.size(), 1);
    EXPECT_TRUE(QFileInfo(tried.at(0)).isFile());
    ASSERT_EQ(ReportTest::Shown().size(), 1);
    const ui::DialogRecord& note = ReportTest::Shown().at(0);
    EXPECT_EQ(note.kind, QStringLiteral("MsgBox"));
    EXPECT_TRUE(note.prompt.contains(tried.at(0))) << note.prompt.toStdString();
    EXPECT_TRUE(note.prompt.contains(QStringLiteral("No program"))) << note.prompt.toStdString();
    EXPECT_EQ(note.title, QStringLiteral("View Report in Word"));
    Picture(QStringLiteral("after_export.png"));

    // Where a program opens it, nothing is asked.
    ui::TestResponder::Instance().Clear();
    wordproc::SetDocumentOpener([](const QString&) { return true; });
    CreateWordReport();
    EXPECT_TRUE(ReportTest::Shown().isEmpty());
}

// The wheel scrolls the page wherever the mouse is over it: a header row's
// box, the title, a date, the test's comment box and the results grid (both
// with nothing of their own to scroll), and the page between them. Each
// notch moves the page three lines, and the rows now in view are the ones
// made and shown.
TEST_F(ReportViewOnScreen, TheWheelScrollsThePageWhereverTheMouseIsOverIt)
{
    MakeTwoTestReport();
    // As many header rows as lie above the test block.
    for (int i = CurrentReport->ReportHeaders().Count() + 1; i <= 6; ++i) {
        CurrentReport->AddHeaderParam(QStringLiteral("Header %1").arg(i));
        CurrentReport->ReportHeaders().Item(i)->SetValue(QStringLiteral("value %1").arg(i));
    }
    WriteAll(TemporaryResultsLogPath(), "3\r\n8;10;11\r\n[Time];Frequency;Status\r\n0.5;50;OK\r\n1.0;50;OK\r\n");
    SetSetting(QStringLiteral("GENERATE_FULL_TEST_REPORT"), QStringLiteral("YES"));
    Report& v = Shown();
    ASSERT_TRUE(v.grdFullReport->isVisible());
    ASSERT_GT(v.VertScroll->maximum(), 20);
    const double line = TextHeightT();
    const auto pageTop = [&] { return Report::Pixels(-line * v.VertScroll->value()); };

    // Down four notches over the second header row's box: the page moves
    // twelve lines up, and the first rows leave the view.
    const QList<int> before = HeaderRowsInView(v);
    ASSERT_FALSE(before.isEmpty());
    QWidget* box = UnderTheMouseOver(v.RepHeaderText(2));
    ASSERT_EQ(box, v.RepHeaderText(2));
    TurnWheel(box, -4);
    EXPECT_EQ(v.VertScroll->value(), 12);
    EXPECT_EQ(v.Page->y(), pageTop());
    const QList<int> after = HeaderRowsInView(v);
    ASSERT_FALSE(after.isEmpty());
    EXPECT_TRUE(before.contains(1));
    EXPECT_FALSE(after.contains(1));
    EXPECT_GT(after.first(), before.first());
    Picture(QStringLiteral("wheel_over_a_header_row.png"));
    // Back up over the same place.
    TurnWheel(UnderTheMouseOver(v.RepHeaderText(after.first())), 4);
    EXPECT_EQ(v.VertScroll->value(), 0);
    EXPECT_EQ(HeaderRowsInView(v), before);

    const struct {
        const char* what;
        QWidget* control;
    } places[] = {{"title", v.Header},
                  {"date", v.ReportDate},
                  {"header row name", v.RepHeader(3)},
                  {"test name", v.TestName},
                  {"comment box", v.ReportComment},
                  {"results grid", v.grdFullReport},
                  {"signature", v.Signed}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        BringIntoView(v, place.control);
        QWidget* under = UnderTheMouseOver(place.control);
        ASSERT_TRUE(under && v.Page->isAncestorOf(under));
        const int start = v.VertScroll->value();
        const int notches = start < v.VertScroll->maximum() ? -1 : 1;
        const int expected = std::clamp(start - 3 * notches, v.VertScroll->minimum(), v.VertScroll->maximum());
        ASSERT_NE(expected, start);
        TurnWheel(under, notches);
        EXPECT_EQ(v.VertScroll->value(), expected);
        EXPECT_EQ(v.Page->y(), pageTop());
    }
    Picture(QStringLiteral("wheel_at_the_page_end.png"));
}

} // namespace
