#include "vantor/forms/ControlArray.h"
#include "vantor/editor/TabAssignChild.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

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

} // namespace
