#include "platform/automation/Automation.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "sim/PtyLink.h"
#include "sim/SimACSource.h"
#include "tests/support/FastClock.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QVariant Call(const std::shared_ptr<QObject>& object, const char* member, const QVariantList& args = {})
{
    return automation::CallByName(object.get(), QString::fromLatin1(member), automation::CallType::Method, args);
}

} // namespace

TEST(ACSRCIntegration, DipsListByProgIdOnTheSimulatedSourceOverAPseudoTerminal)
{
    ui::TestResponder::Instance().Clear();
    // The 5.5 s of the dips' own waits take no time, while each reply keeps
    // the driver's 3 s read timeout in real time.
    testsupport::SkipWaitsClock fast;
    testsupport::ScopedClock useFast(fast);

    sim::SimACSource source;
    // 3 x 2.02 s of list last 50 times as long: minutes of clock time, far
    // more than a loaded machine can hold the test thread back, and the
    // test skips what is left once it has seen the list run.
    constexpr int kTimeScale = 50;
    source.SetTimeScale(kTimeScale);
    sim::PtyLink link(source);
    ASSERT_TRUE(link.IsOpen()) << link.ErrorText().toStdString();
    ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM9", link.SlavePath(), "SERIAL.INI"));
    ASSERT_TRUE(platform::profile::WriteString("SOURCES", "AC SOURCE 3000", "3,SINGLE", "SOURCES.INI"));

    if (qEnvironmentVariableIsEmpty("VANTOR_SERVER_PATH"))
        qputenv("VANTOR_SERVER_PATH", QCoreApplication::applicationDirPath().toUtf8());
    auto driver = automation::CreateObject(QStringLiteral("Trelix32.ACSRC"));
    ASSERT_TRUE(driver);
    QSignalSpy output(driver.get(), SIGNAL(ReflectOutputState(int)));

    Call(driver, "QuickInitialise", {"RS232", "9", true, false});
    ASSERT_TRUE(automation::CallByName(driver.get(), "InstrumentFound", automation::CallType::Get).toBool());
    EXPECT_TRUE(Call(driver, "NAME", {1}).toString().contains(QStringLiteral("AC SOURCE 3000")));
    EXPECT_EQ(automation::CallByName(driver.get(), "MaxCurrent", automation::CallType::Get).toString(),
              QStringLiteral("3"));
    Call(driver, "Voltage", {1, 1, 230});
    Call(driver, "ON_", {1, 1});
    ASSERT_TRUE(source.OutputOn());

    Call(driver, "VoltageDips", {"230", "92", "2", "0.02", "3", "50", " 90"});
    EXPECT_EQ(source.ListVoltage(), (QStringList{"92", "230"}));
    EXPECT_EQ(source.ListDwell(), (QStringList{"0.02", "2"}));
    EXPECT_EQ(source.ListCount(), 3);
    EXPECT_EQ(source.ListStarts(), 1);

    QString state = Call(driver, "TransientProgress").toString();
    EXPECT_TRUE(state.contains(QStringLiteral("BUSY")) || state.contains(QStringLiteral("ARM")))
        << state.toStdString();
    bool sawBusy = state.contains(QStringLiteral("BUSY"));
    for (int poll = 0; poll < 2000 && !sawBusy && !state.contains(QStringLiteral("IDLE")); ++poll) {
        platform::CurrentClock().Idle(50);
        state = Call(driver, "TransientProgress").toString();
        sawBusy = state.contains(QStringLiteral("BUSY"));
    }
    ASSERT_TRUE(sawBusy) << state.toStdString();
    fast.Skip(qint64(3 * 2020) * kTimeScale);
    for (int poll = 0; poll < 2000 && !state.contains(QStringLiteral("IDLE")); ++poll) {
        platform::CurrentClock().Idle(50);
        state = Call(driver, "TransientProgress").toString();
    }
    EXPECT_TRUE(sawBusy);
    EXPECT_TRUE(state.contains(QStringLiteral("IDLE"))) << state.toStdString();

    Call(driver, "Off", {1, 1});
    Call(driver, "CloseComms");
    // The last lines need no reply, so the call returns once they are
    // written: give the link's own thread time to hand them over.
    for (int wait = 0; wait < 500 && source.Remote(); ++wait)
        QThread::msleep(10);
    EXPECT_FALSE(source.OutputOn());
    EXPECT_FALSE(source.Remote());
    QList<int> events;
    for (const auto& call : output)
        events.append(call.at(0).toInt());
    EXPECT_EQ(events, (QList<int>{1, 0}));
    EXPECT_EQ(source.ErrorCount(), 0);
    const QList<QByteArray> received = source.Received();
    ASSERT_GE(received.size(), 3);
    EXPECT_EQ(received.mid(received.size() - 3), (QList<QByteArray>{":OUTP 0", ":SYST:ERR?", ":SYST:LOC"}));
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());
}
