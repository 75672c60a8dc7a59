#include "ProgramOnTheBench.h"

#include "platform/profile/Profile.h"
#include "tests/support/SimulatedBench.h"
#include "vantor/config/configureTavo.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/Pulse1.h"
#include "vantor/mainwindow/WindowViews.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/shell/ShellRoutines.h"

#include <QtTest/QTest>

namespace {

class WindowOnTheBench : public ProgramOnTheBench {
protected:
    // Waits for the lines that want no reply to come through.
    static QList<QByteArray> Lines(const sim::SimInstrument& instrument, qsizetype from, const QByteArray& last)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return instrument.Received().mid(from).contains(last); }, 5000)) << last.data();
        return instrument.Received().mid(from);
    }
    static QList<QByteArray> Without(QList<QByteArray> lines, const QByteArray& query)
    {
        lines.removeAll(query);
        return lines;
    }
    void SetExitingConditions(const QString& value)
    {
        if (!CurrentTest->IsGenParam(QStringLiteral("EXITING CONDITIONS")))
            CurrentTest->AddGenParam(QStringLiteral("EXITING CONDITIONS"), QString());
        CurrentTest->GenParamItem(QStringLiteral("EXITING CONDITIONS"))->SetValue(value);
    }

};

TEST_F(WindowOnTheBench, ExitingConditionsSetSwitchAndSource)
{
    const struct {
        const char* value;
        QByteArray output;  // the switch's output line, empty: none
        QByteArray source;  // the source's output line, empty: none
    } cases[] = {{"MAINS", ":OUTPUT:POWER MAINS", ":OUTP 0"},
                 {"No Power", ":OUTPUT:POWER ALLOFF", ":OUTP 0"},
                 {"NO MAINS", ":OUTPUT:POWER MAINS", ":OUTP 0"},
                 {"ACSOURCE", ":OUTPUT:POWER ACSOURCE", ":OUTP 1;*WAI"},
                 {"XYZ", "", ""}};
    for (const auto& c : cases) {
        SetExitingConditions(QString::fromLatin1(c.value));
        const qsizetype switchFrom = acSwitch.Received().size();
        const qsizetype sourceFrom = acSource.Received().size();
        SetACSwitchExitingConditions();
        const QList<QByteArray> switchLines =
            Without(Lines(acSwitch, switchFrom, c.output.isEmpty() ? ":PHASE:ENABLE ALLPH" : c.output), ":SYST:ERR?");
        QList<QByteArray> expected{":PHASE:ENABLE ALLPH"};
        if (!c.output.isEmpty())
            expected << c.output;
        EXPECT_EQ(switchLines, expected) << c.value;
        if (c.source.isEmpty()) {
            QTest::qWait(50);
            EXPECT_TRUE(acSource.Received().mid(sourceFrom).isEmpty()) << c.value;
        } else {
            const QList<QByteArray> sourceLines = Lines(acSource, sourceFrom, c.source);
            ASSERT_FALSE(sourceLines.isEmpty()) << c.value;
            EXPECT_EQ(sourceLines.first(), c.source) << c.value;
        }
    }
}

TEST_F(WindowOnTheBench, NoExitingConditionsSendNothing)
{
    ASSERT_FALSE(CurrentTest->IsGenParam(QStringLiteral("EXITING CONDITIONS")));
    const qsizetype switchFrom = acSwitch.Received().size();
    const qsizetype sourceFrom = acSource.Received().size();
    SetACSwitchExitingConditions();
    QTest::qWait(50);
    EXPECT_TRUE(acSwitch.Received().mid(switchFrom).isEmpty());
    EXPECT_TRUE(acSource.Received().mid(sourceFrom).isEmpty());
}

TEST_F(WindowOnTheBench, CancelKeepsTheLinksAndSendsNothing)
{
    TestChanged = true;
    const qsizetype switchFrom = acSwitch.Received().size();
    const qsizetype sourceFrom = acSource.Received().size();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbCancel);
    EXPECT_FALSE(Pulse1->close());
    QTest::qWait(50);
    EXPECT_TRUE(Pulse1->isVisible());
    EXPECT_TRUE(CommunicationsOpen);
    EXPECT_TRUE(Communications && Communications->mAcSwitch() && Communications->mACSource());
    EXPECT_TRUE(CurrentTest);
    EXPECT_TRUE(acSwitch.Received().mid(switchFrom).isEmpty());
    EXPECT_TRUE(acSource.Received().mid(sourceFrom).isEmpty());

    // Closed from the File menu, answered No: the bench is put safe.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo);
    mnuExit_Click();
    const QList<QByteArray> lines = Without(Lines(acSwitch, switchFrom, ":OUTPUT:POWER ACSOURCE"), ":SYST:ERR?");
    EXPECT_EQ(lines.value(0), ":PHASE:ENABLE ALLPH");
    EXPECT_EQ(lines.value(1), ":OUTPUT:POWER ACSOURCE");
    EXPECT_FALSE(Pulse1->isVisible());
    EXPECT_FALSE(Communications);
}

} // namespace
