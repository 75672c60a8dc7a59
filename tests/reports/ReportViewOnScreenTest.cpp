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

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>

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

} // namespace
