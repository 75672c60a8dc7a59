#include "platform/ui/WheelOnFocus.h"
#include "tests/support/OperatorsWheel.h"

#include <QApplication>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A pane that scrolls, as the editor's pages do: a page taller than its
// view, with a field of each kind at its top.
struct Pane {
    Pane()
    {
        window.resize(300, 150);
        area = new QScrollArea(&window);
        area->setGeometry(0, 0, 300, 150);
        auto* page = new QWidget;
        page->resize(280, 900);
        combo = new QComboBox(page);
        combo->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
        combo->setGeometry(10, 10, 100, 24);
        editable = new QComboBox(page);
        editable->setEditable(true);
        editable->addItems({QStringLiteral("Table-top"), QStringLiteral("Floor-standing")});
        editable->setGeometry(120, 10, 140, 24);
        spin = new QSpinBox(page);
        spin->setRange(0, 100);
        spin->setValue(50);
        spin->setGeometry(10, 40, 100, 24);
        number = new QDoubleSpinBox(page);
        number->setRange(0, 100);
        number->setValue(50);
        number->setGeometry(120, 40, 100, 24);
        dial = new QDial(page);
        dial->setRange(0, 100);
        dial->setValue(50);
        dial->setGeometry(10, 70, 50, 50);
        list = new QListWidget(page);
        list->addItems({QStringLiteral("0%"), QStringLiteral("40%")});
        list->setCurrentRow(0);
        list->setGeometry(120, 70, 100, 60);
        area->setWidget(page);
        window.show();
        // Active, as a window the operator works in is.
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    QScrollArea* area;
    QComboBox* combo;
    QComboBox* editable;
    QSpinBox* spin;
    QDoubleSpinBox* number;
    QDial* dial;
    QListWidget* list;
};

struct Field {
    const char* kind;
    std::function<QWidget*(Pane&)> control;
    std::function<QString(Pane&)> value;
};

const Field kFields[] = {
    {"list combo", [](Pane& p) { return p.combo; }, [](Pane& p) { return p.combo->currentText(); }},
    {"edit combo", [](Pane& p) { return p.editable; }, [](Pane& p) { return p.editable->currentText(); }},
    {"spin box", [](Pane& p) { return p.spin; }, [](Pane& p) { return p.spin->text(); }},
    {"number box", [](Pane& p) { return p.number; }, [](Pane& p) { return p.number->text(); }},
    {"dial", [](Pane& p) { return p.dial; }, [](Pane& p) { return QString::number(p.dial->value()); }},
    {"list", [](Pane& p) { return p.list; }, [](Pane& p) { return p.list->currentItem()->text(); }},
};

// Over a field that does not have the focus, the wheel scrolls the pane and
// leaves the field as it was, without giving it the focus.
TEST(WheelRule, OverAFieldWithoutTheFocusTheWheelScrollsThePane)
{
    for (const Field& field : kFields) {
        SCOPED_TRACE(field.kind);
        Pane pane;
        QWidget* control = field.control(pane);
        const QString before = field.value(pane);
        pane.combo->setFocus(Qt::OtherFocusReason);
        testsupport::TurnWheelOver(control, -1);
        EXPECT_EQ(field.value(pane), before);
        EXPECT_GT(pane.area->verticalScrollBar()->value(), 0);
        EXPECT_FALSE(control != pane.combo && control->hasFocus());
    }
}

// The focus the program gives is not the operator's: the wheel still
// scrolls.
TEST(WheelRule, FocusTheProgramGaveLeavesTheFieldToTheScroll)
{
    for (const Field& field : kFields) {
        SCOPED_TRACE(field.kind);
        Pane pane;
        QWidget* control = field.control(pane);
        const QString before = field.value(pane);
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        testsupport::TurnWheelOver(control, -1);
        if (control == pane.list)
            continue; // a list's wheel scrolls its entries, never its choice
        EXPECT_EQ(field.value(pane), before);
        EXPECT_GT(pane.area->verticalScrollBar()->value(), 0);
    }
}

// A field the operator clicked into or reached with Tab takes the wheel:
// its value steps and the pane stays.
TEST(WheelRule, AFieldTheOperatorFocusedTakesTheWheel)
{
    const struct {
        const char* how;
        Qt::FocusReason reason;
    } ways[] = {{"click", Qt::MouseFocusReason}, {"Tab", Qt::TabFocusReason}, {"Shift+Tab", Qt::BacktabFocusReason}};
    for (const auto& way : ways) {
        for (const Field& field : kFields) {
            if (QByteArray(field.kind) == "list")
                continue;
            SCOPED_TRACE(std::string(field.kind) + " by " + way.how);
            Pane pane;
            QWidget* control = field.control(pane);
            const QString before = field.value(pane);
            control->setFocus(way.reason);
            ASSERT_TRUE(ui::HasTheOperatorsFocus(control));
            testsupport::TurnWheelOver(control, -1);
            EXPECT_NE(field.value(pane), before);
            EXPECT_EQ(pane.area->verticalScrollBar()->value(), 0);
        }
    }
}

// The operator's own click and Tab key give the focus that the wheel obeys.
TEST(WheelRule, TheOperatorsClickAndTabKeyMakeTheFocusHis)
{
    Pane pane;
    QTest::mouseClick(pane.spin->findChild<QLineEdit*>(), Qt::LeftButton);
    EXPECT_TRUE(ui::HasTheOperatorsFocus(pane.spin));
    testsupport::TurnWheelOver(pane.spin, 1);
    EXPECT_EQ(pane.spin->value(), 51);

    pane.combo->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(ui::HasTheOperatorsFocus(pane.combo));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* next = pane.editable;
    ASSERT_TRUE(next->hasFocus());
    EXPECT_TRUE(ui::HasTheOperatorsFocus(next));
    testsupport::TurnWheelOver(next, -1);
    EXPECT_EQ(pane.editable->currentText(), "Floor-standing");
    EXPECT_EQ(pane.area->verticalScrollBar()->value(), 0);
}

} // namespace
