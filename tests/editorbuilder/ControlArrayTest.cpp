#include "vantor/forms/ControlArray.h"
#include "vantor/forms/ControlElementIndex.h"
#include "vantor/editor/TabAssignChild.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

TEST(ControlArray, NewElementCopiesTheLowestOnceAndStartsHidden)
{
    QWidget form;
    auto* holder = new QWidget(&form);
    holder->setObjectName("picHolder_1");
    auto* lowest = new QLabel("Caption", holder);
    lowest->setObjectName("lblCaption_1");
    lowest->setGeometry(10, 20, 90, 19);
    QFont font = lowest->font();
    font.setBold(true);
    lowest->setFont(font);
    lowest->setProperty("Tag", "VOLTAGE");
    auto* higher = new QLabel("Other", holder);
    higher->setObjectName("lblCaption_4");
    form.show();

    auto* copy = qobject_cast<QLabel*>(LoadControlElement(&form, "lblCaption", 2));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->objectName(), "lblCaption_2");
    EXPECT_EQ(copy->parentWidget(), holder);
    EXPECT_EQ(copy->geometry(), QRect(10, 20, 90, 19));
    EXPECT_EQ(copy->text(), "Caption");
    EXPECT_TRUE(copy->font().bold());
    EXPECT_EQ(copy->property("Tag").toString(), "VOLTAGE");
    EXPECT_TRUE(copy->isHidden());

    copy->setText("kept");
    EXPECT_EQ(LoadControlElement(&form, "lblCaption", 2), copy);
    EXPECT_EQ(copy->text(), "kept");
    EXPECT_EQ(Element<QLabel>(&form, "lblCaption", 4), higher);
    EXPECT_EQ(LoadControlElement(&form, "lblMissing", 1), nullptr);
}

TEST(ControlArray, MaxLengthLimitsTypingOnly)
{
    QWidget form;
    auto* box = new QLineEdit(&form);
    box->setObjectName("txtValue_1");
    SetTypingMaxLength(box, 4);
    box->setText("123456789");
    EXPECT_EQ(box->text(), "123456789");

    auto* copy = qobject_cast<QLineEdit*>(LoadControlElement(&form, "txtValue", 2));
    ASSERT_TRUE(copy);
    copy->clear();
    copy->show();
    copy->setFocus();
    QTest::keyClicks(copy, "abcdef");
    EXPECT_EQ(copy->text(), "abcd");
    copy->setText("a longer text set by the program");
    EXPECT_EQ(copy->text(), "a longer text set by the program");
}

// What the window's controls answer to a look, with the index open or not.
struct Looks {
    QWidget* named = nullptr;
    QLabel* namedLabel = nullptr;
    QWidget* element = nullptr;
    QWidget* lowest = nullptr;
    int lowestIndex = -1;

    bool operator==(const Looks&) const = default;
};

Looks LookAt(const QWidget* form, const QString& name, const QString& array, int index)
{
    Looks looks;
    looks.named = NamedControl<QWidget>(form, name);
    looks.namedLabel = NamedControl<QLabel>(form, name);
    looks.element = ControlElement(form, array, index);
    looks.lowest = LowestElement(form, array, &looks.lowestIndex);
    return looks;
}

// A window as the editor has it: holders, arrays spread over them, a name
// used twice, an element that is another type than the lowest.
struct IndexedWindow {
    QWidget form;
    QWidget* page1 = new QWidget(&form);
    QFrame* page2 = new QFrame(&form);

    IndexedWindow()
    {
        page1->setObjectName("picPage_1");
        page2->setObjectName("picPage_2");
        Make<QLabel>(page1, "lblIdentifier_1");
        Make<QLabel>(page2, "lblIdentifier_3");
        Make<QLineEdit>(page2, "txtValue_2");
        Make<QLabel>(page1, "lblTwice");
        Make<QLineEdit>(page2, "lblTwice");
        Make<QComboBox>(page1, "cmbName");
    }

    template <typename Control>
    Control* Make(QWidget* parent, const QString& name)
    {
        auto* control = new Control(parent);
        control->setObjectName(name);
        return control;
    }
};

TEST(ControlElementIndex, AnswersAsTheWindowWalk)
{
    IndexedWindow window;
    struct Look {
        QString name, array;
        int index;
    };
    const std::vector<Look> looks = {
        {"cmbName", "lblIdentifier", 1}, {"lblTwice", "lblIdentifier", 3}, {"txtValue_2", "txtValue", 2},
        {"picPage_2", "picPage", 1},     {"missing", "missing", 1},        {"lblIdentifier_3", "lblIdentifier", 2},
    };
    for (const Look& look : looks) {
        const Looks walked = LookAt(&window.form, look.name, look.array, look.index);
        const ControlElementIndex index(&window.form);
        EXPECT_EQ(LookAt(&window.form, look.name, look.array, look.index), walked) << look.name.toStdString();
    }
    // A window with no index open is walked even while another one's is.
    IndexedWindow other;
    const ControlElementIndex index(&window.form);
    auto* late = other.Make<QLabel>(other.page1, "lblIdentifier_0");
    EXPECT_EQ(LowestElement(&other.form, "lblIdentifier"), late);
    EXPECT_EQ(NamedControl<QLabel>(&other.form, "lblIdentifier_0"), late);
}

TEST(ControlElementIndex, SeesWhatChangesWhileItIsOpen)
{
    IndexedWindow window;
    const ControlElementIndex index(&window.form);
    const ControlElementIndex nested(&window.form);
    ASSERT_EQ(ControlElement(&window.form, "lblIdentifier", 2), nullptr);

    // Made by the array: found again, not made twice.
    QWidget* made = LoadControlElement(&window.form, "lblIdentifier", 2);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->parentWidget(), window.page1);
    EXPECT_EQ(LoadControlElement(&window.form, "lblIdentifier", 2), made);
    EXPECT_EQ(window.form.findChildren<QWidget*>("lblIdentifier_2").size(), 1);

    // Made by other code after the first look, named after it was added.
    auto* lower = window.Make<QLabel>(window.page2, "lblIdentifier_0");
    EXPECT_EQ(ControlElement(&window.form, "lblIdentifier", 0), lower);
    int lowestIndex = -1;
    EXPECT_EQ(LowestElement(&window.form, "lblIdentifier", &lowestIndex), lower);
    EXPECT_EQ(lowestIndex, 0);

    // A holder brought in from outside, with its elements.
    auto outside = std::make_unique<QWidget>();
    auto* brought = window.Make<QLineEdit>(outside.get(), "txtValue_1");
    outside->setParent(window.page2);
    outside.release();
    EXPECT_EQ(ControlElement(&window.form, "txtValue", 1), brought);
    EXPECT_EQ(LowestElement(&window.form, "txtValue"), brought);

    // Destroyed, moved out, renamed away: gone from the window's answers.
    delete lower;
    EXPECT_EQ(ControlElement(&window.form, "lblIdentifier", 0), nullptr);
    EXPECT_EQ(LowestElement(&window.form, "lblIdentifier"), ControlElement(&window.form, "lblIdentifier", 1));
    QWidget away;
    brought->setParent(&away);
    EXPECT_EQ(NamedControl<QLineEdit>(&window.form, "txtValue_1"), nullptr);
    EXPECT_EQ(LowestElement(&window.form, "txtValue"), ControlElement(&window.form, "txtValue", 2));
    QWidget* first = ControlElement(&window.form, "lblIdentifier", 1);
    first->setObjectName("lblOther");
    EXPECT_EQ(ControlElement(&window.form, "lblIdentifier", 1), nullptr);
    EXPECT_EQ(LowestElement(&window.form, "lblIdentifier"), made);
    EXPECT_EQ(NamedControl<QLabel>(&window.form, "lblOther"), first);

    // A name made twice is left to the walk, which finds one of them.
    auto* twin = window.Make<QLabel>(window.page1, "cmbName");
    EXPECT_EQ(NamedControl<QWidget>(&window.form, "cmbName"), window.form.findChild<QWidget*>("cmbName"));
    EXPECT_EQ(NamedControl<QLabel>(&window.form, "cmbName"), twin);

    // The element made from a moved lowest element copies the new lowest.
    delete twin;
    QWidget* copy = LoadControlElement(&window.form, "txtValue", 5);
    ASSERT_TRUE(qobject_cast<QLineEdit*>(copy));
    EXPECT_EQ(copy->parentWidget(), window.page2);
}

TEST(ControlElementIndex, ClosedItLeavesLooksToTheWalk)
{
    IndexedWindow window;
    QWidget* element = nullptr;
    {
        const ControlElementIndex index(&window.form);
        element = ControlElement(&window.form, "lblIdentifier", 1);
        ASSERT_TRUE(element);
    }
    // Renamed after the index closed: a closed index answers nothing.
    element->setObjectName("lblIdentifier_7");
    EXPECT_EQ(ControlElement(&window.form, "lblIdentifier", 7), element);
    EXPECT_EQ(ControlElement(&window.form, "lblIdentifier", 1), nullptr);
    EXPECT_EQ(LowestElement(&window.form, "lblIdentifier"), ControlElement(&window.form, "lblIdentifier", 3));
    EXPECT_FALSE(ControlElementIndex::Find(&window.form, "lblIdentifier_7").has_value());

    // A window destroyed while its index is open answers nothing either.
    auto form = std::make_unique<QWidget>();
    const ControlElementIndex index(form.get());
    form.reset();
    IndexedWindow next;
    EXPECT_FALSE(ControlElementIndex::Find(&next.form, "cmbName").has_value());
    EXPECT_TRUE(NamedControl<QComboBox>(&next.form, "cmbName"));
}

TEST(TabAssignChild, PlacesTheHolderOnItsPageOnce)
{
    QWidget form;
    auto* tab = new QTabWidget(&form);
    tab->setObjectName("Tab1");
    tab->resize(400, 300);
    auto* holder = new QWidget(tab);
    holder->setObjectName("picHolder");
    SetTabCount(tab, 3);
    SetTabCaption(tab, 2, "Coils");
    form.show();

    TabAssignChild(tab, holder, 2, 100, 500);
    TabAssignChild(tab, holder, 2, 100, 500);
    EXPECT_EQ(holder->parentWidget(), TabPageWidget(tab, 2));
    EXPECT_EQ(holder->pos(), QPoint(6, 33));
    EXPECT_EQ(tab->tabText(2), "Coils");
    EXPECT_FALSE(holder->isVisible()); // page 0 is showing
    tab->setCurrentIndex(2);
    EXPECT_TRUE(holder->isVisible());

    // Disabling the tab control disables what its pages hold.
    tab->setEnabled(false);
    EXPECT_FALSE(holder->isEnabled());
    tab->setEnabled(true);

    // Fewer pages keep the holder inside the tab control; more bring it back.
    SetTabCount(tab, 1);
    EXPECT_TRUE(tab->isAncestorOf(holder));
    SetTabCount(tab, 3);
    EXPECT_EQ(TabPageWidget(tab, 2), holder->parentWidget());
    EXPECT_EQ(tab->tabText(2), "Coils");
    SetTabState(tab, 5, 1);
    EXPECT_EQ(TabState(tab, 5), 1);
}

// A holder grows with the rows it shows below its design height, so none
// is cut off, and its page with it, so the page's scroll bar reaches the
// last row; with those rows hidden it keeps its design height.
TEST(TabAssignChild, AHolderAndItsPageGrowWithTheRowsItShows)
{
    QWidget form;
    auto* tab = new QTabWidget(&form);
    tab->resize(400, 150);
    auto* holder = new QFrame(tab);
    holder->resize(300, 125);
    SetTabCount(tab, 1);
    form.show();
    TabAssignChild(tab, holder, 0, 300, 600);
    auto* first = new QLineEdit(holder);
    first->setGeometry(130, 5, 80, 21);
    auto* late = new QLineEdit;
    late->setGeometry(130, 125, 80, 21);
    late->setParent(holder); // moved in by a later build, as a row of a larger type
    late->show();
    QApplication::processEvents();
    EXPECT_TRUE(holder->rect().contains(late->geometry()));
    EXPECT_LT(holder->height(), 125 + 21 + 10); // a narrow margin below the last row
    EXPECT_GE(TabPageWidget(tab, 0)->minimumHeight(), holder->geometry().bottom() + 1);

    late->hide();
    QApplication::processEvents();
    EXPECT_EQ(holder->height(), 125);
}

} // namespace
