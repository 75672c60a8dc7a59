/*
 * Checks a main window built directly, with no program start-up and no bench behind it. Each test
 * makes its own Pulse1Form and reads its controls back, by object name or through its public
 * members. The failure test also works through process-wide state: it fills CurrentTest and
 * presets the result globals, calls FailTest, then reads the outcome from the model, the globals
 * and the window.
 */
#include "platform/ui/VbColour.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"

#include "platform/clock/Clock.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <gtest/gtest.h>
#include "tests/support/LookPath.h"
#include "tests/support/RunPhases.h"

TEST(Pulse1Frame, HoldsTheControlsUnderTheirDesignNames)
{
    Pulse1Form window;
    for (const char* name : {"mnuCCommopenclose_1", "mnuCCommopenclose_2", "mnuReport"})
        EXPECT_NE(window.findChild<QAction*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_NE(window.findChild<QMenu*>(QStringLiteral("mnuControl")), nullptr);
    EXPECT_NE(window.findChild<QStatusBar*>(QStringLiteral("sbStatusBar")), nullptr);
    for (const char* name : {"PanSetupComm", "imgEutStatus_0", "imgEutStatus_1", "lblEUTStatus", "lblEUTIndicator"})
        EXPECT_NE(window.findChild<QLabel*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_NE(window.findChild<QComboBox*>(QStringLiteral("cmbPulseList")), nullptr);
    EXPECT_NE(window.findChild<QPushButton*>(QStringLiteral("cmdEUTIndicator")), nullptr);
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("pnlMainInfo")), nullptr);

    EXPECT_EQ(window.objectName(), QStringLiteral("Pulse1"));
    EXPECT_EQ(window.cmbPulseList->geometry(), QRect(12, 2, 268, 21));
    EXPECT_EQ(window.mnuCCommopenclose.value(1)->text(), QStringLiteral("&Open AC Source Communications"));
    EXPECT_EQ(window.mnuCCommopenclose.value(2)->text(), QStringLiteral("&Open AC Switch Communications"));
    EXPECT_EQ(window.lblEUTStatus->text(), QStringLiteral("Off"));
    // The window is not shown yet, so isVisible() would be false for both pictures; isHidden()
    // tells which one was hidden explicitly.
    EXPECT_FALSE(window.imgEutStatus[0]->isHidden());
    EXPECT_TRUE(window.imgEutStatus[1]->isHidden());

    // An ASSERT, because the lines below dereference panels up to the sixth. Panel numbers count
    // from 1.
    ASSERT_EQ(window.sbPanels.size(), 6);
    EXPECT_EQ(window.Panel(5), window.Panel(QStringLiteral("ACSWITCHCOMMS")));
    EXPECT_EQ(window.Panel(6), window.Panel(QStringLiteral("acsourcecomms")));
    EXPECT_EQ(window.Panel(5)->Text(), QStringLiteral("AC Switch"));
    EXPECT_EQ(window.Panel(6)->Text(), QStringLiteral("AC Source"));
    EXPECT_EQ(window.Panel(2)->Text(), VersionText);

    window.show();
    // Only the saving of the picture is checked, not what it shows.
    const QString path = testsupport::LookPath(QStringLiteral("Pulse1-frame.png"));
    EXPECT_TRUE(window.grab().save(path));
}

TEST(Pulse1Frame, PanelsThreeAndFourShowTheDateAndTheTimeKeptCurrent)
{
    // Made before the window, so that the window's timers run on it. The date and time expected
    // still come from the system's clock.
    platform::ScopedVirtualClock clock;
    const auto now = [] {
        const QLocale locale = QLocale::system();
        return QStringList{locale.toString(QDate::currentDate(), QLocale::ShortFormat),
                           locale.toString(QTime::currentTime(), QLocale::ShortFormat)};
    };
    const QStringList before = now();
    Pulse1Form window;
    const auto shown = [&window] { return QStringList{window.Panel(3)->Text(), window.Panel(4)->Text()}; };
    // The minute may turn while the window is made.
    EXPECT_TRUE(shown() == before || shown() == now()) << shown().join(" ").toStdString();
    // A locale that gave empty texts would let blank panels pass the comparison above.
    EXPECT_FALSE(before.contains(QString()));

    // Texts that have gone stale are written anew within a second.
    window.Panel(3)->SetText(QStringLiteral("12/31/99"));
    window.Panel(4)->SetText(QStringLiteral("23:59"));
    const QStringList stale = shown();
    // Taken before the clock moves: if the minute turns after the panels are rewritten, they still
    // match this reading, and if it turns before, they match the later now().
    const QStringList ticked = now();
    for (int i = 0; i < 2; ++i) {
        // Two steps of 500 ms make up the second, with events served after each so that due work
        // gets to run.
        clock.clock().Advance(500);
        QCoreApplication::processEvents();
    }
    EXPECT_NE(shown(), stale);
    EXPECT_TRUE(shown() == ticked || shown() == now()) << shown().join(" ").toStdString();
}

TEST(Pulse1Frame, FailTestMarksTheRunFailed)
{
    Pulse1Form window;
    CurrentTest = std::make_shared<CTestInfo>();
    CurrentTest->AddMultiParam("VOLTAGE", "NUMERIC", "VOLTAGE", 1, "", "1000", "10", "100", "10", "", "10", "V");
    CurrentTest->Item("VOLTAGE")->Item(1)->SetRunValue(QStringLiteral(" 40"));
    CurrentTest->AddMultiParam("PHASE", "STATE", "L1", 0, "", "", "", "", "", "", "", "");
    CurrentTest->Item("PHASE")->Add("L2", 0, "", "", "", "", "", "", "", "", false);
    CurrentTest->Item("PHASE")->Add("L3", 0, "", "", "", "", "", "", "", "", false);
    // States count from 1: L1 came with AddMultiParam and L2 was added next, so 2 selects L2.
    CurrentTest->Item("PHASE")->SetCurrentStateIndex(2);
    MarkRunUnderWay();
    // Both start at the opposite of what is expected, so the checks below can only pass if
    // FailTest changes them.
    TestFailed = false;
    PulseResultText = QStringLiteral("PASS");
    window.FailTest();
    EXPECT_EQ(CurrentTest->Status(), QStringLiteral("FAIL"));
    EXPECT_EQ(PulseResultText, QStringLiteral("FAIL"));
    EXPECT_EQ(window.lblEUTIndicator->text(), QStringLiteral("FAIL"));
    // Colours hold red in the low byte, so 0xFF is pure red.
    EXPECT_EQ(ui::ForeColor(window.lblEUTIndicator), 0xFF);
    EXPECT_EQ(window.cmdEUTIndicator->property("Picture").toInt(), 1121);
    EXPECT_FALSE(window.cmdEUTIndicator->icon().isNull());
    EXPECT_TRUE(RunMarkedStopped());
    EXPECT_TRUE(TestFailed);
    EXPECT_EQ(CurrentTest->Item("VOLTAGE")->Item(1)->FailValue(), QStringLiteral(" 40"));
    // The chosen state's name is kept on the parameter's first item, although L2 is its second.
    EXPECT_EQ(CurrentTest->Item("PHASE")->Item(1)->FailValue(), QStringLiteral("L2"));
    // These globals outlive the test and would reach the next one in the process. The checks above
    // are EXPECTs, so a failed one does not skip this.
    CurrentTest.reset();
    TestFailed = false;
}
