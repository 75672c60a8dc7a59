// The editor's pages as the operator meets them: every row and every list
// entry in view at the screen sizes of the bench's computers, pages that
// grow with the window and open at their tops, and a wheel that scrolls the
// pages without changing a field it passes over.
#include "ProgramOnTheBench.h"
#include "SweepTraffic.h"

#include "tests/support/LookPath.h"
#include "tests/support/OperatorsWheel.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest/QTest>
#include <functional>
#include <ostream>

namespace {

// The window at the design's size, below every screen the bench's
// computers have.
const QSize kDesignSize(14040 / 15, 8115 / 15);

class EditorPane : public benchtest::ProgramOnTheBench {
protected:
    static QTabWidget* Pages() { return Pulse1->Tab1; }
    static QScrollArea* Scroller(int page) { return qobject_cast<QScrollArea*>(Pages()->widget(page)); }
    static QScrollArea* ShownScroller() { return Scroller(Pages()->currentIndex()); }
    static void Show(const QSize& size)
    {
        Pulse1->resize(size);
        QApplication::processEvents();
    }
    static void ShowPage(int page)
    {
        Pages()->setCurrentIndex(page);
        QApplication::processEvents();
    }
    static int Page(const QString& caption)
    {
        for (int page = 0; page < Pages()->count(); ++page)
            if (Pages()->tabText(page).remove(QLatin1Char('&')) == caption)
                return page;
        ADD_FAILURE() << "no page " << caption.toStdString();
        return 0;
    }
public:
    // Also for the tables of fields below.
    template <typename T = QWidget>
    static T* Find(const char* name)
    {
        return Pulse1->findChild<T*>(QString::fromLatin1(name));
    }
    // The field of a general parameter, found by the parameter it stands
    // for.
    static QWidget* GeneralField(const char* parameter)
    {
        for (QWidget* field : Pulse1->findChildren<QWidget*>())
            if (field->property("Tag").toString() == QLatin1String(parameter) && !field->isHidden() &&
                (qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field)))
                return field;
        return nullptr;
    }
protected:
    static QString Describe(const QWidget* control)
    {
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(control))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            text = button->text();
        const QRect at = control->geometry();
        return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
            .arg(control->objectName(), text)
            .arg(at.x())
            .arg(at.y())
            .arg(at.width())
            .arg(at.height());
    }
    // What of the shown page the operator cannot see without scrolling: a
    // control the page shows that lies (partly) outside the page's view or
    // outside the holder it lies in, and a list whose last entry is not
    // whole in the list.
    static QStringList Hidden()
    {
        QStringList hidden;
        QScrollArea* scroller = ShownScroller();
        QWidget* view = scroller->viewport();
        const QRect room = view->rect();
        for (QWidget* control : scroller->widget()->findChildren<QWidget*>()) {
            if (!control->isVisible() || control->parentWidget() == scroller->widget())
                continue;
            if (control->parentWidget()->inherits("QComboBox") || control->parentWidget()->inherits("QAbstractSpinBox") ||
                control->parentWidget()->inherits("QAbstractScrollArea") || control->inherits("QScrollBar"))
                continue; // the toolkit's own parts of a control
            const bool empty = (control->metaObject() == &QFrame::staticMetaObject ||
                                control->metaObject() == &QWidget::staticMetaObject) &&
                               control->findChildren<QWidget*>().isEmpty();
            if (empty)
                continue; // a holder of hidden options draws nothing
            const QRect inView(control->mapTo(view, QPoint(0, 0)), control->size());
            if (!room.contains(inView))
                hidden << QStringLiteral("outside the view of %1x%2: ").arg(room.width()).arg(room.height()) +
                              Describe(control);
            if (!control->parentWidget()->rect().contains(control->geometry()))
                hidden << QStringLiteral("cut by its holder %1: ").arg(control->parentWidget()->objectName()) +
                              Describe(control);
            if (auto* list = qobject_cast<QListWidget*>(control); list && list->count() > 0) {
                const QRect last = list->visualItemRect(list->item(list->count() - 1));
                if (!list->viewport()->rect().contains(last))
                    hidden << QStringLiteral("last entry \"%1\" not whole in ").arg(list->item(list->count() - 1)->text()) +
                                  Describe(control);
            }
        }
        return hidden;
    }
};

// Each shipped type at a screen's size: every page shows every row whole,
// and every list its last entry, without scrolling.
class EveryRowInView : public EditorPane, public ::testing::WithParamInterface<std::tuple<QSize, const char*>> {};

TEST_P(EveryRowInView, OnEveryPage)
{
    const auto [size, type] = GetParam();
    Show(size);
    SelectType(QString::fromLatin1(type));
    QStringList hidden;
    for (int page = 0; page < Pages()->count(); ++page) {
        ShowPage(page);
        for (const QString& what : Hidden())
            hidden << Pages()->tabText(page) + QStringLiteral(": ") + what;
        if (page == 0 || Pages()->tabText(page) == QLatin1String("Coils") ||
            Pages()->tabText(page) == QLatin1String("VOLTAGE"))
            Pulse1->grab().save(testsupport::LookPath(
                QStringLiteral("%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(Pages()->tabText(page).remove('&'))));
    }
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(ShippedTypes, EveryRowInView,
                         ::testing::Combine(::testing::Values(QSize(1024, 768), QSize(1600, 1200)),
                                            ::testing::ValuesIn(sweeptest::kShippedTypes)),
                         [](const ::testing::TestParamInfo<std::tuple<QSize, const char*>>& info) {
                             const QSize size = std::get<0>(info.param);
                             return QStringLiteral("%1x%2_").arg(size.width()).arg(size.height()).toStdString() +
                                    sweeptest::TypeTestName(std::get<1>(info.param));
                         });

// In a window too small for the power-magnetics pages, the pages scroll to
// their last rows; a larger window gives the pages the height they need,
// and the preview below them what is left.
TEST_F(EditorPane, ThePagesGrowWithTheWindowUntilEveryRowShows)
{
    Show(kDesignSize);
    SelectType(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    ShowPage(Page(QStringLiteral("Coils")));
    const int small = Pages()->height();
    QScrollArea* coils = ShownScroller();
    ASSERT_FALSE(Hidden().isEmpty()) << "the design's size shows every row: nothing to grow for";
    // What does not show is reached with the page's scroll bar.
    EXPECT_GT(coils->verticalScrollBar()->maximum(), 0);
    coils->verticalScrollBar()->setValue(coils->verticalScrollBar()->maximum());
    QApplication::processEvents();
    QWidget* lowest = nullptr;
    for (QWidget* control : coils->widget()->findChildren<QWidget*>())
        if (control->isVisible() && control->parentWidget() != coils->widget() && (!lowest || control->mapTo(coils->widget(), QPoint(0, control->height())).y() >
                                                    lowest->mapTo(coils->widget(), QPoint(0, lowest->height())).y()))
            lowest = control;
    ASSERT_NE(lowest, nullptr);
    EXPECT_TRUE(coils->viewport()->rect().contains(QRect(lowest->mapTo(coils->viewport(), QPoint(0, 0)), lowest->size())))
        << Describe(lowest).toStdString();

    Show(QSize(1024, 768));
    const int larger = Pages()->height();
    EXPECT_GT(larger, small);
    EXPECT_TRUE(Hidden().isEmpty()) << Hidden().join('\n').toStdString();
    // The preview begins below the pages and reaches the run-time control
    // frame.
    QWidget* preview = Find("pnlPictureHolder");
    EXPECT_GE(preview->y(), Pages()->geometry().bottom());
    EXPECT_EQ(preview->geometry().bottom() + 1, Find("fraRunTimeControl")->y());

    Show(QSize(1600, 1200));
    EXPECT_EQ(Pages()->height(), larger);
    EXPECT_EQ(preview->geometry().bottom() + 1, Find("fraRunTimeControl")->y());
    EXPECT_TRUE(Hidden().isEmpty()) << Hidden().join('\n').toStdString();
}

// Pages scrolled down show the next type chosen from their tops.
TEST_F(EditorPane, EachTypeOpensItsPagesAtTheTop)
{
    Show(kDesignSize);
    SelectType(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    for (const char* next : {"POWER MAGNETICS BURST", "POWER MAGNETICS CONTINUOUS"}) {
        SCOPED_TRACE(next);
        for (const char* page : {"General", "Coils"}) {
            ShowPage(Page(QString::fromLatin1(page)));
            QScrollBar* bar = ShownScroller()->verticalScrollBar();
            ASSERT_GT(bar->maximum(), 0) << page << ": nothing to scroll";
            bar->setValue(bar->maximum());
        }
        ShowPage(0);
        SelectType(QString::fromLatin1(next));
        for (int page = 0; page < Pages()->count(); ++page)
            EXPECT_EQ(Scroller(page)->verticalScrollBar()->value(), 0) << Pages()->tabText(page).toStdString();
        EXPECT_EQ(Pages()->currentIndex(), 0);
        QWidget* first = GeneralField("TOLERANCE");
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(ShownScroller()->viewport()->rect().contains(
            QRect(first->mapTo(ShownScroller()->viewport(), QPoint(0, 0)), first->size())));
    }
}

// A field of the editor and what the operator's wheel would change in it.
struct WheelCase {
    const char* what;
    const char* page; // the editor's page it lies on; none: beside the pages
    std::function<QWidget*()> field;
    std::function<QString()> value;
    int notches;
};

void PrintTo(const WheelCase& c, std::ostream* out) { *out << c.what; }

QString GeneralValue(const char* parameter) { return CurrentTest->GenParamItem(QString::fromLatin1(parameter))->Value(); }

// Fields whose wheel the operator may use once he is in them.
const WheelCase kWheelCases[] = {
    {"list of a general parameter", "General", [] { return EditorPane::GeneralField("ORIENTATION"); },
     [] { return GeneralValue("ORIENTATION"); }, -1},
    {"edit list of a general parameter", "General", [] { return EditorPane::GeneralField("EUT POSITION"); },
     [] { return GeneralValue("EUT POSITION"); }, -1},
    {"ramp-mode list", "FIELD", [] { return EditorPane::Find("cmbVoltAngle_1"); },
     [] { return EditorPane::Find<QComboBox>("cmbVoltAngle_1")->currentText(); }, -1},
    {"spin button of the step's duration", nullptr, [] { return EditorPane::Find("spnStepDuration"); },
     [] { return EditorPane::Find<QLineEdit>("txtStepDuration")->text(); }, 1},
    {"unit list of the step's duration", nullptr, [] { return EditorPane::Find("cmbStepDurationMode"); },
     [] { return EditorPane::Find<QComboBox>("cmbStepDurationMode")->currentText(); }, -1},
};

// The coil list too, whose choice the wheel must not change in passing.
QList<WheelCase> PassedOverCases()
{
    QList<WheelCase> cases(std::begin(kWheelCases), std::end(kWheelCases));
    cases << WheelCase{"coil list", "Coils", [] { return EditorPane::Find("cmbName"); },
                       [] { return EditorPane::Find<QComboBox>("cmbName")->currentText(); }, -1};
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<WheelCase>& info)
{
    QString name = QString::fromLatin1(info.param.what);
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
    return name.toStdString();
}

// The power-magnetics test at the design's size, where its pages scroll,
// with the page of the field shown.
class EditorWheel : public EditorPane, public ::testing::WithParamInterface<WheelCase> {
protected:
    void SetUp() override
    {
        EditorPane::SetUp();
        if (HasFatalFailure())
            return;
        Show(kDesignSize);
        SelectType(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
        TestChanged = false;
        if (GetParam().page)
            ShowPage(Page(QString::fromLatin1(GetParam().page)));
        // The operator works in the window (on a real screen with no window
        // manager it is not active by itself), and was last in the type
        // list, as after choosing the type.
        Pulse1->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Pulse1.data()));
        Pulse1->cmbPulseList->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
};

class WheelPassingOver : public EditorWheel {};
class WheelInAField : public EditorWheel {};

// The wheel over a field the operator has not clicked or tabbed into
// scrolls the page it lies on, and changes nothing: not the field, not the
// test, and the test is not marked changed.
TEST_P(WheelPassingOver, ScrollsThePageAndChangesNothing)
{
    const WheelCase& c = GetParam();
    QWidget* field = c.field();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    const QString before = c.value();
    QScrollBar* bar = c.page ? ShownScroller()->verticalScrollBar() : nullptr;
    if (bar) {
        ASSERT_GT(bar->maximum(), 0) << "the page does not scroll";
        ASSERT_EQ(bar->value(), 0);
    }
    testsupport::TurnWheelOver(field, c.notches);
    EXPECT_EQ(c.value(), before);
    EXPECT_FALSE(TestChanged);
    EXPECT_FALSE(field->hasFocus());
    if (bar) {
        EXPECT_GT(bar->value(), 0);
    }
    EXPECT_EQ(ui::TestResponder::Instance().Shown().size(), 0);
}

// The same field, once the operator tabbed into it, takes the wheel; the
// page stays where it is.
TEST_P(WheelInAField, TheOperatorTabbedIntoChangesItsValue)
{
    const WheelCase& c = GetParam();
    QWidget* field = c.field();
    ASSERT_NE(field, nullptr);
    const QString before = c.value();
    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    testsupport::TurnWheelOver(field, c.notches);
    EXPECT_NE(c.value(), before);
    if (c.page) {
        EXPECT_EQ(ShownScroller()->verticalScrollBar()->value(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, WheelPassingOver, ::testing::ValuesIn(PassedOverCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Fields, WheelInAField, ::testing::ValuesIn(kWheelCases), CaseName);

} // namespace
