#include "ClientOnTheSweepBench.h"

#include "platform/ui/Dialogs.h"
#include "tests/support/LoggedMessages.h"
#include "vantor/base/CSetupParameter.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/base/Globals.h"
#include "vantor/model/CCoil.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/RunOutcome.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <optional>

namespace {

using namespace sweeptest;

class ClientRunBoxes : public ClientOnTheSweepBench {};

// A box of a run a client started: the power-magnetics engine's error that
// ends the run (no current through the coil). No box shows; TestRun answers
// the run's end and the box's text, and the program serves the next call.
TEST_F(ClientRunBoxes, APowerMagneticsErrorIsTheAnswerOfTestRun)
{
    ChooseSmallTest(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    if (HasFatalFailure())
        return;
    // The small test is the client's to run, not a change to keep.
    TestChanged = false;
    ui::TestResponder::Instance().Clear();
    coil->SetOpen(true);
    remotetest::Client client(QStringLiteral("client"));
    const QDBusMessage reply = client.Call(QStringLiteral("TestRun"));
    coil->SetOpen(false);
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty())
        << ui::TestResponder::Instance().Shown().value(0).title.toStdString() << ": "
        << ui::TestResponder::Instance().Shown().value(0).prompt.toStdString();
    ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << "TestRun answered success";
    const QString answer = reply.errorMessage();
    EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test was aborted: No Current Reading\n"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QLatin1String("\nPower Magnetics Error: No Current Reading\n\nNo Current reading "
                                              "available from the source")))
        << answer.toStdString();
    EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED");
    const QDBusMessage state = client.GetMessage(QStringLiteral("TestState"));
    ASSERT_EQ(state.type(), QDBusMessage::ReplyMessage) << state.errorMessage().toStdString();
    EXPECT_EQ(state.arguments().value(0).value<QDBusVariant>().variant().toString(), "3");
}

// A client's run of each power-magnetics type with the option that has the
// operator set the coil's switch position first: no one is at the bench to
// read the prompt, so the run goes on as the client set the bench up, the
// prompt's text goes to the log, and TestRun answers what the run records.
TEST_F(ClientRunBoxes, TheSwitchPositionPromptIsLoggedAndTheRunAnswersItsResult)
{
    SetupParameters->Item(QStringLiteral("PROMPT_SWITCH_POSITION"))->SetValue(QStringLiteral("YES"));
    const QString prompt = QStringLiteral("Please select Switch Position ");
    for (const char* type : {"POWER MAGNETICS CONTINUOUS", "POWER MAGNETICS BURST"}) {
        SCOPED_TRACE(type);
        ChooseSmallTest(QString::fromLatin1(type));
        if (HasFatalFailure())
            return;
        TestChanged = false;
        const std::shared_ptr<CCoil> coil = CurrentTest->SpecialObject;
        ASSERT_TRUE(coil && !coil->SwitchSetting().isEmpty());
        ui::TestResponder::Instance().Clear();
        const testsupport::LoggedMessages log;
        remotetest::Client client(QStringLiteral("client"));
        const QDBusMessage reply = client.Call(QStringLiteral("TestRun"));
        EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty())
            << ui::TestResponder::Instance().Shown().value(0).prompt.toStdString();
        EXPECT_EQ(CurrentTest->Status().toStdString(), "PASS");
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const QStringList lines = log.Messages();
        const QStringList told = lines.filter(prompt + coil->SwitchSetting());
        ASSERT_EQ(told.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(told[0].startsWith(QLatin1String("Power Magnetics: Switch Position")))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QLatin1String("no one at the bench"))) << told[0].toStdString();
        if (CurrentReport)
            CurrentReport->MarkSaved();
    }
}

// A client loads a short-interruptions test while the AC switch no longer
// answers: the load answers the switch's error, whether a run, which a
// client stopped while the switch was sound, came before it or not. What
// was stopped was that run, not the load after it.
class ALoadAfterARun : public ClientOnTheSweepBench, public ::testing::WithParamInterface<bool> {};

TEST_P(ALoadAfterARun, ALoadTheSwitchDoesNotAnswerAnswersItsError)
{
    const bool stoppedRunBefore = GetParam();
    ChooseSmallTest(QStringLiteral("AC VOLTAGE SHORT INTERRUPTIONS"));
    if (HasFatalFailure())
        return;
    QString interruptions = HomeFile(QStringLiteral("SINT.PLS"));
    Save(interruptions);
    ChooseSmallTest(QStringLiteral("AC VOLTAGE DIPS"));
    if (HasFatalFailure())
        return;
    TestChanged = false;
    ui::TestResponder::Instance().Clear();
    remotetest::Client client(QStringLiteral("client"));
    if (stoppedRunBefore) {
        const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);
        remotetest::Client stopper(QStringLiteral("stopper"));
        std::optional<QDBusMessage> stop;
        looking.look = [&](bool events) {
            if (!stop && events && CurrentRunPhase() == RunPhase::UnderWay)
                stop = stopper.Call(QStringLiteral("TestStop"));
        };
        const QDBusMessage run = client.Call(QStringLiteral("TestRun"));
        looking.look = nullptr;
        ASSERT_TRUE(stop.has_value()) << "the run never came to a wait";
        EXPECT_EQ(stop->type(), QDBusMessage::ReplyMessage) << stop->errorMessage().toStdString();
        ASSERT_EQ(run.type(), QDBusMessage::ErrorMessage);
        ASSERT_TRUE(run.errorMessage().startsWith(QLatin1String("Error 5: The test was aborted: Stopped ")))
            << run.errorMessage().toStdString();
        if (CurrentReport)
            CurrentReport->MarkSaved();
        ui::TestResponder::Instance().Clear();
    }
    acSwitch.SetSilent(true);
    WaitOutReadsOf([](const QString& instrument) { return instrument == QLatin1String("AC switch"); });
    const QDBusMessage load = client.Call(QStringLiteral("TestLoadFile"), {interruptions});
    clock.unanswered = nullptr;
    acSwitch.SetSilent(false);
    ASSERT_EQ(load.type(), QDBusMessage::ErrorMessage) << "TestLoadFile answered success";
    EXPECT_TRUE(load.errorMessage().startsWith(
        QLatin1String("Error 5: Communications Error: Error No 2 : AC Switch Communications Error")))
        << load.errorMessage().toStdString();
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty())
        << ui::TestResponder::Instance().Shown().value(0).prompt.toStdString();
}

INSTANTIATE_TEST_SUITE_P(StoppedRunOrNone, ALoadAfterARun, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AfterAStoppedRun" : "WithNoRunBefore";
                         });

} // namespace
