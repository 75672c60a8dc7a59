// The keys of the report view: whichever of its controls the operator
// clicked last, an arrow, page or Home/End key acts on the report view and
// never on the test behind it.
#include "TestFileFixture.h"

#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/InitReportInfo.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/reports/Report.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <ostream>

namespace {

using testfiletest::FileTest;

// A control of the report view and where the operator clicks it.
struct Clicked {
    const char* name;
    std::function<QWidget*(Report&)> control;
    // Where in the control: its middle, a scroll bar's arrow at its end, or
    // the top left corner (the page's margin, where nothing lies).
    enum Where { Middle, Arrow, Corner } where = Middle;
};

void PrintTo(const Clicked& c, std::ostream* out) { *out << c.name; }

const Clicked kClicked[] = {
    {"the title", [](Report& v) -> QWidget* { return v.Header; }},
    {"the first header value", [](Report& v) -> QWidget* { return v.RepHeaderText(1); }},
    {"the test scroll bar's arrow", [](Report& v) -> QWidget* { return v.vsbTestScroll; }, Clicked::Arrow},
    {"the test scroll bar", [](Report& v) -> QWidget* { return v.vsbTestScroll; }},
    {"the page scroll bar's arrow", [](Report& v) -> QWidget* { return v.VertScroll; }, Clicked::Arrow},
    {"the page scroll bar", [](Report& v) -> QWidget* { return v.VertScroll; }},
    {"the test's name", [](Report& v) -> QWidget* { return v.TestName; }},
    {"the status", [](Report& v) -> QWidget* { return v.Status; }},
    {"the comment", [](Report& v) -> QWidget* { return v.ReportComment; }},
    {"the first footer value", [](Report& v) -> QWidget* { return v.RepFooterText(1); }},
    {"the signature line", [](Report& v) -> QWidget* { return v.Signed; }},
    {"the page's margin", [](Report& v) -> QWidget* { return v.Page; }, Clicked::Corner},
};

const Qt::Key kKeys[] = {Qt::Key_Up,     Qt::Key_Down,     Qt::Key_Left, Qt::Key_Right,
                         Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};

class ReportViewKeys : public FileTest, public ::testing::WithParamInterface<Clicked> {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        Pulse1->resize(14040 / 15, 8115 / 15);
        Pulse1->show();
        Pulse1->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Pulse1));
    }
    void TearDown() override
    {
        ReportChanged = false;
        if (CurrentReport)
            CurrentReport->MarkSaved();
        Pulse1->hide();
        FileTest::TearDown();
    }
};

// Three tests in the report, shown in the report view: with the list of
// test types focused, the operator clicks the control, then presses a key,
// for each key in turn. The test, its type, the list
// of types and the window's title stay as they were, and no question comes.
TEST_P(ReportViewKeys, LeaveTheTestItsTypeAndTheTitle)
{
    const Clicked& clicked = GetParam();
    InitReportInfo();
    for (int i = 1; i <= 3; ++i) {
        CurrentReport->AddTestToReport();
        CurrentReport->TestSeq().Item(i)->CopyInfo(*CurrentTest);
        CurrentReport->TestSeq().Item(i)->SetStatus(QStringLiteral("PASS"));
    }
    CurrentReport->MarkSaved();
    ShowReportView();
    QApplication::processEvents();
    ui::TestResponder::Instance().Clear();

    const CTestInfo* test = CurrentTest.get();
    const QString type = CurrentTest->PulseType();
    const int entry = Pulse1->cmbPulseList->currentIndex();
    const QString title = Pulse1->windowTitle();
    ASSERT_EQ(type.toStdString(), "AC VOLTAGE DIPS");

    Report& view = *Pulse1->Report;
    QWidget* control = clicked.control(view);
    ASSERT_TRUE(control) << clicked.name;
    ASSERT_TRUE(control->isVisible()) << clicked.name;
    for (const Qt::Key key : kKeys) {
        const QPoint at = clicked.where == Clicked::Arrow    ? QPoint(control->width() / 2, control->height() - 3)
                          : clicked.where == Clicked::Corner ? QPoint(4, 4)
                                                             : control->rect().center();
        // The operator clicks what the view shows: the page scrolled to its
        // top or its end, where the control lies.
        const auto shown = [&] { return view.rect().contains(control->mapTo(&view, at)); };
        for (const int value : {view.VertScroll->minimum(), view.VertScroll->maximum()}) {
            if (shown())
                break;
            view.VertScroll->setValue(value);
            QApplication::processEvents();
        }
        ASSERT_TRUE(shown()) << clicked.name << " lies outside the view";
        // The list of test types, which the report view shows too, had the
        // focus last.
        Pulse1->cmbPulseList->setFocus();
        QTest::mouseClick(control, Qt::LeftButton, {}, at);
        QTest::keyClick(static_cast<QWidget*>(nullptr), key);
        QApplication::processEvents();
        const std::string where = std::string(clicked.name) + ", then key " + QTest::toString(key);
        EXPECT_EQ(CurrentTest.get(), test) << where;
        EXPECT_EQ(CurrentTest->PulseType().toStdString(), type.toStdString()) << where;
        EXPECT_EQ(Pulse1->cmbPulseList->currentIndex(), entry) << where;
        EXPECT_EQ(Pulse1->windowTitle().toStdString(), title.toStdString()) << where;
        EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty()) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(ReportView, ReportViewKeys, ::testing::ValuesIn(kClicked),
                         [](const ::testing::TestParamInfo<Clicked>& info) {
                             std::string name;
                             bool upper = true;
                             for (const char* c = info.param.name; *c; ++c) {
                                 if (*c == ' ' || *c == '\'') {
                                     upper = true;
                                     continue;
                                 }
                                 name += upper ? static_cast<char>(std::toupper(*c)) : *c;
                                 upper = false;
                             }
                             return name;
                         });

} // namespace
