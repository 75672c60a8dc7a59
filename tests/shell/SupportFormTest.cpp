/*
 * Drives the support office dialog through its public controls: a choice in Combo1 rewrites the
 * Support labels, a mouse move over a map picture changes that choice, and a timer slot advances
 * the globe. Each test builds its own form, so no selection carries over. The slot is called
 * directly, which makes the globe's steps independent of real time.
 */
#include "vantor/mainwindow/SupportForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include "tests/support/LookPath.h"

namespace {

TEST(SupportDialog, OpensOnChinaWithTheGlobeTurning)
{
    SupportForm form;
    EXPECT_EQ(form.PanTitle[0]->text(), "Customer Support Offices");
    ASSERT_EQ(form.Combo1->count(), 10);
    EXPECT_EQ(form.Combo1->itemText(0), "Harlund HeadQuarters");
    EXPECT_EQ(form.Combo1->itemText(9), "United States");
    EXPECT_EQ(form.Combo1->currentIndex(), 1);
    EXPECT_EQ(form.Combo1->currentText(), "China");
    EXPECT_FALSE(form.Combo1->isEditable());
    EXPECT_FALSE(form.Support[0]->text().isEmpty());
    EXPECT_TRUE(form.Support[6]->text().endsWith("@example.com"));
    EXPECT_FALSE(form.Support[7]->text().isEmpty());
    EXPECT_TRUE(form.TimWorldTimer->isActive());
    EXPECT_EQ(form.TimWorldTimer->interval(), 250);
    form.show();
    form.TimWorldTimer_Timer();
    form.grab().save(testsupport::LookPath(QStringLiteral("SupportForm.png")));
    // These checks need the earlier show(): a child of a window not yet shown reports isVisible()
    // as false whatever the dialog set on it.
    for (int i : {1, 2, 4, 5})
        EXPECT_FALSE(form.Support[i]->isVisible()) << i;
    for (int i : {0, 3, 6, 7})
        EXPECT_TRUE(form.Support[i]->isVisible()) << i;
}

TEST(SupportDialog, OfficesAndTheTollFreeLine)
{
    SupportForm form;
    form.show();
    const QString web = form.Support[7]->text();
    form.Combo1->setCurrentIndex(0);
    EXPECT_TRUE(form.Support[6]->text().startsWith("Fax"));
    EXPECT_FALSE(form.Support[4]->isVisible());

    form.Combo1->setCurrentIndex(9);
    EXPECT_TRUE(form.Support[4]->isVisible());
    EXPECT_FALSE(form.Support[4]->text().isEmpty());
    EXPECT_TRUE(form.Support[6]->text().endsWith("@example.com"));

    form.Combo1->setCurrentIndex(3);
    // Index 3 comes straight after United States, which filled label 4, so the label must be
    // emptied as well as hidden.
    EXPECT_FALSE(form.Support[4]->isVisible());
    EXPECT_TRUE(form.Support[4]->text().isEmpty());
    EXPECT_EQ(form.Support[7]->text(), web);
    // Every office shows a company and a telephone number.
    QStringList companies;
    for (int i = 0; i < form.Combo1->count(); ++i) {
        form.Combo1->setCurrentIndex(i);
        EXPECT_FALSE(form.Support[3]->text().isEmpty()) << i;
        companies << form.Support[0]->text();
    }
    // Ten names remain only if each entry brings its own company; a selection that left the
    // previous text standing would shorten the list.
    companies.removeDuplicates();
    EXPECT_EQ(companies.size(), 10);
}

TEST(SupportDialog, PointingAtAMapRegionSelectsItsOffice)
{
    SupportForm form;
    form.show();
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the new selection can be checked at once.
    QApplication::sendEvent(form.Image1[5], &move);
    EXPECT_EQ(form.Combo1->currentText(), "Japan");
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Image1_5")), form.Image1[5]);
}

TEST(SupportDialog, GlobeCyclesThirteenFramesAndStopsOnClose)
{
    SupportForm form;
    form.show();
    QList<int> frames;
    // Fourteen ticks for thirteen frames: tick 12 shows frame 12 and tick 13 wraps to frame 0.
    for (int tick = 0; tick < 14; ++tick) {
        form.TimWorldTimer_Timer();
        frames << form.ShownGlobeFrame();
    }
    EXPECT_EQ(frames, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}));
    EXPECT_EQ(form.Imgworld.size(), 14);
    // The picture at index 13 is outside the cycle and must lie wholly beyond the form's
    // rectangle.
    EXPECT_FALSE(form.Imgworld[13]->geometry().intersects(form.rect()));
    QTest::mouseClick(form.CmdOk, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.TimWorldTimer->isActive());
    EXPECT_EQ(form.TimWorldTimer->interval(), 0);
}

} // namespace
